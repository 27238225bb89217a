/*
 * Checks a holder that keeps a part within its owner's own memory, built and destroyed together
 * with the owner and aligned as the part's type needs.
 */
#include "ovinplace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Orvalin;

namespace {

// Count constructor and destructor calls. The lifetime test sets them back to 0 first, because the
// other test builds a part too and the order of tests is not fixed.
int g_made = 0;
int g_gone = 0;

struct Part {
    Part() { ++g_made; }
    ~Part() { ++g_gone; }
    // Without copies, one construction and one destruction account for the part's whole life.
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    std::string m_text = "a text too long to be kept inside the string itself";
    double m_value = 2.5;
};

// An owner as the database's objects use it: the part's room named beside the part.
class Owner
{
public:
    const Part& part() const { return *m_part; }
    void set_text(const std::string& text) const { m_part->m_text = text; }
    const void* part_address() const { return &*m_part; }

private:
    OvInPlace<Part, sizeof(Part), alignof(Part)> m_part;
};

} // namespace

TEST(InPlace, ThePartLivesExactlyAsLongAsItsOwner)
{
    g_made = g_gone = 0;
    {
        Owner owner;
        EXPECT_EQ(g_made, 1);
        EXPECT_EQ(owner.part().m_value, 2.5);
        EXPECT_EQ(owner.part().m_text, "a text too long to be kept inside the string itself");
        EXPECT_EQ(g_gone, 0);
    }
    EXPECT_EQ(g_made, 1);
    EXPECT_EQ(g_gone, 1);
}

TEST(InPlace, ThePartStandsInsideItsOwnerAlignedAsItNeeds)
{
    const Owner owner;
    const auto* begin = reinterpret_cast<const unsigned char*>(&owner);
    const auto* part = static_cast<const unsigned char*>(owner.part_address());
    EXPECT_GE(part, begin);
    // Both ends are checked, since a part allocated elsewhere could satisfy one of the two bounds
    // by chance.
    EXPECT_LE(part + sizeof(Part), begin + sizeof(Owner));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(part) % alignof(Part), 0u);
    // A const owner changes its part as it did through a pointer.
    owner.set_text("changed");
    EXPECT_EQ(owner.part().m_text, "changed");
}

/*
 * Checks how a child definition is written, read, copied, compared, cleared, created and dumped.
 * Most tests start from resolved(), whose ids and line number differ from the unresolved value -1,
 * so a lost or kept value shows up in the comparison. The written text carries only names, tag and
 * the two flags, so ids and line survive a copy but not a round trip through text.
 */
#include "ovobjectspecchild.h"
#include "ovtesterror.h"
#include "ovtesttext.h"

#include <gtest/gtest.h>

#include <sstream>

namespace Orvalin {

namespace {

// A definition as the specification language makes it, then resolved.
OvObjectSpecChild resolved(bool mandatory, bool array)
{
    // The line number 12 goes in through the constructor, while the two ids need their setters;
    // without those calls they would stay at -1.
    OvObjectSpecChild child("Account", "NewAccount", "Acc", mandatory, array, 12);
    child.set_spec_id(7);
    child.set_default_spec_id(9);
    return child;
}

using ObjectSpecChildErrors = OvErrorFixture;

} // namespace

TEST(ObjectSpecChild, MarkersNamesAndTagSurviveWriteAndRead)
{
    struct Case {
        bool mandatory, array;
    };
    const Case kCases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const Case& c : kCases) {
        // Each bool is promoted to int, so a mandatory, non-array case is traced as "10".
        SCOPED_TRACE(std::to_string(c.mandatory) + std::to_string(c.array));
        const OvObjectSpecChild child = resolved(c.mandatory, c.array);
        OvObject* read = nullptr;
        ASSERT_EQ(OvErrC_ok, OvObject::create_from_string(ov_test_text_of(child), &read));
        // Takes ownership before the assertion on the cast, which leaves the test on failure, so
        // the object is freed on that path too.
        std::unique_ptr<OvObject> owner(read);
        const OvObjectSpecChild* back = dynamic_cast<const OvObjectSpecChild*>(read);
        ASSERT_NE(nullptr, back);
        EXPECT_EQ("Account", back->get_spec_name());
        EXPECT_EQ("NewAccount", back->get_default_spec_name());
        EXPECT_EQ("Acc", back->get_member_tag());
        EXPECT_EQ(c.mandatory, back->is_mandatory());
        EXPECT_EQ(c.array, back->is_array());
        // Ids and line belong to one resolution of one text: read back they are unresolved.
        EXPECT_EQ(-1, back->get_spec_id());
        EXPECT_EQ(-1, back->get_default_spec_id());
        EXPECT_EQ(-1, back->get_line_no());
        // Equality covers ids and line: 7, 9 and 12 in the source against -1 for all three here.
        EXPECT_FALSE(*back == child);
        EXPECT_TRUE(*back ==
                    OvObjectSpecChild("Account", "NewAccount", "Acc", c.mandatory, c.array, -1));
    }
}

TEST(ObjectSpecChild, WritesItsFiveMembersUnderThePrefix)
{
    OvObjectSpecChild child = resolved(true, false);
    std::ostringstream out;
    ASSERT_EQ(OvErrC_ok, child.serialise(nullptr, &out, "C"));
    // The prefix C precedes the + in each entry, and the flags are written as 1 and 0. Neither ids
    // nor line appear.
    EXPECT_EQ("!C+N!Account\n!C+E!NewAccount\n!C+M!Acc\n!C+D!1\n!C+A!0\n", out.str());
}

TEST(ObjectSpecChild, ReadingIntoAResolvedDefinitionUnresolvesIt)
{
    OvObjectSpecChild child = resolved(false, false);
    // Only name and array flag are given. The flag turns from false to true, and the ids and line
    // fall back to -1 although the text never mentions them.
    ASSERT_EQ(OvErrC_ok, child.read_from_string("{OvObjectSpecChild\n!N!Budget\n!A!1\n}\n"));
    EXPECT_EQ("Budget", child.get_spec_name());
    EXPECT_EQ("NewAccount", child.get_default_spec_name()); // missing entries keep the member
    EXPECT_TRUE(child.is_array());
    EXPECT_EQ(-1, child.get_spec_id());
    EXPECT_EQ(-1, child.get_line_no());
}

TEST(ObjectSpecChild, CopiesCarryIdsAndLine)
{
    const OvObjectSpecChild child = resolved(true, true);
    const OvObjectSpecChild copy(child);
    EXPECT_TRUE(copy == child);
    EXPECT_EQ(7, copy.get_spec_id());
    EXPECT_EQ(9, copy.get_default_spec_id());
    EXPECT_EQ(12, copy.get_line_no());

    OvObjectSpecChild assigned;
    assigned = child;
    EXPECT_TRUE(assigned == child);
    // Changing one id from 7 to 8 is enough to make the two unequal.
    assigned.set_spec_id(8);
    EXPECT_FALSE(assigned == child);
    // These two differ in the line number alone.
    EXPECT_FALSE(OvObjectSpecChild("Account", "NewAccount", "Acc", true, true, 13) ==
                 OvObjectSpecChild("Account", "NewAccount", "Acc", true, true, 12));
}

TEST(ObjectSpecChild, ClearUnresolvesToMinusOne)
{
    OvObjectSpecChild child = resolved(true, true);
    child.clear(true);
    EXPECT_EQ(-1, child.get_spec_id());
    EXPECT_EQ(-1, child.get_default_spec_id());
    EXPECT_EQ(-1, child.get_line_no());
    EXPECT_TRUE(child == OvObjectSpecChild());
    EXPECT_EQ("OvObjectSpecChild", child.class_name());
}

TEST_F(ObjectSpecChildErrors, CreateRefusesAnotherClass)
{
    return_on_all();
    OvObject other;
    OvObject* made = nullptr;
    EXPECT_TRUE(ov_err_is_error(OvObjectSpecChild::create(&made, &other)));
    // The refused call leaves the pointer null, so there is nothing to free and it can be reused
    // below.
    EXPECT_EQ(nullptr, made);
    EXPECT_NE(std::string::npos, m_echo.str().find("Dynamic cast to OvObjectSpecChild failed."));

    const OvObjectSpecChild source = resolved(true, false);
    ASSERT_EQ(OvErrC_ok, OvObjectSpecChild::create(&made, &source));
    std::unique_ptr<OvObject> owner(made);
    EXPECT_TRUE(*dynamic_cast<OvObjectSpecChild*>(made) == source);
}

TEST(ObjectSpecChild, DumpListsEveryMember)
{
    std::ostringstream out;
    out << resolved(true, false);
    // Unlike the serialised text, the dump shows the ids and the line as well.
    EXPECT_EQ("OvObjectSpecChild\n"
              " specId:          7\n"
              " specName:        Account\n"
              " defaultSpecId:   9\n"
              " defaultSpecName: NewAccount\n"
              " memberTag:       Acc\n"
              " mandatory:       1\n"
              " array:           0\n"
              " lineNo:          12\n"
              " Base Class\n"
              "    OvObject\n"
              "     Read Entries\n",
              out.str());
}

} // namespace Orvalin

/*
 * Checks the update stamps that objects take from one counter shared by the whole program. Marking
 * an object advances that main counter and stores the new number in the object, so later changes
 * carry larger stamps and "updated since" is a strict comparison. Since the main counter keeps
 * running from test to test, expectations are written relative to a value read first, never as
 * fixed numbers. The last test derives a class that records the calls to the change hook.
 */
#include "ovupdatecounter.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <utility>
#include <vector>

namespace Orvalin {

TEST(UpdateCounter, NewObjectCountsAsNeverUpdated)
{
    OvUpdateCounter object;
    EXPECT_EQ(object.get_last_update(), -1);
    EXPECT_FALSE(object.is_updated_since(-1));
    EXPECT_TRUE(object.is_updated_since(-2));
    EXPECT_FALSE(object.is_updated_since(OvUpdateCounter::get_main_counter(false)));
}

TEST(UpdateCounter, StampsStrictlyIncrease)
{
    OvUpdateCounter first;
    OvUpdateCounter second;
    const OvUpdateStamp a = first.mark_updated();
    const OvUpdateStamp b = second.mark_updated();
    const OvUpdateStamp c = first.mark_updated();
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(first.get_last_update(), c);
    EXPECT_EQ(second.get_last_update(), b);
    EXPECT_EQ(OvUpdateCounter::get_main_counter(false), c);
}

TEST(UpdateCounter, AdvancedMomentLiesBetweenStamps)
{
    OvUpdateCounter before;
    before.mark_updated();
    const OvUpdateStamp peek = OvUpdateCounter::get_main_counter(false);
    EXPECT_EQ(OvUpdateCounter::get_main_counter(false), peek);
    const OvUpdateStamp moment = OvUpdateCounter::get_main_counter(true);
    // With peek at 7, the advanced moment is 8 and the next object marked gets 9, so a moment
    // never coincides with a stamp.
    EXPECT_EQ(moment, peek + 1);
    EXPECT_FALSE(before.is_updated_since(moment));

    OvUpdateCounter after;
    after.mark_updated();
    EXPECT_TRUE(after.is_updated_since(peek));
    EXPECT_TRUE(after.is_updated_since(moment));
    EXPECT_FALSE(after.is_updated_since(OvUpdateCounter::get_main_counter(false)));
    // A stamp equal to the moment is not a change since it.
    EXPECT_FALSE(after.is_updated_since(after.get_last_update()));
}

TEST(UpdateCounter, RestoredStampLeavesMainCounterAlone)
{
    OvUpdateCounter object;
    const OvUpdateStamp main = OvUpdateCounter::get_main_counter(false);
    // The cast comes before the addition, because INT_MAX + 10 in plain int would overflow.
    const OvUpdateStamp beyondInt = static_cast<OvUpdateStamp>(INT_MAX) + 10;
    object.set_last_update(beyondInt);
    EXPECT_EQ(object.get_last_update(), beyondInt);
    EXPECT_TRUE(object.is_updated_since(INT_MAX));
    EXPECT_EQ(OvUpdateCounter::get_main_counter(false), main);
    // The next stamp comes from the main counter, not from the object's own larger restored one,
    // so the object's stamp goes down here.
    EXPECT_EQ(object.mark_updated(), main + 1);
}

TEST(UpdateCounter, CopiesCarryTheStampAndResetForgetsIt)
{
    OvUpdateCounter object;
    object.mark_updated();
    OvUpdateCounter copy(object);
    EXPECT_EQ(copy, object);
    OvUpdateCounter assigned;
    EXPECT_FALSE(assigned == object);
    assigned = object;
    EXPECT_EQ(assigned.get_last_update(), object.get_last_update());
    // Through this reference the next line assigns the object to itself, which must keep the
    // stamp.
    const OvUpdateCounter& self = object;
    object = self;
    EXPECT_EQ(object.get_last_update(), copy.get_last_update());
    object.reset();
    EXPECT_EQ(object.get_last_update(), -1);
}

TEST(UpdateCounter, DumpShowsMainCounterAndStamp)
{
    OvUpdateCounter object;
    object.set_last_update(5);
    std::ostringstream out;
    object.dump(out, 0);
    const std::string main = std::to_string(OvUpdateCounter::get_main_counter(false));
    EXPECT_EQ(out.str(), "OvUpdateCounter\n mainCounter: " + main + "\n lastUpdate:  5\n");
}

namespace {

// Keeps what one watched counter was told outside the counters, which an assignment copies.
std::vector<std::pair<OvUpdateStamp, OvUpdateStamp>> g_told; // previous, new
const OvUpdateCounter* g_watched = nullptr;

class Told : public OvUpdateCounter
{
protected:
    void stamp_changed(OvUpdateStamp previous) override
    {
        // The hook runs after the new stamp is stored, so the old one is available only as the
        // argument. Changes of the other counter in the test are skipped.
        if (this == g_watched)
            g_told.emplace_back(previous, get_last_update());
    }
};

} // namespace

// Every change of the stamp is told with the stamp it replaced; giving back the same stamp is
// no change.
TEST(UpdateCounter, EveryStampChangeIsToldWithTheStampItReplaced)
{
    g_told.clear();
    Told object;
    g_watched = &object;
    const OvUpdateStamp first = object.mark_updated();
    object.set_last_update(first);
    object.set_last_update(first - 5);
    Told source;
    source.mark_updated();
    object = source;
    object.reset();
    // Five calls on the object give four entries, since restoring the same stamp tells nothing.
    // With first at 12 they are (-1, 12), (12, 7), (7, 13) and (13, -1).
    const std::vector<std::pair<OvUpdateStamp, OvUpdateStamp>> expected = {
        {-1, first},
        {first, first - 5},
        {first - 5, source.get_last_update()},
        {source.get_last_update(), -1},
    };
    EXPECT_EQ(expected, g_told);
}

} // namespace Orvalin

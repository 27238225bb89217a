/*
 * Checks a list of object references, each an id with a sub id, where sub id -1 stands for the
 * whole object. The tests follow how whole and part references merge when added, how -1 widens a
 * search or a removal, and what comes back from an empty list or a bad index.
 */
#include "ovidlist.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Orvalin;

namespace {

// The entries as "id,sub id" separated by blanks.
std::string entries(const OvIdList& list)
{
    std::string text;
    for (int i = 0; i < list.count(); ++i)
        text += (i ? " " : "") + std::to_string(list.get_id(i)) + "," +
                std::to_string(list.get_sub_id(i));
    return text;
}

} // namespace

TEST(IdList, AddMergesWholeAndPartReferences)
{
    struct Step {
        int id;
        int sub;
    };
    struct Case {
        const char* what;
        std::vector<Step> adds;
        const char* left;
    };
    // In the second case adding 5,-1 drops 5,2 and 5,3 and goes to the end, so 7,1, which stood
    // between them, comes first.
    const Case cases[] = {
        {"a part narrows the whole object", {{5, -1}, {5, 2}}, "5,2"},
        {"the whole object replaces its parts", {{5, 2}, {7, 1}, {5, 3}, {5, -1}}, "7,1 5,-1"},
        {"a part is not added twice", {{5, 2}, {5, 2}}, "5,2"},
        {"two parts both stay", {{5, 2}, {5, 3}}, "5,2 5,3"},
        {"other ids keep their order", {{3, -1}, {1, -1}, {2, 4}}, "3,-1 1,-1 2,4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OvIdList list;
        for (const Step& s : c.adds)
            list.add(s.id, s.sub);
        EXPECT_EQ(c.left, entries(list));
    }
}

TEST(IdList, WholeObjectContainsEveryPart)
{
    OvIdList whole;
    whole.add(5, -1);
    OvIdList part;
    part.add(5, 2);
    EXPECT_TRUE(whole.contains(5, 7));
    EXPECT_FALSE(part.contains(5, 7));
    EXPECT_TRUE(part.contains(5, 2));
    EXPECT_TRUE(whole.contains(5, -1));
    // Asking with -1 matches an entry of that id whatever its part, so holding only part 2 is
    // enough here, though not for part 7 above.
    EXPECT_TRUE(part.contains(5, -1));
    EXPECT_FALSE(part.contains(6, -1));
}

TEST(IdList, RemoveTakesOnePartOrTheWholeObject)
{
    OvIdList list;
    list.add(5, 2);
    list.add(5, 3);
    list.add(6, -1);
    // Copied before the first removal, so that both removals start from the same three entries.
    OvIdList copy(list);
    list.remove(5, 2);
    EXPECT_EQ("5,3 6,-1", entries(list));
    copy.remove(5, -1);
    EXPECT_EQ("6,-1", entries(copy));
    EXPECT_TRUE(copy != list);
}

TEST(IdList, AccessOutsideAnswersMinusOne)
{
    OvIdList list;
    EXPECT_EQ(-1, list.first_id());
    EXPECT_EQ(-1, list.first_sub_id());
    EXPECT_EQ(std::make_pair(-1, -1), list.take_first());
    list.add(4, 1);
    list.add(9, -1);
    list.add(4, 2);
    EXPECT_EQ(-1, list.get_id(3));
    EXPECT_EQ(-1, list.get_sub_id(-1));
    // The 42 has to vanish, as get_ids() replaces what the vector held; 4 comes twice because two
    // of its parts are listed.
    std::vector<int> ids{42};
    list.get_ids(ids);
    EXPECT_EQ((std::vector<int>{4, 9, 4}), ids);
    EXPECT_EQ(std::make_pair(4, 1), list.take_first());
    EXPECT_EQ(9, list.first_id());
    list.clear();
    EXPECT_EQ(0, list.count());
}

TEST(IdList, DumpShowsOneEntryPerReference)
{
    OvIdList list;
    list.add(5, 2);
    std::ostringstream out;
    out << list;
    EXPECT_EQ("OvIdList\n id[0]: 5,2\n", out.str());
}

/*
 * Checks a notification made of a message, an object id and a priority: its starting values,
 * copying and comparing, its dump and its sorting. The sorting test passes the item's own
 * comparison function to a pointer list and then calls that function directly to pin down what it
 * returns.
 */
#include "ovnotifyitem.h"
#include "ovptrarray.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvalin;

namespace {

TEST(NotifyItem, StartsEmptyAndCopiesAllThree)
{
    const OvNotifyItem empty;
    EXPECT_EQ("", empty.get_message());
    EXPECT_EQ(-1, empty.get_object_id());
    EXPECT_EQ(0.0, empty.get_priority());

    OvNotifyItem item("Look at me", 42, 2.5);
    const OvNotifyItem copy(item);
    EXPECT_TRUE(copy == item);
    OvNotifyItem assigned;
    assigned = item;
    EXPECT_TRUE(assigned == item);
    // Each of these differs from the item in a single field, so a comparison that left one out
    // would fail.
    for (const OvNotifyItem& other :
         {OvNotifyItem("Look", 42, 2.5), OvNotifyItem("Look at me", 41, 2.5),
          OvNotifyItem("Look at me", 42, 2.25)})
        EXPECT_FALSE(other == item);
    // init() has to bring back the starting values, including the id of -1.
    item.init();
    EXPECT_TRUE(item == empty);
}

TEST(NotifyItem, DumpsItsFourLinesAtTheIndent)
{
    const OvNotifyItem item("Database needs integrity check", -100, 100.5);
    std::ostringstream out;
    out << item;
    EXPECT_EQ("OvNotifyItem\n"
              " Message:  Database needs integrity check\n"
              " ObjectId: -100\n"
              " Priority: 100.5\n",
              out.str());
    std::ostringstream indented;
    item.dump(indented, 1);
    // A find() result of 0 means the dump starts with this text: four spaces per level, and one
    // more for the fields.
    EXPECT_EQ(0u, indented.str().find("    OvNotifyItem\n     Message:  "));
}

TEST(NotifyItem, SortingByPriorityKeepsTheOrderOfEqualOnes)
{
    OvPtrArray<OvNotifyItem> list(true);
    const std::pair<const char*, double> added[] = {
        {"c", 300.0}, {"a1", 100.0}, {"b", 200.0}, {"a2", 100.0}, {"z", -1.0}};
    for (const auto& [message, priority] : added)
        list.add(new OvNotifyItem(message, 0, priority));
    ASSERT_EQ(OvErrC_ok, list.sort(&OvNotifyItem::compare_priority));
    std::string order;
    for (int i = 0; i < list.length(); ++i)
        order += list[i]->get_message() + " ";
    EXPECT_EQ("z a1 a2 b c ", order);
    const OvNotifyItem low("", 0, 1.0);
    const OvNotifyItem high("", 0, 2.0);
    // Zero means that the first item belongs before the second, and equal priorities give
    // non-zero. This is not the convention of strcmp, where zero stands for equal.
    EXPECT_EQ(0, OvNotifyItem::compare_priority(&low, &high));
    EXPECT_NE(0, OvNotifyItem::compare_priority(&high, &low));
    EXPECT_NE(0, OvNotifyItem::compare_priority(&low, &low));
}

} // namespace

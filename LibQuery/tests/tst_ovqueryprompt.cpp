/*
 * Checks a prompt: a title, a value and a flag that tells whether the value was supplied.
 * supply_value stores a value and sets the flag, take_supplied returns the flag and clears it, and
 * set_value changes the value alone. The flag counts in copies and comparisons but is not kept
 * when a prompt is written and read back.
 */
#include "ovqueryprompt.h"
#include "ovtestquery.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvalin;

TEST(QueryPrompt, StartsWithItsDefaultNotSupplied)
{
    OvQueryPrompt year("Year", "2013");
    EXPECT_EQ("Year", year.get_title());
    EXPECT_EQ("2013", year.get_value());
    EXPECT_FALSE(year.take_supplied());
    const OvQueryPrompt blank;
    EXPECT_EQ("", blank.get_title());
    EXPECT_EQ("", blank.get_value());
}

TEST(QueryPrompt, TakeSuppliedAnswersOncePerSupply)
{
    OvQueryPrompt year("Year", "2013");
    year.supply_value("2014");
    EXPECT_EQ("2014", year.get_value());
    EXPECT_TRUE(year.take_supplied());
    // The call before this one cleared the flag, so one supply is answered once.
    EXPECT_FALSE(year.take_supplied());
    year.set_value("2015");
    EXPECT_EQ("2015", year.get_value());
    EXPECT_FALSE(year.take_supplied());
}

TEST(QueryPrompt, CopyAndEqualityIncludeSuppliedFlag)
{
    OvQueryPrompt year("Year", "2013");
    OvQueryPrompt supplied(year);
    EXPECT_TRUE(supplied == year);
    // The text equals the default, so only the flag can make the two prompts differ.
    supplied.supply_value("2013");
    EXPECT_FALSE(supplied == year);
    OvQueryPrompt assigned;
    assigned = supplied;
    EXPECT_TRUE(assigned == supplied);
    // Assignment must carry the flag along with the value.
    EXPECT_TRUE(assigned.take_supplied());
    EXPECT_FALSE(OvQueryPrompt("Year", "2013") == OvQueryPrompt("Year", "2014"));
    EXPECT_FALSE(OvQueryPrompt("Year", "2013") == OvQueryPrompt("Month", "2013"));
}

TEST(QueryPrompt, WrittenAndReadBackKeepsTitleAndValueNotSupplied)
{
    // The comma, quotes and line break would upset a written form that did not escape them.
    OvQueryPrompt year("Year", "2013, \"quoted\"\nsecond line");
    // Sets the flag but keeps the value, so the check at the end shows that reading does not
    // restore the flag.
    year.supply_value(year.get_value());
    const std::string text = ov_test_written(year);
    EXPECT_LT(text.find("Title!Year"), text.find("Value!"));
    const std::unique_ptr<OvObject> read = ov_test_read_back(text);
    auto* prompt = dynamic_cast<OvQueryPrompt*>(read.get());
    ASSERT_NE(nullptr, prompt);
    EXPECT_EQ("Year", prompt->get_title());
    EXPECT_EQ(year.get_value(), prompt->get_value());
    EXPECT_FALSE(prompt->take_supplied());
}

TEST(QueryPrompt, DumpShowsMembers)
{
    std::ostringstream out;
    out << OvQueryPrompt("Year", "2013");
    const std::string dump = out.str();
    for (const char* part :
         {"OvQueryPrompt", "title", "Year", "value", "2013", "supplied", "Base Class"})
        EXPECT_NE(std::string::npos, dump.find(part)) << part << "\n" << dump;
}

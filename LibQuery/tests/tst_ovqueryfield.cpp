/*
 * Checks query fields that stand for a column, above all those with a date range and a division,
 * which are expanded into consecutive periods and then into one column per period. expand_periods
 * works out the periods from the start, end and division texts, and expand_columns makes from them
 * plain range columns whose title and qualifiers carry the period. Dates are built in UTC and
 * compared as text in the settings' format. The remaining tests cover storing, equality, copying,
 * dumping and creation.
 */
#include "ovdateslot.h"
#include "ovdatetestsupport.h"
#include "ovqueryfield.h"
#include "ovqueryprompt.h"
#include "ovtestquery.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

constexpr int kUtc = 0;

// Month and day of the month from 1, in UTC.
OvDate utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // OvDate counts months and days from 0, so 31 January is passed on as month 0 and day 30.
    return OvDate(year, month - 1, day - 1, hour, minute, second, kUtc);
}

// A date as the expansion texts give it: in the settings' format.
std::string text_of(const OvDate& date)
{
    return date.format("");
}

// One expected period. Its end is the last second that belongs to it, not the start of the next.
struct Period {
    OvDate start;
    OvDate end;
};

// One range with its division and the periods it should give; an empty list means that the range
// yields none.
struct ExpansionCase {
    const char* name;
    OvDate start;
    OvDate end;
    const char* division;
    std::vector<Period> periods;
};

// Every period ends one second before the next begins; the last one runs past the end.
const ExpansionCase kExpansionCases[] = {
    {"daily",
     utc(2013, 1, 1),
     utc(2013, 1, 3, 12),
     "1 day",
     {{utc(2013, 1, 1), utc(2013, 1, 1, 23, 59, 59)},
      {utc(2013, 1, 2), utc(2013, 1, 2, 23, 59, 59)},
      {utc(2013, 1, 3), utc(2013, 1, 3, 23, 59, 59)}}},
    {"weekly",
     utc(2013, 1, 7),
     utc(2013, 1, 21, 12),
     "1 week",
     {{utc(2013, 1, 7), utc(2013, 1, 13, 23, 59, 59)},
      {utc(2013, 1, 14), utc(2013, 1, 20, 23, 59, 59)},
      {utc(2013, 1, 21), utc(2013, 1, 27, 23, 59, 59)}}},
    {"monthly",
     utc(2013, 1, 1),
     utc(2013, 3, 15),
     "1 month",
     {{utc(2013, 1, 1), utc(2013, 1, 31, 23, 59, 59)},
      {utc(2013, 2, 1), utc(2013, 2, 28, 23, 59, 59)},
      {utc(2013, 3, 1), utc(2013, 3, 31, 23, 59, 59)}}},
    {"leap month",
     utc(2012, 2, 1),
     utc(2012, 3, 1),
     "1 month",
     {{utc(2012, 2, 1), utc(2012, 2, 29, 23, 59, 59)}}},
    {"yearly",
     utc(2010, 1, 1),
     utc(2012, 6, 1),
     "1 year",
     {{utc(2010, 1, 1), utc(2010, 12, 31, 23, 59, 59)},
      {utc(2011, 1, 1), utc(2011, 12, 31, 23, 59, 59)},
      {utc(2012, 1, 1), utc(2012, 12, 31, 23, 59, 59)}}},
    {"start at end", utc(2013, 1, 1), utc(2013, 1, 1), "1 day", {}},
    {"start after end", utc(2013, 2, 1), utc(2013, 1, 1), "1 day", {}},
};

// Builds a field to be expanded. The dates pass through text, as a field stores them, so only what
// the settings' format can express reaches the expansion. The title is a date format filled in per
// period: "%b-%Y" becomes "Jan-2013".
OvQueryField expanded(const OvDate& start, const OvDate& end, const std::string& division,
                      const std::string& title = "%b-%Y")
{
    return OvQueryField(title, "A+T", "Amount", "Format=%.2f", OvQueryField::DateRange,
                        text_of(start), text_of(end), division);
}

} // namespace

// Adds nothing of its own; it gives the tests the set-up of the date fixture under their own suite
// name.
class QueryField : public OvDateFixture
{
};

// A period is made as long as its start lies before the end of the range. The daily case ends on 3
// January at noon, so the third day is still included and runs to 23:59:59. The leap month case
// ends on 1 March at midnight, so no March period is made. Months follow the calendar, giving 28
// days in February 2013 and 29 in 2012.
TEST_F(QueryField, ExpandsIntoConsecutivePeriods)
{
    for (const ExpansionCase& c : kExpansionCases) {
        SCOPED_TRACE(c.name);
        const OvQueryField field = expanded(c.start, c.end, c.division);
        EXPECT_TRUE(field.is_expanded());
        // Holds an entry beforehand to show that expand_periods replaces the contents: for a range
        // that starts at or after its end the list must come back empty.
        std::vector<OvDateSlot> periods = {OvDateSlot(c.start, c.end)};
        EXPECT_EQ(OvErrC_ok, field.expand_periods(periods));
        // Has to stop the test on a wrong count, because the loop uses the same index for both
        // lists.
        ASSERT_EQ(c.periods.size(), periods.size());
        for (size_t i = 0; i < periods.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(text_of(c.periods[i].start), text_of(periods[i].get_start()));
            EXPECT_EQ(text_of(c.periods[i].end), text_of(periods[i].get_end()));
        }
    }
}

TEST_F(QueryField, PeriodColumnsCarryTitleAndPeriodQualifiers)
{
    const OvQueryField field = expanded(utc(2013, 1, 1), utc(2013, 3, 15), "1 month");
    OvPtrArray<OvQueryField> columns;
    ASSERT_EQ(OvErrC_ok, field.expand_columns(columns));
    ASSERT_EQ(3, columns.length());
    const char* const titles[] = {"Jan-2013", "Feb-2013", "Mar-2013"};
    for (int i = 0; i < columns.length(); ++i) {
        SCOPED_TRACE(titles[i]);
        const OvQueryField& column = *columns[i];
        EXPECT_EQ(titles[i], column.get_title());
        EXPECT_EQ(OvQueryField::DateRange, column.get_field_type());
        // A column keeps the type DateRange but has no division, so it is not taken for a field
        // that still has to be expanded.
        EXPECT_FALSE(column.is_expanded());
        EXPECT_EQ("A+T", column.get_object_text());
        EXPECT_EQ("Amount", column.get_field());
        EXPECT_EQ("%.2f", column.get_qualifier(OvQueryCond::qualifier_format));
        EXPECT_EQ(text_of(column.get_date_range().get_start()),
                  column.get_qualifier(OvQueryCond::qualifier_start));
        EXPECT_EQ(text_of(column.get_date_range().get_end()),
                  column.get_qualifier(OvQueryCond::qualifier_end));
        // The period comes back whole from its qualifiers, as the query reads it.
        const OvDateSlot readBack(OvDate(column.get_qualifier(OvQueryCond::qualifier_start)),
                                  OvDate(column.get_qualifier(OvQueryCond::qualifier_end)));
        EXPECT_TRUE(readBack == column.get_date_range());
    }
}

// The given Start and End are dropped wherever they stand, and the new ones follow the qualifiers
// that remain. That leaves three qualifiers instead of five, with Format first.
TEST_F(QueryField, PeriodColumnReplacesStartAndEndQualifiers)
{
    const OvDateSlot period(utc(2013, 1, 1), utc(2013, 1, 31, 23, 59, 59));
    const OvQueryField column("Jan", "T", "Amount", "Start=old,Format=%.0f,End=old", period);
    EXPECT_EQ(3, column.get_qualifier_count());
    EXPECT_EQ("Format=%.0f,Start=" + text_of(period.get_start()) +
                  ",End=" + text_of(period.get_end()),
              column.get_qualifier_text());
}

TEST_F(QueryField, PlainFieldIsNotExpanded)
{
    const OvQueryField plain("Account", "A", "AccountName", "");
    EXPECT_FALSE(plain.is_expanded());
    EXPECT_EQ(OvQueryField::Plain, plain.get_field_type());
    // The type DateRange alone does not make a field expandable; it also needs a division.
    const OvQueryField rangeWithoutDivision("%b", "T", "Amount", "", OvQueryField::DateRange,
                                            text_of(utc(2013, 1, 1)), text_of(utc(2014, 1, 1)), "");
    EXPECT_FALSE(rangeWithoutDivision.is_expanded());
}

// "0 days" can be read as a step, but stepping from the start gives the start again, so the end
// would not be reached. The result is an empty list and no error, unlike a division that cannot be
// read.
TEST_F(QueryField, DivisionThatDoesNotAdvanceGivesNoPeriods)
{
    const OvQueryField field = expanded(utc(2013, 1, 1), utc(2014, 1, 1), "0 days");
    std::vector<OvDateSlot> periods;
    EXPECT_EQ(OvErrC_ok, field.expand_periods(periods));
    EXPECT_TRUE(periods.empty());
}

// Each row spoils one of the three texts, and the message has to name the part, the text itself
// and the title of the field. The list of periods stays empty in all three cases.
TEST_F(QueryField, UnreadableRangeIsRefused)
{
    struct Case {
        const char* start;
        const char* end;
        const char* division;
        const char* message;
    };
    // Kept in named strings because the table stores only pointers to their characters, which have
    // to stay valid until the loop is done.
    const std::string jan = text_of(utc(2013, 1, 1));
    const std::string feb = text_of(utc(2013, 2, 1));
    const Case cases[] = {
        {"not a date", feb.c_str(), "1 day",
         "The range start \"not a date\" of the field \"Days\" is not a date."},
        {jan.c_str(), "not a date", "1 day",
         "The range end \"not a date\" of the field \"Days\" is not a date."},
        {jan.c_str(), feb.c_str(), "fortnight",
         "The range division \"fortnight\" of the field \"Days\" is not a date step."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const OvQueryField field("Days", "T", "Amount", "", OvQueryField::DateRange, c.start, c.end,
                                 c.division);
        std::vector<OvDateSlot> periods;
        EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_InvalidValue),
                  field.expand_periods(periods));
        EXPECT_EQ(c.message, ov_err_get_details());
        EXPECT_TRUE(periods.empty());
    }
}

// Fifty years from 1990 are 18262 days. Going over the cap is reported as an error, yet the
// periods made up to the cap stay in the list, beginning with the first day. A caller therefore
// has to look at the returned code and not at the list alone.
TEST_F(QueryField, PeriodCountIsCapped)
{
    // Fifty years of days: more than the cap.
    std::vector<OvDateSlot> periods;
    EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_InvalidValue),
              expanded(utc(1990, 1, 1), utc(2040, 1, 1), "1 day").expand_periods(periods));
    ASSERT_EQ(static_cast<size_t>(OvQueryField::kMaxPeriodColumns), periods.size());
    EXPECT_EQ(text_of(utc(1990, 1, 1)), text_of(periods.front().get_start()));
    // A decade of days fits.
    EXPECT_EQ(OvErrC_ok,
              expanded(utc(2003, 1, 1), utc(2013, 1, 1), "1 day").expand_periods(periods));
    // Ten years of 365 days are 3650, and the leap days of 2004, 2008 and 2012 make 3653. The
    // count also shows that the periods from the refused call were replaced.
    EXPECT_EQ(3653u, periods.size());
    EXPECT_EQ(text_of(utc(2012, 12, 31, 23, 59, 59)), text_of(periods.back().get_end()));
}

// The refusal of an unreadable start is passed on by expand_columns, which then adds no column.
TEST_F(QueryField, UnreadableStartMakesNoColumns)
{
    OvPtrArray<OvQueryField> columns;
    const OvQueryField field("Days", "T", "Amount", "", OvQueryField::DateRange, "not a date", "",
                             "1 day");
    EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_InvalidValue),
              field.expand_columns(columns));
    EXPECT_EQ(0, columns.length());
}

// The field's own entries are written before those of the condition it is based on, and the order
// is checked at three places. Two fields make the round trip because they fill different members:
// the first has a period, the second the start, end and division texts.
TEST_F(QueryField, WrittenAndReadBackKeepsPeriodAndType)
{
    const OvDateSlot period(utc(2013, 1, 1), utc(2013, 1, 31, 23, 59, 59));
    OvQueryField column("Jan", "A+T", "Amount", "Format=%.2f", period);
    const std::string text = ov_test_written(column);
    for (const char* tag : {"!Title!", "!FieldType!2", "!DateRange!", "!ExpStart!", "!ExpEnd!",
                            "!ExpDivision!", "!OvQueryCond+object!A"})
        EXPECT_NE(std::string::npos, text.find(tag)) << tag << "\n" << text;
    EXPECT_LT(text.find("!Title!"), text.find("!FieldType!"));
    EXPECT_LT(text.find("!DateRange!"), text.find("!ExpStart!"));
    EXPECT_LT(text.find("!ExpDivision!"), text.find("!OvQueryCond+object!"));
    const std::unique_ptr<OvObject> read = ov_test_read_back(text);
    const auto* field = dynamic_cast<const OvQueryField*>(read.get());
    ASSERT_NE(nullptr, field);
    EXPECT_TRUE(*field == column);
    EXPECT_TRUE(field->get_date_range() == period);

    const OvQueryField expandedField = expanded(utc(2013, 1, 1), utc(2013, 3, 15), "1 month");
    const std::unique_ptr<OvObject> again = ov_test_read_back(ov_test_written(expandedField));
    const auto* readExpanded = dynamic_cast<const OvQueryField*>(again.get());
    ASSERT_NE(nullptr, readExpanded);
    EXPECT_TRUE(*readExpanded == expandedField);
}

// The stored number 0 stands for a plain field and is replaced by 7, which has no meaning here.
// Reading treats it as plain, but the number is kept and written again, so storing the field once
// more does not lose it.
TEST_F(QueryField, UnknownStoredTypeReadsAsPlainButIsKept)
{
    std::string text = ov_test_written(OvQueryField("Account", "A", "AccountName", ""));
    const std::string stored = "!FieldType!0";
    ASSERT_NE(std::string::npos, text.find(stored)) << text;
    text.replace(text.find(stored), stored.size(), "!FieldType!7");
    const std::unique_ptr<OvObject> read = ov_test_read_back(text);
    const auto* field = dynamic_cast<const OvQueryField*>(read.get());
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(OvQueryField::Plain, field->get_field_type());
    EXPECT_NE(std::string::npos, ov_test_written(*field).find("!FieldType!7"));
}

// Changing the title of the copy makes it unequal to the source, and assigning the source restores
// equality. Two fields that differ only in their division, "1 month" against "1 week", are unequal
// as well.
TEST_F(QueryField, EqualityAndCopy)
{
    const OvQueryField field = expanded(utc(2013, 1, 1), utc(2013, 3, 15), "1 month");
    OvQueryField copy(field);
    EXPECT_TRUE(copy == field);
    copy.set_title("%Y");
    EXPECT_FALSE(copy == field);
    copy = field;
    EXPECT_TRUE(copy == field);
    EXPECT_FALSE(field == expanded(utc(2013, 1, 1), utc(2013, 3, 15), "1 week"));
    EXPECT_FALSE(OvQueryField("A", "T", "X", "") == OvQueryField("B", "T", "X", ""));
}

// The period is printed as its two dates joined by "to", and the part of the base class follows
// under its own heading.
TEST_F(QueryField, DumpShowsMembersAndPeriod)
{
    const OvDateSlot period(utc(2013, 1, 1), utc(2013, 1, 31, 23, 59, 59));
    std::ostringstream out;
    out << OvQueryField("Jan", "T", "Amount", "", period);
    const std::string dump = out.str();
    for (const std::string& part :
         {std::string("OvQueryField"), std::string("title"), std::string("fieldType"),
          std::string("dateRange"),
          text_of(period.get_start()) + " to " + text_of(period.get_end()),
          std::string("expDivision"), std::string("Base Class"), std::string("OvQueryCond")})
        EXPECT_NE(std::string::npos, dump.find(part)) << part << "\n" << dump;
}

TEST_F(QueryField, CreateRefusesAnotherClass)
{
    // Comes before the call below, which raises an error of severity Error whose returned code the
    // test goes on to compare.
    return_on_all();
    const OvQueryPrompt prompt("Year", "2013");
    OvObject* made = nullptr;
    // A prompt is not a field, so the cast inside create fails: the out pointer stays null, the
    // code for a failed cast is returned and the message is echoed.
    EXPECT_EQ(ov_test_err_value(kTestSeverityError, OvErrC_DynamicCast),
              OvQueryField::create(&made, &prompt));
    EXPECT_EQ(nullptr, made);
    EXPECT_NE(std::string::npos, m_echo.str().find("Dynamic cast to OvQueryField failed."));
}

/*
 * Checks the text of a result cell and the number that can travel with it. A cell answers its
 * number from the one it was given or by reading its text, while equality, storing, dumping and
 * CSV output go by the text alone. Replacing the text, by setting, reading or resetting, must also
 * replace the number, or a stale one would be answered.
 */
#include "ovquerycell.h"
#include "ovtesterror.h"
#include "ovtestquery.h"
#include "textutils.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Orvalin;

class QueryCell : public OvErrorFixture
{
};

TEST_F(QueryCell, CsvFieldIsQuotedWithItsQuotesDoubled)
{
    struct Case {
        const char* text;
        const char* field;
    };
    // Quotes are put around every text, even an empty one, so commas and line breaks need no other
    // treatment. Only a quote inside is changed: a"b becomes "a""b".
    const Case kCases[] = {
        {"a\"b", "\"a\"\"b\""},           {"", "\"\""}, {"1.50", "\"1.50\""}, {"x,y", "\"x,y\""},
        {"two\nlines", "\"two\nlines\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::ostringstream out;
        EXPECT_EQ(OvErrC_ok, OvQueryCell(c.text).write_csv(out));
        EXPECT_EQ(c.field, out.str());
    }
}

// 1.0 and 1.00 are the same number but different cells, because the texts are compared.
TEST_F(QueryCell, EqualityIsByteForByte)
{
    EXPECT_TRUE(OvQueryCell("1.0") == OvQueryCell("1.0"));
    EXPECT_FALSE(OvQueryCell("1.0") == OvQueryCell("1.00"));
    OvQueryCell cell;
    EXPECT_EQ("", cell.get_value());
    cell.set_value("1.0");
    EXPECT_TRUE(cell == OvQueryCell("1.0"));
}

TEST_F(QueryCell, TextSurvivesTheTextFormat)
{
    // Includes characters with a meaning in the stored form, such as the '!' that parts a name
    // from its value, and a letter of two bytes.
    for (const char* text : {"", "plain", "line\nbreak", "back\\slash", "!bang!", "caf\xc3\xa9"}) {
        SCOPED_TRACE(text);
        const OvQueryCell cell(text);
        const std::unique_ptr<OvObject> read = ov_test_read_back(ov_test_written(cell));
        const auto* back = dynamic_cast<const OvQueryCell*>(read.get());
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(text, back->get_value());
        EXPECT_TRUE(*back == cell);
    }
}

TEST_F(QueryCell, DumpShowsTheText)
{
    std::ostringstream out;
    out << OvQueryCell("hello");
    EXPECT_EQ(0u, out.str().find("OvQueryCell"));
    EXPECT_NE(std::string::npos, out.str().find("hello"));
}

TEST_F(QueryCell, NumberOfATextIsWhatTheTextReadsAs)
{
    for (const char* text : {"", "abc", "12.50", "-3", " 7.25", "1e3", "5abc", "-0.00", "0.1"}) {
        SCOPED_TRACE(text);
        const OvQueryCell cell(text);
        EXPECT_EQ(ov_text_to_double(text), cell.get_number());
        // A second reading answers the number kept from the first.
        EXPECT_EQ(ov_text_to_double(text), cell.get_number());
    }
}

TEST_F(QueryCell, CarriedNumberIsNoPartOfTheValueAndGoesWithANewText)
{
    // A number unlike the text's, so that the test sees which one the cell answers.
    OvQueryCell cell("1.50", 2.5);
    // The number given wins over the text, which would read as 1.5.
    EXPECT_EQ(2.5, cell.get_number());
    const OvQueryCell plain("1.50");
    EXPECT_TRUE(cell == plain);
    EXPECT_EQ(ov_test_written(plain), ov_test_written(cell));
    std::ostringstream dumped;
    std::ostringstream plainDumped;
    dumped << cell;
    plainDumped << plain;
    EXPECT_EQ(plainDumped.str(), dumped.str());
    std::ostringstream csv;
    cell.write_csv(csv);
    EXPECT_EQ("\"1.50\"", csv.str());

    const OvQueryCell copy(cell);
    EXPECT_EQ(2.5, copy.get_number());
    // A text read into a cell replaces its number too.
    OvQueryCell into("9", 9.0);
    // The 9 carried before must not survive the read; the cell has to answer 1.5 from its new
    // text.
    ASSERT_EQ(OvErrC_ok, into.read_from_string(ov_test_written(plain)));
    EXPECT_EQ("1.50", into.get_value());
    EXPECT_EQ(1.5, into.get_number());

    cell.set_value("7");
    EXPECT_EQ(7.0, cell.get_number());
    cell.set_value("8.25", 8.25);
    EXPECT_EQ(8.25, cell.get_number());
    cell.reset(false);
    EXPECT_EQ(0.0, cell.get_number());
}

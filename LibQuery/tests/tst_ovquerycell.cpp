#include "ovquerycell.h"
#include "ovtesterror.h"
#include "ovtestquery.h"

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

/*
 * Checks the list of ids that a query result keeps for each row: bounds, written form, copying,
 * comparison and dump. Rows are built with row_of and turned into text with ov_test_written. That
 * text is read back either as a new object, which must be cast to its class, or into a row that
 * already holds ids.
 */
#include "ovquerycell.h"
#include "ovqueryid.h"
#include "ovtesterror.h"
#include "ovtestquery.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Orvalin;

namespace {

OvQueryId row_of(std::initializer_list<int> ids)
{
    OvQueryId row;
    for (int id : ids)
        row.add_id(id);
    return row;
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Resumes one character after each hit, so overlapping matches count too: "!i!i!" holds "!i!"
    // twice.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

class QueryRow : public OvErrorFixture
{
};

TEST_F(QueryRow, IdOutsideTheRowIsMinusOne)
{
    EXPECT_EQ(-1, OvQueryId().get_id(0));
    const OvQueryId row = row_of({4, 9});
    EXPECT_EQ(-1, row.get_id(-1));
    EXPECT_EQ(-1, row.get_id(2));
    EXPECT_EQ(9, row.get_id(1));
    EXPECT_EQ(2, row.get_count());
}

TEST_F(QueryRow, WritesOneIdLinePerIdAndReadsBackEqual)
{
    const OvQueryId row = row_of({5, -10, 7});
    const std::string text = ov_test_written(row);
    EXPECT_EQ(3u, count_of(text, "!i!"));
    // The line break in the pattern ends the number, so "!i!5" cannot match the start of a longer
    // id such as 50.
    EXPECT_LT(text.find("!i!5\n"), text.find("!i!-10\n"));
    EXPECT_LT(text.find("!i!-10\n"), text.find("!i!7\n"));
    const std::unique_ptr<OvObject> read = ov_test_read_back(text);
    const auto* back = dynamic_cast<const OvQueryId*>(read.get());
    ASSERT_NE(nullptr, back);
    EXPECT_TRUE(*back == row);
}

TEST_F(QueryRow, EmptyRowHasNoIdLineAndReadingReplacesIds)
{
    const std::string empty = ov_test_written(OvQueryId());
    EXPECT_EQ(0u, count_of(empty, "!i!"));
    OvQueryId row = row_of({1, 2});
    // Reading has to drop the ids 1 and 2 first; if it appended, the count would still be 2.
    ASSERT_EQ(OvErrC_ok, row.read_from_string(empty));
    EXPECT_EQ(0, row.get_count());
    ASSERT_EQ(OvErrC_ok, row.read_from_string(ov_test_written(row_of({8, 9, 10}))));
    EXPECT_TRUE(row == row_of({8, 9, 10}));
}

TEST_F(QueryRow, CopiesAreEqualAndIndependent)
{
    OvQueryId row = row_of({1, 2});
    OvQueryId copy(row);
    EXPECT_TRUE(copy == row);
    row.add_id(3);
    EXPECT_FALSE(copy == row);
    copy = row;
    EXPECT_TRUE(copy == row);
    // The same ids in another order make a different row.
    EXPECT_FALSE(row_of({2, 1}) == row_of({1, 2}));
    EXPECT_EQ(OvErrC_ok, copy.clear());
    EXPECT_EQ(0, copy.get_count());
}

TEST_F(QueryRow, DumpListsTheIdsByPosition)
{
    std::ostringstream out;
    out << row_of({12, 40});
    const std::string dump = out.str();
    EXPECT_EQ(0u, dump.find("OvQueryId"));
    // Positions count from 0, so id[1] is the second id, 40.
    EXPECT_NE(std::string::npos, dump.find("id[1]"));
    EXPECT_NE(std::string::npos, dump.find("40"));
    EXPECT_NE(std::string::npos, dump.find("Base Class"));
}

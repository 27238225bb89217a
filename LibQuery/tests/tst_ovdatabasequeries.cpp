#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "overrdetails.h"
#include "ovquery.h"
#include "ovquerycondspec.h"
#include "ovtestdatabase.h"

#include <gtest/gtest.h>

namespace Orvalin {

namespace {

// The database's side of the stored queries, which needs the query engine: it holds, finds and
// parses them, and answers their specification condition.

using DatabasePasses = DatabaseFixture;
using DatabaseLookup = DatabaseFixture;

TEST_F(DatabasePasses, QueriesAreListedFoundAndParsedInOrder)
{
    return_on_all();
    OvQuery* broken = m_db.create_query();
    broken->set_name("Broken");
    broken->set_text("Bogus");
    OvQuery* good = m_db.create_query();
    good->set_name("Good");
    good->set_text("Field: Title=a, From=T, Value=x;");
    ASSERT_EQ(OvErrC_ok, m_db.add_query(broken));
    ASSERT_EQ(OvErrC_ok, m_db.add_query(good));
    EXPECT_EQ(2, m_db.get_query_count());
    EXPECT_EQ(broken, m_db.get_query_at(0));
    EXPECT_EQ(good, m_db.find_query("Good"));
    EXPECT_EQ(nullptr, m_db.find_query("good"));
    EXPECT_EQ(good, m_db.get_query(good->get_id()));
    EXPECT_EQ(nullptr, m_db.get_query(m_default->get_id()));
    EXPECT_EQ(nullptr, m_db.get_object_spec(good->get_id()));
    EXPECT_EQ(OvDB_QueryTag, good->get_container_tag());

    // Only serious failures stop the walk when asked so; the message stays recorded.
    ASSERT_EQ(OvErrC_ok, m_db.parse_all_queries(true));
    EXPECT_EQ(1, good->get_field_count());
    EXPECT_TRUE(m_error->has_error());
    ASSERT_EQ(OvErrC_ok, good->clear_fields());
    const int rc = m_db.parse_all_queries(false);
    EXPECT_EQ(OvErrC_FileLineInvalid, OvErrDetails::value_code(rc));
    EXPECT_EQ(0, good->get_field_count());

    const int id = good->get_id();
    ASSERT_EQ(OvErrC_ok, m_db.delete_query(id));
    EXPECT_EQ(nullptr, m_db.get_query(id));
    EXPECT_EQ(OvDBObject::kStateDeleted, m_db.get_object(id)->get_state());
    EXPECT_EQ(1, m_db.get_query_count());
}

// The specification condition of the query engine asks the database it runs over.
TEST_F(DatabaseLookup, SpecConditionMatchesThroughTheDatabase)
{
    ASSERT_NE(nullptr, add_spec("Account"));
    ASSERT_NE(nullptr, add_spec("Savings", {"Account"}));
    const OvQueryCondSpec condition("", "Account");
    EXPECT_TRUE(condition.match("Account", &m_db));
    EXPECT_TRUE(condition.match("Savings", &m_db));
    EXPECT_FALSE(condition.match("Budget", &m_db));
    EXPECT_FALSE(condition.match("Savings", nullptr));
    const OvQueryCondSpec exact("", "Account", OvQueryCondSpec::qualifier_exact + "=1");
    EXPECT_FALSE(exact.match("Savings", &m_db));
}

} // namespace

} // namespace Orvalin

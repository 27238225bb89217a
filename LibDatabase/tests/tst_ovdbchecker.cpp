/*
 * Exercises the database checker on a small open database with one specification that requires a
 * name and permits one child tag. A typical test builds objects with add(), starts a check
 * directly or through the schedule, and compares the resulting items as text or by count. Time
 * comes from m_now, which the checker's clock reads through a lambda, so assigning that field is
 * all it takes to move time. What a scheduled check looks at depends on update stamps as well as
 * on time, and the recorded check time and count move forward only after a check that leaves no
 * items.
 */
#include "ovdatabase.h"
#include "ovdbaheadthreads.h"
#include "ovdbchecker.h"
#include "ovdbcheckitem.h"
#include "ovdbconstants.h"
#include "overrdetails.h"
#include "ovmarkuppage.h"
#include "ovmarkupparagraph.h"
#include "ovobjectspec.h"
#include "ovtestdatabase.h"
#include "ovvariable.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

constexpr std::time_t kStart = 1000000; // the fixed "now" of the checker's clock
constexpr int kInterval = 20;           // seconds between the finished program's checks

// Name is a prompt without a value, so an object of this type is unfilled until the name is set.
// Kind gets its value from init and is not reported. Entry is the one child tag listed.
const char* const kAccountText = "$<Name> = promptField();\n"
                                 "$<Kind> = init(\"cash\");\n"
                                 "$[Entry] = ${Default}[];\n";

// The names follow the order in which the test sets them, and the match is exact, down to the
// three spaces before the advice.
const char* const kExtraExplanation =
    "This entry has the following additional variables: Stray, Other."
    "   You will need to edit the object and remove them.";
// The part after "Name:" is the member tag under which the child was added.
const char* const kChildExplanation =
    "This child entry (Name:Bogus) is not in the list of valid child names for the parent."
    "   It will need to be moved or change type.";
const char* const kUnfilledExplanation = "This entry has the following unfilled variables: Name."
                                         "   You will need to edit the object and supply a value.";

// A node that shows a title, as the finance records do.
class TitledNode : public TestNode
{
public:
    // A fixed title lets a test see that an item takes its title from the object it reports.
    std::string get_title() const override { return "Savings"; }
};

// An open database with the generated specifications and "Account", whose objects must have
// a name and may have "Entry" children; the checker reads a clock the test moves.
class Checker : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        m_db.m_fullPostLoad = true;
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can use
        // m_account without a null check.
        ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(m_db));
        auto* account = new OvObjectSpec("Account");
        // The specification gets its text before it joins the database and is resolved after that.
        // Objects are later bound to it by its id.
        account->set_text(kAccountText);
        ASSERT_EQ(OvErrC_ok, m_db.add_object_spec(account));
        ASSERT_EQ(OvErrC_ok, m_db.resolve_spec(account));
        m_account = account;
        m_checker = m_db.get_checker();
        // The lambda reads m_now at each call, so a test's later assignments reach the checker
        // without setting the clock again.
        m_checker->set_clock([this] { return m_now; });
    }

    OvDBObject* add(OvDBObject* object, OvDBObject* parent, const std::string& memberTag,
                    int specId)
    {
        // A null parent puts the object directly under the database, with kItemTag in place of
        // kChildTag. The cast gives both branches of the conditional the same type.
        OvDBObject* holder = parent ? parent : static_cast<OvDBObject*>(&m_db);
        const std::string tag = parent ? TestNode::kChildTag : TestDatabase::kItemTag;
        const int rc = m_db.add_object(object, holder, tag, memberTag, specId, std::string());
        // A failed add becomes a null pointer, which is why callers assert on the result before
        // using the object.
        return ov_err_is_error(rc) ? nullptr : object;
    }

    // One item per line: id, code, heading.
    std::string items() const
    {
        // Codes are printed as numbers, so expected texts are built with std::to_string. The order
        // of the lines is the order of the checker's list.
        std::ostringstream out;
        for (int i = 0; i < m_checker->get_item_count(); ++i) {
            const OvDBCheckItem& item = *m_checker->get_item(i);
            out << item.get_id() << " " << item.get_error_code() << " " << item.get_message()
                << "\n";
        }
        return out.str();
    }

    TestDatabase m_db;
    OvObjectSpec* m_account = nullptr;
    // Taken from m_db in SetUp and not deleted by the fixture.
    OvDBChecker* m_checker = nullptr;
    std::time_t m_now = kStart;
};

// Items are grouped by object: the account's one finding comes before the two of its child. Within
// one object, extra variables are listed before the invalid tag.
TEST_F(Checker, FindsExtraVariablesInvalidChildrenAndUnfilledPromptsInThatOrder)
{
    OvDBObject* account = add(new TitledNode, nullptr, "", m_account->get_id());
    ASSERT_NE(nullptr, account);
    OvDBObject* stray = add(new TestNode, account, "Bogus", OvDBObject::kNoId);
    ASSERT_NE(nullptr, stray);
    ASSERT_EQ(OvErrC_ok, stray->set_variable("Stray", "x", false));
    ASSERT_EQ(OvErrC_ok, stray->set_variable("Other", "y", false));
    OvDBObject* entry = add(new TestNode, account, "Entry", OvDBObject::kNoId);
    ASSERT_NE(nullptr, entry);

    // Passing true makes the check run without waiting for the interval. Update stamps still limit
    // which objects it looks at.
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(1, true));

    // The account lacks its name; the stray child carries variables "Default" does not
    // declare and hangs under a tag "Account" does not list; the entry fits.
    const std::string a = std::to_string(account->get_id());
    const std::string s = std::to_string(stray->get_id());
    EXPECT_EQ(a + " " + std::to_string(OvErrC_UnfilledVariables) + " Unfilled variables\n" + s +
                  " " + std::to_string(OvErrC_ExtraVariables) + " Extra variables\n" + s + " " +
                  std::to_string(OvErrC_InvalidChild) + " Not valid child\n",
              items());
    EXPECT_EQ("Savings", m_checker->get_item(0)->get_title());
    EXPECT_EQ(kUnfilledExplanation, m_checker->get_item(0)->get_short_message());
    EXPECT_EQ(kExtraExplanation, m_checker->get_item(1)->get_short_message());
    EXPECT_EQ(kChildExplanation, m_checker->get_item(2)->get_short_message());

    std::vector<std::string> names;
    EXPECT_TRUE(m_checker->find_extra_variables(stray->get_id(), names));
    EXPECT_EQ((std::vector<std::string>{"Stray", "Other"}), names);
    // names still holds "Stray" and "Other" here, so a search that finds nothing has to empty the
    // vector as well as return false.
    EXPECT_FALSE(m_checker->find_extra_variables(entry->get_id(), names));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(m_checker->find_unfilled_variables(account->get_id(), names));
    EXPECT_EQ((std::vector<std::string>{"Name"}), names);
    EXPECT_TRUE(m_checker->is_invalid_child(stray->get_id()));
    EXPECT_FALSE(m_checker->is_invalid_child(entry->get_id()));
    // An id that belongs to no object yields false and not an error.
    EXPECT_FALSE(m_checker->is_invalid_child(m_db.get_next_id() + 1));
}

// A database of more objects than one walk takes is checked in ranges at once: the items are
// those that checking each object in turn gives, in the objects' order, from ranges far apart.
TEST_F(Checker, ManyObjectsAreCheckedInRangesAsOneByOne)
{
    // Flawed objects sit at positions 1, count - 2 and count - 1, so findings come from both ends
    // of the database and have to be joined in order. Each of the three lacks a name, and the last
    // also gets a child with a stray variable and a bad tag, which makes 3 + 2 = 5 items.
    const int count = 3 * kDBWalkMinRangeLength + 5;
    for (int i = 0; i < count; ++i) {
        const bool flawed = i == 1 || i >= count - 2;
        OvDBObject* node = add(flawed ? new TitledNode : new TestNode, nullptr, "",
                               flawed ? m_account->get_id() : OvDBObject::kNoId);
        ASSERT_NE(nullptr, node);
        if (i == count - 1) {
            OvDBObject* stray = add(new TestNode, node, "Bogus", OvDBObject::kNoId);
            ASSERT_NE(nullptr, stray);
            ASSERT_EQ(OvErrC_ok, stray->set_variable("Stray", "x", false));
        }
    }
    // Builds the reference list: each call appends the findings of one object, in the order of
    // item_at().
    for (int i = 0; i < m_db.get_item_count(); ++i)
        ASSERT_EQ(OvErrC_ok, m_checker->check_object(m_db.item_at(i)));
    const std::string oneByOne = items();
    ASSERT_EQ(5, m_checker->get_item_count()) << oneByOne; // three nameless, the stray's two
    // -1 removes items of every code. With the list emptied, what is compared below comes from the
    // ranged run alone.
    m_checker->remove_items(-1);

    // The single checks above did not move the recorded count, so this check still covers the old
    // objects and not just newly changed ones.
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(1, true));
    EXPECT_EQ(oneByOne, items());
}

TEST_F(Checker, TopLevelChildrenLockedAndDeletedObjectsAreSpared)
{
    // Under the database object any member tag is valid.
    OvDBObject* top = add(new TestNode, nullptr, "Anything", OvDBObject::kNoId);
    ASSERT_NE(nullptr, top);
    // Being edited: no unfilled prompt, but its extra variable counts.
    OvDBObject* editing = add(new TestNode, nullptr, "", m_account->get_id());
    ASSERT_NE(nullptr, editing);
    ASSERT_EQ(OvErrC_ok, editing->set_variable("Stray", "x", false));
    // The edit has to be open while run_check() runs, since it is what holds back the unfilled
    // report. It is cancelled at the end of the test.
    ASSERT_EQ(OvErrC_ok, editing->begin_edit(OvDBObject::kNoId));
    // Deleted: never looked at, though it lacked its name.
    OvDBObject* gone = add(new TestNode, nullptr, "", m_account->get_id());
    ASSERT_NE(nullptr, gone);
    // The id is read before the deletion, so the pointer is not needed afterwards.
    const int goneId = gone->get_id();
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(goneId, "Delete"));

    ASSERT_EQ(OvErrC_ok, m_checker->run_check());
    EXPECT_EQ(std::to_string(editing->get_id()) + " " + std::to_string(OvErrC_ExtraVariables) +
                  " Extra variables\n",
              items());
    EXPECT_EQ(OvErrC_ok, editing->cancel_edit());
}

TEST_F(Checker, ObjectWithoutSpecificationHasNoExtraVariablesButItsPromptsCount)
{
    auto* gone = new OvObjectSpec("Gone");
    ASSERT_EQ(OvErrC_ok, m_db.add_object_spec(gone));
    const int goneId = gone->get_id();
    OvDBObject* loose = add(new TestNode, nullptr, "", goneId);
    ASSERT_NE(nullptr, loose);
    // Stray would be extra under a specification that does not declare it, but there is none to
    // compare with. Ask is unfilled through its own prompt flag and empty value, so it needs no
    // specification to be reported.
    loose->add_variable(new OvVariable("Stray", "x", true));
    loose->add_variable(new OvVariable("Ask", "", false))->set_prompt(true);
    // Its specification goes and nothing binds it again: its spec id names nothing.
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(goneId, "Delete"));
    // Makes sure the object kept the dangling id. Had it been bound to another specification,
    // Stray would be judged against that one.
    ASSERT_EQ(goneId, loose->get_spec_id());

    ASSERT_EQ(OvErrC_ok, m_checker->run_check());
    EXPECT_EQ(std::to_string(loose->get_id()) + " " + std::to_string(OvErrC_UnfilledVariables) +
                  " Unfilled variables\n",
              items());
}

TEST_F(Checker, ReChecksOnlyWhatChangedSinceTheLastCleanCheck)
{
    OvDBObject* entry = add(new TestNode, nullptr, "", OvDBObject::kNoId);
    ASSERT_NE(nullptr, entry);
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(1, true));
    EXPECT_EQ(0, m_checker->get_item_count());
    // A clean check records both the clock and the update counter. The next check compares
    // objects' stamps with that counter.
    EXPECT_EQ(kStart, m_checker->get_last_check_time());
    EXPECT_EQ(OvUpdateCounter::get_main_counter(false), m_checker->get_last_check_count());

    // A variable added without a stamp is not seen: the object did not change for the checker.
    entry->add_variable(new OvVariable("Stray", "x", true));
    // Moving the clock past the interval shows that the missing stamp, and not the time, hides the
    // variable.
    m_now += kInterval;
    EXPECT_EQ(OvErrC_ok, m_checker->check_if_due(1, true));
    EXPECT_EQ(0, m_checker->get_item_count());

    // The clock stays put this time: the new stamp alone makes the forced check find the variable.
    entry->mark_updated();
    EXPECT_EQ(OvErrC_ok, m_checker->check_if_due(1, true));
    EXPECT_EQ(1, m_checker->get_item_count());

    // Applying the specifications again makes the next check cover every object.
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(1, true));
    // The entry must be clean before the next stage. Once its variable and the old item are gone,
    // the following check records a time and count that apply_specs() can then be seen to reset.
    m_checker->remove_items(-1);
    ASSERT_EQ(OvErrC_ok, m_checker->remove_extra_variables(entry->get_id()));
    EXPECT_EQ(0, entry->get_variable_count(false));
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(1, true));
    ASSERT_EQ(0, m_checker->get_item_count());
    entry->add_variable(new OvVariable("Stray", "x", true));
    ASSERT_EQ(OvErrC_ok, m_db.apply_specs());
    EXPECT_EQ(0, m_checker->get_last_check_time());
    EXPECT_EQ(-1, m_checker->get_last_check_count());
    // Due even without forcing, because the recorded time is back at 0. The count of -1 brings in
    // the entry although its new variable left no stamp.
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(kInterval, false));
    EXPECT_EQ(1, m_checker->get_item_count());
}

TEST_F(Checker, ScheduleMovesOnlyAfterACheckThatLeftNoItems)
{
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(kInterval, false));
    const OvUpdateStamp clean = m_checker->get_last_check_count();
    ASSERT_NE(-1, clean);

    // Not due: nothing changed, then the interval has not passed.
    m_now += kInterval;
    OvDBObject* account = add(new TestNode, nullptr, "", m_account->get_id());
    ASSERT_NE(nullptr, account);
    // 19 seconds after the clean check, one short of the interval, so the nameless account is not
    // reported yet.
    m_now = kStart + kInterval - 1;
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(kInterval, false));
    EXPECT_EQ(0, m_checker->get_item_count());

    // Exactly 20 seconds have passed, which already counts as due.
    m_now = kStart + kInterval;
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(kInterval, false));
    ASSERT_EQ(1, m_checker->get_item_count());
    // The check left an item, so both recorded values stay at those of the clean check.
    EXPECT_EQ(kStart, m_checker->get_last_check_time());
    EXPECT_EQ(clean, m_checker->get_last_check_count());

    // Still dirty: the next check after the interval re-checks and keeps the finding.
    m_now += kInterval;
    // The clock is now at 1000040. The count stays at one because a run replaces its earlier
    // finding and does not add a second one for the same object.
    account->mark_updated();
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(kInterval, false));
    EXPECT_EQ(1, m_checker->get_item_count());

    // With the name supplied, the check at 1000060 leaves nothing, and the recorded time jumps
    // there straight from 1000000.
    ASSERT_EQ(OvErrC_ok, account->set_variable("Name", "Cash", false));
    m_now += kInterval;
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(kInterval, false));
    EXPECT_EQ(0, m_checker->get_item_count());
    EXPECT_EQ(m_now, m_checker->get_last_check_time());
    EXPECT_EQ(OvUpdateCounter::get_main_counter(false), m_checker->get_last_check_count());
}

TEST_F(Checker, ItemsOfOtherCodesSurviveARunAndKeepTheScheduleStill)
{
    // A run does not report this code itself, so it leaves the item alone.
    m_checker->add_item(&m_db, OvErrC_Error, "Mine", "Added by hand");
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(1, true));
    ASSERT_EQ(1, m_checker->get_item_count());
    EXPECT_EQ("Mine", m_checker->get_item(0)->get_message());
    EXPECT_EQ(m_db.get_id(), m_checker->get_item(0)->get_id());
    // The run found nothing of its own, yet the remaining item is enough to hold the count at its
    // initial -1.
    EXPECT_EQ(-1, m_checker->get_last_check_count());
    EXPECT_EQ(nullptr, m_checker->get_item(-1));
    EXPECT_EQ(nullptr, m_checker->get_item(1));

    // Removal goes by code: this call matches nothing, the next one takes the item.
    m_checker->remove_items(OvErrC_ExtraVariables);
    EXPECT_EQ(1, m_checker->get_item_count());
    m_checker->remove_items(OvErrC_Error);
    EXPECT_EQ(0, m_checker->get_item_count());
}

TEST_F(Checker, FindingsOfOneObjectBecomeBoldRedParagraphs)
{
    OvDBObject* account = add(new TestNode, nullptr, "", m_account->get_id());
    ASSERT_NE(nullptr, account);
    ASSERT_EQ(OvErrC_ok, account->set_variable("Stray", "x", false));
    // The account has two findings, a stray variable and a missing name. This third item belongs
    // to the database object and must stay off the page, hence two elements below.
    m_checker->add_item(&m_db, OvErrC_Error, "Other object", "Not on this page");
    ASSERT_EQ(OvErrC_ok, m_checker->run_check());

    OvMarkupPage page;
    ASSERT_EQ(OvErrC_ok, m_checker->add_markup(account->get_id(), page));
    ASSERT_EQ(2, page.get_element_count());
    for (int i = 0; i < page.get_element_count(); ++i) {
        auto* paragraph = dynamic_cast<OvMarkupParagraph*>(page.get_element(i));
        ASSERT_NE(nullptr, paragraph);
        EXPECT_EQ("#FF0000", paragraph->get_foreground());
        EXPECT_TRUE(paragraph->get_bold());
        EXPECT_FALSE(paragraph->is_heading());
    }
}

TEST_F(Checker, CopyTakesDatabaseAndItemsButNotTheSchedule)
{
    m_checker->add_item(&m_db, OvErrC_Error, "Mine", "Added by hand");
    // With the list empty again, the check is clean and gives the source a time and count other
    // than the initial ones. Only then do the copy's 0 and -1 prove that the schedule was not
    // copied.
    m_checker->remove_items(-1);
    ASSERT_EQ(OvErrC_ok, m_checker->check_if_due(1, true));
    m_checker->add_item(&m_db, OvErrC_Error, "Mine", "Added by hand");

    OvDBChecker copy(*m_checker);
    EXPECT_EQ(&m_db, copy.get_database());
    ASSERT_EQ(1, copy.get_item_count());
    EXPECT_TRUE(*copy.get_item(0) == *m_checker->get_item(0));
    EXPECT_EQ(0, copy.get_last_check_time());
    EXPECT_EQ(-1, copy.get_last_check_count());

    // Appending a list to itself must take just the items present at the start: one becomes two.
    copy.add_items(copy);
    EXPECT_EQ(2, copy.get_item_count());
    copy.reset();
    EXPECT_EQ(nullptr, copy.get_database());
    EXPECT_EQ(0, copy.get_item_count());
    // Without a database there is nothing to check, and even a forced call returns ok.
    EXPECT_EQ(OvErrC_ok, copy.check_if_due(0, true));

    std::ostringstream out;
    out << *m_checker;
    const std::string text = out.str();
    EXPECT_EQ(0u, text.find("OvDBChecker\n"));
    for (const char* part :
         {" items[0]: ", "OvDBCheckItem", " lastCheckTime: ", " lastCheckCount: ", "Added by hand"})
        EXPECT_NE(std::string::npos, text.find(part)) << part;
}

TEST(CheckItem, TakesIdAndTitleFromTheObjectAndClears)
{
    // The node is in no database and gets its id by hand, as an item needs only the object itself.
    TitledNode node;
    node.set_id(7);
    OvDBCheckItem item(&node, OvErrC_InvalidChild, "Heading", "Explanation");
    EXPECT_EQ(7, item.get_id());
    EXPECT_EQ("Savings", item.get_title());
    OvDBCheckItem copy(item);
    EXPECT_TRUE(copy == item);
    // Clearing affects the copy alone: the item still prints its explanation at the end.
    copy.clear();
    EXPECT_FALSE(copy == item);
    EXPECT_EQ(-1, copy.get_id());
    EXPECT_EQ(-1, copy.get_error_code());
    EXPECT_EQ("", copy.get_title());
    EXPECT_EQ("", copy.get_short_message());
    std::ostringstream out;
    out << item;
    EXPECT_NE(std::string::npos, out.str().find("Explanation"));
}

} // namespace

} // namespace Orvalin

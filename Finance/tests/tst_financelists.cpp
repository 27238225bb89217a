/*
 * Drives the finance database through its public calls and checks what comes back for the
 * transactions listed for a record, searches, auto-fill, bulk renames and the word lists. The
 * listing cases go through one helper that asks the database and copies the answer in order. The
 * later cases compare the word index that the database keeps up to date with a new one built from
 * the same transactions, after each of a series of commits, undos and edits, and after counting in
 * small parts. Cases that must not see one another's transactions open a FinanceDB of their own
 * and pass its address to the builder calls, which otherwise work on the fixture's m_db.
 */
#include "financewordindex.h"
#include "ovtestfinancefile.h"
#include "textutils.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Orvalin {

// The fixture gives each case its database, file path and captured error output; the class adds a
// way to compare a listing with a plain vector, order included.
class FinanceLists : public FinanceFilesFixture
{
protected:
    // A failed call is recorded with EXPECT, not ASSERT, because a function returning a value
    // cannot use ASSERT; the caller then compares whatever the array holds.
    std::vector<Transaction*> list(int id, int maxState, int sortMode)
    {
        // The array must be unmanaged: get_transactions refuses a managed one, and the
        // transactions still belong to the database.
        OvPtrArray<Transaction> out(false);
        EXPECT_EQ(OvErrC_ok, m_db.get_transactions(id, maxState, sortMode, out));
        std::vector<Transaction*> items;
        for (int i = 0; i < out.length(); ++i)
            items.push_back(out[i]);
        return items;
    }
};

TEST_F(FinanceLists, ManagedOutputIsRefusedAndKept)
{
    // Names account 0, so the refused call below would have something to add if it went ahead.
    add_transaction('I', 1, 0, -1);
    // The array is managed and already holds an item, so a call that emptied it or added to it
    // before refusing would show in the length or the first element.
    OvPtrArray<Transaction> out(true);
    auto* mine = new Transaction;
    out.add(mine);
    // Refusal must be an error with its message, not an empty success.
    EXPECT_TRUE(ov_err_is_error(m_db.get_transactions(0, 20, 0, out)));
    EXPECT_NE(std::string::npos, m_echo.str().find("Array is managed, should not be managed..."))
        << m_echo.str();
    ASSERT_EQ(1, out.length());
    EXPECT_EQ(mine, out[0]);
}

TEST_F(FinanceLists, StatesAndUnknownIds)
{
    // The locked transaction is made second but dated a day earlier, so the listing that includes
    // it must also put it first.
    const int a = add_account("A")->get_id();
    Transaction* fresh = add_transaction('I', 1, a, -1, date(2013, 0, 2));
    Transaction* locked = add_transaction('E', 1, a, -1, date(2013, 0, 1));
    set_side(locked, a, Transaction::Locked);
    // A limit of 10 leaves out the Locked side; a limit of 20 lets it in.
    EXPECT_EQ((std::vector<Transaction*>{fresh}), list(a, 10, 0));
    EXPECT_EQ((std::vector<Transaction*>{locked, fresh}), list(a, 20, 0));
    // An id that names no record is not an error: list() expects success, and the result is empty.
    EXPECT_TRUE(list(99, 20, 0).empty());
    // Both transactions were given -1 for the budget they do not have, and that must not count as
    // belonging to a record -1.
    EXPECT_TRUE(list(-1, 20, 0).empty());
}

TEST_F(FinanceLists, TimeOrderKeepsContainerOrderForEqualTimes)
{
    const int a = add_account("A")->get_id();
    // Made first but dated last, so listing in order of creation alone would fail.
    Transaction* late = add_transaction('I', 1, a, -1, date(2013, 5, 1));
    Transaction* first = add_transaction('I', 2, a, -1, date(2013, 0, 1));
    Transaction* second = add_transaction('E', 3, a, -1, date(2013, 0, 1));
    // A transfer into the account, so the order among equal times must hold across kinds and
    // across from and to sides.
    Transaction* third = add_transaction('A', 4, -1, a, date(2013, 0, 1));
    // The three with equal times stay in the order they were made, which a sort that is not stable
    // could break.
    EXPECT_EQ((std::vector<Transaction*>{first, second, third, late}), list(a, 20, 0));
}

// The lists kept from one ask to the next follow every change: a new time, a state, another
// record's list asked between, a transaction gone.
TEST_F(FinanceLists, AListAskedAgainFollowsTheChangesSince)
{
    const int a = add_account("A")->get_id();
    const int b = add_account("B")->get_id();
    Transaction* first = add_transaction('I', 1, a, -1, date(2013, 0, 1));
    Transaction* second = add_transaction('E', 2, a, -1, date(2013, 0, 2));
    // A transfer from B to A, so it belongs in both lists and a change to it has to reach both.
    Transaction* other = add_transaction('A', 3, b, a, date(2013, 0, 3));
    EXPECT_EQ((std::vector<Transaction*>{first, second, other}), list(a, 10, 0));
    EXPECT_EQ((std::vector<Transaction*>{other}), list(b, 10, 0));
    // Moves the first transaction from the start of the list to its end without a commit: the next
    // ask must already see it.
    first->set_time(date(2013, 0, 5));
    EXPECT_EQ((std::vector<Transaction*>{second, other, first}), list(a, 10, 0));
    // Asking for B between two asks for A checks that a list kept for one record is not handed out
    // for the other.
    EXPECT_EQ((std::vector<Transaction*>{other}), list(b, 10, 0));
    EXPECT_EQ((std::vector<Transaction*>{second, other, first}), list(a, 10, 0));
    // Locking one side takes the transaction out of the list limited to 10 but not out of the one
    // limited to 20, so the limit matters to a kept list as well as the id.
    set_side(second, a, Transaction::Locked);
    EXPECT_EQ((std::vector<Transaction*>{other, first}), list(a, 10, 0));
    EXPECT_EQ((std::vector<Transaction*>{second, other, first}), list(a, 20, 0));
    // The deleted transfer must leave both lists; a stale entry here would be a pointer to a
    // transaction that is gone.
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(other->get_id(), "Delete")) << m_echo.str();
    EXPECT_EQ((std::vector<Transaction*>{first}), list(a, 10, 0));
    EXPECT_TRUE(list(b, 10, 0).empty());
}

TEST_F(FinanceLists, ClearTimeOrderForAnAccountAndABudget)
{
    const int a = add_account("A")->get_id();
    const int x = add_budget("X")->get_id();
    const int y = add_budget("Y")->get_id();
    // Despite its name this one is cleared for the account further down; it has no clear time for
    // budget X, which is what the second listing looks at.
    Transaction* never1 = add_transaction('E', 1, a, x, date(2013, 0, 1));
    Transaction* later = add_transaction('I', 2, a, x, date(2013, 0, 2));
    Transaction* earlier = add_transaction('B', 3, y, x, date(2013, 0, 3));
    Transaction* never2 = add_transaction('I', 4, a, x, date(2013, 0, 4));
    // The last argument is the clear time. Each side has its own, and the order must use the side
    // that holds the listed record.
    set_side(later, a, Transaction::Cleared, 50);
    set_side(later, x, Transaction::Cleared, 50);
    set_side(earlier, x, Transaction::Cleared, 10);
    // The budget transfer's from side is cleared earliest, but its to side holds x.
    set_side(earlier, y, Transaction::Cleared, 1);
    // Cleared for the account at 5, before the other's 50, while its budget side stays uncleared.
    set_side(never1, a, Transaction::Cleared, 5);
    // For the account the clear times are 5, 50 and none; a transaction without one goes last.
    EXPECT_EQ((std::vector<Transaction*>{never1, later, never2}), list(a, 20, 1));
    // For budget X they are 10 and 50, then two with none, which follow in date order. Using the
    // transfer's from side would give 1 and the same order here, so the times matter only against
    // the other rows.
    EXPECT_EQ((std::vector<Transaction*>{earlier, later, never1, never2}), list(x, 20, 1));
}

TEST_F(FinanceLists, SearchNeverWraps)
{
    // The first and third have the same texts and date, with one between them that does not match,
    // so each result below can be told apart by id alone.
    Transaction* a = add_transaction('I', 1, -1, -1, date(2013, 0, 1), "Rent", "Landlord");
    Transaction* b = add_transaction('I', 1, -1, -1, date(2013, 0, 1), "Food", "Market");
    Transaction* c = add_transaction('I', 1, -1, -1, date(2013, 0, 1), "Rent", "Landlord");
    // The search ignores case, and -1 starts it at the first transaction.
    EXPECT_EQ(a->get_id(), m_db.find_next_transaction("rent", -1));
    EXPECT_EQ(c->get_id(), m_db.find_next_transaction("rent", a->get_id()));
    // The starting transaction need not match; the search goes on from its place.
    EXPECT_EQ(c->get_id(), m_db.find_next_transaction("rent", b->get_id()));
    // The last match is the end: the earlier match is not offered again.
    EXPECT_EQ(-1, m_db.find_next_transaction("rent", c->get_id()));
    // An id that names no transaction starts the search from the beginning, as -1 does.
    EXPECT_EQ(a->get_id(), m_db.find_next_transaction("rent", 9999));
    EXPECT_EQ(-1, m_db.find_next_transaction("nothing", -1));
}

TEST_F(FinanceLists, AutoFillTable)
{
    struct Case {
        const char* name;
        const char* description; // of the transaction being entered
        double amount;
        // Whether the transaction being entered has a time; OvDate::max_date() stands for none.
        bool dated;
        // Whether the user's own account, Mine, is already on the from side, to see if the model
        // replaces it.
        bool setFromAccount;
        double wantAmount;
        const char* wantFromAccount;
        const char* wantFromBudget;
    } cases[] = {
        {"exact match fills a zero amount, ties go to the later", "Lunch", 0, false, false, 12,
         "Later", "Food"},
        {"an amount already given stays", "Lunch", 3, false, false, 3, "Later", "Food"},
        {"organisation only fills sides but no amount", "Dinner", 0, false, false, 0, "Later",
         "Food"},
        {"a dated transaction keeps a set side", "Lunch", 0, true, true, 12, "Mine", "Food"},
        {"an undated one takes the model's side", "Lunch", 0, false, true, 12, "Later", "Food"},
    };
    // Each case gets a new database, so a transaction filled in by one case cannot serve as the
    // model for the next.
    for (const Case& c : cases) {
        FinanceDB db;
        ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db));
        const int earlierAccount = add_account("Earlier", false, &db)->get_id();
        const int laterAccount = add_account("Later", false, &db)->get_id();
        const int mine = add_account("Mine", false, &db)->get_id();
        const int food = add_budget("Food", false, &db)->get_id();
        add_transaction('E', 11, earlierAccount, food, date(2013, 0, 5), "Lunch", "Cafe", &db);
        // Same date and texts as the one before, so the tie must go to this later one: 12 and
        // Later, not 11 and Earlier.
        add_transaction('E', 12, laterAccount, food, date(2013, 0, 5), "Lunch", "Cafe", &db);
        add_transaction('E', 9, earlierAccount, food, date(2013, 0, 1), "Lunch", "Cafe", &db);
        // The most recent match by text, but an income: an amount of 99 or the account Mine in the
        // result would mean that the kind was ignored.
        add_transaction('I', 99, mine, food, date(2014, 0, 1), "Lunch", "Cafe", &db);
        // The new transaction is in the database with the same organisation, and often the same
        // description, so the wanted values also show that it is not taken as its own model.
        Transaction* t = add_transaction('E', c.amount, c.setFromAccount ? mine : -1, -1,
                                         c.dated ? date(2013, 2, 1) : OvDate::max_date(),
                                         c.description, "Cafe", &db);
        EXPECT_EQ(OvErrC_ok, db.auto_fill(t));
        EXPECT_EQ(c.wantAmount, t->get_amount()) << c.name;
        EXPECT_EQ(c.wantFromAccount, db.get_account_name(t->get_from_account())) << c.name;
        EXPECT_EQ(c.wantFromBudget, db.get_budget_name(t->get_from_budget())) << c.name;
        EXPECT_EQ(-1, t->get_to_account()) << c.name;
    }
}

TEST_F(FinanceLists, AutoFillSkipsClosedRecordsAndPrefersUndatedModels)
{
    // The flag makes the record closed. The model below uses a closed account and a closed budget,
    // so neither may be copied.
    const int closed = add_account("Closed", true)->get_id();
    const int open = add_account("Open")->get_id();
    const int food = add_budget("Food", true)->get_id();
    add_transaction('E', 5, open, -1, date(2013, 0, 1), "Lunch", "Cafe");
    // Undated, so taken before every dated candidate.
    add_transaction('E', 7, closed, food, OvDate::max_date(), "Lunch", "Cafe");
    Transaction* t = add_transaction('E', 0, -1, -1, OvDate::max_date(), "Lunch", "Cafe");
    EXPECT_EQ(OvErrC_ok, m_db.auto_fill(t));
    // The amount still comes from the undated model, 7 and not the dated one's 5, though its sides
    // cannot be used.
    EXPECT_EQ(7, t->get_amount());
    // The side stays empty; auto-fill does not go on to the next model to borrow its open account.
    EXPECT_EQ(-1, t->get_from_account());
    EXPECT_EQ(-1, t->get_from_budget());

    // A model whose account has been deleted since.
    const int gone = add_account("Gone")->get_id();
    add_transaction('I', 3, gone, -1, date(2015, 0, 1), "Pay", "Work");
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(gone, std::string())) << m_echo.str();
    Transaction* pay = add_transaction('I', 0, -1, -1, OvDate::max_date(), "Pay", "Work");
    EXPECT_EQ(OvErrC_ok, m_db.auto_fill(pay));
    // Deleting the account leaves the transaction usable as a model for its amount, while the side
    // that named the account gives nothing.
    EXPECT_EQ(3, pay->get_amount());
    EXPECT_EQ(-1, pay->get_to_account());

    // No other transaction shares its texts, so there is no model: the call succeeds and changes
    // nothing.
    Transaction* alone = add_transaction('B', 0, -1, -1, OvDate::max_date(), "X", "Nobody");
    EXPECT_EQ(OvErrC_ok, m_db.auto_fill(alone));
    EXPECT_EQ(0, alone->get_amount());
}

TEST_F(FinanceLists, RenamingTouchesEveryStateAndStamps)
{
    const int a = add_account("A")->get_id();
    Transaction* locked = add_transaction('I', 1, a, -1, date(2013, 0, 1), "", "Shop");
    Transaction* other = add_transaction('I', 1, a, -1, date(2013, 0, 1), "Rent", "Landlord");
    // Locked before the renames, to show that a bulk rename does not pass over Locked
    // transactions.
    set_side(locked, a, Transaction::Locked);
    // Taken before the rename, so that is_updated_since() separates what the rename touched from
    // what it left alone.
    const OvUpdateStamp since = OvUpdateCounter::get_main_counter(true);
    EXPECT_EQ(OvErrC_ok, m_db.rename_description("", "Groceries"));
    EXPECT_EQ("Groceries", locked->get_description());
    EXPECT_EQ("Rent", other->get_description());
    EXPECT_FALSE(other->is_updated_since(since));

    // A new stamp is needed because the first rename already marked the locked transaction;
    // against the old one the check below would fail.
    const OvUpdateStamp again = OvUpdateCounter::get_main_counter(true);
    // Renaming to the same name still stamps the transactions that match, though their text stays
    // equal.
    EXPECT_EQ(OvErrC_ok, m_db.rename_organisation("Landlord", "Landlord"));
    EXPECT_TRUE(other->is_updated_since(again));
    EXPECT_FALSE(locked->is_updated_since(again));
    EXPECT_EQ(OvErrC_ok, m_db.rename_organisation("Shop", "Store"));
    EXPECT_EQ("Store", locked->get_organisation());
}

TEST_F(FinanceLists, DescriptionAndOrganisationLists)
{
    // Four transactions with three different descriptions: the repeated one must be listed once,
    // and case keeps "B" and "b" apart.
    for (const char* description : {"b", "B", "a", "b"})
        add_transaction('I', 1, -1, -1, date(2013, 0, 1), description, "");
    // The entry already in the vector must be gone afterwards: the call replaces the contents and
    // does not append.
    std::vector<std::string> out{"stale"};
    m_db.get_description_list(out);
    // Capital letters sort before small ones, so "B" comes ahead of "a".
    EXPECT_EQ((std::vector<std::string>{"B", "a", "b"}), out);

    FinanceDB db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db));
    const char* rows[][2] = {
        {"Other", "Beta"}, {"Lunch", "Zeta"}, {"Other", "Alpha"}, {"Lunch", "Alpha"}};
    for (const auto& row : rows)
        add_transaction('E', 1, -1, -1, date(2013, 0, 1), row[0], row[1], &db);
    // Organisations used with the given description come first, sorted, then the rest, sorted.
    // Alpha occurs with both Lunch and Other and is listed once, in the first group, so Beta ends
    // up after Zeta.
    db.get_organisation_list(out, "Lunch");
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Zeta", "Beta"}), out);
    // With a description that no transaction has, the first group is empty and the result is one
    // sorted list.
    db.get_organisation_list(out, "Nothing");
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "Zeta"}), out);
    db.get_description_list(out);
    EXPECT_EQ((std::vector<std::string>{"Lunch", "Other"}), out);
}

namespace {

// The database's words, whether kept across changes or counted in parts, are those of an index
// that reads every transaction afresh.
void expect_words_read_afresh(FinanceDB& db)
{
    OvPtrArray<Transaction> ts(false);
    for (int i = 0; i < db.get_transaction_count(); ++i)
        ts.add(db.get_transaction_at(i));
    const FinanceWordIndex& kept = db.word_index();
    // Starts with nothing, so it cannot carry over a mistake from the kept index and serves as the
    // measure for it.
    FinanceWordIndex fresh;
    fresh.update(ts, {});
    std::vector<std::string> want;
    std::vector<std::string> got;
    fresh.descriptions(want);
    kept.descriptions(got);
    EXPECT_EQ(want, got);
    db.get_description_list(got);
    EXPECT_EQ(want, got);
    // The texts kept from change to change are those of the words read afresh.
    const auto strings = [](const QStringList& texts) {
        // Turns the Qt strings into the same type as the lists above, so one expected vector
        // serves all the comparisons.
        std::vector<std::string> out;
        for (const QString& text : texts)
            out.push_back(ov_from_qstring(text));
        return out;
    };
    EXPECT_EQ(want, strings(fresh.description_texts()));
    EXPECT_EQ(want, strings(kept.description_texts()));
    EXPECT_EQ(want, strings(db.get_description_texts()));
    // Covers descriptions in use, one that no case here uses, and one that an edit brings in,
    // since a description that is gone must not keep its old group of organisations.
    for (const std::string description : {"Lunch", "Rent", "", "Nothing", "Changed"}) {
        fresh.organisations(want, description);
        kept.organisations(got, description);
        EXPECT_EQ(want, got) << description;
        db.get_organisation_list(got, description);
        EXPECT_EQ(want, got) << description;
    }
    // Asks both indexes for the model of each transaction, with and without an exact match, so a
    // wrong choice among equal dates shows up too.
    for (int i = 0; i < ts.length(); ++i)
        for (const bool exact : {true, false})
            EXPECT_EQ(fresh.latest(*ts[i], exact), kept.latest(*ts[i], exact)) << i << " " << exact;
}

} // namespace

// The words and models kept across changes are those of an index that reads every transaction
// afresh: after new ones, edits, deletes, undos and redos, a cancelled edit and a closed and
// reopened file.
TEST_F(FinanceLists, KeptWordsAndModelsAreThoseReadAfresh)
{
    FinanceDB db;
    // Made as a file on disk because the last step saves, closes and opens it again.
    ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
    const int bank = add_account("Bank", false, &db)->get_id();
    const int food = add_budget("Food", false, &db)->get_id();
    // Chosen for repeats and gaps: Lunch with Cafe twice, Landlord and Bar once each, an empty
    // description, an empty organisation, and "Rent" beside "rent".
    const char* texts[][2] = {{"Lunch", "Cafe"}, {"Lunch", "Bar"}, {"Rent", "Landlord"},
                              {"", "Cafe"},      {"Pay", "Work"},  {"Lunch", "Cafe"},
                              {"Dinner", ""},    {"rent", "Cafe"}};
    // The steps find their transactions by these ids; the positions match the rows of texts above.
    std::vector<int> ids;
    // Three dates shared by eight transactions, so the choice of the latest model often has to
    // settle a tie.
    for (int i = 0; i < 8; ++i)
        ids.push_back(add_transaction(i % 3 == 0 ? 'I' : 'E', 1 + i, bank, food,
                                      date(2013, 0, 1 + i % 3), texts[i][0], texts[i][1], &db)
                          ->get_id());
    ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
    const auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        expect_words_read_afresh(db);
    };
    // This reading fills the index before the first change, so the steps after it test an index
    // that is carried forward.
    check("the first reading");
    const struct {
        const char* what;
        std::function<void()> step;
    } steps[] = {
        {"a new one",
         [&] {
             // Repeats texts already present: no word is added, but there is one more candidate
             // for the latest model.
             add_transaction('E', 9, bank, food, date(2013, 0, 1), "Lunch", "Cafe", &db);
             ASSERT_EQ(OvErrC_ok, db.commit("New")) << m_echo.str();
         }},
        {"an edit of the texts and time",
         [&] {
             // This was the single transaction with Bar, so the edit removes an organisation, adds
             // a description and moves the date all at once.
             Transaction* t = db.get_transaction(ids[1]);
             t->set_description("Changed");
             t->set_organisation("Cafe");
             t->set_time(date(2014, 0, 1));
             ASSERT_EQ(OvErrC_ok, db.commit("Edit")) << m_echo.str();
         }},
        {"a delete of the only Landlord",
         [&] {
             ASSERT_EQ(OvErrC_ok, db.delete_object(ids[2], std::string())) << m_echo.str();
             ASSERT_EQ(OvErrC_ok, db.commit("Delete")) << m_echo.str();
         }},
        {"an undo of the delete", [&] { ASSERT_EQ(OvErrC_ok, db.undo()) << m_echo.str(); }},
        {"many new texts at once, more than are put in place",
         [&] {
             for (int i = 0; i < 40; ++i)
                 add_transaction('E', 1, bank, food, date(2013, 1, 1 + i % 20),
                                 ("Many " + std::to_string(i)).c_str(), "Cafe", &db);
             ASSERT_EQ(OvErrC_ok, db.commit("Many")) << m_echo.str();
         }},
        {"an undo of the many", [&] { ASSERT_EQ(OvErrC_ok, db.undo()) << m_echo.str(); }},
        {"a redo of the many", [&] { ASSERT_EQ(OvErrC_ok, db.redo()) << m_echo.str(); }},
        {"a description that goes and one that comes",
         [&] {
             // Dinner has one user, so it leaves the list and Supper joins it. "Many 7" then
             // merges into Lunch, which exists already; this relies on the redo before it having
             // brought the many back.
             ASSERT_EQ(OvErrC_ok, db.rename_description("Dinner", "Supper"));
             ASSERT_EQ(OvErrC_ok, db.rename_description("Many 7", "Lunch"));
             ASSERT_EQ(OvErrC_ok, db.commit("Bulk Edit")) << m_echo.str();
         }},
        {"a text that goes and comes back in one change",
         [&] {
             // The one user of "Pay" gives it up and another transaction takes it in the same
             // commit, so the word must survive although its count passes through zero.
             db.get_transaction(ids[4])->set_description("Zzz");
             db.get_transaction(ids[7])->set_description("Pay");
             ASSERT_EQ(OvErrC_ok, db.commit("Edit")) << m_echo.str();
         }},
        {"an undo of the edit", [&] { ASSERT_EQ(OvErrC_ok, db.undo()) << m_echo.str(); }},
        {"a redo of the edit", [&] { ASSERT_EQ(OvErrC_ok, db.redo()) << m_echo.str(); }},
        {"a cancelled edit",
         [&] {
             ASSERT_EQ(OvErrC_ok, db.begin_edit(ids[0], -1)) << m_echo.str();
             db.get_transaction(ids[0])->set_organisation("Elsewhere");
             // Checked before any commit or cancel: the index has to follow an edit that is still
             // open.
             check("within the edit");
             ASSERT_EQ(OvErrC_ok, db.cancel_edit(ids[0])) << m_echo.str();
         }},
        {"a rename",
         [&] {
             // Bar had gone with the earlier edit and comes back here, while Cafe goes.
             ASSERT_EQ(OvErrC_ok, db.rename_organisation("Cafe", "Bar"));
             ASSERT_EQ(OvErrC_ok, db.commit("Bulk Edit")) << m_echo.str();
         }},
        {"a closed and reopened file",
         [&] {
             ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
             ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
             ASSERT_EQ(OvErrC_ok, ov_test_open_as_program(db, m_file)) << m_echo.str();
         }},
    };
    // The steps run in this order and each builds on what the one before left. An ASSERT that
    // fails inside a step ends that step alone; the check after it still runs.
    for (const auto& s : steps) {
        s.step();
        check(s.what);
    }
}

// Counted a few transactions and texts at a time, with changes between the parts, the words are
// those read afresh: the parts go on from what the index describes.
TEST_F(FinanceLists, WordsCountedInPartsAcrossChangesAreThoseReadAfresh)
{
    FinanceDB db;
    ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
    const int bank = add_account("Bank", false, &db)->get_id();
    std::vector<int> ids;
    // 60 transactions share 45 descriptions, so the first 15 texts are used twice and removing one
    // user must not remove the word.
    for (int i = 0; i < 60; ++i)
        ids.push_back(add_transaction('E', 1 + i, bank, -1, date(2013, 0, 1 + i % 28),
                                      ("Text " + std::to_string(i % 45)).c_str(),
                                      i % 2 == 0 ? "Cafe" : "Bar", &db)
                          ->get_id());
    ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
    int parts = 0;
    const auto change = [&](int part) {
        if (part == 3) {
            // The transactions are being read.
            db.get_transaction(ids[1])->set_description("Changed");
            // With four read at a time, the third part has reached about the twelfth transaction:
            // the edit before this one lies behind the reading, this one ahead of it.
            db.get_transaction(ids[50])->set_description("Late");
            add_transaction('E', 7, bank, -1, date(2013, 2, 1), "Newest", "Cafe", &db);
            ASSERT_EQ(OvErrC_ok, db.delete_object(ids[2], std::string())) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, db.commit("Edit")) << m_echo.str();
        } else if (part == 20) {
            // The texts are being read: one read already goes, another comes.
            ASSERT_EQ(OvErrC_ok, db.rename_description("Text 0", "Zzz")) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, db.commit("Bulk Edit")) << m_echo.str();
        } else if (part == 30) {
            // An edit of no text leaves the texts read so far.
            Transaction* t = db.get_transaction(ids[5]);
            ASSERT_EQ(OvErrC_ok, t->set_amount(99)) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, db.commit("Edit")) << m_echo.str();
        }
    };
    // count_words() returns true once nothing is left to read. The bound of 1000 ends the loop if
    // the counting never finishes.
    while (!db.count_words(4) && parts < 1000) {
        EXPECT_FALSE(db.is_word_index_current());
        change(++parts);
    }
    // 60 transactions and some 45 texts, four at a time.
    EXPECT_GT(parts, 20);
    // Asked before the comparison, because word_index() brings the index up to date by itself and
    // would hide an unfinished count.
    EXPECT_TRUE(db.is_word_index_current());
    expect_words_read_afresh(db);
}

// A change while the texts are read in parts is followed where the reading stands: the parts go
// on from there, whichever side of it the descriptions that came or went lie.
TEST_F(FinanceLists, TextsReadInPartsFollowAChangeWithoutReadingAgain)
{
    FinanceDB db;
    ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
    const int bank = add_account("Bank", false, &db)->get_id();
    std::vector<int> ids;
    // The texts in another order than the transactions: the change below forgets and joins again
    // the last 20 transactions, whose texts lie on both sides of the reading.
    for (int i = 0; i < 40; ++i) {
        // 7 and 40 share no factor, so each number from 0 to 39 comes up exactly once: i = 20
        // gives 20, 37 gives 19 and 39 gives 33.
        const int n = i * 7 % 40;
        // The leading zero makes the sorted order of the texts the same as the order of their
        // numbers, which the part counts below depend on.
        const std::string text = (n < 10 ? "Text 0" : "Text ") + std::to_string(n);
        ids.push_back(add_transaction('E', 1 + i, bank, -1, date(2013, 0, 1 + i % 28), text.c_str(),
                                      "Cafe", &db)
                          ->get_id());
    }
    ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
    // Four at a time: ten parts read the transactions, the last with Text 00 to Text 03, four
    // more the texts up to Text 19.
    for (int part = 0; part < 14; ++part)
        ASSERT_FALSE(db.count_words(4)) << part;
    // Next to read (Text 20), read (Text 19) and ahead of the reading (Text 33): three go; two
    // come, before it and ahead.
    for (const int i : {20, 37, 39})
        ASSERT_EQ(OvErrC_ok, db.delete_object(ids[static_cast<std::size_t>(i)], std::string()))
            << m_echo.str();
    // Sorts ahead of all the texts, so its place has already been passed and it must be put in
    // without going back.
    add_transaction('E', 7, bank, -1, date(2013, 2, 1), "Aaa", "Cafe", &db);
    // Falls between Text 25 and Text 26, in the stretch still to be read.
    add_transaction('E', 7, bank, -1, date(2013, 2, 1), "Text 25b", "Cafe", &db);
    ASSERT_EQ(OvErrC_ok, db.commit("Edit")) << m_echo.str();
    // Text 21 to Text 39 but Text 33, and Text 25b: 19 texts, five parts. Read again, the
    // 39 descriptions would take ten.
    int parts = 1;
    // The call that returns true is not counted inside the loop, which is why parts starts at 1.
    while (!db.count_words(4) && parts < 100)
        ++parts;
    EXPECT_EQ(5, parts);
    EXPECT_TRUE(db.is_word_index_current());
    // The count of parts alone would not show a text skipped or read twice at the point where the
    // change came in.
    expect_words_read_afresh(db);
}

} // namespace Orvalin

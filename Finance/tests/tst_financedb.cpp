/*
 * Tests the finance database from single lookups up to whole files: what is found by index, id and
 * name, what survives a save and reopen, and how a journal left by a crash is treated. The lookup
 * tests mostly work on the fixture's m_db, where the add helpers put records unless another
 * database is passed. The file tests make their own FinanceDB and follow one order: create, add,
 * commit, save, then open again and compare. The journal tests write the files beside the database
 * by hand before opening it.
 */
#include "ovtestfinancefile.h"

#include "ovdbreadahead.h"
#include "ovobjectspec.h"
#include "ovquerycell.h"
#include "ovqueryresult.h"
#include "ovtestafresh.h"
#include "textutils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace Orvalin {

using FinanceDBLookup = FinanceFilesFixture;

// The database is neither created nor opened, so each lookup must give its "not found" value: null
// for a record, -1 for an id, an empty string for a name. An id that no transaction holds counts
// as unused, even though no such account or budget exists.
TEST_F(FinanceDBLookup, EmptyDatabaseFindsNothing)
{
    const FinanceDB db;
    EXPECT_EQ(0, db.get_account_count());
    EXPECT_EQ(0, db.get_budget_count());
    EXPECT_EQ(0, db.get_transaction_count());
    EXPECT_EQ(nullptr, db.get_account_at(0));
    EXPECT_EQ(nullptr, db.get_budget_at(0));
    EXPECT_EQ(nullptr, db.get_transaction_at(0));
    EXPECT_EQ(nullptr, db.get_account(0));
    EXPECT_EQ(nullptr, db.find_account(""));
    EXPECT_EQ(nullptr, db.find_budget("Food"));
    EXPECT_EQ(-1, db.find_account_id("Bank"));
    EXPECT_EQ(-1, db.find_budget_id("Food"));
    EXPECT_EQ("", db.get_account_name(0));
    EXPECT_EQ("", db.get_budget_name(-1));
    EXPECT_TRUE(db.is_account_unused(0));
    EXPECT_TRUE(db.is_budget_unused(0));
}

TEST_F(FinanceDBLookup, LookupsKeepToTheirKindAndRange)
{
    Account* bank = add_account("Bank");
    // Two accounts may share a name. The lookups by name below must then give the one added first,
    // while index and id still tell them apart.
    Account* twin = add_account("Bank");
    Budget* food = add_budget("Food");
    Transaction* t = add_transaction('E', 5, bank->get_id(), food->get_id());
    ASSERT_NE(nullptr, t) << m_echo.str();

    EXPECT_EQ(2, m_db.get_account_count());
    EXPECT_EQ(1, m_db.get_budget_count());
    EXPECT_EQ(1, m_db.get_transaction_count());
    EXPECT_EQ(twin, m_db.get_account_at(1));
    EXPECT_EQ(food, m_db.get_budget_at(0));
    EXPECT_EQ(t, m_db.get_transaction_at(0));
    // With two accounts the valid indexes are 0 and 1, so -1 and 2 are the nearest values outside
    // on either side.
    for (int index : {-1, 2})
        EXPECT_EQ(nullptr, m_db.get_account_at(index)) << index;
    EXPECT_EQ(nullptr, m_db.get_budget_at(1));
    EXPECT_EQ(nullptr, m_db.get_transaction_at(-1));

    EXPECT_EQ(bank, m_db.get_account(bank->get_id()));
    // Apart from -1, these ids belong to real objects: a budget, a transaction and the database
    // itself. Finding an object by its id is therefore not enough; get_account must also check its
    // kind.
    for (int id : {food->get_id(), t->get_id(), -1, m_db.get_id()})
        EXPECT_EQ(nullptr, m_db.get_account(id)) << id;
    EXPECT_EQ(nullptr, m_db.get_budget(bank->get_id()));
    EXPECT_EQ(nullptr, m_db.get_transaction(food->get_id()));
    EXPECT_EQ(t, m_db.get_transaction(t->get_id()));

    EXPECT_EQ(bank, m_db.find_account("Bank"));
    EXPECT_EQ(nullptr, m_db.find_account("bank"));
    EXPECT_EQ(nullptr, m_db.find_budget("FOOD"));
    EXPECT_EQ(bank->get_id(), m_db.find_account_id("Bank"));
    EXPECT_EQ(food->get_id(), m_db.find_budget_id("Food"));
    EXPECT_EQ("Food", m_db.get_budget_name(food->get_id()));
    EXPECT_EQ("", m_db.get_account_name(food->get_id()));
}

TEST_F(FinanceDBLookup, UnusedLooksAtItsOwnSideKind)
{
    Account* bank = add_account("Bank");
    Account* cash = add_account("Cash");
    Budget* food = add_budget("Food");
    Budget* rent = add_budget("Rent");
    add_transaction('E', 5, bank->get_id(), food->get_id());
    // An id held only on a budget side.
    add_transaction('B', 5, cash->get_id(), rent->get_id());

    EXPECT_FALSE(m_db.is_account_unused(bank->get_id()));
    // The second transaction does hold this id, but as a budget side. The search has to compare
    // account sides alone, or Cash would wrongly count as used.
    EXPECT_TRUE(m_db.is_account_unused(cash->get_id()));
    EXPECT_FALSE(m_db.is_budget_unused(food->get_id()));
    EXPECT_FALSE(m_db.is_budget_unused(rent->get_id()));
    // The reverse case: Bank's id is held as an account side, which must not make a budget of that
    // id look used.
    EXPECT_TRUE(m_db.is_budget_unused(bank->get_id()));
}

TEST_F(FinanceDBLookup, NewTransactionIsLastBeforeAnyCommit)
{
    // Puts a transaction in the list first, so that being last differs from being the only one.
    add_transaction('I', 1, -1, -1);
    Transaction* t = nullptr;
    ASSERT_EQ(OvErrC_ok, m_db.create_transaction(t, 'A'));
    EXPECT_EQ(t, m_db.get_transaction(t->get_id()));
    EXPECT_EQ(t, m_db.get_transaction_at(m_db.get_transaction_count() - 1));
    EXPECT_EQ('A', t->get_type());
}

TEST_F(FinanceDBLookup, CreateOnAnUnloadedDatabaseFailsWithItsLocation)
{
    FinanceDB db;
    Account* account = nullptr;
    EXPECT_TRUE(ov_err_is_error(db.create_account(account)));
    // A failed create must leave the caller's pointer null, so that nobody goes on to use a record
    // that was never made.
    EXPECT_EQ(nullptr, account);
    EXPECT_NE(std::string::npos, m_echo.str().find("financedb")) << m_echo.str();
}

TEST_F(FinanceDBLookup, ConstantsInOfferOrder)
{
    // Comparing whole vectors fixes both the wording and the order. The wording matters beyond
    // display, since build_summary takes these same texts as arguments, as in "Total" with "Yearly
    // by year".
    EXPECT_EQ((std::vector<std::string>{"Yearly to today", "Yearly by year", "Monthly to today",
                                        "Monthly by month", "Weekly", "Daily"}),
              FinanceDB::summary_breakdowns());
    EXPECT_EQ((std::vector<std::string>{"Total", "Expenses Only", "Income Only"}),
              FinanceDB::summary_report_types());
}

TEST_F(FinanceDBLookup, DumpNamesTheClassAndItsBase)
{
    std::ostringstream out;
    m_db.dump(out, 0);
    // A position of 0 means the dump starts with the class name; finding it further on would fail,
    // as would not finding it.
    EXPECT_EQ(0u, out.str().find("FinanceDB\n")) << out.str();
    EXPECT_NE(std::string::npos, out.str().find("Base Class")) << out.str();
}

TEST_F(FinanceDBLookup, RecordsSurviveSaveAndReopen)
{
    {
        FinanceDB db;
        ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
        Account* bank = add_account("Bank", false, &db);
        Budget* food = add_budget("Food", true, &db);
        ASSERT_NE(nullptr, bank) << m_echo.str();
        ASSERT_NE(nullptr, food) << m_echo.str();
        Transaction* t = add_transaction('E', 12.34, bank->get_id(), food->get_id(),
                                         date(2013, 3, 4), "Lunch", "Cafe", &db);
        ASSERT_NE(nullptr, t);
        set_side(t, bank->get_id(), Transaction::Cleared, 60);
        // The edge values have to survive too: a second side of -1 and the largest date.
        add_transaction('A', 1, bank->get_id(), -1, OvDate::max_date(), "", "", &db);
        ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        // The first opening keeps its own records to compare with.
        ASSERT_EQ(OvErrC_ok, db.open_read_only(m_file, false, false, std::string(), false))
            << m_echo.str();
        FinanceDB reopened;
        ASSERT_EQ(OvErrC_ok, reopened.open_read_only(m_file, false, false, std::string(), false))
            << m_echo.str();
        ASSERT_EQ(1, reopened.get_account_count());
        ASSERT_EQ(1, reopened.get_budget_count());
        ASSERT_EQ(2, reopened.get_transaction_count());
        EXPECT_TRUE(*db.get_account_at(0) == *reopened.get_account_at(0));
        EXPECT_TRUE(*db.get_budget_at(0) == *reopened.get_budget_at(0));
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(*db.get_transaction_at(i) == *reopened.get_transaction_at(i)) << i;
        // Both databases have now read their records from the file, so a value lost in saving
        // would be missing from both and they would still compare equal. These checks go back to
        // the values given when the records were made.
        EXPECT_EQ("Bank", reopened.get_account_at(0)->get_name());
        EXPECT_TRUE(reopened.get_budget_at(0)->is_closed());
        EXPECT_EQ("Cafe", reopened.get_transaction_at(0)->get_organisation());
    }
    const std::string text = ov_test_read_file(m_file);
    EXPECT_EQ(0u, text.find("OvDatabase:7685\n")) << text.substr(0, 200);
    EXPECT_NE(std::string::npos, text.find("OrvalinFinance")) << text.substr(0, 400);
}

// A file of many parts and slices is read on two threads: every record reads back as it was
// saved, texts of every form (escaped, with CRs, long, empty) and sides of every state included,
// whichever thread read its block.
TEST_F(FinanceDBLookup, LargeFileReadsEveryRecordAsItWasSaved)
{
    constexpr int kTransactions = 3000;
    const std::string texts[] = {
        "Lunch",       "",
        "back\\slash", "carriage\rreturn",
        "two\nlines",  "a description longer than any short text is kept in place",
        "Caf\xc3\xa9"};
    FinanceDB db;
    ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
    Account* bank = add_account("Bank", false, &db);
    Account* card = add_account("Card", true, &db);
    Budget* food = add_budget("Food", false, &db);
    ASSERT_TRUE(bank && card && food) << m_echo.str();
    for (int i = 0; i < kTransactions; ++i) {
        // The cycles of 3, 8, 5 and 7 share no factor, so all mixes of type, side state, dated or
        // not, and text come up within 840 transactions. The organisation runs three texts ahead
        // of the details, so the two differ in any one record: i = 4 gives "two\nlines" and
        // "Lunch".
        const std::string& text = texts[i % std::size(texts)];
        // No two amounts are equal, so records swapped between the reading threads would show. For
        // example, i = 5 makes an 'A' of 0.06 from Bank to Card with the largest date.
        Transaction* t = add_transaction(i % 3 == 0 ? 'E' : 'A', 0.01 * (i + 1), bank->get_id(),
                                         i % 3 == 0 ? food->get_id() : card->get_id(),
                                         i % 5 == 0 ? OvDate::max_date() : date(2013, i % 12, 1),
                                         text, texts[(i + 3) % std::size(texts)], &db);
        ASSERT_NE(nullptr, t) << m_echo.str();
        // One transaction in four gets a changed Bank side, by turns Locked (i = 1, 9) and Cleared
        // (i = 5, 13). The rest keep the state they were made with.
        if (i % 4 == 1)
            set_side(t, bank->get_id(), i % 8 == 1 ? Transaction::Locked : Transaction::Cleared, i);
    }
    ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
    // db is not reopened, so these texts come from the records as they were made in memory.
    // Comparing them with the reopened ones catches a loss in writing as well as in reading.
    std::vector<std::string> saved;
    for (int i = 0; i < kTransactions; ++i) {
        saved.emplace_back();
        ASSERT_EQ(OvErrC_ok, db.get_transaction_at(i)->to_string(saved.back()));
    }
    // Guards the test itself: a file of four slices or fewer would not put the reading in slices
    // to enough work, and the comparisons below would prove little.
    ASSERT_GT(ov_test_read_file(m_file).size(), 4 * OvDBReadAhead::kSlice);
    FinanceDB reopened;
    ASSERT_EQ(OvErrC_ok, reopened.open_read_only(m_file, false, false, std::string(), false))
        << m_echo.str();
    ASSERT_EQ(kTransactions, reopened.get_transaction_count());
    for (int i = 0; i < kTransactions; ++i) {
        std::string read;
        ASSERT_EQ(OvErrC_ok, reopened.get_transaction_at(i)->to_string(read));
        EXPECT_EQ(saved[i], read) << i;
    }
    EXPECT_TRUE(*db.get_account_at(1) == *reopened.get_account_at(1));
    std::unordered_map<int, double> accounts[2];
    std::unordered_map<int, double> budgets[2];
    // The balances are compared exactly, without a tolerance, so the reopened database must hold
    // the same amounts and add them up to the very same doubles.
    db.get_all_balances(Transaction::New, accounts[0], budgets[0]);
    reopened.get_all_balances(Transaction::New, accounts[1], budgets[1]);
    EXPECT_EQ(accounts[0], accounts[1]);
    EXPECT_EQ(budgets[0], budgets[1]);
}

// A kill at the first journal write of an opening leaves the journal empty or cut inside its
// header: the file then opens with every record in its lists, and no specification twice.
TEST_F(FinanceDBLookup, EmptyOrTornJournalKeepsEveryRecordInItsList)
{
    // Counts the specification objects among the items. Item 0 is left out in both the expected
    // and the later counts, so they remain comparable.
    const auto specs = [](const FinanceDB& db) {
        int count = 0;
        for (int i = 1; i < db.get_item_count(); ++i)
            count += dynamic_cast<const OvObjectSpec*>(db.item_at(i)) != nullptr;
        return count;
    };
    int expectedSpecs = 0;
    {
        FinanceDB db;
        ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
        Account* bank = add_account("Bank", false, &db);
        Budget* food = add_budget("Food", false, &db);
        ASSERT_NE(nullptr, bank) << m_echo.str();
        ASSERT_NE(nullptr, food) << m_echo.str();
        ASSERT_NE(nullptr, add_transaction('E', 12.34, bank->get_id(), food->get_id(),
                                           date(2013, 3, 4), "Lunch", "Cafe", &db));
        ASSERT_NE(nullptr, add_transaction('E', 5, bank->get_id(), food->get_id(), date(2013, 3, 5),
                                           "Bread", "Bakery", &db));
        ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        expectedSpecs = specs(db);
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    const std::string header = std::string(OvDB_Magic) + "\n!Version!0\n";
    // Runs from an empty journal (cut = 0) to one that lacks just the final line break; the
    // complete header is never written. The journal is written anew in each pass, as the opening
    // before may have changed it.
    for (size_t cut = 0; cut < header.size(); ++cut) {
        SCOPED_TRACE(header.substr(0, cut));
        ov_test_write_file(m_file + OvDB_PartialSuffix, header.substr(0, cut));
        FinanceDB db;
        // A result other than ok is accepted here as long as it is not an error, because opening
        // beside a torn journal need not be silent.
        ASSERT_FALSE(ov_err_is_error(
            db.open_file(m_file, false, std::string(), true, true, false, std::string(), true)))
            << m_echo.str();
        EXPECT_EQ(1, db.get_account_count());
        EXPECT_EQ(1, db.get_budget_count());
        EXPECT_EQ(2, db.get_transaction_count());
        // Specifications taken as new beside the torn journal would raise this count above the one
        // noted after the save.
        EXPECT_EQ(expectedSpecs, specs(db));
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
}

using FinanceJournal = FinanceFilesFixture;

// A journal written before dates kept to their years may hold a date past 9999. Its replay
// would keep the date the transaction had before (or a new one's "no date") in silence; it
// stops instead, naming the value, and the file still opens without the journal.
TEST_F(FinanceJournal, ReplayedDatePastTheYearsIsReportedNotSetBack)
{
    const std::string crashed = path("crashed.ovf");
    {
        FinanceDB db;
        ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
        // Saving before anything is added keeps the records below out of the main file, so that
        // after the commit the journal alone brings them.
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        Account* bank = add_account("Bank", false, &db);
        Budget* food = add_budget("Food", false, &db);
        // The month counts from 0, so this is a day in December 9999, within the years allowed. It
        // is written in the normal way, and its text is then swapped in the journal.
        ASSERT_NE(nullptr, add_transaction('E', 5, bank->get_id(), food->get_id(),
                                           date(9999, 11, 29), "Late", "", &db));
        ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
        // The files as a crash leaves them, the date as the earlier program wrote it.
        std::string journal = ov_test_read_file(m_file + OvDB_PartialSuffix);
        const size_t at = journal.find("!tm!");
        ASSERT_NE(std::string::npos, at) << journal;
        // Skips the four characters of "!tm!" and replaces 21 digits by 21 others, so the rest of
        // the journal keeps its place.
        journal.replace(at + 4, 21, "000000000010000000000");
        // The copies are taken while db is still open, before closing it could change the journal
        // or the index.
        ov_test_write_file(crashed, ov_test_read_file(m_file));
        ov_test_write_file(crashed + OvDB_PartialSuffix, journal);
        ov_test_write_file(crashed + OvDB_IndexSuffix,
                           ov_test_read_file(m_file + OvDB_IndexSuffix));
    }
    const auto before = snapshot();
    FinanceDB replayed;
    // The fifth argument is what differs between the two openings: true replays the journal, false
    // leaves it out.
    EXPECT_TRUE(ov_err_is_error(replayed.open_file(crashed, false, std::string(), true, true, false,
                                                   std::string(), false)));
    EXPECT_EQ(OvErrC_FileLineInvalid, m_error->get_code());
    EXPECT_EQ(crashed + OvDB_PartialSuffix + " contains invalid data.", ov_err_get_message());
    EXPECT_NE(std::string::npos,
              ov_err_get_details().find("The value 000000000010000000000 of tm in the object"))
        << ov_err_get_details();
    // The failed opening must leave the object unloaded, as the same one is used for the next
    // opening, and must leave the files as they were.
    EXPECT_FALSE(replayed.is_loaded());
    EXPECT_EQ(before, snapshot());
    // Without the journal the file opens as it was saved.
    ASSERT_EQ(OvErrC_ok, replayed.open_file(crashed, false, std::string(), true, false, false,
                                            std::string(), false))
        << m_echo.str();
    // The transaction was in the journal alone, so a count of 0 shows that nothing of it was
    // replayed.
    EXPECT_EQ(0, replayed.get_transaction_count());
}

// The pool deletes its databases at exit, a loaded one too, while the services they use are
// still there.
TEST_F(FinanceDBLookup, PooledDatabasesEndCleanlyAtExit)
{
    static const char kChild[] = "OV_TEST_POOLED_EXIT_CHILD";
    // The test plays two parts. With the variable set it is the child, which fills the pool and
    // exits; otherwise it is the parent, which starts the child and checks its exit code.
    if (std::getenv(kChild)) {
        const int before = OvDBFactory<FinanceDB>::get_pool().length();
        FinanceDB* db = OvDBFactory<FinanceDB>::create();
        // The new database must be the last in the pool, at index before. The length is checked
        // first, so the pool is not indexed past its end.
        const bool made = OvDBFactory<FinanceDB>::get_pool().length() == before + 1 &&
                          OvDBFactory<FinanceDB>::get_pool()[before] == db &&
                          ov_test_open_unnamed(*db) == OvErrC_ok;
        // std::exit runs the destructors of static objects, which is the step under test. Code 3
        // reports a failed setup, and a crash during the clean-up also gives the parent something
        // other than 0.
        std::exit(made ? 0 : 3);
    }
    EXPECT_EQ(0, ov_test_run_afresh(kChild, "1"));
}

// What the database keeps between changes (the span, the summaries' index) is of the file open
// now: another file of as many transactions opened into the same database shows its own.
TEST_F(FinanceDBLookup, AnotherFileOfAsManyTransactionsIsSummarisedAsItself)
{
    struct Made {
        std::string file;
        double amount;
        OvDate time;
    };
    // Both files hold one transaction, so a count cannot tell them apart, while amount and date
    // differ. The second file is the earlier one, so a span kept from the first would start too
    // late.
    const Made made[] = {{path("first.ovf"), 10, date(2013, 3, 4)},
                         {path("second.ovf"), 25.5, date(2012, 7, 1)}};
    for (const Made& m : made) {
        FinanceDB db;
        ASSERT_EQ(OvErrC_ok, db.create(m.file, false, std::string(), false)) << m_echo.str();
        Account* bank = add_account("Bank", false, &db);
        Budget* food = add_budget("Food", false, &db);
        ASSERT_TRUE(bank && food) << m_echo.str();
        ASSERT_TRUE(add_transaction(Transaction::Income, m.amount, bank->get_id(), food->get_id(),
                                    m.time, "Pay", "", &db));
        ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    // One database serves both files, unlike the loop above that makes them; a new one for each
    // pass would have nothing left over to show.
    FinanceDB db;
    for (const Made& m : made) {
        SCOPED_TRACE(m.file);
        ASSERT_EQ(OvErrC_ok, ov_test_open_as_program(db, m.file)) << m_echo.str();
        EXPECT_EQ(m.time, db.get_transaction_span().get_start());
        OvQueryResult result;
        ASSERT_EQ(OvErrC_ok, db.build_summary(true, -1, "Total", "Yearly by year", &result))
            << m_echo.str();
        double total = 0;
        // Adds up the first row from column 1 on, skipping cells that are missing. With a single
        // transaction the sum must be its amount, and 10 and 25.5 are exact as doubles, so plain
        // equality holds.
        for (int column = 1; column < result.get_field_count(); ++column)
            if (const OvQueryCell* cell = result.get_cell(column, 0))
                total += ov_text_to_double(cell->get_value(), 0);
        EXPECT_EQ(m.amount, total);
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
}

} // namespace Orvalin

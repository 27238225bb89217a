#include "financeblocklist.h"
#include "financemoney.h"
#include "financequery.h"
#include "financerecordindex.h"
#include "ovdbaheadthreads.h"
#include "ovquerycell.h"
#include "ovqueryresult.h"
#include "ovtestfinancefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kOwner = 7;
const int kStates[] = {Transaction::New, Transaction::Cleared, Transaction::Locked};

// What the windows read of the records, every answer taken.
struct Answers {
    std::vector<double> balances;
    std::vector<std::vector<int>> listed;
    std::vector<bool> unused;
    std::vector<bool> closable;
    std::unordered_map<int, double> allAccounts[std::size(kStates)];
    std::unordered_map<int, double> allBudgets[std::size(kStates)];
    OvDateSlot span;
};

// The ids the answers are asked for: every account and budget, the file's own and one no record
// has.
std::vector<std::pair<int, bool>> asked_ids(const FinanceDB& db)
{
    std::vector<std::pair<int, bool>> ids;
    for (int i = 0; i < db.get_account_count(); ++i)
        ids.emplace_back(db.get_account_at(i)->get_id(), true);
    for (int i = 0; i < db.get_budget_count(); ++i)
        ids.emplace_back(db.get_budget_at(i)->get_id(), false);
    ids.emplace_back(db.get_id(), true);
    ids.emplace_back(db.get_next_id() + 1, false);
    return ids;
}

std::vector<int> ids_of(const OvPtrArray<Transaction>& transactions)
{
    std::vector<int> ids;
    for (int i = 0; i < transactions.length(); ++i)
        ids.push_back(transactions[i]->get_id());
    return ids;
}

// The answers as the database gives them.
Answers asked(const FinanceDB& db)
{
    Answers a;
    for (const auto& [id, account] : asked_ids(db)) {
        for (const int state : kStates) {
            a.balances.push_back(account ? db.get_balance(id, -1, state, state, OvDateSlot())
                                         : db.get_balance(-1, id, state, state, OvDateSlot()));
            for (const int sortMode : {0, 1}) {
                OvPtrArray<Transaction> listed(false);
                EXPECT_EQ(OvErrC_ok, db.get_transactions(id, state, sortMode, listed));
                a.listed.push_back(ids_of(listed));
            }
        }
        a.unused.push_back(account ? db.is_account_unused(id) : db.is_budget_unused(id));
        a.closable.push_back(account ? db.can_close_account(id) : db.can_close_budget(id));
    }
    for (size_t s = 0; s < std::size(kStates); ++s)
        db.get_all_balances(kStates[s], a.allAccounts[s], a.allBudgets[s]);
    a.span = db.get_transaction_span();
    return a;
}

// The same answers from a pass of their own over every transaction, as the file holds them now.
Answers scanned(const FinanceDB& db)
{
    std::vector<const Transaction*> all;
    for (int i = 0; i < db.get_transaction_count(); ++i)
        all.push_back(db.get_transaction_at(i));
    const auto sides = [](const Transaction& t, bool account) {
        return account ? std::make_pair(t.get_from_account(), t.get_to_account())
                       : std::make_pair(t.get_from_budget(), t.get_to_budget());
    };
    const auto balance = [&](int id, bool account, int minState) {
        OvMoneySum sum;
        for (const Transaction* t : all) {
            if (t->get_state(id) < minState)
                continue;
            if (sides(*t, account).first == id)
                sum.add(-t->get_amount());
            if (sides(*t, account).second == id)
                sum.add(t->get_amount());
        }
        return sum.value();
    };
    const auto named = [&](const Transaction& t, int id, bool account) {
        return sides(t, account).first == id || sides(t, account).second == id;
    };
    Answers a;
    for (const auto& [id, account] : asked_ids(db)) {
        bool locked = true;
        bool used = false;
        for (const Transaction* t : all)
            if (named(*t, id, account)) {
                used = true;
                locked = locked && t->get_state(id) == Transaction::Locked;
            }
        for (const int state : kStates) {
            a.balances.push_back(balance(id, account, state));
            for (const int sortMode : {0, 1}) {
                std::vector<const Transaction*> listed;
                for (const Transaction* t : all)
                    if ((named(*t, id, true) || named(*t, id, false)) && t->get_state(id) <= state)
                        listed.push_back(t);
                if (sortMode == 1)
                    std::stable_sort(listed.begin(), listed.end(),
                                     Transaction::EarlierClearTime(id));
                else
                    std::stable_sort(listed.begin(), listed.end(), &Transaction::earlier_time);
                std::vector<int> ids;
                for (const Transaction* t : listed)
                    ids.push_back(t->get_id());
                a.listed.push_back(ids);
            }
        }
        a.unused.push_back(!used);
        a.closable.push_back(locked && (!account || std::fabs(balance(id, true, 0)) <=
                                                        FinanceDB::kClosingTolerance));
    }
    for (size_t s = 0; s < std::size(kStates); ++s) {
        for (int i = 0; i < db.get_account_count(); ++i) {
            const int id = db.get_account_at(i)->get_id();
            a.allAccounts[s][id] = balance(id, true, kStates[s]);
        }
        for (int i = 0; i < db.get_budget_count(); ++i) {
            const int id = db.get_budget_at(i)->get_id();
            a.allBudgets[s][id] = balance(id, false, kStates[s]);
        }
    }
    OvDate first;
    OvDate last;
    for (const Transaction* t : all)
        if (t->get_time().is_valid()) {
            if (!first.is_valid() || t->get_time() < first)
                first = t->get_time();
            if (!last.is_valid() || last < t->get_time())
                last = t->get_time();
        }
    a.span = OvDateSlot(first, last);
    return a;
}

void expect_same(const Answers& expected, const Answers& actual)
{
    EXPECT_EQ(expected.balances, actual.balances);
    EXPECT_EQ(expected.listed, actual.listed);
    EXPECT_EQ(expected.unused, actual.unused);
    EXPECT_EQ(expected.closable, actual.closable);
    for (size_t s = 0; s < std::size(kStates); ++s) {
        EXPECT_EQ(expected.allAccounts[s], actual.allAccounts[s]) << s;
        EXPECT_EQ(expected.allBudgets[s], actual.allBudgets[s]) << s;
    }
    EXPECT_EQ(expected.span.get_start(), actual.span.get_start());
    EXPECT_EQ(expected.span.get_end(), actual.span.get_end());
}

// Every cell's text of a summary table.
std::vector<std::string> cells_of(const OvQueryResult& result)
{
    std::vector<std::string> cells;
    for (int row = 0; row < result.get_row_count(); ++row)
        for (int column = 0; column < result.get_field_count(); ++column) {
            const OvQueryCell* cell = result.get_cell(column, row);
            cells.push_back(cell ? cell->get_value() : std::string("-"));
        }
    return cells;
}

// The yearly summary of the accounts as the database builds it from its kept index, and as the
// query gives it scanning every transaction per cell.
void expect_summary_as_scanned(FinanceDB& db)
{
    OvQueryResult kept;
    ASSERT_EQ(OvErrC_ok, db.build_summary(true, -1, "Total", "Yearly by year", &kept));
    std::string text;
    ASSERT_EQ(OvErrC_ok, db.write_summary_query(true, -1, "Total", "Yearly by year", text));
    OvQueryResult scan;
    if (!text.empty()) {
        FinanceQuery query;
        query.set_text(text);
        ASSERT_EQ(OvErrC_ok, query.parse(false, nullptr));
        ASSERT_EQ(OvErrC_ok, query.run(&db, scan));
    }
    EXPECT_EQ(cells_of(scan), cells_of(kept));
}

} // namespace

// The kept indexes against a pass of their own after every way a transaction joins, leaves,
// moves or changes: each change comes after the indexes answered, so that an index kept past a
// change would answer what was before it. Positions of transactions gone would be read past the
// end, which the sanitizer build reports.
class FinanceRecordIndexFile : public FinanceFilesFixture
{
protected:
    struct Change {
        const char* what;
        std::function<int(FinanceDB&)> act;
    };

    void SetUp() override
    {
        FinanceFilesFixture::SetUp();
        m_file = path("kept.ovf");
        m_other = path("other.ovf");
        make_finance_file(m_file);
        make_other_file(m_other);
    }

    // A file with as many transactions as the first, each of other amounts, sides and times.
    void make_other_file(const std::string& file)
    {
        FinanceDB db;
        ASSERT_EQ(OvErrC_ok, db.create(file, false, std::string(), false)) << m_echo.str();
        Account* a = add_account("Wallet", false, &db);
        Budget* b = add_budget("Travel", false, &db);
        ASSERT_TRUE(a && b) << m_echo.str();
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(add_transaction(Transaction::Expense, 7.25 + i, a->get_id(), b->get_id(),
                                        date(2011, i, 3), "Fare", "", &db));
        ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }

    static Transaction* nth(FinanceDB& db, int index) { return db.get_transaction_at(index); }

    static int account_at(FinanceDB& db, int index) { return db.get_account_at(index)->get_id(); }

    static int budget_at(FinanceDB& db, int index) { return db.get_budget_at(index)->get_id(); }

    static int commit(FinanceDB& db, const char* step) { return db.commit(step); }

    std::vector<Change> changes()
    {
        return {
            {"new expense",
             [this](FinanceDB& db) {
                 Transaction* t = nullptr;
                 if (ov_err_is_error(db.create_transaction(t, Transaction::Expense)))
                     return int(OvErrC_Error);
                 t->set_from_account(account_at(db, 0));
                 t->set_from_budget(budget_at(db, 0));
                 t->set_amount(41.5);
                 t->set_time(date(2013, 5, 1));
                 return commit(db, "New Expense");
             }},
            {"amount edited",
             [](FinanceDB& db) {
                 nth(db, 0)->set_amount(99.99);
                 return commit(db, "Edit");
             }},
            {"side cleared",
             [](FinanceDB& db) {
                 nth(db, 1)->set_state(account_at(db, 0), Transaction::Cleared, false);
                 return commit(db, "Clear Transaction");
             }},
            {"moved to another account",
             [](FinanceDB& db) {
                 nth(db, 3)->move_account(nth(db, 3)->get_from_account(), account_at(db, 0));
                 return commit(db, "Move");
             }},
            {"split between two budgets",
             [](FinanceDB& db) {
                 Transaction* t = nth(db, 0);
                 t->set_from_budget(budget_at(db, 1));
                 t->set_to_budget(budget_at(db, 0));
                 return commit(db, "Edit");
             }},
            {"transfer within one account",
             [](FinanceDB& db) {
                 nth(db, 2)->set_to_account(nth(db, 2)->get_from_account());
                 return commit(db, "Edit");
             }},
            {"redated",
             [](FinanceDB& db) {
                 nth(db, 4)->set_time(date(2010, 0, 1));
                 return commit(db, "Edit");
             }},
            {"deleted",
             [](FinanceDB& db) { return db.delete_object(nth(db, 1)->get_id(), "Delete"); }},
            {"undo of the delete", [](FinanceDB& db) { return db.undo(); }},
            {"undo of the new date", [](FinanceDB& db) { return db.undo(); }},
            {"undo of the transfer", [](FinanceDB& db) { return db.undo(); }},
            {"redo of the transfer", [](FinanceDB& db) { return db.redo(); }},
            {"redo of the date", [](FinanceDB& db) { return db.redo(); }},
            {"redo of the delete", [](FinanceDB& db) { return db.redo(); }},
            {"seven undos, edits read back in place",
             [](FinanceDB& db) {
                 for (int i = 0; i < 7; ++i)
                     if (ov_err_is_error(db.undo()))
                         return int(OvErrC_Error);
                 return int(OvErrC_ok);
             }},
            {"undo of the new expense", [](FinanceDB& db) { return db.undo(); }},
            {"redo of the new expense", [](FinanceDB& db) { return db.redo(); }},
            {"edit cancelled",
             [](FinanceDB& db) {
                 const int id = nth(db, 0)->get_id();
                 if (ov_err_is_error(db.begin_edit(id, kOwner)))
                     return int(OvErrC_Error);
                 db.get_transaction(id)->set_amount(12345);
                 db.get_transaction(id)->set_to_account(account_at(db, 1));
                 return db.cancel_edit(id);
             }},
            {"edit cancelled after the window read it",
             [](FinanceDB& db) {
                 const int id = nth(db, 1)->get_id();
                 if (ov_err_is_error(db.begin_edit(id, kOwner)))
                     return int(OvErrC_Error);
                 db.get_transaction(id)->set_amount(54321);
                 db.get_transaction(id)->set_time(OvDate(2030, 0, 1, 0, 0, 0, 0));
                 (void)db.record_index();
                 return db.cancel_edit(id);
             }},
            {"amount of less than a cent",
             [](FinanceDB& db) {
                 nth(db, 2)->set_amount(0.005);
                 return commit(db, "Edit");
             }},
            {"undated",
             [](FinanceDB& db) {
                 nth(db, 0)->set_time(OvDate());
                 return commit(db, "Edit");
             }},
            {"undo of the undated", [](FinanceDB& db) { return db.undo(); }},
            {"undo of the amount of less than a cent", [](FinanceDB& db) { return db.undo(); }},
            {"two deleted, the first and the last",
             [](FinanceDB& db) {
                 const int first = nth(db, 0)->get_id();
                 const int last = nth(db, db.get_transaction_count() - 1)->get_id();
                 if (ov_err_is_error(db.delete_object(first, std::string())))
                     return int(OvErrC_Error);
                 return db.delete_object(last, "Delete");
             }},
            {"undo of the two deleted", [](FinanceDB& db) { return db.undo(); }},
            {"locked",
             [](FinanceDB& db) {
                 if (ov_err_is_error(db.lock_account_transactions(account_at(db, 0))))
                     return int(OvErrC_Error);
                 return commit(db, "Balance");
             }},
            {"rebuilt from the files", [](FinanceDB& db) { return db.reload(); }},
            {"closed and opened again",
             [this](FinanceDB& db) {
                 if (ov_err_is_error(db.close()))
                     return int(OvErrC_Error);
                 return ov_test_open_as_program(db, m_file);
             }},
            {"another file of as many transactions",
             [this](FinanceDB& db) {
                 if (ov_err_is_error(db.close()))
                     return int(OvErrC_Error);
                 return ov_test_open_as_program(db, m_other);
             }},
            {"closed", [](FinanceDB& db) { return db.close(); }},
        };
    }

    std::string m_file;
    std::string m_other;
};

TEST_F(FinanceRecordIndexFile, EveryChangeIsAnsweredAsAFreshPassAnswers)
{
    FinanceDB db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_as_program(db, m_file)) << m_echo.str();
    expect_same(scanned(db), asked(db));
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.what);
        // The indexes are read before the change, as a window reads them after every one.
        asked(db);
        expect_summary_as_scanned(db);
        const int count = db.get_transaction_count();
        ASSERT_EQ(OvErrC_ok, change.act(db)) << m_echo.str();
        expect_same(scanned(db), asked(db));
        expect_summary_as_scanned(db);
        if (std::string(change.what) == "closed") {
            EXPECT_EQ(0, db.get_transaction_count());
        } else if (std::string(change.what) == "another file of as many transactions") {
            EXPECT_EQ(count, db.get_transaction_count());
        }
    }
}

// What was read for the records before a save holds after it, and what an edit or its undo
// after the save changes is read anew. A save changes nothing: the edit after it is followed.
TEST_F(FinanceRecordIndexFile, SavesKeepWhatWasReadAndChangesAfterThemAreReadAnew)
{
    FinanceDB db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_as_program(db, m_file)) << m_echo.str();
    const struct {
        const char* what;
        std::function<int(FinanceDB&)> act;
    } steps[] = {
        {"saved", [](FinanceDB& d) { return d.save(); }},
        {"edited",
         [](FinanceDB& d) {
             nth(d, 1)->set_amount(3.75);
             return commit(d, "Edit");
         }},
        {"edited again",
         [](FinanceDB& d) {
             nth(d, 2)->set_amount(4.25);
             return commit(d, "Edit");
         }},
        {"saved again", [](FinanceDB& d) { return d.save(); }},
        {"edit undone", [](FinanceDB& d) { return d.undo(); }},
        {"edit redone", [](FinanceDB& d) { return d.redo(); }},
        {"saved once more", [](FinanceDB& d) { return d.save(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        asked(db);
        expect_summary_as_scanned(db);
        ASSERT_EQ(OvErrC_ok, step.act(db)) << m_echo.str();
        expect_same(scanned(db), asked(db));
        expect_summary_as_scanned(db);
        if (std::string(step.what).rfind("edited", 0) == 0) {
            EXPECT_TRUE(db.record_index().was_followed());
        }
    }
}

// Until the record index is read, the first screen's balances and span come from one quick pass,
// to the last bit what the index answers; read in parts with changes and undos between them, the
// index answers as a fresh pass; an answer asked while parts remain reads the rest at once; a
// file opened again is read in parts again.
TEST_F(FinanceRecordIndexFile, ReadInPartsAcrossChangesTheRecordsAnswerAsAFreshPass)
{
    FinanceDB db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_as_program(db, m_file)) << m_echo.str();
    const int bank = db.get_account_at(0)->get_id();
    const int food = db.get_budget_at(0)->get_id();
    for (int i = 0; i < 60; ++i) {
        Transaction* t = add_transaction(i % 3 == 0 ? Transaction::Income : Transaction::Expense,
                                         0.1 * (i + 1) + 1e-7 * i, bank, food,
                                         date(2012 + i % 3, i % 12, 1 + i % 28), "More", "", &db);
        ASSERT_NE(nullptr, t);
        if (i % 4 == 0)
            t->set_state(bank, Transaction::Cleared, false);
    }
    ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
    const auto expect_first_screen = [&](const char* when) {
        SCOPED_TRACE(when);
        const Answers expected = scanned(db);
        std::unordered_map<int, double> accounts;
        std::unordered_map<int, double> budgets;
        db.get_all_balances(Transaction::New, accounts, budgets);
        EXPECT_EQ(expected.allAccounts[0], accounts);
        EXPECT_EQ(expected.allBudgets[0], budgets);
        const OvDateSlot span = db.get_transaction_span();
        EXPECT_EQ(expected.span.get_start(), span.get_start());
        EXPECT_EQ(expected.span.get_end(), span.get_end());
        EXPECT_FALSE(db.is_record_index_current()) << "the quick pass reads no index";
    };
    for (const char* opening : {"opened", "opened again"}) {
        SCOPED_TRACE(opening);
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, ov_test_open_as_program(db, m_file)) << m_echo.str();
        expect_first_screen("before the index");
        int parts = 0;
        while (!db.read_records(4) && parts < 1000) {
            ++parts;
            if (parts == 3) {
                db.get_transaction_at(1)->set_amount(3.75);
                ASSERT_EQ(OvErrC_ok,
                          db.delete_object(db.get_transaction_at(5)->get_id(), std::string()))
                    << m_echo.str();
                ASSERT_TRUE(add_transaction(Transaction::Expense, 8.5, bank, food, date(2009, 1, 1),
                                            "Earliest", "", &db));
                ASSERT_EQ(OvErrC_ok, db.commit("Edit")) << m_echo.str();
                expect_first_screen("after a change between the parts");
            } else if (parts == 8) {
                ASSERT_EQ(OvErrC_ok, db.undo()) << m_echo.str();
                expect_first_screen("after an undo between the parts");
            }
        }
        EXPECT_GT(parts, 10);
        EXPECT_TRUE(db.is_record_index_current());
        expect_same(scanned(db), asked(db));
        // Begun after an open, the parts end at the next answer asked.
        ASSERT_EQ(OvErrC_ok, db.redo()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, ov_test_open_as_program(db, m_file)) << m_echo.str();
        EXPECT_FALSE(db.read_records(4));
        (void)db.get_balance(bank, -1, Transaction::New, Transaction::New, OvDateSlot());
        EXPECT_TRUE(db.is_record_index_current());
        expect_same(scanned(db), asked(db));
    }
}

// The sums take the same sides in the same order as the scan, so even amounts that no double
// holds exactly give the scan's bits, not merely its cents.
TEST_F(FinanceRecordIndexFile, BalancesAreTheScansToTheLastBit)
{
    const int bank = add_account("Bank")->get_id();
    const int food = add_budget("Food")->get_id();
    for (int i = 0; i < 50; ++i) {
        Transaction* t =
            add_transaction(i % 3 == 0 ? Transaction::Income : Transaction::Expense,
                            0.1 * (i + 1) + 1e-7 * i, bank, food, date(2013, 1, i % 28));
        ASSERT_NE(nullptr, t);
        if (i % 4 == 0)
            set_side(t, bank, Transaction::Cleared);
    }
    Transaction* self = add_transaction(Transaction::AccountTransfer, 3.3, bank, bank);
    ASSERT_NE(nullptr, self);
    expect_same(scanned(m_db), asked(m_db));
}

// A reading of more transactions than a range takes is the same when read at once, spread over
// threads or read again: a balance of the same sides in the same order gives the same bits.
TEST_F(FinanceRecordIndexFile, BalancesReadInRangesAreTheScansToTheLastBit)
{
    const int bank = add_account("Bank")->get_id();
    const int cash = add_account("Cash")->get_id();
    const int food = add_budget("Food")->get_id();
    const int count = 2 * kDBWalkMinRangeLength + 50;
    for (int i = 0; i < count; ++i) {
        Transaction* t =
            i % 5 == 0 ? add_transaction(Transaction::AccountTransfer, 0.3 + 1e-7 * i, bank, cash,
                                         date(2013, 1, i % 28))
                       : add_transaction(i % 3 == 0 ? Transaction::Income : Transaction::Expense,
                                         0.1 * (i + 1) + 1e-7 * i, i % 2 ? bank : cash, food,
                                         date(2012 + i % 3, i % 12, i % 28));
        ASSERT_NE(nullptr, t);
        if (i % 4 == 0)
            set_side(t, bank, Transaction::Cleared);
    }
    expect_same(scanned(m_db), asked(m_db));
}

namespace {

// Every entry an index gives, by id, and what it tells of the whole reading.
struct IndexRead {
    std::map<int, std::vector<std::tuple<int, int, unsigned, double>>> entries;
    std::vector<FinanceRecordIndex::TimeKey> times;
    std::map<int, std::vector<double>> balances;
    OvDate first;
    OvDate last;
    bool wholeCents = false;
};

IndexRead read_back(const FinanceRecordIndex& index, int count)
{
    IndexRead read;
    for (const auto& [id, entries] : index.get_entries()) {
        auto& given = read.entries[id];
        entries.for_each([&](const FinanceRecordIndex::Entry& entry) {
            given.emplace_back(entry.position, entry.state, entry.sides, entry.amount);
        });
        EXPECT_EQ(given.size(), entries.size()) << id;
        EXPECT_EQ(&entries, index.entries_of(id)) << id;
        // The balances kept from New, Cleared and Locked on are those summed from states
        // between them, to the last bit.
        for (const bool account : {true, false})
            for (const auto& [kept, summed] :
                 {std::pair(Transaction::New, -1), std::pair(Transaction::Cleared, 5),
                  std::pair(Transaction::Locked, 15)}) {
                const double balance = index.get_balance(id, account, kept);
                EXPECT_EQ(index.get_balance(id, account, summed), balance) << id;
                read.balances[id].push_back(balance);
            }
    }
    for (int i = 0; i < count; ++i)
        read.times.push_back(index.time_at(i));
    read.first = index.get_span_start();
    read.last = index.get_span_end();
    read.wholeCents = index.is_whole_cents();
    return read;
}

void expect_same_read(const IndexRead& expected, const IndexRead& actual)
{
    EXPECT_EQ(expected.entries, actual.entries);
    EXPECT_EQ(expected.times, actual.times);
    EXPECT_EQ(expected.balances, actual.balances);
    EXPECT_EQ(expected.first, actual.first);
    EXPECT_EQ(expected.last, actual.last);
    EXPECT_EQ(expected.wholeCents, actual.wholeCents);
}

OvDate in_zone(OvDate time, int zone)
{
    time.set_zone(zone);
    return time;
}

OvPtrArray<Transaction> transactions_of(const FinanceDB& db)
{
    OvPtrArray<Transaction> all(false);
    for (int i = 0; i < db.get_transaction_count(); ++i)
        all.add(db.get_transaction_at(i));
    return all;
}

} // namespace

// After each change the database's index follows it, reading only what changed, and describes
// the transactions exactly as a reading of them all does; after a reload or an open it reads them
// all (where the database no longer knows what changed, as after an undo of the first step after a
// save, it reads them all too). More transactions than the changes touch, saved, so that the
// database tracks what changed since.
TEST_F(FinanceRecordIndexFile, EveryChangeIsFollowedToWhatAFreshReadingGives)
{
    constexpr int kMore = 60;
    const std::set<std::string> followed = {"new expense",
                                            "amount edited",
                                            "side cleared",
                                            "moved to another account",
                                            "split between two budgets",
                                            "transfer within one account",
                                            "redated",
                                            "deleted",
                                            "undo of the delete",
                                            "undo of the new date",
                                            "redo of the transfer",
                                            "redo of the delete",
                                            "seven undos, edits read back in place",
                                            "undated",
                                            "undo of the undated",
                                            "two deleted, the first and the last",
                                            "undo of the two deleted"};
    const std::set<std::string> readAnew = {"rebuilt from the files", "closed and opened again",
                                            "another file of as many transactions"};
    FinanceDB db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_as_program(db, m_file)) << m_echo.str();
    for (int i = 0; i < kMore; ++i)
        ASSERT_TRUE(add_transaction(Transaction::Expense, 1.25 + i, account_at(db, 0),
                                    budget_at(db, 0), date(2012, i % 12, i % 28), "More", "", &db));
    ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.what);
        (void)db.record_index();
        ASSERT_EQ(OvErrC_ok, change.act(db)) << m_echo.str();
        const FinanceRecordIndex& kept = db.record_index();
        const OvPtrArray<Transaction> all = transactions_of(db);
        FinanceRecordIndex fresh;
        fresh.read(all, 0);
        expect_same_read(read_back(fresh, all.length()), read_back(kept, all.length()));
        if (followed.count(change.what) != 0) {
            EXPECT_TRUE(kept.was_followed());
        }
        if (readAnew.count(change.what) != 0) {
            EXPECT_FALSE(kept.was_followed());
        }
    }
}

namespace {

constexpr int kRangedZone = 3600;
constexpr int kOnlyNearTheEnd = 99; // an id that one transaction near the end names
const OvDate kEarliest(1990, 0, 1, 0, 0, 0, 0);
const OvDate kLatest(2100, 0, 1, 0, 0, 0, 0);

// Count transactions of five accounts and four budgets, some cleared or locked, some transfers
// within one account, some undated, one amount of a fraction of a cent near the end. The earliest
// and the latest time each lie twice, in two zones, far apart.
void add_ranged(OvPtrArray<Transaction>& all, int count)
{
    for (int i = 0; i < count; ++i) {
        auto t = std::make_unique<Transaction>(Transaction::Expense);
        t->set_from_account(1 + i % 5);
        t->set_to_account(i % 7 == 0 ? t->get_from_account() : i % 3 == 0 ? 1 + i / 5 % 5 : -1);
        t->set_from_budget(i % 3 == 0 ? -1 : 11 + i % 4);
        t->set_to_budget(i % 11 == 0 ? 11 + i / 3 % 4 : -1);
        if (i == count - 4)
            t->set_to_budget(kOnlyNearTheEnd);
        if (i % 6 == 0)
            t->set_state(t->get_from_account(), i % 12 ? Transaction::Cleared : Transaction::Locked,
                         true);
        t->set_amount(i == count - 3 ? 0.001 : (i % 1000 - 300) / 100.0);
        if (i == count / 4)
            t->set_time(in_zone(kEarliest, kRangedZone));
        else if (i == count - 2)
            t->set_time(kEarliest);
        else if (i == 1)
            t->set_time(in_zone(kLatest, kRangedZone));
        else if (i == count - 1)
            t->set_time(kLatest);
        else if (i % 13 != 0) // else undated
            t->set_time(OvDate(2000 + i % 20, i % 12, i % 28, i % 24, 0, 0, 0));
        all.add(t.release());
    }
}

} // namespace

// Transactions read in ranges on threads give every entry, time and span that a reading on one
// thread gives, read again in the same index over more, fewer or no transactions. The earliest
// and the latest time each lie twice, in two zones, in ranges apart: the first in container order
// is the span's, as one reading finds it.
TEST(FinanceRecordIndexRanges, GiveWhatOneReadingGivesThroughEveryReading)
{
    const int count = 3 * kDBWalkMinRangeLength + 7;
    OvPtrArray<Transaction> all(true);
    add_ranged(all, count);
    OvPtrArray<Transaction> fewer(false); // without the last transactions
    for (int i = 0; i < count - 10; ++i)
        fewer.add(all[i]);
    const OvPtrArray<Transaction> none(false);

    const auto one_reading = [](const OvPtrArray<Transaction>& transactions) {
        FinanceRecordIndex index;
        index.read(transactions, 0);
        return read_back(index, transactions.length());
    };
    const IndexRead ofAll = one_reading(all);
    const IndexRead ofFewer = one_reading(fewer);
    const IndexRead ofNone = one_reading(none);
    EXPECT_EQ(in_zone(kEarliest, kRangedZone), ofAll.first);
    EXPECT_EQ(in_zone(kLatest, kRangedZone), ofAll.last);
    EXPECT_FALSE(ofAll.wholeCents);
    EXPECT_TRUE(ofFewer.wholeCents);
    EXPECT_EQ(1U, ofAll.entries.count(kOnlyNearTheEnd));
    EXPECT_EQ(0U, ofFewer.entries.count(kOnlyNearTheEnd));
    EXPECT_TRUE(ofNone.entries.empty());

    const struct {
        const OvPtrArray<Transaction>* transactions;
        unsigned threads;
        const IndexRead* expected;
    } readings[] = {{&all, 3, &ofAll},     {&all, 7, &ofAll},   {&fewer, 2, &ofFewer},
                    {&all, 1, &ofAll},     {&none, 7, &ofNone}, {&fewer, 0, &ofFewer},
                    {&fewer, 64, &ofFewer}};
    FinanceRecordIndex index;
    for (const auto& reading : readings) {
        SCOPED_TRACE(testing::Message() << reading.transactions->length() << " transactions, "
                                        << reading.threads << " threads");
        const std::uint64_t before = index.get_reading();
        index.read(*reading.transactions, reading.threads);
        EXPECT_NE(before, index.get_reading());
        expect_same_read(*reading.expected, read_back(index, reading.transactions->length()));
        EXPECT_EQ(nullptr, index.entries_of(-1));
    }
}

// Read in parts of every size, on threads or not, a part at a time, the index answers nothing
// until the last part and then gives what one reading gives; a reading stopped between its parts
// begins again.
TEST(FinanceRecordIndexRanges, ReadInPartsGiveWhatOneReadingGives)
{
    const int count = 3 * kDBWalkMinRangeLength + 7;
    OvPtrArray<Transaction> all(true);
    add_ranged(all, count);
    FinanceRecordIndex one;
    one.read(all, 0);
    const IndexRead expected = read_back(one, count);
    const struct {
        int most;
        unsigned threads;
        int parts; // the calls to the last
    } readings[] = {{1000, 0, 50},     {kDBWalkMinRangeLength + 3, 3, 4},
                    {count / 2, 7, 3}, {count, 2, 2},
                    {2 * count, 0, 1}, {-1, 4, 1}};
    FinanceRecordIndex index;
    for (const auto& reading : readings) {
        SCOPED_TRACE(testing::Message()
                     << reading.most << " a part, " << reading.threads << " threads");
        // Begun and stopped: the reading that follows starts from the first transaction.
        EXPECT_FALSE(index.read_part(all, reading.threads, 7));
        index.stop_parts();
        int parts = 1;
        while (!index.read_part(all, reading.threads, reading.most) && parts < 1000) {
            EXPECT_TRUE(index.is_reading_parts());
            EXPECT_TRUE(index.get_entries().empty());
            ++parts;
        }
        EXPECT_EQ(reading.parts, parts);
        EXPECT_FALSE(index.is_reading_parts());
        expect_same_read(expected, read_back(index, count));
    }
}

// The first screen's pass gives the balances from New and the span of a reading, to the last bit,
// of ids named from every side, in ranges of any reading, and of none.
TEST(FinanceRecordIndexRanges, QuickSumsAreWhatAReadingGives)
{
    const int count = 2 * kDBWalkMinRangeLength + 50;
    OvPtrArray<Transaction> all(true);
    add_ranged(all, count);
    OvPtrArray<Transaction> none(false);
    for (const OvPtrArray<Transaction>* transactions : {&all, &none}) {
        FinanceRecordIndex index;
        index.read(*transactions, 3);
        FinanceRecordSums sums;
        sums.read(*transactions);
        std::vector<int> ids = {-1, 0, 1000};
        for (const auto& [id, entries] : index.get_entries())
            ids.push_back(id);
        for (const int id : ids)
            for (const bool account : {true, false})
                EXPECT_EQ(index.get_balance(id, account, Transaction::New),
                          sums.get_balance(id, account))
                    << id << " " << account;
        EXPECT_EQ(index.get_span_start(), sums.get_span_start());
        EXPECT_EQ(index.get_span_end(), sums.get_span_end());
    }
}

// Transactions in several ranges, each change followed with only the transactions it changed in
// place: every entry, time, span and kind of sum is then what a reading of them all gives, the
// entries of ids the change did not touch keep the reading they last changed at (unless the kind
// of the sums changed), and a change of most transactions is left to a reading of them all.
TEST(FinanceRecordIndexFollow, EachChangeGivesWhatAFreshReadingGives)
{
    constexpr int kZone = 3600;
    constexpr int kNewId = 99;
    constexpr int kUntouched = 50; // named by one transaction that no change touches
    const int count = 2 * kDBWalkMinRangeLength + 40;
    std::vector<std::unique_ptr<Transaction>> owned;
    const auto made = [&](int i) {
        owned.push_back(std::make_unique<Transaction>(Transaction::Expense));
        Transaction* t = owned.back().get();
        t->set_from_account(1 + i % 3);
        t->set_to_account(i % 7 == 0 ? 1 + (i + 1) % 3 : -1);
        t->set_from_budget(i % 5 == 0 ? -1 : 11 + i % 4);
        t->set_amount((i % 900 - 200) / 100.0);
        if (i % 17 != 0) // else undated
            t->set_time(OvDate(2001 + i % 15, i % 12, i % 28, i % 24, 0, 0, 0));
        return t;
    };
    OvPtrArray<Transaction> now(false);
    for (int i = 0; i < count; ++i)
        now.add(made(i));
    now[count / 2]->set_from_account(kUntouched);
    const auto at = [&](int i) { return now[i]; };
    const auto removed = [&](int i) {
        OvPtrArray<Transaction> left(false);
        for (int j = 0; j < now.length(); ++j)
            if (j != i)
                left.add(now[j]);
        now = left;
    };
    const auto inserted = [&](int i, Transaction* t) {
        OvPtrArray<Transaction> more(false);
        for (int j = 0; j < now.length(); ++j) {
            if (j == i)
                more.add(t);
            more.add(now[j]);
        }
        if (i >= now.length())
            more.add(t);
        now = more;
    };
    const struct {
        const char* what;
        std::function<std::vector<const Transaction*>()> change;
    } steps[] = {
        {"amount edited",
         [&] {
             at(3)->set_amount(12.5);
             return std::vector<const Transaction*>{at(3)};
         }},
        {"account changed to a new id near the end",
         [&] {
             at(count - 5)->set_from_account(kNewId);
             return std::vector<const Transaction*>{at(count - 5)};
         }},
        {"side cleared and another locked",
         [&] {
             at(10)->set_state(at(10)->get_from_account(), Transaction::Cleared, true);
             at(count - 10)
                 ->set_state(at(count - 10)->get_from_account(), Transaction::Locked, true);
             return std::vector<const Transaction*>{at(count - 10), at(10), at(10)};
         }},
        {"redated the earliest, in a zone",
         [&] {
             at(40)->set_time(in_zone(OvDate(1990, 0, 1, 0, 0, 0, 0), kZone));
             return std::vector<const Transaction*>{at(40)};
         }},
        {"the earliest again, first in order",
         [&] {
             at(30)->set_time(OvDate(1990, 0, 1, 0, 0, 0, 0));
             return std::vector<const Transaction*>{at(30)};
         }},
        {"the earliest removed",
         [&] {
             removed(30);
             return std::vector<const Transaction*>{};
         }},
        {"one joined at the end",
         [&] {
             inserted(now.length(), made(7));
             return std::vector<const Transaction*>{};
         }},
        {"one joined in the first range, the latest",
         [&] {
             Transaction* t = made(8);
             t->set_time(OvDate(2100, 0, 1, 0, 0, 0, 0));
             inserted(2, t);
             return std::vector<const Transaction*>{};
         }},
        {"less than a cent",
         [&] {
             at(100)->set_amount(0.001);
             return std::vector<const Transaction*>{at(100)};
         }},
        {"whole cents again",
         [&] {
             at(100)->set_amount(1.0);
             return std::vector<const Transaction*>{at(100)};
         }},
        {"the only one naming the new id removed",
         [&] {
             for (int i = 0; i < now.length(); ++i)
                 if (now[i]->get_from_account() == kNewId) {
                     removed(i);
                     break;
                 }
             return std::vector<const Transaction*>{};
         }},
        {"three removed in a row, one after them changed",
         [&] {
             for (int k = 0; k < 3; ++k)
                 removed(kDBWalkMinRangeLength - 1);
             at(count - 20)->set_to_budget(12);
             return std::vector<const Transaction*>{at(count - 20)};
         }},
        {"all sides of one taken away",
         [&] {
             Transaction* t = at(5);
             t->set_from_account(-1);
             t->set_to_account(-1);
             t->set_from_budget(-1);
             t->set_to_budget(-1);
             return std::vector<const Transaction*>{t};
         }},
    };
    FinanceRecordIndex index;
    index.read(now, 3);
    ASSERT_NE(nullptr, index.entries_of(kUntouched));
    std::uint64_t untouchedAt = index.entries_of(kUntouched)->changed_at();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = index.get_reading();
        const bool wholeCents = index.is_whole_cents();
        ASSERT_TRUE(index.follow(now, step.change()));
        EXPECT_TRUE(index.was_followed());
        EXPECT_NE(before, index.get_reading());
        FinanceRecordIndex fresh;
        fresh.read(now, 2);
        expect_same_read(read_back(fresh, now.length()), read_back(index, now.length()));
        // Sums of another kind are made anew for every record.
        if (wholeCents != index.is_whole_cents())
            untouchedAt = index.get_reading();
        ASSERT_NE(nullptr, index.entries_of(kUntouched));
        EXPECT_EQ(untouchedAt, index.entries_of(kUntouched)->changed_at());
        EXPECT_EQ(index.get_reading(), index.get_last_change());
    }
    std::vector<const Transaction*> every;
    for (int i = 0; i < now.length(); ++i) {
        now[i]->set_amount(2.0);
        every.push_back(now[i]);
    }
    EXPECT_FALSE(index.follow(now, every));
    index.read(now, 3);
    EXPECT_FALSE(index.was_followed());
    FinanceRecordIndex fresh;
    fresh.read(now, 1);
    expect_same_read(read_back(fresh, now.length()), read_back(index, now.length()));
}

// The lists of the index grow by blocks and are filled again where they stand: what a list gives
// is what went in, in order, across the blocks and after a shorter or a longer reading.
TEST(FinanceBlockList, GivesWhatWentInInOrderThroughEveryReading)
{
    FinanceBlockList<int> list;
    for (const int count : {0, 1, 64, 65, 1000, 130, 3000, 0, 7}) {
        SCOPED_TRACE(count);
        list.clear();
        for (int i = 0; i < count; ++i)
            list.push_back(i * 3);
        std::vector<int> given;
        list.for_each([&](int value) { given.push_back(value); });
        std::vector<int> expected;
        for (int i = 0; i < count; ++i)
            expected.push_back(i * 3);
        EXPECT_EQ(expected, given);
        EXPECT_EQ(static_cast<size_t>(count), list.size());
        EXPECT_EQ(count == 0, list.empty());
        int tried = 0;
        EXPECT_EQ(count > 0, list.any_of([&](int value) {
            ++tried;
            return value == (count - 1) * 3;
        }));
        EXPECT_EQ(count, tried);
        EXPECT_FALSE(list.any_of([](int value) { return value < 0; }));
    }
}

} // namespace Orvalin

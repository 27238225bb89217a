#include "ovtestfinance.h"
#include "ovtestfinancebuilder.h"

#include "financedb.h"
#include "financelistedrecord.h"
#include "transaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Orvalin {
namespace {

constexpr int kNoTransaction = -2; // the carried-over row's id, which a selection may hold

// A file with two accounts and two budgets; the transactions each case makes are its own.
class FinanceListedRecordRules : public FinanceBuilder<FinanceFixture>
{
protected:
    void SetUp() override
    {
        FinanceBuilder<FinanceFixture>::SetUp();
        m_cheque = add_account("Cheque")->get_id();
        m_savings = add_account("Savings")->get_id();
        m_food = add_budget("Food")->get_id();
        m_rent = add_budget("Rent")->get_id();
    }

    int m_cheque = -1;
    int m_savings = -1;
    int m_food = -1;
    int m_rent = -1;
};

TEST_F(FinanceListedRecordRules, AnAccountGoesBeforeABudgetEvenWhenTheFileHasNoSuchAccount)
{
    constexpr int kNoRecord = 999;
    struct Case {
        const char* what;
        int account;
        int budget;
        bool isAccount;
        bool isBudget;
        int id;
        bool exists;
    };
    const Case kCases[] = {
        {"an account", m_cheque, -1, true, false, m_cheque, true},
        {"an account and a budget", m_cheque, m_food, true, false, m_cheque, true},
        {"a budget", -1, m_food, false, true, m_food, true},
        {"neither", -1, -1, false, false, -1, false},
        {"an account id naming no account", kNoRecord, m_food, true, false, kNoRecord, false},
        {"a budget id naming no budget", -1, kNoRecord, false, true, kNoRecord, false},
        // The lists' TOTAL row holds the database's own id.
        {"the database's own id", m_db.get_id(), -1, true, false, m_db.get_id(), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const FinanceListedRecord record(c.account, c.budget);
        EXPECT_EQ(c.isAccount, record.is_account());
        EXPECT_EQ(c.isBudget, record.is_budget());
        EXPECT_EQ(c.id, record.id());
        EXPECT_EQ(c.exists, record.exists(m_db));
    }
}

// Which transactions Clear and Un-Clear take and which of their sides they change: the listed
// record's own sides, never a Locked one, never the other kind's.
TEST_F(FinanceListedRecordRules, ClearAndUnClearChangeOnlyTheListedRecordsUnlockedSides)
{
    enum Listed { kCheque, kFood, kBoth };
    struct Sides {
        int cheque;
        int food;
    };
    struct Case {
        const char* what;
        std::function<Transaction*()> make;
        Listed listed;
        bool clear;
        bool taken;
        Sides after; // get_state of Cheque and of Food
    };
    constexpr int N = Transaction::New;
    constexpr int C = Transaction::Cleared;
    constexpr int L = Transaction::Locked;
    const auto expense = [this](int cheque, int food) {
        Transaction* t = add_transaction('E', 10, m_cheque, m_food, date(2013, 0, 1));
        set_side(t, m_cheque, cheque);
        set_side(t, m_food, food);
        return t;
    };
    // The from side Locked, then the to side naming the same account too, New.
    const auto to_itself = [this] {
        Transaction* t = add_transaction('A', 10, m_cheque, m_savings, date(2013, 0, 1));
        set_side(t, m_cheque, L);
        t->set_to_account(m_cheque);
        return t;
    };
    const Case kCases[] = {
        {"clear for the account", [&] { return expense(N, N); }, kCheque, true, true, {C, N}},
        {"clear for the budget", [&] { return expense(N, N); }, kFood, true, true, {N, C}},
        {"clear with both: the account", [&] { return expense(N, N); }, kBoth, true, true, {C, N}},
        {"clear of a cleared side", [&] { return expense(C, N); }, kCheque, true, false, {C, N}},
        {"clear of a locked side", [&] { return expense(L, N); }, kCheque, true, false, {L, N}},
        {"un-clear for the account", [&] { return expense(C, C); }, kCheque, false, true, {N, C}},
        {"un-clear for the budget", [&] { return expense(C, C); }, kFood, false, true, {C, N}},
        {"un-clear of a new side", [&] { return expense(N, C); }, kCheque, false, false, {N, C}},
        {"un-clear of a locked side", [&] { return expense(L, C); }, kCheque, false, false, {L, C}},
        // The first side holding Cheque is the Locked from side; the to side is the one cleared.
        {"clear of a transfer to itself", to_itself, kCheque, true, true, {L, N}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Transaction* t = c.make();
        const int account = c.listed == kFood ? -1 : m_cheque;
        const int budget = c.listed == kCheque ? -1 : m_food;
        const FinanceListedRecord record(account, budget);
        EXPECT_EQ(c.taken, record.takes(*t, c.clear));
        const OvDate clearedBefore = t->get_clear_time(m_cheque);
        // Cleared an hour after the sides were set.
        set_now(kNow + 3600);
        ASSERT_EQ(OvErrC_ok, record.change_states(m_db, {kNoTransaction, t->get_id()}, c.clear))
            << m_echo.str();
        set_now(kNow);
        EXPECT_EQ(c.after.cheque, t->get_state(m_cheque));
        EXPECT_EQ(c.after.food, t->get_state(m_food));
        // A side not taken keeps its clear time.
        if (!c.taken) {
            EXPECT_EQ(clearedBefore, t->get_clear_time(m_cheque));
        }
    }
    // The transfer's to side was the one cleared.
    Transaction* self = to_itself();
    ASSERT_EQ(OvErrC_ok,
              FinanceListedRecord(m_cheque, -1).change_states(m_db, {self->get_id()}, true));
    EXPECT_TRUE(self->is_account_cleared(m_cheque));
    EXPECT_FALSE(self->is_account_new(m_cheque));
}

TEST_F(FinanceListedRecordRules, ARecordTheFileDoesNotHoldChangesNothing)
{
    Transaction* t = add_transaction('E', 10, m_cheque, m_food, date(2013, 0, 1));
    set_side(t, m_food, Transaction::Cleared);
    // An account id goes first, so the budget given beside it is not cleared or locked.
    const FinanceListedRecord record(999, m_food);
    ASSERT_EQ(OvErrC_ok, record.change_states(m_db, {t->get_id()}, false));
    ASSERT_EQ(OvErrC_ok, record.lock_cleared(m_db));
    ASSERT_EQ(OvErrC_ok, record.move_transactions(m_db, {t->get_id()}, m_rent));
    EXPECT_EQ(Transaction::Cleared, t->get_state(m_food));
    EXPECT_EQ(m_food, t->get_from_budget());
    // Neither an account nor a budget.
    const FinanceListedRecord none(-1, -1);
    ASSERT_EQ(OvErrC_ok, none.change_states(m_db, {t->get_id()}, false));
    ASSERT_EQ(OvErrC_ok, none.move_transactions(m_db, {t->get_id()}, m_rent));
    EXPECT_EQ(Transaction::Cleared, t->get_state(m_food));
    EXPECT_EQ(m_food, t->get_from_budget());
}

TEST_F(FinanceListedRecordRules, BalanceLocksTheListedRecordsClearedSidesOnly)
{
    Transaction* cleared = add_transaction('E', 10, m_cheque, m_food, date(2013, 0, 1));
    set_side(cleared, m_cheque, Transaction::Cleared);
    set_side(cleared, m_food, Transaction::Cleared);
    Transaction* open = add_transaction('E', 5, m_cheque, m_food, date(2013, 0, 2));
    ASSERT_EQ(OvErrC_ok, FinanceListedRecord(m_cheque, m_food).lock_cleared(m_db));
    EXPECT_EQ(Transaction::Locked, cleared->get_state(m_cheque));
    EXPECT_EQ(Transaction::Cleared, cleared->get_state(m_food));
    EXPECT_EQ(Transaction::New, open->get_state(m_cheque));
    ASSERT_EQ(OvErrC_ok, FinanceListedRecord(-1, m_food).lock_cleared(m_db));
    EXPECT_EQ(Transaction::Locked, cleared->get_state(m_food));
}

TEST_F(FinanceListedRecordRules, MoveTakesTheListedKindOfSide)
{
    Transaction* t = add_transaction('E', 10, m_cheque, m_food, date(2013, 0, 1));
    ASSERT_EQ(OvErrC_ok, FinanceListedRecord(-1, m_food)
                             .move_transactions(m_db, {kNoTransaction, t->get_id()}, m_rent));
    EXPECT_EQ(m_rent, t->get_from_budget());
    EXPECT_EQ(m_cheque, t->get_from_account());
    ASSERT_EQ(
        OvErrC_ok,
        FinanceListedRecord(m_cheque, m_rent).move_transactions(m_db, {t->get_id()}, m_savings));
    EXPECT_EQ(m_savings, t->get_from_account());
    EXPECT_EQ(m_rent, t->get_from_budget());
}

} // namespace
} // namespace Orvalin

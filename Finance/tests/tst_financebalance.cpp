/*
 * Checks how balances follow from transactions, how money is summed without drift, and when
 * accounts and budgets can be closed or locked. Each side of a transaction has its own state,
 * which decides whether it reaches a minimum state, blocks closing or is turned by locking. The
 * balance tests share four prepared transactions, while the closing tests create their own
 * records. The balances gathered in one pass are held against the query for a single record, and
 * the two must agree exactly.
 */
#include "financemoney.h"
#include "ovtestfinancefile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_map>

namespace Orvalin {

// An expense of 50 from A and X, an income of 80 to A and X, an account transfer of 20 from A to
// B and a budget transfer of 7 from X to Y, dated on four days of 2013; sides in every state.
class FinanceBalance : public FinanceFilesFixture
{
protected:
    void SetUp() override
    {
        FinanceFilesFixture::SetUp();
        a = add_account("A")->get_id();
        b = add_account("B")->get_id();
        x = add_budget("X")->get_id();
        y = add_budget("Y")->get_id();
        // Months count from 0, so the four dates are 1 to 4 January.
        expense = add_transaction('E', 50, a, x, date(2013, 0, 1));
        income = add_transaction('I', 80, a, x, date(2013, 0, 2));
        accountTransfer = add_transaction('A', 20, a, b, date(2013, 0, 3));
        budgetTransfer = add_transaction('B', 7, x, y, date(2013, 0, 4));
        // Sides not set here stay New. The income is Cleared for A but New for X, so mixing up the
        // account and budget minimums would change the sums.
        set_side(income, a, Transaction::Cleared);
        set_side(accountTransfer, a, Transaction::Locked);
        set_side(budgetTransfer, x, Transaction::Cleared);
        set_side(budgetTransfer, y, Transaction::Locked);
        // Stops here if one of the helpers above recorded a failure; a fatal failure in SetUp
        // keeps the test body from running on half-built data.
        ASSERT_FALSE(HasFailure()) << m_echo.str();
    }

    int a = -1, b = -1, x = -1, y = -1;
    Transaction* expense = nullptr;
    Transaction* income = nullptr;
    Transaction* accountTransfer = nullptr;
    Transaction* budgetTransfer = nullptr;
};

TEST_F(FinanceBalance, EmptyFileBalancesToZero)
{
    const FinanceDB empty;
    EXPECT_EQ(0.0, empty.get_balance(-1, -1, 0, 0, OvDateSlot()));
    EXPECT_EQ(0.0, empty.get_balance(3, -1, 0, 0, OvDateSlot()));
}

TEST_F(FinanceBalance, Table)
{
    const OvDateSlot all;
    // Both ends fall on transaction dates, so an exclusive start would lose the 80 and an
    // exclusive end the -20.
    const OvDateSlot secondToThird(date(2013, 0, 2), date(2013, 0, 3));
    // Nothing is dated in 2020, so a result of 10 instead of 0 shows that equal ends mean no
    // limit.
    const OvDateSlot oneInstant(date(2020, 0, 1), date(2020, 0, 1));
    const OvDateSlot before(date(2012, 0, 1), date(2012, 11, 1));
    struct Case {
        const char* name;
        // An id of -1 means no restriction to an account or budget. A minimum of 0 admits all
        // states, 10 Cleared and Locked, and 20 Locked only: for A that gives 10, 60 and -20. With
        // both ids, only transactions holding both count, so A with X gives -50 + 80 = 30.
        int account, budget, minAccount, minBudget;
        OvDateSlot period;
        double balance;
    } cases[] = {
        {"account, all states", a, -1, 0, 0, all, -50 + 80 - 20},
        {"account, cleared and locked", a, -1, 10, 0, all, 80 - 20},
        {"account, locked only", a, -1, 20, 0, all, -20},
        {"transfer reaches the other account", b, -1, 0, 0, all, 20},
        {"budget, all states", -1, x, 0, 0, all, -50 + 80 - 7},
        {"budget, cleared and locked", -1, x, 0, 10, all, -7},
        {"budget transfer reaches the other budget", -1, y, 0, 20, all, 7},
        {"account and budget", a, x, 0, 0, all, 30},
        {"account and budget, cleared account sides", a, x, 10, 0, all, 80},
        {"whole file leaves transfers out", -1, -1, 0, 0, all, 30},
        {"whole file ignores the minimum states", -1, -1, 20, 20, all, 30},
        {"both period ends inclusive", a, -1, 0, 0, secondToThird, 80 - 20},
        {"a zero-length period is all time", a, -1, 0, 0, oneInstant, 10},
        {"a period before everything", a, -1, 0, 0, before, 0},
        {"an id no transaction holds", 99, -1, 0, 0, all, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.balance,
                         m_db.get_balance(c.account, c.budget, c.minAccount, c.minBudget, c.period))
            << c.name;
}

TEST_F(FinanceBalance, PeriodTestsTheTransactionTimeNotTheClearTime)
{
    // Cleared a year after the period ends, dated inside it.
    set_side(expense, a, Transaction::Cleared, 365 * 24 * 3600);
    // The first twelve hours of 1 January hold only the expense; going by its clear time would
    // drop it.
    const OvDateSlot first(date(2013, 0, 1), date(2013, 0, 1, 12));
    EXPECT_DOUBLE_EQ(-50, m_db.get_balance(a, -1, 0, 0, first));
}

TEST_F(FinanceBalance, UndatedTransactionsCountOnlyWithoutPeriod)
{
    // No date is passed, and -1 gives it no budget. B has 20 from the transfer, so the balance is
    // 25 without a period and 20 within 2013.
    add_transaction('I', 5, b, -1);
    EXPECT_DOUBLE_EQ(25, m_db.get_balance(b, -1, 0, 0, OvDateSlot()));
    EXPECT_DOUBLE_EQ(
        20, m_db.get_balance(b, -1, 0, 0, OvDateSlot(date(2013, 0, 1), date(2013, 11, 31))));
}

TEST_F(FinanceBalance, AllBalancesInOnePassAreEachRecordsBalance)
{
    // An account without transactions still has to get an entry, with a balance of 0.
    const int unused = add_account("Unused")->get_id();
    // Amounts a double holds inexactly, so that sums taken in another order could differ; a
    // side holding no record is no record's balance.
    add_transaction('E', 0.1, a, y, date(2013, 1, 1));
    add_transaction('I', 0.2, b, x, date(2013, 1, 2));
    add_transaction('I', 0.3, a, 999);
    // The maps are reused for all three states, so each call has to replace the old sums; adding
    // to them would make the second pass differ from get_balance().
    std::unordered_map<int, double> accounts;
    std::unordered_map<int, double> budgets;
    for (const int state : {Transaction::New, Transaction::Cleared, Transaction::Locked}) {
        SCOPED_TRACE(state);
        m_db.get_all_balances(state, accounts, budgets);
        // The sizes are checked before operator[] is used, as that would insert a zero for a
        // missing id and hide the gap. Budget 999 has no record, so it must not appear as a third
        // budget.
        EXPECT_EQ(3u, accounts.size());
        EXPECT_EQ(2u, budgets.size());
        for (const int id : {a, b, unused})
            EXPECT_EQ(m_db.get_balance(id, -1, state, state, OvDateSlot()), accounts[id]) << id;
        for (const int id : {x, y})
            EXPECT_EQ(m_db.get_balance(-1, id, state, state, OvDateSlot()), budgets[id]) << id;
    }
    EXPECT_EQ(0.0, accounts[unused]);
}

TEST(FinanceMoneySum, HundredThousandCentsSumExactly)
{
    OvMoneySum sum;
    double plain = 0.0;
    std::int64_t cents = 0;
    // The amounts spread over 50,000.00 to 51,000.00: i = 1 gives 5,007,919 cents and i = 13 gives
    // 5,002,946. The product i * 7919 stays below 8e8 and fits an int; beyond about 271,000 rounds
    // it would overflow.
    for (int i = 0; i < 100000; ++i) {
        // Around 50,000.00 each: the total nears 5e9, where a double still holds 1e-6.
        const std::int64_t amount = 5000000 + (i * 7919) % 100001;
        cents += amount;
        sum.add(amount / 100.0);
        plain += amount / 100.0;
    }
    // The cents are added as integers, so the reference is rounded only in this one division.
    const double exact = static_cast<double>(cents) / 100.0;
    // Doubles between 2^32 and 2^33 lie 2^-20 apart, about 9.5e-7, so this tolerance admits a
    // result one step off but not two.
    EXPECT_NEAR(exact, sum.value(), 1e-6);
    // What the compensation is for: a plain sum is off by more than the closing tolerance.
    EXPECT_GT(std::abs(exact - plain), 1e-6);
}

class FinanceClosing : public FinanceFilesFixture
{
};

TEST_F(FinanceClosing, AccountClosesOnlyLockedAndBalanced)
{
    struct Case {
        double rest;
        bool canClose;
    } cases[] = {{0.0000005, true}, {0.000002, false}, {-0.0000005, true}, {-0.000002, false}};
    for (const Case& c : cases) {
        // A fresh database for each case keeps the amounts of earlier cases out of the balance.
        FinanceDB db;
        ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db));
        const int account = add_account("A", false, &db)->get_id();
        // Both transactions carry the largest date. A check that summed only up to today would see
        // a balance of 0 and close the account even with 0.000002 left.
        Transaction* in =
            add_transaction('I', 100 + c.rest, account, -1, OvDate::max_date(), "", "", &db);
        Transaction* out = add_transaction('E', 100, account, -1, OvDate::max_date(), "", "", &db);
        set_side(in, account, Transaction::Locked);
        EXPECT_FALSE(db.can_close_account(account)) << "a New side blocks closing " << c.rest;
        set_side(out, account, Transaction::Cleared);
        EXPECT_FALSE(db.can_close_account(account)) << "a Cleared side blocks closing " << c.rest;
        set_side(out, account, Transaction::Locked);
        // With both sides Locked, only the remainder decides. The cases bracket the tolerance from
        // both signs: 0.0000005 closes, 0.000002 does not.
        EXPECT_EQ(c.canClose, db.can_close_account(account)) << c.rest;
    }
}

TEST_F(FinanceClosing, BudgetClosesWhenLockedWhateverItsBalance)
{
    const int budget = add_budget("X")->get_id();
    // A budget without transactions has no side that could block it.
    EXPECT_TRUE(m_db.can_close_budget(budget));
    Transaction* t = add_transaction('I', 100, -1, budget);
    EXPECT_FALSE(m_db.can_close_budget(budget));
    set_side(t, budget, Transaction::Cleared);
    EXPECT_FALSE(m_db.can_close_budget(budget));
    set_side(t, budget, Transaction::Locked);
    // The budget still holds 100; unlike for an account, only the states count.
    EXPECT_TRUE(m_db.can_close_budget(budget));
    // No transaction here holds account 7, so nothing blocks it and its balance is 0.
    EXPECT_TRUE(m_db.can_close_account(7));
}

TEST_F(FinanceClosing, LockingTurnsClearedSidesOnly)
{
    const int account = add_account("A")->get_id();
    const int other = add_account("B")->get_id();
    const int budget = add_budget("X")->get_id();
    Transaction* cleared = add_transaction('E', 1, account, budget);
    Transaction* fresh = add_transaction('I', 1, account, budget);
    // The account is on the receiving end here, so locking has to look at both ends of a transfer.
    Transaction* reached = add_transaction('A', 1, other, account);
    set_side(cleared, account, Transaction::Cleared, 5);
    set_side(reached, account, Transaction::Cleared, 9);
    set_side(cleared, budget, Transaction::Cleared, 5);
    // Taken after the sides are set, so that only changes made by the locking count as newer.
    const OvUpdateStamp since = OvUpdateCounter::get_main_counter(true);

    EXPECT_EQ(OvErrC_ok, m_db.lock_account_transactions(account));
    EXPECT_EQ(Transaction::Locked, cleared->get_state(account));
    EXPECT_EQ(Transaction::Locked, reached->get_state(account));
    EXPECT_EQ(Transaction::New, fresh->get_state(account));
    EXPECT_FALSE(fresh->is_updated_since(since));
    EXPECT_TRUE(cleared->is_updated_since(since));
    // The clear time stays the one of the clearing.
    EXPECT_EQ(kNow + 9, reached->get_clear_time(account).to_time_t());

    EXPECT_EQ(OvErrC_ok, m_db.lock_budget_transactions(budget));
    EXPECT_EQ(Transaction::Locked, cleared->get_state(budget));
    EXPECT_EQ(Transaction::New, fresh->get_state(budget));
    // An id that no transaction holds is not an error; there is just nothing to lock.
    EXPECT_EQ(OvErrC_ok, m_db.lock_account_transactions(42));
}

} // namespace Orvalin

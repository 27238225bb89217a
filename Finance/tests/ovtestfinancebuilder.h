#pragma once

#include "financedb.h"
#include "ovtestdatabase.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace Orvalin {

// A finance database in memory that tests fill with accounts, budgets and transactions of given
// types, dates, amounts and side states, on a fixture Base that gives a fresh error service.
// Clear times come from a clock the test sets.
template <class Base> class FinanceBuilder : public Base
{
protected:
    static constexpr std::time_t kNow = 1387955109; // Wed 25-Dec-2013 07:05:09 UTC

    void SetUp() override
    {
        Base::SetUp();
        set_now(kNow);
        ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(m_db)) << this->m_echo.str();
    }

    void TearDown() override
    {
        OvDate::set_clock(nullptr);
        Base::TearDown();
    }

    static void set_now(std::time_t now)
    {
        s_now = now;
        OvDate::set_clock([] { return s_now; });
    }

    // A UTC date; month and day counted from 0.
    static OvDate date(int year, int month, int day, int hour = 0)
    {
        return OvDate(year, month, day, hour, 0, 0, 0);
    }

    Account* add_account(const std::string& name, bool closed = false, FinanceDB* db = nullptr)
    {
        Account* account = nullptr;
        if (ov_err_is_error((db ? *db : m_db).create_account(account)))
            return nullptr;
        account->set_name(name);
        account->set_closed(closed);
        return account;
    }

    Budget* add_budget(const std::string& name, bool closed = false, FinanceDB* db = nullptr)
    {
        Budget* budget = nullptr;
        if (ov_err_is_error((db ? *db : m_db).create_budget(budget)))
            return nullptr;
        budget->set_name(name);
        budget->set_closed(closed);
        return budget;
    }

    // More transactions of the account and budget than a list writes in place, one a day from
    // 1-Jan-2014, every third an income and the others expenses of 1, 2, 3 ... and their ids;
    // not committed.
    std::vector<int> add_many_rows(int account, int budget, FinanceDB* db)
    {
        constexpr int kRows = 150;
        constexpr int kDaysPerMonth = 28;
        std::vector<int> ids;
        for (int i = 0; i < kRows; ++i)
            ids.push_back(
                add_transaction(i % 3 == 0 ? 'I' : 'E', 1 + i, account, budget,
                                OvDate(2014, i / kDaysPerMonth, i % kDaysPerMonth, 0, 0, 0, 0),
                                "Row " + std::to_string(i), "", db)
                    ->get_id());
        return ids;
    }

    // The type sets the sides: an expense leaves the account first and the budget second, an
    // income reaches them, a transfer goes from first to second. Undated unless given a time.
    Transaction* add_transaction(char type, double amount, int first, int second,
                                 const OvDate& time = OvDate::max_date(),
                                 const std::string& description = std::string(),
                                 const std::string& organisation = std::string(),
                                 FinanceDB* db = nullptr)
    {
        Transaction* t = nullptr;
        if (ov_err_is_error((db ? *db : m_db).create_transaction(t, type)))
            return nullptr;
        switch (type) {
        case Transaction::Expense:
            t->set_from_account(first);
            t->set_from_budget(second);
            break;
        case Transaction::Income:
            t->set_to_account(first);
            t->set_to_budget(second);
            break;
        case Transaction::AccountTransfer:
            t->set_from_account(first);
            t->set_to_account(second);
            break;
        default:
            t->set_from_budget(first);
            t->set_to_budget(second);
        }
        t->set_amount(amount);
        t->set_time(time);
        t->set_description(description);
        t->set_organisation(organisation);
        return t;
    }

    // Puts the sides holding the id into the state, cleared (when at all) the given seconds
    // after the fixture's now.
    static void set_side(Transaction* t, int id, int state, int clearedAfter = 0)
    {
        set_now(kNow + clearedAfter);
        t->set_state(id, state, true);
        set_now(kNow);
    }

    FinanceDB m_db;

private:
    static inline std::time_t s_now = kNow;
};

} // namespace Orvalin

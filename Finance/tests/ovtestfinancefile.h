#pragma once

#include "ovtestfiles.h"
#include "ovtestfinancebuilder.h"

#include <string>

namespace Orvalin {

// Opens the file for writing as the program does, with its journal loaded as after "Load Part
// File".
inline int ov_test_open_as_program(FinanceDB& db, const std::string& file)
{
    return db.open_file(file, false, std::string(), true, true, true, std::string(), true);
}

// The builder's finance database beside database files in a temporary directory (a file of the
// fixture's directory when a test creates one).
class FinanceFilesFixture : public FinanceBuilder<DatabaseFilesFixture>
{
protected:
    // A file as weeks of use leave it, saved and closed: an open and a closed account, open and
    // closed budgets, every kind of transaction, dated and undated, with texts that look like
    // the file's own syntax, and sides New, Cleared and Locked.
    void make_finance_file(const std::string& file)
    {
        FinanceDB db;
        ASSERT_EQ(OvErrC_ok, db.create(file, false, std::string(), false)) << m_echo.str();
        Account* bank = add_account("Bank", false, &db);
        Account* card = add_account("Card", true, &db);
        Budget* food = add_budget("Food", false, &db);
        Budget* rent = add_budget("Rent", false, &db);
        Budget* salary = add_budget("Salary", true, &db);
        ASSERT_TRUE(bank && card && food && rent && salary) << m_echo.str();
        const int b = bank->get_id();
        const int c = card->get_id();
        Transaction* lunch = add_transaction(Transaction::Expense, 12.34, b, food->get_id(),
                                             date(2013, 3, 4, 12), "Lunch", "Caf\xc3\xa9", &db);
        Transaction* pay = add_transaction(Transaction::Income, 2500, b, salary->get_id(),
                                           date(2013, 2, 28), "Pay", "Employer", &db);
        Transaction* move = add_transaction(Transaction::AccountTransfer, 300, b, c,
                                            date(2013, 3, 10, 9), "Card payment", "", &db);
        Transaction* rentPaid =
            add_transaction(Transaction::Expense, 800.05, c, rent->get_id(), date(2013, 3, 1),
                            "Rent {March}", "!am!Landlord", &db);
        ASSERT_TRUE(add_transaction(Transaction::BudgetTransfer, 50.5, food->get_id(),
                                    rent->get_id(), OvDate::max_date(), "Shift", "", &db));
        ASSERT_TRUE(lunch && pay && move && rentPaid) << m_echo.str();
        set_side(lunch, b, Transaction::Cleared, 60);
        set_side(pay, b, Transaction::Locked, 120);
        set_side(pay, salary->get_id(), Transaction::Cleared, 180);
        set_side(move, c, Transaction::Cleared, 240);
        set_side(rentPaid, c, Transaction::Locked, 300);
        ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
};

} // namespace Orvalin

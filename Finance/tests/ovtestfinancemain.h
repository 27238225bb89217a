#pragma once

#include "financemainqt.h"
#include "ovtestfinancedialog.h"

#include <QAction>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Orvalin {

// The main finance window on a file with an open cheque account and a closed savings
// account, two budgets (Food and Rent) and three transactions: an income of 100 to Cheque and
// Food, an expense of 30 from Cheque and Rent whose Cheque side is Cleared, and a transfer of 20
// from Cheque to Savings whose Cheque side is Locked. Balances: Cheque 50, Savings 20, Food 100,
// Rent -30.
class FinanceMainFixture : public FinanceDialogFixture
{
protected:
    void SetUp() override
    {
        FinanceDialogFixture::SetUp();
        create_named(m_file_db);
        FinanceDB* db = &m_file_db;
        m_cheque = add_account("Cheque", false, db)->get_id();
        m_savings = add_account("Savings", true, db)->get_id();
        m_food = add_budget("Food", false, db)->get_id();
        m_rent = add_budget("Rent", false, db)->get_id();
        m_income =
            add_transaction('I', 100, m_cheque, m_food, date(2013, 0, 5), "Pay", "Employer", db)
                ->get_id();
        Transaction* expense =
            add_transaction('E', 30, m_cheque, m_rent, date(2013, 0, 10), "Shop", "Grocer", db);
        set_side(expense, m_cheque, Transaction::Cleared);
        m_expense = expense->get_id();
        Transaction* transfer =
            add_transaction('A', 20, m_cheque, m_savings, date(2013, 0, 15), "Save", "", db);
        set_side(transfer, m_cheque, Transaction::Locked);
        m_transfer = transfer->get_id();
        ASSERT_EQ(OvErrC_ok, m_file_db.commit("Setup")) << m_echo.str();
        make_window();
    }

    void TearDown() override
    {
        m_window.reset();
        m_file_db.close();
        FinanceDialogFixture::TearDown();
    }

    void make_window()
    {
        m_window = std::make_unique<FinanceMainQt>(&m_file_db);
        ASSERT_EQ(OvErrC_ok, m_window->refresh()) << m_echo.str();
    }

    FinanceMainQt& window() { return *m_window; }

    template <class Widget> Widget* widget(const char* name)
    {
        auto* found = ov_test_own_child<Widget>(*m_window, name);
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    QAction* action(const char* name) { return widget<QAction>(name); }
    QTreeWidget* list(const char* name) { return widget<QTreeWidget>(name); }
    QString field(const char* name) { return widget<QLineEdit>(name)->text(); }

    // The row of the id, null when the list has none.
    QTreeWidgetItem* row(const char* name, int id)
    {
        QTreeWidget* tree = list(name);
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
                return tree->topLevelItem(i);
        return nullptr;
    }
    // The ids of a list's rows, in their order.
    std::vector<int> ids(const char* name)
    {
        std::vector<int> rows;
        QTreeWidget* tree = list(name);
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            rows.push_back(tree->topLevelItem(i)->data(0, Qt::UserRole).toInt());
        return rows;
    }
    // Column texts of the row of the id.
    std::vector<std::string> texts(const char* name, int id, int firstColumn = 0)
    {
        std::vector<std::string> out;
        QTreeWidgetItem* item = row(name, id);
        for (int column = firstColumn; item && column < item->columnCount(); ++column)
            out.push_back(ov_from_qstring(item->text(column)));
        return out;
    }

    // Selects the rows of the ids as the user does, which makes the list the current one.
    void select(const char* name, std::vector<int> selected)
    {
        QTreeWidget* tree = list(name);
        ASSERT_NE(nullptr, tree);
        tree->clearSelection();
        for (const int id : selected) {
            QTreeWidgetItem* item = row(name, id);
            ASSERT_NE(nullptr, item) << "no row " << id << " in " << name;
            if (id == selected.front())
                tree->setCurrentItem(item);
            item->setSelected(true);
        }
    }
    std::vector<int> selected(const char* name)
    {
        std::vector<int> out;
        for (QTreeWidgetItem* item : list(name)->selectedItems())
            out.push_back(item->data(0, Qt::UserRole).toInt());
        std::sort(out.begin(), out.end());
        return out;
    }

    int total_id() const { return m_file_db.get_id(); }

    int m_cheque = -1, m_savings = -1, m_food = -1, m_rent = -1;
    int m_income = -1, m_expense = -1, m_transfer = -1;
    // The window's database, on a file in the test's directory.
    FinanceDB m_file_db;
    std::unique_ptr<FinanceMainQt> m_window;
};

} // namespace Orvalin

// What the main window shows beside its lists: nothing of a record the user has not confirmed,
// nothing of a selection that went away, and balances and names whole after any tab switch.

#include "ovtestfinancemain.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvalin {

namespace {

class FinanceMainView : public FinanceMainFixture
{
protected:
    bool graph_empty() { return widget<QGraphicsView>("graph")->scene()->items().isEmpty(); }

    // Opens New Expense from the window, runs the step inside the dialog (the window refreshed
    // there, as the periodic refresh does) and presses the button.
    void new_expense(const std::function<void(QDialog&)>& inside, const char* button)
    {
        OvTestDialogStep step([&](QDialog& dialog) {
            ov_test_type(dialog, "detailsField", "Groceries");
            ov_test_type(dialog, "dateField", "05-Jan-2013");
            ov_test_type(dialog, "amountField", "5");
            ov_test_type(dialog, "organisationField", "Grocer");
            // Leaving the field applies the form to the transaction, which the dialog edits.
            emit ov_test_field(dialog, "organisationField")->editingFinished();
            ov_test_choose(ov_test_combo(dialog, "budgetCombo"), m_food);
            ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
            inside(dialog);
            ov_test_press(dialog, button);
        });
        action("actionTransactionExpense")->trigger();
    }
};

TEST_F(FinanceMainView, AnUnconfirmedTransactionIsNeitherListedNorCounted)
{
    select("accountList", {m_cheque});
    const std::vector<int> listed = ids("transactionList");
    const auto unchanged = [&](QDialog&) {
        EXPECT_EQ(listed, ids("transactionList"));
        EXPECT_EQ("$50.00", ov_from_qstring(field("balanceField")));
        EXPECT_EQ("$50.00  ", texts("accountList", m_cheque)[1]);
        EXPECT_EQ("$100.00  ", texts("budgetList", m_food)[1]);
    };
    new_expense(unchanged, "cancelButton");
    EXPECT_EQ(listed, ids("transactionList"));
    EXPECT_EQ("$50.00", ov_from_qstring(field("balanceField")));

    new_expense(unchanged, "okButton");
    EXPECT_EQ(listed.size() + 1, ids("transactionList").size());
    EXPECT_EQ("$45.00", ov_from_qstring(field("balanceField")));
    EXPECT_EQ("$95.00  ", texts("budgetList", m_food)[1]);
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(FinanceMainView, WithNothingSelectedNothingOfARecordIsShown)
{
    // At the start nothing is selected: no balance and no line.
    EXPECT_TRUE(field("balanceField").isEmpty());
    EXPECT_TRUE(field("clearedField").isEmpty());
    EXPECT_TRUE(graph_empty());
    select("accountList", {m_cheque});
    EXPECT_EQ("$50.00", ov_from_qstring(field("balanceField")));
    EXPECT_FALSE(graph_empty());
    // The summary tab covers all accounts whatever is selected.
    list("accountList")->clearSelection();
    widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
    EXPECT_FALSE(graph_empty());
    widget<QTabWidget>("tabWidget")->setCurrentIndex(0);
    EXPECT_TRUE(graph_empty());
    EXPECT_TRUE(field("balanceField").isEmpty());
    EXPECT_TRUE(shown_errors().empty());
}

// A selected record goes away from the list: closed while closed ones are hidden, or deleted.
TEST_F(FinanceMainView, ASelectionThatGoesAwayLeavesNothingBehind)
{
    struct Case {
        const char* name;
        std::function<void(FinanceDB&, int)> away;
    };
    const Case cases[] = {
        {"closed", [](FinanceDB& db, int id) { db.get_account(id)->set_closed(true); }},
        {"deleted", [](FinanceDB& db, int id) { db.delete_object(id, std::string()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int spare = add_account(std::string("Spare ") + c.name, false, &m_file_db)->get_id();
        ASSERT_EQ(OvErrC_ok, m_file_db.commit("Open Account")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
        select("accountList", {spare});
        EXPECT_EQ("$0.00", ov_from_qstring(field("balanceField")));
        EXPECT_FALSE(graph_empty());
        c.away(m_file_db, spare);
        ASSERT_EQ(OvErrC_ok, m_file_db.commit("Away")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
        EXPECT_EQ(nullptr, row("accountList", spare));
        EXPECT_TRUE(selected("accountList").empty());
        EXPECT_TRUE(field("balanceField").isEmpty());
        EXPECT_TRUE(field("clearedField").isEmpty());
        EXPECT_TRUE(ids("transactionList").empty());
        EXPECT_TRUE(graph_empty());
    }
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(FinanceMainView, BalancesAndNamesStayWholeAfterEveryTabSwitch)
{
    const std::string name = "Household Savings Bonds!";
    ASSERT_EQ(24u, name.size());
    const int bonds = add_account(name, false, &m_file_db)->get_id();
    add_transaction('I', 951636.20, bonds, m_food, date(2013, 0, 20), "Bonds", "", &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Bonds")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    auto* tabs = widget<QTabWidget>("tabWidget");
    for (const int tab : {1, 0, 1}) {
        SCOPED_TRACE(tab);
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        for (const char* name : {"accountList", "budgetList"}) {
            SCOPED_TRACE(name);
            QTreeWidget* tree = list(name);
            QHeaderView* header = tree->header();
            for (const int column : {0, 1})
                EXPECT_LE(static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(column),
                          header->sectionSize(column))
                    << column;
            EXPECT_LE(header->sectionSize(0) + header->sectionSize(1), tree->viewport()->width());
            EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
        }
    }
    EXPECT_EQ("$951636.20  ", texts("accountList", bonds)[1]);
    EXPECT_TRUE(shown_errors().empty());
}

// A long name shows whole while the pane has room for it, and is cut only as far as the pane is
// too narrow; the balance stays whole either way.
TEST_F(FinanceMainView, ALongNameIsCutOnlyWhereThePaneIsTooNarrowForIt)
{
    const std::string name = "Household Savings Bonds of the Family Trust";
    ASSERT_GT(name.size(), 24u);
    const int bonds = add_account(name, false, &m_file_db)->get_id();
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Bonds")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    window().resize(1200, 600);
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    QTreeWidget* accounts = list("accountList");
    QHeaderView* header = accounts->header();
    const int whole = static_cast<QAbstractItemView*>(accounts)->sizeHintForColumn(0);
    const int balance = static_cast<QAbstractItemView*>(accounts)->sizeHintForColumn(1);
    auto* splitter = widget<QSplitter>("mainSplitter");
    const auto pane_width = [&](int width) {
        splitter->setSizes({width, splitter->width() - width});
        QCoreApplication::processEvents();
    };
    pane_width(whole + balance + 60);
    EXPECT_GE(header->sectionSize(0), whole);
    EXPECT_GE(header->sectionSize(1), balance);
    // As narrow as the pane goes: the name gives up the room the balance needs.
    pane_width(0);
    EXPECT_LT(header->sectionSize(0), whole);
    EXPECT_GE(header->sectionSize(1), balance);
    EXPECT_LE(header->sectionSize(0) + header->sectionSize(1), accounts->viewport()->width());
    // Wide again: whole again.
    pane_width(whole + balance + 60);
    EXPECT_GE(header->sectionSize(0), whole);
    EXPECT_EQ(name, texts("accountList", bonds)[0]);
    EXPECT_TRUE(shown_errors().empty());
}

} // namespace

} // namespace Orvalin

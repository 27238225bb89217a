#include "balanceqt.h"
#include "financemainqt.h"
#include "ovapplication.h"
#include "ovtestfinancedialog.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

// The two windows the transaction commands serve.
enum class From { MainWindow, StatementWindow };

// The records of a file both windows' runs make alike, so the ids are the same in both.
struct Ids {
    int cheque = -1;
    int savings = -1;
    int food = -1;
    int fun = -1;
    int pay = -1;
    int shop = -1;
    int show = -1;
    int save = -1;
    int fee = -1;
};

// One run of a command in one window.
struct CommandRun {
    From from;
    QMainWindow* window;
    Ids ids;
    // What the run saw besides the file: the boxes shown, the menu entries chosen.
    std::vector<std::string> notes;

    QAction* action(const char* name) const
    {
        auto* found = ov_test_own_child<QAction>(*window, name);
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    void trigger(const char* name) const
    {
        if (QAction* found = action(name))
            found->trigger();
    }
    // The window's transaction list that shows the id's row.
    QTreeWidget* list_of(int id) const
    {
        for (const char* name : {"transactionList", "clearedList"}) {
            QTreeWidget* list = ov_test_own_child<QTreeWidget>(*window, name);
            for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
                    return list;
        }
        ADD_FAILURE() << "no row " << id;
        return nullptr;
    }
    // Selects the rows of the ids as a user does, in the list of the first, the slots running.
    void select(const std::vector<int>& selected) const
    {
        QTreeWidget* list = list_of(selected.front());
        if (!list)
            return;
        list->clearSelection();
        for (const int id : selected)
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
                    list->topLevelItem(i)->setSelected(true);
    }
    void note_boxes(const OvTestDialogDriver& driver)
    {
        for (const OvTestDialogDriver::Seen& seen : driver.seen())
            notes.push_back(ov_from_qstring(seen.title) + ": " + ov_from_qstring(seen.text));
    }
};

// Each transaction command run from the main window and from the statement window, each on a
// file of its own made alike, with the same account (or budget) listed and the same rows
// selected: the files, the undo steps and the boxes shown come out the same.
class CommandsFromBothWindows : public FinanceDialogFixture
{
protected:
    void SetUp() override
    {
        FinanceDialogFixture::SetUp();
        m_app = std::make_unique<OvApplication>(
            0, nullptr, "Sample", "Sample Books", "ovf", "1.0", "t-1", "1 Jan 2026",
            "Keeps samples.", "Sample Works", "(c) 2026", "A. Writer", "", "", "", "");
    }

    void TearDown() override
    {
        m_main.reset();
        m_db.reset();
        FinanceDialogFixture::TearDown();
        m_app.reset();
    }

    // A file with a cheque and a savings account and the budgets Food and Fun: an income to
    // Cheque and Food Locked, an expense from Cheque and Food whose Cheque side is Cleared, an
    // expense from Cheque and Fun, a transfer to Savings and a negative income, all New. Then the
    // window listing Cheque, or Food: the main window with it selected, or the statement
    // window for it.
    CommandRun open(From from, bool budget, const std::string& name)
    {
        m_main.reset();
        m_db = std::make_unique<FinanceDB>();
        m_file = path(name);
        create_named(*m_db);
        FinanceDB* db = m_db.get();
        Ids ids;
        ids.cheque = add_account("Cheque", false, db)->get_id();
        ids.savings = add_account("Savings", false, db)->get_id();
        ids.food = add_budget("Food", false, db)->get_id();
        ids.fun = add_budget("Fun", false, db)->get_id();
        Transaction* pay =
            add_transaction('I', 100, ids.cheque, ids.food, date(2013, 0, 0), "Pay", "", db);
        set_side(pay, ids.cheque, Transaction::Locked);
        set_side(pay, ids.food, Transaction::Locked);
        Transaction* shop =
            add_transaction('E', 30, ids.cheque, ids.food, date(2013, 1, 0), "Shop", "", db);
        set_side(shop, ids.cheque, Transaction::Cleared);
        ids.pay = pay->get_id();
        ids.shop = shop->get_id();
        ids.show = add_transaction('E', 20, ids.cheque, ids.fun, date(2013, 2, 0), "Show", "", db)
                       ->get_id();
        ids.save =
            add_transaction('A', 50, ids.cheque, ids.savings, date(2013, 3, 0), "Save", "", db)
                ->get_id();
        ids.fee = add_transaction('I', -5, ids.cheque, ids.food, date(2013, 4, 0), "Fee", "", db)
                      ->get_id();
        EXPECT_EQ(OvErrC_ok, m_db->commit("Setup")) << m_echo.str();
        m_main = std::make_unique<FinanceMainQt>(db);
        EXPECT_EQ(OvErrC_ok, m_main->show()) << m_echo.str();
        EXPECT_EQ(OvErrC_ok, m_main->refresh()) << m_echo.str();
        const int listed = budget ? ids.food : ids.cheque;
        QMainWindow* window = m_main.get();
        if (from == From::MainWindow) {
            auto* records =
                ov_test_own_child<QTreeWidget>(*m_main, budget ? "budgetList" : "accountList");
            for (int i = 0; i < records->topLevelItemCount(); ++i)
                if (records->topLevelItem(i)->data(0, Qt::UserRole).toInt() == listed)
                    records->topLevelItem(i)->setSelected(true);
        } else {
            auto* statement =
                new BalanceQt(db, budget ? -1 : listed, budget ? listed : -1, m_main.get());
            statement->setAttribute(Qt::WA_DeleteOnClose);
            EXPECT_EQ(OvErrC_ok, statement->show()) << m_echo.str();
            EXPECT_EQ(OvErrC_ok, statement->refresh()) << m_echo.str();
            window = statement;
        }
        return {from, window, ids, {}};
    }

    // Every transaction as the file holds it, then the undo steps, then what the run saw.
    std::string outcome(const CommandRun& run) const
    {
        std::ostringstream out;
        for (int i = 0; i < m_db->get_transaction_count(); ++i) {
            const Transaction* t = m_db->get_transaction_at(i);
            if (!t || t->get_state() == OvDBObject::kStateDeleted)
                continue;
            out << t->get_id() << " " << t->get_display_text() << " " << t->get_amount();
            for (const int side : {t->get_from_account(), t->get_to_account(), t->get_from_budget(),
                                   t->get_to_budget()})
                out << " | " << side << " " << t->get_state(side) << " "
                    << t->get_clear_time(side).format("%d-%b-%Y %H:%M");
            out << "\n";
        }
        for (const std::string& step : steps())
            out << "step " << step << "\n";
        for (const std::string& note : run.notes)
            out << note << "\n";
        return out.str();
    }

    std::unique_ptr<OvApplication> m_app;
    std::unique_ptr<FinanceDB> m_db;
    std::unique_ptr<FinanceMainQt> m_main;
};

// Answers the boxes a command shows, in order, noting them.
void answer(CommandRun& run, const std::vector<std::pair<const char*, const char*>>& boxes,
            const char* action)
{
    OvTestDialogDriver driver;
    for (const auto& [title, button] : boxes)
        driver.arm(QLatin1String(title), {QLatin1String(button)});
    run.trigger(action);
    run.note_boxes(driver);
}

// Runs the transaction dialog's step, noting whether the window let what was waiting behind the
// dialog run (painting, say) once the dialog closed and before the command returned.
void in_dialog(CommandRun& run, const char* action, const std::function<void(QDialog&)>& step)
{
    bool ranBehind = false;
    {
        OvTestDialogStep on([&](QDialog& dialog) {
            step(dialog);
            // Waits behind the dialog, which closes before its loop runs again.
            QMetaObject::invokeMethod(
                qApp, [&ranBehind] { ranBehind = true; }, Qt::QueuedConnection);
            ov_test_press(dialog, "okButton");
        });
        run.trigger(action);
    }
    run.notes.push_back(ranBehind ? "the window painted behind the closed dialog"
                                  : "the closed dialog's image stayed while the window worked");
    QCoreApplication::processEvents();
}

// Opens the context menu of the list showing the id and chooses the entry, as a click does: the
// menu closes, then the entry's action runs, inside the menu's loop.
void from_context_menu(CommandRun& run, int id, const char* entry)
{
    QTreeWidget* list = run.list_of(id);
    ASSERT_NE(nullptr, list);
    bool chosen = false;
    QTimer::singleShot(0, qApp, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(top);
            if (!menu || !menu->isVisible())
                continue;
            for (QAction* item : menu->actions())
                if (item->text().remove('&') == QLatin1String(entry)) {
                    menu->hide();
                    item->trigger();
                    chosen = true;
                    return;
                }
            menu->hide();
        }
    });
    QMetaObject::invokeMethod(list, "customContextMenuRequested", Qt::DirectConnection,
                              Q_ARG(QPoint, QPoint(1, 1)));
    EXPECT_TRUE(chosen);
    run.notes.push_back(std::string("chose ") + entry);
}

TEST_F(CommandsFromBothWindows, EachCommandDoesTheSameFromEitherWindow)
{
    struct Case {
        const char* what;
        bool budget;                      // the window lists Food, else Cheque
        std::vector<int Ids::*> selected; // rows of one list of the statement window
        std::function<void(CommandRun&)> command;
        const char* step; // the undo step it leaves last
    };
    const Case kCases[] = {
        {"clear",
         false,
         {&Ids::show, &Ids::save},
         [](CommandRun& r) { r.trigger("actionClear"); },
         "Clear Transaction"},
        {"un-clear",
         false,
         {&Ids::shop},
         [](CommandRun& r) { r.trigger("actionUnClear"); },
         "UnClear Transaction"},
        {"clear for a budget",
         true,
         {&Ids::shop, &Ids::fee},
         [](CommandRun& r) { r.trigger("actionClear"); },
         "Clear Transaction"},
        {"delete, one refused",
         true,
         {&Ids::fee, &Ids::shop},
         [](CommandRun& r) {
             answer(r, {{"Delete Transaction", "Yes"}, {"Delete transaction", "OK"}},
                    "actionDelete");
         },
         "Delete transaction"},
        {"delete answered no",
         false,
         {&Ids::show},
         [](CommandRun& r) {
             answer(r, {{"Delete Transaction", "No"}}, "actionDelete");
         },
         "Setup"},
        {"move",
         false,
         {&Ids::show, &Ids::fee},
         [](CommandRun& r) {
             answer(r, {{"Move Account", "OK"}}, "actionMoveAccount");
         },
         "Move Transaction"},
        {"move cancelled",
         true,
         {&Ids::fee},
         [](CommandRun& r) {
             answer(r, {{"Move Budget", "Cancel"}}, "actionMoveAccount");
         },
         "Setup"},
        {"balance",
         false,
         {},
         [](CommandRun& r) {
             answer(r, {{"Balance Account", "Yes"}}, "actionBalance");
         },
         "Balance"},
        {"clear, then balance of a budget",
         true,
         {&Ids::shop},
         [](CommandRun& r) {
             r.trigger("actionClear");
             answer(r, {{"Balance Budget", "Yes"}}, "actionBalance");
         },
         "Balance"},
        {"balance answered no",
         false,
         {},
         [](CommandRun& r) {
             answer(r, {{"Balance Account", "No"}}, "actionBalance");
         },
         "Setup"},
        {"new expense",
         false,
         {},
         [](CommandRun& r) {
             in_dialog(r, "actionTransactionExpense", [&r](QDialog& dialog) {
                 ov_test_choose(ov_test_combo(dialog, "budgetCombo"), r.ids.fun);
                 ov_test_type(dialog, "detailsField", "Lunch");
                 ov_test_type(dialog, "dateField", "3-Jan-2013");
                 ov_test_type(dialog, "amountField", "7.50");
             });
         },
         "Edit Transaction"},
        {"edit",
         false,
         {&Ids::show},
         [](CommandRun& r) {
             in_dialog(r, "actionEdit",
                       [](QDialog& dialog) { ov_test_type(dialog, "detailsField", "Theatre"); });
         },
         "Edit Transaction"},
        {"bulk edit",
         false,
         {},
         [](CommandRun& r) {
             OvTestDialogStep on([](QDialog& dialog) {
                 ov_test_type(dialog, "fromField", "Shop");
                 ov_test_type(dialog, "toField", "Groceries");
                 ov_test_press(dialog, "okButton");
             });
             r.trigger("actionTransactionBulkEdit");
         },
         "Bulk Edit"},
        {"clear, undo, redo, undo",
         false,
         {&Ids::show},
         [](CommandRun& r) {
             for (const char* action : {"actionClear", "actionUndo", "actionRedo", "actionUndo"})
                 r.trigger(action);
         },
         "Clear Transaction"},
        // The user picks another row while the question is open; what was selected goes.
        {"a row picked behind the question",
         false,
         {&Ids::show},
         [](CommandRun& r) {
             OvTestDialogDriver driver;
             driver.arm(QStringLiteral("Delete Transaction"),
                        [&r](QDialog*) { r.select({r.ids.fee}); }, {QStringLiteral("Yes")});
             r.trigger("actionDelete");
             r.note_boxes(driver);
         },
         "Delete transaction"},
        {"clear from the list's menu",
         false,
         {&Ids::show},
         [](CommandRun& r) { from_context_menu(r, r.ids.show, "Clear"); },
         "Clear Transaction"},
    };
    int files = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string outcomes[2];
        for (const From from : {From::MainWindow, From::StatementWindow}) {
            const bool main = from == From::MainWindow;
            SCOPED_TRACE(main ? "main window" : "statement window");
            CommandRun run = open(from, c.budget, "case" + std::to_string(++files) + ".ovf");
            if (!c.selected.empty()) {
                std::vector<int> rows;
                for (int Ids::*id : c.selected)
                    rows.push_back(run.ids.*id);
                run.select(rows);
            }
            // The changes are made later than the file.
            set_now(kNow + 60);
            c.command(run);
            set_now(kNow);
            outcomes[main ? 0 : 1] = outcome(run);
            const std::vector<std::string> written = steps();
            ASSERT_FALSE(written.empty());
            EXPECT_EQ(c.step, written.back());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_EQ(outcomes[0], outcomes[1]);
        EXPECT_EQ(std::string::npos, outcomes[0].find("image stayed")) << outcomes[0];
    }
    EXPECT_TRUE(shown_errors().empty());
}

} // namespace

} // namespace Orvalin

#include "ovtestfinancemain.h"

#include "financelistqt.h"
#include "financemoney.h"
#include "ovtestfinancelist.h"

#include "ovmainwindowqt.h"
#include "ovqueryid.h"
#include "ovqueryresultqt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMetaObject>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

namespace {

const QString kTotal = QStringLiteral("TOTAL");

using Strings = std::vector<std::string>;

// What the question answered when the first event of the type reached the window or a widget
// in it, from the watch's making on.
class FirstEvent : public QObject
{
public:
    FirstEvent(const QWidget& window, QEvent::Type type, std::function<bool()> question)
        : m_window(&window), m_type(type), m_question(std::move(question))
    {
        qApp->installEventFilter(this);
    }
    ~FirstEvent() override { qApp->removeEventFilter(this); }

    bool came = false;
    bool answer = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!came && event->type() == m_type && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            came = true;
            answer = m_question();
        }
        return false;
    }

private:
    const QWidget* m_window;
    QEvent::Type m_type;
    std::function<bool()> m_question;
};

// What the question answered at the window's first paint.
class FirstPaint : public FirstEvent
{
public:
    FirstPaint(const QWidget& window, std::function<bool()> question)
        : FirstEvent(window, QEvent::Paint, std::move(question))
    {
    }
};

class FinanceMainLists : public FinanceMainFixture
{
protected:
    // The file saved, closed and opened again, its records not yet read, in a new window shown.
    void show_reopened()
    {
        ASSERT_EQ(OvErrC_ok, m_file_db.save()) << m_echo.str();
        m_window.reset();
        ASSERT_EQ(OvErrC_ok, m_file_db.close()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, m_file_db.open_file(m_file, false, std::string(), true, true, true,
                                                 std::string(), true))
            << m_echo.str();
        m_window = std::make_unique<FinanceMainQt>(&m_file_db);
        ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    }

    // An action's enabled state and tool tip, which equals its status tip.
    std::pair<bool, std::string> state(const char* name)
    {
        QAction* a = action(name);
        EXPECT_EQ(a->toolTip(), a->statusTip()) << name;
        return {a->isEnabled(), ov_from_qstring(a->toolTip())};
    }

    void set_view(const char* name, bool checked)
    {
        action(name)->setChecked(checked);
        ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    }

    Transaction* transaction(int id) { return m_file_db.get_transaction(id); }

    // A further transaction, committed, and the window refreshed.
    int add(char type, double amount, int first, int second, int day, const char* text)
    {
        const int id =
            add_transaction(type, amount, first, second, date(2013, 1, day), text, "", &m_file_db)
                ->get_id();
        EXPECT_EQ(OvErrC_ok, m_file_db.commit("Add")) << m_echo.str();
        EXPECT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
        return id;
    }
};

// The dialogs' words are counted once the window has shown the file and followed once it has
// shown a change, so that the next dialog reads no transaction before it opens.
TEST_F(FinanceMainLists, WordsAreReadyOnceTheWindowShowedTheFileOrAChange)
{
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_file_db.is_word_index_current());
    add('E', 5, m_cheque, m_food, 3, "Groceries");
    EXPECT_FALSE(m_file_db.is_word_index_current());
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_file_db.is_word_index_current());
    std::vector<std::string> words;
    m_file_db.get_description_list(words);
    EXPECT_NE(words.end(), std::find(words.begin(), words.end(), "Groceries"));
}

// The words are counted after the window has painted the change: at a million transactions a
// count takes half a second, which the lists on the screen must not wait for.
TEST_F(FinanceMainLists, TheWindowPaintsAChangeBeforeItsWordsAreCounted)
{
    window().show();
    // The window shown paints first.
    for (int pass = 0; pass < 10 && !m_file_db.is_word_index_current(); ++pass)
        QCoreApplication::processEvents();
    ASSERT_TRUE(m_file_db.is_word_index_current());
    FirstPaint watch(window(), [this] { return m_file_db.is_word_index_current(); });
    add('E', 5, m_cheque, m_food, 3, "Groceries");
    QCoreApplication::processEvents();
    EXPECT_TRUE(watch.came);
    EXPECT_FALSE(watch.answer);
    EXPECT_TRUE(m_file_db.is_word_index_current());
}

// A large file's words are counted in parts, each in its own pass of the event loop: input that
// comes meanwhile waits for one part, not for every transaction.
TEST_F(FinanceMainLists, ALargeFilesWordsAreCountedInPartsBetweenTheEvents)
{
    QCoreApplication::processEvents();
    for (int i = 0; i < 60000; ++i)
        add_transaction('I', 1, -1, -1, date(2013, 1, 1), ("Text " + std::to_string(i)).c_str(), "",
                        &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Add")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    int passes = 0;
    while (!m_file_db.is_word_index_current() && passes < 100) {
        QCoreApplication::processEvents();
        ++passes;
    }
    EXPECT_TRUE(m_file_db.is_word_index_current());
    // The transactions and their texts, some 25,000 at a time.
    EXPECT_GE(passes, 4);
    std::vector<std::string> words;
    m_file_db.get_description_list(words);
    EXPECT_EQ(60000 + 3, static_cast<int>(words.size())) << "with the fixture's three";
}

// A large file's window shows the balances of one quick pass and reads its records in parts, each
// in its own pass of the event loop after the first screen; an account chosen and a change made
// before the last part show what the records give once read.
TEST_F(FinanceMainLists, ALargeFilesRecordsAreReadInPartsAfterTheFirstScreen)
{
    const int big = add_account("Main", false, &m_file_db)->get_id();
    for (int i = 0; i < 60000; ++i)
        add_transaction('E', 0.1 * (1 + i % 7), big, m_food, date(2013, 1, 1 + i % 28), "Many", "",
                        &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Add")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, m_file_db.save()) << m_echo.str();
    OvMoneySum spent;
    for (int i = 0; i < 60000; ++i)
        spent.add(-0.1 * (1 + i % 7));
    const std::string mainBalance = "$" + ov_money_to_text(spent.value()) + "  ";
    const auto reopen = [&] {
        m_window.reset();
        ASSERT_EQ(OvErrC_ok, m_file_db.close()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, m_file_db.open_file(m_file, false, std::string(), true, true, true,
                                                 std::string(), true))
            << m_echo.str();
        make_window();
        EXPECT_FALSE(m_file_db.is_record_index_current());
        EXPECT_EQ((Strings{"Main", mainBalance}), texts("accountList", big));
        EXPECT_EQ((Strings{"Cheque", "$50.00  "}), texts("accountList", m_cheque));
    };
    reopen();
    int passes = 0;
    while (!m_file_db.is_record_index_current() && passes < 100) {
        QCoreApplication::processEvents();
        ++passes;
    }
    EXPECT_TRUE(m_file_db.is_record_index_current());
    // The transactions, then their entries joined.
    EXPECT_GE(passes, 2);
    EXPECT_EQ((Strings{"Main", mainBalance}), texts("accountList", big));

    reopen();
    select("accountList", {m_cheque});
    // The carried-over row and two.
    EXPECT_EQ(3u, ids("transactionList").size());
    EXPECT_EQ("$50.00", ov_from_qstring(field("balanceField")));
    reopen();
    add('E', 5, m_cheque, m_food, 3, "Groceries");
    EXPECT_EQ((Strings{"Cheque", "$45.00  "}), texts("accountList", m_cheque));
    select("accountList", {m_cheque});
    EXPECT_EQ(4u, ids("transactionList").size());
    EXPECT_EQ("$45.00", ov_from_qstring(field("balanceField")));
}

// After the start, while no record is listed, the summary series of the two records the most
// transactions name are made ahead, the second's too: the first select of either finds its
// series made.
TEST_F(FinanceMainLists, TheTwoLargestRecordsSeriesAreMadeBeforeTheirFirstSelect)
{
    const int big = add_account("Big", false, &m_file_db)->get_id();
    const int next = add_account("Next", false, &m_file_db)->get_id();
    for (int i = 0; i < 13; ++i)
        add_transaction('E', 1 + i, i % 2 == 0 ? big : next, -1, date(2013, 1, 1 + i), "Many", "",
                        &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Add")) << m_echo.str();
    ASSERT_EQ((std::vector<std::pair<int, std::size_t>>{{big, 7}, {next, 6}}),
              m_file_db.get_largest_records(2));
    make_window();
    for (int passes = 0; passes < 20; ++passes)
        QCoreApplication::processEvents();
    EXPECT_TRUE(m_file_db.is_summary_prepared(big));
    EXPECT_TRUE(m_file_db.is_summary_prepared(next));
    EXPECT_FALSE(m_file_db.is_summary_prepared(m_cheque));
}

// Going back to the list shown before shows the items it had; a booking made meanwhile in it
// shows on the way back. Each time the rows are what a window filled afresh shows.
TEST_F(FinanceMainLists, TheListShownBeforeComesBackWithItsItemsAndTheChangesSince)
{
    const auto items = [this] {
        std::set<const QTreeWidgetItem*> shown;
        QTreeWidget* transactions = list("transactionList");
        for (int i = 0; i < transactions->topLevelItemCount(); ++i)
            shown.insert(transactions->topLevelItem(i));
        return shown;
    };
    const auto fresh = [this](int account) {
        FinanceMainQt other(&m_file_db);
        EXPECT_EQ(OvErrC_ok, other.refresh()) << m_echo.str();
        QTreeWidget* accounts = ov_test_own_child<QTreeWidget>(other, "accountList");
        for (int i = 0; i < accounts->topLevelItemCount(); ++i)
            if (accounts->topLevelItem(i)->data(0, Qt::UserRole).toInt() == account)
                accounts->setCurrentItem(accounts->topLevelItem(i));
        const QTreeWidget& transactions = *ov_test_own_child<QTreeWidget>(other, "transactionList");
        return std::make_pair(ov_test_list_rows(transactions), ov_test_column_widths(transactions));
    };
    const auto shown = [this] {
        return std::make_pair(ov_test_list_rows(*list("transactionList")),
                              ov_test_column_widths(*list("transactionList")));
    };
    // The work after the start makes the items.
    for (int passes = 0; passes < 20; ++passes)
        QCoreApplication::processEvents();
    // The cells measured again: those of rows written since.
    OvTestCountingDelegate counting;
    list("transactionList")->setItemDelegate(&counting);
    select("accountList", {m_cheque});
    const std::set<const QTreeWidgetItem*> cheque = items();
    const auto chequeTexts = shown();
    EXPECT_EQ(fresh(m_cheque), chequeTexts);
    select("budgetList", {m_food});
    counting.m_measured = 0;
    select("accountList", {m_cheque});
    // Only the row the view measures the rows' one height on.
    EXPECT_LE(counting.m_measured, FinanceListItem::kColumnCount);
    EXPECT_EQ(cheque, items());
    EXPECT_EQ(chequeTexts, shown());
    select("budgetList", {m_food});
    add('E', 5, m_cheque, m_food, 3, "Groceries");
    select("accountList", {m_cheque});
    EXPECT_EQ(fresh(m_cheque), shown());
    EXPECT_NE(chequeTexts, shown());
    list("transactionList")->setItemDelegate(nullptr);
}

// A file opened and shown paints its lists before its records are read: on a large file the
// reading takes a third of a second, which the first screen must not wait for.
TEST_F(FinanceMainLists, TheFirstScreenIsPaintedBeforeTheRecordsAreRead)
{
    ASSERT_NO_FATAL_FAILURE(show_reopened());
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    FirstPaint watch(window(), [this] { return m_file_db.is_record_index_current(); });
    for (int pass = 0; pass < 10 && !m_file_db.is_record_index_current(); ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(watch.came);
    EXPECT_FALSE(watch.answer);
    EXPECT_TRUE(m_file_db.is_record_index_current());
    EXPECT_EQ((Strings{"Cheque", "$50.00  "}), texts("accountList", m_cheque));
}

// The records are read after a recalculation's closing message has gone, not meanwhile: a part
// of the reading would hold the message's time-out, at the start the last change on the screen.
TEST_F(FinanceMainLists, TheRecordsAreReadAfterTheRecalculationsMessage)
{
    ASSERT_NO_FATAL_FAILURE(show_reopened());
    ASSERT_EQ(OvErrC_ok, window().recalc()) << m_echo.str();
    QStatusBar* bar = window().statusBar();
    ASSERT_TRUE(window().shows_recalculated());
    // Held by the test, not by the clock: the same text without a time-out.
    bar->showMessage(bar->currentMessage());
    for (int pass = 0; pass < 10; ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(window().shows_recalculated());
    EXPECT_FALSE(m_file_db.is_record_index_current()) << "read while the message showed";
    bar->clearMessage();
    EXPECT_FALSE(window().shows_recalculated());
    for (int pass = 0; pass < 10 && !m_file_db.is_record_index_current(); ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(m_file_db.is_record_index_current());
    EXPECT_EQ((Strings{"Cheque", "$50.00  "}), texts("accountList", m_cheque));
}

// A window asks the window system to show it before it reads its first screen, a large file's
// quick pass over every transaction: the window manager frames and places it meanwhile. The
// lists are filled before any event is handled, so that its first paint shows their balances.
TEST_F(FinanceMainLists, AWindowIsShownBeforeItsFirstScreenIsRead)
{
    m_window = std::make_unique<FinanceMainQt>(&m_file_db);
    const auto filled = [this] {
        return ids("accountList") == std::vector<int>{m_cheque, total_id()} &&
               ids("budgetList") == std::vector<int>{m_food, m_rent, total_id()};
    };
    FirstEvent shown(window(), QEvent::Show, [this] {
        return window().findChild<QTreeWidget*>("accountList")->topLevelItemCount() == 0 &&
               window().findChild<QTreeWidget*>("budgetList")->topLevelItemCount() == 0;
    });
    FirstPaint painted(window(), filled);
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    EXPECT_TRUE(shown.came);
    EXPECT_TRUE(shown.answer) << "the lists were filled before the window was shown";
    EXPECT_FALSE(painted.came) << "painted before the lists were filled";
    EXPECT_TRUE(filled());
    for (int pass = 0; pass < 10 && !painted.came; ++pass)
        QCoreApplication::processEvents();
    EXPECT_TRUE(painted.came);
    EXPECT_TRUE(painted.answer) << "the first paint showed the lists unfilled";
}

// A window shown has its account and budget lists filled when the show returns, so that its
// first paint shows no empty pane; the refresh after the show keeps them.
TEST_F(FinanceMainLists, AWindowShownShowsItsListsFilled)
{
    m_window = std::make_unique<FinanceMainQt>(&m_file_db);
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    EXPECT_EQ((Strings{"Cheque", "$50.00  "}), texts("accountList", m_cheque));
    EXPECT_EQ((Strings{"Rent", "$-30.00  "}), texts("budgetList", m_rent));
    QTreeWidgetItem* const shown = row("accountList", m_cheque);
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    EXPECT_EQ(shown, row("accountList", m_cheque)) << "not filled again";
    EXPECT_EQ((std::vector<int>{m_food, m_rent, total_id()}), ids("budgetList"));
    // The focus that comes with the window marks no row that is not the selection.
    for (const char* name : {"accountList", "budgetList"}) {
        auto* list = window().findChild<QTreeWidget*>(name);
        QFocusEvent arrived(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(list, &arrived);
        EXPECT_EQ(nullptr, list->currentItem()) << name;
        EXPECT_TRUE(list->selectedItems().isEmpty()) << name;
    }
}

TEST_F(FinanceMainLists, AccountAndBudgetRowsWithTheirTotals)
{
    EXPECT_EQ((std::vector<int>{m_cheque, total_id()}), ids("accountList"));
    EXPECT_EQ((Strings{"Cheque", "$50.00  "}), texts("accountList", m_cheque));
    // The hidden closed account still counts.
    EXPECT_EQ(kTotal, row("accountList", total_id())->text(0));
    EXPECT_EQ("$70.00  ", texts("accountList", total_id())[1]);
    EXPECT_EQ(Qt::AlignRight | Qt::AlignVCenter, row("accountList", m_cheque)->textAlignment(1));
    EXPECT_EQ((std::vector<int>{m_food, m_rent, total_id()}), ids("budgetList"));
    EXPECT_EQ((Strings{"Rent", "$-30.00  "}), texts("budgetList", m_rent));
    EXPECT_EQ("$70.00  ", texts("budgetList", total_id())[1]);

    set_view("actionViewAllAccounts", true);
    EXPECT_EQ((std::vector<int>{m_cheque, m_savings, total_id()}), ids("accountList"));
    EXPECT_EQ((Strings{"Savings", "$20.00 X"}), texts("accountList", m_savings));
    EXPECT_EQ("$70.00  ", texts("accountList", total_id())[1]);
}

TEST_F(FinanceMainLists, TotalStaysLastBesideAccentedNamesAndInEitherOrder)
{
    const int accented = add_account("\xc3\x89mile", false, &m_file_db)->get_id();
    const int last = add_account("Zed", false, &m_file_db)->get_id();
    const int tilde = add_account("~Cash", false, &m_file_db)->get_id();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    const std::vector<int> rows = ids("accountList");
    ASSERT_EQ(5u, rows.size());
    EXPECT_EQ(total_id(), rows.back());
    EXPECT_EQ(kTotal, row("accountList", total_id())->text(0));
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), tilde));
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), accented));
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), last));
    // The user sorts by a header: TOTAL stays at the bottom.
    for (const int column : {0, 1}) {
        for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            list("accountList")->sortItems(column, order);
            EXPECT_EQ(total_id(), ids("accountList").back()) << column << " " << order;
        }
    }
}

TEST_F(FinanceMainLists, SelectingTotalEmptiesTheTransactions)
{
    select("accountList", {m_cheque});
    EXPECT_EQ("$50.00", ov_from_qstring(field("balanceField")));
    EXPECT_EQ(3u, ids("transactionList").size());
    select("accountList", {total_id()});
    EXPECT_TRUE(ids("transactionList").empty());
    EXPECT_EQ("$0.00", ov_from_qstring(field("balanceField")));
    EXPECT_EQ("$0.00", ov_from_qstring(field("clearedField")));
    EXPECT_EQ(std::make_pair(false, std::string("Edit the selected account details - Unavailable: "
                                                "You need to select an account to edit.")),
              state("actionEdit"));
    EXPECT_EQ("No account selected",
              state("actionAccountClose")
                  .second.substr(state("actionAccountClose").second.rfind(": ") + 2));
    // With neither selected, no balance of the earlier selection stays.
    select("accountList", {m_cheque});
    list("accountList")->clearSelection();
    EXPECT_TRUE(ids("transactionList").empty());
    EXPECT_TRUE(field("balanceField").isEmpty());
    EXPECT_TRUE(field("clearedField").isEmpty());
}

TEST_F(FinanceMainLists, TransactionRowsForEachSide)
{
    select("accountList", {m_cheque});
    // Oldest first, the Locked transfer only in the carried-over balance.
    EXPECT_EQ((std::vector<int>{-2, m_income, m_expense}), ids("transactionList"));
    EXPECT_EQ((Strings{"", "Balance Carried Over", "", "", "$-20.00"}),
              texts("transactionList", -2, 1));
    EXPECT_EQ((Strings{"06-Jan-2013", "Pay - Employer", "", "$100.00", "$80.00"}),
              texts("transactionList", m_income, 1));
    EXPECT_EQ((Strings{"11-Jan-2013", "Shop - Grocer", "$30.00", "", "$50.00"}),
              texts("transactionList", m_expense, 1));
    EXPECT_EQ("$50.00", ov_from_qstring(field("balanceField")));
    EXPECT_EQ("$-50.00", ov_from_qstring(field("clearedField")));
    EXPECT_FALSE(row("transactionList", m_expense)->icon(0).isNull());
    for (const int column : {3, 4, 5})
        EXPECT_EQ(Qt::AlignRight | Qt::AlignVCenter,
                  row("transactionList", m_income)->textAlignment(column));

    set_view("actionNewestFirst", true);
    EXPECT_EQ((std::vector<int>{m_expense, m_income, -2}), ids("transactionList"));
    set_view("actionAllTransactions", true);
    EXPECT_EQ((std::vector<int>{m_transfer, m_expense, m_income}), ids("transactionList"));
    EXPECT_EQ((Strings{"16-Jan-2013", "Save", "$20.00", "", "$50.00"}),
              texts("transactionList", m_transfer, 1));
    EXPECT_EQ("$100.00", texts("transactionList", m_income, 1)[4]);

    // The receiving account lists the transfer under Credit.
    set_view("actionViewAllAccounts", true);
    select("accountList", {m_savings});
    EXPECT_EQ((Strings{"16-Jan-2013", "Save", "", "$20.00", "$20.00"}),
              texts("transactionList", m_transfer, 1));
    // A budget lists its sides the same way.
    select("budgetList", {m_rent});
    EXPECT_EQ((Strings{"11-Jan-2013", "Shop - Grocer", "$30.00", "", "$-30.00"}),
              texts("transactionList", m_expense, 1));
    EXPECT_EQ("$-30.00", ov_from_qstring(field("balanceField")));
}

TEST_F(FinanceMainLists, ANegativeAmountShowsInTheOtherColumn)
{
    const int refund = add('I', -15, m_cheque, m_food, 1, "Back");
    const int returned = add('E', -5, m_cheque, m_rent, 2, "Return");
    select("accountList", {m_cheque});
    EXPECT_EQ((Strings{"Back", "$-15.00", "", "$35.00"}), texts("transactionList", refund, 2));
    EXPECT_EQ((Strings{"Return", "", "$-5.00", "$40.00"}), texts("transactionList", returned, 2));
}

TEST_F(FinanceMainLists, SelectionSurvivesARefreshAndAnUndo)
{
    select("accountList", {m_cheque});
    select("transactionList", {m_income, m_expense});
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    EXPECT_EQ((std::vector<int>{m_income, m_expense}), selected("transactionList"));
    transaction(m_income)->set_description("Salary");
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Rename")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, m_file_db.undo()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    EXPECT_EQ("Pay - Employer", texts("transactionList", m_income, 2)[0]);
    EXPECT_EQ((std::vector<int>{m_income, m_expense}), selected("transactionList"));
    EXPECT_EQ((std::vector<int>{m_cheque}), selected("accountList"));
}

TEST_F(FinanceMainLists, ActionTipsFollowTheList)
{
    const std::string marker = OvMainWindowQt::kUnavailableMarker;
    const struct {
        const char* what;
        const char* action;
        bool enabled;
        std::string tip;
    } cases[] = {
        {"account", "actionDelete", false,
         "Delete the selected account" + marker + "The account must have no transactions."},
        {"account", "actionEdit", true, "Edit the selected account details"},
        {"account", "actionClear", false,
         "Clear the selected transaction." + marker + "Select a transaction to clear"},
        {"account", "actionBalance", true,
         "Mark this account as balanced (and lock all cleared transactions)"},
        {"budget", "actionDelete", false,
         "Delete the selected budget" + marker + "The budget must have no transactions."},
        {"budget", "actionEdit", true, "Edit the selected budget details"},
        {"budget", "actionClear", false,
         "Clear the selected transaction." + marker + "Select a transaction to clear"},
        {"budget", "actionBalance", true,
         "Mark this budget as balanced (and lock all cleared transactions)"},
        {"transaction", "actionDelete", false,
         "Delete the selected transaction" + marker +
             "You cannot delete a transaction that is cleared."},
        {"transaction", "actionEdit", true, "Edit the selected transaction details"},
        {"transaction", "actionClear", true, "Clear the selected transaction."},
        {"transaction", "actionBalance", true,
         "Mark this account as balanced (and lock all cleared transactions)"},
        {"nothing", "actionDelete", false,
         "Delete the selected account, budget or transaction." + marker +
             "Selected a transaction to delete"},
        {"nothing", "actionEdit", false,
         "Edit the selected account, budget or transaction." + marker +
             "Selected a transaction to edit"},
        {"nothing", "actionClear", false,
         "Clear the selected transaction." + marker + "Select a transaction to clear"},
        {"nothing", "actionBalance", false,
         "Record the account or budget as being balanced." + marker +
             "Selected an account to balance."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.action);
        make_window();
        const std::string what = c.what;
        if (what == "account") {
            select("accountList", {m_cheque});
        } else if (what == "budget") {
            select("budgetList", {m_food});
        } else if (what == "transaction") {
            select("accountList", {m_cheque});
            select("transactionList", {m_expense});
        }
        EXPECT_EQ(std::make_pair(c.enabled, c.tip), state(c.action));
    }
    // A new transaction may go; the reason goes with the selection.
    select("accountList", {m_cheque});
    select("transactionList", {m_income});
    EXPECT_EQ(std::make_pair(true, std::string("Delete the selected transaction")),
              state("actionDelete"));
    EXPECT_EQ(
        std::make_pair(true, std::string("Move the selected transactions to different account")),
        state("actionMoveAccount"));
}

TEST_F(FinanceMainLists, WithoutAFileTheFileActionsAreUnavailable)
{
    FinanceDB empty;
    m_window = std::make_unique<FinanceMainQt>(&empty);
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    const char* const unavailable[] = {
        "actionFileSave",
        "actionFileDBSettings",
        "actionExportSummary",
        "actionEdit",
        "actionDelete",
        "actionUndo",
        "actionRedo",
        "actionFind",
        "actionAccountCreate",
        "actionAccountClose",
        "actionBudgetCreate",
        "actionBudgetClose",
        "actionTransactionIncome",
        "actionTransactionExpense",
        "actionTransactionAccount",
        "actionTransactionBudget",
        "actionTransactionBulkEdit",
        "actionMoveAccount",
        "actionClear",
        "actionUnClear",
        "actionBalance",
        "actionStatement",
    };
    for (const char* name : unavailable) {
        const bool enabled = action(name)->isEnabled();
        const std::string tip = ov_from_qstring(action(name)->statusTip());
        EXPECT_FALSE(enabled) << name;
        EXPECT_EQ(std::string(OvMainWindowQt::kUnavailableMarker) + "No file is loaded.",
                  tip.substr(tip.find(OvMainWindowQt::kUnavailableMarker)))
            << name;
    }
    for (const char* name : {"actionFileNew", "actionFileOpen", "actionFileClose", "actionFileQuit",
                             "actionHelpAbout", "actionManual", "actionViewAllAccounts",
                             "actionViewAllBudgets", "actionAllTransactions", "actionNewestFirst"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    // Neither the shortcuts nor a stale action reach a commit or a save.
    for (const char* name : unavailable)
        if (!action(name)->shortcut().isEmpty())
            QTest::keySequence(&window(), action(name)->shortcut());
    widget<QLineEdit>("searchField")->setText(QStringLiteral("Pay"));
    for (const char* slot : {"on_actionDelete_triggered", "on_actionClear_triggered",
                             "on_actionUnClear_triggered", "on_actionMoveAccount_triggered",
                             "on_actionFind_triggered", "on_actionExportSummary_triggered"})
        EXPECT_TRUE(QMetaObject::invokeMethod(&window(), slot)) << slot;
    EXPECT_TRUE(shown_errors().empty());
    m_window.reset();
}

TEST_F(FinanceMainLists, ClearingTwoRowsIsOneUndoStep)
{
    const int second = add('E', 5, m_cheque, m_rent, 1, "Stamp");
    select("accountList", {m_cheque});
    select("transactionList", {m_income, second});
    const size_t before = steps().size();
    action("actionClear")->trigger();
    EXPECT_EQ(Transaction::Cleared, transaction(m_income)->get_state(m_cheque));
    EXPECT_EQ(Transaction::Cleared, transaction(second)->get_state(m_cheque));
    // The budget sides are not the listed ones.
    EXPECT_EQ(Transaction::New, transaction(m_income)->get_state(m_food));
    const std::vector<std::string> after = steps();
    ASSERT_EQ(before + 1, after.size());
    EXPECT_EQ("Clear Transaction", after.back());
    EXPECT_FALSE(row("transactionList", m_income)->icon(0).isNull());

    action("actionUnClear")->trigger();
    EXPECT_EQ(Transaction::New, transaction(m_income)->get_state(m_cheque));
    EXPECT_EQ("UnClear Transaction", steps().back());
    ASSERT_EQ(OvErrC_ok, m_file_db.undo()) << m_echo.str();
    EXPECT_EQ(Transaction::Cleared, m_file_db.get_transaction(second)->get_state(m_cheque));
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(FinanceMainLists, ClearLeavesTheLockedSideOfATransferToItself)
{
    Transaction* self =
        add_transaction('A', 7, m_cheque, m_savings, date(2013, 1, 3), "Self", "", &m_file_db);
    set_side(self, m_cheque, Transaction::Locked);
    // The receiving side now holds Cheque too, and is New.
    self->set_to_account(m_cheque);
    const int id = self->get_id();
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Self")) << m_echo.str();
    // A transaction whose first side is Locked is listed with all transactions.
    set_view("actionAllTransactions", true);
    select("accountList", {m_cheque});
    select("transactionList", {id});
    action("actionClear")->trigger();
    // The first side (from) stays Locked; the other one is Cleared.
    EXPECT_EQ(Transaction::Locked, transaction(id)->get_state(m_cheque));
    EXPECT_TRUE(transaction(id)->is_account_cleared(m_cheque));
    EXPECT_FALSE(transaction(id)->is_account_new(m_cheque));
}

TEST_F(FinanceMainLists, DeletingThreeRowsOfWhichOneIsClearedWarnsOnce)
{
    const int second = add('E', 5, m_cheque, m_rent, 1, "Stamp");
    select("accountList", {m_cheque});
    select("transactionList", {m_income, m_expense, second});
    {
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Delete Transaction"), {QStringLiteral("Yes")});
        driver.arm(QStringLiteral("Delete transaction"), {QStringLiteral("OK")});
        action("actionDelete")->trigger();
        ASSERT_EQ(2u, driver.seen().size());
        EXPECT_EQ("You cannot delete a transaction that is cleared.",
                  ov_from_qstring(driver.seen()[1].text));
    }
    EXPECT_EQ(nullptr, m_file_db.get_transaction(m_income));
    EXPECT_EQ(nullptr, m_file_db.get_transaction(second));
    EXPECT_NE(nullptr, m_file_db.get_transaction(m_expense));
    EXPECT_EQ((std::vector<int>{-2, m_expense}), ids("transactionList"));

    // Answering No deletes nothing.
    select("transactionList", {m_expense});
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Delete Transaction"), {QStringLiteral("No")});
    action("actionDelete")->trigger();
    EXPECT_NE(nullptr, m_file_db.get_transaction(m_expense));
}

// A list changed in place is painted as soon as the event loop turns: the scroll bars it shows
// then are those its layout keeps, not a guess the next layout takes back.
TEST_F(FinanceMainLists, AChangedNamedListIsPaintedWithTheScrollBarsOfItsLayout)
{
    const int unused = add_account("Spare", false, &m_file_db)->get_id();
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Spare")) << m_echo.str();
    window().resize(window().sizeHint().expandedTo(QSize(1240, 848)));
    window().show();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    QCoreApplication::processEvents();
    const auto bars = [this] {
        std::vector<int> shown;
        for (const char* name : {"accountList", "budgetList"}) {
            QTreeWidget* tree = list(name);
            shown.insert(shown.end(), {tree->verticalScrollBar()->isVisible(),
                                       tree->verticalScrollBar()->maximum(),
                                       tree->horizontalScrollBar()->isVisible(),
                                       tree->horizontalScrollBar()->maximum()});
        }
        return shown;
    };
    select("accountList", {unused});
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Delete Account"), {QStringLiteral("Yes")});
    for (const char* name : {"actionDelete", "actionUndo", "actionRedo", "actionUndo"}) {
        SCOPED_TRACE(name);
        action(name)->trigger();
        const std::vector<int> painted = bars();
        QCoreApplication::processEvents();
        EXPECT_EQ(bars(), painted);
    }
    EXPECT_NE(nullptr, m_file_db.get_account(unused));
}

TEST_F(FinanceMainLists, DeleteAnUnusedAccountAfterTheQuestion)
{
    const int unused = add_account("Spare", false, &m_file_db)->get_id();
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Spare")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    // An account still named by transactions is not deleted, whatever the action says.
    select("accountList", {m_cheque});
    QMetaObject::invokeMethod(&window(), "on_actionDelete_triggered");
    EXPECT_NE(nullptr, m_file_db.get_account(m_cheque));
    select("accountList", {unused});
    EXPECT_TRUE(state("actionDelete").first);
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Delete Account"), {QStringLiteral("Yes")});
    action("actionDelete")->trigger();
    EXPECT_EQ(nullptr, m_file_db.get_account(unused));
    EXPECT_EQ("Delete Account", steps().back());
    // Nothing is left to delete, and the button says so.
    EXPECT_FALSE(state("actionDelete").first);
}

TEST_F(FinanceMainLists, TransactionActionsFollowTheRowsTheListShowsSelected)
{
    select("accountList", {m_cheque});
    select("transactionList", {m_expense});
    for (const char* name : {"actionClear", "actionUnClear", "actionMoveAccount", "actionEdit"})
        EXPECT_TRUE(state(name).first) << name;
    // The balance locks the cleared expense, which the list then no longer shows.
    {
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Balance Account"), {QStringLiteral("Yes")});
        action("actionBalance")->trigger();
    }
    ASSERT_EQ(Transaction::Locked, transaction(m_expense)->get_state(m_cheque));
    ASSERT_EQ(nullptr, row("transactionList", m_expense));
    EXPECT_TRUE(list("transactionList")->selectedItems().isEmpty());
    for (const char* name :
         {"actionClear", "actionUnClear", "actionMoveAccount", "actionEdit", "actionDelete"})
        EXPECT_FALSE(state(name).first) << name;
    // Shown again, the row is selected again, and so are the actions.
    set_view("actionAllTransactions", true);
    EXPECT_EQ((std::vector<int>{m_expense}), selected("transactionList"));
    EXPECT_TRUE(state("actionEdit").first);
}

TEST_F(FinanceMainLists, MoveGoesToTheChosenOfTwoNamesakes)
{
    const int first = add_account("Twin", false, &m_file_db)->get_id();
    const int second = add_account("Twin", false, &m_file_db)->get_id();
    add_account("Alpha", true, &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Twins")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    select("accountList", {m_cheque});
    select("transactionList", {m_income});
    QStringList offered;
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Move Account"),
               [&](QDialog* dialog) {
                   auto* chooser = dialog->findChild<QComboBox*>();
                   ASSERT_NE(nullptr, chooser);
                   for (int i = 0; i < chooser->count(); ++i)
                       offered << chooser->itemText(i);
                   chooser->setCurrentIndex(1);
               },
               {QStringLiteral("OK")});
    action("actionMoveAccount")->trigger();
    // Neither the source nor the closed account is offered.
    EXPECT_EQ((QStringList{QStringLiteral("Twin"), QStringLiteral("Twin")}), offered);
    EXPECT_EQ(second, transaction(m_income)->get_to_account());
    EXPECT_NE(first, transaction(m_income)->get_to_account());
    EXPECT_EQ("Move Transaction", steps().back());
    EXPECT_EQ((std::vector<int>{-2, m_expense}), ids("transactionList"));
}

TEST_F(FinanceMainLists, FindWalksTheMatchesAndStartsAgain)
{
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    const int again = add('E', 5, m_cheque, m_food, 1, "Shop again");
    auto* search = widget<QLineEdit>("searchField");
    search->setText(QStringLiteral("Shop"));
    action("actionFind")->trigger();
    EXPECT_EQ((std::vector<int>{m_expense}), selected("transactionList"));
    EXPECT_EQ((std::vector<int>{m_cheque}), selected("accountList"));
    EXPECT_TRUE(action("actionAllTransactions")->isChecked());
    EXPECT_TRUE(action("actionViewAllAccounts")->isChecked());
    action("actionFind")->trigger();
    EXPECT_EQ((std::vector<int>{again}), selected("transactionList"));
    {
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Find"), {QStringLiteral("OK")});
        action("actionFind")->trigger();
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ("Could not find more instances.", ov_from_qstring(driver.seen()[0].text));
    }
    action("actionFind")->trigger();
    EXPECT_EQ((std::vector<int>{m_expense}), selected("transactionList"));

    search->setText(QStringLiteral("Nowhere"));
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Find"), {QStringLiteral("OK")});
    action("actionFind")->trigger();
    ASSERT_EQ(1u, driver.seen().size());
    EXPECT_EQ("Could not find text.", ov_from_qstring(driver.seen()[0].text));
}

TEST_F(FinanceMainLists, AListBehindAModalBoxDoesNotRunInsideTheCommand)
{
    select("accountList", {m_cheque});
    select("transactionList", {m_income});
    OvTestDialogDriver driver;
    // While the question is open, the user picks a budget in the list behind it.
    driver.arm(QStringLiteral("Delete Transaction"),
               [&](QDialog*) { select("budgetList", {m_food}); }, {QStringLiteral("No")});
    action("actionDelete")->trigger();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    EXPECT_EQ((std::vector<int>{m_cheque}), selected("accountList"));
    EXPECT_TRUE(selected("budgetList").empty());
    EXPECT_EQ((std::vector<int>{-2, m_income, m_expense}), ids("transactionList"));
}

TEST_F(FinanceMainLists, TheTabChangeSetsCumulativeByTheSide)
{
    auto* cumulative = widget<QCheckBox>("cumulativeCheckBox");
    select("budgetList", {m_food});
    EXPECT_FALSE(cumulative->isChecked());
    select("accountList", {m_cheque});
    EXPECT_TRUE(cumulative->isChecked());
    list("accountList")->clearSelection();
    widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
    EXPECT_FALSE(cumulative->isChecked());
    EXPECT_TRUE(shown_errors().empty());
}

// Selects the row of the id in a list of the window as a click does.
void click_row(QWidget& window, const char* name, const std::vector<int>& ids)
{
    auto* list = ov_test_own_child<QTreeWidget>(window, name);
    ASSERT_NE(nullptr, list) << name;
    list->clearSelection();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const int id = item->data(0, Qt::UserRole).toInt();
        if (!ids.empty() && id == ids.front())
            list->setCurrentItem(item);
        if (std::find(ids.begin(), ids.end(), id) != ids.end())
            item->setSelected(true);
    }
}

// After every kind of change the transaction list shows what a list filled anew shows, in a
// window made after the change with the same account, rows and View choices selected.
TEST_F(FinanceMainLists, RowsAfterEachChangeAreThoseOfAListFilledAnew)
{
    // More rows than are written in place, so that both ways of writing them are taken.
    const std::vector<int> added = add_many_rows(m_cheque, m_food, &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Rows")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    select("accountList", {m_cheque});
    select("transactionList", {added[70], added[71]});
    const auto commit = [&](const char* name) {
        return [this, name] { ASSERT_EQ(OvErrC_ok, m_file_db.commit(name)) << m_echo.str(); };
    };
    const auto add_at = [&](int year, int month) {
        add_transaction('E', 7.5, m_cheque, m_food, date(year, month, 3), "New", "", &m_file_db);
    };
    const struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"new, the newest", [&] { add_at(2016, 0), commit("New")(); }},
        {"new, among the others", [&] { add_at(2014, 2), commit("New")(); }},
        {"amount of the oldest",
         [&] { transaction(added[0])->set_amount(99), commit("Amount")(); }},
        {"date moved",
         [&] { transaction(added[5])->set_time(date(2015, 5, 1)), commit("Date")(); }},
        {"cleared",
         [&] {
             transaction(added[10])->set_state(m_cheque, Transaction::Cleared, false);
             commit("Clear")();
         }},
        {"deleted", [&] { ASSERT_EQ(OvErrC_ok, m_file_db.delete_object(added[20], "Delete")); }},
        {"undo", [&] { ASSERT_EQ(OvErrC_ok, m_file_db.undo()) << m_echo.str(); }},
        {"undo again", [&] { ASSERT_EQ(OvErrC_ok, m_file_db.undo()) << m_echo.str(); }},
        {"redo", [&] { ASSERT_EQ(OvErrC_ok, m_file_db.redo()) << m_echo.str(); }},
        {"a selected row deleted",
         [&] { ASSERT_EQ(OvErrC_ok, m_file_db.delete_object(added[70], "Delete")); }},
        {"newest first", [&] { action("actionNewestFirst")->setChecked(true); }},
        {"new, newest first", [&] { add_at(2014, 4), commit("New")(); }},
        {"locked shown", [&] { action("actionAllTransactions")->setChecked(true); }},
        {"amount, locked shown",
         [&] { transaction(added[1])->set_amount(-3), commit("Amount")(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
        FinanceMainQt fresh(&m_file_db);
        for (const char* view : {"actionNewestFirst", "actionAllTransactions"})
            ov_test_own_child<QAction>(fresh, view)->setChecked(action(view)->isChecked());
        ASSERT_EQ(OvErrC_ok, fresh.refresh()) << m_echo.str();
        click_row(fresh, "accountList", {m_cheque});
        click_row(fresh, "transactionList", selected("transactionList"));
        EXPECT_EQ(ov_test_list_rows(*ov_test_own_child<QTreeWidget>(fresh, "transactionList")),
                  ov_test_list_rows(*list("transactionList")));
        EXPECT_EQ(ov_test_own_child<QLineEdit>(fresh, "balanceField")->text(),
                  field("balanceField"));
    }
    EXPECT_EQ(std::vector<int>{added[71]}, selected("transactionList"));
}

} // namespace

} // namespace Orvalin

namespace Orvalin {

// After each kind of change the window was refreshed before, the Cheque account's Balance and
// Cleared fields, its row in the account list and its transactions show what a pass over every
// transaction of the file gives now.
TEST_F(FinanceMainLists, EveryKindOfChangeShowsAsAPassOverTheTransactions)
{
    const auto scan = [&](int minState, int maxState, std::vector<int>* listed) {
        OvMoneySum sum;
        std::vector<const Transaction*> held;
        for (int i = 0; i < m_file_db.get_transaction_count(); ++i) {
            const Transaction* t = m_file_db.get_transaction_at(i);
            const bool from = t->get_from_account() == m_cheque;
            const bool to = t->get_to_account() == m_cheque;
            if ((from || to) && t->get_state(m_cheque) <= maxState)
                held.push_back(t);
            if (t->get_state(m_cheque) < minState)
                continue;
            if (from)
                sum.add(-t->get_amount());
            if (to)
                sum.add(t->get_amount());
        }
        std::stable_sort(held.begin(), held.end(), &Transaction::earlier_time);
        if (listed) {
            // The carried-over row first.
            *listed = {-2};
            for (const Transaction* t : held)
                listed->push_back(t->get_id());
        }
        return QString::fromStdString("$" + ov_money_to_text(sum.value()));
    };
    const auto add = [&] {
        Transaction* t = nullptr;
        if (ov_err_is_error(m_file_db.create_transaction(t, Transaction::Expense)))
            return int(OvErrC_Error);
        t->set_from_account(m_cheque);
        t->set_from_budget(m_food);
        t->set_amount(7.5);
        t->set_time(date(2013, 0, 12));
        return m_file_db.commit("New Expense");
    };
    const struct {
        const char* what;
        std::function<int()> act;
    } changes[] = {
        {"amount edited",
         [&] {
             transaction(m_income)->set_amount(150);
             return m_file_db.commit("Edit");
         }},
        {"undo of the edit", [&] { return m_file_db.undo(); }},
        {"redo of the edit", [&] { return m_file_db.redo(); }},
        {"moved to Savings",
         [&] {
             transaction(m_expense)->set_from_account(m_savings);
             return m_file_db.commit("Move");
         }},
        {"undo of the move", [&] { return m_file_db.undo(); }},
        {"new expense", add},
        {"undo of the new expense", [&] { return m_file_db.undo(); }},
        {"redo of the new expense", [&] { return m_file_db.redo(); }},
        {"deleted", [&] { return m_file_db.delete_object(m_income, "Delete"); }},
        {"undo of the delete", [&] { return m_file_db.undo(); }},
        {"rebuilt from the files", [&] { return m_file_db.reload(); }},
    };
    select("accountList", {m_cheque});
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        ASSERT_EQ(OvErrC_ok, change.act()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
        std::vector<int> listed;
        EXPECT_EQ(scan(Transaction::New, Transaction::Cleared, &listed), field("balanceField"));
        EXPECT_EQ(scan(Transaction::Cleared, Transaction::Cleared, nullptr), field("clearedField"));
        EXPECT_EQ(listed, ids("transactionList"));
        ASSERT_NE(nullptr, row("accountList", m_cheque));
        EXPECT_EQ(scan(Transaction::New, Transaction::Locked, nullptr) + "  ",
                  row("accountList", m_cheque)->text(1));
    }
}

} // namespace Orvalin

namespace Orvalin {

namespace {

// The transaction list of a window made now, on the file, with the record's row clicked.
std::unique_ptr<FinanceMainQt> fresh_window(FinanceDB& db, const char* name, int id)
{
    auto fresh = std::make_unique<FinanceMainQt>(&db);
    EXPECT_EQ(OvErrC_ok, fresh->refresh());
    click_row(*fresh, name, {id});
    return fresh;
}

QTreeWidget& transactions_of(FinanceMainQt& window)
{
    return *ov_test_own_child<QTreeWidget>(window, "transactionList");
}

} // namespace

// After each change made in place the transaction list's columns are as wide as in a window
// filled after it, and every cell shows whole: the first booking in an empty account, a longer
// amount, the organisations Bulk Change renames, and the changes taken back.
TEST_F(FinanceMainLists, ColumnsAfterEachChangeAreThoseOfAWindowFilledAfterIt)
{
    const int spare = add_account("Spare", false, &m_file_db)->get_id();
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Spare")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    select("accountList", {spare});
    std::vector<int> booked;
    const auto book = [&](double amount, int day, const char* text) {
        booked.push_back(
            add_transaction('I', amount, spare, m_food, date(2024, 0, day), text, "", &m_file_db)
                ->get_id());
        return m_file_db.commit("New Income");
    };
    const struct Case {
        const char* what;
        std::function<int()> change;
    } cases[] = {
        {"the first booking", [&] { return book(1000, 0, "Salary"); }},
        {"a longer amount",
         [&] {
             transaction(booked[0])->set_amount(1234567.89);
             return m_file_db.commit("Edit Transaction");
         }},
        {"a second booking", [&] { return book(5, 1, "Groceries run"); }},
        {"organisations renamed",
         [&] {
             for (const int id : booked)
                 transaction(id)->set_organisation("Corner Market and Delicatessen of the Square");
             return m_file_db.commit("Bulk Change");
         }},
        {"the rename undone", [&] { return m_file_db.undo(); }},
        {"the longer amount deleted", [&] { return m_file_db.delete_object(booked[0], "Delete"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(OvErrC_ok, c.change()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
        const std::unique_ptr<FinanceMainQt> fresh = fresh_window(m_file_db, "accountList", spare);
        EXPECT_EQ(ov_test_list_rows(transactions_of(*fresh)),
                  ov_test_list_rows(*list("transactionList")));
        EXPECT_EQ(ov_test_column_widths(transactions_of(*fresh)),
                  ov_test_column_widths(*list("transactionList")));
        EXPECT_EQ(std::vector<std::string>(), ov_test_cut_cells(*list("transactionList")));
    }
}

// In a long list a change among the rows in view leaves every cell in view whole, and a scroll
// alone leaves the columns as they are.
TEST_F(FinanceMainLists, ColumnsFitTheRowsInViewAndStayWhileTheListOnlyScrolls)
{
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    window().resize(1000, 700);
    constexpr int kRows = 600;
    constexpr int kDaysPerMonth = 28;
    const auto day = [](int i) {
        return date(2014 + i / (12 * kDaysPerMonth), i / kDaysPerMonth % 12, i % kDaysPerMonth);
    };
    for (int i = 0; i < kRows; ++i)
        add_transaction('E', 1, m_cheque, m_food, day(i), "Row", "", &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Rows")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    select("accountList", {m_cheque});
    QTreeWidget* transactions = list("transactionList");
    transactions->scrollToBottom();
    QCoreApplication::processEvents();
    // Among the last rows, which are in view.
    add_transaction('E', 1234567.5, m_cheque, m_food, day(kRows - 5),
                    "A booking whose details need more room than any other row", "", &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("New Expense")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    QCoreApplication::processEvents();
    EXPECT_EQ(std::vector<std::string>(), ov_test_cut_cells(*transactions));
    const std::vector<int> widths = ov_test_column_widths(*transactions);
    transactions->scrollToTop();
    QCoreApplication::processEvents();
    EXPECT_EQ(widths, ov_test_column_widths(*transactions));
}

// A found transaction is in view once the window has laid itself out: the columns its list is
// sized to bring in a horizontal scroll bar, which takes its room from the viewport's bottom
// edge, where the found row is scrolled to. Window heights of every remainder of a row's height.
TEST_F(FinanceMainLists, AFoundRowIsInViewWithTheScrollBarsItsColumnsBring)
{
    for (int i = 0; i < 300; ++i)
        add_transaction('E', 1, m_cheque, m_food, date(2014, i / 28, i % 28), "Row", "",
                        &m_file_db);
    const int found =
        add_transaction('E', 7, m_cheque, m_food, date(2014, 11, 20),
                        "Big one, with details that need more room than the list has for them "
                        "in a window of this width, by far more than any other row needs",
                        "", &m_file_db)
            ->get_id();
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Rows")) << m_echo.str();
    // Whether the found row lies within the viewport, top to bottom.
    const auto in_view = [&] {
        QTreeWidget* transactions = list("transactionList");
        const QRect shown = transactions->visualItemRect(row("transactionList", found));
        return shown.top() >= 0 && shown.bottom() < transactions->viewport()->height();
    };
    // Above the window's least height, and over a row's height.
    for (int height = 610; height < 635; ++height) {
        SCOPED_TRACE(height);
        make_window();
        ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
        window().resize(1500, height);
        select("accountList", {m_cheque});
        QCoreApplication::processEvents();
        ASSERT_FALSE(list("transactionList")->horizontalScrollBar()->isVisible());
        widget<QLineEdit>("searchField")->setText(QStringLiteral("Big one"));
        action("actionFind")->trigger();
        ASSERT_EQ(std::vector<int>{found}, selected("transactionList"));
        EXPECT_TRUE(in_view());
        const int viewportHeight = list("transactionList")->viewport()->height();
        // The event loop lays out nothing the scroll did not know of.
        QCoreApplication::processEvents();
        EXPECT_EQ(viewportHeight, list("transactionList")->viewport()->height());
        EXPECT_TRUE(list("transactionList")->horizontalScrollBar()->isVisible());
        EXPECT_TRUE(in_view());
        EXPECT_EQ(std::vector<std::string>(), ov_test_cut_cells(*list("transactionList")));
    }
}

// Another account or budget chosen shows no transaction selected, as in a window where it is the
// first chosen, though the transaction selected before is listed there too: moved there, a
// transfer to it, or its budget. What the Delete button acts on is then the record, and a click
// on the row selects it.
TEST_F(FinanceMainLists, AnotherRecordChosenShowsTheRowsSelectedThatAFreshWindowShows)
{
    const int spare = add_account("Spare", false, &m_file_db)->get_id();
    const int transfer =
        add_transaction('A', 5, m_cheque, spare, date(2013, 0, 20), "To spare", "", &m_file_db)
            ->get_id();
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Spare")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    const struct Case {
        const char* what;
        int selected;
        std::function<void()> change;
        const char* chosenList;
        int chosen;
        const char* tip;
        bool inSummary = false; // chosen by a click on its row of the Summary tab's table
    } cases[] = {
        {"moved there", m_income,
         [&] {
             OvTestDialogDriver driver;
             driver.arm(QStringLiteral("Move Account"), {QStringLiteral("OK")});
             action("actionMoveAccount")->trigger();
             ASSERT_EQ(spare, transaction(m_income)->get_to_account());
         },
         "accountList", spare, "Delete the selected account"},
        {"a transfer to it", transfer, [] {}, "accountList", spare, "Delete the selected account"},
        {"its budget", m_expense, [] {}, "budgetList", m_rent, "Delete the selected budget"},
        {"a transfer to it, chosen in the summary", transfer, [] {}, "accountList", spare,
         "Delete the selected account", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select("accountList", {m_cheque});
        select("transactionList", {c.selected});
        c.change();
        if (c.inSummary) {
            auto* tabs = widget<QTabWidget>("tabWidget");
            tabs->setCurrentIndex(1);
            auto* result = widget<OvQueryResultQt>("queryResult");
            for (int r = 0; r < result->get_row_count(); ++r)
                if (result->get_row(r)->get_id(0) == c.chosen)
                    result->get_table()->selectRow(r);
            ASSERT_EQ(std::vector<int>{c.chosen}, selected(c.chosenList));
            tabs->setCurrentIndex(0);
        } else {
            select(c.chosenList, {c.chosen});
        }
        const std::unique_ptr<FinanceMainQt> fresh =
            fresh_window(m_file_db, c.chosenList, c.chosen);
        EXPECT_EQ(ov_test_list_rows(transactions_of(*fresh)),
                  ov_test_list_rows(*list("transactionList")));
        EXPECT_FALSE(list("transactionList")->selectionModel()->hasSelection());
        EXPECT_EQ(0u, state("actionDelete").second.find(c.tip)) << state("actionDelete").second;
        select("transactionList", {c.selected});
        EXPECT_EQ(0u, state("actionDelete").second.find("Delete the selected transaction"));
    }
}

// A change early in a long list moves the balance of every row after it. The list moves no row
// but those that went or came, and shows what a list filled anew shows, with the selection and
// the scroll position it had and every cell in view whole.
TEST_F(FinanceMainLists, AChangeEarlyInALongListMovesOnlyTheRowsThatWentOrCame)
{
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    window().resize(1000, 700);
    const std::vector<int> added = add_many_rows(m_cheque, m_food, &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Rows")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
    select("accountList", {m_cheque});
    select("transactionList", {added[70]});
    QTreeWidget* transactions = list("transactionList");
    transactions->scrollToItem(transactions->currentItem(), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    const int position = transactions->verticalScrollBar()->value();
    ASSERT_GT(position, 0);
    QSignalSpy removed(transactions->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(transactions->model(), &QAbstractItemModel::rowsInserted);
    // The count of rows the signals of the spy name.
    const auto rows = [](const QSignalSpy& spy) {
        int count = 0;
        for (const QList<QVariant>& signal : spy)
            count += signal.at(2).toInt() - signal.at(1).toInt() + 1;
        return count;
    };
    const struct Case {
        const char* what;
        std::function<int()> change;
        int removed;
        int inserted;
    } cases[] = {
        {"the oldest amount",
         [&] {
             transaction(added[0])->set_amount(99);
             return m_file_db.commit("Edit Transaction");
         },
         0, 0},
        {"an early row deleted", [&] { return m_file_db.delete_object(added[1], "Delete"); }, 1, 0},
        {"an early row booked",
         [&] {
             add_transaction('E', 2.5, m_cheque, m_food, date(2014, 0, 2), "Early", "", &m_file_db);
             return m_file_db.commit("New Expense");
         },
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        removed.clear();
        inserted.clear();
        ASSERT_EQ(OvErrC_ok, c.change()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, window().refresh()) << m_echo.str();
        QCoreApplication::processEvents();
        EXPECT_EQ(c.removed, rows(removed));
        EXPECT_EQ(c.inserted, rows(inserted));
        EXPECT_EQ(position, transactions->verticalScrollBar()->value());
        EXPECT_EQ(std::vector<int>{added[70]}, selected("transactionList"));
        EXPECT_EQ(std::vector<std::string>(), ov_test_cut_cells(*transactions));
        const std::unique_ptr<FinanceMainQt> fresh =
            fresh_window(m_file_db, "accountList", m_cheque);
        click_row(*fresh, "transactionList", {added[70]});
        EXPECT_EQ(ov_test_list_rows(transactions_of(*fresh)), ov_test_list_rows(*transactions));
    }
}

} // namespace Orvalin

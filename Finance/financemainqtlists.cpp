#include "financemainqt.h"

#include "financedb.h"
#include "financelistqt.h"
#include "financemainqtimpl.h"
#include "financemoney.h"
#include "namededitqt.h"
#include "ovapplication.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovqueryresultqt.h"
#include "ovquestionqt.h"
#include "ovslotstepqt.h"
#include "textutils.h"
#include "transaction.h"
#include "transactionqt.h"
#include "ui_financemainqt.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kCarriedOverId = -2;
constexpr int kRefreshAgainMs = 100;
// The transactions whose words are counted at once: some 20 ms.
constexpr int kWordsPerPart = 25000;
// The transactions whose records are read at once, on the workers too: some 20 ms.
constexpr int kRecordsPerPart = 100000;
// The transaction list's items made ahead at once, some 2 ms, and at most for one list: the rows
// of the largest records' lists up to this many each are written at their first fill, not made.
constexpr std::size_t kItemsPerPart = 10000;
constexpr std::size_t kItemsAhead = 100000;
// The records whose lists and summary series are made ahead: the two a first select most likely
// takes, as many as the database keeps lists of.
constexpr std::size_t kRecordsAhead = 2;
constexpr int kNameColumn = 0;
constexpr int kBalanceColumn = 1;
// Names up to this many characters show whole in the account and budget lists.
constexpr int kNameChars = 24;

QString money_text(double amount, const char* suffix = "")
{
    return ov_to_qstring("$" + ov_money_to_text(amount) + suffix);
}

// Calls the window's member once the native window is on the screen and painted, then goes.
class AfterExposure : public QObject
{
public:
    // Its name: the class has no meta-object of its own to be found by.
    static constexpr const char* kName = "afterExposure";

    AfterExposure(QWindow* native, FinanceMainQt* window, void (FinanceMainQt::*then)())
        : QObject(native), m_window(window), m_then(then)
    {
        setObjectName(QString::fromLatin1(kName));
        native->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // After the paint that this event starts.
            QMetaObject::invokeMethod(m_window, m_then, Qt::QueuedConnection);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    FinanceMainQt* m_window;
    void (FinanceMainQt::*m_then)();
};

// Calls the window's member once the status bar's message has changed, then goes.
class AfterMessage : public QObject
{
public:
    // Its name: the class has no meta-object of its own to be found by.
    static constexpr const char* kName = "afterMessage";

    AfterMessage(QStatusBar* bar, FinanceMainQt* window, void (FinanceMainQt::*then)())
        : QObject(bar)
    {
        setObjectName(QString::fromLatin1(kName));
        connect(bar, &QStatusBar::messageChanged, this, [this, window, then] {
            if (m_called)
                return;
            m_called = true;
            QMetaObject::invokeMethod(window, then, Qt::QueuedConnection);
            deleteLater();
        });
    }

private:
    bool m_called = false;
};

// A row of the account or budget list. The row whose id is the database's own (TOTAL) stays
// last whichever column and order the user sorts by.
class NamedItem : public QTreeWidgetItem
{
public:
    NamedItem(int id, int totalId) : m_totalId(totalId) { setData(kNameColumn, Qt::UserRole, id); }

    bool operator<(const QTreeWidgetItem& other) const override
    {
        const bool thisTotal = id_of(*this) == m_totalId;
        const bool otherTotal = id_of(other) == m_totalId;
        if (thisTotal != otherTotal) {
            const bool ascending =
                treeWidget() == nullptr ||
                treeWidget()->header()->sortIndicatorOrder() == Qt::AscendingOrder;
            return ascending ? otherTotal : thisTotal;
        }
        return QTreeWidgetItem::operator<(other);
    }

private:
    static int id_of(const QTreeWidgetItem& item)
    {
        return item.data(kNameColumn, Qt::UserRole).toInt();
    }

    int m_totalId;
};

// The most advanced state of the transactions the list shows.
int listed_state(const Ui::FinanceMainQt& ui)
{
    return ui.actionAllTransactions->isChecked() ? Transaction::Locked : Transaction::Cleared;
}

// What decides a record's list beside its rows: the record and the View choices.
FinanceListContext list_context(int listed, bool showAll, bool newestFirst)
{
    return {listed, showAll ? 1 : 0, newestFirst ? 1 : 0, 0};
}

// The rows of a record's transaction list as the View choices show it, and what decides them.
struct ListedRows {
    FinanceListContext context{};
    FinanceListSide side;
    std::vector<FinanceListRow> rows;
    std::vector<const Transaction*> shown;
};

// The rows of the account's list, or the budget's where the account is -1.
int listed_rows(const FinanceDB& db, const Ui::FinanceMainQt& ui, int acc, int bud,
                ListedRows& made)
{
    const int listed = acc >= 0 ? acc : bud;
    const bool showAll = ui.actionAllTransactions->isChecked();
    const bool newestFirst = ui.actionNewestFirst->isChecked();
    // The array borrows the database's transactions.
    OvPtrArray<Transaction> found(false);
    try {
        if (ov_err_is_error(db.get_transactions(listed, listed_state(ui), 0, found)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (const OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    const double carried =
        showAll ? 0.0
                : db.get_balance(acc, bud, Transaction::Locked, Transaction::Locked, OvDateSlot());
    made.context = list_context(listed, showAll, newestFirst);
    made.side = {acc, bud};
    // The TOTAL row names no record: nothing is carried over to it. The oldest end of the list.
    const bool carriedRow = !showAll && listed != db.get_id();
    made.side.make_rows(
        found, carried, carriedRow ? std::optional<int>(kCarriedOverId) : std::nullopt, newestFirst,
        [](const Transaction&) { return true; }, made.rows, made.shown);
    return OvErrC_ok;
}

// Sets an action's state with this reason only, whatever reason it showed before.
void set_action(OvMainWindowQt& window, QAction* action, bool enabled, const std::string& reason)
{
    window.enable_action(action);
    if (!enabled)
        window.disable_action(action, reason);
}

// Whether Delete may remove the account (or budget): one that exists and that no transaction
// names. The action's state and the command ask the same.
bool can_delete_named(const FinanceDB& db, bool accounts, int id)
{
    if (accounts)
        return db.get_account(id) != nullptr && db.can_close_account(id) &&
               db.is_account_unused(id);
    return db.get_budget(id) != nullptr && db.can_close_budget(id) && db.is_budget_unused(id);
}

void set_tips(QAction* action, const char* tip)
{
    action->setToolTip(QString::fromLatin1(tip));
    action->setStatusTip(QString::fromLatin1(tip));
}

// What the lists and the Move chooser use of an account or a budget.
struct NamedRow {
    int id;
    std::string name;
    bool closed;
};

template <class Record> void add_named_row(const Record* record, std::vector<NamedRow>& rows)
{
    if (record != nullptr)
        rows.push_back({record->get_id(), record->get_name(), record->is_closed()});
}

// The accounts (or budgets) in container order.
std::vector<NamedRow> named_rows(const FinanceDB& db, bool accounts)
{
    std::vector<NamedRow> rows;
    const int count = accounts ? db.get_account_count() : db.get_budget_count();
    for (int i = 0; i < count; ++i) {
        if (accounts)
            add_named_row(db.get_account_at(i), rows);
        else
            add_named_row(db.get_budget_at(i), rows);
    }
    return rows;
}

// The source of a list of the record (-1: of every record) as the database is now.
ListSource list_source(const FinanceDB& db, int listed, bool showAll, bool newestFirst)
{
    return {db.get_change_key(), db.get_record_changes(), db.is_loaded(), listed, showAll,
            newestFirst};
}

// Both lists' balances, worked out again only after a change.
const ListBalances& list_balances(const FinanceDB& db, std::optional<ListBalances>& kept)
{
    const ListSource source = list_source(db, -1, false, false);
    if (!kept || !(kept->m_source == source)) {
        ListBalances made;
        made.m_source = source;
        db.get_all_balances(Transaction::New, made.m_accounts, made.m_budgets);
        kept = std::move(made);
    }
    return *kept;
}

// Selects the rows whose ids the selection holds, and no others; the last of them in the list's
// order, or null.
QTreeWidgetItem* select_rows(QTreeWidget* list, const OvIdList& selection)
{
    list->clearSelection();
    QTreeWidgetItem* last = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (selection.contains(item->data(kNameColumn, Qt::UserRole).toInt())) {
            item->setSelected(true);
            last = item;
        }
    }
    return last;
}

// The widths of an account or budget list's columns, kept with the list: the name column as wide
// as the pane gives it room up to its widest name, but never narrower than its names up to
// kNameChars characters, nor than a width the user gave it while that fits; the balance column
// at least as its widest balance. A name is cut only where the pane is too narrow for it; the
// pane keeps at least the room of the names up to kNameChars characters and the balances.
class NameColumnFit : public QObject
{
public:
    explicit NameColumnFit(QTreeWidget* list) : QObject(list), m_list(list)
    {
        list->viewport()->installEventFilter(this);
    }

    // The widths the rows need, measured anew; the width the pane needs at least.
    int measure()
    {
        const QAbstractItemView* view = m_list;
        QHeaderView* header = m_list->header();
        int widest = 0;
        int widestCut = 0;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            const QString text = m_list->topLevelItem(i)->text(kNameColumn);
            widest = std::max(widest, m_list->fontMetrics().horizontalAdvance(text));
            widestCut =
                std::max(widestCut, m_list->fontMetrics().horizontalAdvance(text.left(kNameChars)));
        }
        m_names = view->sizeHintForColumn(kNameColumn);
        m_cutNames = std::max(header->sectionSizeHint(kNameColumn),
                              std::min(m_names, widestCut + m_names - widest));
        m_balances = std::max(header->sectionSizeHint(kBalanceColumn),
                              view->sizeHintForColumn(kBalanceColumn));
        header->resizeSection(kBalanceColumn,
                              std::max(m_balances, header->sectionSize(kBalanceColumn)));
        fit();
        return m_cutNames + m_balances + 2 * m_list->frameWidth() +
               m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && m_cutNames > 0)
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        QHeaderView* header = m_list->header();
        const int wanted = std::max(m_names, header->sectionSize(kNameColumn));
        // A list not shown has no room yet: it is fitted when its viewport gets its size.
        if (!m_list->isVisible()) {
            header->resizeSection(kNameColumn, std::max(m_cutNames, wanted));
            return;
        }
        // The balance column, the last, takes the rest of the room.
        const int room = m_list->viewport()->width();
        const int name = std::max(m_cutNames, std::min(wanted, room - m_balances));
        header->resizeSection(kNameColumn, name);
        header->resizeSection(kBalanceColumn, std::max(m_balances, room - name));
    }

    QTreeWidget* m_list;
    int m_names = 0;
    int m_cutNames = 0;
    int m_balances = 0;
};

// Sizes the list's columns to its rows; the width the pane of the lists keeps at least, so that
// neither the tab on the right nor the splitter clips a balance.
int size_named_columns(QTreeWidget* list)
{
    for (QObject* child : list->children())
        if (auto* fit = dynamic_cast<NameColumnFit*>(child))
            return fit->measure();
    return (new NameColumnFit(list))->measure();
}

void selected_ids(QTreeWidget* list, OvIdList& ids)
{
    ids.clear();
    for (QTreeWidgetItem* item : list->selectedItems())
        ids.add(item->data(kNameColumn, Qt::UserRole).toInt());
}

} // namespace

int FinanceMainQt::refresh()
{
    Impl& d = *m_impl;
    const std::string& file = d.m_db->get_complete_file();
    if (!file.empty()) {
        setWindowTitle(ov_to_qstring(file));
    } else if (const OvApplication* app = OvApplication::instance()) {
        setWindowTitle(ov_to_qstring(app->get_application()));
    }
    // The views show only what the user confirmed: while a dialog's record is not, they keep what
    // they show.
    if (d.m_db->get_unconfirmed_record() != OvDBObject::kNoId)
        return OvErrC_ok;
    try {
        if (ov_err_is_error(fill_account_list(false)) || ov_err_is_error(fill_budget_list(false)) ||
            ov_err_is_error(fill_transaction_list(false)) || ov_err_is_error(update_actions()) ||
            ov_err_is_error(update_summary()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (const OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    // A file's records take some 0.3 s a million transactions to read, its words about half a
    // second to count, a change's few milliseconds to follow: once the window shows what it was
    // asked for, not when the user asks for the next list or opens the next dialog. Likewise
    // what the first select of the largest record would make: its list's items and its summary
    // series, some 50 ms for 100,000 transactions.
    if (d.m_db->is_loaded())
        work_later();
    return OvErrC_ok;
}

bool FinanceMainQt::prepare_rows(std::size_t most)
{
    // Each list with its carried-over row: the one shown and the one it went back to.
    std::size_t rows = 0;
    for (const auto& [id, count] : m_impl->m_db->get_largest_records(kRecordsAhead))
        rows += std::min(count + 1, kItemsAhead);
    return m_impl->m_transactionRows.prepare(rows, most);
}

void FinanceMainQt::prepare_records(std::vector<int> records, int step)
{
    // One part a turn: a record's summary series, its transactions in their order, then its
    // list's rows written, each some 10-20 ms for 50,000 transactions.
    QTimer::singleShot(0, this, [this, records = std::move(records), step]() mutable {
        Impl& d = *m_impl;
        if (records.empty() || !d.m_db->is_loaded() || d.m_commands.is_running() ||
            !d.m_transactionRows.rows().empty())
            return;
        const FinanceDB& db = *d.m_db;
        const int id = records.front();
        const bool account = db.get_account(id) != nullptr;
        if (step == 0) {
            db.prepare_summary(id);
        } else if (step == 1) {
            OvPtrArray<Transaction> found(false);
            db.get_transactions(id, listed_state(*m_ui), 0, found);
        } else {
            ListedRows made;
            if (!ov_err_is_error(
                    listed_rows(db, *m_ui, account ? id : -1, account ? -1 : id, made)) &&
                d.m_transactionRows.write_ahead(made.context, std::move(made.rows), made.shown,
                                                made.side, d.m_icons))
                d.m_rowsMadeOf[made.context] =
                    list_source(db, id, m_ui->actionAllTransactions->isChecked(),
                                m_ui->actionNewestFirst->isChecked());
            records.erase(records.begin());
        }
        prepare_records(std::move(records), (step + 1) % 3);
    });
}

void FinanceMainQt::work_later()
{
    // Its paints wait behind every other event, so they go first; a key typed meanwhile waits
    // for one part only, and a list or a dialog it opens reads or counts the rest.
    if (m_impl->m_workWaiting)
        return;
    m_impl->m_workWaiting = true;
    QTimer::singleShot(0, this, [this] {
        m_impl->m_workWaiting = false;
        const auto idle = [this] {
            return m_impl->m_db->is_loaded() && !m_impl->m_commands.is_running();
        };
        if (!idle())
            return;
        // A window shown but not yet on the screen paints first: the server's word that it is
        // comes with the events of a later pass.
        QWindow* native = windowHandle();
        if (isVisible() && native != nullptr && !native->isExposed()) {
            if (native->findChild<QObject*>(QLatin1String(AfterExposure::kName),
                                            Qt::FindDirectChildrenOnly) == nullptr)
                new AfterExposure(native, this, &FinanceMainQt::work_later);
            return;
        }
        // Nor while a recalculation's closing message shows: a part would hold its time-out,
        // at the start the last change on the screen, some 20-100 ms a part at a million.
        if (shows_recalculated()) {
            if (statusBar()->findChild<QObject*>(QLatin1String(AfterMessage::kName),
                                                 Qt::FindDirectChildrenOnly) == nullptr)
                new AfterMessage(statusBar(), this, &FinanceMainQt::work_later);
            return;
        }
        QCoreApplication::sendPostedEvents();
        if (!idle())
            return;
        FinanceDB& db = *m_impl->m_db;
        // The records, the words, then the items, each a part at a time.
        bool done = db.read_records(kRecordsPerPart);
        if (done)
            done = !db.is_word_index_current() ? db.count_words(kWordsPerPart) && prepare_rows(0)
                                               : prepare_rows(kItemsPerPart);
        if (!done) {
            work_later();
            return;
        }
        // While no record is listed (after the start), the largest records' summary series,
        // transactions in their order and rows: their first selects then find them made. Once a
        // record is listed, they would be made again after every change for a select that may
        // never come.
        std::vector<int> records;
        for (const auto& [id, count] : db.get_largest_records(kRecordsAhead))
            if (count <= kItemsAhead)
                records.push_back(id);
        prepare_records(std::move(records), 0);
    });
}

int FinanceMainQt::fill_account_list(bool scrollToSelected)
{
    return fill_named_list(true, scrollToSelected);
}

int FinanceMainQt::fill_budget_list(bool scrollToSelected)
{
    return fill_named_list(false, scrollToSelected);
}

int FinanceMainQt::fill_named_list(bool accounts, bool scrollToSelected)
{
    Impl& d = *m_impl;
    QTreeWidget* list = accounts ? m_ui->accountList : m_ui->budgetList;
    OvIdList& selection = accounts ? d.m_accounts : d.m_budgets;
    std::optional<ListSource>& filled = accounts ? d.m_accountsFilled : d.m_budgetsFilled;
    const bool showAll =
        (accounts ? m_ui->actionViewAllAccounts : m_ui->actionViewAllBudgets)->isChecked();
    const ListSource source = list_source(*d.m_db, -1, showAll, false);
    const QSignalBlocker blocker(list);
    const bool rebuilt = !(filled == source);
    const int position = list->verticalScrollBar()->value();
    if (rebuilt) {
        list->clear();
        const int totalId = d.m_db->get_id();
        const auto add_row = [&](int id, const std::string& name, const QString& balance) {
            auto* item = new NamedItem(id, totalId);
            item->setText(kNameColumn, ov_to_qstring(name));
            item->setText(kBalanceColumn, balance);
            item->setTextAlignment(kBalanceColumn, Qt::AlignRight | Qt::AlignVCenter);
            list->addTopLevelItem(item);
        };
        OvMoneySum total;
        const ListBalances& all = list_balances(*d.m_db, d.m_balances);
        const std::unordered_map<int, double>& balances = accounts ? all.m_accounts : all.m_budgets;
        for (const NamedRow& row : named_rows(*d.m_db, accounts)) {
            const auto found = balances.find(row.id);
            const double balance = found == balances.end() ? 0.0 : found->second;
            // A hidden closed record still counts in the total.
            total.add(balance);
            if (row.closed && !showAll)
                continue;
            add_row(row.id, row.name, money_text(balance, row.closed ? " X" : "  "));
        }
        add_row(totalId, total_label(), money_text(total.value(), "  "));
        list->sortItems(kNameColumn, Qt::AscendingOrder);
        const int width = size_named_columns(list);
        QWidget* pane = m_ui->accountSplitter;
        pane->setMinimumWidth(
            std::max(width, size_named_columns(accounts ? m_ui->budgetList : m_ui->accountList)));
        filled = source;
        // The scroll ranges of the new rows at once: the window paints before the event loop
        // next lays the list out, and showed scroll bars that layout then took away.
        list->doItemsLayout();
    }
    QTreeWidgetItem* scrollTo = select_rows(list, selection);
    // A selected record that is no longer listed (closed, deleted, or gone with the file) is
    // no longer selected: nothing of it may stay on screen.
    selected_ids(list, selection);
    if (scrollToSelected && scrollTo != nullptr) {
        list->scrollToItem(scrollTo);
    } else if (rebuilt) {
        list->verticalScrollBar()->setValue(position);
    }
    return OvErrC_ok;
}

int FinanceMainQt::fill_transaction_list(bool scrollToSelected)
{
    Impl& d = *m_impl;
    QTreeWidget* list = m_ui->transactionList;
    const int acc = d.m_accounts.first_id();
    const int bud = acc < 0 ? d.m_budgets.first_id() : -1;
    if (acc < 0 && bud < 0) {
        const QSignalBlocker blocker(list);
        d.m_transactionRows.clear(*list);
        d.m_transactionsFilled.reset();
        // Nothing is selected: no balance of an earlier selection stays.
        m_ui->balanceField->clear();
        m_ui->clearedField->clear();
        return OvErrC_ok;
    }
    const int listed = acc >= 0 ? acc : bud;
    const bool showAll = m_ui->actionAllTransactions->isChecked();
    const bool newestFirst = m_ui->actionNewestFirst->isChecked();
    const ListSource source = list_source(*d.m_db, listed, showAll, newestFirst);
    if (d.m_transactionsFilled == source) {
        const QSignalBlocker blocker(list);
        select_transactions(scrollToSelected);
        return OvErrC_ok;
    }
    // Rows kept whole that were made of what the list is made of now come back as they are.
    const FinanceListContext context = list_context(listed, showAll, newestFirst);
    const auto madeOf = d.m_rowsMadeOf.find(context);
    const bool unchanged = madeOf != d.m_rowsMadeOf.end() && madeOf->second == source &&
                           d.m_transactionRows.keeps(context);
    ListedRows made;
    if (!unchanged && ov_err_is_error(listed_rows(*d.m_db, *m_ui, acc, bud, made)))
        return ov_err_pass(OV_HERE, nullptr);
    const int position = list->verticalScrollBar()->value();
    const QSignalBlocker blocker(list);
    // The rows go in at once and are drawn once, when all are in.
    list->setUpdatesEnabled(false);
    if (unchanged)
        d.m_transactionRows.take_back(*list, context);
    else
        d.m_transactionRows.show(*list, *d.m_db, context, std::move(made.rows), made.shown,
                                 made.side, d.m_icons);
    d.m_rowsMadeOf[context] = source;
    if (!select_transactions(scrollToSelected)) {
        list->verticalScrollBar()->setValue(position);
        ov_finance_size_columns(*list);
    }
    list->setUpdatesEnabled(true);
    m_ui->balanceField->setText(money_text(d.m_db->get_balance(acc, bud, 0, 0, OvDateSlot())));
    m_ui->clearedField->setText(money_text(
        d.m_db->get_balance(acc, bud, Transaction::Cleared, Transaction::Cleared, OvDateSlot())));
    d.m_transactionsFilled = source;
    return OvErrC_ok;
}

bool FinanceMainQt::select_transactions(bool scrollToSelected)
{
    Impl& d = *m_impl;
    QTreeWidget* list = m_ui->transactionList;
    // The kept rows name the items' transactions in the items' order.
    const std::vector<FinanceListRow>& rows = d.m_transactionRows.rows();
    const int current = d.m_transactions.first_id();
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [&](const FinanceListRow& row) { return row.id == current; });
    if (found != rows.end())
        list->setCurrentItem(list->topLevelItem(static_cast<int>(found - rows.begin())), 0,
                             QItemSelectionModel::NoUpdate);
    list->clearSelection();
    QTreeWidgetItem* scrollTo = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (d.m_transactions.contains(rows[i].id)) {
            scrollTo = list->topLevelItem(static_cast<int>(i));
            scrollTo->setSelected(true);
        }
    }
    if (!scrollToSelected || scrollTo == nullptr)
        return false;
    ov_finance_scroll_to(*list, scrollTo);
    return true;
}

int FinanceMainQt::update_actions()
{
    Impl& d = *m_impl;
    Ui::FinanceMainQt& ui = *m_ui;
    const int accountId = d.m_accounts.first_id();
    const int budgetId = d.m_budgets.first_id();
    const Account* a = d.m_db->get_account(accountId);
    const Budget* b = d.m_db->get_budget(budgetId);
    // The transaction actions act on rows the list shows selected: the ids of rows a refill no
    // longer lists (locked by a balance, say) stay selected for when they show again.
    const bool rowsShown = ui.transactionList->selectionModel()->hasSelection();
    const Transaction* t =
        rowsShown ? d.m_db->get_transaction(d.m_transactions.first_id()) : nullptr;
    const auto transaction_actions = [&](bool enabled) {
        set_action(*this, ui.actionClear, enabled, "Select a transaction to clear");
        set_action(*this, ui.actionUnClear, enabled, "Select a transaction to un-clear");
        set_action(*this, ui.actionMoveAccount, enabled, "Select a transaction to move");
    };
    if (d.m_currentList == ui.accountList) {
        set_tips(ui.actionDelete, "Delete the selected account");
        set_action(*this, ui.actionDelete, can_delete_named(*d.m_db, true, accountId),
                   "The account must have no transactions.");
        set_tips(ui.actionEdit, "Edit the selected account details");
        set_action(*this, ui.actionEdit, a != nullptr, "You need to select an account to edit.");
        transaction_actions(false);
        set_action(*this, ui.actionBalance, true, std::string());
    } else if (d.m_currentList == ui.budgetList) {
        set_tips(ui.actionDelete, "Delete the selected budget");
        set_action(*this, ui.actionDelete, can_delete_named(*d.m_db, false, budgetId),
                   "The budget must have no transactions.");
        set_tips(ui.actionEdit, "Edit the selected budget details");
        set_action(*this, ui.actionEdit, b != nullptr, "You need to select an budget to edit.");
        transaction_actions(false);
        set_action(*this, ui.actionBalance, true, std::string());
    } else if (d.m_currentList == ui.transactionList) {
        set_tips(ui.actionDelete, "Delete the selected transaction");
        std::string reason = "You must select a transaction to delete.";
        set_action(*this, ui.actionDelete, t != nullptr && t->can_delete(reason), reason);
        set_tips(ui.actionEdit, "Edit the selected transaction details");
        set_action(*this, ui.actionEdit, t != nullptr, "You need to select a transaction to edit.");
        transaction_actions(rowsShown && d.m_transactions.first_id() >= 0);
        set_action(*this, ui.actionBalance, true, std::string());
    } else {
        set_action(*this, ui.actionDelete, false, "Selected a transaction to delete");
        set_action(*this, ui.actionEdit, false, "Selected a transaction to edit");
        transaction_actions(false);
        set_action(*this, ui.actionBalance, false, "Selected an account to balance.");
    }
    if (a != nullptr) {
        set_tips(ui.actionMoveAccount, "Move the selected transactions to different account");
        set_tips(ui.actionBalance,
                 "Mark this account as balanced (and lock all cleared transactions)");
        if (a->is_closed()) {
            ui.actionAccountClose->setText(QStringLiteral("Reopen"));
            set_tips(ui.actionAccountClose, "Re-open the account.");
            set_action(*this, ui.actionAccountClose, true, std::string());
        } else {
            ui.actionAccountClose->setText(QStringLiteral("Close"));
            set_tips(ui.actionAccountClose, "Close the account.");
            set_action(*this, ui.actionAccountClose, d.m_db->can_close_account(accountId),
                       "To close, all transactions must be cleared and the account balance must "
                       "be zero.");
        }
    } else {
        set_action(*this, ui.actionAccountClose, false, "No account selected");
    }
    if (b != nullptr) {
        set_tips(ui.actionMoveAccount, "Move the selected transactions to different budget");
        set_tips(ui.actionBalance,
                 "Mark this budget as balanced (and lock all cleared transactions)");
        if (b->is_closed()) {
            ui.actionBudgetClose->setText(QStringLiteral("Reopen"));
            set_tips(ui.actionBudgetClose, "Re-open the budget.");
            set_action(*this, ui.actionBudgetClose, true, std::string());
        } else {
            ui.actionBudgetClose->setText(QStringLiteral("Close"));
            set_tips(ui.actionBudgetClose, "Close the budget.");
            set_action(*this, ui.actionBudgetClose, d.m_db->can_close_budget(budgetId),
                       "To close, all transactions must be cleared.");
        }
    } else {
        set_action(*this, ui.actionBudgetClose, false, "No budget selected");
    }
    // Without a file a save fails and every commit is a severe error that ends the program; the
    // actions that would save or commit are therefore unavailable, the others stay as they are.
    const bool loaded = is_file_loaded();
    for (QAction* action :
         {ui.actionFileSave, ui.actionFileDBSettings, ui.actionExportSummary, ui.actionUndo,
          ui.actionRedo, ui.actionFind, ui.actionAccountCreate, ui.actionBudgetCreate,
          ui.actionTransactionIncome, ui.actionTransactionExpense, ui.actionTransactionAccount,
          ui.actionTransactionBudget, ui.actionTransactionBulkEdit, ui.actionStatement})
        set_action(*this, action, loaded, kNoFileReason);
    if (!loaded) {
        for (QAction* action :
             {ui.actionEdit, ui.actionDelete, ui.actionAccountClose, ui.actionBudgetClose,
              ui.actionMoveAccount, ui.actionClear, ui.actionUnClear, ui.actionBalance})
            set_action(*this, action, false, kNoFileReason);
    }
    return OvErrC_ok;
}

// A user's choice of another account or budget ends the selection of transactions: their rows
// were chosen in another record's list, and a transfer or a moved transaction may be listed
// again, drawn selected in a list whose commands act on the record.
void FinanceMainQt::on_accountList_itemSelectionChanged()
{
    CommandScope scope(*this);
    if (!scope.entered())
        return;
    Impl& d = *m_impl;
    selected_ids(m_ui->accountList, d.m_accounts);
    {
        const QSignalBlocker blocker(m_ui->cumulativeCheckBox);
        m_ui->cumulativeCheckBox->setChecked(true);
    }
    d.m_currentList = m_ui->accountList;
    d.m_budgets.clear();
    d.m_transactions.clear();
    if (ov_slot_step(OV_HERE, [&] { return fill_budget_list(false); }) &&
        ov_slot_step(OV_HERE, [&] { return fill_transaction_list(false); }) &&
        ov_slot_step(OV_HERE, [&] { return update_actions(); })) {
        m_ui->queryResult->set_selected_ids(d.m_accounts);
        ov_slot_step(OV_HERE, [&] { return update_summary(); });
    }
}

void FinanceMainQt::on_budgetList_itemSelectionChanged()
{
    CommandScope scope(*this);
    if (!scope.entered())
        return;
    Impl& d = *m_impl;
    selected_ids(m_ui->budgetList, d.m_budgets);
    {
        const QSignalBlocker blocker(m_ui->cumulativeCheckBox);
        m_ui->cumulativeCheckBox->setChecked(false);
    }
    d.m_currentList = m_ui->budgetList;
    d.m_accounts.clear();
    d.m_transactions.clear();
    if (ov_slot_step(OV_HERE, [&] { return fill_account_list(false); }) &&
        ov_slot_step(OV_HERE, [&] { return fill_transaction_list(false); }) &&
        ov_slot_step(OV_HERE, [&] { return update_actions(); })) {
        m_ui->queryResult->set_selected_ids(d.m_budgets);
        ov_slot_step(OV_HERE, [&] { return update_summary(); });
    }
}

void FinanceMainQt::on_transactionList_itemSelectionChanged()
{
    CommandScope scope(*this);
    if (!scope.entered())
        return;
    Impl& d = *m_impl;
    selected_ids(m_ui->transactionList, d.m_transactions);
    d.m_currentList = m_ui->transactionList;
    ov_slot_step(OV_HERE, [&] { return update_actions(); });
}

int FinanceMainQt::prepare_named_list(bool accounts)
{
    Impl& d = *m_impl;
    d.m_currentList = accounts ? m_ui->accountList : m_ui->budgetList;
    (accounts ? d.m_budgets : d.m_accounts).clear();
    try {
        if (ov_err_is_error(accounts ? fill_budget_list(false) : fill_account_list(false)) ||
            ov_err_is_error(fill_transaction_list(false)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (const OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

void FinanceMainQt::on_accountList_itemActivated(QTreeWidgetItem* /*item*/, int /*column*/)
{
    CommandScope scope(*this);
    if (!scope.entered())
        return;
    Impl& d = *m_impl;
    if (!ov_slot_step(OV_HERE, [&] { return prepare_named_list(true); }))
        return;
    const int id = d.m_accounts.first_id();
    if (is_file_loaded() && d.m_db->get_account(id) != nullptr &&
        !ov_slot_step(OV_HERE, [&] { return AccountEditQt::edit(d.m_db, id, false, this); }))
        return;
    ov_slot_step(OV_HERE, [&] { return refresh(); });
}

void FinanceMainQt::on_budgetList_itemActivated(QTreeWidgetItem* /*item*/, int /*column*/)
{
    CommandScope scope(*this);
    if (!scope.entered())
        return;
    Impl& d = *m_impl;
    if (!ov_slot_step(OV_HERE, [&] { return prepare_named_list(false); }))
        return;
    const int id = d.m_budgets.first_id();
    if (is_file_loaded() && d.m_db->get_budget(id) != nullptr &&
        !ov_slot_step(OV_HERE, [&] { return BudgetEditQt::edit(d.m_db, id, false, this); }))
        return;
    ov_slot_step(OV_HERE, [&] { return refresh(); });
}

void FinanceMainQt::on_transactionList_itemActivated(QTreeWidgetItem* /*item*/, int /*column*/)
{
    {
        const CommandScope scope(*this);
        if (!scope.entered())
            return;
        m_impl->m_currentList = m_ui->transactionList;
    }
    m_impl->m_commands.edit_transaction();
}

void FinanceMainQt::show_context_menu(QWidget* list, const QPoint& pos,
                                      const QList<QAction*>& entries,
                                      const std::function<int()>& prepare)
{
    {
        const CommandScope scope(*this);
        if (!scope.entered() || !ov_slot_step(OV_HERE, prepare) ||
            !ov_slot_step(OV_HERE, [&] { return update_actions(); }))
            return;
    }
    // Outside the scope: the entry the user chooses runs its command inside the menu's loop.
    QMenu menu(this);
    for (QAction* entry : entries) {
        if (entry == nullptr)
            menu.addSeparator();
        else
            menu.addAction(entry);
    }
    menu.exec(list->mapToGlobal(pos));
}

void FinanceMainQt::on_accountList_customContextMenuRequested(const QPoint& pos)
{
    show_context_menu(
        m_ui->accountList, pos,
        {m_ui->actionAccountCreate, m_ui->actionEdit, m_ui->actionAccountClose, m_ui->actionDelete},
        [this] { return prepare_named_list(true); });
}

void FinanceMainQt::on_budgetList_customContextMenuRequested(const QPoint& pos)
{
    show_context_menu(
        m_ui->budgetList, pos,
        {m_ui->actionBudgetCreate, m_ui->actionEdit, m_ui->actionBudgetClose, m_ui->actionDelete},
        [this] { return prepare_named_list(false); });
}

void FinanceMainQt::on_transactionList_customContextMenuRequested(const QPoint& pos)
{
    // A null entry stands for a separator.
    show_context_menu(m_ui->transactionList, pos,
                      {m_ui->actionEdit, m_ui->actionTransactionBulkEdit, m_ui->actionMoveAccount,
                       m_ui->actionDelete, nullptr, m_ui->actionClear, m_ui->actionUnClear, nullptr,
                       m_ui->actionTransactionIncome, m_ui->actionTransactionExpense,
                       m_ui->actionTransactionAccount, m_ui->actionTransactionBudget},
                      [this] {
                          m_impl->m_currentList = m_ui->transactionList;
                          return static_cast<int>(OvErrC_ok);
                      });
}

void FinanceMainQt::on_actionClear_triggered()
{
    m_impl->m_commands.change_states(true);
}

void FinanceMainQt::on_actionUnClear_triggered()
{
    m_impl->m_commands.change_states(false);
}

void FinanceMainQt::on_actionDelete_triggered()
{
    Impl& d = *m_impl;
    if (d.m_currentList == m_ui->transactionList) {
        d.m_commands.delete_transactions();
        return;
    }
    CommandScope scope(*this);
    if (!scope.entered() || !is_file_loaded())
        return;
    const auto ask = [this](const char* title, const char* text) {
        return ov_ask_yes_no(this, title, text);
    };
    if (d.m_currentList == m_ui->accountList) {
        // A stale action must not delete an account that transactions still name.
        const int id = d.m_accounts.first_id();
        if (can_delete_named(*d.m_db, true, id) &&
            ask("Delete Account", "Are you sure you want to delete this account?") &&
            !ov_slot_step(OV_HERE, [&] { return d.m_db->delete_object(id, "Delete Account"); }))
            return;
    } else if (d.m_currentList == m_ui->budgetList) {
        const int id = d.m_budgets.first_id();
        if (can_delete_named(*d.m_db, false, id) &&
            ask("Delete Budget", "Are you sure you want to delete this budget?") &&
            !ov_slot_step(OV_HERE, [&] { return d.m_db->delete_object(id, "Delete Budget"); }))
            return;
    }
    ov_slot_step(OV_HERE, [&] { return refresh(); });
}

void FinanceMainQt::on_actionMoveAccount_triggered()
{
    m_impl->m_commands.move_transactions();
}

void FinanceMainQt::on_actionFind_triggered()
{
    CommandScope scope(*this);
    if (!scope.entered() || !is_file_loaded())
        return;
    Impl& d = *m_impl;
    const std::string text = ov_from_qstring(d.m_searchField->text());
    if (!text.empty()) {
        const int id = d.m_db->find_next_transaction(text, d.m_findPosition);
        const Transaction* t = d.m_db->get_transaction(id);
        if (id < 0) {
            QMessageBox::information(this, QStringLiteral("Find"),
                                     d.m_findPosition < 0
                                         ? QStringLiteral("Could not find text.")
                                         : QStringLiteral("Could not find more instances."),
                                     QMessageBox::Ok);
            d.m_findPosition = -1;
        } else if (t != nullptr) {
            // Locked transactions and closed records are shown, so that the found one is listed.
            for (QAction* view : {m_ui->actionAllTransactions, m_ui->actionViewAllAccounts,
                                  m_ui->actionViewAllBudgets}) {
                const QSignalBlocker blocker(view);
                view->setChecked(true);
            }
            d.m_currentList = m_ui->transactionList;
            const int account =
                t->get_to_account() >= 0 ? t->get_to_account() : t->get_from_account();
            const int budget = t->get_to_budget() >= 0 ? t->get_to_budget() : t->get_from_budget();
            if (account >= 0 || budget >= 0) {
                d.m_accounts.clear();
                d.m_budgets.clear();
                (account >= 0 ? d.m_accounts : d.m_budgets).add(account >= 0 ? account : budget);
                if (!ov_slot_step(OV_HERE, [&] {
                        return account >= 0 ? fill_account_list(true) : fill_budget_list(true);
                    }))
                    return;
            }
            d.m_transactions.clear();
            d.m_transactions.add(id);
            d.m_findPosition = id;
            if (!ov_slot_step(OV_HERE, [&] { return fill_transaction_list(true); }))
                return;
        }
    }
    ov_slot_step(OV_HERE, [&] { return refresh(); });
}

void FinanceMainQt::search_string_changed(const QString& /*text*/)
{
    m_impl->m_findPosition = -1;
}

void FinanceMainQt::search_enter()
{
    on_actionFind_triggered();
}

void FinanceMainQt::on_tabWidget_currentChanged(int /*index*/)
{
    CommandScope scope(*this);
    if (!scope.entered())
        return;
    if (m_ui->tabWidget->currentWidget() == m_ui->reportTab) {
        const QSignalBlocker cumulative(m_ui->cumulativeCheckBox);
        const QSignalBlocker breakdown(m_ui->breakdownCombo);
        m_ui->cumulativeCheckBox->setChecked(m_impl->m_accounts.first_id() >= 0);
    }
    if (!ov_slot_step(OV_HERE, [&] { return refresh(); }))
        return;
    // The tab's table has its size only once it is laid out; the chart is drawn again then.
    QTimer::singleShot(kRefreshAgainMs, this, &FinanceMainQt::do_refresh);
}

void FinanceMainQt::do_refresh()
{
    CommandScope scope(*this);
    if (scope.entered())
        ov_slot_step(OV_HERE, [&] { return refresh(); });
}

} // namespace Orvalin

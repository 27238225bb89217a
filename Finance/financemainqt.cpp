#include "financemainqt.h"

#include "balanceqt.h"
#include "financedb.h"
#include "financemainqtimpl.h"
#include "financequery.h"
#include "financeresources.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overror.h"
#include "ovqueryresultqt.h"
#include "ovslotstepqt.h"
#include "textutils.h"
#include "ui_financemainqt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include <ostream>

namespace Orvalin {

namespace {

constexpr int kSearchFieldWidth = 200;
constexpr const char* kSearchTip = "Search for this text.";

} // namespace

const char* FinanceMainQt::total_label()
{
    return FinanceQuery::kTotalName;
}

FinanceMainQt::FinanceMainQt(FinanceDB* db, QWidget* parent)
    : OvDBManagerQt(db, parent), m_ui(std::make_unique<Ui::FinanceMainQt>()),
      m_impl(std::make_unique<Impl>(db, *this))
{
    ov_finance_init_resources();
    // The form names the window only when it has no name yet; the layout keys follow the name.
    m_ui->setupUi(this);
    init(false);
}

FinanceMainQt::FinanceMainQt(const FinanceMainQt& other)
    : FinanceMainQt(other.m_impl->m_db, other.parentWidget())
{
    *this = other;
}

FinanceMainQt::~FinanceMainQt()
{
    // The view goes with the form's widgets; it must not show the scene the record deletes.
    m_ui->graph->setScene(nullptr);
}

FinanceMainQt& FinanceMainQt::operator=(const FinanceMainQt& other)
{
    if (this != &other) {
        OvDBManagerQt::operator=(other);
        m_impl->m_accounts = other.m_impl->m_accounts;
        m_impl->m_budgets = other.m_impl->m_budgets;
    }
    return *this;
}

bool FinanceMainQt::operator==(const FinanceMainQt& other) const
{
    return OvDBManagerQt::operator==(other) && m_impl->m_accounts == other.m_impl->m_accounts &&
           m_impl->m_budgets == other.m_impl->m_budgets;
}

void FinanceMainQt::init(bool all)
{
    Impl& d = *m_impl;
    if (all)
        OvDBManagerQt::init();
    m_ui->transactionList->headerItem()->setText(0, QStringLiteral(" "));
    {
        const QSignalBlocker blocker(m_ui->breakdownCombo);
        m_ui->breakdownCombo->clear();
        for (const std::string& breakdown : FinanceDB::summary_breakdowns())
            m_ui->breakdownCombo->addItem(ov_to_qstring(breakdown));
    }
    {
        const QSignalBlocker blocker(m_ui->reportCombo);
        m_ui->reportCombo->clear();
        for (const std::string& reportType : FinanceDB::summary_report_types())
            m_ui->reportCombo->addItem(ov_to_qstring(reportType));
    }
    m_ui->graph->setScene(d.m_scene.get());
    connect(m_ui->queryResult, &OvQueryResultQt::idSelected, this, &FinanceMainQt::summary_clicked,
            Qt::UniqueConnection);
    d.m_accounts.clear();
    d.m_budgets.clear();
    d.m_transactions.clear();
    d.m_currentList = nullptr;
    if (d.m_searchField == nullptr) {
        d.m_searchField = new QLineEdit(this);
        d.m_searchField->setObjectName(QStringLiteral("searchField"));
        d.m_searchField->setMaximumWidth(kSearchFieldWidth);
        d.m_searchField->setToolTip(QString::fromLatin1(kSearchTip));
        d.m_searchField->setStatusTip(QString::fromLatin1(kSearchTip));
        connect(d.m_searchField, &QLineEdit::textChanged, this,
                &FinanceMainQt::search_string_changed);
        connect(d.m_searchField, &QLineEdit::returnPressed, this, &FinanceMainQt::search_enter);
    }
    // Hidden until the Statement command points it at an account or budget.
    if (d.m_statement == nullptr)
        d.m_statement = BalanceQt::create_hidden(d.m_db, this);
}

std::ostream& FinanceMainQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("FinanceMainQt", out, indent);
    dump.section("Base Class");
    return OvDBManagerQt::dump(out, indent + 1);
}

int FinanceMainQt::show()
{
    Impl& d = *m_impl;
    std::string period;
    try {
        for (QSplitter* splitter : {m_ui->mainSplitter, m_ui->accountSplitter, m_ui->graphSplitter})
            if (ov_err_is_error(restore_splitter(splitter)))
                return ov_err_pass(OV_HERE, nullptr);
        for (QTreeWidget* tree : {m_ui->accountList, m_ui->budgetList})
            if (ov_err_is_error(restore_tree_columns(tree)))
                return ov_err_pass(OV_HERE, nullptr);
        // Mapped first: the window manager frames and places the window while the first
        // screen's balances are read, a large file's quick pass over every transaction.
        if (ov_err_is_error(OvMainWindowQt::show()))
            return ov_err_pass(OV_HERE, nullptr);
        period = d.m_db->get_default_period();
        // Before any event is handled, so the first paint shows the lists with their balances,
        // not empty panes filled a moment later by the recalculation's refresh.
        if (d.m_db->is_loaded() &&
            (ov_err_is_error(fill_account_list(false)) || ov_err_is_error(fill_budget_list(false))))
            return ov_err_pass(OV_HERE, nullptr);
        // The focus's arrival makes a list's first row its current one, drawn much as a selected
        // row is, when it finds none; a list filled after its first focus had none.
        for (QTreeWidget* tree : {m_ui->accountList, m_ui->budgetList})
            if (tree->currentItem() == nullptr)
                tree->setCurrentIndex(QModelIndex());
    } catch (const OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    m_ui->actionFileSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // File > New and File > Open show a window again; its tool bar is filled only once.
    if (!d.m_toolBarFilled) {
        fill_tool_bar();
        d.m_toolBarFilled = true;
    }
    hide_action(m_ui->actionStatement);
    m_ui->breakdownCombo->setCurrentIndex(m_ui->breakdownCombo->findText(
        ov_to_qstring(period), Qt::MatchExactly | Qt::MatchCaseSensitive));
    raise();
    return OvErrC_ok;
}

void FinanceMainQt::fill_tool_bar()
{
    QToolBar* bar = m_ui->toolBar;
    bar->addAction(m_ui->actionFileSave);
    bar->addSeparator();
    bar->addActions({m_ui->actionEdit, m_ui->actionDelete, m_ui->actionUndo, m_ui->actionRedo});
    bar->addSeparator();
    bar->addWidget(m_impl->m_searchField);
    bar->addAction(m_ui->actionFind);
    bar->addSeparator();
    bar->addActions({m_ui->actionTransactionIncome, m_ui->actionTransactionExpense,
                     m_ui->actionTransactionAccount, m_ui->actionTransactionBudget});
    bar->addSeparator();
    bar->addActions({m_ui->actionTransactionBulkEdit, m_ui->actionMoveAccount});
    bar->addSeparator();
    bar->addActions({m_ui->actionClear, m_ui->actionUnClear, m_ui->actionBalance});
}

void FinanceMainQt::closeEvent(QCloseEvent* event)
{
    // A store that fails and is not handled closes the window without the save question: every
    // command has committed, so the journal holds the work and the next start offers it back.
    for (QSplitter* splitter : {m_ui->mainSplitter, m_ui->accountSplitter, m_ui->graphSplitter})
        if (!ov_slot_step(OV_HERE, [&] { return save_splitter(splitter); })) {
            event->accept();
            return;
        }
    for (QTreeWidget* tree : {m_ui->accountList, m_ui->budgetList})
        if (!ov_slot_step(OV_HERE, [&] { return save_tree_columns(tree); })) {
            event->accept();
            return;
        }
    OvDBManagerQt::closeEvent(event);
}

FinanceMainQt::CommandScope::CommandScope(FinanceMainQt& window)
    : FinanceCommandsQt::Scope(window.m_impl->m_commands)
{
}

const OvIdList& FinanceMainQt::selected_transactions() const
{
    return m_impl->m_transactions;
}

int FinanceMainQt::listed_account() const
{
    return m_impl->m_accounts.first_id();
}

int FinanceMainQt::listed_budget() const
{
    return m_impl->m_budgets.first_id();
}

OvDBManagerQt& FinanceMainQt::statement_owner()
{
    return *this;
}

FinanceDB* FinanceMainQt::get_finance_db() const
{
    return m_impl->m_db;
}

bool FinanceMainQt::is_file_loaded() const
{
    return m_impl->m_db != nullptr && m_impl->m_db->is_loaded();
}

std::ostream& operator<<(std::ostream& out, const FinanceMainQt& window)
{
    return window.dump(out, 0);
}

} // namespace Orvalin

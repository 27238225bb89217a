#include "financemainqt.h"

#include "balanceqt.h"
#include "financedb.h"
#include "financemainqtimpl.h"
#include "namededitqt.h"
#include "ovaboutboxqt.h"
#include "ovdbfactory.h"
#include "ovdbsettingsformqt.h"
#include "ovhelp.h"
#include "ovparam.h"
#include "ovquestionqt.h"
#include "ovsettingsqt.h"
#include "ovslotstepqt.h"
#include "ui_financemainqt.h"

#include <QMessageBox>

#include <functional>
#include <memory>

namespace Orvalin {

namespace {

const char* const kFileCaptionNew = "Create Finance Session";
const char* const kFileCaptionOpen = "Select Finance Session";
// Undo labels of the commands' own commits.
const char* const kOpenAccountLabel = "Open Account";
const char* const kOpenBudgetLabel = "Open Budget";

// What Close says for an account or a budget, and the label of its commit.
struct ClosingTexts {
    const char* title;
    const char* reopen;
    const char* close;
    const char* refusal;
    const char* label;
};

const ClosingTexts kAccountClosing = {
    "Close Account", "Are you sure you want to reopen this account?",
    "Are you sure you want to close this account?",
    "To close and account, you need:\n- Zero balance\n- All transactions cleared\n",
    "Close Account"};

const ClosingTexts kBudgetClosing = {"Close Budget", "Are you sure you want to reopen this budget?",
                                     "Are you sure you want to close this budget?",
                                     "To close and budget, you need:\n- All transactions cleared\n",
                                     "Close Budget"};

constexpr auto& ask = ov_ask_yes_no;

// Reopens a closed record or closes an open one that may close, once the user agrees; the flag
// is set on the record directly, and the caller's commit makes it one undo step.
template <class Record>
void toggle_closed(QWidget* parent, Record* record, bool canClose, const ClosingTexts& texts)
{
    if (!record)
        return;
    if (record->is_closed()) {
        if (ask(parent, texts.title, texts.reopen))
            record->set_closed(false);
    } else if (canClose) {
        if (ask(parent, texts.title, texts.close))
            record->set_closed(true);
    } else {
        QMessageBox::warning(parent, QLatin1String(texts.title), QLatin1String(texts.refusal),
                             QMessageBox::Ok);
    }
}

// Account > Create and Budget > Create; true when the command goes on. The dialog commits the
// new record, or deletes it again on Cancel. Only a kept record is followed by the command's own
// commit, which takes up whatever else is pending, normally nothing: after Cancel the id the
// record used up and its removal would otherwise make an undo step with nothing to see.
bool create_record(FinanceDB* db, int (*create)(FinanceDB*, QWidget*),
                   int (FinanceDB::*count)() const, const char* label, QWidget* parent)
{
    const int before = (db->*count)();
    if (!ov_slot_step(OV_HERE, [&] { return create(db, parent); }))
        return false;
    if ((db->*count)() == before)
        return true;
    return ov_slot_step(OV_HERE, [&] { return db->commit(label); });
}

// File > New and File > Open: the file goes into this window unless it holds one already, then
// into a new window on a new database of the pool. The step answers exactly OvErrC_ok when a
// file was made or opened; a new window left without one is deleted with its database, so a
// cancelled dialog leaves neither a hidden window in the chain nor a database in the pool.
void into_window(FinanceMainQt* self, const std::function<int(FinanceMainQt&)>& step)
{
    FinanceMainQt* target = self;
    FinanceDB* fresh = nullptr;
    std::unique_ptr<FinanceMainQt> window;
    if (self->is_file_loaded()) {
        fresh = OvDBFactory<FinanceDB>::create();
        window = std::make_unique<FinanceMainQt>(fresh);
        window->setAttribute(Qt::WA_DeleteOnClose);
        target = window.get();
    }
    int answer = OvErrC_ok;
    const bool goOn = ov_slot_step(OV_HERE, [&] { return answer = step(*target); });
    if (!goOn || answer != OvErrC_ok) {
        if (window) {
            window.reset();
            OvDBFactory<FinanceDB>::destroy(fresh);
        }
        return;
    }
    window.release();
    target->show();
    ov_slot_step(OV_HERE, [target] { return target->refresh(); });
}

} // namespace

void FinanceMainQt::on_actionFileNew_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered())
        return;
    const std::string extension = FinanceDB::kExtension;
    into_window(this, [&](FinanceMainQt& target) {
        return target.new_file(kFileCaptionNew, "*" + extension, "untitled" + extension);
    });
}

void FinanceMainQt::on_actionFileOpen_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered())
        return;
    const std::string extension = FinanceDB::kExtension;
    into_window(this, [&](FinanceMainQt& target) {
        return target.open_file_dialog(kFileCaptionOpen, "*" + extension);
    });
}

void FinanceMainQt::on_actionFileDBSettings_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered() || !is_file_loaded())
        return;
    OvSettingsQt settings(this);
    auto* page = new OvDBSettingsFormQt(this);
    if (!ov_slot_step(OV_HERE, [&] { return page->set_database(m_impl->m_db); })) {
        delete page;
        return;
    }
    // The dialog's tab widget takes the page, so it goes with the dialog.
    settings.add_page(page, "File Settings");
    settings.set_help_page("fin_settings.html");
    // The page puts the values into the database object on OK; they reach the file with the
    // next commit or save, so neither follows here.
    ov_slot_step(OV_HERE, [&] { return settings.run(); });
}

void FinanceMainQt::on_actionFileSave_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered() || !is_file_loaded())
        return;
    if (!ov_slot_step(OV_HERE, [this] { return save(); }))
        return;
    ov_slot_step(OV_HERE, [this] { return refresh(); });
}

void FinanceMainQt::on_actionFileClose_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered())
        return;
    if (!ov_slot_step(OV_HERE, [this] { return close_file(false); }))
        return;
    // The last window stays without a file: its lists and actions must say so. A window that
    // closed goes once the event loop deletes it, so the refresh is harmless there.
    ov_slot_step(OV_HERE, [this] { return refresh(); });
}

void FinanceMainQt::on_actionFileQuit_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered())
        return;
    if (!ov_slot_step(OV_HERE, [this] { return quit(); }))
        return;
    ov_slot_step(OV_HERE, [this] { return refresh(); });
}

void FinanceMainQt::on_actionEdit_triggered()
{
    Impl& d = *m_impl;
    if (d.m_currentList == m_ui->transactionList) {
        d.m_commands.edit_transaction();
        return;
    }
    const CommandScope scope(*this);
    if (!scope.entered() || !is_file_loaded())
        return;
    const bool edited = ov_slot_step(OV_HERE, [&] {
        if (d.m_currentList == m_ui->accountList) {
            const int id = d.m_accounts.first_id();
            if (d.m_db->get_account(id))
                return AccountEditQt::edit(d.m_db, id, false, this);
        } else if (d.m_currentList == m_ui->budgetList) {
            const int id = d.m_budgets.first_id();
            if (d.m_db->get_budget(id))
                return BudgetEditQt::edit(d.m_db, id, false, this);
        }
        return static_cast<int>(OvErrC_ok);
    });
    if (edited)
        ov_slot_step(OV_HERE, [this] { return refresh(); });
}

void FinanceMainQt::on_actionUndo_triggered()
{
    m_impl->m_commands.undo();
}

void FinanceMainQt::on_actionRedo_triggered()
{
    m_impl->m_commands.redo();
}

// The toolkit has toggled the action already; the lists read its state.
void FinanceMainQt::on_actionViewAllAccounts_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered())
        return;
    ov_slot_step(OV_HERE, [this] { return refresh(); });
}

void FinanceMainQt::on_actionViewAllBudgets_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered())
        return;
    ov_slot_step(OV_HERE, [this] { return refresh(); });
}

void FinanceMainQt::on_actionAllTransactions_triggered()
{
    m_impl->m_commands.view_all_transactions(m_ui->actionAllTransactions, m_ui->actionNewestFirst);
}

void FinanceMainQt::on_actionNewestFirst_triggered()
{
    m_impl->m_commands.view_changed();
}

void FinanceMainQt::on_actionAccountCreate_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered() || !is_file_loaded())
        return;
    if (create_record(m_impl->m_db, &AccountEditQt::create, &FinanceDB::get_account_count,
                      kOpenAccountLabel, this))
        ov_slot_step(OV_HERE, [this] { return refresh(); });
}

void FinanceMainQt::on_actionAccountClose_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered() || !is_file_loaded())
        return;
    FinanceDB* db = m_impl->m_db;
    const int id = m_impl->m_accounts.first_id();
    toggle_closed(this, db->get_account(id), db->can_close_account(id), kAccountClosing);
    if (!ov_slot_step(OV_HERE, [db] { return db->commit(kAccountClosing.label); }))
        return;
    ov_slot_step(OV_HERE, [this] { return refresh(); });
}

void FinanceMainQt::on_actionBudgetCreate_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered() || !is_file_loaded())
        return;
    if (create_record(m_impl->m_db, &BudgetEditQt::create, &FinanceDB::get_budget_count,
                      kOpenBudgetLabel, this))
        ov_slot_step(OV_HERE, [this] { return refresh(); });
}

void FinanceMainQt::on_actionBudgetClose_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered() || !is_file_loaded())
        return;
    FinanceDB* db = m_impl->m_db;
    const int id = m_impl->m_budgets.first_id();
    toggle_closed(this, db->get_budget(id), db->can_close_budget(id), kBudgetClosing);
    if (!ov_slot_step(OV_HERE, [db] { return db->commit(kBudgetClosing.label); }))
        return;
    ov_slot_step(OV_HERE, [this] { return refresh(); });
}

void FinanceMainQt::on_actionTransactionExpense_triggered()
{
    m_impl->m_commands.new_transaction(Transaction::Expense);
}

void FinanceMainQt::on_actionTransactionIncome_triggered()
{
    m_impl->m_commands.new_transaction(Transaction::Income);
}

void FinanceMainQt::on_actionTransactionAccount_triggered()
{
    m_impl->m_commands.new_transaction(Transaction::AccountTransfer);
}

void FinanceMainQt::on_actionTransactionBudget_triggered()
{
    m_impl->m_commands.new_transaction(Transaction::BudgetTransfer);
}

void FinanceMainQt::on_actionTransactionBulkEdit_triggered()
{
    m_impl->m_commands.bulk_edit();
}

void FinanceMainQt::on_actionBalance_triggered()
{
    if (m_impl->m_commands.balance())
        ov_slot_step(OV_HERE, [this] { return refresh(); });
}

void FinanceMainQt::on_actionStatement_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered() || !is_file_loaded())
        return;
    Impl& d = *m_impl;
    if (d.m_statement == nullptr)
        d.m_statement = BalanceQt::create_hidden(d.m_db, this);
    BalanceQt* statement = d.m_statement;
    statement->set_target(d.m_accounts.first_id(), d.m_budgets.first_id());
    statement->show();
    statement->raise();
    if (OvParam::instance()->get_system_value(BalanceQt::kCloseMainKey) == "1")
        hide();
    ov_slot_step(OV_HERE, [statement] { return statement->refresh(); });
}

void FinanceMainQt::on_actionHelpAbout_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered())
        return;
    OvAboutBoxQt about(this);
    // The toolkit's own loop: the about box keeps no geometry of its own here.
    about.QDialog::exec();
}

void FinanceMainQt::on_actionManual_triggered()
{
    const CommandScope scope(*this);
    if (!scope.entered())
        return;
    ov_slot_step(OV_HERE, [] { return OvHelp::instance()->show_help(std::string()); });
}

int FinanceMainQt::statement_closed()
{
    // The window is deleted once it has closed; the next Statement makes a new one.
    m_impl->m_statement = nullptr;
    setVisible(true);
    raise();
    try {
        if (ov_err_is_error(refresh()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

} // namespace Orvalin

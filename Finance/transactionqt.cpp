#include "transactionqt.h"

#include "financedb.h"
#include "financeeditqt.h"
#include "financemoney.h"
#include "financeresources.h"
#include "ovcompleterqt.h"
#include "ovdump.h"
#include "ovmainwindowqt.h"
#include "ovslotstepqt.h"
#include "textutils.h"
#include "ui_transactionqt.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

namespace {

const char* const kClearedIcon = ":images/128/Clear.png";
const char* const kLockedIcon = ":images/128/Locked.png";
const char* const kBlankIcon = ":images/128/Blank.png";

const char* const kTitle = "Transaction Details";
const char* const kEditLabel = "Edit Transaction";

const char* const kNoDetails = "You will need to fill in the transaction details.";
const char* const kNoDate = "You will need to fill in the transaction date.";
const char* const kBadDate = "You will need to fill in a valid transaction date.";
const char* const kNoAmount = "You will need to fill in the transaction amount.";
const char* const kBadAmount = "You will need to fill in a valid transaction amount.";
const char* const kNoSide = "You will need to select account/budget.";

const char* const kMoneyPrefix = "$"; // amounts are shown as "$%.2f"
// A shown dialog that the window system leaves without the focus gets its words after this.
constexpr int kFillUnfocusedMs = 200;

// One side a type shows in a combo: what it is called there, whether it names an account or a
// budget, and how the transaction reads, writes and guards it.
struct SideUse {
    const char* label;
    bool isAccount;
    int (Transaction::*get)() const;
    void (Transaction::*set)(int);
    bool (Transaction::*canEdit)() const;
};

const SideUse kFromAccount = {"From Account", true, &Transaction::get_from_account,
                              &Transaction::set_from_account, &Transaction::can_edit_from_account};
const SideUse kToAccount = {"To Account", true, &Transaction::get_to_account,
                            &Transaction::set_to_account, &Transaction::can_edit_to_account};
const SideUse kFromBudget = {"From Budget", false, &Transaction::get_from_budget,
                             &Transaction::set_from_budget, &Transaction::can_edit_from_budget};
const SideUse kToBudget = {"To Budget", false, &Transaction::get_to_budget,
                           &Transaction::set_to_budget, &Transaction::can_edit_to_budget};

// The sides of each type, in the account combo and in the budget combo.
struct TypeUse {
    int type;
    const SideUse* first;
    const SideUse* second;
};

const TypeUse kTypeUses[] = {
    {Transaction::Expense, &kFromAccount, &kFromBudget},
    {Transaction::Income, &kToAccount, &kToBudget},
    {Transaction::AccountTransfer, &kFromAccount, &kToAccount},
    {Transaction::BudgetTransfer, &kFromBudget, &kToBudget},
};

// Null for a type letter the dialog does not know: it shows and writes no side then.
const TypeUse* type_use(int type)
{
    for (const TypeUse& use : kTypeUses)
        if (use.type == type)
            return &use;
    return nullptr;
}

// A combo of the form with its label and the side the type shows in it.
struct ComboRow {
    QLabel* label;
    QComboBox* combo;
    const SideUse* side;
};

// Both rows, the account combo's first; none for a type the dialog does not know.
std::vector<ComboRow> combo_rows(const Ui::TransactionQt& ui, int type)
{
    const TypeUse* use = type_use(type);
    if (!use)
        return {};
    return {{ui.accountLabel, ui.accountCombo, use->first},
            {ui.budgetLabel, ui.budgetCombo, use->second}};
}

template <class Record> bool is_open(const Record* record)
{
    return record && !record->is_closed();
}

// The entries of a combo over accounts or budgets: sorted by name (equal names in container
// order), each with its own record's id, so records of one name stay apart.
template <class Record>
int fill_records(QComboBox* combo, int count, const std::function<Record*(int)>& at,
                 bool hideClosed, int selectedId)
{
    std::vector<const Record*> listed;
    for (int i = 0; i < count; ++i) {
        const Record* record = at(i);
        if (record && !(hideClosed && record->is_closed() && record->get_id() != selectedId))
            listed.push_back(record);
    }
    std::stable_sort(listed.begin(), listed.end(), [](const Record* a, const Record* b) {
        return a->get_name() < b->get_name();
    });
    const bool selectedListed = std::any_of(
        listed.begin(), listed.end(), [&](const Record* r) { return r->get_id() == selectedId; });
    std::vector<std::pair<int, std::string>> entries;
    // A side that names no listed record shows as blank rather than as somebody else's.
    if (!selectedListed)
        entries.emplace_back(OvDBObject::kNoId, std::string());
    for (const Record* record : listed)
        entries.emplace_back(record->get_id(), record->get_name());
    const int current = selectedListed ? selectedId : OvDBObject::kNoId;
    if (ov_err_is_error(OvMainWindowQt::fill_combo(combo, entries, current)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// The id of the combo's current entry; kNoId when none is current.
int current_id(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? OvDBObject::kNoId : combo->currentData().toInt();
}

// Whether the text is one OvDate::parse reads as a date; blanks alone are no date.
bool is_readable_date(const QString& text)
{
    OvDate date;
    return !text.isEmpty() && date.parse(ov_from_qstring(text), nullptr, nullptr);
}

// Takes the keys of the events waiting for the program, whichever window they were typed into,
// and drops the clicks.
class KeysAhead : public QObject
{
public:
    std::vector<std::unique_ptr<QKeyEvent>> m_keys;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Overridden, the key comes as a key rather than as a command of the window behind.
            event->accept();
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            m_keys.push_back(std::make_unique<QKeyEvent>(
                key->type(), key->key(), key->modifiers(), key->nativeScanCode(),
                key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                static_cast<ushort>(key->count())));
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

struct QtData::Impl {
    QIcon m_cleared;
    QIcon m_locked;
    QIcon m_blank;
};

QtData::QtData() : m_impl(std::make_unique<Impl>())
{
    reset();
}

QtData::QtData(const QtData& /*other*/) : QtData() {}

QtData::~QtData() = default;

QtData& QtData::operator=(const QtData& /*other*/)
{
    return *this;
}

bool QtData::operator==(const QtData& /*other*/) const
{
    return true;
}

void QtData::reset()
{
    ov_finance_init_resources();
    const std::pair<QIcon*, const char*> icons[] = {{&m_impl->m_cleared, kClearedIcon},
                                                    {&m_impl->m_locked, kLockedIcon},
                                                    {&m_impl->m_blank, kBlankIcon}};
    for (const auto& [icon, file] : icons) {
        *icon = QIcon();
        icon->addFile(QLatin1String(file), QSize(), QIcon::Normal, QIcon::Off);
    }
}

std::ostream& QtData::dump(std::ostream& out, int indent) const
{
    OvDump dump("QtData", out, indent);
    return dump.section("Base Class");
}

const QIcon& QtData::get_icon(int state) const
{
    switch (state) {
    case Transaction::Cleared:
        return m_impl->m_cleared;
    case Transaction::Locked:
        return m_impl->m_locked;
    default:
        return m_impl->m_blank;
    }
}

std::ostream& operator<<(std::ostream& out, const QtData& data)
{
    return data.dump(out, 0);
}

struct TransactionQt::Impl {
    Impl(FinanceDB* db, Transaction* transaction, const QtData& icons)
        : m_db(db), m_transaction(transaction), m_icons(icons)
    {
    }

    FinanceDB* m_db;
    Transaction* m_transaction;
    QtData m_icons;
    OvCompleterQt m_detailsCompleter;
    OvCompleterQt m_organisationCompleter;
    Ui::TransactionQt m_ui;
    // What load wrote into the date and the amount field: while a field holds it, the stored
    // value stays as it is, to the second and to the last digit, whatever the shown text leaves
    // out.
    QString m_loadedDate;
    QString m_loadedAmount;
    // Set once OK is accepted: leaving a field as the dialog closes is no edit.
    bool m_accepted = false;
    // Whether the dialog showed, and whether the completers were filled since.
    bool m_shown = false;
    bool m_filled = false;
    // The keys typed before the dialog showed, for its fields once it has.
    std::vector<std::unique_ptr<QKeyEvent>> m_keysAhead;
};

int TransactionQt::create(FinanceDB* db, char type, int accountId, int budgetId,
                          const QtData& icons, QWidget* parent)
{
    try {
        Transaction* transaction = nullptr;
        if (ov_err_is_error(db->create_transaction(transaction, type)))
            return ov_err_pass(OV_HERE, nullptr);
        if (accountId >= 0 && !is_open(db->get_account(accountId)))
            accountId = OvDBObject::kNoId;
        if (budgetId >= 0 && !is_open(db->get_budget(budgetId)))
            budgetId = OvDBObject::kNoId;
        if (const TypeUse* use = type_use(type)) {
            for (const SideUse* side : {use->first, use->second}) {
                const int id = side->isAccount ? accountId : budgetId;
                if (id >= 0)
                    (transaction->*side->set)(id);
            }
        }
        if (ov_err_is_error(edit(db, transaction->get_id(), true, icons, parent)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int TransactionQt::edit(FinanceDB* db, int id, bool isNew, const QtData& icons, QWidget* parent)
{
    try {
        Transaction* transaction = db->get_transaction(id);
        if (!transaction)
            return ov_err_error(OvErrC_NullPointer, OV_HERE, "Could not find transaction %d", id);
        const int rc = ov_finance_run_edit<TransactionQt>(db, id, isNew, kEditLabel, db,
                                                          transaction, icons, parent);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        return rc;
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
}

int TransactionQt::fill_account_combo(FinanceDB* db, QComboBox* combo, bool hideClosed,
                                      int selectedId)
{
    if (ov_err_is_error(fill_records<Account>(
            combo, db->get_account_count(), [db](int i) { return db->get_account_at(i); },
            hideClosed, selectedId)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int TransactionQt::fill_budget_combo(FinanceDB* db, QComboBox* combo, bool hideClosed,
                                     int selectedId)
{
    if (ov_err_is_error(fill_records<Budget>(
            combo, db->get_budget_count(), [db](int i) { return db->get_budget_at(i); }, hideClosed,
            selectedId)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

TransactionQt::TransactionQt(FinanceDB* db, Transaction* transaction, const QtData& icons,
                             QWidget* parent)
    : OvDialogQt(parent), m_impl(std::make_unique<Impl>(db, transaction, icons))
{
    ov_finance_init_resources();
    m_impl->m_ui.setupUi(this);
    Impl& d = *m_impl;
    d.m_ui.detailsField->setCompleter(&d.m_detailsCompleter);
    d.m_ui.organisationField->setCompleter(&d.m_organisationCompleter);
}

TransactionQt::TransactionQt(const TransactionQt& other)
    : TransactionQt(other.m_impl->m_db, other.m_impl->m_transaction, other.m_impl->m_icons,
                    other.parentWidget())
{
}

TransactionQt::~TransactionQt()
{
    // The completers go with the private part, before the fields.
    m_impl->m_ui.detailsField->setCompleter(nullptr);
    m_impl->m_ui.organisationField->setCompleter(nullptr);
}

TransactionQt& TransactionQt::operator=(const TransactionQt& other)
{
    if (this != &other)
        OvDialogQt::operator=(other);
    return *this;
}

bool TransactionQt::operator==(const TransactionQt& other) const
{
    return OvDialogQt::operator==(other);
}

void TransactionQt::reset(bool all)
{
    if (all)
        OvDialogQt::reset(all);
    Impl& d = *m_impl;
    d.m_detailsCompleter.set_choices(d.m_db->get_description_texts());
    d.m_ui.detailsField->setCompleter(&d.m_detailsCompleter);
    std::vector<std::string> words;
    d.m_db->get_organisation_list(words, std::string());
    d.m_organisationCompleter.set_choices(words, std::string());
    d.m_ui.organisationField->setCompleter(&d.m_organisationCompleter);
}

void TransactionQt::showEvent(QShowEvent* event)
{
    OvDialogQt::showEvent(event);
    Impl& d = *m_impl;
    if (d.m_shown)
        return;
    d.m_shown = true;
    // Once the show is done: showing gives the first field the focus as a tab does, which
    // selects what it holds, and the next key would replace the keys given it here.
    QTimer::singleShot(0, this, [this] { give_keys_ahead(); });
    // Until the dialog has the focus, the window system gives keys to the window behind, which
    // drops them: the words of a large file are filled once it has, and keys typed meanwhile
    // wait for it, in their order. Without the focus they come a little later.
    QTimer::singleShot(isActiveWindow() ? 0 : kFillUnfocusedMs, this, [this] { fill_words(); });
}

void TransactionQt::give_keys_ahead()
{
    Impl& d = *m_impl;
    // Before any key typed later: each to the field that has the focus when it comes.
    const std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(d.m_keysAhead);
    d.m_keysAhead.clear();
    for (const std::unique_ptr<QKeyEvent>& key : keys)
        QCoreApplication::sendEvent(focusWidget() != nullptr ? focusWidget() : this, key.get());
}

void TransactionQt::changeEvent(QEvent* event)
{
    OvDialogQt::changeEvent(event);
    // Once the activation is done: the toolkit gives the focus back to the dialog's field only
    // after this event, and nothing of the fill may come between.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_impl->m_shown)
        QTimer::singleShot(0, this, [this] { fill_words(); });
}

void TransactionQt::fill_words()
{
    Impl& d = *m_impl;
    if (d.m_filled)
        return;
    d.m_filled = true;
    reset(false);
    // Keys handled before this had the details finished already.
    if (!d.m_ui.detailsField->text().isEmpty() && !d.m_ui.detailsField->hasFocus())
        on_detailsField_editingFinished();
}

int TransactionQt::exec()
{
    // Only a program with windows has keys typed into them.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        KeysAhead ahead;
        qApp->installEventFilter(&ahead);
        QCoreApplication::processEvents();
        qApp->removeEventFilter(&ahead);
        m_impl->m_keysAhead = std::move(ahead.m_keys);
    }
    // The first field takes the keys from the start, before the dialog is shown: a key that
    // comes before the window system gives the dialog the focus would go to the dialog itself
    // and be lost, and the focus set once it has come would take the fields from under the keys.
    if (focusWidget() == nullptr)
        focusNextChild();
    return OvDialogQt::exec();
}

std::ostream& TransactionQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("TransactionQt", out, indent);
    dump.section("Base Class");
    return OvDialogQt::dump(out, indent + 1);
}

int TransactionQt::load()
{
    try {
        Impl& d = *m_impl;
        const Transaction& t = *d.m_transaction;
        d.m_ui.detailsField->setText(ov_to_qstring(t.get_description()));
        d.m_ui.detailsField->setEnabled(t.can_edit_description());
        d.m_ui.organisationField->setText(ov_to_qstring(t.get_organisation()));
        d.m_ui.organisationField->setEnabled(t.can_edit_organisation());
        d.m_loadedDate = ov_to_qstring(t.get_time().format(std::string()));
        d.m_ui.dateField->setText(d.m_loadedDate);
        d.m_ui.dateField->setEnabled(t.can_edit_time());
        // Not a number also counts as an amount, so it shows rather than passing for none.
        const bool noAmount = t.get_amount() == 0.0;
        d.m_loadedAmount =
            noAmount ? QString() : ov_to_qstring(kMoneyPrefix + ov_money_to_text(t.get_amount()));
        d.m_ui.amountField->setText(d.m_loadedAmount);
        d.m_ui.amountField->setEnabled(t.can_edit_amount());

        const std::vector<ComboRow> rows = combo_rows(d.m_ui, t.get_type());
        for (const ComboRow& row : rows) {
            row.label->setText(QLatin1String(row.side->label));
            const int selected = (t.*row.side->get)();
            const int rc = row.side->isAccount
                               ? fill_account_combo(d.m_db, row.combo, true, selected)
                               : fill_budget_combo(d.m_db, row.combo, true, selected);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            row.combo->setEnabled((t.*row.side->canEdit)());
        }
        for (const ComboRow& row : rows) {
            const int state = t.get_state(current_id(row.combo));
            if (state != Transaction::New)
                row.combo->setItemIcon(row.combo->currentIndex(), d.m_icons.get_icon(state));
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int TransactionQt::apply()
{
    Impl& d = *m_impl;
    Transaction& t = *d.m_transaction;
    if (t.can_edit_description())
        t.set_description(ov_from_qstring(d.m_ui.detailsField->text()));
    if (t.can_edit_organisation())
        t.set_organisation(ov_from_qstring(d.m_ui.organisationField->text()));
    if (t.can_edit_time() && d.m_ui.dateField->text() != d.m_loadedDate) {
        // A text that cannot be read stores the invalid date, which shows as no date.
        OvDate time;
        time.parse(ov_from_qstring(d.m_ui.dateField->text().trimmed()), nullptr, nullptr);
        t.set_time(time);
    }
    if (t.can_edit_amount() && d.m_ui.amountField->text() != d.m_loadedAmount &&
        ov_err_is_error(t.set_amount_text(ov_from_qstring(d.m_ui.amountField->text()))))
        return ov_err_pass(OV_HERE, nullptr);
    for (const ComboRow& row : combo_rows(d.m_ui, t.get_type()))
        if ((t.*row.side->canEdit)())
            (t.*row.side->set)(current_id(row.combo));
    return OvErrC_ok;
}

QString TransactionQt::check_form() const
{
    const Ui::TransactionQt& ui = m_impl->m_ui;
    if (ui.detailsField->text().isEmpty())
        return QLatin1String(kNoDetails);
    // A disabled field is not written, so what it shows needs no check.
    if (ui.dateField->isEnabled()) {
        if (ui.dateField->text().isEmpty())
            return QLatin1String(kNoDate);
        if (is_date_mistyped())
            return QLatin1String(kBadDate);
    }
    if (ui.amountField->isEnabled()) {
        if (ui.amountField->text().isEmpty())
            return QLatin1String(kNoAmount);
        if (is_amount_mistyped())
            return QLatin1String(kBadAmount);
    }
    for (const QComboBox* combo : {ui.accountCombo, ui.budgetCombo})
        if (combo->isEnabled() && current_id(combo) < 0)
            return QLatin1String(kNoSide);
    return QString();
}

bool TransactionQt::is_date_mistyped() const
{
    const QLineEdit* field = m_impl->m_ui.dateField;
    return field->isEnabled() && field->text() != m_impl->m_loadedDate &&
           !is_readable_date(field->text().trimmed());
}

bool TransactionQt::is_amount_mistyped() const
{
    const QLineEdit* field = m_impl->m_ui.amountField;
    return field->isEnabled() && field->text() != m_impl->m_loadedAmount &&
           !ov_money_is_amount(ov_from_qstring(field->text().trimmed()));
}

void TransactionQt::on_detailsField_editingFinished()
{
    Impl& d = *m_impl;
    std::vector<std::string> words;
    d.m_db->get_organisation_list(words, ov_from_qstring(d.m_ui.detailsField->text()));
    d.m_organisationCompleter.set_choices(words, std::string());
}

void TransactionQt::on_organisationField_editingFinished()
{
    // A mistyped date or amount stays as typed, for OK to refuse: the round trip through the
    // transaction would read it leniently and show it back as a valid value.
    if (m_impl->m_accepted || is_date_mistyped() || is_amount_mistyped())
        return;
    // The transaction is under edit, so Cancel takes back what the completion changes.
    if (!ov_slot_step(OV_HERE, [this] { return apply(); }) ||
        !ov_slot_step(OV_HERE, [this] { return m_impl->m_db->auto_fill(m_impl->m_transaction); }))
        return;
    ov_slot_step(OV_HERE, [this] { return load(); });
}

void TransactionQt::on_okButton_pressed()
{
    const QString problem = check_form();
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, QLatin1String(kTitle), problem, QMessageBox::Ok);
        return;
    }
    if (!ov_slot_step(OV_HERE, [this] { return apply(); }))
        return;
    m_impl->m_accepted = true;
    done(QDialog::Accepted);
}

void TransactionQt::on_cancelButton_pressed()
{
    done(QDialog::Rejected);
}

std::ostream& operator<<(std::ostream& out, const TransactionQt& dialog)
{
    return dialog.dump(out, 0);
}

} // namespace Orvalin

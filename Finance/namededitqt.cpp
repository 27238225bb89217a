/*
 * Runs the dialogs that name an account or a budget, both on one form. create() makes a record and
 * passes its id to edit(), which looks the record up and has it edited in a dialog of the matching
 * class. load() fills the name field from the record, and OK writes the field back to it. What
 * differs between the two kinds is picked at compile time through kind().
 */
#include "namededitqt.h"

#include "financedb.h"
#include "financeeditqt.h"
#include "financeresources.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "textutils.h"
#include "ui_namededitqt.h"

#include <QLineEdit>
#include <QMessageBox>

namespace Orvalin {

namespace {

const char* const kNoName = "You will need to fill in a name.";

// What the two dialogs differ in: their texts, the database's lookup by id and its creation.
template <class Record> struct NamedEditKind {
    NamedEditTexts m_texts;
    // A null result means that no record has the id; edit() turns it into a warning.
    Record* (FinanceDB::*m_find)(int) const;
    int (FinanceDB::*m_make)(Record*&);
};

const NamedEditKind<Account> kAccountKind = {
    {"AccountEditQt", "Edit Account", ":/images/128/Account.png", "Account Name"},
    &FinanceDB::get_account,
    &FinanceDB::create_account};
const NamedEditKind<Budget> kBudgetKind = {
    {"BudgetEditQt", "Edit Budget", ":/images/128/Budget.png", "Budget Name"},
    &FinanceDB::get_budget,
    &FinanceDB::create_budget};

const NamedEditKind<Account>& kind_of(const Account*)
{
    return kAccountKind;
}

const NamedEditKind<Budget>& kind_of(const Budget*)
{
    return kBudgetKind;
}

template <class Record> const NamedEditKind<Record>& kind()
{
    // The null pointer only selects the kind_of() overload by its type and is not dereferenced.
    return kind_of(static_cast<const Record*>(nullptr));
}

} // namespace

struct NamedEditQt::Impl {
    // Held by reference, so the texts must outlive the dialog, as those in the constants above do.
    const NamedEditTexts& m_texts;
    Ui::NamedEditQt m_ui;
};

NamedEditQt::NamedEditQt(const NamedEditTexts& texts, QWidget* parent)
    : OvDialogQt(parent), m_impl(new Impl{texts, {}})
{
    ov_finance_init_resources();
    Ui::NamedEditQt& ui = m_impl->m_ui;
    ui.setupUi(this);
    // Set after setupUi(), so that the texts of the kind replace what the form brings.
    setObjectName(QLatin1String(texts.m_className));
    setWindowTitle(QLatin1String(texts.m_title));
    setWindowIcon(QIcon(QLatin1String(texts.m_icon)));
    ui.label->setText(QLatin1String(texts.m_label));
}

// Defaulted here, where Impl is complete, as the unique_ptr needs to delete it.
NamedEditQt::~NamedEditQt() = default;

NamedEditQt& NamedEditQt::operator=(const NamedEditQt& other)
{
    // Only the dialog part is copied; the texts, the form and the name typed in it stay this
    // dialog's own.
    if (this != &other)
        OvDialogQt::operator=(other);
    return *this;
}

int NamedEditQt::load()
{
    name_field()->setText(ov_to_qstring(record_name()));
    return OvErrC_ok;
}

std::ostream& NamedEditQt::dump(std::ostream& out, int indent) const
{
    OvDump dump(m_impl->m_texts.m_className, out, indent);
    dump.section("Base Class");
    return OvDialogQt::dump(out, indent + 1);
}

QLineEdit* NamedEditQt::name_field() const
{
    return m_impl->m_ui.nameField;
}

// Qt connects this slot by its name, made of the button's object name and the signal; renaming
// either one breaks the link.
void NamedEditQt::on_okButton_pressed()
{
    // A nameless record would show as an empty row nobody can tell from another.
    if (name_field()->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QLatin1String(kNoName), QMessageBox::Ok);
        name_field()->setFocus();
        return;
    }
    // The record gets the name before done() ends the dialog, so it is already changed when the
    // caller sees Accepted.
    set_record_name(ov_from_qstring(name_field()->text()));
    done(QDialog::Accepted);
}

void NamedEditQt::on_cancelButton_pressed()
{
    done(QDialog::Rejected);
}

template <class Dialog, class Record>
int NamedRecordEditQt<Dialog, Record>::create(FinanceDB* db, QWidget* parent)
{
    try {
        Record* record = nullptr;
        if (ov_err_is_error((db->*kind<Record>().m_make)(record)))
            return ov_err_pass(OV_HERE, nullptr);
        // A cancelled edit does not count as an error, so its code is dropped here and the caller
        // gets OvErrC_ok.
        if (ov_err_is_error(edit(db, record->get_id(), true, parent)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

template <class Dialog, class Record>
int NamedRecordEditQt<Dialog, Record>::edit(FinanceDB* db, int id, bool isNew, QWidget* parent)
{
    try {
        Record* record = (db->*kind<Record>().m_find)(id);
        if (!record)
            return ov_err_warning(OvErrC_NullPointer, OV_HERE, "Could not find entry %d", id);
        const std::string label = kind<Record>().m_texts.m_title;
        // The last three arguments match the dialog's constructor.
        const int rc = ov_finance_run_edit<Dialog>(db, id, isNew, label, db, record, parent);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        return rc;
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
}

template <class Dialog, class Record>
NamedRecordEditQt<Dialog, Record>::NamedRecordEditQt(FinanceDB* db, Record* record, QWidget* parent)
    : NamedEditQt(kind<Record>().m_texts, parent), m_db(db), m_record(record)
{
}

// The members are defined in this source, so other sources link to these instantiations. A further
// kind needs one too, with its own constant and kind_of() overload.
template class NamedRecordEditQt<AccountEditQt, Account>;
template class NamedRecordEditQt<BudgetEditQt, Budget>;

} // namespace Orvalin

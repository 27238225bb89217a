/*
 * Puts up the dialog that edits one account's name. The form and the two pointers it works on live
 * in Impl, and three small overrides give access to the name field and to the account's stored
 * name. The static calls create and edit pass this class as the dialog type to shared templates,
 * so this code holds only what is particular to accounts.
 */
#include "accounteditqt.h"

#include "financedb.h"
#include "financeresources.h"
#include "ovdump.h"
#include "ui_accounteditqt.h"

#include <ostream>

namespace Orvalin {

namespace {

const char* const kEditLabel = "Edit Account";

} // namespace

// Nothing here deletes the database or the account, so both must outlive the dialog.
struct AccountEditQt::Impl {
    FinanceDB* m_db;
    Account* m_account;
    Ui::AccountEditQt m_ui;
};

int AccountEditQt::create(FinanceDB* db, QWidget* parent)
{
    return create_record<AccountEditQt>(db, &FinanceDB::create_account, parent);
}

int AccountEditQt::edit(FinanceDB* db, int id, bool isNew, QWidget* parent)
{
    return edit_record<AccountEditQt>(db, db->get_account(id), id, isNew, kEditLabel, parent);
}

AccountEditQt::AccountEditQt(FinanceDB* db, Account* account, QWidget* parent)
    : NamedEditQt(parent), m_impl(new Impl{db, account, {}})
{
    // Registered before setupUi, so that any compiled-in icon the form names can be found while it
    // is built.
    ov_finance_init_resources();
    m_impl->m_ui.setupUi(this);
}

// The copy edits the same account in the same database but builds its own form under the same
// parent.
AccountEditQt::AccountEditQt(const AccountEditQt& other)
    : AccountEditQt(other.m_impl->m_db, other.m_impl->m_account, other.parentWidget())
{
}

AccountEditQt::~AccountEditQt() = default;

AccountEditQt& AccountEditQt::operator=(const AccountEditQt& other)
{
    // The account and database pointers stay as they are: assignment does not turn this dialog to
    // the other's account.
    NamedEditQt::operator=(other);
    return *this;
}

bool AccountEditQt::operator==(const AccountEditQt& other) const
{
    return OvDialogQt::operator==(other);
}

std::ostream& AccountEditQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("AccountEditQt", out, indent);
    dump.section("Base Class");
    return NamedEditQt::dump(out, indent + 1);
}

QLineEdit* AccountEditQt::name_field() const
{
    return m_impl->m_ui.nameField;
}

std::string AccountEditQt::record_name() const
{
    return m_impl->m_account->get_name();
}

void AccountEditQt::set_record_name(const std::string& name)
{
    m_impl->m_account->set_name(name);
}

std::ostream& operator<<(std::ostream& out, const AccountEditQt& dialog)
{
    return dialog.dump(out, 0);
}

} // namespace Orvalin

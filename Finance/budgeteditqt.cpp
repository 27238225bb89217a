/*
 * Names or renames a budget in a dialog laid out by a generated form. The static entries pass this
 * class to create_record and edit_record, which run it on a budget of the database. The base class
 * reaches the line edit and the stored name through the three protected overrides, so this code
 * itself neither starts nor commits an edit. The database and budget pointers are borrowed and
 * must outlive the dialog.
 */
#include "budgeteditqt.h"

#include "financedb.h"
#include "financeresources.h"
#include "ovdump.h"
#include "ui_budgeteditqt.h"

#include <ostream>

namespace Orvalin {

namespace {

const char* const kEditLabel = "Edit Budget";

} // namespace

struct BudgetEditQt::Impl {
    FinanceDB* m_db;
    Budget* m_budget;
    Ui::BudgetEditQt m_ui;
};

int BudgetEditQt::create(FinanceDB* db, QWidget* parent)
{
    return create_record<BudgetEditQt>(db, &FinanceDB::create_budget, parent);
}

int BudgetEditQt::edit(FinanceDB* db, int id, bool isNew, QWidget* parent)
{
    return edit_record<BudgetEditQt>(db, db->get_budget(id), id, isNew, kEditLabel, parent);
}

BudgetEditQt::BudgetEditQt(FinanceDB* db, Budget* budget, QWidget* parent)
    : NamedEditQt(parent), m_impl(new Impl{db, budget, {}})
{
    ov_finance_init_resources();
    m_impl->m_ui.setupUi(this);
}

// Delegating gives the copy widgets of its own, while both dialogs write to the same Budget.
BudgetEditQt::BudgetEditQt(const BudgetEditQt& other)
    : BudgetEditQt(other.m_impl->m_db, other.m_impl->m_budget, other.parentWidget())
{
}

BudgetEditQt::~BudgetEditQt() = default;

// m_impl is left alone: the dialog keeps its own database, budget and widgets.
BudgetEditQt& BudgetEditQt::operator=(const BudgetEditQt& other)
{
    NamedEditQt::operator=(other);
    return *this;
}

bool BudgetEditQt::operator==(const BudgetEditQt& other) const
{
    return OvDialogQt::operator==(other);
}

std::ostream& BudgetEditQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("BudgetEditQt", out, indent);
    dump.section("Base Class");
    return NamedEditQt::dump(out, indent + 1);
}

QLineEdit* BudgetEditQt::name_field() const
{
    return m_impl->m_ui.nameField;
}

std::string BudgetEditQt::record_name() const
{
    return m_impl->m_budget->get_name();
}

void BudgetEditQt::set_record_name(const std::string& name)
{
    m_impl->m_budget->set_name(name);
}

std::ostream& operator<<(std::ostream& out, const BudgetEditQt& dialog)
{
    return dialog.dump(out, 0);
}

} // namespace Orvalin

/*
 * Replaces one description or organisation by another across the transactions, from two text
 * fields and a combo that says which of the two is meant. The combo's index decides both the words
 * the shared completer offers and the rename the OK button calls, so the two places must read it
 * alike. The database does the renaming, and the dialog closes as accepted only once that step has
 * succeeded.
 */
#include "bulkchangeqt.h"

#include "financedb.h"
#include "financeresources.h"
#include "ovcompleterqt.h"
#include "ovdump.h"
#include "ovslotstepqt.h"
#include "textutils.h"
#include "ui_bulkchangeqt.h"

#include <ostream>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kDescriptionIndex = 0; // the field combo's first entry; any other is the organisation

} // namespace

struct BulkChangeQt::Impl {
    explicit Impl(FinanceDB* db) : m_db(db) {}

    FinanceDB* m_db;
    // Owned here and only lent to the two fields, so it must be detached from them before this
    // struct is destroyed.
    OvCompleterQt m_completer;
    Ui::BulkChangeQt m_ui;
};

BulkChangeQt::BulkChangeQt(FinanceDB* db, QWidget* parent)
    : OvDialogQt(parent), m_impl(std::make_unique<Impl>(db))
{
    ov_finance_init_resources();
    m_impl->m_ui.setupUi(this);
    // Words missing from the completer hinder nobody; the dialog works without them.
    fill_completer();
    // The From field's completions would cover the To field, which is filled next.
    m_impl->m_completer.set_popup_clear_of(m_impl->m_ui.toField);
}

BulkChangeQt::BulkChangeQt(const BulkChangeQt& other)
    : BulkChangeQt(other.m_impl->m_db, other.parentWidget())
{
}

BulkChangeQt::~BulkChangeQt()
{
    // The completer goes with the private part, before the fields.
    m_impl->m_ui.fromField->setCompleter(nullptr);
    m_impl->m_ui.toField->setCompleter(nullptr);
}

BulkChangeQt& BulkChangeQt::operator=(const BulkChangeQt& other)
{
    if (this != &other)
        OvDialogQt::operator=(other);
    return *this;
}

bool BulkChangeQt::operator==(const BulkChangeQt& other) const
{
    return OvDialogQt::operator==(other);
}

std::ostream& BulkChangeQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("BulkChangeQt", out, indent);
    dump.section("Base Class");
    return OvDialogQt::dump(out, indent + 1);
}

// Run by the constructor and again at each change of the combo, replacing the completer's choices
// in place. Index 0 loads descriptions; 1, or -1 for a combo without a selection, loads
// organisations.
int BulkChangeQt::fill_completer()
{
    Impl& d = *m_impl;
    if (d.m_ui.fieldCombo->currentIndex() == kDescriptionIndex) {
        d.m_completer.set_choices(d.m_db->get_description_texts());
    } else {
        std::vector<std::string> words;
        d.m_db->get_organisation_list(words, std::string());
        d.m_completer.set_choices(words, std::string());
    }
    d.m_ui.fromField->setCompleter(&d.m_completer);
    d.m_ui.toField->setCompleter(&d.m_completer);
    return OvErrC_ok;
}

// Connected through its name by setupUi, so renaming the slot or the combo would break the link
// without a compile error.
void BulkChangeQt::on_fieldCombo_currentIndexChanged(int /*index*/)
{
    // The texts typed so far stay.
    ov_slot_step(OV_HERE, [this] { return fill_completer(); });
}

void BulkChangeQt::on_okButton_pressed()
{
    Impl& d = *m_impl;
    // Both texts go on as typed, untrimmed and even when empty: "Rent " and "Rent" are different
    // From texts.
    const std::string from = ov_from_qstring(d.m_ui.fromField->text());
    const std::string to = ov_from_qstring(d.m_ui.toField->text());
    const bool description = d.m_ui.fieldCombo->currentIndex() == kDescriptionIndex;
    // When the step reports failure the dialog stays open with both texts in place, so the user
    // can correct them and press OK again.
    if (!ov_slot_step(OV_HERE, [&] {
            return description ? d.m_db->rename_description(from, to)
                               : d.m_db->rename_organisation(from, to);
        }))
        return;
    done(QDialog::Accepted);
}

void BulkChangeQt::on_cancelButton_pressed()
{
    done(QDialog::Rejected);
}

std::ostream& operator<<(std::ostream& out, const BulkChangeQt& dialog)
{
    return dialog.dump(out, 0);
}

} // namespace Orvalin

/*
 * Shows the checker's findings in a list and sends out the object id of the chosen one.
 * fill_issues copies the findings into m_items and builds a row for each; the rows, the details
 * and the buttons then work from those copies through an index stored in the row. m_selected holds
 * the chosen indices: the list's selection slot rebuilds it, while show_details and
 * selected_object read its first id. A new check has to be followed by fill_issues, because until
 * then the window still presents the earlier findings.
 */
#include "ovdbcheckerqt.h"

#include "ovdatabase.h"
#include "ovdbchecker.h"
#include "ovdbcheckitem.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovhtmlrenderer.h"
#include "ovidlist.h"
#include "ovmarkuppage.h"
#include "ovresourcesqt.h"
#include "ovslotstepqt.h"
#include "textutils.h"
#include "ui_ovdbcheckerqt.h"

#include <QTreeWidgetItem>

#include <ostream>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kCheckNow = 0; // the interval that makes a forced check run at once

// Only a serious failure of a step stops the slot; a lesser one leaves the window usable.
int serious_only(int rc)
{
    return ov_err_is_serious(rc) ? rc : OvErrC_ok;
}

} // namespace

struct OvDBCheckerQt::Impl {
    // A plain pointer that is not deleted here, so the database must outlive the window.
    OvDatabase* m_database = nullptr;
    // Indices into m_items, each with sub-id -1.
    OvIdList m_selected;
    // The findings the rows were built from, so that a row, its details and the object its
    // buttons name always agree, whatever the checker found since.
    std::vector<OvDBCheckItem> m_items;
};

OvDBCheckerQt::OvDBCheckerQt(QWidget* parent, OvDatabase* db)
    : OvDialogQt(parent), m_impl(std::make_unique<Impl>()),
      m_ui(std::make_unique<Ui::OvDBCheckerQt>())
{
    m_impl->m_database = db;
    ov_init_gui_resources();
    // setupUi also connects the on_ slots to the widgets by name. Renaming a widget or a slot
    // alone still compiles, but cuts the connection at run time.
    m_ui->setupUi(this);
    reset(false);
}

OvDBCheckerQt::OvDBCheckerQt(const OvDBCheckerQt& other)
    : OvDBCheckerQt(other.parentWidget(), other.m_impl->m_database)
{
    *this = other;
}

OvDBCheckerQt::~OvDBCheckerQt() = default;

OvDBCheckerQt& OvDBCheckerQt::operator=(const OvDBCheckerQt& other)
{
    OvDialogQt::operator=(other);
    // The indices count in the other window's findings; m_items and the rows here stay as they are
    // until the next fill_issues.
    m_impl->m_selected = other.m_impl->m_selected;
    return *this;
}

bool OvDBCheckerQt::operator==(const OvDBCheckerQt& other) const
{
    return OvDialogQt::operator==(other) && m_impl->m_selected == other.m_impl->m_selected;
}

void OvDBCheckerQt::reset(bool all)
{
    if (all)
        OvDialogQt::reset(all);
    m_impl->m_selected.clear();
}

std::ostream& OvDBCheckerQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvDBCheckerQt", out, indent);
    m_impl->m_selected.dump(dump.section("Selected: "), indent + 1);
    return OvDialogQt::dump(dump.section("Base Class"), indent + 1);
}

int OvDBCheckerQt::run_check()
{
    try {
        if (ov_err_is_error(m_impl->m_database->get_checker()->check_if_due(kCheckNow, true)))
            return ov_err_pass(OV_HERE, nullptr);
        m_impl->m_selected.clear();
        if (ov_err_is_error(show()))
            return ov_err_pass(OV_HERE, nullptr);
        raise();
        m_ui->issueList->activateWindow();
        m_ui->issueList->setFocus();
        // Index 0 is the first finding and must be set before fill_issues, which marks the rows
        // from m_selected. With no findings no row matches, the details become an empty page and
        // selected_object gives -1.
        m_impl->m_selected.add(0);
        if (ov_err_is_error(fill_issues()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDBCheckerQt::fill_issues()
{
    Impl& d = *m_impl;
    const OvDBChecker* checker = d.m_database->get_checker();
    d.m_items.clear();
    for (int i = 0; i < checker->get_item_count(); ++i)
        d.m_items.push_back(*checker->get_item(i));

    QTreeWidget* list = m_ui->issueList;
    // Clearing the list and selecting rows would emit itemSelectionChanged, whose slot empties
    // m_selected and refills it from the half-built list, so the indices to be restored would be
    // lost. With the signals blocked that slot does not run, which is why show_details is called
    // explicitly at the end.
    list->blockSignals(true);
    list->clear();
    QTreeWidgetItem* selected = nullptr;
    for (size_t i = 0; i < d.m_items.size(); ++i) {
        const int index = static_cast<int>(i);
        auto* row =
            new QTreeWidgetItem(list, QStringList{ov_to_qstring(d.m_items[i].get_title()),
                                                  ov_to_qstring(d.m_items[i].get_message())});
        row->setData(0, Qt::UserRole, index);
        if (d.m_selected.contains(index)) {
            row->setSelected(true);
            selected = row;
        }
    }
    list->resizeColumnToContents(0);
    list->resizeColumnToContents(1);
    if (selected)
        list->scrollToItem(selected, QAbstractItemView::PositionAtTop);
    list->blockSignals(false);
    if (ov_err_is_error(show_details()))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBCheckerQt::show_details()
{
    const Impl& d = *m_impl;
    const int index = d.m_selected.first_id();
    OvMarkupPage page(false);
    // An index outside m_items adds no text, and the page is still rendered, so the explanation of
    // an earlier finding does not stay on screen.
    if (index >= 0 && index < static_cast<int>(d.m_items.size()) &&
        ov_err_is_error(page.add_text(d.m_items[static_cast<size_t>(index)].get_short_message())))
        return ov_err_pass(OV_HERE, nullptr);
    std::string html;
    if (ov_err_is_error(OvHtmlRenderer::to_html(&page, html)))
        return ov_err_pass(OV_HERE, nullptr);
    m_ui->issueDetails->setHtml(ov_to_qstring(html));
    return OvErrC_ok;
}

int OvDBCheckerQt::selected_object() const
{
    const Impl& d = *m_impl;
    const int index = d.m_selected.first_id();
    if (index < 0 || index >= static_cast<int>(d.m_items.size()))
        return -1;
    return d.m_items[static_cast<size_t>(index)].get_id();
}

void OvDBCheckerQt::on_recheckButton_pressed()
{
    if (!ov_slot_step(OV_HERE, [this] {
            return serious_only(m_impl->m_database->get_checker()->check_if_due(kCheckNow, true));
        }))
        return;
    // The indices belong to the findings before this check: index 3 may now be a different finding
    // or none. When the check stops the slot above, rows and selection stay as they were.
    m_impl->m_selected.clear();
    ov_slot_step(OV_HERE, [this] { return serious_only(fill_issues()); });
}

void OvDBCheckerQt::on_goButton_pressed()
{
    const int id = selected_object();
    if (id >= 0)
        emit select_id(id);
}

void OvDBCheckerQt::on_editButton_pressed()
{
    const int id = selected_object();
    if (id >= 0)
        emit edit_id(id);
}

void OvDBCheckerQt::on_closeButton_pressed()
{
    // The window is only hidden and keeps its findings; run_check shows it again.
    hide();
}

void OvDBCheckerQt::on_issueList_itemSelectionChanged()
{
    Impl& d = *m_impl;
    d.m_selected.clear();
    for (const QTreeWidgetItem* row : m_ui->issueList->selectedItems())
        d.m_selected.add(row->data(0, Qt::UserRole).toInt());
    ov_slot_step(OV_HERE, [this] { return serious_only(show_details()); });
}

void OvDBCheckerQt::on_issueList_itemActivated(QTreeWidgetItem* item, int /*column*/)
{
    Impl& d = *m_impl;
    const int index = item->data(0, Qt::UserRole).toInt();
    if (index < 0 || index >= static_cast<int>(d.m_items.size()))
        return;
    d.m_selected.add(index);
    // The id comes from the activated row and not from selected_object, which would name the first
    // selected finding when several are selected.
    emit edit_id(d.m_items[static_cast<size_t>(index)].get_id());
}

std::ostream& operator<<(std::ostream& out, const OvDBCheckerQt& checker)
{
    return checker.dump(out, 0);
}

} // namespace Orvalin

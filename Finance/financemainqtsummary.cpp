/*
 * Builds the summary table and its chart from the database and redraws them when a choice changes.
 * The option slots all go to update_summary, which gathers what the result depends on, returns at
 * once if that equals what was last built, and otherwise fills the query result, orders it, writes
 * it to the table widget and has the chart drawn from that widget. So the table must be filled
 * before the chart is drawn. A click on a summary row goes the other way: it narrows the selection
 * to one record, refills that list and redraws the chart.
 */
#include "financemainqt.h"

#include "financedb.h"
#include "financemainqtimpl.h"
#include "ovdate.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovgraphicssceneqt.h"
#include "ovqueryid.h"
#include "ovqueryresultqt.h"
#include "ovslotstepqt.h"
#include "textutils.h"
#include "ui_financemainqt.h"

#include <QTableWidget>

#include <string>
#include <utility>

namespace Orvalin {

namespace {

constexpr int kCumulative = 0;
constexpr int kAggregate = 1;
constexpr int kFirstPeriodColumn = 1;
constexpr const char* kCellFormat = "%.2f";
constexpr const char* kDefaultReportType = "Total";

int row_id(const OvQueryResult& result, int row)
{
    // A row without an id answers -1, so it matches no id that is zero or more.
    const OvQueryId* id = result.get_row(row);
    return id != nullptr ? id->get_id(0) : -1;
}

// The byte sort puts the TOTAL row among the names ("Zed", "~Cash", "Épargne" after it); the
// row is moved to the end, the others keeping their order.
void move_row_last(OvQueryResult& result, int id)
{
    const int rows = result.get_row_count();
    for (int row = 0; row < rows; ++row) {
        if (row_id(result, row) != id)
            continue;
        // Swapping neighbours shifts each later row up by one: with the total at row 1 of 4, swaps
        // (1,2) and (2,3) turn A, T, B, C into A, B, C, T. If no row has the id, nothing changes.
        for (int next = row + 1; next < rows; ++next)
            result.swap_rows(next - 1, next);
        return;
    }
}

} // namespace

int FinanceMainQt::update_summary()
{
    Impl& d = *m_impl;
    OvQueryResultQt* result = m_ui->queryResult;
    if (result == nullptr)
        return ov_err_error(OvErrC_Assert, OV_HERE, "Assertion Failed: m_ui.queryResult != NULL");
    // The rows stay in their order: TOTAL last.
    result->set_sortable(false);
    // Accounts are summarised unless a budget is selected, so a selected budget decides even if an
    // account is selected too.
    const bool accounts = d.m_budgets.first_id() < 0;
    const bool summaryTab = m_ui->tabWidget->currentWidget() == m_ui->reportTab;
    int id = -1;
    std::string breakdown;
    std::string reportType = kDefaultReportType;
    // These defaults hold for the Transactions tab: accounts show cumulative figures, budgets show
    // each period by itself. On the report tab the two check boxes replace them.
    bool cumulative = accounts;
    bool aggregate = false;
    if (summaryTab) {
        breakdown = ov_from_qstring(m_ui->breakdownCombo->currentText());
        reportType = ov_from_qstring(m_ui->reportCombo->currentText());
        cumulative = m_ui->cumulativeCheckBox->isChecked();
        aggregate = m_ui->aggregateCheckbox->isChecked();
    } else {
        // Here id is the first selected record, or -1 with no selection. On the report tab id
        // stays -1, which asks for all records and later adds the total row.
        id = accounts ? d.m_accounts.first_id() : d.m_budgets.first_id();
        breakdown = d.m_db->get_default_period();
    }
    // The day is one of the inputs, so a summary built yesterday is built again today even if
    // nothing else changed.
    const OvDate today = OvDate::now();
    SummaryInputs inputs{d.m_db->get_change_key(),
                         today.get_year(),
                         today.get_day_of_year(),
                         summaryTab,
                         is_file_loaded(),
                         d.m_accounts,
                         d.m_budgets,
                         breakdown,
                         reportType,
                         cumulative,
                         aggregate};
    if (d.m_summaryBuilt == inputs)
        return OvErrC_ok;
    // Forgotten before any work starts: if a step below fails, the next call builds again instead
    // of taking a half-filled table for a finished one. It is set again only on success.
    d.m_summaryBuilt.reset();
    const int totalId = d.m_db->get_id();
    // The Transactions tab follows the selection: with nothing selected, no line and no table of
    // an earlier selection (nor of all records) stays.
    if (!summaryTab && id < 0) {
        // The qualified name runs the base class's reset, not an override; fill_table then brings
        // the widget in line with the emptied result.
        result->OvQueryResult::reset(true);
        d.m_scene->clear();
        if (ov_err_is_error(result->fill_table()))
            return ov_err_pass(OV_HERE, nullptr);
        d.m_summaryBuilt = std::move(inputs);
        return OvErrC_ok;
    }
    try {
        // The order matters, and the first failure stops the chain. Cumulating comes before the
        // total row is added, so the total is taken over the cumulated values; aggregating comes
        // after it, so it works on rows that include the total. Both start at column 1, leaving
        // the names in column 0 alone.
        if (ov_err_is_error(d.m_db->build_summary(accounts, id, reportType, breakdown, result)) ||
            (cumulative &&
             ov_err_is_error(result->accumulate(kCumulative, kFirstPeriodColumn, kCellFormat))) ||
            (id < 0 && ov_err_is_error(result->add_total_row({total_label()}, kCellFormat, false,
                                                             true, totalId))) ||
            (aggregate &&
             ov_err_is_error(result->accumulate(kAggregate, kFirstPeriodColumn, kCellFormat))))
            return ov_err_pass(OV_HERE, nullptr);
        result->set_headers_column(true);
        result->set_cell_alignment(Qt::AlignRight | Qt::AlignVCenter);
        // Sorting by name also moves the total row, so it is put last afterwards, and the widget
        // is filled only once the order is final.
        result->sort_rows(0);
        move_row_last(*result, totalId);
        if (ov_err_is_error(result->fill_table()))
            return ov_err_pass(OV_HERE, nullptr);
        result->repaint();
        if (ov_err_is_error(draw_summary_chart()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (const OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    d.m_summaryBuilt = std::move(inputs);
    return OvErrC_ok;
}

int FinanceMainQt::draw_summary_chart()
{
    try {
        if (ov_err_is_error(OvGraphicsSceneQt::draw_chart(
                m_ui->graph, m_ui->queryResult->get_table(), true, true)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (const OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

void FinanceMainQt::on_breakdownCombo_currentIndexChanged(int /*index*/)
{
    CommandScope scope(*this);
    if (scope.entered())
        ov_slot_step(OV_HERE, [&] { return update_summary(); });
}

void FinanceMainQt::on_reportCombo_currentIndexChanged(int /*index*/)
{
    CommandScope scope(*this);
    if (scope.entered())
        ov_slot_step(OV_HERE, [&] { return update_summary(); });
}

void FinanceMainQt::on_cumulativeCheckBox_toggled(bool /*isSet*/)
{
    CommandScope scope(*this);
    if (scope.entered())
        ov_slot_step(OV_HERE, [&] { return update_summary(); });
}

void FinanceMainQt::on_aggregateCheckbox_toggled(bool /*isSet*/)
{
    CommandScope scope(*this);
    if (scope.entered())
        ov_slot_step(OV_HERE, [&] { return update_summary(); });
}

void FinanceMainQt::on_actionExportSummary_triggered()
{
    CommandScope scope(*this);
    // What is exported is the table as last filled; the summary is not rebuilt first.
    if (scope.entered() && is_file_loaded())
        ov_slot_step(OV_HERE, [&] { return export_csv(m_ui->queryResult->get_table()); });
}

void FinanceMainQt::summary_clicked(int id)
{
    CommandScope scope(*this);
    if (!scope.entered())
        return;
    Impl& d = *m_impl;
    const bool accounts = d.m_accounts.first_id() >= 0;
    OvIdList& chosen = accounts ? d.m_accounts : d.m_budgets;
    // With no list selection or a negative id, the selection stays as it is and only the chart is
    // redrawn.
    if (id >= 0 && chosen.first_id() >= 0) {
        // Another record chosen here shows no transaction selected, and the commands act on it,
        // as on one chosen in its list.
        if (chosen.count() != 1 || chosen.first_id() != id) {
            d.m_transactions.clear();
            d.m_currentList = accounts ? m_ui->accountList : m_ui->budgetList;
        }
        // The comparison above needs the old selection, so it is replaced only now, leaving
        // exactly one record chosen.
        chosen.clear();
        chosen.add(id);
        if (!ov_slot_step(OV_HERE, [&] { return fill_named_list(accounts, true); }))
            return;
    }
    ov_slot_step(OV_HERE, [&] { return draw_summary_chart(); });
}

} // namespace Orvalin

#include "ovqueryresultqt.h"

#include "ovdump.h"
#include "overrfunctions.h"
#include "ovquerycell.h"
#include "ovqueryfield.h"
#include "ovqueryid.h"
#include "textutils.h"
#include "ui_ovqueryresultqt.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QItemSelection>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvalin {

struct OvQueryResultQt::Impl {
    bool m_headersColumn = false;
    // None leaves the items' alignment unset.
    Qt::Alignment m_cellAlignment;
    bool m_sortable = true;
    OvIdList m_selectedRow;
};

namespace {

// The row's ids when it is a row of the result and has at least one, else null.
const OvQueryId* identified_row(const OvQueryResult& result, int row)
{
    const OvQueryId* ids = result.get_row(row);
    return ids && ids->get_count() > 0 ? ids : nullptr;
}

// A cell of the table: its text, and the result row and alignment it answers without data of
// their own. A daily summary has hundreds of thousands of cells; each datum set on an item is
// another allocation.
class CellItem : public QTableWidgetItem
{
public:
    CellItem(const std::string& text, int row, Qt::Alignment alignment)
        : QTableWidgetItem(ov_to_qstring(text)), m_row(row), m_alignment(alignment)
    {
    }

    QVariant data(int role) const override
    {
        if (role == Qt::UserRole)
            return m_row;
        if (role == Qt::TextAlignmentRole && m_alignment != Qt::Alignment())
            return static_cast<int>(m_alignment);
        return QTableWidgetItem::data(role);
    }

    QTableWidgetItem* clone() const override { return new CellItem(*this); }

private:
    int m_row;
    Qt::Alignment m_alignment;
};

} // namespace

OvQueryResultQt::OvQueryResultQt(QWidget* parent)
    : QWidget(parent), m_impl(std::make_unique<Impl>()),
      m_ui(std::make_unique<Ui::OvQueryResultQt>())
{
    // Queued receivers of idsSelected get their own copy of the list.
    qRegisterMetaType<OvIdList>();
    reset();
    m_ui->setupUi(this);
}

OvQueryResultQt::OvQueryResultQt(const OvQueryResultQt& other)
    : QWidget(other.parentWidget()), OvQueryResult(other),
      m_impl(std::make_unique<Impl>(*other.m_impl)), m_ui(std::make_unique<Ui::OvQueryResultQt>())
{
    m_ui->setupUi(this);
}

OvQueryResultQt::~OvQueryResultQt() = default;

OvQueryResultQt& OvQueryResultQt::operator=(const OvQueryResultQt& other)
{
    if (this != &other)
        *m_impl = *other.m_impl;
    return *this;
}

bool OvQueryResultQt::operator==(const OvQueryResultQt& other) const
{
    return m_impl->m_headersColumn == other.m_impl->m_headersColumn &&
           m_impl->m_cellAlignment == other.m_impl->m_cellAlignment &&
           m_impl->m_sortable == other.m_impl->m_sortable &&
           m_impl->m_selectedRow == other.m_impl->m_selectedRow;
}

void OvQueryResultQt::reset()
{
    *m_impl = Impl();
}

std::ostream& OvQueryResultQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvQueryResultQt", out, indent);
    dump.entry("impl->m_headersColumn", ov_bool_to_text(m_impl->m_headersColumn));
    dump.entry("impl->m_sortable", ov_bool_to_text(m_impl->m_sortable));
    m_impl->m_selectedRow.dump(dump.section("impl->m_selectedRow"), indent + 1);
    OvQueryResult::dump(dump.section("Base Class"), indent + 1);
    return out;
}

void OvQueryResultQt::set_headers_column(bool headersColumn)
{
    m_impl->m_headersColumn = headersColumn;
}

void OvQueryResultQt::set_cell_alignment(Qt::Alignment alignment)
{
    m_impl->m_cellAlignment = alignment;
}

void OvQueryResultQt::set_sortable(bool sortable)
{
    m_impl->m_sortable = sortable;
}

void OvQueryResultQt::set_selected_ids(const OvIdList& ids)
{
    m_impl->m_selectedRow = ids;
}

int OvQueryResultQt::fill_table()
{
    QTableWidget* table = m_ui->table;
    const QSignalBlocker blocker(table);
    const int h = m_impl->m_headersColumn ? 1 : 0;

    int sortColumn = h == 1 ? -1 : 0;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    int vertical = 0;
    int horizontal = 0;
    if (table->rowCount() > 0) {
        sortColumn = table->horizontalHeader()->sortIndicatorSection();
        sortOrder = table->horizontalHeader()->sortIndicatorOrder();
        vertical = table->verticalScrollBar()->sliderPosition();
    }
    if (table->columnCount() > 0)
        horizontal = table->horizontalScrollBar()->sliderPosition();

    table->clear();
    table->setRowCount(0);
    table->setColumnCount(0);
    // No sorting while filling, so rows stay where they are put and each item goes straight in.
    table->setSortingEnabled(false);
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

    const int fields = get_field_count();
    const int columns = std::max(0, fields - h);
    const int rows = get_row_count();
    table->setColumnCount(columns);
    // All rows at once: each inserted row moves every item after it.
    table->setRowCount(rows);
    // The view hears of the cells once, when all are in: told of each, it would work out every
    // cell's place on screen, which took most of the time of a table of 180,000 cells.
    std::vector<int> longestRow(static_cast<size_t>(columns), 0);
    {
        const QSignalBlocker modelBlocker(table->model());
        for (int c = 0; c < columns; ++c)
            table->setHorizontalHeaderItem(
                c, new QTableWidgetItem(ov_to_qstring(get_field(c + h)->get_title())));
        fill_cells(rows, columns, longestRow);
    }
    QAbstractItemModel* model = table->model();
    if (rows > 0 && columns > 0)
        emit model->dataChanged(model->index(0, 0), model->index(rows - 1, columns - 1));
    if (columns > 0)
        emit model->headerDataChanged(Qt::Horizontal, 0, columns - 1);
    if (rows > 0)
        emit model->headerDataChanged(Qt::Vertical, 0, rows - 1);
    // Turned on, sorting sorts the table at once, which a long table notices.
    if (m_impl->m_sortable)
        table->setSortingEnabled(true);
    select_rows(rows, columns);
    size_columns(longestRow);
    // A saved column the new result no longer has keeps the result order.
    if (sortColumn >= columns)
        sortColumn = -1;
    table->horizontalHeader()->setSortIndicator(sortColumn, sortOrder);
    table->updateGeometry();
    table->verticalScrollBar()->setMaximum(get_row_count());
    table->verticalScrollBar()->setSliderPosition(vertical);
    table->horizontalScrollBar()->setMaximum(fields);
    table->horizontalScrollBar()->setSliderPosition(horizontal);
    return OvErrC_ok;
}

void OvQueryResultQt::fill_cells(int rows, int columns, std::vector<int>& longestRow)
{
    QTableWidget* table = m_ui->table;
    const int h = m_impl->m_headersColumn ? 1 : 0;
    std::vector<size_t> longest(static_cast<size_t>(columns), 0);
    for (int r = 0; r < rows; ++r) {
        if (h == 1) {
            if (const OvQueryCell* cell = get_cell(0, r))
                table->setVerticalHeaderItem(r, new CellItem(cell->get_value(), r, {}));
        }
        for (int c = 0; c < columns; ++c) {
            const OvQueryCell* cell = get_cell(c + h, r);
            if (!cell)
                continue;
            const std::string& text = cell->get_value();
            table->setItem(r, c, new CellItem(text, r, m_impl->m_cellAlignment));
            if (text.size() > longest[static_cast<size_t>(c)]) {
                longest[static_cast<size_t>(c)] = text.size();
                longestRow[static_cast<size_t>(c)] = r;
            }
        }
    }
}

void OvQueryResultQt::select_rows(int rows, int columns)
{
    QTableWidget* table = m_ui->table;
    QItemSelection selection;
    for (int r = 0; r < rows && columns > 0; ++r) {
        const OvQueryId* ids = identified_row(*this, r);
        if (m_impl->m_selectedRow.contains(ids ? ids->get_id(0) : -1, -1))
            selection.select(table->model()->index(r, 0), table->model()->index(r, columns - 1));
    }
    if (!selection.isEmpty())
        table->selectionModel()->select(selection, QItemSelectionModel::Select);
}

void OvQueryResultQt::size_columns(const std::vector<int>& longestRow)
{
    // Each column as wide as its header or its longest cell, whichever is wider: the cells of a
    // column are numbers of one format, so the longest text is the widest. Measuring every cell
    // took longer than all the rest of the fill on a daily summary.
    // The style's margins around a text are the same in every header and in every cell, so only
    // the first of each is asked of the style and the others differ by their texts' widths.
    QTableWidget* table = m_ui->table;
    QHeaderView* header = table->horizontalHeader();
    const int grid = table->showGrid() ? 1 : 0;
    const QFontMetrics headerFont(header->font());
    const QFontMetrics cellFont(table->font());
    // Many columns share their longest text ("0.00"); laying a text out costs more than a look-up.
    QHash<QString, int> cellAdvances;
    const auto cell_advance = [&](const QString& text) {
        auto found = cellAdvances.find(text);
        if (found == cellAdvances.end())
            found = cellAdvances.insert(text, cellFont.horizontalAdvance(text));
        return found.value();
    };
    int headerMargin = -1;
    int cellMargin = -1;
    for (int c = 0; c < static_cast<int>(longestRow.size()); ++c) {
        const QString title = table->model()->headerData(c, Qt::Horizontal).toString();
        const int titleAdvance = headerFont.horizontalAdvance(title);
        if (headerMargin < 0)
            headerMargin = header->sectionSizeHint(c) - titleAdvance;
        int width = headerMargin + titleAdvance;
        if (table->rowCount() > 0) {
            const QModelIndex longest =
                table->model()->index(longestRow[static_cast<size_t>(c)], c);
            const QString text = longest.data().toString();
            if (cellMargin < 0)
                cellMargin = table->sizeHintForIndex(longest).width() + grid - cell_advance(text);
            width = std::max(width, cellMargin + cell_advance(text));
        }
        header->resizeSection(c, width);
    }
}

QTableWidget* OvQueryResultQt::get_table() const
{
    return m_ui->table;
}

int OvQueryResultQt::export_csv()
{
    const QString name = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export Query as CSV File"), QString(), QStringLiteral("*.csv"));
    if (name.isEmpty())
        return OvErrC_ok;
    const int err = OvQueryResult::export_csv(ov_from_qstring(name));
    if (ov_err_is_error(err))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void OvQueryResultQt::on_table_itemSelectionChanged()
{
    const QList<QTableWidgetItem*> items = m_ui->table->selectedItems();
    if (items.isEmpty())
        return;
    if (const OvQueryId* first = identified_row(*this, items.first()->data(Qt::UserRole).toInt()))
        emit idSelected(first->get_id(0));
    OvIdList ids;
    for (const QTableWidgetItem* item : items) {
        if (const OvQueryId* row = identified_row(*this, item->data(Qt::UserRole).toInt()))
            ids.add(row->get_id(0), -1);
    }
    m_impl->m_selectedRow = ids;
    emit idsSelected(ids);
}

std::ostream& operator<<(std::ostream& out, const OvQueryResultQt& result)
{
    return result.dump(out, 0);
}

} // namespace Orvalin

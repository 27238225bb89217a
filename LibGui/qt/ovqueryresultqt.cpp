#include "ovqueryresultqt.h"

#include "ovdump.h"
#include "overrfunctions.h"
#include "ovquerycell.h"
#include "ovqueryfield.h"
#include "ovqueryid.h"
#include "textutils.h"
#include "ui_ovqueryresultqt.h"

#include <QFileDialog>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QItemSelection>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace Orvalin {

namespace {

// The widths of texts in one font, each measured once: laying a text out costs far more than a
// look-up, and a rebuilt summary shows the same titles and amounts again.
class OvTextWidths
{
public:
    // A text whose width cannot be told from its characters' advances.
    static constexpr double kNoEstimate = -1;

    // Forgets every width when the font is another.
    void use_font(const QFont& font)
    {
        if (m_metrics && font == m_font)
            return;
        m_font = font;
        m_metrics.emplace(font);
        m_widths.clear();
        for (int c = 0; c < kAsciiEnd; ++c)
            m_ascii[c] = c < kFirstPrintable ? kNoEstimate : m_metrics->horizontalAdvance(QChar(c));
    }

    int advance(const QString& text)
    {
        auto found = m_widths.constFind(text);
        if (found != m_widths.constEnd())
            return found.value();
        if (m_widths.size() >= kMaxKept)
            m_widths.clear();
        // Rounded up: the text is laid out at fractional positions, and a cell a fraction of a
        // pixel narrower than its text elides it.
        const int width = static_cast<int>(std::ceil(m_metrics->horizontalAdvance(text)));
        return m_widths.insert(text, width).value();
    }

    // The width of a text of printable ASCII as the sum of its characters' advances, without
    // laying it out: within a pixel or two of the width the text is drawn in. Any other text
    // has kNoEstimate.
    double estimate(const std::string& text) const
    {
        double width = 0;
        for (const char c : text) {
            const auto code = static_cast<unsigned char>(c);
            if (code >= kAsciiEnd || m_ascii[code] < 0)
                return kNoEstimate;
            width += m_ascii[code];
        }
        return width;
    }

private:
    // More than the 15,000 columns of the largest summary, with a text of each kind; a bound, so
    // that texts never shown again do not pile up.
    static constexpr int kMaxKept = 1 << 16;
    static constexpr int kAsciiEnd = 0x7f;
    static constexpr int kFirstPrintable = 0x20;

    QFont m_font;
    std::optional<QFontMetricsF> m_metrics;
    QHash<QString, int> m_widths;
    double m_ascii[kAsciiEnd] = {};
};

// One string for each text that a table shows again: a daily summary is mostly "0.00" and
// amounts that recur, and a string made for each cell was one more allocation for each. A text
// is looked for in the slot of its hash, which holds the last text that fell there; the slots
// are kept from one rebuild to the next, which shows most of the same texts again.
class OvSharedTexts
{
public:
    const QString& text(const std::string& value)
    {
        // Made at the first text: most tables of the program are small.
        if (m_slots.empty())
            m_slots.resize(kSlots);
        Slot& slot = m_slots[std::hash<std::string>()(value) % kSlots];
        if (!slot.used || slot.value != value) {
            slot.value = value;
            slot.text = ov_to_qstring(value);
            slot.used = true;
        }
        return slot.text;
    }

private:
    // Enough for the amounts of a summary to meet again before another takes their slot.
    static constexpr size_t kSlots = 4096;

    struct Slot {
        bool used = false;
        std::string value;
        QString text;
    };
    std::vector<Slot> m_slots;
};

// A cell of the table: its text, its result row and its alignment, answered without data of
// their own. A daily summary has hundreds of thousands of cells, and each datum set on an item
// is another allocation; equal texts share one string. A value set on the item afterwards
// answers in place of the cell's own.
class CellItem : public QTableWidgetItem
{
public:
    CellItem(const QString& text, int row, Qt::Alignment alignment) { show(text, row, alignment); }

    // The item answers these again, as when it was made; a text it shows already is kept.
    void show(const std::string& value, int row, Qt::Alignment alignment, OvSharedTexts& texts)
    {
        if (!shows(value))
            m_text = texts.text(value);
        show(m_text, row, alignment);
    }

    // Nothing was set on the item since it was made or shown again, so it can show another cell.
    bool is_plain() const { return m_plain && flags() == plain_flags(); }

    QVariant data(int role) const override
    {
        if (role == Qt::UserRole && (m_own & kOwnRow))
            return m_row;
        if (role == Qt::TextAlignmentRole && (m_own & kOwnAlignment))
            return static_cast<int>(m_alignment);
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && (m_own & kOwnText))
            return m_text;
        return QTableWidgetItem::data(role);
    }

    void setData(int role, const QVariant& value) override
    {
        m_plain = false;
        if (role == Qt::UserRole)
            m_own &= ~kOwnRow;
        else if (role == Qt::TextAlignmentRole)
            m_own &= ~kOwnAlignment;
        else if (role == Qt::DisplayRole || role == Qt::EditRole)
            m_own &= ~kOwnText;
        QTableWidgetItem::setData(role, value);
    }

    QTableWidgetItem* clone() const override { return new CellItem(*this); }

private:
    static constexpr unsigned kOwnText = 1;
    static constexpr unsigned kOwnRow = 2;
    static constexpr unsigned kOwnAlignment = 4;
    static constexpr unsigned char kFirstNonAscii = 0x80;

    static Qt::ItemFlags plain_flags()
    {
        static const Qt::ItemFlags flags = QTableWidgetItem().flags();
        return flags;
    }

    void show(const QString& text, int row, Qt::Alignment alignment)
    {
        m_text = text;
        m_row = row;
        m_alignment = alignment;
        m_own = kOwnText | kOwnRow | (alignment != Qt::Alignment() ? kOwnAlignment : 0);
    }

    // Whether the text is the value's; a value with other than ASCII is read anew.
    bool shows(const std::string& value) const
    {
        if (m_text.size() != static_cast<int>(value.size()))
            return false;
        const QChar* shown = m_text.constData();
        for (size_t i = 0; i < value.size(); ++i) {
            const auto byte = static_cast<unsigned char>(value[i]);
            if (byte >= kFirstNonAscii || shown[i].unicode() != byte)
                return false;
        }
        return true;
    }

    QString m_text;
    int m_row = 0;
    Qt::Alignment m_alignment;
    // The roles the item answers itself: those not set since, the alignment only when it has one.
    unsigned m_own = 0;
    bool m_plain = true;
};

// The cell items a rebuild took out of the table, to show the next rebuild's cells: making and
// freeing a daily summary's items took longer than the rest of a rebuild. They are shown again in
// the order they were taken, so that a cell whose text has not changed finds it in its item.
// Those a rebuild does not show wait for the next one and are freed after it, so a large table's
// items outlive it by one rebuild at most. They belong to this table: a copy of the widget starts
// without any.
class OvSpareCells
{
public:
    OvSpareCells() = default;
    OvSpareCells(const OvSpareCells&) {}
    OvSpareCells& operator=(const OvSpareCells&) { return *this; }
    ~OvSpareCells() { keep(0); }

    // Keeps an item this table made and nothing changed since; frees any other.
    void take(QTableWidgetItem* item)
    {
        if (item == nullptr)
            return;
        if (typeid(*item) == typeid(CellItem) && static_cast<CellItem*>(item)->is_plain())
            m_items.push_back(static_cast<CellItem*>(item));
        else
            delete item;
    }

    CellItem* make(const std::string& value, int row, Qt::Alignment alignment, OvSharedTexts& texts)
    {
        if (m_next == m_items.size())
            return new CellItem(texts.text(value), row, alignment);
        // The items lie all over memory: the next ones are asked for while this one is filled.
        if (m_next + kAhead < m_items.size())
            __builtin_prefetch(m_items[m_next + kAhead]);
        CellItem* item = m_items[m_next++];
        item->show(value, row, alignment, texts);
        return item;
    }

    size_t count() const { return m_items.size() - m_next; }

    // Of the items this rebuild did not show, keeps as many for the next and frees the others.
    void keep(size_t kept)
    {
        m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(m_next));
        m_next = 0;
        while (m_items.size() > kept) {
            delete m_items.back();
            m_items.pop_back();
        }
    }

private:
    static constexpr size_t kAhead = 8; // about as many as are on their way from memory at once

    std::vector<CellItem*> m_items;
    // The first not shown again by this rebuild.
    size_t m_next = 0;
};

} // namespace

// For each column, the rows whose text may be the widest: the texts of one length differ in
// width (a sign or a point is narrower than a digit), so each cell's width is estimated as it is
// filled, and only the texts near the widest estimate, and those without one, are measured.
struct OvQueryResultQt::WidestCells {
    // Rounding of the summed advances, and kerning, stay within this.
    static constexpr double kSlack = 2;

    explicit WidestCells(int columns)
        : m_estimate(static_cast<size_t>(columns), 0), m_rows(static_cast<size_t>(columns))
    {
    }

    void add(int column, int row, double estimate)
    {
        const auto c = static_cast<size_t>(column);
        if (estimate != OvTextWidths::kNoEstimate && estimate < m_estimate[c] - kSlack)
            return;
        m_rows[c].push_back(row);
        m_estimate[c] = std::max(m_estimate[c], estimate);
    }

    // Whether a text of the estimate can be the widest of the column, all its cells added.
    bool may_be_widest(int column, double estimate) const
    {
        return estimate == OvTextWidths::kNoEstimate ||
               estimate >= m_estimate[static_cast<size_t>(column)] - kSlack;
    }

    std::vector<double> m_estimate;
    std::vector<std::vector<int>> m_rows;
};

struct OvQueryResultQt::Impl {
    bool m_headersColumn = false;
    // None leaves the items' alignment unset.
    Qt::Alignment m_cellAlignment;
    bool m_sortable = true;
    OvIdList m_selectedRow;
    OvTextWidths m_headerWidths;
    OvTextWidths m_cellWidths;
    OvSharedTexts m_sharedTexts;
    OvSpareCells m_spareCells;
};

namespace {

// The row's ids when it is a row of the result and has at least one, else null.
const OvQueryId* identified_row(const OvQueryResult& result, int row)
{
    const OvQueryId* ids = result.get_row(row);
    return ids && ids->get_count() > 0 ? ids : nullptr;
}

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

    const size_t taken = take_cells();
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
    WidestCells widest(columns);
    {
        const QSignalBlocker modelBlocker(table->model());
        for (int c = 0; c < columns; ++c)
            table->setHorizontalHeaderItem(
                c, new QTableWidgetItem(ov_to_qstring(get_field(c + h)->get_title())));
        fill_cells(rows, columns, widest);
    }
    m_impl->m_spareCells.keep(taken);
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
    size_columns(widest);
    // A saved column the new result no longer has keeps the result order.
    if (sortColumn >= columns)
        sortColumn = -1;
    table->horizontalHeader()->setSortIndicator(sortColumn, sortOrder);
    table->updateGeometry();
    // The scroll ranges the new cells give at once, not when the event loop next lays the view
    // out: a painting before it (the summary paints at once) showed scroll bars the view then took
    // away again, and the view did its layout twice.
    table->doItemsLayout();
    table->verticalScrollBar()->setSliderPosition(vertical);
    table->horizontalScrollBar()->setSliderPosition(horizontal);
    return OvErrC_ok;
}

size_t OvQueryResultQt::take_cells()
{
    QTableWidget* table = m_ui->table;
    OvSpareCells& spare = m_impl->m_spareCells;
    const size_t before = spare.count();
    const QSignalBlocker modelBlocker(table->model());
    for (int r = 0; r < table->rowCount(); ++r) {
        spare.take(table->takeVerticalHeaderItem(r));
        for (int c = 0; c < table->columnCount(); ++c)
            spare.take(table->takeItem(r, c));
    }
    return spare.count() - before;
}

void OvQueryResultQt::fill_cells(int rows, int columns, WidestCells& widest)
{
    QTableWidget* table = m_ui->table;
    const int h = m_impl->m_headersColumn ? 1 : 0;
    OvSpareCells& spare = m_impl->m_spareCells;
    OvSharedTexts& texts = m_impl->m_sharedTexts;
    OvTextWidths& widths = m_impl->m_cellWidths;
    widths.use_font(table->font());
    for (int r = 0; r < rows; ++r) {
        if (h == 1) {
            if (const OvQueryCell* cell = get_cell(0, r))
                table->setVerticalHeaderItem(r, spare.make(cell->get_value(), r, {}, texts));
        }
        for (int c = 0; c < columns; ++c) {
            const OvQueryCell* cell = get_cell(c + h, r);
            if (!cell)
                continue;
            const std::string& text = cell->get_value();
            table->setItem(r, c, spare.make(text, r, m_impl->m_cellAlignment, texts));
            widest.add(c, r, widths.estimate(text));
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

void OvQueryResultQt::size_columns(const WidestCells& widest)
{
    // Each column as wide as its header or its widest cell, whichever is wider. Measuring every
    // cell took longer than all the rest of the fill on a daily summary; only the cells whose
    // estimate comes near the column's widest are measured, each distinct text once.
    // The style's margins around a text are the same in every header and in every cell, so only
    // the first of each is asked of the style and the others differ by their texts' widths.
    QTableWidget* table = m_ui->table;
    QHeaderView* header = table->horizontalHeader();
    const int h = m_impl->m_headersColumn ? 1 : 0;
    const int grid = table->showGrid() ? 1 : 0;
    OvTextWidths& headerWidths = m_impl->m_headerWidths;
    OvTextWidths& cellWidths = m_impl->m_cellWidths;
    OvSharedTexts& texts = m_impl->m_sharedTexts;
    headerWidths.use_font(header->font());
    int headerMargin = -1;
    int cellMargin = -1;
    // A header that is drawn works out where every later section starts at each resize; it is
    // drawn once, when all are sized.
    header->setUpdatesEnabled(false);
    for (int c = 0; c < static_cast<int>(widest.m_rows.size()); ++c) {
        const QString title = table->model()->headerData(c, Qt::Horizontal).toString();
        const int titleAdvance = headerWidths.advance(title);
        if (headerMargin < 0)
            headerMargin = header->sectionSizeHint(c) - titleAdvance;
        int width = headerMargin + titleAdvance;
        for (const int row : widest.m_rows[static_cast<size_t>(c)]) {
            const std::string& value = get_cell(c + h, row)->get_value();
            if (!widest.may_be_widest(c, cellWidths.estimate(value)))
                continue;
            const int textAdvance = cellWidths.advance(texts.text(value));
            if (cellMargin < 0) {
                // The same for every cell: the first one's serves, whatever row it shows.
                const QModelIndex any = table->model()->index(0, c);
                cellMargin = table->sizeHintForIndex(any).width() + grid -
                             cellWidths.advance(any.data().toString());
            }
            width = std::max(width, cellMargin + textAdvance);
        }
        header->resizeSection(c, width);
    }
    header->setUpdatesEnabled(true);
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

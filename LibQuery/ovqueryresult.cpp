/*
 * Stores a query's table as three owned lists, columns, rows and cells, and carries out the steps
 * that work on it: totals, running sums, group rows, sorting, CSV export and the stored form.
 * Columns have to be in place before cells, because a cell's position is worked out from the
 * column count. Cells are made either one allocation at a time or inside blocks through
 * add_new_cell, and a flag in the deleter records which. Steps that append whole rows first pad
 * the cells of the existing ones, so that the new cells line up with their row.
 */
#include "ovqueryresult.h"

#include "ovdump.h"
#include "ovdurablewrite.h"
#include "overrfunctions.h"
#include "ovquerycell.h"
#include "ovqueryfield.h"
#include "ovqueryid.h"
#include "ovsrlobjectarray.h"
#include "textutils.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <numeric>
#include <ostream>
#include <set>
#include <sstream>

namespace Orvalin {

namespace {

// Nothing reads the constant; it exists so that its initialiser registers the creator during
// static initialisation.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQueryResult::kName, &OvQueryResult::create);

const char* const kNullDump = "(null)";
constexpr char kCsvSeparator = ',';
constexpr char kLineEnd = '\n';

// Deletes what the table was given; an item the table made in one of its blocks is only
// destroyed there, the block going with the table's items.
template <class T> struct ItemDeleter {
    // Part of the owning pointer, so it travels with the item through every move and swap; block
    // cells and singly allocated ones can therefore stand mixed in one vector.
    bool m_inBlock = false;

    void operator()(T* item) const
    {
        if (m_inBlock)
            item->~T();
        else
            delete item;
    }
};

template <class T> using Owned = std::vector<std::unique_ptr<T, ItemDeleter<T>>>;

// Storage for cells made one after the other: a daily summary makes hundreds of thousands, each
// its own allocation otherwise.
constexpr size_t kCellsPerBlock = 4096;
struct CellBlock {
    // Raw bytes, so a new block constructs no cells; the alignment lets a cell be built at each
    // multiple of its size.
    alignas(OvQueryCell) unsigned char m_bytes[sizeof(OvQueryCell) * kCellsPerBlock];
};

// Binds an owned vector as OvSrlObjectArray binds a pointer array, whose slots grow ten at a
// time: appending a table's cells to one would copy all of them every ten cells.
template <class T> class OwnedBinding : public OvSrl
{
public:
    // Keeps only the address of the vector, which has to outlive the binding.
    explicit OwnedBinding(Owned<T>& items) : m_items(&items) {}

    void print(FILE* file, int indent) const override
    {
        print_title(file, indent, "OwnedBinding");
        print_base(file, indent);
    }

    bool is_array() const override { return true; }
    int element_count() const override { return static_cast<int>(m_items->size()); }

    int clear() override
    {
        // Destroys the elements alone; blocks that held cells stay with the table until its own
        // clear_cells.
        m_items->clear();
        return OvErrC_ok;
    }

    // One element through the array binding, so both read and check blocks alike.
    int read(std::istream& in) override
    {
        // The object is read into a temporary array and then taken out of it, so m_items becomes
        // its owner. A failed read appends nothing.
        OvPtrArray<T> one;
        OvSrlObjectArray<T> reader(one);
        if (ov_err_is_error(reader.read(in)))
            return ov_err_pass(OV_HERE, nullptr);
        m_items->emplace_back(one.take(0));
        return OvErrC_ok;
    }

    // A missing element is written as a new one, as it reads.
    int write(std::ostream& out, int index) override
    {
        if (index < 0 || index >= element_count())
            return ov_err_error(OvErrC_ArrayBounds, OV_HERE, "Array index %d out of bounds %d",
                                index, element_count());
        const T* item = (*m_items)[static_cast<size_t>(index)].get();
        if (ov_err_is_error(item ? item->write(out) : T().write(out)))
            return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }

private:
    Owned<T>* m_items;
};

template <class T> void copy_items(const Owned<T>& from, Owned<T>& to)
{
    to.clear();
    to.reserve(from.size());
    // Each copy is an allocation of its own, even when the source item lies in a block, so the
    // copy never depends on the other table's storage. Null places are kept to preserve positions.
    for (const auto& item : from)
        to.emplace_back(item ? new T(*item) : nullptr);
}

template <class T> bool same_items(const Owned<T>& a, const Owned<T>& b)
{
    // Two missing items match, a missing and a present one do not, and lists of different length
    // are unequal. Items are compared by value, so how they were allocated plays no part.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x && y ? *x == *y : !x && !y; });
}

template <class T> T* item_or_null(const Owned<T>& items, int index)
{
    return index >= 0 && static_cast<size_t>(index) < items.size()
               ? items[static_cast<size_t>(index)].get()
               : nullptr;
}

template <class T> void dump_items(OvDump& dump, const std::string& member, const Owned<T>& items)
{
    for (size_t i = 0; i < items.size(); ++i) {
        // Each item is dumped into a string first, because the entry call takes the finished text
        // together with the index.
        std::ostringstream text;
        if (items[i])
            items[i]->dump(text, 0);
        else
            text << kNullDump;
        dump.entry(member, text.str(), static_cast<int>(i));
    }
}

template <class T>
int serialise_items(OvObject& owner, std::istream* in, std::ostream* out, const std::string& prefix,
                    const std::string& tag, Owned<T>& items)
{
    OwnedBinding<T> binding(items);
    if (ov_err_is_error(owner.serialise_objects(in, out, prefix, tag, binding)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// Letters and digits continue a label's word, and so does every byte of a UTF-8 sequence (an
// accented letter); every other byte ends a group prefix.
bool is_word_byte(char c)
{
    // Where char is signed, the bytes of an accented letter are negative, so the comparison needs
    // the cast to unsigned char.
    constexpr unsigned char kFirstNonAscii = 0x80;
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           static_cast<unsigned char>(c) >= kFirstNonAscii;
}

bool begins_with(const std::string& text, const std::string& prefix)
{
    // compare cuts the range at the end of the text, so a text shorter than the prefix is simply
    // unequal and does not throw.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// How many of the sorted labels begin with the prefix: they stand together.
int count_prefixed(const std::vector<std::string>& sorted, const std::string& prefix)
{
    // Two binary searches: the first skips the labels whose opening bytes sort before the prefix,
    // the second finds the end of the run that begins with it. Both rely on the list being sorted
    // by bytes.
    const auto first = std::partition_point(sorted.begin(), sorted.end(), [&](const auto& s) {
        return s.compare(0, prefix.size(), prefix) < 0;
    });
    const auto last = std::partition_point(first, sorted.end(),
                                           [&](const auto& s) { return begins_with(s, prefix); });
    return static_cast<int>(last - first);
}

// The prefixes of the labels that form groups, in byte order.
std::set<std::string> group_prefixes(const std::vector<std::string>& labels)
{
    std::vector<std::string> sorted = labels;
    std::sort(sorted.begin(), sorted.end());
    std::set<std::string> prefixes;
    for (const std::string& label : labels) {
        // Holds the count of this label's last accepted prefix. With the labels "A:B:x", "A:B:y"
        // and "A:C", the first accepts "A:" with 3 rows and then "A:B:" with 2; without "A:C" both
        // would count 2 and only "A:" would stay.
        int lastCount = 0;
        for (size_t end = 1; end <= label.size(); ++end) {
            if (is_word_byte(label[end - 1]))
                continue;
            std::string candidate = label.substr(0, end);
            // Labels are counted once per row, so two rows that share the label "Food:Bread" are
            // enough to form the group "Food:".
            const int count = count_prefixed(sorted, candidate);
            // An equal count means the same rows as the shorter prefix: no group of its own.
            if (count < 2 || count == lastCount)
                continue;
            lastCount = count;
            prefixes.insert(std::move(candidate));
        }
    }
    return prefixes;
}

} // namespace

// The number of cells is not tied to rows times columns: the three lists are filled separately, so
// code that reads cells has to allow for positions past the end and for null places.
struct OvQueryResult::Impl {
    Owned<OvQueryField> m_field;
    Owned<OvQueryId> m_id;
    // The blocks outlive the cells made in them: declared first, they are destroyed last.
    std::vector<std::unique_ptr<CellBlock>> m_blocks;
    // Starting at the full mark makes the first new_cell open a block, so it needs no separate
    // test for an empty list of blocks.
    size_t m_lastBlockUsed = kCellsPerBlock;
    Owned<OvQueryCell> m_cell;

    // Every cell, then the blocks they lay in.
    void clear_cells()
    {
        m_cell.clear();
        m_blocks.clear();
        m_lastBlockUsed = kCellsPerBlock;
    }
    // The three belong together: cells point into the blocks, so swapping the cells alone would
    // leave each table holding pointers into storage the other one frees.
    void swap_cells(Impl& other)
    {
        std::swap(m_cell, other.m_cell);
        std::swap(m_blocks, other.m_blocks);
        std::swap(m_lastBlockUsed, other.m_lastBlockUsed);
    }
    OvQueryCell& new_cell()
    {
        // The 4097th cell opens the second block. Places are only handed out forwards; one whose
        // cell is destroyed stays unused until clear_cells drops all blocks.
        if (m_lastBlockUsed == kCellsPerBlock) {
            m_blocks.emplace_back(new CellBlock);
            m_lastBlockUsed = 0;
        }
        void* place = m_blocks.back()->m_bytes + sizeof(OvQueryCell) * m_lastBlockUsed;
        // Built in place inside the block, so its deleter must carry true: a plain delete on this
        // address would be undefined.
        auto* cell = new (place) OvQueryCell;
        ++m_lastBlockUsed;
        m_cell.emplace_back(cell, ItemDeleter<OvQueryCell>{true});
        return *cell;
    }

    int columns() const { return static_cast<int>(m_field.size()); }
    int rows() const { return static_cast<int>(m_id.size()); }
    // With 3 columns, column 1 of row 2 lies at 2 * 3 + 1 = 7. A column added later shifts the
    // position of every cell from row 1 on. The product is formed in size_t, so it can exceed the
    // range of int.
    size_t position(int column, int row) const
    {
        return static_cast<size_t>(row) * m_field.size() + static_cast<size_t>(column);
    }
};

OvQueryResult::OvQueryResult() : m_impl(std::make_unique<Impl>())
{
    reset(false);
}

// Delegates to the default constructor because the assignment needs an existing m_impl to copy
// into.
OvQueryResult::OvQueryResult(const OvQueryResult& other) : OvQueryResult()
{
    *this = other;
}

OvQueryResult& OvQueryResult::operator=(const OvQueryResult& other)
{
    if (this != &other) {
        OvObject::operator=(other);
        copy_items(other.m_impl->m_field, m_impl->m_field);
        copy_items(other.m_impl->m_id, m_impl->m_id);
        // copy_items would clear the cells but not their blocks, which the singly allocated copies
        // have no use for.
        m_impl->clear_cells();
        copy_items(other.m_impl->m_cell, m_impl->m_cell);
        register_class();
    }
    return *this;
}

OvQueryResult& OvQueryResult::operator=(OvQueryResult&& other)
{
    if (this != &other) {
        // The base part is copied, while the lists below are exchanged without copying any item.
        OvObject::operator=(other);
        std::swap(m_impl->m_field, other.m_impl->m_field);
        std::swap(m_impl->m_id, other.m_impl->m_id);
        m_impl->swap_cells(*other.m_impl);
        register_class();
    }
    return *this;
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete Impl.
OvQueryResult::~OvQueryResult() = default;

bool OvQueryResult::operator==(const OvQueryResult& other) const
{
    return OvObject::operator==(other) && same_items(m_impl->m_field, other.m_impl->m_field) &&
           same_items(m_impl->m_id, other.m_impl->m_id) &&
           same_items(m_impl->m_cell, other.m_impl->m_cell);
}

void OvQueryResult::reset(bool full)
{
    if (full)
        OvObject::reset();
    m_impl->m_field.clear();
    m_impl->m_id.clear();
    m_impl->clear_cells();
    register_class();
}

int OvQueryResult::get_field_count() const
{
    return m_impl->columns();
}

OvQueryField* OvQueryResult::get_field(int index) const
{
    return item_or_null(m_impl->m_field, index);
}

int OvQueryResult::get_row_count() const
{
    return m_impl->rows();
}

OvQueryId* OvQueryResult::get_row(int index) const
{
    return item_or_null(m_impl->m_id, index);
}

int OvQueryResult::get_cell_count() const
{
    return static_cast<int>(m_impl->m_cell.size());
}

OvQueryCell* OvQueryResult::get_cell_at(int position) const
{
    return item_or_null(m_impl->m_cell, position);
}

OvQueryCell* OvQueryResult::get_cell(int column, int row) const
{
    // The column is checked by itself because one too large would land in the next row: with 3
    // columns, column 3 of row 0 is position 3, the first cell of row 1. The row is limited only
    // by the number of cells, so a row whose id has not been added yet can already be read.
    if (column < 0 || column >= m_impl->columns() || row < 0)
        return nullptr;
    const size_t position = m_impl->position(column, row);
    return position < m_impl->m_cell.size() ? m_impl->m_cell[position].get() : nullptr;
}

const std::string& OvQueryResult::cell_text(int column, int row) const
{
    // Static, so that a missing cell can be answered by reference as well.
    static const std::string kEmpty;
    const OvQueryCell* cell = get_cell(column, row);
    return cell ? cell->get_value() : kEmpty;
}

double OvQueryResult::cell_number(int column, int row) const
{
    const OvQueryCell* cell = get_cell(column, row);
    return cell ? cell->get_number() : 0.0;
}

void OvQueryResult::complete_rows()
{
    const size_t complete = m_impl->position(0, m_impl->rows());
    // Only grows, so the cells of a row still being built are not cut off. With 3 columns, 2 rows
    // and 4 cells, two null places are added.
    if (m_impl->m_cell.size() < complete)
        m_impl->m_cell.resize(complete);
}

int OvQueryResult::add_column(const OvQueryField* field)
{
    if (!field)
        return OvErrC_ok;
    if (!field->is_expanded()) {
        // The table stores a copy; the caller keeps its field.
        m_impl->m_field.emplace_back(new OvQueryField(*field));
        return OvErrC_ok;
    }
    if (field->get_field_type() != OvQueryField::DateRange)
        return OvErrC_ok;
    // m_field becomes the owner of each column made here, so this array must not own them too.
    OvPtrArray<OvQueryField> columns(false);
    const int rc = field->expand_columns(columns);
    // Runs before rc is examined, so that columns made ahead of a failure end up in the table and
    // have an owner.
    for (int i = 0; i < columns.length(); ++i)
        m_impl->m_field.emplace_back(columns[i]);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void OvQueryResult::add_row(OvQueryId* row)
{
    if (row)
        m_impl->m_id.emplace_back(row);
}

int OvQueryResult::add_cell(OvQueryCell* cell)
{
    // Stored with the default deleter, which calls delete, so the cell must come from new and
    // belong to no one else.
    if (cell)
        m_impl->m_cell.emplace_back(cell);
    return OvErrC_ok;
}

OvQueryCell& OvQueryResult::add_new_cell()
{
    // The reference stays valid while more cells are added, since blocks do not move when the
    // vectors grow; it ends when the cell is cleared or replaced.
    return m_impl->new_cell();
}

int OvQueryResult::clear_cells()
{
    m_impl->clear_cells();
    return OvErrC_ok;
}

void OvQueryResult::swap_rows(int a, int b)
{
    const int rows = m_impl->rows();
    if (a < 0 || b < 0 || a >= rows || b >= rows || a == b)
        return;
    Owned<OvQueryCell>& cells = m_impl->m_cell;
    // Only the owning pointers change places. The cells stay at their addresses, so a pointer
    // taken earlier now refers to a cell of the other row.
    for (int c = 0; c < m_impl->columns(); ++c) {
        const size_t pa = m_impl->position(c, a);
        const size_t pb = m_impl->position(c, b);
        if (pa < cells.size() && pb < cells.size())
            std::swap(cells[pa], cells[pb]);
    }
    std::swap(m_impl->m_id[static_cast<size_t>(a)], m_impl->m_id[static_cast<size_t>(b)]);
}

int OvQueryResult::add_total_row(const std::vector<std::string>& labels, const std::string& format,
                                 bool blank, bool add, int rowId)
{
    if (!add)
        return OvErrC_ok;
    // The total's cells are appended at the end of the list, so every earlier row must fill its
    // full width first.
    complete_rows();
    const int columns = m_impl->columns();
    const int rows = m_impl->rows();
    // With 2 labels and 5 columns, columns 0 and 1 take the labels and columns 2 to 4 the sums or
    // blanks.
    const size_t labelled = std::min(labels.size(), static_cast<size_t>(columns));
    // Summed row by row, as the cells lie; each column still adds its rows from the top down.
    std::vector<double> sums(static_cast<size_t>(columns), 0.0);
    if (!blank)
        for (int r = 0; r < rows; ++r)
            for (int c = static_cast<int>(labelled); c < columns; ++c)
                sums[static_cast<size_t>(c)] += cell_number(c, r);
    m_impl->m_cell.reserve(m_impl->m_cell.size() + static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        if (static_cast<size_t>(c) < labelled)
            add_cell(new OvQueryCell(labels[static_cast<size_t>(c)]));
        else if (blank)
            add_cell(new OvQueryCell);
        else
            add_cell(new OvQueryCell(ov_double_to_text(sums[static_cast<size_t>(c)], format)));
    }
    auto* row = new OvQueryId;
    row->add_id(rowId);
    add_row(row);
    return OvErrC_ok;
}

int OvQueryResult::accumulate(int mode, int startColumn, const std::string& format)
{
    const int columns = m_impl->columns();
    const int rows = m_impl->rows();
    // Keeps the range within the table: a start beyond the last column gives empty loops and an
    // empty sums vector, where columns - start would otherwise be negative.
    const int start = std::clamp(startColumn, 0, columns);
    if (mode == Cumulative) {
        // Goes from left to right, so each cell adds a neighbour that already holds its running
        // sum: with startColumn 1, the numbers 2, 3, 4 in columns 1 to 3 become 2, 5, 9. The
        // neighbour is read back from its formatted text, so rounding by the format carries on to
        // the right.
        for (int r = 0; r < rows; ++r)
            for (int c = start + 1; c < columns; ++c)
                if (OvQueryCell* cell = get_cell(c, r))
                    cell->set_value(
                        ov_double_to_text(cell->get_number() + cell_number(c - 1, r), format));
        return OvErrC_ok;
    }
    if (mode != Aggregate)
        return OvErrC_ok;

    // As for a total row, the group cells go to the end of the list and need complete rows before
    // them.
    complete_rows();
    std::vector<std::string> labels;
    // Every row by its label, group rows too as they come: the rows a prefix sums stand
    // together in label order, so each group visits only its own rows.
    std::multimap<std::string, int> byLabel;
    for (int r = 0; r < rows; ++r) {
        labels.push_back(cell_text(0, r));
        byLabel.emplace(labels.back(), r);
    }
    int groupId = 0;
    // The prefixes are settled before any group row is added, so group rows form no groups of
    // their own. With startColumn 1, rows "Food:Bread" 2 and "Food:Fruit" 3 give one row "Food:"
    // with the sum 5 and the id -10.
    for (const std::string& prefix : group_prefixes(labels)) {
        std::vector<int> members;
        // Starts at the first label not below the prefix and stops at the first that does not
        // begin with it; sorted order guarantees that no later label does.
        for (auto it = byLabel.lower_bound(prefix);
             it != byLabel.end() && begins_with(it->first, prefix); ++it)
            members.push_back(it->second);
        // Summed from the top down, as a reader adds the column.
        std::sort(members.begin(), members.end());
        groupId += kGroupIdStep;
        std::vector<double> sums(static_cast<size_t>(columns - start), 0.0);
        for (int r : members)
            for (int c = start; c < columns; ++c)
                sums[static_cast<size_t>(c - start)] += cell_number(c, r);
        // Taken before add_row, so it is the index of the row about to be added.
        const int row = m_impl->rows();
        auto* id = new OvQueryId;
        id->add_id(groupId);
        add_row(id);
        m_impl->m_cell.reserve(m_impl->m_cell.size() + static_cast<size_t>(columns));
        for (int c = 0; c < start; ++c)
            add_cell(new OvQueryCell(prefix));
        for (const double sum : sums)
            add_cell(new OvQueryCell(ov_double_to_text(sum, format)));
        byLabel.emplace(cell_text(0, row), row);
    }
    return OvErrC_ok;
}

void OvQueryResult::sort_rows(int column)
{
    const int rows = m_impl->rows();
    if (column < 0 || column >= m_impl->columns() || rows < 2)
        return;
    // order[i] is the old index of the row that goes to place i: the texts "b", "a", "c" give 1,
    // 0, 2. Sorting indices leaves the table untouched while the comparison still reads its cells.
    std::vector<int> order(static_cast<size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return cell_text(column, a) < cell_text(column, b); });

    const int columns = m_impl->columns();
    Owned<OvQueryCell>& cells = m_impl->m_cell;
    const size_t tableCells = m_impl->position(0, rows);
    Owned<OvQueryId> sortedRows;
    // Starts out as null places and covers all rows even when cells are missing, because a short
    // row may move up and a full one down to the end.
    Owned<OvQueryCell> sortedCells(std::max(cells.size(), tableCells));
    for (int i = 0; i < rows; ++i) {
        const int from = order[static_cast<size_t>(i)];
        // Each old index occurs once in order, so no row or cell is moved from twice.
        sortedRows.push_back(std::move(m_impl->m_id[static_cast<size_t>(from)]));
        for (int c = 0; c < columns; ++c) {
            const size_t source = m_impl->position(c, from);
            if (source < cells.size())
                sortedCells[m_impl->position(c, i)] = std::move(cells[source]);
        }
    }
    // Cells beyond the last row (a row being built) keep their places.
    for (size_t p = tableCells; p < cells.size(); ++p)
        sortedCells[p] = std::move(cells[p]);
    // Drops the empty places padding left at the end, but never below the former size. With 2
    // columns, 2 rows and 3 cells, the list returns to 3 if the short row stays last and keeps 4
    // if it moves up.
    while (sortedCells.size() > cells.size() && !sortedCells.back())
        sortedCells.pop_back();
    m_impl->m_id = std::move(sortedRows);
    // The blocks stay where they are, so cells built in them remain valid under their new
    // positions.
    cells = std::move(sortedCells);
}

int OvQueryResult::export_csv(const std::string& path) const
{
    const QFileInfo target(ov_to_qstring(path));
    const QFileInfo directory(target.absolutePath());
    // A file the user made read-only is not replaced behind their back.
    if (path.empty() || target.isDir() || (target.exists() && !target.isWritable()) ||
        !directory.isDir() || !directory.isWritable())
        return ov_err_message(OvErrC_FileCreate, OV_HERE, "Could not create the file %s",
                              path.c_str());

    // The whole text is put together in memory first, so the file is only touched once the content
    // is complete.
    std::ostringstream text;
    for (size_t i = 0; i < m_impl->m_field.size(); ++i) {
        if (i > 0)
            text << kCsvSeparator;
        text << ov_quote_text(m_impl->m_field[i]->get_title());
    }
    text << kLineEnd;
    // Without columns every cell stands on its own line.
    const size_t perLine = std::max<size_t>(m_impl->m_field.size(), 1);
    size_t written = 0;
    for (const auto& cell : m_impl->m_cell) {
        // A missing cell still yields a quoted empty field, otherwise the later ones would slip
        // one column to the left.
        if (cell)
            cell->write_csv(text);
        else
            text << ov_quote_text(std::string());
        ++written;
        // With 3 columns, the 3rd and 6th cells are followed by a line end and the others by a
        // comma.
        text << (written % perLine == 0 ? kLineEnd : kCsvSeparator);
    }
    // Closes a last line that stopped part way, such as after 5 cells in 3 columns; without any
    // cells it writes the empty line below the titles.
    if (written == 0 || written % perLine != 0)
        text << kLineEnd;

    if (!ov_file_write_durable(path, text.str()))
        return ov_err_message(OvErrC_FileWrite, OV_HERE, "Could not write to the file %s",
                              path.c_str());
    return OvErrC_ok;
}

int OvQueryResult::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    // Columns, rows, cells and then the base part follow in a fixed order; the first failure ends
    // the run, and the lists handled before it keep their contents.
    int rc = serialise_items(*this, in, out, prefix, "field", m_impl->m_field);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_items(*this, in, out, prefix, "id", m_impl->m_id);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_items(*this, in, out, prefix, "cell", m_impl->m_cell);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return serialise_base(in, out, "OvObject");
}

std::ostream& OvQueryResult::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    dump_items(dump, "impl->m_field", m_impl->m_field);
    dump_items(dump, "impl->m_id", m_impl->m_id);
    dump_items(dump, "impl->m_cell", m_impl->m_cell);
    dump_base(dump, indent);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvQueryResult& result)
{
    result.write(out);
    return out;
}

} // namespace Orvalin

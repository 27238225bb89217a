/*
 * Stores column titles and rows of texts, and grows on demand when a title or cell is set beyond
 * the current size. The title list sets the column count: ensure_columns widens the existing rows
 * along with it, and ensure_rows gives new rows that width, so a valid column is in range in every
 * row. The table gets smaller only through reset or by assigning another table. Reads outside it
 * give an empty text rather than an error.
 */
#include "ovmarkuptable.h"
#include "ovdump.h"

#include <ostream>
#include <vector>

namespace Orvalin {

namespace {

using Texts = std::vector<std::string>;

// The dump form of a list of texts: each followed by "|".
std::string joined(const Texts& texts)
{
    // Texts "A" and "B" give "A|B|"; a single empty text gives "|", while an empty list gives an
    // empty result.
    std::string out;
    for (const std::string& text : texts)
        out += text + "|";
    return out;
}

} // namespace

struct OvMarkupTable::Impl {
    Texts m_titles;
    // Indexed by row first, then column, although set_cell and get_cell take the column before the
    // row.
    std::vector<Texts> m_rows;
};

OvMarkupTable::OvMarkupTable() : OvMarkupElement(true), m_impl(std::make_unique<Impl>()) {}

OvMarkupTable::OvMarkupTable(const OvMarkupTable& other)
    : OvMarkupElement(other), m_impl(std::make_unique<Impl>(*other.m_impl))
{
}

OvMarkupTable& OvMarkupTable::operator=(const OvMarkupTable& other)
{
    if (this != &other) {
        OvMarkupElement::operator=(other);
        *m_impl = *other.m_impl;
    }
    return *this;
}

OvMarkupTable::~OvMarkupTable() = default;

void OvMarkupTable::reset(bool useBaseStyle)
{
    OvMarkupElement::reset(useBaseStyle);
    m_impl->m_titles.clear();
    m_impl->m_rows.clear();
}

bool OvMarkupTable::operator==(const OvMarkupTable& other) const
{
    return OvMarkupElement::operator==(other) && m_impl->m_titles == other.m_impl->m_titles &&
           m_impl->m_rows == other.m_impl->m_rows;
}

OvMarkupElement* OvMarkupTable::clone() const
{
    return new OvMarkupTable(*this);
}

bool OvMarkupTable::equals(const OvMarkupElement& other) const
{
    return same_class_and_equal(*this, other);
}

void OvMarkupTable::set_title(const std::string& text, int column)
{
    if (column < 0)
        return;
    ensure_columns(column + 1);
    m_impl->m_titles[static_cast<size_t>(column)] = text;
}

void OvMarkupTable::set_cell(const std::string& text, int column, int row)
{
    if (column < 0 || row < 0)
        return;
    // On an empty table, column 2 and row 1 lead to three empty titles and two rows of three cells
    // before the text is stored in the last cell.
    ensure_columns(column + 1);
    ensure_rows(row + 1);
    m_impl->m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = text;
}

void OvMarkupTable::ensure_columns(int count)
{
    // A count at or below the present size changes nothing, so titles are not cut off.
    if (count < 0 || static_cast<size_t>(count) <= m_impl->m_titles.size())
        return;
    const size_t columns = static_cast<size_t>(count);
    m_impl->m_titles.resize(columns);
    // Rows made before there were any columns have no cells yet and are filled up here with empty
    // ones.
    for (Texts& row : m_impl->m_rows)
        if (row.size() < columns)
            row.resize(columns);
}

void OvMarkupTable::ensure_rows(int count)
{
    if (count < 0 || static_cast<size_t>(count) <= m_impl->m_rows.size())
        return;
    m_impl->m_rows.resize(static_cast<size_t>(count), Texts(m_impl->m_titles.size()));
}

int OvMarkupTable::get_title_count() const
{
    return static_cast<int>(m_impl->m_titles.size());
}

int OvMarkupTable::get_row_count() const
{
    return static_cast<int>(m_impl->m_rows.size());
}

std::string OvMarkupTable::get_title(int column) const
{
    if (column < 0 || column >= get_title_count())
        return std::string();
    return m_impl->m_titles[static_cast<size_t>(column)];
}

std::string OvMarkupTable::get_cell(int column, int row) const
{
    if (column < 0 || column >= get_title_count() || row < 0 || row >= get_row_count())
        return std::string();
    return m_impl->m_rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

std::ostream& OvMarkupTable::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvMarkupTable", out, indent);
    dump.entry("Title", joined(m_impl->m_titles));
    for (int row = 0; row < get_row_count(); ++row) {
        Texts cells;
        for (int column = 0; column < get_title_count(); ++column)
            cells.push_back(get_cell(column, row));
        // Rows are numbered from 0, so the first entry is "Row0"; a row holding "x" and an empty
        // cell shows as "x||".
        dump.entry("Row" + std::to_string(row), joined(cells));
    }
    return dump.flush();
}

std::ostream& operator<<(std::ostream& out, const OvMarkupTable& table)
{
    return table.dump(out, 0);
}

} // namespace Orvalin

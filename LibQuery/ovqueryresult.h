#pragma once

#include "ovstored.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Orvalin {

class OvQueryCell;
class OvQueryField;
class OvQueryId;

// The table a query run produces: columns (field definitions), rows (the ids of each row's
// objects) and text cells kept row after row, the cell of row r and column c at position
// r * columns + c. The table owns all three. A cell that is missing (a run that failed half
// way, a table built by hand) reads as null through the accessors and as the empty text in
// totals, running sums, groups, sorting and export.
class OvQueryResult : public OvStored<OvQueryResult, OvObject>
{
public:
    static constexpr const char* kName = "OvQueryResult";
    enum AccumulateMode { Cumulative = 0, Aggregate = 1 };
    // The group rows are numbered -10, -20, ... in the order of their prefixes.
    static constexpr int kGroupIdStep = -10;

    OvQueryResult();
    OvQueryResult(const OvQueryResult& other);
    // Copies every column, row and cell.
    OvQueryResult& operator=(const OvQueryResult& other);
    // Takes every column, row and cell of the other, which keeps what this one held.
    OvQueryResult& operator=(OvQueryResult&& other);
    ~OvQueryResult() override;

    // Base part, then columns, rows and cells element by element.
    bool operator==(const OvQueryResult& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    // One "field" object per column, one "id" per row, one "cell" per cell.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    // Deletes every column, row and cell; with full the unconsumed entries of the base part
    // are dropped too.
    void reset(bool full);

    // The accessors answer null outside the table.
    int get_field_count() const;
    OvQueryField* get_field(int index) const;
    int get_row_count() const;
    OvQueryId* get_row(int index) const;
    int get_cell_count() const;
    // By position in storage order.
    OvQueryCell* get_cell_at(int position) const;
    OvQueryCell* get_cell(int column, int row) const;

    // A plain field becomes one column; a date-range field with a period length one column per
    // period, titled by the period's start formatted with the field's title; any other
    // expanded field none. A failed expansion is passed on after the columns it made.
    int add_column(const OvQueryField* field);
    // The table owns what it is given from the call on; null adds nothing.
    void add_row(OvQueryId* row);
    int add_cell(OvQueryCell* cell);
    // Appends an empty cell that the table makes in its own storage, for the caller to fill: a
    // run makes a cell per row and column.
    OvQueryCell& add_new_cell();
    int clear_cells();
    // Exchanges two rows with their cells; an index outside the rows, or a equal to b, does
    // nothing.
    void swap_rows(int a, int b);

    // With add, appends a row holding the labels (those beyond the columns ignored), then in
    // each further column the empty text (blank) or the sum of the column over every row,
    // written with the number format; the row carries rowId.
    int add_total_row(const std::vector<std::string>& labels, const std::string& format, bool blank,
                      bool add, int rowId);
    // Cumulative: from column startColumn + 1 on, each cell becomes its number plus the
    // (formatted) cell to its left. Aggregate: for each prefix ending in a separator (an ASCII
    // byte neither letter nor digit) that at least two column-0 labels share and that tells
    // apart a different set of rows than the label's shorter accepted prefix, appends a group
    // row: the prefix in columns 0 to startColumn - 1, then the sums of the rows whose label
    // begins with it. Any other mode does nothing. Numbers are read and written in the "C" locale.
    int accumulate(int mode, int startColumn, const std::string& format);
    // Ascending and stable by the bytes (unsigned) of the column's texts, a text before the
    // longer ones that begin with it; a column outside the table does nothing.
    void sort_rows(int column);
    // Replaces the file with the titles and then the cells, one line per row, every field
    // quoted with its quotes doubled and separated by commas; a table without rows gives the
    // title line and one empty line. A file that cannot be created or written is a severity-1
    // message and leaves any old file as it was.
    int export_csv(const std::string& path) const;

private:
    // The text of the cell, empty for a missing one.
    const std::string& cell_text(int column, int row) const;
    // The number the cell's text reads as, 0 for a missing one.
    double cell_number(int column, int row) const;
    // Missing cells of the existing rows become explicit empty places, so that what is
    // appended next lands in its own row.
    void complete_rows();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The table's block of the text format.
std::ostream& operator<<(std::ostream& out, const OvQueryResult& result);

} // namespace Orvalin

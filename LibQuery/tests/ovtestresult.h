#pragma once

#include "ovquerycell.h"
#include "ovqueryfield.h"
#include "ovqueryid.h"
#include "ovqueryresult.h"

#include <string>
#include <vector>

namespace Orvalin {

using OvTestTexts = std::vector<std::vector<std::string>>;

// A complete table: one column per title, row r holding the texts of rows[r] and the id
// firstId + r.
inline void ov_test_fill(OvQueryResult& table, const std::vector<std::string>& titles,
                         const OvTestTexts& rows, int firstId = 1)
{
    for (const std::string& title : titles) {
        const OvQueryField field(title);
        table.add_column(&field);
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        auto* row = new OvQueryId;
        row->add_id(firstId + static_cast<int>(r));
        table.add_row(row);
        for (const std::string& text : rows[r])
            table.add_cell(new OvQueryCell(text));
    }
}

// The cells row by row; a missing cell shows as "<missing>".
inline OvTestTexts ov_test_cells(const OvQueryResult& table)
{
    OvTestTexts rows;
    for (int r = 0; r < table.get_row_count(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < table.get_field_count(); ++c) {
            const OvQueryCell* cell = table.get_cell(c, r);
            rows.back().push_back(cell ? cell->get_value() : "<missing>");
        }
    }
    return rows;
}

// The first id of every row.
inline std::vector<int> ov_test_row_ids(const OvQueryResult& table)
{
    std::vector<int> ids;
    for (int r = 0; r < table.get_row_count(); ++r)
        ids.push_back(table.get_row(r)->get_id(0));
    return ids;
}

} // namespace Orvalin

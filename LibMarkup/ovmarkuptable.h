#pragma once

#include "ovmarkupelement.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

// A table of texts under column titles. The number of titles is the number of columns, and every
// row holds at least that many cells.
class OvMarkupTable : public OvMarkupElement
{
public:
    OvMarkupTable();
    OvMarkupTable(const OvMarkupTable& other);
    OvMarkupTable& operator=(const OvMarkupTable& other);
    ~OvMarkupTable() override;

    OvMarkupElement* clone() const override;
    bool equals(const OvMarkupElement& other) const override;
    virtual std::ostream& dump(std::ostream& out, int indent) const;

    // Style, titles and rows.
    bool operator==(const OvMarkupTable& other) const;

    // No titles, no rows.
    void reset(bool useBaseStyle);

    // Negative positions are ignored; the table grows to hold the position.
    void set_title(const std::string& text, int column);
    void set_cell(const std::string& text, int column, int row);
    void ensure_columns(int count);
    void ensure_rows(int count);

    int get_title_count() const;
    int get_row_count() const;
    // An empty text outside the table.
    std::string get_title(int column) const;
    std::string get_cell(int column, int row) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvMarkupTable& table);

} // namespace Orvalin

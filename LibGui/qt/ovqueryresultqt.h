#pragma once

#include "ovidlist.h"
#include "ovqueryresult.h"

#include <QMetaType>
#include <QWidget>

#include <iosfwd>
#include <memory>
#include <vector>

class QTableWidget;

namespace Ui {
class OvQueryResultQt;
}

namespace Orvalin {

// A query result that is also its table view. Callers write the result part, then rebuild the
// table; a rebuild keeps the sort column and order, the scroll positions and the selected rows,
// which are recognised by the object id of the row (the first id of its id list) and not by
// position. Every item carries its result-row index under Qt::UserRole, so a selection maps
// back to the result whatever order the table shows.
class OvQueryResultQt : public QWidget, public OvQueryResult
{
    Q_OBJECT

public:
    explicit OvQueryResultQt(QWidget* parent = nullptr);
    // The same parent, a copy of the result, the flag, the cell alignment and the selected ids; a
    // form of its own.
    OvQueryResultQt(const OvQueryResultQt& other);
    ~OvQueryResultQt() override;

    // Copies the flag, the cell alignment and the selected ids; the result part stays.
    OvQueryResultQt& operator=(const OvQueryResultQt& other);
    // Compares the flag, the cell alignment and the selected ids, not the results.
    bool operator==(const OvQueryResultQt& other) const;

    // Headers column off, no cell alignment, no selected ids; the result part is left alone.
    void reset();

    std::ostream& dump(std::ostream& out, int indent) const override;

    // With the headers column the first result field becomes the row headers. Each setting
    // takes effect at the next rebuild.
    void set_headers_column(bool headersColumn);
    // The text alignment of the cells' items; none (the default) leaves it unset.
    void set_cell_alignment(Qt::Alignment alignment);
    // Whether a click on a column's header sorts the rows by it; the default.
    void set_sortable(bool sortable);
    void set_selected_ids(const OvIdList& ids);

    // Rebuilds the table from the result part without emitting a signal; it cannot fail. The
    // cell items of the last rebuild that nothing was set on since show the new cells; any other
    // item goes, so nothing a caller set on a cell stays for another.
    int fill_table();
    QTableWidget* get_table() const;

    // Asks for a file and writes the whole result part there; a cancelled dialog writes
    // nothing and succeeds.
    int export_csv();

signals:
    // The object id of the first selected item's row.
    void idSelected(int id);
    // The object ids of the rows of all selected items, each once.
    void idsSelected(const Orvalin::OvIdList& ids);

private slots:
    void on_table_itemSelectionChanged();

private:
    struct Impl;
    struct WidestCells;

    // Takes the items of every cell and row header out of the table for the rebuild to show
    // again; answers how many of them it kept.
    size_t take_cells();
    // The cells of the result's rows, with the rows of each column whose text may be its widest.
    void fill_cells(int rows, int columns, WidestCells& widest);
    // The rows of the selected ids, selected in one step.
    void select_rows(int rows, int columns);
    void size_columns(const WidestCells& widest);

    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<Ui::OvQueryResultQt> m_ui;
};

std::ostream& operator<<(std::ostream& out, const OvQueryResultQt& result);

} // namespace Orvalin

Q_DECLARE_METATYPE(Orvalin::OvIdList)

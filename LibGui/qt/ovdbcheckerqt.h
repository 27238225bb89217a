#pragma once

#include "ovdialogqt.h"

#include <iosfwd>
#include <memory>

class QTreeWidgetItem;

namespace Ui {
class OvDBCheckerQt;
}

namespace Orvalin {

class OvDatabase;

// The findings of the database's consistency checker, one row per finding with the object it
// concerns and the kind of finding, and below the list the selected finding's explanation with
// its advice. It can run the check again, and it names the object of the selected finding
// through two signals. Its geometry is stored under "OvDBCheckerQt".
class OvDBCheckerQt : public OvDialogQt
{
    Q_OBJECT

public:
    OvDBCheckerQt(QWidget* parent, OvDatabase* db);
    // The other's parent and database, then its selection.
    OvDBCheckerQt(const OvDBCheckerQt& other);
    ~OvDBCheckerQt() override;

    // The selection is copied and compared.
    OvDBCheckerQt& operator=(const OvDBCheckerQt& other);
    bool operator==(const OvDBCheckerQt& other) const;

    void reset(bool all);

    std::ostream& dump(std::ostream& out, int indent) const override;

    // Checks the database now and shows the window with the first finding selected.
    int run_check();
    // Rebuilds the rows from the checker's present findings, selecting again the findings
    // selected by their index. The rows, the details and the object the buttons name all come
    // from the findings taken at the last refill.
    int fill_issues();
    int show_details();

signals:
    // The object of the selected finding: Go To Entry.
    void select_id(int id);
    // The object of the selected or activated finding, to be edited.
    void edit_id(int id);

private slots:
    void on_recheckButton_pressed();
    void on_goButton_pressed();
    void on_editButton_pressed();
    void on_closeButton_pressed();
    void on_issueList_itemSelectionChanged();
    void on_issueList_itemActivated(QTreeWidgetItem* item, int column);

private:
    // The object id of the first selected finding, -1 when none is selected.
    int selected_object() const;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<Ui::OvDBCheckerQt> m_ui;
};

std::ostream& operator<<(std::ostream& out, const OvDBCheckerQt& checker);

} // namespace Orvalin

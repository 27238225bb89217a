#pragma once

#include "ovmainwindowqt.h"

#include <iosfwd>
#include <memory>

class QListWidgetItem;
class QPoint;

namespace Orvalin {

class OvDatabase;

// The schema window ("Database Schema"): the object specifications ("OS: name") and stored
// queries ("Q: name") of one database in one list, the definition text of the selected entry,
// the commands that create, edit (in the editors), clone and delete entries, build them all,
// apply the specifications to the objects, and export and import specification files ("*.ovo").
// A build failure shows only in the results pane, with the failing entry selected. Closing asks
// whether pending schema changes are to be applied, and only hides the window.
class OvSpecListQt : public OvMainWindowQt
{
    Q_OBJECT

public:
    // A top-level window when parent is null; the database is not owned.
    explicit OvSpecListQt(OvDatabase* database, QWidget* parent = nullptr);
    // On the same database; then assigned.
    OvSpecListQt(const OvSpecListQt& other);
    ~OvSpecListQt() override;

    // The selection, the two flags and the two texts; not the database.
    OvSpecListQt& operator=(const OvSpecListQt& other);
    bool operator==(const OvSpecListQt& other) const;

    // With all the base's reset first; nothing selected, both flags false, both texts empty.
    void reset(bool all);

    std::ostream& dump(std::ostream& out, int indent) const override;

    // Shows and activates the window. With an id below 0 everything is built; with a
    // specification's id that entry is selected and shown, and each of its scripts whose last
    // run failed adds a line to the results.
    int show_specs(int specId);

    // Refills the list, selecting the selected ids again, then shows the results and details.
    int fill_list();
    // The definition text of the first selected entry.
    int show_details();
    // Resolves every specification, then parses every query, up to the first failure. A serious
    // one is passed up; any other is a build failure: its message goes to the results, it leaves
    // the error stack, the failing entry is selected alone, and its value is answered with
    // *buildFailed set.
    int compile_all(bool* buildFailed = nullptr);
    // Builds and, without a build failure, stamps the database object and applies the
    // specifications to every object (committing nothing); answers the build's result.
    int apply_changes(bool* buildFailed = nullptr);
    // Asks about pending changes; Yes applies (and signals), Cancel keeps the window; then hides
    // it. A failure, a build failure included, keeps the window open.
    int confirm_close(bool* buildFailed = nullptr);

signals:
    // The schema was applied to the database's objects.
    void specs_applied();

public slots:
    // Qt 5's actions have no activated() signal; triggered() is the one every menu, shortcut
    // and context-menu use emits.
    void on_actionImport_triggered();
    void on_actionExport_triggered();
    void on_actionClose_triggered();
    void on_actionCreateSpec_triggered();
    void on_actionCreateQuery_triggered();
    void on_actionClone_triggered();
    void on_actionDelete_triggered();
    void on_actionEdit_triggered();
    void on_actionBuildAll_triggered();
    void on_actionApplyChanges_triggered();
    void on_specList_itemSelectionChanged();
    void on_specList_itemActivated(QListWidgetItem* item);
    void on_specList_customContextMenuRequested(const QPoint& pos);

protected:
    // Stores the geometry, keeps the window, and closes it through confirm_close.
    void closeEvent(QCloseEvent* event) override;

private:
    void setup_ui();
    // The body of New Spec and New Query, and of Clone.
    void create_or_clone(bool spec, int cloneId);
    // Checks that every selected entry may go, asks, and deletes them on Yes. refill turns false
    // when the command is to end without refilling the list.
    int delete_selected(bool& refill);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvSpecListQt& window);

} // namespace Orvalin

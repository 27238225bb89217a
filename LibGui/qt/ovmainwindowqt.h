#pragma once

#include <QMainWindow>

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QSplitter;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace Orvalin {

// The base of every main window. Its geometry is stored in the user settings under its object
// name whenever it is closed or hidden, and restored by show. The static helpers keep the same
// settings for any widget (dialogs, views, splitters) and export tables and trees as
// comma-separated text.
//
// Settings keys: "<name>.x", ".y", ".width", ".height", ".max" for a window's geometry, and
// "<window name>.<widget name>.columns" or ".splitter" for views and splitters. The name of a
// window or dialog without an object name is its class name, so unnamed windows do not share
// one geometry.
class OvMainWindowQt : public QMainWindow
{
    Q_OBJECT

public:
    // The text disable_action adds to a tip before the reason, and enable_action cuts at.
    static constexpr const char* kUnavailableMarker = " - Unavailable: ";

    explicit OvMainWindowQt(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // The same parent; nothing else is copied.
    OvMainWindowQt(const OvMainWindowQt& other);
    ~OvMainWindowQt() override;

    OvMainWindowQt& operator=(const OvMainWindowQt& other);
    bool operator==(const OvMainWindowQt& other) const;

    void reset(bool all);

    virtual std::ostream& dump(std::ostream& out, int indent) const;
    // Restores the geometry, then shows the window; a derived window restores its own views
    // first and ends by calling this one. The window stays hidden when restoring fails.
    virtual int show();

    // The name under which a window's or dialog's settings are kept: its object name, or its
    // class name without the namespace when it has none.
    static std::string settings_name(const QWidget* window);

    // Writes only the values that differ from those stored; ".max" only once it is true. They
    // reach the user file in one write, at once or, without writeNow, with the next one.
    static int save_geometry(QWidget* widget, bool writeNow = true);
    // Maximises the widget when so stored; else applies a stored size and position that are
    // both complete, clamped to the available area of the widget's screen. Never fails.
    static int restore_geometry(QWidget* widget);
    // The close and hide handlers' store: a failure, returned or thrown, gets the handler's
    // location and is shown through the delayed handler pass; nothing leaves the handler. With
    // writeLater the geometry is in effect at once and reaches the user file a second later, or
    // as the application ends: a dialog's hide comes before the window behind it is drawn again,
    // and a durable write on a busy disk takes a few hundred milliseconds.
    static void save_geometry_from_event(QWidget* widget, const std::string& location,
                                         bool writeLater = false);
    // Whether settings stored by a hide or close handler wait for their write.
    static bool is_settings_write_pending();
    // Writes them now.
    static void write_pending_settings();

    // The marker and reason are added to the tool tip and the status tip once.
    void disable_action(QAction* action, const std::string& reason);
    // Cuts each tip at its first marker.
    void enable_action(QAction* action);
    void hide_action(QAction* action);
    void hide_widget(QWidget* widget);
    // Fills the combo box without a signal; the last entry whose value is current is selected.
    static int fill_combo(QComboBox* combo, const std::vector<std::pair<int, std::string>>& entries,
                          int current);

    // Column widths and splitter sizes, each number followed by ",". Restoring never fails; an
    // empty piece is a zero width for a view and is skipped for a splitter.
    static int save_tree_columns(QTreeWidget* tree);
    static int save_table_columns(QTableWidget* table);
    static int restore_tree_columns(QTreeWidget* tree);
    static int restore_table_columns(QTableWidget* table);
    static int save_splitter(QSplitter* splitter);
    static int restore_splitter(QSplitter* splitter);

    // Ask for a file (a cancel writes nothing and succeeds) and write the table or tree to it.
    static int export_csv(QTableWidget* table);
    static int export_tree_csv(QTreeWidget* tree);
    // Replace the named file whole with the table or tree, or leave it as it was and raise
    // "Could not write to <fileName>".
    static int export_csv_to(QTableWidget* table, const std::string& fileName);
    static int export_tree_csv_to(QTreeWidget* tree, const std::string& fileName);
    // Write the comma-separated lines to out: every field quoted and followed by ",", "\n" line
    // ends. A table's header starts with an empty field for the row labels; a tree writes one
    // line per leaf, led by its ancestors' column-0 texts. A stream that fails on the way is
    // reported as "Could not write to <fileName>".
    static int write_table_csv(QTableWidget* table, std::ostream& out, const std::string& fileName);
    static int write_tree_csv(QTreeWidget* tree, std::ostream& out, const std::string& fileName);
    // The levels of the item's deepest branch: 1 for a leaf.
    static int tree_depth(QTreeWidgetItem* item);
    // Writes the lines of the item's leaves; path holds the ancestors' column-0 texts and is as it
    // was on return.
    static int export_tree_item(QTreeWidgetItem* item, std::ostream& out,
                                std::vector<std::string>& path);

protected:
    // Both store the geometry (close only while visible); a failure is shown through the
    // delayed handler pass and the window closes or hides all the same.
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

std::ostream& operator<<(std::ostream& out, const OvMainWindowQt& window);

} // namespace Orvalin

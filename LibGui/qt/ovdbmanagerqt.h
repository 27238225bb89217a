#pragma once

#include "ovmainwindowqt.h"
#include "ovptrarray.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class QCloseEvent;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace Orvalin {

class OvDatabase;
class OvDBCheckerQt;
class OvDBClipboardQt;
class OvDBObjCreateQt;
class OvDBObject;
class OvFormQt;
class OvNotifyItem;
class OvParamOptionGroup;
class OvQueryResultQt;
class OvSpecListQt;

// The main-window base of a window that works on one database file. It owns the file's life
// cycle: the choice of the file at start-up (the one named, the most recent one, or a default
// file in the user's documents), new files from a template beside the program, opening with the
// offer to recover a journal of unsaved changes, saving, closing with the offer to save, quitting
// every such window, and the recent files kept in the user settings. It also owns the tool
// windows on the same database (clipboard, object creator, schema window, checker window) and
// recalculates: periodically, on the database's request, at start-up and after the schema was
// applied, collecting the notifications a user should look at. It sets no window title.
//
// The windows of a process form one chain, in the order they were made, that quitting walks.
// Closing never deletes what could still be recovered: a window that closes with its save failed
// keeps its database open, and nothing on the way out closes a database, so the next start finds
// the journal of every committed change.
class OvDBManagerQt : public OvMainWindowQt
{
    Q_OBJECT

public:
    // The user setting that holds the recent files, each followed by ";".
    static constexpr const char* kLastFileKey = "LastFile";
    static constexpr const char* kNoRecordOption = "noLastDBRecord";
    static constexpr const char* kNoLoadOption = "noLastDBLoad";
    static constexpr int kRecentFilesStored = 5;
    static constexpr int kRequestPollMs = 500; // how often the database's request is looked at
    // The priority of every notification this class makes.
    static constexpr double kNotifyPriority = 100.0;

    // The database is not owned; the checker window's parent is the given parent.
    explicit OvDBManagerQt(OvDatabase* database, QWidget* parent = nullptr);
    // The other's parent and database, tool windows of its own, then assigned; a further link of
    // the chain.
    OvDBManagerQt(const OvDBManagerQt& other);
    // Leaves the chain; the database is left as it is, also when it holds a file.
    ~OvDBManagerQt() override;

    // The three flags, the recent files, copies of the notifications and the two specification
    // files; neither the database, the chain nor the tool windows.
    OvDBManagerQt& operator=(const OvDBManagerQt& other);
    // The notifications, the specification files and the recent files; not the flags.
    bool operator==(const OvDBManagerQt& other) const;

    // Back to the start state: the flags from the options "noLastDBRecord" and "noLastDBLoad",
    // nothing recent, no notifications, no specification files, both builds due. The window's
    // place in the chain stays.
    void init();

    std::ostream& dump(std::ostream& out, int indent) const override;

    // The hooks of a derived window; each answers OvErrC_ok here.
    // At the very start of a recalculation, before the notifications are emptied.
    virtual int pre_recalc();
    // After the consistency check: the place to add notifications of one's own.
    virtual int post_recalc();
    // A notification about an ordinary object was activated.
    virtual int activate_object(int objectId);
    // A notification about an object was selected, or an object's script is about to be edited.
    virtual int select_object(int objectId);
    // At the end of every recalculation: bring the window's own views up to date.
    virtual int refresh();

    OvDatabase* get_database() const;
    OvDBClipboardQt* get_clipboard() const;
    OvDBObjCreateQt* get_object_creator() const;
    OvSpecListQt* get_spec_list() const;
    OvDBCheckerQt* get_checker() const;
    bool get_start_hidden() const;
    void set_start_hidden(bool startHidden);
    bool get_record_recent() const;
    void set_record_recent(bool recordRecent);
    bool get_load_recent() const;
    void set_load_recent(bool loadRecent);
    // Read whenever this window opens or creates a file; written whenever it closes one.
    void set_spec_file_import(const std::string& fileName);
    void set_spec_file_export(const std::string& fileName);
    // Newest first; only the first kRecentFilesStored are stored.
    const std::vector<std::string>& get_recent_files() const;
    // In the order the last recalculation left them.
    const OvPtrArray<OvNotifyItem>& get_notifications() const;
    const QTimer& get_timer() const;
    const QTimer& get_recalc_timer() const;

    OvDBManagerQt* first_window() const;
    // Null for the last window of the chain.
    OvDBManagerQt* next_window() const;
    int window_count() const;

    // The two flag options, for the application's database option group.
    static void add_options(OvParamOptionGroup& group);
    // Sets the object's variable when it has one, after the object accepted the value, and
    // refreshes its variables; a refusal is the bare OvErrC_InvalidValue with the object's
    // message, also when afterwards any of its values is refused.
    static int set_variable_value(const std::string& tag, const std::string& value,
                                  OvDBObject* object, bool searchParents, std::string& message);

    // Object forms: one item per variable, labelled with its tag. An item already in the form
    // only takes the variable's value; a new one completes from the values the variable has
    // across the database (system values excepted). Derived variables and those whose value the
    // object supplies are read-only. Private variables show only with showPrivate.
    static int fill_object_form(OvDatabase* db, OvDBObject* object, bool includeParents,
                                bool showSystemValues, bool showPrivate, OvFormQt* form);
    // One variable's item, with the form unchanged when the object has no such variable. Kind
    // is one of OvFormItemQt::Kind: a check box, or read-only; choices, each followed by ",",
    // make a new item a combo box.
    static int add_object_form_item(OvDatabase* db, OvDBObject* object, bool searchParents,
                                    const std::string& tag, bool showPrivate, OvFormQt* form,
                                    int kind, const std::string& choices);
    // Shows in the view the objects on the path whose joined values (each followed by a blank)
    // contain a match of the regular expression, with the field as the one column. An empty
    // pattern is asked for, and the caller's string takes the answer; a cancel answers
    // OvErrC_okCancel with the view unchanged.
    int search(const std::string& objectPath, std::string& pattern, const std::string& field,
               OvQueryResultQt* view);

    // The file life cycle. User refusals are no failures: "&No" answers OvErrC_ok with nothing
    // opened, "&Quit" OvErrC_okShutdown, a cancelled closing question or file dialog
    // OvErrC_okCancel.
    // Opens (or creates) the named file, the most recent one, or the default file, then shows
    // the window, recalculates and starts the timers when the interval is above 0. A named file
    // that cannot be opened is a failure answered to the caller; for the recent or the default
    // file, which the user did not ask for by name, the error dialog shows why and the window
    // starts without a file.
    int startup(const std::string& fileName, bool create, int intervalMs,
                const std::string& defaultName);
    // File > New and File > Open; both refuse while a file is loaded.
    int new_file(const std::string& caption, const std::string& filter,
                 const std::string& startPath);
    int open_file_dialog(const std::string& caption, const std::string& filter);
    // Asks before creating a missing file (unless it is the default file) and what to do with a
    // journal of unsaved changes found beside it. Both take a relative name from the working
    // folder and hold it absolute.
    int open_file(const std::string& name, bool postLoadFlag, bool isDefault);
    // Asks twice before an existing file is overwritten; the old file and its side files go only
    // once the template is chosen, right before the new file is made.
    int create_file(const std::string& name, bool postLoadFlag);
    // A file of the database's application type beside the program: none, the only one, or the
    // one the user picks.
    int choose_template(std::string& templateFile);
    int load_file(const std::string& fileName, bool create);
    int save();
    // Closes the database, offering to save its changes first.
    int save_if_modified();
    // File > Close: closes this window too unless it is the last one or keepWindow is set.
    int close_file(bool keepWindow);
    // File > Quit: closes every window of the chain in order, up to one whose closing is
    // cancelled, then ends the event loop. The databases' objects are left for the end of the
    // process (OvDatabase::close_leaving_objects).
    int quit();
    bool is_modified() const;
    // Opens the schema window, offering to save a copy first.
    int edit_specs();
    int read_recent_files();
    int write_recent_files();
    // One action per recent file, whose triggered(bool) goes to the receiver's member.
    int add_recent_file_actions(QWidget* menu, QObject* receiver, const char* member);

    // Recalculation: the consistency check, the builds when due, the notifications sorted by
    // priority (the build and script errors after them), then refresh. A failure ends it where
    // it stands, with "Recalculating..." left in the status bar.
    int recalc();
    // Whether the status bar still shows the message that ends a recalculation, for its 100 ms.
    bool shows_recalculated() const;
    // Serious failures are passed up and the build stays due; others become the "Object spec
    // errors" or "Query errors" notification.
    int build_specs();
    int build_queries();
    void add_notification(const std::string& message, int objectId, double priority);
    // The list takes the item.
    void add_notification(OvNotifyItem* item);
    // One top-level item per notification, its id under the user role; the notification last
    // selected is selected again. An empty list hides the tree.
    int fill_notifications(QTreeWidget* tree);
    // While set, a recalculation leaves everything as it is.
    void set_recalc_suspended(bool suspended);
    // With a file loaded, recalculates and brings a visible checker window up to date.
    int recalc_if_loaded();

public slots:
    // A tick that comes while a recalculation, a save or a closing of this window runs (the
    // error dialog of one included), or while a script runs, does nothing: the next tick does it.
    void timer_expired();
    void recalc_timer_expired();
    void notify_selected(QTreeWidgetItem* item, int column);
    void notify_activated(QTreeWidgetItem* item, int column);
    void object_specs_applied();

protected:
    // Closes the database first; a cancel keeps the window, a failure is shown and the window
    // closes with its database still open.
    void closeEvent(QCloseEvent* event) override;

private:
    void append_window();
    void unlink_window();
    // The status bar is drawn and pending window-system requests are flushed, so that a status
    // text shows before long work.
    void flush_window();
    bool may_recalculate() const;
    void recalc_from_timer();
    int activate_notification(int id);
    int edit_script_error();
    // Start-up's open of a file not named by the caller: a failure, answered or thrown, is shown
    // in the error dialog and taken off the error stack, and the answer is OvErrC_ok.
    int open_unnamed_file(const std::string& name, bool create, bool isDefault);
    // The file and every side file that create refuses to start beside.
    int delete_database_files(const std::string& fileName);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvDBManagerQt& window);

} // namespace Orvalin

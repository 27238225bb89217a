/*
 * Takes a main window's database through its life: choosing and opening its file, recalculating,
 * showing notices, saving and closing. startup settles the file name and hands it to open_file or
 * create_file, then shows the window, recalculates and starts the timers. Timer ticks and direct
 * calls meet in recalc, which gathers the notices and calls the hooks that a derived window fills.
 * Closing and quitting meet in save_if_modified. A busy counter in Impl keeps ticks out of work in
 * progress. Failures travel as error codes; a cancel or shutdown is no error, so callers have to
 * compare for it separately.
 */
#include "ovdbmanagerqt.h"

#include "fileutils.h"
#include "ovapplication.h"
#include "ovdatabase.h"
#include "ovdbchecker.h"
#include "ovdbcheckerqt.h"
#include "ovdbclipboardqt.h"
#include "ovdbfilelock.h"
#include "ovdbfilenames.h"
#include "ovdbindex.h"
#include "ovdbobjcreateqt.h"
#include "ovdbscript.h"
#include "ovdirectory.h"
#include "ovdirs.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overrhandlerqt.h"
#include "overror.h"
#include "ovformitemqt.h"
#include "ovformqt.h"
#include "ovidlist.h"
#include "ovnotifyitem.h"
#include "ovparam.h"
#include "ovparambase.h"
#include "ovparamoptiongroup.h"
#include "ovquery.h"
#include "ovquerycondregex.h"
#include "ovqueryfield.h"
#include "ovqueryresultqt.h"
#include "ovquestionqt.h"
#include "ovresourcesqt.h"
#include "ovscriptbudget.h"
#include "ovscripteditqt.h"
#include "ovsetcursorqt.h"
#include "ovslotstepqt.h"
#include "ovspeclistqt.h"
#include "ovvariable.h"
#include "textutils.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <new>
#include <ostream>
#include <set>

namespace Orvalin {

namespace {

const char* const kClassName = "OvDBManagerQt";
// Written behind each stored name, while its first character alone splits the stored text again,
// so it has to stay one character long: the names "a" and "b" are stored as "a;b;".
const char* const kRecentSeparator = ";";
const char* const kSaveTitle = "Save";
const char* const kOverwriteTitle = "Overwrite File";
const char* const kAlreadyLoadedTitle = "File Already Loaded";
const char* const kAlreadyLoadedText = "There is already a file loaded.";

constexpr int kSavedMessageMs = 5000;
// recalc shows this text and shows_recalculated compares the status bar with it, so both must take
// it from here. At 100 ms it stands for a tenth of a second, or less when another message replaces
// it.
const char* const kRecalculatedMessage = "Recalculated";
constexpr int kRecalculatedMessageMs = 100;
// The check runs on every recalculation: it only looks at objects changed since the last one.
constexpr int kCheckIntervalSeconds = 1;

// A name relative to the working folder would name another file once the title or the recent
// file list is used from another folder.
std::string absolute_file_name(const std::string& fileName)
{
    // The file need not exist for this. With the working folder "/home/u", "plan.db" becomes
    // "/home/u/plan.db", and a name that is already absolute keeps its folder.
    return ov_from_qstring(QFileInfo(ov_to_qstring(fileName)).absoluteFilePath());
}

// The first window of the process-wide chain.
OvDBManagerQt* s_firstWindow = nullptr;

// One button of a life-cycle question: its text and its one-key shortcut (none when 0).
struct BoxButton {
    const char* text;
    char shortcut;
};

// A life-cycle question: a question box without parent window whose first button accepts and
// whose others reject. Answers the index of the button pressed; Escape and the window's close
// button press the escape button.
int ask(const char* title, const std::string& text, std::initializer_list<BoxButton> buttons,
        int defaultIndex, int escapeIndex)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(title), ov_to_qstring(text),
                    QMessageBox::NoButton, nullptr);
    // The position in this list is the answer, so the buttons are kept in the order given. For
    // Yes, No and Quit with default 0 and escape 1, Enter answers 0, Escape answers 1 and the key
    // Q answers 2. Both indexes must lie within the list, which must not be empty.
    std::vector<QPushButton*> added;
    for (const BoxButton& button : buttons) {
        QPushButton* pushButton =
            box.addButton(QString::fromLatin1(button.text),
                          added.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        if (button.shortcut) {
            pushButton->setShortcut(QKeySequence(QString(QLatin1Char(button.shortcut))));
            // The one-key shortcut takes the place of the mnemonic the text's '&' gave the
            // button, so Alt with the underlined letter gets a shortcut of its own.
            auto* mnemonic =
                new QShortcut(QKeySequence::mnemonic(QString::fromLatin1(button.text)), &box);
            QObject::connect(mnemonic, &QShortcut::activated, pushButton, &QPushButton::click);
        }
        added.push_back(pushButton);
    }
    box.setDefaultButton(added[defaultIndex]);
    // Qt can pick an escape button by itself only when a single one qualifies. Here several
    // buttons may share the reject role, so the one that Escape presses has to be named.
    box.setEscapeButton(added[escapeIndex]);
    ov_answer_keys_at_once(&box);
    box.exec();
    const auto found = std::find(added.begin(), added.end(), box.clickedButton());
    // A box that ends without a listed button counts as the escape answer, so callers have nothing
    // but indexes to compare.
    return found == added.end() ? escapeIndex : static_cast<int>(found - added.begin());
}

// Counts the work in progress that a timer tick must not interrupt.
class BusyScope
{
public:
    // A count and not a flag, because the scopes nest: save_if_modified raises it to 1, the save
    // inside raises it to 2, and when that save returns it is 1 again and the window still counts
    // as busy.
    explicit BusyScope(int& depth) : m_depth(depth) { ++m_depth; }
    ~BusyScope() { --m_depth; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    // Refers to the counter in the window's Impl, so the window has to outlive the scope.
    int& m_depth;
};

// Where a form item's completion restarts within the text typed so far.
const char* const kFormSeparators = ",.-;:/";

// The variable's item of the form: the one already there takes the value; a new one is added,
// completing from the variable's values across the database unless it is a system value.
// Answers the item in *item; *created, when given, tells whether it is new.
int put_form_item(OvDatabase* db, const OvDBObject& object, const OvVariable& variable,
                  OvFormQt* form, OvFormItemQt** item, bool* created)
{
    const std::string& tag = variable.get_tag();
    *item = form->find_item(tag);
    if (created)
        *created = !*item;
    if (*item) {
        (*item)->set_value(variable.get_value());
    } else {
        // Owned here until the form takes it: when fetching the values fails, the early return
        // frees the item and the form has not been touched.
        auto added = std::make_unique<OvFormItemQt>(tag, variable.get_value(), false, false);
        if (!variable.is_sys_value()) {
            std::vector<std::string> values;
            if (ov_err_is_error(db->get_distinct_values(tag, values)))
                return ov_err_pass(OV_HERE, nullptr);
            added->set_completions(values, kFormSeparators);
        }
        *item = added.release();
        form->add_item(*item);
    }
    if (variable.is_derived() || object.has_own_value(tag))
        (*item)->set_readonly(true);
    return OvErrC_ok;
}

// The index of the object's first script whose last run failed; -1 when none did.
int first_failing_script(const OvDBObject& object)
{
    for (int i = 0; i < object.get_script_count(); ++i)
        if (!object.get_script(i)->get_error_text().empty())
            return i;
    return -1;
}

} // namespace

// The state of one window. The database is held by a plain pointer that is not deleted here; the
// clipboard, the object creator, the spec list and the checker are built on the same pointer and
// go with the window.
struct OvDBManagerQt::Impl {
    Impl(OvDatabase* database, QWidget* parent)
        : m_database(database), m_clipboard(std::make_unique<OvDBClipboardQt>(database)),
          m_objCreate(std::make_unique<OvDBObjCreateQt>(database)),
          m_specList(std::make_unique<OvSpecListQt>(database, nullptr)),
          m_checker(std::make_unique<OvDBCheckerQt>(parent, database))
    {
    }

    OvDatabase* m_database;
    // The links to the neighbours in the chain of windows. Only append_window and unlink_window
    // set them, and assignment leaves them out because a copy has a place of its own.
    OvDBManagerQt* m_next = nullptr;
    OvDBManagerQt* m_previous = nullptr;
    bool m_startHidden = false;
    bool m_recordRecent = true;
    bool m_loadRecent = true;
    std::vector<std::string> m_recentFile;

    std::unique_ptr<OvDBClipboardQt> m_clipboard;
    std::unique_ptr<OvDBObjCreateQt> m_objCreate;
    std::unique_ptr<OvSpecListQt> m_specList;
    std::unique_ptr<OvDBCheckerQt> m_checker;
    // While set, recalc returns before it calls a hook or touches the notices.
    bool m_recalcSuspended = false;
    QTimer m_timer;
    QTimer m_recalcTimer;
    OvPtrArray<OvNotifyItem> m_notifications{true};
    // The id of the notice last selected or activated. It is kept apart from the notices because
    // each full recalculation throws those away; fill_notifications uses it to select the same
    // entry in the rebuilt tree.
    OvIdList m_notifySelected;
    // Handed to the database with each opening or creation of a file.
    std::string m_specFileImport;
    // When not empty, the specs are exported to this file each time save_if_modified closes the
    // database.
    std::string m_specFileExport;
    // Work owed to the next recalculation. It is set at the start and whenever the schema window
    // is opened from here, and cleared once a build has run without a serious error.
    bool m_buildSpecs = true;
    // Outlives the recalculation that found the errors: the build does not run again until
    // m_buildSpecs is set, yet the notice has to be added anew each time the list is emptied.
    bool m_specErrors = false;
    bool m_buildQueries = true;
    bool m_queryErrors = false;
    // Recalculations, saves and closings in progress.
    int m_busy = 0;
    // Set by Quit: the closing leaves the database's objects to the end of the process.
    bool m_quitting = false;
};

OvDBManagerQt::OvDBManagerQt(OvDatabase* database, QWidget* parent)
    : OvMainWindowQt(parent), m_impl(std::make_unique<Impl>(database, parent))
{
    init();
    append_window();
}

// The copy shares the database but gets its own clipboard, helper windows, timers and place in the
// chain from the constructor it delegates to; the assignment then brings over the settings.
OvDBManagerQt::OvDBManagerQt(const OvDBManagerQt& other)
    : OvDBManagerQt(other.m_impl->m_database, other.parentWidget())
{
    *this = other;
}

OvDBManagerQt::~OvDBManagerQt()
{
    // Has to happen while the Impl with the links still exists; otherwise the neighbours would
    // keep pointing to a destroyed window.
    unlink_window();
}

// Takes over the settings, the recent files and the notices. The database, the helpers, the
// timers, the chain links, the build flags and the suspension stay this window's own.
OvDBManagerQt& OvDBManagerQt::operator=(const OvDBManagerQt& other)
{
    if (this == &other)
        return *this;
    OvMainWindowQt::operator=(other);
    Impl& d = *m_impl;
    const Impl& o = *other.m_impl;
    d.m_startHidden = o.m_startHidden;
    d.m_recordRecent = o.m_recordRecent;
    d.m_loadRecent = o.m_loadRecent;
    d.m_recentFile = o.m_recentFile;
    d.m_notifications = o.m_notifications;
    d.m_specFileImport = o.m_specFileImport;
    d.m_specFileExport = o.m_specFileExport;
    return *this;
}

// The start-hidden, record-recent and load-recent flags are left out, so two windows that differ
// only in those compare equal.
bool OvDBManagerQt::operator==(const OvDBManagerQt& other) const
{
    const Impl& d = *m_impl;
    const Impl& o = *other.m_impl;
    return OvMainWindowQt::operator==(other) &&
           ov_same_items(d.m_notifications, o.m_notifications) &&
           d.m_specFileImport == o.m_specFileImport && d.m_specFileExport == o.m_specFileExport &&
           d.m_recentFile == o.m_recentFile;
}

void OvDBManagerQt::init()
{
    Impl& d = *m_impl;
    d.m_startHidden = false;
    d.m_recordRecent = true;
    d.m_loadRecent = true;
    d.m_recentFile.clear();
    d.m_notifications.clear();
    d.m_specFileImport.clear();
    d.m_specFileExport.clear();
    d.m_buildSpecs = true;
    d.m_specErrors = false;
    d.m_buildQueries = true;
    d.m_queryErrors = false;
    d.m_recalcSuspended = false;
    // A derived window's init may run this again: each connection is made once.
    connect(&d.m_timer, &QTimer::timeout, this, &OvDBManagerQt::timer_expired,
            Qt::UniqueConnection);
    connect(&d.m_recalcTimer, &QTimer::timeout, this, &OvDBManagerQt::recalc_timer_expired,
            Qt::UniqueConnection);
    // Qt recognises a repeated connection only between member functions. A lambda as the receiver
    // would get round the flag and be called twice after a second init.
    connect(d.m_specList.get(), &OvSpecListQt::specs_applied, this,
            &OvDBManagerQt::object_specs_applied, Qt::UniqueConnection);
    // Read after the defaults are set, so that an option on the command line wins. The options can
    // only switch a flag off; later calls of the setters still override them.
    const OvParam* param = OvParam::instance();
    if (param->get_value_count(kNoRecordOption) > 0)
        d.m_recordRecent = false;
    if (param->get_value_count(kNoLoadOption) > 0)
        d.m_loadRecent = false;
    ov_init_gui_resources();
}

std::ostream& OvDBManagerQt::dump(std::ostream& out, int indent) const
{
    const Impl& d = *m_impl;
    OvDump dump(kClassName, out, indent);
    dump.entry("m_startHidden", ov_bool_to_text(d.m_startHidden));
    dump.entry("m_recordRecent", ov_bool_to_text(d.m_recordRecent));
    dump.entry("m_loadRecent", ov_bool_to_text(d.m_loadRecent));
    for (size_t i = 0; i < d.m_recentFile.size(); ++i)
        dump.entry("m_recentFile", d.m_recentFile[i], static_cast<int>(i));
    dump.entry("impl->m_specFileImport", d.m_specFileImport);
    dump.entry("impl->m_specFileExport", d.m_specFileExport);
    return OvMainWindowQt::dump(dump.section("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const OvDBManagerQt& window)
{
    return window.dump(out, 1);
}

// Does nothing here. recalc calls it before it empties the notices, so a notice added in it would
// be lost; an error from it ends the recalculation.
int OvDBManagerQt::pre_recalc()
{
    return OvErrC_ok;
}

// Does nothing here. recalc calls it after the notices are emptied and before they are sorted,
// which makes it the place for a derived window to add its own by priority.
int OvDBManagerQt::post_recalc()
{
    return OvErrC_ok;
}

// Does nothing here. It is reached when the user activates a notice whose id is not one of the
// reserved ones and so stands for an object.
int OvDBManagerQt::activate_object(int /*objectId*/)
{
    return OvErrC_ok;
}

// Does nothing here. The notice slot calls it for an object's notice, and edit_script_error calls
// it before opening the editor, so it must cope with being called from both.
int OvDBManagerQt::select_object(int /*objectId*/)
{
    return OvErrC_ok;
}

// Does nothing here. recalc calls it once its own notices are in the list, so a derived window can
// fill its notification tree from it.
int OvDBManagerQt::refresh()
{
    return OvErrC_ok;
}

OvDatabase* OvDBManagerQt::get_database() const
{
    return m_impl->m_database;
}

OvDBClipboardQt* OvDBManagerQt::get_clipboard() const
{
    return m_impl->m_clipboard.get();
}

OvDBObjCreateQt* OvDBManagerQt::get_object_creator() const
{
    return m_impl->m_objCreate.get();
}

OvSpecListQt* OvDBManagerQt::get_spec_list() const
{
    return m_impl->m_specList.get();
}

OvDBCheckerQt* OvDBManagerQt::get_checker() const
{
    return m_impl->m_checker.get();
}

bool OvDBManagerQt::get_start_hidden() const
{
    return m_impl->m_startHidden;
}

void OvDBManagerQt::set_start_hidden(bool startHidden)
{
    m_impl->m_startHidden = startHidden;
}

bool OvDBManagerQt::get_record_recent() const
{
    return m_impl->m_recordRecent;
}

void OvDBManagerQt::set_record_recent(bool recordRecent)
{
    m_impl->m_recordRecent = recordRecent;
}

bool OvDBManagerQt::get_load_recent() const
{
    return m_impl->m_loadRecent;
}

void OvDBManagerQt::set_load_recent(bool loadRecent)
{
    m_impl->m_loadRecent = loadRecent;
}

void OvDBManagerQt::set_spec_file_import(const std::string& fileName)
{
    m_impl->m_specFileImport = fileName;
}

void OvDBManagerQt::set_spec_file_export(const std::string& fileName)
{
    m_impl->m_specFileExport = fileName;
}

const std::vector<std::string>& OvDBManagerQt::get_recent_files() const
{
    return m_impl->m_recentFile;
}

const OvPtrArray<OvNotifyItem>& OvDBManagerQt::get_notifications() const
{
    return m_impl->m_notifications;
}

const QTimer& OvDBManagerQt::get_timer() const
{
    return m_impl->m_timer;
}

const QTimer& OvDBManagerQt::get_recalc_timer() const
{
    return m_impl->m_recalcTimer;
}

// Joins at the end, so the chain runs in the order the windows were made, which is also the order
// in which quit closes them.
void OvDBManagerQt::append_window()
{
    if (!s_firstWindow) {
        s_firstWindow = this;
        return;
    }
    OvDBManagerQt* last = s_firstWindow;
    while (last->m_impl->m_next)
        last = last->m_impl->m_next;
    last->m_impl->m_next = this;
    m_impl->m_previous = last;
}

// Works at each place in the chain. Taking B out of A-B-C joins A and C; taking A out makes B the
// first window; taking out the last one left sets the head to null. With the own links cleared, a
// second call changes nothing.
void OvDBManagerQt::unlink_window()
{
    Impl& d = *m_impl;
    if (d.m_previous)
        d.m_previous->m_impl->m_next = d.m_next;
    if (d.m_next)
        d.m_next->m_impl->m_previous = d.m_previous;
    if (s_firstWindow == this)
        s_firstWindow = d.m_next;
    d.m_previous = nullptr;
    d.m_next = nullptr;
}

OvDBManagerQt* OvDBManagerQt::first_window() const
{
    const OvDBManagerQt* window = this;
    while (window->m_impl->m_previous)
        window = window->m_impl->m_previous;
    return const_cast<OvDBManagerQt*>(window);
}

OvDBManagerQt* OvDBManagerQt::next_window() const
{
    return m_impl->m_next;
}

// Starts from the head of the chain, so each window in it gives the same count, itself included.
int OvDBManagerQt::window_count() const
{
    int count = 0;
    for (const OvDBManagerQt* window = first_window(); window; window = window->m_impl->m_next)
        ++count;
    return count;
}

void OvDBManagerQt::add_options(OvParamOptionGroup& group)
{
    group.add_option(OvParamOption(kNoRecordOption, "Don't record this as the most recent DB.",
                                   false, false, false));
    group.add_option(
        OvParamOption(kNoLoadOption, "Don't load the most recent DB.", false, false, false));
}

int OvDBManagerQt::set_variable_value(const std::string& tag, const std::string& value,
                                      OvDBObject* object, bool searchParents, std::string& message)
{
    // Cleared first, so that text found in it afterwards belongs to this call.
    message.clear();
    try {
        // The single value is checked before anything changes, so a value refused here leaves the
        // object as it was. The refusal comes back as a code with the reason in the message.
        if (!object->validate_value(tag, value, message))
            return OvErrC_InvalidValue;
        // A tag without a variable is passed over and not treated as an error; the update and the
        // check of all values still run.
        if (object->find_variable(tag, searchParents) &&
            ov_err_is_error(object->set_variable(tag, value, searchParents)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(object->update_variables()))
            return ov_err_pass(OV_HERE, nullptr);
        // Checked after the update, because one accepted value can make the object's other values
        // invalid.
        if (!object->validate_all_values(message))
            return OvErrC_InvalidValue;
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDBManagerQt::fill_object_form(OvDatabase* db, OvDBObject* object, bool includeParents,
                                    bool showSystemValues, bool showPrivate, OvFormQt* form)
{
    try {
        if (ov_err_is_error(object->update_variables()))
            return ov_err_pass(OV_HERE, nullptr);
        // Along the parent chain the object's own variable of a tag comes first and is the one
        // shown: a parent's of the same tag would overwrite its value.
        std::set<std::string> shown;
        const int count = object->get_variable_count(includeParents);
        for (int i = 0; i < count; ++i) {
            const OvVariable* variable = object->get_variable(i, includeParents);
            // The tag is recorded last, so only for a variable that passed the first two tests. If
            // an object's private "cost" is hidden, a parent's open "cost" is still shown; if the
            // object's own is shown, the parent's is skipped.
            if ((variable->is_sys_value() && !showSystemValues) ||
                (variable->is_private() && !showPrivate) ||
                !shown.insert(variable->get_tag()).second)
                continue;
            OvFormItemQt* item = nullptr;
            if (ov_err_is_error(put_form_item(db, *object, *variable, form, &item, nullptr)))
                return ov_err_pass(OV_HERE, nullptr);
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDBManagerQt::add_object_form_item(OvDatabase* db, OvDBObject* object, bool searchParents,
                                        const std::string& tag, bool showPrivate, OvFormQt* form,
                                        int kind, const std::string& choices)
{
    try {
        if (ov_err_is_error(object->update_variables()))
            return ov_err_pass(OV_HERE, nullptr);
        const OvVariable* variable = object->find_variable(tag, searchParents);
        // A variable that is absent or hidden leaves the form as it is and counts as success, so a
        // caller can ask for a fixed set of tags without testing for each.
        if (!variable || (variable->is_private() && !showPrivate))
            return OvErrC_ok;
        OvFormItemQt* item = nullptr;
        bool created = false;
        if (ov_err_is_error(put_form_item(db, *object, *variable, form, &item, &created)))
            return ov_err_pass(OV_HERE, nullptr);
        if (kind == OvFormItemQt::kReadOnly)
            item->set_readonly(true);
        if (kind == OvFormItemQt::kCheckBox)
            item->set_checkbox(true);
        // An item filled again keeps the choices it has.
        if (created) {
            std::vector<std::string> pieces;
            // The choices come as one text: "low,mid,high" gives three entries in that order.
            ov_split(choices, ',', pieces);
            for (const std::string& piece : pieces)
                item->add_choice(piece);
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDBManagerQt::search(const std::string& objectPath, std::string& pattern,
                          const std::string& field, OvQueryResultQt* view)
{
    try {
        if (pattern.empty()) {
            // A cancel answers the empty text.
            pattern = ov_from_qstring(QInputDialog::getText(this, QStringLiteral("Search"),
                                                            QStringLiteral("Search for..."),
                                                            QLineEdit::Normal, QString()));
        }
        // The text typed by the user stays in the caller's pattern. An empty one ends the search
        // as a cancel, before a query is built or the view is touched.
        if (pattern.empty())
            return OvErrC_okCancel;
        OvQuery query;
        // The text may stand at any place in the value: "wall" is looked for as ".*wall.*".
        query.add_condition(new OvQueryCondRegex(objectPath, "*", ".*" + pattern + ".*", ""));
        if (ov_err_is_error(query.add_field(new OvQueryField(field, objectPath, field, ""))))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(query.run(m_impl->m_database, *view)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(view->fill_table()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDBManagerQt::startup(const std::string& fileName, bool create, int intervalMs,
                           const std::string& defaultName)
{
    Impl& d = *m_impl;
    try {
        if (ov_err_is_error(read_recent_files()))
            return ov_err_pass(OV_HERE, nullptr);
        std::string name = fileName;
        // The names are tried in a fixed order: the one given, then the most recent file unless
        // loading it is switched off, then the default. When all are empty, the open does nothing
        // and the window starts without a file.
        if (name.empty() && d.m_loadRecent && !d.m_recentFile.empty())
            name = d.m_recentFile.front();
        bool isDefault = false;
        if (name.empty() && !defaultName.empty()) {
            const OvApplication* app = OvApplication::instance();
            if (!ov_file_is_absolute(defaultName)) {
                const std::string dir = ov_get_documents_dir() + "/" + app->get_application() + "/";
                if (ov_err_is_error(ov_make_directory(dir, true)))
                    return ov_err_pass(OV_HERE, nullptr);
                name = dir;
            }
            // A relative default lies in the application's own documents folder, and the extension
            // is added only when the default has none. "plan" with the extension "abc" or ".abc"
            // ends as "<documents>/<application>/plan.abc", since the dot is put in only where it
            // is lacking.
            name += defaultName;
            const std::string& extension = app->get_extension();
            if (ov_file_extension(defaultName).empty() && !extension.empty())
                name += (extension.front() == '.' ? "" : ".") + extension;
            isDefault = true;
        }
        int opened = OvErrC_ok;
        // A file that the caller named must open or the start fails. A recent or default file goes
        // through open_unnamed_file, which shows the error and lets the window open empty.
        if (!fileName.empty()) {
            opened = create ? create_file(name, true) : open_file(name, true, isDefault);
            if (ov_err_is_error(opened))
                return ov_err_pass(OV_HERE, nullptr);
        } else {
            opened = open_unnamed_file(name, create, isDefault);
        }
        // The user chose Quit in one of the questions. This is no error code, so it needs its own
        // test, made before the window is shown.
        if (opened == OvErrC_okShutdown)
            return opened;
        if (!d.m_startHidden) {
            const int shown = show();
            if (ov_err_is_error(shown))
                return ov_err_pass(OV_HERE, nullptr);
            if (shown == OvErrC_okShutdown)
                return shown;
        }
        if (ov_err_is_error(recalc()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    } catch (const std::bad_alloc&) {
        // Past the open, which refuses a file too large itself: the window's first lists and
        // sums of the file it opened.
        return ov_err_message(OvErrC_OutOfMemory, OV_HERE, "The system has run out of memory.");
    }
    // Started last, so that no tick falls into the opening or the first recalculation. An interval
    // of 0 starts neither timer, and then requests of the database for a recalculation are not
    // polled either.
    if (intervalMs > 0) {
        d.m_timer.start(intervalMs);
        d.m_recalcTimer.start(kRequestPollMs);
    }
    return OvErrC_ok;
}

int OvDBManagerQt::open_unnamed_file(const std::string& name, bool create, bool isDefault)
{
    int rc = OvErrC_ok;
    try {
        rc = create ? create_file(name, true) : open_file(name, true, isDefault);
    } catch (OvErrDetails&) {
        // The thrown error is the latest recorded one, shown like an answered failure.
        rc = ov_err_current();
    }
    if (!ov_err_is_error(rc))
        return rc;
    // Dealt with here: the window opens without a file, from which the user can open or create
    // another; the refused open left the database and every file as they were.
    ov_err_pass(OV_HERE, nullptr);
    OvError* error = OvError::instance();
    OvErrHandlerQt::show_error_dialog(error->get_error());
    error->pop_error();
    return OvErrC_ok;
}

int OvDBManagerQt::new_file(const std::string& caption, const std::string& filter,
                            const std::string& startPath)
{
    // One window holds one file at a time. The refusal has been shown to the user here and is
    // therefore answered as success.
    if (m_impl->m_database->is_loaded()) {
        QMessageBox::warning(this, QString::fromLatin1(kAlreadyLoadedTitle),
                             QString::fromLatin1(kAlreadyLoadedText), QMessageBox::Ok);
        return OvErrC_ok;
    }
    const QString chosen = QFileDialog::getSaveFileName(
        this, ov_to_qstring(caption), ov_to_qstring(startPath), ov_to_qstring(filter));
    if (chosen.isEmpty())
        return OvErrC_okCancel;
    if (ov_err_is_error(create_file(ov_from_qstring(chosen), true)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBManagerQt::open_file_dialog(const std::string& caption, const std::string& filter)
{
    if (m_impl->m_database->is_loaded()) {
        QMessageBox::warning(this, QString::fromLatin1(kAlreadyLoadedTitle),
                             QString::fromLatin1(kAlreadyLoadedText), QMessageBox::Ok);
        return OvErrC_ok;
    }
    const QString chosen = QFileDialog::getOpenFileName(this, ov_to_qstring(caption), QString(),
                                                        ov_to_qstring(filter));
    if (chosen.isEmpty())
        return OvErrC_okCancel;
    if (ov_err_is_error(open_file(ov_from_qstring(chosen), true, false)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBManagerQt::open_file(const std::string& name, bool postLoadFlag, bool isDefault)
{
    Impl& d = *m_impl;
    OvDatabase& db = *d.m_database;
    // An empty name means that there is nothing to open; startup relies on this when it finds no
    // recent and no default file.
    if (db.is_loaded() || name.empty())
        return OvErrC_ok;
    const std::string fileName = absolute_file_name(name);
    try {
        std::string templateFile;
        bool create = false;
        if (!ov_file_exists(fileName)) {
            // The default name did not come from the user, so its file is created without the
            // question.
            if (!isDefault) {
                const int answer =
                    ask("Create File",
                        "The file " + fileName + " does not exist.\nDo you want to create it?",
                        {{"&Yes", 'Y'}, {"&No", 'N'}, {"&Quit", 'Q'}}, 0, 1);
                if (answer == 1)
                    return OvErrC_ok;
                if (answer == 2)
                    return OvErrC_okShutdown;
            }
            if (ov_err_is_error(choose_template(templateFile)))
                return ov_err_pass(OV_HERE, nullptr);
            create = true;
        }
        bool loadJournal = false;
        if (db.partial_file_exists(fileName)) {
            const int answer =
                ask("Partial Save",
                    "A partially saved version of " + fileName +
                        " has been located.\nThe application may not have been shut down cleanly "
                        "last time is was run.",
                    {{"&Load Part File", 'L'},
                     {"&Ignore Part File", 'I'},
                     {"&Delete Part File", 'D'},
                     {"&Quit", 'Q'}},
                    0, 1);
            if (answer == 3)
                return OvErrC_okShutdown;
            // The answers are 0 for load, 1 for ignore, 2 for delete and 3 for quit. Only 0
            // replays the partial save, and only 2 removes it, after quit has been ruled out.
            loadJournal = answer == 0;
            if (answer == 2 && ov_err_is_error(db.discard_partial_file(fileName)))
                return ov_err_pass(OV_HERE, nullptr);
        }
        // The message boxes run an event loop, in which another opening may have been completed,
        // so the test from the top is made again.
        if (db.is_loaded())
            return OvErrC_ok;
        // The journal is kept whatever was answered: an ignored one goes aside with the first
        // commit. The leftovers that go are only the ".new" and ".old" of an interrupted save,
        // beside a complete file, once the file proved to be this application's.
        if (ov_err_is_error(db.open_file(fileName, create, templateFile, true, loadJournal, true,
                                         d.m_specFileImport, postLoadFlag)))
            return ov_err_pass(OV_HERE, nullptr);
        // Has to follow the opening, since the clipboard names its file after the database's file
        // and then reads the cut that an earlier run left there.
        if (ov_err_is_error(d.m_clipboard->set_database_file()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDBManagerQt::create_file(const std::string& name, bool postLoadFlag)
{
    Impl& d = *m_impl;
    OvDatabase& db = *d.m_database;
    if (db.is_loaded() || name.empty())
        return OvErrC_ok;
    const std::string fileName = absolute_file_name(name);
    try {
        bool overwrite = false;
        if (ov_file_exists(fileName)) {
            const int answer =
                ask(kOverwriteTitle,
                    "The file " + fileName + " already exists.\nDo you want to overwrite it?",
                    {{"&Yes", 'Y'}, {"&No", 'N'}, {"&Quit", 'Q'}}, 0, 1);
            if (answer == 1)
                return OvErrC_ok;
            if (answer == 2)
                return OvErrC_okShutdown;
            // The first question has Yes as its default button and this one has No, so pressing
            // Enter twice does not overwrite the file.
            if (ov_ask(this, QString::fromLatin1(kOverwriteTitle),
                       ov_to_qstring("Overwriting will delete everything in " + fileName +
                                     ".  Are you sure you want to continue?"),
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
                return OvErrC_ok;
            overwrite = true;
        }
        // Tested again because the two questions let other events run. It stands before the
        // deletion, so a database loaded in the meantime ends the call with the old files still in
        // place.
        if (db.is_loaded())
            return OvErrC_ok;
        std::string templateFile;
        if (ov_err_is_error(choose_template(templateFile)))
            return ov_err_pass(OV_HERE, nullptr);
        // The old files go only after both questions and the choice of a template, so a cancel or
        // an error up to this point leaves them on the disk.
        if (overwrite && ov_err_is_error(delete_database_files(fileName)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(db.open_file(fileName, true, templateFile, false, false, false,
                                         d.m_specFileImport, postLoadFlag)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(d.m_clipboard->set_database_file()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// The database file is deleted last, and the chain of conditions stops at the first failure. While
// a leftover or the base file cannot be removed, the database file itself stays.
int OvDBManagerQt::delete_database_files(const std::string& fileName)
{
    OvDBFileNames names;
    OvDBIndex index;
    names.set_partial_dir(m_impl->m_database->get_partial_dir());
    names.set_file_names(fileName, index);
    // Held while the files go: the files of an opening elsewhere are never deleted under it.
    OvDBFileLock lock;
    // When the lock cannot be taken, the call ends here with nothing deleted.
    if (ov_err_is_error(lock.take(fileName, names.lock_file())))
        return ov_err_pass(OV_HERE, nullptr);
    // All but the base copy, which is named only once a journal is replayed from it.
    if (ov_err_is_error(names.check_leftover_files(false, false, true)) ||
        ov_err_is_error(ov_file_delete(names.base_name(), false)) ||
        ov_err_is_error(ov_file_delete(fileName, false)))
        return ov_err_pass(OV_HERE, "while overwriting %s", fileName.c_str());
    return OvErrC_ok;
}

// Without a template the name stays empty and the new file starts without one; a single template
// is taken without asking; with several the user chooses from a list.
int OvDBManagerQt::choose_template(std::string& templateFile)
{
    templateFile.clear();
    // Only beside the program itself: a file planted where the program was started from would
    // be opened, scripts and all.
    const std::string& program = ov_program_path();
    if (program.empty())
        return OvErrC_ok;
    OvDatabase& db = *m_impl->m_database;
    try {
        OvDirectory dir(ov_file_directory(program));
        if (ov_err_is_error(dir.scan("*." + db.get_app_type(), false)))
            return ov_err_pass(OV_HERE, nullptr);
        if (dir.entry_count() == 0)
            return OvErrC_ok;
        if (dir.entry_count() == 1) {
            templateFile = dir.entry_at(0)->get_path_name();
            return OvErrC_ok;
        }
        // Filled in step with the folder's entries, so that an index in one list serves for the
        // other. A template "house.abc" with the comment "Two floors" is listed as "house - Two
        // floors".
        QStringList entries;
        for (int i = 0; i < dir.entry_count(); ++i) {
            const std::string& path = dir.entry_at(i)->get_path_name();
            // A database of its own: a copy of this one would carry the live file's names.
            const std::unique_ptr<OvDatabase> scratch(db.create_database(db.get_app_type()));
            if (ov_err_is_error(scratch->open_read_only(path, true, true, std::string(), false)))
                return ov_err_pass(OV_HERE, nullptr);
            entries << ov_to_qstring(ov_file_strip_extension(ov_file_name(path)) + " - " +
                                     scratch->get_comment());
        }
        // A cancelled dialog answers its current entry, the first: a new file always has a
        // template when there are several.
        const QString answer = QInputDialog::getItem(
            this, QStringLiteral("New..."), QStringLiteral("Please select a template to use"),
            entries, 0, true);
        // The dialog also accepts typed text. Text that matches no entry gives -1, and the
        // template stays empty.
        const int chosen = answer.isEmpty() ? -1 : entries.indexOf(answer);
        if (chosen >= 0)
            templateFile = dir.entry_at(chosen)->get_path_name();
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// The same as the other ways in, with the questions they ask, but with postLoadFlag off. A
// shutdown answer is handed on, so the caller has to look at the code even when it is no error.
int OvDBManagerQt::load_file(const std::string& fileName, bool create)
{
    const int rc = create ? create_file(fileName, false) : open_file(fileName, false, false);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return rc;
}

void OvDBManagerQt::flush_window()
{
    // The status text alone is drawn at once: the rest of the window is drawn already, or waits
    // among the events below, and redrawing a list of 100,000 rows took some 2-5 ms.
    statusBar()->repaint();
    // User input waits, but timers are still served. Callers therefore raise the busy counter
    // first; otherwise a tick could start a recalculation inside the work that is about to begin.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int OvDBManagerQt::save()
{
    const BusyScope busy(m_impl->m_busy);
    statusBar()->showMessage(QStringLiteral("Saving..."));
    flush_window();
    // A failed save tells why in its own message; the bar must not go on claiming one runs.
    int rc = OvErrC_ok;
    try {
        const OvSetCursorQt cursor(Qt::WaitCursor);
        rc = m_impl->m_database->save();
    } catch (OvErrDetails& e) {
        statusBar()->clearMessage();
        ov_err_rethrow(e, OV_HERE);
    }
    if (ov_err_is_error(rc)) {
        statusBar()->clearMessage();
        return ov_err_pass(OV_HERE, nullptr);
    }
    statusBar()->showMessage(QStringLiteral("Saved"), kSavedMessageMs);
    // Drawn now: a paint left to the event loop waits behind the window's refresh and the work
    // that it leaves for idle turns.
    statusBar()->repaint();
    return OvErrC_ok;
}

// The one way to close a database, shared by close_file, quit and closeEvent. The questions come
// first and can answer a cancel, which leaves the database open; after them follow the exports and
// lists, and the closing itself comes last. Without a loaded database it succeeds at once, so the
// closeEvent that follows a quit or close_file asks nothing again.
int OvDBManagerQt::save_if_modified()
{
    Impl& d = *m_impl;
    OvDatabase& db = *d.m_database;
    if (!db.is_loaded())
        return OvErrC_ok;
    const BusyScope busy(d.m_busy);
    try {
        // Fetched while the database is still open, because the questions and the list of recent
        // files need it.
        const std::string file = db.get_complete_file();
        // "&Discard" needs nothing more: closing deletes this opening's journal, and only once
        // no later question can cancel the closing. A journal the user chose to ignore at the
        // opening stays for the next start.
        if (db.is_modified()) {
            const int answer = ask(kSaveTitle, file + " has changes and needs to be saved.",
                                   {{"&Save", 'S'}, {"&Discard", 'D'}, {"&Cancel", 0}}, 0, 2);
            if (answer == 2)
                return OvErrC_okCancel;
            // A failed save ends the closing here, so the changes remain in the open database.
            if (answer == 0 && ov_err_is_error(save()))
                return ov_err_pass(OV_HERE, nullptr);
        }
        if (d.m_clipboard->has_unpasted_cut() &&
            ask(kSaveTitle, file + " has data on the clipboard that will be lost if you quit.",
                {{"&Discard", 'D'}, {"&Cancel", 0}}, 0, 1) != 0)
            return OvErrC_okCancel;
        // A cut that was still waiting has been given up by the answer above. Its file has to go
        // too, or the next opening of this database would read the cut back in.
        if (ov_err_is_error(d.m_clipboard->delete_file()))
            return ov_err_pass(OV_HERE, nullptr);
        if (!d.m_specFileExport.empty()) {
            const int rc = db.export_specs(d.m_specFileExport);
            if (ov_err_is_error(rc)) {
                // Only a serious error keeps the database open. A lesser one is shown through the
                // handlers and then taken off the error stack, so that it does not hang over the
                // closing.
                if (ov_err_is_serious(rc))
                    return ov_err_pass(OV_HERE, nullptr);
                ov_err_pass(OV_HERE, nullptr);
                OvError::instance()->run_handlers(false);
                OvError::instance()->pop_error();
            }
        }
        if (d.m_recordRecent) {
            // Put in front even when the file is in the list already; write_recent_files then
            // drops the later entry, which has the effect of moving the file to the front.
            d.m_recentFile.insert(d.m_recentFile.begin(), file);
            if (ov_err_is_error(write_recent_files()))
                return ov_err_pass(OV_HERE, nullptr);
        }
        // The database's thread is stopped before the closing; if that fails, the database is not
        // closed. Only a quit uses the form that leaves the objects to the end of the process.
        if (ov_err_is_error(db.stop_thread()) ||
            ov_err_is_error(d.m_quitting ? db.close_leaving_objects() : db.close()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDBManagerQt::close_file(bool keepWindow)
{
    const int rc = save_if_modified();
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    // The last window stays open without a file, ready for another. With keepWindow this holds for
    // each window.
    if (rc != OvErrC_okCancel && !keepWindow && window_count() > 1)
        close();
    return OvErrC_ok;
}

int OvDBManagerQt::quit()
{
    for (OvDBManagerQt* window = first_window(); window;) {
        // Fetched before the window is closed, as closing takes it out of the chain if it is
        // destroyed by that.
        OvDBManagerQt* next = window->next_window();
        bool& quitting = window->m_impl->m_quitting;
        quitting = true;
        const int rc = window->save_if_modified();
        // Taken back at once, so that after a cancelled quit a later closing of this window frees
        // its objects in the ordinary way.
        quitting = false;
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        // Windows earlier in the chain are closed by now. With A before B, a cancel at B's
        // question leaves B open and the program running, while A is gone.
        if (rc == OvErrC_okCancel)
            return rc;
        // The database is closed already, so the close event finds nothing to save or ask.
        window->close();
        window = next;
    }
    QCoreApplication::exit(0);
    return OvErrC_ok;
}

bool OvDBManagerQt::is_modified() const
{
    const OvDatabase& db = *m_impl->m_database;
    return db.is_loaded() && db.is_modified();
}

int OvDBManagerQt::edit_specs()
{
    Impl& d = *m_impl;
    try {
        // The question comes only when there are changes. No goes straight on to the specs, while
        // a failed save after Yes keeps the schema window shut.
        if (d.m_database->is_modified() &&
            ov_ask(this, QStringLiteral("Spec Edit"),
                   QStringLiteral(
                       "Do you want to save a copy of your data before you modify the specs?"),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes &&
            ov_err_is_error(save()))
            return ov_err_pass(OV_HERE, nullptr);
        // Set before the window opens, since the user may change specs and queries in it; the
        // first recalculation after it is hidden then builds both.
        d.m_buildSpecs = true;
        d.m_buildQueries = true;
        if (ov_err_is_error(d.m_specList->show_specs(-1)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDBManagerQt::read_recent_files()
{
    Impl& d = *m_impl;
    std::string stored = OvParam::instance()->get_system_value(kLastFileKey);
    ov_clean_whitespace(stored, true, true, true, true);
    d.m_recentFile.clear();
    ov_split(stored, kRecentSeparator[0], d.m_recentFile);
    return OvErrC_ok;
}

int OvDBManagerQt::write_recent_files()
{
    std::vector<std::string>& recent = m_impl->m_recentFile;
    std::vector<std::string> unique;
    // The first occurrence wins, which keeps the newest place of a file: closing b with the list
    // a, b, c first gives b, a, b, c and ends as b, a, c.
    for (const std::string& file : recent)
        if (std::find(unique.begin(), unique.end(), file) == unique.end())
            unique.push_back(file);
    recent.swap(unique);
    std::string value;
    // The limit holds only for what is stored; the list in memory keeps its full length until it
    // is read again.
    for (size_t i = 0; i < recent.size() && i < kRecentFilesStored; ++i)
        value += recent[i] + kRecentSeparator;
    if (ov_err_is_error(OvParam::instance()->set_system_value(kLastFileKey, value)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// Nothing is removed from the menu, so a second call adds the files a second time. All actions
// lead to the same slot, and the file is carried as the action's text, where the slot can find it.
int OvDBManagerQt::add_recent_file_actions(QWidget* menu, QObject* receiver, const char* member)
{
    for (const std::string& file : m_impl->m_recentFile) {
        auto* action = new QAction(ov_to_qstring(file), menu);
        menu->addAction(action);
        // The slot arrives as text at run time, and only the string form of connect can take that;
        // member therefore has to be in the form that SLOT() produces.
        connect(action, SIGNAL(triggered(bool)), receiver, member);
    }
    return OvErrC_ok;
}

// Brings the window up to date with its database: hooks and integrity check, owed builds of specs
// and queries, notices, then the window's own refresh. An error at a step ends the call and leaves
// the later steps out.
int OvDBManagerQt::recalc()
{
    Impl& d = *m_impl;
    OvDatabase& db = *d.m_database;
    // Raised before flush_window serves waiting events, so that a timer tick among them does not
    // start a second recalculation inside this one.
    const BusyScope busy(d.m_busy);
    statusBar()->showMessage(QStringLiteral("Recalculating..."));
    flush_window();
    const OvSetCursorQt cursor(Qt::WaitCursor);
    if (d.m_recalcSuspended)
        return OvErrC_ok;
    try {
        if (ov_err_is_error(pre_recalc()))
            return ov_err_pass(OV_HERE, nullptr);
        // Emptied after pre_recalc and before the first step that adds a notice, so the list
        // describes this recalculation alone.
        d.m_notifications.clear();
        OvDBChecker* checker = db.get_checker();
        if (ov_err_is_error(checker->check_if_due(kCheckIntervalSeconds, true)))
            return ov_err_pass(OV_HERE, nullptr);
        if (checker->get_item_count() > 0)
            add_notification("Database needs integrity check", kOvNotifyIntegrity, kNotifyPriority);
        if (ov_err_is_error(post_recalc()))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(d.m_notifications.sort(&OvNotifyItem::compare_priority)))
            return ov_err_pass(OV_HERE, nullptr);
        // The schema window builds what it shows itself; its errors keep their notification.
        if (!d.m_specList->isVisible() && d.m_buildSpecs && ov_err_is_error(build_specs()))
            return ov_err_pass(OV_HERE, nullptr);
        if (!d.m_specList->isVisible() && d.m_buildQueries && ov_err_is_error(build_queries()))
            return ov_err_pass(OV_HERE, nullptr);
        if (d.m_specErrors)
            add_notification("Object spec errors", kOvNotifyBuild, kNotifyPriority);
        if (d.m_queryErrors)
            add_notification("Query errors", kOvNotifyBuild, kNotifyPriority);
        int objectId = OvDBObject::kNoId;
        int specId = OvDBObject::kNoId;
        // Only the fact of an error counts here and the ids are dropped. The notice carries a
        // reserved id, and the slots look the script up again when it is used, because the error
        // may be mended by then.
        if (const OvDBScript* script = db.find_next_script_error(nullptr, &objectId, &specId))
            add_notification("Script errors in " + script->get_name(), kOvNotifyScript,
                             kNotifyPriority);
        if (ov_err_is_error(refresh()))
            return ov_err_pass(OV_HERE, nullptr);
        if (d.m_checker->isVisible() && ov_err_is_error(d.m_checker->fill_issues()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    statusBar()->showMessage(QLatin1String(kRecalculatedMessage), kRecalculatedMessageMs);
    return OvErrC_ok;
}

bool OvDBManagerQt::shows_recalculated() const
{
    return statusBar()->currentMessage() == QLatin1String(kRecalculatedMessage);
}

int OvDBManagerQt::build_specs()
{
    Impl& d = *m_impl;
    d.m_specErrors = false;
    try {
        // An error that is not serious becomes a notice, so a faulty spec does not stop the
        // recalculation and the user can still reach the schema window.
        const int rc = d.m_database->resolve_specs(false);
        if (ov_err_is_error(rc)) {
            if (ov_err_is_serious(rc))
                return ov_err_pass(OV_HERE, nullptr);
            // Shown as a notification; the error stays recorded for the schema window.
            d.m_specErrors = true;
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    // Also reached after errors that are not serious, so the same faults are not resolved again at
    // each tick. A serious error returns above with the flag still set, and the next recalculation
    // tries again.
    d.m_buildSpecs = false;
    return OvErrC_ok;
}

int OvDBManagerQt::build_queries()
{
    Impl& d = *m_impl;
    d.m_queryErrors = false;
    try {
        const int rc = d.m_database->parse_all_queries(false);
        if (ov_err_is_error(rc)) {
            if (ov_err_is_serious(rc))
                return ov_err_pass(OV_HERE, nullptr);
            // Handled as in build_specs: the fault is reported by a notice and the recalculation
            // goes on.
            d.m_queryErrors = true;
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    d.m_buildQueries = false;
    return OvErrC_ok;
}

void OvDBManagerQt::add_notification(const std::string& message, int objectId, double priority)
{
    add_notification(new OvNotifyItem(message, objectId, priority));
}

void OvDBManagerQt::add_notification(OvNotifyItem* item)
{
    m_impl->m_notifications.add(item);
}

int OvDBManagerQt::fill_notifications(QTreeWidget* tree)
{
    const Impl& d = *m_impl;
    // Clearing the tree and selecting an item would otherwise send selection signals, and a slot
    // connected to them would act on a tree that is half built.
    const QSignalBlocker blocker(tree);
    tree->clear();
    if (d.m_notifications.length() == 0) {
        tree->hide();
        return OvErrC_ok;
    }
    tree->show();
    for (int i = 0; i < d.m_notifications.length(); ++i) {
        const OvNotifyItem* notification = d.m_notifications[i];
        auto* item = new QTreeWidgetItem(tree);
        item->setText(0, ov_to_qstring(notification->get_message()));
        item->setData(0, Qt::UserRole, notification->get_object_id());
        // The items are new each time, so the selection is found again by id and not by item.
        if (d.m_notifySelected.contains(notification->get_object_id()))
            item->setSelected(true);
    }
    return OvErrC_ok;
}

// A plain flag and no count: after two suspensions a single call with false lets recalculations
// run again. init clears it as well.
void OvDBManagerQt::set_recalc_suspended(bool suspended)
{
    m_impl->m_recalcSuspended = suspended;
}

int OvDBManagerQt::recalc_if_loaded()
{
    Impl& d = *m_impl;
    if (!d.m_database->is_loaded())
        return OvErrC_ok;
    try {
        if (ov_err_is_error(recalc()))
            return ov_err_pass(OV_HERE, nullptr);
        // Comes after recalc, which only lists the issues already known; an open checker window
        // gets a full run here.
        if (d.m_checker->isVisible() && ov_err_is_error(d.m_checker->run_check()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Asked by the two timer slots. recalc does not test it, so a direct call goes ahead even when the
// window is busy.
bool OvDBManagerQt::may_recalculate() const
{
    // A script's budget stops a runaway script from inside the engine's event processing.
    return m_impl->m_busy == 0 && !OvScriptBudget::is_nested();
}

void OvDBManagerQt::recalc_from_timer()
{
    // Held until the error dialog of a failure has closed.
    const BusyScope busy(m_impl->m_busy);
    ov_slot_step(OV_HERE, [this] {
        const OvSetCursorQt cursor(Qt::WaitCursor);
        return recalc();
    });
}

void OvDBManagerQt::timer_expired()
{
    if (may_recalculate())
        recalc_from_timer();
}

void OvDBManagerQt::recalc_timer_expired()
{
    // The request is taken only when it can be served, so a busy tick leaves it to the next.
    if (may_recalculate() && m_impl->m_database->take_recalculate_request())
        recalc_from_timer();
}

// Runs at once and without asking may_recalculate. While the schema window is still visible,
// recalc leaves out the builds of specs and queries.
void OvDBManagerQt::object_specs_applied()
{
    ov_slot_step(OV_HERE, [this] { return recalc(); });
}

void OvDBManagerQt::notify_selected(QTreeWidgetItem* item, int /*column*/)
{
    if (!item)
        return;
    Impl& d = *m_impl;
    // Read before anything else runs: selecting or activating can lead to a refilled tree, which
    // deletes this item.
    const int id = item->data(0, Qt::UserRole).toInt();
    // Has to be asked before the selection is replaced, as afterwards the id is always in the
    // list.
    const bool wasSelected = d.m_notifySelected.contains(id);
    d.m_notifySelected.clear();
    d.m_notifySelected.add(id);
    ov_slot_step(OV_HERE, [&] {
        // These two notices stand for no object, so selecting them shows nothing; only activating
        // them does something. The casts give all returns of the lambda the same type, which its
        // deduced return type requires.
        if (id == kOvNotifyIntegrity || id == kOvNotifyBuild)
            return static_cast<int>(OvErrC_ok);
        if (id == kOvNotifyScript) {
            int objectId = OvDBObject::kNoId;
            int specId = OvDBObject::kNoId;
            // The object is shown only when the notice becomes selected. A further click on the
            // notice already selected does not move the user back to that object.
            if (d.m_database->find_next_script_error(nullptr, &objectId, &specId) &&
                objectId >= 0 && !wasSelected)
                return select_object(objectId);
            return static_cast<int>(OvErrC_ok);
        }
        return select_object(id);
    });
}

void OvDBManagerQt::notify_activated(QTreeWidgetItem* item, int /*column*/)
{
    if (!item)
        return;
    Impl& d = *m_impl;
    const int id = item->data(0, Qt::UserRole).toInt();
    d.m_notifySelected.clear();
    d.m_notifySelected.add(id);
    ov_slot_step(OV_HERE, [&] { return activate_notification(id); });
}

int OvDBManagerQt::activate_notification(int id)
{
    Impl& d = *m_impl;
    int rc = OvErrC_ok;
    // One number serves as a reserved notice id or as an object's id, so the reserved values must
    // not be ids that an object can have.
    switch (id) {
    case kOvNotifyIntegrity:
        rc = d.m_checker->run_check();
        break;
    case kOvNotifyBuild:
        rc = edit_specs();
        break;
    case kOvNotifyScript:
        rc = edit_script_error();
        break;
    default:
        rc = activate_object(id);
        break;
    }
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBManagerQt::edit_script_error()
{
    Impl& d = *m_impl;
    OvDatabase& db = *d.m_database;
    int objectId = OvDBObject::kNoId;
    int specId = OvDBObject::kNoId;
    if (!db.find_next_script_error(nullptr, &objectId, &specId))
        return OvErrC_ok;
    try {
        // A spec's script is looked after first: it is mended in the schema window, and the object
        // is not selected in that case.
        if (specId >= 0) {
            // The schema work that fixes it is built again by the next recalculation.
            d.m_buildSpecs = true;
            d.m_buildQueries = true;
            if (ov_err_is_error(d.m_specList->show_specs(specId)))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
        if (objectId < 0)
            return OvErrC_ok;
        // The object is shown before its script is edited; a failure the user was shown and no
        // handler resolved leaves the editor shut.
        if (!ov_slot_step(OV_HERE, [&] { return select_object(objectId); }))
            return OvErrC_ok;
        // Looked up again: the hook may have changed what the database holds.
        OvDBObject* object = db.get_object(objectId);
        // The object may be gone or its script mended by now; both give -1 and the editor stays
        // shut without an error.
        const int index = object ? first_failing_script(*object) : -1;
        if (index < 0)
            return OvErrC_ok;
        if (ov_err_is_error(OvScriptEditQt::edit_script(&db, object, index, true, this)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

void OvDBManagerQt::closeEvent(QCloseEvent* event)
{
    int rc = OvErrC_ok;
    // The code is kept outside the step because a cancel is no error, and the step's own answer is
    // not used to tell it apart. It alone makes the window refuse to close.
    ov_slot_step(OV_HERE, [&] {
        rc = save_if_modified();
        return rc;
    });
    if (rc == OvErrC_okCancel)
        event->ignore();
    else
        event->accept();
}

} // namespace Orvalin

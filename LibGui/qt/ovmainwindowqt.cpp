/*
 * Keeps window placement, column widths and splitter sizes in the user settings and puts them
 * back, disables actions with a reason, fills combo boxes and exports tables and trees as CSV.
 * Settings keys start with settings_name of the window, so saving and restoring meet only while
 * that name stays the same. Hide and close events save through save_geometry_from_event, which
 * writes at once or leaves the write to one shared timer. An export fills a string in memory and
 * then makes one durable file write. Failures travel up as return codes, callers adding their
 * place with ov_err_pass.
 */
#include "ovmainwindowqt.h"

#include "ovdirs.h"
#include "ovdurablewrite.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overror.h"
#include "ovparam.h"
#include "textutils.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHideEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <ostream>
#include <sstream>

namespace Orvalin {

namespace {

constexpr int kMissing = -1; // what a geometry key that is not stored reads as

constexpr char kXKey[] = ".x";
constexpr char kYKey[] = ".y";
constexpr char kWidthKey[] = ".width";
constexpr char kHeightKey[] = ".height";
constexpr char kMaxKey[] = ".max";
constexpr char kColumnsKey[] = ".columns";
constexpr char kSplitterKey[] = ".splitter";

constexpr int kSettingsWriteDelayMs = 1000;

constexpr char kListSeparator = ',';
constexpr char kLineEnd = '\n';

// The one timer of the settings that hide and close handlers leave to write; null before the
// first and once the application is gone.
QPointer<QTimer>& settings_timer()
{
    static QPointer<QTimer> timer;
    return timer;
}

// Starts the timer, made with the application and written out as it ends; without an application
// the settings are written at once.
void write_settings_later()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        OvParam::instance()->write_user_file_changes();
        return;
    }
    QPointer<QTimer>& timer = settings_timer();
    // Also true after an application has been destroyed together with its timer, so a later
    // application gets a new timer with connections of its own.
    if (timer.isNull()) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(kSettingsWriteDelayMs);
        QObject::connect(timer, &QTimer::timeout, &OvMainWindowQt::write_pending_settings);
        // Once the event loop has ended the timeout can no longer fire; without this connection a
        // write still waiting would be lost.
        QObject::connect(app, &QCoreApplication::aboutToQuit, timer,
                         &OvMainWindowQt::write_pending_settings);
    }
    // Starting a running timer begins its delay anew, so several windows hidden in a row lead to
    // one write, 1000 ms after the last.
    timer->start();
}

std::string stored(const std::string& key)
{
    return OvParam::instance()->get_system_value(key);
}

// A table "items" in a window "main" gives "main.items.columns". The widget needs an object name
// unique in its window, or two widgets would share one key.
std::string widget_key(QWidget* widget, const char* suffix)
{
    return OvMainWindowQt::settings_name(widget->window()) + "." +
           ov_from_qstring(widget->objectName()) + suffix;
}

// Every number is followed by the separator, the last one too: 120 and 80 become "120,80,".
// Readers of the list have to allow for that ending.
int store_list(const std::string& key, const std::vector<int>& numbers)
{
    std::string value;
    for (int number : numbers)
        value += ov_int_to_text(number) + kListSeparator;
    if (ov_err_is_error(OvParam::instance()->set_system_value(key, value)))
        return ov_err_pass(OV_HERE, "while storing %s", key.c_str());
    return OvErrC_ok;
}

// Tree and table widgets differ only in their class.
template <class View> int save_columns(View* view)
{
    try {
        std::vector<int> widths;
        for (int column = 0; column < view->columnCount(); ++column)
            widths.push_back(view->columnWidth(column));
        if (ov_err_is_error(store_list(widget_key(view, kColumnsKey), widths)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

template <class View> int restore_columns(View* view)
{
    std::vector<std::string> pieces;
    ov_split(stored(widget_key(view, kColumnsKey)), kListSeparator, pieces);
    // The shorter count wins: with 100, 80 and 60 stored and two columns in the view, the 60 is
    // left out; columns beyond the stored list keep their width.
    const int count = std::min(view->columnCount(), static_cast<int>(pieces.size()));
    for (int column = 0; column < count; ++column)
        view->setColumnWidth(column, ov_text_to_int(pieces[column]));
    return OvErrC_ok;
}

// Each field brings its own separator, so the last one of a line is followed by a comma as well.
void write_field(std::ostream& out, const QVariant& display)
{
    out << ov_quote_text(ov_from_qstring(display.toString())) << kListSeparator;
}

// A cell without an item still writes its separator, which keeps the cells after it in their
// columns.
void write_table_item(std::ostream& out, const QTableWidgetItem* item)
{
    if (item)
        write_field(out, item->data(Qt::DisplayRole));
    else
        out << kListSeparator;
}

int report_write_failure(const std::string& fileName)
{
    return ov_err_message(OvErrC_FileWrite, OV_HERE, "Could not write to %s", fileName.c_str());
}

// The text is built whole in memory first, so a failed write leaves the file as it was.
template <class View>
int export_to(View* view, const std::string& fileName,
              int (*write)(View*, std::ostream&, const std::string&))
{
    std::ostringstream text;
    if (ov_err_is_error(write(view, text, fileName)))
        return ov_err_pass(OV_HERE, nullptr);
    // The name is handed to the writer above just for its error message; the file itself is first
    // touched here.
    const OvWriteResult written = ov_file_write_durable(fileName, text.str());
    if (!written) {
        ov_err_message(OvErrC_FileCreate, OV_HERE, "Could not write to %s", fileName.c_str());
        // The reason is passed as an argument rather than as the format, so a percent sign in it
        // stays plain text.
        return ov_err_pass(OV_HERE, "%s", written.m_text.c_str());
    }
    return OvErrC_ok;
}

template <class View> int export_chosen(View* view, int (*exportTo)(View*, const std::string&))
{
    const QString chosen =
        QFileDialog::getSaveFileName(view->window(), QStringLiteral("Export CSV File"),
                                     ov_to_qstring(ov_get_documents_dir() + "/untitled.csv"),
                                     QStringLiteral("CSV Files (*.csv)"));
    // An empty name means the user cancelled, which counts as success and writes nothing.
    if (chosen.isEmpty())
        return OvErrC_ok;
    if (ov_err_is_error(exportTo(view, ov_from_qstring(chosen))))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// A tip with the reason added once.
QString with_reason(const QString& tip, const QString& reason)
{
    const QString marker = QLatin1String(OvMainWindowQt::kUnavailableMarker);
    // The test looks for the marker, not for the reason: disabling an action a second time with
    // another reason keeps the first one until it is enabled.
    return tip.contains(marker) ? tip : tip + marker + reason;
}

// Undoes with_reason by cutting from the marker on: in "Save" with a reason added the marker
// starts at 4, and left(4) gives "Save" back.
QString without_reason(const QString& tip)
{
    const int at = tip.indexOf(QLatin1String(OvMainWindowQt::kUnavailableMarker));
    return at < 0 ? tip : tip.left(at);
}

} // namespace

OvMainWindowQt::OvMainWindowQt(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
}

// The copy is a new window that shares just the parent; title, flags, contents and placement are
// not taken over.
OvMainWindowQt::OvMainWindowQt(const OvMainWindowQt& other) : QMainWindow(other.parentWidget()) {}

OvMainWindowQt::~OvMainWindowQt() = default;

OvMainWindowQt& OvMainWindowQt::operator=(const OvMainWindowQt& /*other*/)
{
    return *this;
}

bool OvMainWindowQt::operator==(const OvMainWindowQt& /*other*/) const
{
    // Any two windows compare equal, so the result says nothing about their contents.
    return true;
}

void OvMainWindowQt::reset(bool /*all*/) {}

std::ostream& OvMainWindowQt::dump(std::ostream& out, int indent) const
{
    return out << std::string(4 * indent, ' ') << "OvMainWindowQt" << std::endl;
}

// QWidget::show is not virtual, so a call through a QWidget pointer skips the restoring. The
// geometry is set before the window becomes visible, so it appears in its place, and an error
// return leaves it hidden.
int OvMainWindowQt::show()
{
    try {
        if (ov_err_is_error(restore_geometry(this)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    setVisible(true);
    return OvErrC_ok;
}

std::string OvMainWindowQt::settings_name(const QWidget* window)
{
    if (!window->objectName().isEmpty())
        return ov_from_qstring(window->objectName());
    const std::string className = window->metaObject()->className();
    // "Orvalin::OvMainWindowQt" has its last scope at 7, so the name starts at 9:
    // "OvMainWindowQt". Windows of one class without object names therefore share their settings.
    const size_t scope = className.rfind("::");
    return scope == std::string::npos ? className : className.substr(scope + 2);
}

int OvMainWindowQt::save_geometry(QWidget* widget, bool writeNow)
{
    OvParam* param = OvParam::instance();
    // What was stored before a failure is written all the same.
    struct WriteAtEnd {
        OvParam* param;
        bool writeNow;
        ~WriteAtEnd()
        {
            if (writeNow)
                param->write_user_file_changes();
        }
    } writeAtEnd{param, writeNow};
    try {
        const std::string name = settings_name(widget);
        // For a top-level window pos() is the corner of the frame while geometry() leaves the
        // frame out. restore_geometry relies on the same pairing, as move() places the frame and
        // resize() sets the inner size.
        const QPoint position = widget->pos();
        const QRect client = widget->geometry();
        const QRect frame = widget->frameGeometry();
        // Full screen is stored as maximised too, so such a window comes back maximised.
        const bool maximised =
            (widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
        // A frame wider than it is tall at the sides would shift the window down on every
        // round trip.
        const int dx = frame.width() - client.width();
        const int dy = frame.height() - client.height();
        // With 16 extra in width and 39 in height the correction is 0; with 16 and 8 it is 8, and
        // y is stored 8 higher.
        const int correction = dx > dy ? dx - dy : 0;
        const std::pair<const char*, int> numbers[] = {{kXKey, position.x()},
                                                       {kYKey, position.y() - correction},
                                                       {kWidthKey, client.width()},
                                                       {kHeightKey, client.height()}};
        for (const auto& [suffix, value] : numbers) {
            const std::string key = name + suffix;
            // Unchanged numbers are not stored again. A position of -1 equals kMissing, so it is
            // skipped when no key exists, and reads back as -1 all the same.
            if (ov_text_to_int(param->get_system_value(key), kMissing) == value)
                continue;
            if (ov_err_is_error(param->set_system_value(key, ov_int_to_text(value), false)))
                return ov_err_pass(OV_HERE, "while storing %s", key.c_str());
        }
        const std::string maxKey = name + kMaxKey;
        if (ov_text_to_bool(param->get_system_value(maxKey), false) != maximised &&
            ov_err_is_error(param->set_system_value(maxKey, ov_bool_to_text(maximised), false)))
            return ov_err_pass(OV_HERE, "while storing %s", maxKey.c_str());
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvMainWindowQt::restore_geometry(QWidget* widget)
{
    const std::string name = settings_name(widget);
    // Read as a number, of which 1 alone means maximised; a missing key gives kMissing and the
    // stored size is used.
    const int max = ov_text_to_int(stored(name + kMaxKey), kMissing);
    if (max == 1) {
        // The flag is added to the present state, so other state flags survive. Size and position
        // are left to the window system.
        widget->setWindowState(widget->windowState() | Qt::WindowMaximized);
        return OvErrC_ok;
    }
    int x = ov_text_to_int(stored(name + kXKey), kMissing);
    int y = ov_text_to_int(stored(name + kYKey), kMissing);
    const int width = ov_text_to_int(stored(name + kWidthKey), kMissing);
    const int height = ov_text_to_int(stored(name + kHeightKey), kMissing);
    QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    // Without a complete size the window keeps its own. A missing x or y passes: on a screen
    // starting at 0, -1 lies outside and is moved to the edge below.
    if (width < 0 || height < 0 || !screen)
        return OvErrC_ok;
    // On an area from 0 with width 1920, x 1500 and width 600 reach 2100, so x becomes 0. The sums
    // are taken in 64 bits because two large stored numbers could overflow an int.
    const QRect available = screen->availableGeometry();
    // The stored size, not the clamped one, decides whether the position still fits.
    if (x < available.left() || qint64(x) + width > qint64(available.left()) + available.width())
        x = available.left();
    if (y < available.top() || qint64(y) + height > qint64(available.top()) + available.height())
        y = available.top();
    widget->resize(std::min(width, available.width()), std::min(height, available.height()));
    widget->move(x, y);
    return OvErrC_ok;
}

// An event handler has no caller to return an error to, so a failure, returned or thrown, ends at
// the error handlers here.
void OvMainWindowQt::save_geometry_from_event(QWidget* widget, const std::string& location,
                                              bool writeLater)
{
    try {
        const int rc = save_geometry(widget, !writeLater);
        // Started before the result is looked at, so values stored ahead of a failure still reach
        // the file.
        if (writeLater)
            write_settings_later();
        if (!ov_err_is_error(rc))
            return;
    } catch (OvErrDetails&) {
        // The latest error is the thrown one; it is shown like a returned failure.
        if (writeLater)
            write_settings_later();
    }
    // The location is the event handler's, passed in by the caller, so the error names where the
    // save began.
    ov_err_pass(location, nullptr);
    OvError::instance()->run_handlers(false);
}

// Stays false when there is no application, as write_settings_later then writes at once and makes
// no timer.
bool OvMainWindowQt::is_settings_write_pending()
{
    const QPointer<QTimer>& timer = settings_timer();
    return !timer.isNull() && timer->isActive();
}

void OvMainWindowQt::write_pending_settings()
{
    // Stopped first, or the timer would write a second time later. The write below happens even if
    // no timer was running.
    if (QTimer* timer = settings_timer())
        timer->stop();
    if (OvParam::has_instance())
        OvParam::instance()->write_user_file_changes();
}

void OvMainWindowQt::closeEvent(QCloseEvent* /*event*/)
{
    // The event arrives accepted and stays so, which lets the window close. Hiding it then brings
    // a hideEvent that saves again; a window already hidden was saved at that time.
    if (isVisible())
        save_geometry_from_event(this, OV_HERE);
}

void OvMainWindowQt::hideEvent(QHideEvent* /*event*/)
{
    save_geometry_from_event(this, OV_HERE);
}

void OvMainWindowQt::disable_action(QAction* action, const std::string& reason)
{
    const QString text = ov_to_qstring(reason);
    // An action without a tool tip of its own answers with its text, so that text becomes the
    // start of the tip set here.
    action->setToolTip(with_reason(action->toolTip(), text));
    action->setStatusTip(with_reason(action->statusTip(), text));
    action->setEnabled(false);
}

void OvMainWindowQt::enable_action(QAction* action)
{
    action->setToolTip(without_reason(action->toolTip()));
    action->setStatusTip(without_reason(action->statusTip()));
    action->setEnabled(true);
}

void OvMainWindowQt::hide_action(QAction* action)
{
    action->setVisible(false);
}

void OvMainWindowQt::hide_widget(QWidget* widget)
{
    widget->setVisible(false);
}

int OvMainWindowQt::fill_combo(QComboBox* combo,
                               const std::vector<std::pair<int, std::string>>& entries, int current)
{
    if (!combo)
        return OvErrC_ok;
    // Slots of the combo box hear nothing of the refill or the new selection; a caller that
    // depends on them has to update itself. Signals resume on return.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const auto& [value, text] : entries) {
        combo->addItem(ov_to_qstring(text), value);
        // The item just added is the last, so its index is count() - 1. Among equal values the
        // last one wins; if none matches, the first entry stays selected, as the toolkit selects
        // it on insertion.
        if (value == current)
            combo->setCurrentIndex(combo->count() - 1);
    }
    return OvErrC_ok;
}

int OvMainWindowQt::save_tree_columns(QTreeWidget* tree)
{
    return save_columns(tree);
}

int OvMainWindowQt::save_table_columns(QTableWidget* table)
{
    return save_columns(table);
}

int OvMainWindowQt::restore_tree_columns(QTreeWidget* tree)
{
    return restore_columns(tree);
}

int OvMainWindowQt::restore_table_columns(QTableWidget* table)
{
    return restore_columns(table);
}

int OvMainWindowQt::save_splitter(QSplitter* splitter)
{
    try {
        const QList<int> sizes = splitter->sizes();
        if (ov_err_is_error(store_list(widget_key(splitter, kSplitterKey),
                                       std::vector<int>(sizes.begin(), sizes.end()))))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvMainWindowQt::restore_splitter(QSplitter* splitter)
{
    std::vector<std::string> pieces;
    ov_split(stored(widget_key(splitter, kSplitterKey)), kListSeparator, pieces);
    if (pieces.empty())
        return OvErrC_ok;
    QList<int> sizes;
    for (const std::string& piece : pieces) {
        // The list ends with a comma, as in "200,100,", and an empty last piece must not turn into
        // a pane size.
        if (!piece.empty())
            sizes << ov_text_to_int(piece);
    }
    splitter->setSizes(sizes);
    return OvErrC_ok;
}

int OvMainWindowQt::export_csv(QTableWidget* table)
{
    return export_chosen(table, &OvMainWindowQt::export_csv_to);
}

int OvMainWindowQt::export_tree_csv(QTreeWidget* tree)
{
    return export_chosen(tree, &OvMainWindowQt::export_tree_csv_to);
}

int OvMainWindowQt::export_csv_to(QTableWidget* table, const std::string& fileName)
{
    // Table and tree differ in the writer handed over here; building in memory and writing the
    // file are shared.
    return export_to(table, fileName, &OvMainWindowQt::write_table_csv);
}

int OvMainWindowQt::export_tree_csv_to(QTreeWidget* tree, const std::string& fileName)
{
    return export_to(tree, fileName, &OvMainWindowQt::write_tree_csv);
}

int OvMainWindowQt::write_table_csv(QTableWidget* table, std::ostream& out,
                                    const std::string& fileName)
{
    // An empty first field stands above the row headers. Columns A and B with a row r holding 1
    // and no second item give ",A,B," and "r,1,,", quoting aside.
    out << kListSeparator;
    for (int column = 0; column < table->columnCount(); ++column)
        write_table_item(out, table->horizontalHeaderItem(column));
    out << kLineEnd;
    for (int row = 0; row < table->rowCount(); ++row) {
        write_table_item(out, table->verticalHeaderItem(row));
        for (int column = 0; column < table->columnCount(); ++column)
            write_table_item(out, table->item(row, column));
        out << kLineEnd;
    }
    // A stream keeps its error state, so this one test also catches a failure of any earlier
    // field.
    if (!out.flush())
        return report_write_failure(fileName);
    return OvErrC_ok;
}

int OvMainWindowQt::write_tree_csv(QTreeWidget* tree, std::ostream& out,
                                   const std::string& fileName)
{
    // Starts at 1 so that a tree without items still gets its header line.
    int depth = 1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (QTreeWidgetItem* item = tree->topLevelItem(i))
            depth = std::max(depth, tree_depth(item));
    }
    const QTreeWidgetItem* header = tree->headerItem();
    // The first title is repeated for each level, since a leaf's line begins with its ancestors.
    // Depth 3 with Name and Size gives Name, Name, Name, Size, matching a leaf on the third level:
    // two ancestors, its own name and its size.
    for (int level = 0; level < depth; ++level)
        write_field(out, header->data(0, Qt::DisplayRole));
    for (int column = 1; column < header->columnCount(); ++column)
        write_field(out, header->data(column, Qt::DisplayRole));
    out << kLineEnd;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        std::vector<std::string> path;
        if (item && ov_err_is_error(export_tree_item(item, out, path)))
            return ov_err_pass(OV_HERE, nullptr);
    }
    if (!out.flush())
        return report_write_failure(fileName);
    return OvErrC_ok;
}

// Counts the levels from the item down, itself included: a leaf is 1, a parent of leaves 2.
int OvMainWindowQt::tree_depth(QTreeWidgetItem* item)
{
    int deepest = 0;
    for (int i = 0; i < item->childCount(); ++i) {
        if (QTreeWidgetItem* child = item->child(i))
            deepest = std::max(deepest, tree_depth(child));
    }
    return 1 + deepest;
}

// Writes one line for each leaf below the item, or for the item itself if it has no children. A
// parent gets no line of its own: its first column appears in front of its leaves, its other
// columns are not exported.
int OvMainWindowQt::export_tree_item(QTreeWidgetItem* item, std::ostream& out,
                                     std::vector<std::string>& path)
{
    if (item->childCount() == 0) {
        for (const std::string& ancestor : path)
            out << ov_quote_text(ancestor) << kListSeparator;
        for (int column = 0; column < item->columnCount(); ++column)
            write_field(out, item->data(column, Qt::DisplayRole));
        out << kLineEnd;
        return OvErrC_ok;
    }
    // The path is shared by the whole recursion, so each push needs its pop on every way out, the
    // error return included; otherwise later siblings would carry a wrong ancestor.
    path.push_back(ov_from_qstring(item->data(0, Qt::DisplayRole).toString()));
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child && ov_err_is_error(export_tree_item(child, out, path))) {
            path.pop_back();
            return ov_err_pass(OV_HERE, nullptr);
        }
    }
    path.pop_back();
    return OvErrC_ok;
}

std::ostream& operator<<(std::ostream& out, const OvMainWindowQt& window)
{
    return window.dump(out, 0);
}

} // namespace Orvalin

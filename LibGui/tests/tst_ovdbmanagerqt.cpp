/*
 * Runs a file window through start-up, opening, creating, saving, closing and quitting over real
 * files, and compares return codes, window state, database content and what is left on disk. The
 * larger cases are rows of tables: a loop gives each row its own window, and mostly its own
 * directory, and drops the windows before the next row. Questions are answered by a driver that
 * must be armed with a box's title and answer before the call that raises the box. Many cases turn
 * on the journal: a committed change lives there until a save, so dropping a window without saving
 * leaves work that the next opening asks about.
 */
#include "ovdbclipboardqt.h"
#include "ovtestchild.h"
#include "ovtestdbmanager.h"
#include "ovtestdialogdriver.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <tuple>

using namespace Orvalin;

namespace {

// Given to the start-up by the table-driven start-up test. The other tests pass 0, which leaves
// both timers stopped, so no timed recalculation can come between their steps.
constexpr int kInterval = 20000; // the finance application's period

// The window's life cycle over real files; every file of a case lies in a directory of its own.
class DBManagerLife : public DBManagerFixture
{
protected:
    // A new directory in the temporary one, with a slash at its end.
    std::string case_dir(const std::string& name) const
    {
        // Kept without the slash for mkpath and returned with it, because callers append a bare
        // file name: case_dir("cut") + "c.ovf" must land inside the directory.
        const std::string dir = path(name);
        // An EXPECT, because a fatal assertion returns without a value and so does not compile in
        // a function that returns one. A directory that exists already also counts as success.
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
        return dir + "/";
    }

    // A file with the node "A" opened in a window, and "B" added and committed.
    TestManager& open_with_change(const std::string& file)
    {
        // The complete file holds just "A". "B" is committed afterwards and reaches the journal
        // but not this file, so the window counts as modified, its close asks about saving, and
        // dropping it unsaved leaves a journal for the next opening to find.
        make_file(file, {"A"});
        TestManager& window = make_window();
        EXPECT_EQ(OvErrC_ok, window.startup(file, false, 0, std::string())) << m_echo.str();
        EXPECT_NE(nullptr, ov_test_add_named(database_of(window), "B", "Add B")) << m_echo.str();
        return window;
    }
};

// What the start-up of a window opens. In the names "@" stands for the case's directory and "~"
// for the application's directory in the user's documents.
struct StartCase {
    // Goes into the trace of each row, so a failure inside the loop names the case it belongs to.
    const char* title;
    // Command-line options put in place before the window is made.
    std::vector<std::string> options;
    const char* extension;    // the application's
    bool recentStored;        // "LastFile" names "@recent.ovf", which exists
    // Empty when the start-up is given no name, which lets the recent file or the default name
    // decide.
    const char* fileName;     // the name given
    const char* defaultName;  // the default name given
    const char* createAnswer; // the answer to "Create File"; null when it is not asked
    int rc;
    const char* opened; // the file open afterwards; empty when none is
    bool started;       // shown, recalculated once and both timers running
};

// The rows fix the order of choice: a given name first, then the recent file unless --noLastDBLoad
// is set, then the default name, and with none of these no file at all. The extension is added
// just where the default name has none: "finance" with "tsa" or ".tsa" gives "finance.tsa", while
// "book.dat" stays as it is. Answering No still starts the window, but without a file; Quit
// returns the shutdown code and shows nothing.
const StartCase kStartCases[] = {
    {"nothing named or recent: the default file is created",
     {},
     "ovf",
     false,
     "",
     "finance",
     nullptr,
     OvErrC_ok,
     "~finance.ovf",
     true},
    {"the most recent file",
     {},
     "ovf",
     true,
     "",
     "finance",
     nullptr,
     OvErrC_ok,
     "@recent.ovf",
     true},
    {"--noLastDBLoad ignores the recent file",
     {"--noLastDBLoad"},
     "ovf",
     true,
     "",
     "finance",
     nullptr,
     OvErrC_ok,
     "~finance.ovf",
     true},
    {"a named file is opened",
     {},
     "ovf",
     true,
     "@recent.ovf",
     "finance",
     nullptr,
     OvErrC_ok,
     "@recent.ovf",
     true},
    {"a default name with an extension gets no second one",
     {},
     "ovf",
     false,
     "",
     "book.dat",
     nullptr,
     OvErrC_ok,
     "~book.dat",
     true},
    {"an extension without a dot gets one",
     {},
     "tsa",
     false,
     "",
     "finance",
     nullptr,
     OvErrC_ok,
     "~finance.tsa",
     true},
    {"an extension with its dot",
     {},
     ".tsa",
     false,
     "",
     "finance",
     nullptr,
     OvErrC_ok,
     "~finance.tsa",
     true},
    {"an absolute default name is used as it is",
     {},
     "ovf",
     false,
     "",
     "@own",
     nullptr,
     OvErrC_ok,
     "@own.ovf",
     true},
    {"a missing named file: Yes creates it",
     {},
     "ovf",
     false,
     "@missing.ovf",
     "finance",
     "Yes",
     OvErrC_ok,
     "@missing.ovf",
     true},
    {"a missing named file: No starts without a file",
     {},
     "ovf",
     false,
     "@missing.ovf",
     "finance",
     "No",
     OvErrC_ok,
     "",
     true},
    {"a missing named file: Quit shows nothing",
     {},
     "ovf",
     false,
     "@missing.ovf",
     "finance",
     "Quit",
     OvErrC_okShutdown,
     "",
     false},
    {"no name and no default name: no file",
     {},
     "ovf",
     false,
     "",
     "",
     nullptr,
     OvErrC_ok,
     "",
     true},
};

// Each row sets up the options, the stored recent file and the application before its window is
// made, starts the window, and then checks the result from three sides: the return code, the
// database and disk, and the window with its timers.
TEST_F(DBManagerLife, StartUpOpensTheNamedTheRecentOrTheDefaultFile)
{
    int number = 0;
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.title);
        const std::string dir = case_dir("start" + std::to_string(++number));
        const std::string appDir = documents_dir() + "/" + kApplication;
        // Removed for each row so that the check of its existence below tells whether this
        // start-up made it, not an earlier one. Removing a directory that does not exist succeeds
        // too.
        ASSERT_TRUE(QDir(QString::fromStdString(appDir)).removeRecursively());
        // Turns a name of the table into a real path: "@own" becomes own in this row's directory,
        // and "~finance.ovf" becomes finance.ovf in the application's directory. An empty name
        // stays empty, and is tested first because the later tests look at the first character.
        const auto expand = [&](const std::string& name) {
            if (name.empty())
                return name;
            if (name[0] == '@')
                return dir + name.substr(1);
            if (name[0] == '~')
                return appDir + "/" + name.substr(1);
            return name;
        };
        make_app(c.extension);
        ASSERT_NO_FATAL_FAILURE(use_arguments(c.options));
        // The file is made in each row, also where it is not stored as recent, so the stored
        // setting alone decides whether it is opened.
        ASSERT_NO_FATAL_FAILURE(make_file(expand("@recent.ovf"), {"A"}));
        // The setting outlives a row, so it is written each time; the empty text clears what an
        // earlier row stored. A stored name ends with a semicolon, the separator of the list.
        ASSERT_EQ(OvErrC_ok, OvParam::instance()->set_system_value(
                                 OvDBManagerQt::kLastFileKey,
                                 c.recentStored ? expand("@recent.ovf") + ";" : ""));

        TestManager& window = make_window();
        int rc = OvErrC_ok;
        {
            // The driver lives just for the start-up. It is armed only in rows that expect the
            // question, and must be armed before the call, which does not return until the box is
            // answered.
            OvTestDialogDriver driver;
            if (c.createAnswer)
                driver.arm("Create File", {c.createAnswer});
            rc = window.startup(expand(c.fileName), false, kInterval, expand(c.defaultName));
            if (c.createAnswer) {
                // Fatal, because the next check reads the first entry, which must exist. It also
                // proves that the question came exactly once.
                ASSERT_EQ(1u, driver.seen().size());
                EXPECT_EQ("The file " + expand(c.fileName) +
                              " does not exist.\nDo you want to create it?",
                          driver.seen()[0].text.toStdString());
            }
        }
        EXPECT_EQ(c.rc, rc) << m_echo.str();
        EXPECT_EQ(expand(c.opened), database_of(window).get_complete_file());
        // An empty name in the table has the terminating zero as its first character, so this
        // reads "a file is open" from the expected name. The file must then be loaded and also
        // exist on disk, or neither.
        EXPECT_EQ(*c.opened != '\0', database_of(window).is_loaded());
        EXPECT_EQ(*c.opened != '\0', ov_file_exists(expand(c.opened)));
        // The application's directory is made only when the default file goes into it: a row that
        // opens "@recent.ovf" must leave no directory behind in the documents.
        EXPECT_EQ(c.opened[0] == '~', QDir(QString::fromStdString(appDir)).exists());
        EXPECT_EQ(c.started, window.isVisible());
        // One recalculation belongs to the start-up itself. With an interval of 20 000 the timer
        // cannot have added a second one by this point.
        EXPECT_EQ(c.started ? 1 : 0, window.m_refreshes);
        EXPECT_EQ(c.started, window.get_timer().isActive());
        EXPECT_EQ(c.started, window.get_recalc_timer().isActive());
        if (c.started) {
            EXPECT_EQ(kInterval, window.get_timer().interval());
            // The second timer polls at a fixed period of its own and does not follow the interval
            // given to the start-up.
            EXPECT_EQ(OvDBManagerQt::kRequestPollMs, window.get_recalc_timer().interval());
        }
        EXPECT_TRUE(m_handler.errors().empty());
        drop_windows();
    }
}

// The first recalculation does not depend on the timers: with an interval of 0 the file is still
// loaded and the count is still 1.
TEST_F(DBManagerLife, AnIntervalOfZeroStartsNeitherTimer)
{
    TestManager& window = make_window();
    ASSERT_EQ(OvErrC_ok, window.startup(path("a.ovf"), true, 0, std::string())) << m_echo.str();
    EXPECT_TRUE(database_of(window).is_loaded());
    EXPECT_EQ(1, window.m_refreshes);
    EXPECT_FALSE(window.get_timer().isActive());
    EXPECT_FALSE(window.get_recalc_timer().isActive());
}

// Hiding must be set before the start-up, which is what shows the window. The file is created and
// summed as usual, so the count is 1 although nothing appears.
TEST_F(DBManagerLife, AStartHiddenWindowIsRecalculatedButNotShown)
{
    TestManager& window = make_window();
    window.set_start_hidden(true);
    ASSERT_EQ(OvErrC_ok, window.startup(path("a.ovf"), true, 0, std::string())) << m_echo.str();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(1, window.m_refreshes);
}

// Memory that runs out once the file is open, in the window's first lists and sums, fails the
// start-up with the system's message, which the program shows, in place of ending it.
TEST_F(DBManagerLife, AStartUpThatRunsOutOfMemoryFailsWithTheMessage)
{
    TestManager& window = make_window();
    // The hook runs during the start-up, after the file has been created. The return type is
    // written out because a body that only throws would otherwise be deduced as void, which does
    // not fit a hook that returns an int.
    window.m_pre = []() -> int { throw std::bad_alloc(); };
    const int rc = window.startup(path("a.ovf"), true, 0, std::string());
    // The returned number packs a code together with a severity, so each is taken out before it is
    // compared; comparing the whole value with the code would mix the two.
    EXPECT_EQ(OvErrC_OutOfMemory, OvErrDetails::value_code(rc)) << m_echo.str();
    EXPECT_EQ(OvErrSeverity_Message, OvErrDetails::value_severity(rc));
    EXPECT_EQ("The system has run out of memory.", ov_err_get_message());
    EXPECT_FALSE(window.get_timer().isActive());
}

// A refused file must leave no trace: its bytes stay the same, and the window stays fit to create
// another file. The snapshot taken before the window is made is compared twice, after the refusal
// and after the new file.
TEST_F(DBManagerLife, AnotherApplicationsFileIsRefusedAndLeftAsItWas)
{
    {
        // Closed inside its own block, so that the refusal below comes from the application's name
        // in the file and not from the file still being open.
        OvDatabase other("OtherApp");
        ASSERT_EQ(OvErrC_ok, other.create(m_file, false, std::string(), false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, other.close());
    }
    const auto before = snapshot();
    TestManager& window = make_window();
    TestDatabase& db = database_of(window);
    ASSERT_EQ(OvErrC_ok, window.startup(std::string(), false, 0, std::string()));
    ASSERT_FALSE(db.is_loaded());
    {
        OvTestDialogDriver driver;
        // The third argument is the file that the dialog is made to choose; the button press then
        // accepts it.
        driver.arm("Open File", {"Open"}, QString::fromStdString(m_file));
        EXPECT_TRUE(ov_err_is_error(window.open_file_dialog("Open File", "*.ovf")));
    }
    EXPECT_EQ(m_file + " is not a TestApp data file (it is a OtherApp data file).",
              ov_err_get_message());
    // The refusal comes after the file has been looked into, so these checks make sure nothing of
    // it stays behind: no loaded state, no file name, and a commit that fails. Closing is then a
    // harmless success, since there is nothing to close.
    EXPECT_FALSE(db.is_loaded());
    EXPECT_TRUE(db.get_complete_file().empty());
    EXPECT_TRUE(ov_err_is_error(db.commit("After the refusal")));
    EXPECT_EQ(OvErrC_ok, window.close_file(true));
    EXPECT_EQ(before, snapshot());

    // The window is without a file: File > New works.
    const std::string good = case_dir("good") + "good.ovf";
    {
        OvTestDialogDriver driver;
        driver.arm("New File", {"Save"}, QString::fromStdString(good));
        EXPECT_EQ(OvErrC_ok, window.new_file("New File", "*.ovf", good)) << m_echo.str();
    }
    EXPECT_EQ(good, db.get_complete_file());
    // The new file lies in a directory of its own, and the snapshot must still equal the one from
    // before the refusal, so creating it did not touch the other application's file.
    EXPECT_EQ(before, snapshot());
}

// The refusal is told by a message box and not by the return code: both calls give OvErrC_ok, so a
// caller cannot see from the code that nothing was opened. The loaded file keeps its place and the
// other name never reaches the disk.
TEST_F(DBManagerLife, NewAndOpenAreRefusedWhileAFileIsLoaded)
{
    TestManager& window = make_window();
    ASSERT_EQ(OvErrC_ok, window.startup(m_file, true, 0, std::string())) << m_echo.str();
    OvTestDialogDriver driver;
    driver.arm("File Already Loaded", {"OK"});
    EXPECT_EQ(OvErrC_ok, window.new_file("New File", "*.ovf", path("other.ovf")));
    driver.arm("File Already Loaded", {"OK"});
    EXPECT_EQ(OvErrC_ok, window.open_file_dialog("Open File", "*.ovf"));
    ASSERT_EQ(2u, driver.seen().size());
    EXPECT_EQ("There is already a file loaded.", driver.seen()[1].text.toStdString());
    EXPECT_EQ(m_file, database_of(window).get_complete_file());
    EXPECT_FALSE(ov_file_exists(path("other.ovf")));
}

// A cancelled file dialog gives OvErrC_okCancel, which callers can tell from OvErrC_ok, and leaves
// the window without a file.
TEST_F(DBManagerLife, EmptyAnswersOfTheFileDialogsCancel)
{
    TestManager& window = make_window();
    OvTestDialogDriver driver;
    driver.arm("New File", {"Cancel"});
    EXPECT_EQ(OvErrC_okCancel, window.new_file("New File", "*.ovf", path("new.ovf")));
    driver.arm("Open File", {"Cancel"});
    EXPECT_EQ(OvErrC_okCancel, window.open_file_dialog("Open File", "*.ovf"));
    EXPECT_FALSE(database_of(window).is_loaded());
}

// What a life-cycle question offers: its icon and parent, each button as its text, its
// shortcut (a one-key one, or else the mnemonic of its text) and whether it accepts, then the
// default and the escape button's texts.
struct BoxShape {
    bool questionIcon = false;
    bool parentless = false;
    std::vector<std::tuple<std::string, std::string, bool>> buttons;
    std::string defaultButton;
    std::string escapeButton;

    // Compares through tuples of references, so nothing is copied. A new field must be added to
    // both sides here and to the printer below, or a difference in it would go unseen.
    bool operator==(const BoxShape& other) const
    {
        return std::tie(questionIcon, parentless, buttons, defaultButton, escapeButton) ==
               std::tie(other.questionIcon, other.parentless, other.buttons, other.defaultButton,
                        other.escapeButton);
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failed comparison would print raw bytes.
void PrintTo(const BoxShape& shape, std::ostream* out)
{
    *out << shape.questionIcon << shape.parentless << " " << ::testing::PrintToString(shape.buttons)
         << " default " << shape.defaultButton << " escape " << shape.escapeButton;
}

BoxShape shape_of(QDialog* dialog)
{
    // For a dialog that is not a message box this default goes back as it is. It cannot equal an
    // expected shape, because those have the question icon and no parent set to true.
    BoxShape shape;
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (!box)
        return shape;
    shape.questionIcon = box->icon() == QMessageBox::Question;
    shape.parentless = box->parentWidget() == nullptr;
    // Button texts keep their ampersand, as in "&Yes", so the comparison covers the mnemonic
    // letter as well. The order of the list counts too.
    for (QAbstractButton* button : box->buttons())
        shape.buttons.emplace_back(button->text().toStdString(),
                                   button->shortcut().toString().toStdString(),
                                   box->buttonRole(button) == QMessageBox::AcceptRole);
    // A box may have no default or escape button; that becomes an empty text instead of a read
    // through null.
    shape.defaultButton = box->defaultButton() ? box->defaultButton()->text().toStdString() : "";
    shape.escapeButton = box->escapeButton() ? box->escapeButton()->text().toStdString() : "";
    return shape;
}

BoxShape shape(std::vector<std::pair<std::string, std::string>> buttons,
               const std::string& defaultButton, const std::string& escapeButton)
{
    BoxShape shape{true, true, {}, defaultButton, escapeButton};
    // The third value is worked out before the button is added, so it is true for the first button
    // and false for the rest: Yes, No, Quit gives accept, not accept, not accept. The first button
    // listed must therefore be the accepting one.
    for (const auto& [text, shortcut] : buttons)
        shape.buttons.emplace_back(text, shortcut, shape.buttons.empty());
    return shape;
}

// Each row runs the operation that raises one question, records the box while it is up, and leaves
// it with Escape. The codes of the operations are ignored, since the shape of the box is what
// counts here.
TEST_F(DBManagerLife, TheLifeCycleQuestionsOfferTheirButtonsShortcutsAndDefaults)
{
    const std::string missing = path("missing.ovf");
    const std::string journalled = case_dir("journal") + "j.ovf";
    // Dropping the window with "B" committed but not saved leaves the journal that makes the later
    // opening ask about the partial save.
    open_with_change(journalled);
    drop_windows();
    const std::string cut = case_dir("cut") + "c.ovf";
    ASSERT_NO_FATAL_FAILURE(make_file(cut, {"A", "B"}));
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    // The order and the files matter. The first "Save" row escapes with a change pending and so
    // leaves m_file with a journal; the overwrite of m_file comes before it, and the last row
    // works on a file of its own, so no partial save question gets in its way.
    const struct {
        const char* title;
        std::function<void(TestManager&)> ask; // runs the operation that asks
        BoxShape expected;
    } cases[] = {
        {"Create File", [&](TestManager& w) { w.open_file(missing, true, false); },
         shape({{"&Yes", "Y"}, {"&No", "N"}, {"&Quit", "Q"}}, "&Yes", "&No")},
        {"Partial Save", [&](TestManager& w) { w.open_file(journalled, true, false); },
         shape({{"&Load Part File", "L"},
                {"&Ignore Part File", "I"},
                {"&Delete Part File", "D"},
                {"&Quit", "Q"}},
               "&Load Part File", "&Ignore Part File")},
        {"Overwrite File", [&](TestManager& w) { w.create_file(m_file, true); },
         shape({{"&Yes", "Y"}, {"&No", "N"}, {"&Quit", "Q"}}, "&Yes", "&No")},
        {"Save",
         [&](TestManager& w) {
             w.startup(m_file, false, 0, std::string());
             ov_test_add_named(database_of(w), "B", "Add B");
             w.close_file(true);
         },
         shape({{"&Save", "S"}, {"&Discard", "D"}, {"&Cancel", "Alt+C"}}, "&Save", "&Cancel")},
        {"Save",
         [&](TestManager& w) {
             w.startup(cut, false, 0, std::string());
             // The cut is saved at once, so at the close no change is left and the question is
             // about the clipboard alone. That is why this box offers no Save and makes Discard
             // its default.
             w.get_clipboard()->cut(ov_test_find_named(database_of(w), "B")->get_id(), true);
             w.save();
             w.close_file(true);
         },
         shape({{"&Discard", "D"}, {"&Cancel", "Alt+C"}}, "&Discard", "&Cancel")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TestManager& window = make_window();
        BoxShape shown;
        {
            OvTestDialogDriver driver;
            // The function reads the shape while the box exists; Escape then lets the blocked
            // operation return. If no box came, the shape would stay at its defaults and the
            // comparison would fail.
            driver.arm(c.title, [&](QDialog* dialog) { shown = shape_of(dialog); },
                       {OvTestDialogDriver::kEscape});
            c.ask(window);
        }
        EXPECT_EQ(c.expected, shown);
        drop_windows();
    }
}

// The letter alone presses a button through the button's own shortcut (the shape above).
TEST_F(DBManagerLife, TheLifeCycleQuestionsPressAButtonOnAltWithItsUnderlinedLetter)
{
    // Gives each added node a new name. The first row saves "N1" into m_file, so the second row,
    // which opens the same file, adds "N2".
    int number = 0;
    // Files with a change in their journal, the windows that made them gone.
    std::vector<std::string> journalled;
    // One file for each partial save row, because an answer changes what it works on: Delete takes
    // the journal away, and another row on that file would not be asked.
    for (int i = 0; i < 3; ++i) {
        journalled.push_back(case_dir("keys" + std::to_string(i)) + "k.ovf");
        open_with_change(journalled.back());
    }
    drop_windows();
    const auto asks_to_save = [&](TestManager& w) {
        w.startup(m_file, false, 0, std::string());
        ov_test_add_named(database_of(w), "N" + std::to_string(++number), "Add");
        w.close_file(true);
    };
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    // Both "Save" rows end with the file closed and no journal, the first by saving and the second
    // by discarding, so m_file opens without a partial save question each time.
    const struct {
        const char* title;
        std::function<void(TestManager&)> ask;
        Qt::Key key;
        const char* pressed;
    } cases[] = {
        {"Save", asks_to_save, Qt::Key_S, "&Save"},
        {"Save", asks_to_save, Qt::Key_D, "&Discard"},
        {"Partial Save", [&](TestManager& w) { w.open_file(journalled[0], true, false); },
         Qt::Key_L, "&Load Part File"},
        {"Partial Save", [&](TestManager& w) { w.open_file(journalled[1], true, false); },
         Qt::Key_D, "&Delete Part File"},
        {"Partial Save", [&](TestManager& w) { w.open_file(journalled[2], true, false); },
         Qt::Key_I, "&Ignore Part File"},
        {"Create File", [&](TestManager& w) { w.open_file(path("missing.ovf"), true, false); },
         Qt::Key_N, "&No"},
        {"Overwrite File", [&](TestManager& w) { w.create_file(m_file, true); }, Qt::Key_N, "&No"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + c.pressed);
        TestManager& window = make_window();
        std::string pressed;
        {
            OvTestDialogDriver driver;
            driver.arm(c.title,
                       [&](QDialog* dialog) {
                           // Qt matches a mnemonic shortcut only in the active window. Without
                           // these two calls the key could reach the dialog and still press
                           // nothing.
                           dialog->activateWindow();
                           QApplication::setActiveWindow(dialog);
                           QTest::keyClick(dialog, c.key, Qt::AltModifier);
                           auto* box = qobject_cast<QMessageBox*>(dialog);
                           // Null when the key pressed no button. The text then stays empty and
                           // the comparison below fails, as it should.
                           if (box && box->clickedButton())
                               pressed = box->clickedButton()->text().toStdString();
                       },
                       {});
            // The driver has no presses of its own here, so the key sent by the function is what
            // ends the box.
            c.ask(window);
        }
        EXPECT_EQ(c.pressed, pressed);
        drop_windows();
    }
}

// How a session ended that left a journal of committed work behind.
enum class Ending { WindowDropped, KilledInSave, SevereError };

struct RecoveryCase {
    const char* answer;
    int rc;
    // Read from the open database, so they include work taken over from the journal.
    std::vector<std::string> names; // in the database afterwards; none when not loaded
    bool journal;                   // the journal is still there
    // When false the two files are not looked at; it does not say that they exist.
    bool twinsGone;                 // its index and base copy are gone with it
};

// Loading brings "B" back, but it still lives in the journal until a save. Ignoring opens the
// complete file with "A" and keeps the journal, so the work is not lost. Deleting is the one
// answer that drops it, and Quit opens nothing.
const RecoveryCase kRecoveryCases[] = {
    {"Load Part File", OvErrC_ok, {"A", "B"}, true, false},
    {"Ignore Part File", OvErrC_ok, {"A"}, true, false},
    {"Delete Part File", OvErrC_ok, {"A"}, false, true},
    {"Quit", OvErrC_okShutdown, {}, true, false},
};

// A global, because the hook is a plain function pointer and cannot capture anything. It must be
// set before the hook is installed, since comparing a string with a null pointer is undefined.
const char* g_stopStep = nullptr;

void stop_at_step(const char* step)
{
    // Compares the text and not the pointers. Leaving with _exit runs no destructors and no exit
    // handlers, so the files stay just as they are at this step of the save, as after a kill.
    if (std::string(step) == g_stopStep)
        ::_exit(kTestChildStopped);
}

class DBManagerRecovery : public DBManagerLife
{
protected:
    // The file holds "A"; a session adds "B", commits it and ends without closing.
    void leave_session(Ending ending, const std::string& file)
    {
        // This ending needs a process that really dies, so it runs in a child. The other two
        // happen inside this process, with a window.
        if (ending == Ending::KilledInSave) {
            ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
            // The ".new" and ".old" of the save stay beside the complete file.
            const int status = ov_test_run_child([&] {
                TestDatabase db;
                if (ov_err_is_error(db.open_file(file, false, std::string(), true, true, true,
                                                 std::string(), false)) ||
                    !ov_test_add_named(db, "B", "Add B"))
                    ::_exit(1);
                // The step is named first and the hook installed next. The save then does not
                // return: the hook ends the process at "old kept", with the new file already
                // beside the complete one.
                g_stopStep = "old kept";
                OvDatabase::set_save_step_hook(&stop_at_step);
                db.save();
            });
            // Tells a stop inside the save from a failed preparation, which exits with 1.
            ASSERT_EQ(kTestChildStopped, status);
            EXPECT_TRUE(ov_file_exists(file + OvDB_NewSuffix));
            return;
        }
        TestManager& window = open_with_change(file);
        if (ending == Ending::SevereError) {
            // Set after the window has started, so the start-up succeeds and the failure comes
            // from the expired timer. The work committed earlier is already in the journal.
            window.m_pre = [] {
                return ov_err_error(OvErrC_Error, OV_HERE, "The window broke down.");
            };
            // A result other than kStillRunning means that the error ended the event loop. It must
            // be reported exactly once, and is then cleared so that the caller's check for no
            // errors covers only the recovery.
            EXPECT_NE(kStillRunning, run_in_event_loop([&] { window.timer_expired(); }));
            ASSERT_EQ(1u, m_handler.errors().size());
            m_handler.clear();
        }
        drop_windows();
    }
};

// Crosses the three endings with the four answers, twelve runs in directories recover1 to
// recover12. The result must not depend on how the session ended, so one table of expectations
// serves all three.
TEST_F(DBManagerRecovery, EveryAnswerToThePartialSaveKeepsOrDropsTheCommittedWorkAsAsked)
{
    const std::pair<Ending, const char*> endings[] = {
        {Ending::WindowDropped, "window ended without saving"},
        {Ending::KilledInSave, "process killed inside a save"},
        {Ending::SevereError, "severe error ended the event loop"},
    };
    int number = 0;
    for (const auto& [ending, how] : endings) {
        for (const RecoveryCase& c : kRecoveryCases) {
            SCOPED_TRACE(std::string(how) + ": " + c.answer);
            const std::string file = case_dir("recover" + std::to_string(++number)) + "r.ovf";
            ASSERT_NO_FATAL_FAILURE(leave_session(ending, file));
            // A precondition: without a journal the opening would not ask, and the armed answer
            // would test nothing.
            ASSERT_TRUE(has_journal(file));
            const auto before = snapshot();
            TestManager& window = make_window();
            TestDatabase& db = database_of(window);
            {
                OvTestDialogDriver driver;
                driver.arm("Partial Save", {c.answer});
                EXPECT_EQ(c.rc, window.startup(file, false, 0, std::string())) << m_echo.str();
                ASSERT_EQ(1u, driver.seen().size());
                EXPECT_EQ("A partially saved version of " + file +
                              " has been located.\nThe application may not have been shut down "
                              "cleanly last time is was run.",
                          driver.seen()[0].text.toStdString());
            }
            EXPECT_EQ(c.rc == OvErrC_ok, db.is_loaded());
            EXPECT_EQ(c.names, ov_test_node_names(db));
            EXPECT_EQ(c.journal, has_journal(file));
            if (c.twinsGone) {
                for (const char* suffix : {OvDB_IndexSuffix, OvDB_BaseSuffix})
                    EXPECT_FALSE(ov_file_exists(file + suffix)) << suffix;
            }
            // An opened file is tidied of what an interrupted save left, the ".new" and ".old"
            // files. After Quit nothing may change, so the leftovers are still there for a later
            // start.
            if (db.is_loaded()) {
                EXPECT_FALSE(ov_file_exists(file + OvDB_NewSuffix));
                EXPECT_FALSE(ov_file_exists(file + OvDB_OldSuffix));
            } else {
                EXPECT_EQ(before, snapshot());
            }
            EXPECT_TRUE(m_handler.errors().empty());
            drop_windows();
        }
    }
}

struct CloseCase {
    // Each inner list holds the presses for one box. The rows have one box each, which the count
    // of seen boxes below relies on.
    std::vector<QStringList> answers; // to the "Save" boxes, in order
    bool loaded;
    bool modified;
    bool journal;
    std::vector<std::string> saved; // in the complete file
};

// Save puts "B" into the complete file and Discard drops it; both close the file and leave no
// journal. Escape acts as Cancel: the file stays open and modified, and "B" stays in the journal
// only.
const CloseCase kCloseCases[] = {
    {{{"Save"}}, false, false, false, {"A", "B"}},
    {{{"Discard"}}, false, false, false, {"A"}},
    {{{"Cancel"}}, true, true, true, {"A"}},
    {{{"<Escape>"}}, true, true, true, {"A"}},
};

TEST_F(DBManagerLife, TheClosingQuestionSavesDiscardsOrKeepsTheFile)
{
    int number = 0;
    for (const CloseCase& c : kCloseCases) {
        SCOPED_TRACE(c.answers[0].join(",").toStdString());
        const std::string file = case_dir("close" + std::to_string(++number)) + "c.ovf";
        TestManager& window = open_with_change(file);
        TestDatabase& db = database_of(window);
        {
            OvTestDialogDriver driver;
            for (const QStringList& answer : c.answers)
                driver.arm("Save", answer);
            // The code is OvErrC_ok for Cancel as well, so it does not say whether the file was
            // closed. A caller has to ask the database, as the checks below do.
            EXPECT_EQ(OvErrC_ok, window.close_file(true)) << m_echo.str();
            ASSERT_EQ(1u, driver.seen().size());
            EXPECT_EQ(file + " has changes and needs to be saved.",
                      driver.seen()[0].text.toStdString());
        }
        EXPECT_EQ(c.loaded, db.is_loaded());
        EXPECT_EQ(c.modified, window.is_modified());
        EXPECT_EQ(c.journal, has_journal(file));
        // With false the names come from the complete file without its journal. After a Cancel
        // this gives just "A", although the open database has "B" too.
        EXPECT_EQ(c.saved, names_in(file, false));
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(m_handler.errors().empty());
        drop_windows();
    }
}

struct ClipboardCase {
    const char* first;  // the answer about the changes
    const char* second; // the answer about the clipboard
    bool loaded;
    bool modified;
    std::vector<std::string> saved; // in the complete file
};

// A save takes effect at once, while a discard waits until the clipboard question is answered too.
// So "Save, Cancel" leaves an unmodified file without "B", and "Discard, Cancel" leaves everything
// as it was before the close.
const ClipboardCase kClipboardCases[] = {
    // The save chosen first is done; the file stays open.
    {"Save", "Cancel", true, false, {"A"}},
    // Nothing is discarded: the journal still holds the cut.
    {"Discard", "Cancel", true, true, {"A", "B"}},
    {"Save", "Discard", false, false, {"A"}},
    {"Discard", "Discard", false, false, {"A", "B"}},
};

TEST_F(DBManagerLife, ACancelOfTheClipboardQuestionLeavesWhatTheFirstAnswerDid)
{
    int number = 0;
    for (const ClipboardCase& c : kClipboardCases) {
        SCOPED_TRACE(std::string(c.first) + ", " + c.second);
        const std::string file = case_dir("clip" + std::to_string(++number)) + "c.ovf";
        ASSERT_NO_FATAL_FAILURE(make_file(file, {"A", "B"}));
        TestManager& window = make_window();
        TestDatabase& db = database_of(window);
        ASSERT_EQ(OvErrC_ok, window.startup(file, false, 0, std::string())) << m_echo.str();
        OvDBClipboardQt& clipboard = *window.get_clipboard();
        // The cut takes "B" out of the database and puts it in a clipboard file. This makes two
        // things to lose at the close, a change and an unpasted cut, and so two questions.
        ASSERT_EQ(OvErrC_ok, clipboard.cut(ov_test_find_named(db, "B")->get_id(), true))
            << m_echo.str();
        ASSERT_TRUE(clipboard.has_unpasted_cut());
        const std::string clipboardFile = clipboard.get_file_name();
        ASSERT_TRUE(ov_file_exists(clipboardFile));
        {
            OvTestDialogDriver driver;
            // Both boxes have the title "Save", so the order of arming decides which answer goes
            // to which: first the changes, then the clipboard.
            driver.arm("Save", {c.first});
            driver.arm("Save", {c.second});
            EXPECT_EQ(OvErrC_ok, window.close_file(true)) << m_echo.str();
            ASSERT_EQ(2u, driver.seen().size());
            EXPECT_EQ(file + " has data on the clipboard that will be lost if you quit.",
                      driver.seen()[1].text.toStdString());
        }
        EXPECT_EQ(c.loaded, db.is_loaded());
        EXPECT_EQ(c.modified, window.is_modified());
        EXPECT_EQ(c.saved, names_in(file, false));
        if (c.loaded) {
            // The cut holds in the open database whichever answer came first. Read with its
            // journal the file gives "A" in both rows too; in "Discard, Cancel" the complete file
            // alone still has "B".
            EXPECT_EQ(std::vector<std::string>{"A"}, ov_test_node_names(db));
            EXPECT_EQ(std::vector<std::string>{"A"}, names_in(file, true));
        }
        if (c.modified) {
            EXPECT_TRUE(has_journal(file));
        }
        // The clipboard file lasts as long as the file stays open and goes when the close is
        // carried through.
        EXPECT_EQ(c.loaded, ov_file_exists(clipboardFile));
        drop_windows();
    }
}

// A failed save does not hold the window open: it closes, the error is reported once, and the
// database is not closed normally. The committed work is therefore still in the journal, which the
// second half proves by loading it.
TEST_F(DBManagerLife, AFailedSaveInTheClosingQuestionClosesTheWindowAndKeepsTheJournal)
{
    TestManager& window = open_with_change(m_file);
    ASSERT_NE(nullptr, ov_test_add_named(database_of(window), "C", "Add C"));
    // A directory where the save writes its new file: a failure that root meets too.
    const QString blocker = QString::fromStdString(m_file + OvDB_NewSuffix);
    ASSERT_TRUE(QDir().mkpath(blocker));
    bool closed = false;
    {
        OvTestDialogDriver driver;
        driver.arm("Save", {"Save"});
        run_in_event_loop([&] { closed = window.close(); });
    }
    EXPECT_TRUE(closed);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(1u, m_handler.errors().size());
    EXPECT_TRUE(database_of(window).is_loaded());
    EXPECT_EQ("", window.statusBar()->currentMessage().toStdString());
    drop_windows();

    // The directory has to go before the file is opened again, so that nothing stands at the name
    // of the save's new file.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    TestManager& again = make_window();
    OvTestDialogDriver driver;
    driver.arm("Partial Save", {"Load Part File"});
    ASSERT_EQ(OvErrC_ok, again.startup(m_file, false, 0, std::string())) << m_echo.str();
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), ov_test_node_names(database_of(again)));
}

// close() returns false when the close event is ignored, which is how a Cancel reaches the caller.
// The second close on the same window shows that the Cancel left it fully usable, with "B" still
// there to save.
TEST_F(DBManagerLife, TheCloseEventKeepsTheWindowWhenTheQuestionIsCancelled)
{
    TestManager& window = open_with_change(m_file);
    OvTestDialogDriver driver;
    driver.arm("Save", {"Cancel"});
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(database_of(window).is_loaded());
    driver.arm("Save", {"Save"});
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(database_of(window).is_loaded());
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), names_in(m_file, false));
}

// With a single window, closing the file leaves an empty window on the screen. Once a second
// window exists, the same call closes the window along with its file.
TEST_F(DBManagerLife, FileCloseClosesTheWindowOnlyWhenAnotherRemains)
{
    TestManager& first = make_window();
    ASSERT_EQ(OvErrC_ok, first.startup(path("a.ovf"), true, 0, std::string())) << m_echo.str();
    EXPECT_EQ(OvErrC_ok, first.close_file(false));
    EXPECT_TRUE(first.isVisible());
    EXPECT_EQ(1, first.window_count());

    TestManager& second = make_window();
    ASSERT_EQ(OvErrC_ok, second.startup(path("b.ovf"), true, 0, std::string())) << m_echo.str();
    // The count and the order are shared by all windows, so either window can be asked. The order
    // is that of their making: first, then second.
    EXPECT_EQ(2, first.window_count());
    EXPECT_EQ(&first, second.first_window());
    EXPECT_EQ(&second, first.next_window());
    EXPECT_EQ(OvErrC_ok, second.close_file(false));
    EXPECT_FALSE(second.isVisible());
    EXPECT_FALSE(database_of(second).is_loaded());
    // Takes the first window out of the fixture's list, after which the count is 1 and the second
    // window has become the first. The reference "first" must not be used beyond this point.
    m_windows.erase(m_windows.begin());
    EXPECT_EQ(1, second.window_count());
    EXPECT_EQ(&second, second.first_window());
}

// Which window is asked to quit does not matter: the call on the second closes the first one
// first. A Cancel stops the round but does not bring back windows that have already closed.
TEST_F(DBManagerLife, QuitClosesTheWindowsInOrderUpToACancel)
{
    TestManager& first = make_window();
    ASSERT_EQ(OvErrC_ok, first.startup(path("a.ovf"), true, 0, std::string())) << m_echo.str();
    TestManager& second = open_with_change(case_dir("two") + "b.ovf");
    int rc = OvErrC_ok;
    {
        OvTestDialogDriver driver;
        driver.arm("Save", {"Cancel"});
        // The first window has no changes and closes without a question, so the one armed Cancel
        // goes to the second. The event loop keeps running because the quit was given up.
        EXPECT_EQ(kStillRunning, run_in_event_loop([&] { rc = second.quit(); }));
    }
    EXPECT_EQ(OvErrC_okCancel, rc);
    EXPECT_FALSE(first.isVisible());
    EXPECT_FALSE(database_of(first).is_loaded());
    EXPECT_TRUE(second.isVisible());
    EXPECT_TRUE(database_of(second).is_loaded());

    OvTestDialogDriver driver;
    driver.arm("Save", {"Save"});
    // Called on a window that is already closed, the quit still reaches the remaining one. After
    // its save no window is left, and the loop ends with 0.
    EXPECT_EQ(0, run_in_event_loop([&] { rc = first.quit(); }));
    EXPECT_EQ(OvErrC_ok, rc);
    EXPECT_FALSE(second.isVisible());
    EXPECT_FALSE(database_of(second).is_loaded());
}

struct RecentCase {
    const char* title;
    std::vector<std::string> options;
    // Bare names, as in the two lists below; the row's directory and the extension are added when
    // the test builds the stored text.
    std::vector<std::string> storedBefore;
    std::vector<std::string> closed; // in this order
    std::vector<std::string> stored;
};

// A closed file moves to the front and appears once: a gives a; b gives b, a; a again gives a, b.
// At most five are stored, so after seven files 2 and 1 are missing. Repeats already in the
// setting shrink to one at the next write, and with --noLastDBRecord the setting stays untouched.
const RecentCase kRecentCases[] = {
    {"a, b, a", {}, {}, {"a", "b", "a"}, {"a", "b"}},
    {"seven files", {}, {}, {"1", "2", "3", "4", "5", "6", "7"}, {"7", "6", "5", "4", "3"}},
    {"x stored three times, then y", {}, {"x", "x", "x"}, {"y"}, {"y", "x"}},
    {"--noLastDBRecord", {"--noLastDBRecord"}, {"x"}, {"a", "b"}, {"x"}},
};

TEST_F(DBManagerLife, ClosingAFileRecordsItAsTheMostRecent)
{
    int number = 0;
    for (const RecentCase& c : kRecentCases) {
        SCOPED_TRACE(c.title);
        const std::string dir = case_dir("recent" + std::to_string(++number));
        // Builds the stored form, with a semicolon after each name: a and b give
        // "<dir>a.ovf;<dir>b.ovf;", and an empty list gives an empty text.
        const auto text_of = [&](const std::vector<std::string>& names) {
            std::string text;
            for (const std::string& name : names)
                text += dir + name + ".ovf;";
            return text;
        };
        ASSERT_NO_FATAL_FAILURE(use_arguments(c.options));
        ASSERT_EQ(OvErrC_ok, OvParam::instance()->set_system_value(OvDBManagerQt::kLastFileKey,
                                                                   text_of(c.storedBefore)));
        TestManager& window = make_window();
        EXPECT_EQ(c.options.empty(), window.get_record_recent());
        // The start-up is not run here, so the list is read by hand. Without this the names stored
        // beforehand would not be in the window's list when a file is closed.
        ASSERT_EQ(OvErrC_ok, window.read_recent_files());
        for (const std::string& name : c.closed) {
            const std::string file = dir + name + ".ovf";
            // A name may come twice in a row, as in a, b, a; the file is made the first time and
            // reopened after that.
            if (!ov_file_exists(file)) {
                ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
            }
            ASSERT_EQ(OvErrC_ok, window.open_file(file, true, false)) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, window.close_file(true)) << m_echo.str();
        }
        EXPECT_EQ(text_of(c.stored), setting(OvDBManagerQt::kLastFileKey));
        drop_windows();
    }
}

// Reading drops the white space around the whole text, turns the tab into a blank and keeps the
// empty entry between two semicolons. That gives seven entries, with the second as " b.ovf".
TEST_F(DBManagerLife, TheRecentListInMemoryKeepsEveryFile)
{
    ASSERT_EQ(OvErrC_ok,
              OvParam::instance()->set_system_value(OvDBManagerQt::kLastFileKey,
                                                    " a.ovf;\tb.ovf;;c.ovf;d.ovf;e.ovf;f.ovf;\n"));
    TestManager& window = make_window();
    ASSERT_EQ(OvErrC_ok, window.read_recent_files());
    const std::vector<std::string> read = {"a.ovf", " b.ovf", "",     "c.ovf",
                                           "d.ovf", "e.ovf",  "f.ovf"};
    EXPECT_EQ(read, window.get_recent_files());
    ASSERT_EQ(OvErrC_ok, window.write_recent_files());
    // Writing shortens what is stored and not the list in memory. The stored text has five
    // entries, and the empty one counts: "a.ovf", " b.ovf", "", "c.ovf", "d.ovf".
    EXPECT_EQ(read, window.get_recent_files());
    EXPECT_EQ("a.ovf; b.ovf;;c.ovf;d.ovf;", setting(OvDBManagerQt::kLastFileKey));

    QWidget menu;
    QObject receiver;
    // deleteLater is just a slot that each QObject has, so the connection can be made; no action
    // is triggered. The menu gets an action for each of the seven entries in memory, the empty one
    // included.
    ASSERT_EQ(OvErrC_ok, window.add_recent_file_actions(&menu, &receiver, SLOT(deleteLater())));
    ASSERT_EQ(7, menu.actions().size());
    EXPECT_EQ(" b.ovf", menu.actions()[1]->text().toStdString());
    EXPECT_TRUE(menu.actions()[1]->shortcut().isEmpty());
}

TEST_F(DBManagerLife, OverwritingAfterBothConfirmationsReplacesAFileAKilledSessionLeft)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    // The child opens the file, commits "B" and ends without a save or close, so a journal and an
    // index stay beside the file. The status 0 shows that it got that far.
    ASSERT_EQ(0, ov_test_run_child([&] {
                  TestDatabase db;
                  if (ov_err_is_error(db.open_file(m_file, false, std::string(), true, true, true,
                                                   std::string(), false)) ||
                      !ov_test_add_named(db, "B", "Add B"))
                      ::_exit(1);
              }));
    ASSERT_TRUE(has_journal(m_file));
    ASSERT_TRUE(ov_file_exists(m_file + OvDB_IndexSuffix));

    TestManager& window = make_window();
    {
        OvTestDialogDriver driver;
        // Two boxes with the same title follow each other, first whether to overwrite and then
        // whether that is really meant. Both need a Yes before anything is replaced.
        driver.arm("Overwrite File", {"Yes"});
        driver.arm("Overwrite File", {"Yes"});
        EXPECT_EQ(OvErrC_ok, window.create_file(m_file, true)) << m_echo.str();
        ASSERT_EQ(2u, driver.seen().size());
        EXPECT_EQ("The file " + m_file + " already exists.\nDo you want to overwrite it?",
                  driver.seen()[0].text.toStdString());
        EXPECT_EQ("Overwriting will delete everything in " + m_file +
                      ".  Are you sure you want to continue?",
                  driver.seen()[1].text.toStdString());
    }
    TestDatabase& db = database_of(window);
    EXPECT_TRUE(db.is_loaded());
    // Neither "A" from the old file nor "B" from its journal may come back. The node added next is
    // saved and read from the complete file to prove that the new file works without the old one's
    // leftovers.
    EXPECT_TRUE(ov_test_node_names(db).empty());
    EXPECT_FALSE(has_journal(m_file));
    ASSERT_EQ(OvErrC_ok, db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
    ASSERT_NE(nullptr, ov_test_add_named(db, "New", "Add New")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window.save()) << m_echo.str();
    EXPECT_EQ("Saved", window.statusBar()->currentMessage().toStdString());
    EXPECT_EQ(std::vector<std::string>{"New"}, names_in(m_file, false));
}

// The files of a file that another run of the program has open are never deleted under it:
// the overwrite is refused before anything goes, and works once that run is gone.
TEST_F(DBManagerLife, AnOverwriteOfAFileOpenElsewhereIsRefusedAndDeletesNothing)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    {
        // The child holds the file until this block ends. The refusal has to be checked inside the
        // block, and the overwrite that works after it.
        const OvTestLiveChild holder([&] {
            // Open for as long as the child lives, with a journal, an index and a base copy.
            auto* db = new TestDatabase;
            // The steps run from left to right and stop at the first failure. "B" is saved and "C"
            // is added after the save, so the file has a journal again at the moment of the
            // overwrite. The database is never deleted, which keeps the file open after the
            // function returns.
            if (ov_err_is_error(db->open_file(m_file, false, std::string(), true, true, true,
                                              std::string(), false)) ||
                !ov_test_add_named(*db, "B", "Add B") || ov_err_is_error(db->save()) ||
                !ov_test_add_named(*db, "C", "Add C"))
                throw std::runtime_error("the file did not open");
        });
        ASSERT_TRUE(holder.ready());
        ASSERT_TRUE(has_journal(m_file));
        ASSERT_TRUE(ov_file_exists(m_file + OvDB_IndexSuffix));
        ASSERT_TRUE(ov_file_exists(m_file + OvDB_BaseSuffix));
        const auto before = snapshot();

        TestManager& window = make_window();
        OvTestDialogDriver driver;
        driver.arm("Overwrite File", {"Yes"});
        driver.arm("Overwrite File", {"Yes"});
        const int rc = window.create_file(m_file, true);
        // Both confirmations are asked before the refusal comes, so a Yes to each is not yet a
        // promise that the overwrite happens.
        EXPECT_EQ(2u, driver.seen().size());
        EXPECT_EQ(OvErrC_DatabaseOpenElsewhere, OvErrDetails::value_code(rc)) << m_echo.str();
        EXPECT_EQ("The file " + m_file + " is open elsewhere.", ov_err_get_message());
        EXPECT_FALSE(database_of(window).is_loaded());
        // Nothing in the snapshot may differ and the lock file must still stand, since the other
        // process goes on working with these files.
        EXPECT_EQ(before, snapshot());
        EXPECT_TRUE(ov_file_exists(m_file + OvDB_LockSuffix));
    }
    TestManager& window = make_window();
    OvTestDialogDriver driver;
    driver.arm("Overwrite File", {"Yes"});
    driver.arm("Overwrite File", {"Yes"});
    EXPECT_EQ(OvErrC_ok, window.create_file(m_file, true)) << m_echo.str();
    EXPECT_TRUE(database_of(window).is_loaded());
    EXPECT_TRUE(ov_test_node_names(database_of(window)).empty());
    EXPECT_FALSE(has_journal(m_file));
}

TEST_F(DBManagerLife, AnOverwriteNotConfirmedTwiceChangesNothing)
{
    // No and Escape end the operation with OvErrC_ok and without a file, and Quit returns the
    // shutdown code. The last row says Yes first and No to the second question, which must change
    // as little as a No at once.
    const std::vector<std::pair<QStringList, int>> answers = {
        {{"No"}, OvErrC_ok},
        {{"<Escape>"}, OvErrC_ok},
        {{"Quit"}, OvErrC_okShutdown},
        {{"Yes", "No"}, OvErrC_ok},
    };
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    // Taken once for all the rows, because none of them may change anything; a later row would
    // also notice damage done by an earlier one.
    const auto before = snapshot();
    for (const auto& [presses, rc] : answers) {
        SCOPED_TRACE(presses.join(",").toStdString());
        TestManager& window = make_window();
        {
            OvTestDialogDriver driver;
            driver.arm("Overwrite File", {presses[0]});
            if (presses.size() > 1)
                driver.arm("Overwrite File", {presses[1]});
            EXPECT_EQ(rc, window.create_file(m_file, true));
        }
        EXPECT_FALSE(database_of(window).is_loaded());
        EXPECT_EQ(before, snapshot());
        drop_windows();
    }
}

// The flag chooses between creating and opening. The file is first created and closed, so the
// second call has something to open, and neither call needs the start-up to have run.
TEST_F(DBManagerLife, LoadFileCreatesOrOpensWithoutThePostLoadFlag)
{
    TestManager& window = make_window();
    ASSERT_EQ(OvErrC_ok, window.load_file(m_file, true)) << m_echo.str();
    EXPECT_EQ(m_file, database_of(window).get_complete_file());
    ASSERT_EQ(OvErrC_ok, window.close_file(true));
    ASSERT_EQ(OvErrC_ok, window.load_file(m_file, false)) << m_echo.str();
    EXPECT_EQ(m_file, database_of(window).get_complete_file());
}

struct RelativeCase {
    const char* title;
    bool create;
    bool exists;
    const char* createAnswer; // the answer to "Create File"; null when it is not asked
};

const RelativeCase kRelativeCases[] = {
    {"an existing file opened", false, true, nullptr},
    {"a missing file created on Yes", false, false, "Yes"},
    {"a file created", true, false, nullptr},
};

TEST_F(DBManagerLife, ARelativeNameIsHeldAndRecordedAbsolute)
{
    // The working directory belongs to the whole process, so it is kept here and put back in each
    // row.
    const QString working = QDir::currentPath();
    int number = 0;
    for (const RelativeCase& c : kRelativeCases) {
        SCOPED_TRACE(c.title);
        const std::string dir = case_dir("relative" + std::to_string(++number));
        const std::string file = dir + "house.ovf";
        if (c.exists) {
            ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
        }
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir)));
        TestManager& window = make_window();
        {
            OvTestDialogDriver driver;
            if (c.createAnswer)
                driver.arm("Create File", {c.createAnswer});
            // An EXPECT, so that a failed start-up still reaches the line that restores the
            // working directory. A fatal check would leave the later tests in this row's
            // directory.
            EXPECT_EQ(OvErrC_ok, window.startup("house.ovf", c.create, 0, std::string()))
                << m_echo.str();
        }
        // Restored before the name is checked and the file closed. "house.ovf" alone no longer
        // leads to the file from here, so closing and recording work only if the absolute name was
        // kept.
        ASSERT_TRUE(QDir::setCurrent(working));
        EXPECT_EQ(file, database_of(window).get_complete_file());
        ASSERT_EQ(OvErrC_ok, window.close_file(true)) << m_echo.str();
        // The most recent first.
        EXPECT_EQ(0u, setting(OvDBManagerQt::kLastFileKey).find(file + ";"));
        drop_windows();
    }
}

// Both names must be set before the start-up. The imported specification is found in the database
// after the opening and in the exported text after the close, so it has passed through the
// database and was not just copied.
TEST_F(DBManagerLife, SpecificationFilesAreReadOnOpeningAndWrittenOnClosing)
{
    const std::string specs = path("in.ovo");
    ov_test_write_file(specs, "{Imported\n}\n");
    TestManager& window = make_window();
    window.set_spec_file_import(specs);
    window.set_spec_file_export(path("out.ovo"));
    ASSERT_EQ(OvErrC_ok, window.startup(m_file, true, 0, std::string())) << m_echo.str();
    EXPECT_NE(nullptr, database_of(window).find_object_spec("Imported"));
    ASSERT_EQ(OvErrC_ok, window.close_file(true)) << m_echo.str();
    EXPECT_NE(std::string::npos, ov_test_read_file(path("out.ovo")).find("{Imported"));
}

TEST_F(DBManagerLife, TheOptionsAreFlagsOfTheDatabaseGroup)
{
    // The options must be in place before the window is made, because it takes its two settings
    // from them.
    ASSERT_NO_FATAL_FAILURE(use_arguments({"--noLastDBRecord", "--noLastDBLoad"}));
    EXPECT_EQ(1, OvParam::instance()->get_value_count(OvDBManagerQt::kNoRecordOption));
    TestManager& window = make_window();
    EXPECT_FALSE(window.get_record_recent());
    EXPECT_FALSE(window.get_load_recent());
    window.set_load_recent(true);
    // Initialising reads the options again and so overrides the value set by hand: --noLastDBLoad
    // turns loading the recent file off once more.
    window.init();
    EXPECT_FALSE(window.get_load_recent());
}

} // namespace

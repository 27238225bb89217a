/*
 * Checks how a window's position, size and maximised state are written to the settings on close
 * and put back by restore_geometry, and then the helpers for actions and combo boxes. The geometry
 * tests use the store of their fixture, where a key is the window's name followed by .x, .y,
 * .width, .height or .max. Several cases can share one store because each has an object name of
 * its own. Some tests go through show() and close(), others call the static save and restore
 * functions on a plain QWidget, which need no visible window.
 */
#include "ovmainwindowqt.h"
#include "ovteststore.h"
#include "textutils.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvalin;

namespace {

class WindowGeometry : public OvSettingsFixture
{
protected:
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Stores each of the five values that is given; null leaves the key out.
    static void store(const std::string& name, const char* x, const char* y, const char* width,
                      const char* height, const char* max = nullptr)
    {
        const std::pair<const char*, const char*> keys[] = {
            {".x", x}, {".y", y}, {".width", width}, {".height", height}, {".max", max}};
        for (const auto& [suffix, value] : keys) {
            // An empty string is not null and is stored as an empty value; the EmptyWidth case
            // depends on that difference.
            if (value) {
                ASSERT_EQ(OvErrC_ok, set(name + suffix, value));
            }
        }
    }

    static std::string number(int value) { return std::to_string(value); }
};

} // namespace

TEST_F(WindowGeometry, FirstCloseWritesTheFourNumbersAndMaxOnlyWhenMaximised)
{
    struct Case {
        const char* name;
        Qt::WindowState state;
        bool max;
    };
    // Full screen is stored like maximised, with .max set to 1.
    const Case kCases[] = {{"Normal", Qt::WindowNoState, false},
                           {"Maximised", Qt::WindowMaximized, true},
                           {"FullScreen", Qt::WindowFullScreen, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OvMainWindowQt window;
        window.setObjectName(c.name);
        window.resize(300, 200);
        window.move(40, 30);
        window.setWindowState(c.state);
        ASSERT_EQ(OvErrC_ok, window.show());
        // Read after show() and before close(), since showing a maximised or full screen window
        // may change both. The stored numbers must be those the window has at the moment it
        // closes, not the 40, 30, 300 and 200 asked for.
        const QPoint position = window.pos();
        const QSize size = window.size();
        window.close();
        const std::string name = c.name;
        EXPECT_EQ(number(position.x()), get(name + ".x"));
        EXPECT_EQ(number(position.y()), get(name + ".y"));
        EXPECT_EQ(number(size.width()), get(name + ".width"));
        EXPECT_EQ(number(size.height()), get(name + ".height"));
        EXPECT_EQ(c.max ? "1" : "", get(name + ".max"));
        // get() gives an empty string here for a key that was not written, so the file itself is
        // searched to make sure that no empty .max line was stored.
        EXPECT_EQ(c.max, file_text().find(name + ".max") != std::string::npos);
    }
    const std::string text = file_text();
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // file begins with the text. Maximised.x following directly on Normal.height also proves that
    // there is no Normal.max line between them.
    EXPECT_EQ(0u, text.rfind("System=Normal.x=40\nSystem=Normal.y=30\nSystem=Normal.width=300\n"
                             "System=Normal.height=200\nSystem=Maximised.x=",
                             0))
        << text;
}

TEST_F(WindowGeometry, UnchangedValuesAreNotWrittenAgain)
{
    OvMainWindowQt window;
    window.setObjectName("Main");
    window.resize(300, 200);
    window.move(40, 30);
    ASSERT_EQ(OvErrC_ok, window.show());
    window.close();
    // Makes sure the first close did store the geometry; otherwise the second close would have
    // nothing equal to compare with.
    ASSERT_EQ("200", get("Main.height"));
    // Any store would rewrite the file from the store's own lines.
    const std::string outside = "# changed outside\n";
    // The file is replaced behind the store's back. As the window closes again with the same
    // geometry, this line survives only if no key is stored a second time.
    ov_test_write_file(user_path(), outside);
    ASSERT_EQ(OvErrC_ok, window.show());
    EXPECT_EQ(QSize(300, 200), window.size());
    window.close();
    EXPECT_EQ(outside, file_text());
}

TEST_F(WindowGeometry, CoordinateOfMinusOneIsNotWrittenForAMissingKey)
{
    QWidget widget;
    widget.setObjectName("Edge");
    widget.resize(120, 90);
    // With no .x in the store, a position of -1 leaves no line behind, while 15, 120 and 90 are
    // written as usual.
    widget.move(-1, 15);
    ASSERT_EQ(OvErrC_ok, OvMainWindowQt::save_geometry(&widget));
    EXPECT_EQ("System=Edge.y=15\nSystem=Edge.width=120\nSystem=Edge.height=90\n", file_text());
}

TEST_F(WindowGeometry, RestoreClampsToTheAvailableScreen)
{
    const QRect screen = available();
    // The expected positions below count from 0, so a screen with a panel at its top or left edge
    // ends the test here instead of failing case by case.
    ASSERT_EQ(QPoint(0, 0), screen.topLeft());
    const int aw = screen.width();
    const int ah = screen.height();
    struct Case {
        const char* name;
        std::string x, y, width, height;
        QPoint position;
        QSize size;
    };
    // The size is cut to the screen first, and a position from which the window would still stick
    // out becomes 0 rather than being moved just far enough. In TooWide the width aw + 200 becomes
    // aw, and as 10 + aw is too far, x becomes 0. In PastTheBottom, ah - 50 + 100 is 50 too low,
    // so y becomes 0 and not ah - 100. Each axis is treated by itself, and a window that ends
    // exactly at the edge stays where it is.
    const Case kCases[] = {
        {"Fits", "30", "40", "200", "150", {30, 40}, {200, 150}},
        {"TooWide", "10", "20", number(aw + 200), "100", {0, 20}, {aw, 100}},
        {"TooHigh", "10", "20", "100", number(ah + 1), {10, 0}, {100, ah}},
        {"NegativeX", "-50", "20", "100", "100", {0, 20}, {100, 100}},
        {"PastTheBottom", "10", number(ah - 50), "100", "100", {10, 0}, {100, 100}},
        {"ExactlyFits",
         number(aw - 100),
         number(ah - 100),
         "100",
         "100",
         {aw - 100, ah - 100},
         {100, 100}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        store(c.name, c.x.c_str(), c.y.c_str(), c.width.c_str(), c.height.c_str());
        QWidget widget;
        widget.setObjectName(c.name);
        EXPECT_EQ(OvErrC_ok, OvMainWindowQt::restore_geometry(&widget));
        EXPECT_EQ(c.position, widget.pos());
        EXPECT_EQ(c.size, widget.size());
    }
}

TEST_F(WindowGeometry, IncompleteOrUnreadableValuesApplyAsStored)
{
    struct Case {
        const char* name;
        const char* x;
        const char* y;
        const char* width;
        const char* height;
        bool applied;
        QPoint position;
        QSize size;
    };
    // Position and size differ from the stored values in every case, so a window that was left
    // alone can be told from one that was changed.
    const QPoint before(5, 6);
    const QSize beforeSize(222, 111);
    // A width that is absent, empty or negative, or an absent height, leaves the window as it was,
    // and the call still reports success. Letters count as 0, which is not negative, so that width
    // is applied. Without a position the size is still applied and the window goes to 0, 0.
    const Case kCases[] = {
        {"NoWidth", "30", "40", nullptr, "150", false, before, beforeSize},
        {"NoHeight", "30", "40", "200", nullptr, false, before, beforeSize},
        {"EmptyWidth", "30", "40", "", "150", false, before, beforeSize},
        {"NegativeWidth", "30", "40", "-5", "150", false, before, beforeSize},
        {"LetterWidth", "30", "40", "abc", "150", true, {30, 40}, {0, 150}},
        {"NoPosition", nullptr, nullptr, "200", "150", true, {0, 0}, {200, 150}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        store(c.name, c.x, c.y, c.width, c.height);
        QWidget widget;
        widget.setObjectName(c.name);
        widget.resize(beforeSize);
        widget.move(before);
        EXPECT_EQ(OvErrC_ok, OvMainWindowQt::restore_geometry(&widget));
        EXPECT_EQ(c.position, widget.pos());
        EXPECT_EQ(c.size, widget.size());
    }
}

TEST_F(WindowGeometry, StoredMaxOpensMaximisedWithoutApplyingTheSize)
{
    store("Big", "30", "40", "200", "150", "1");
    QWidget widget;
    widget.setObjectName("Big");
    widget.resize(222, 111);
    ASSERT_EQ(OvErrC_ok, OvMainWindowQt::restore_geometry(&widget));
    // Tests the one flag only, as a window state can combine several.
    EXPECT_TRUE(widget.windowState() & Qt::WindowMaximized);
    // The size set before the call stays; the stored 200 by 150 is not used.
    EXPECT_EQ(QSize(222, 111), widget.size());
}

TEST_F(WindowGeometry, UnnamedWindowKeysByItsClassName)
{
    OvMainWindowQt window;
    QWidget plain;
    EXPECT_EQ("OvMainWindowQt", OvMainWindowQt::settings_name(&window));
    EXPECT_EQ("QWidget", OvMainWindowQt::settings_name(&plain));
    window.resize(300, 200);
    ASSERT_EQ(OvErrC_ok, OvMainWindowQt::save_geometry(&window));
    EXPECT_EQ("300", get("OvMainWindowQt.width"));
    // An empty object name must not end up as the front part of the key, which would make every
    // unnamed window share ".width".
    EXPECT_EQ("", get(".width"));
}

TEST_F(WindowGeometry, FailingStoreIsShownAndTheWindowStillCloses)
{
    break_store();
    OvMainWindowQt window;
    window.setObjectName("Main");
    ASSERT_EQ(OvErrC_ok, window.show());
    window.close();
    EXPECT_FALSE(window.isVisible());
    // front() on an empty list is undefined, so the test has to stop here if no error was shown.
    ASSERT_FALSE(shown_errors().empty());
    // Closing stores .x before the other keys, so the first error names Main.x. The text joins the
    // store's own message with what was being done at the time.
    EXPECT_EQ("No user config file set.\nwhile storing Main.x",
              shown_errors().front().get_details(OvErrAspect_Details));
    EXPECT_NE(std::string::npos, shown_errors().front().get_location().find("ovmainwindowqt.cpp"));
}

TEST_F(WindowGeometry, DumpNamesTheClass)
{
    OvMainWindowQt window;
    std::ostringstream out;
    window.dump(out, 2);
    out << window;
    // Each indent level is four spaces, so level 2 gives eight, while the stream operator starts
    // at level 0.
    EXPECT_EQ("        OvMainWindowQt\nOvMainWindowQt\n", out.str());
    EXPECT_TRUE(OvMainWindowQt(window) == window);
}

TEST(WindowActions, DisableAddsTheReasonOnceAndEnableCutsAtTheFirstMarker)
{
    // The marker stands between the original tip and the reason. Finding it tells that a reason is
    // already there, and it is also where enabling cuts the tip.
    const std::string marker = OvMainWindowQt::kUnavailableMarker;
    struct Case {
        const char* name;
        std::string toolTip; // empty: the action's text stands in
        std::string statusTip;
        std::vector<std::string> reasons; // disabled with each in turn
        std::string disabledToolTip;
        std::string disabledStatusTip;
        std::string enabledToolTip;
        std::string enabledStatusTip;
    };
    const std::string tip = "Delete the selected account";
    const std::string reason = "The account must have no transactions.";
    // In FirstReasonKept the second call finds the marker and adds nothing, so "first" stays. In
    // NoToolTip the action's text "Delete" becomes the front part of the tool tip. In TwoMarkers
    // everything from the first marker on goes, which leaves "a".
    const Case kCases[] = {
        {"BothTips", tip, tip, {reason}, tip + marker + reason, tip + marker + reason, tip, tip},
        {"FirstReasonKept",
         tip,
         tip,
         {"first", "second"},
         tip + marker + "first",
         tip + marker + "first",
         tip,
         tip},
        {"NoToolTip",
         "",
         "Status",
         {"why"},
         "Delete" + marker + "why",
         "Status" + marker + "why",
         "Delete",
         "Status"},
        {"NoMarker", tip, tip, {}, tip, tip, tip, tip},
        {"TwoMarkers",
         "a" + marker + "b" + marker + "c",
         "s",
         {},
         "a" + marker + "b" + marker + "c",
         "s",
         "a",
         "s"},
    };
    OvMainWindowQt window;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QAction action(QStringLiteral("Delete"));
        if (!c.toolTip.empty())
            action.setToolTip(ov_to_qstring(c.toolTip));
        action.setStatusTip(ov_to_qstring(c.statusTip));
        // Without reasons the action is never disabled, yet enable_action() below still has to cut
        // a tip that already contains a marker.
        for (const std::string& why : c.reasons)
            window.disable_action(&action, why);
        EXPECT_EQ(c.disabledToolTip, ov_from_qstring(action.toolTip()));
        EXPECT_EQ(c.disabledStatusTip, ov_from_qstring(action.statusTip()));
        EXPECT_EQ(c.reasons.empty(), action.isEnabled());
        window.enable_action(&action);
        EXPECT_EQ(c.enabledToolTip, ov_from_qstring(action.toolTip()));
        EXPECT_EQ(c.enabledStatusTip, ov_from_qstring(action.statusTip()));
        EXPECT_TRUE(action.isEnabled());
    }
}

TEST(WindowActions, HideMakesActionsAndWidgetsInvisible)
{
    OvMainWindowQt window;
    QAction action(QStringLiteral("Go"));
    QWidget widget;
    // The widget is really shown first, since a new one is invisible anyway and the check below
    // would prove nothing.
    widget.setVisible(true);
    window.hide_action(&action);
    window.hide_widget(&widget);
    EXPECT_FALSE(action.isVisible());
    EXPECT_FALSE(widget.isVisible());
}

TEST(WindowCombo, FillEmitsNothingAndSelectsTheLastEqualValue)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> entries;
        int current;
        int index;
    };
    // The index is that of the last entry whose number equals the current one: 7 stands at 0 and
    // 2, so 2 is selected. Without a match the first entry is selected, and an empty list leaves
    // -1, Qt's index for no selection.
    const Case kCases[] = {
        {"Middle", {{1, "One"}, {2, "Two"}, {3, "Three"}}, 2, 1},
        {"LastEqualWins", {{7, "A"}, {8, "B"}, {7, "C"}}, 7, 2},
        {"NoneEqual", {{1, "One"}, {2, "Two"}}, 5, 0},
        {"Empty", {}, 1, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QComboBox combo;
        combo.addItem(QStringLiteral("old"), 99);
        combo.addItem(QStringLiteral("older"), 98);
        // Starting at index 1 with entries that must go means that both text and selection change
        // during the fill, so signals would come if they were not held back.
        combo.setCurrentIndex(1);
        int emitted = 0;
        QObject::connect(&combo, QOverload<int>::of(&QComboBox::currentIndexChanged),
                         [&emitted] { ++emitted; });
        QObject::connect(&combo, &QComboBox::currentTextChanged, [&emitted] { ++emitted; });
        EXPECT_EQ(OvErrC_ok, OvMainWindowQt::fill_combo(&combo, c.entries, c.current));
        EXPECT_EQ(0, emitted);
        // Has to stop on a mismatch, because the loop below uses the combo's count to index
        // c.entries.
        ASSERT_EQ(static_cast<int>(c.entries.size()), combo.count());
        EXPECT_EQ(c.index, combo.currentIndex());
        for (int i = 0; i < combo.count(); ++i) {
            EXPECT_EQ(c.entries[i].second, ov_from_qstring(combo.itemText(i)));
            EXPECT_EQ(c.entries[i].first, combo.itemData(i).toInt());
        }
    }
    // A null combo box is accepted and reported as success.
    EXPECT_EQ(OvErrC_ok, OvMainWindowQt::fill_combo(nullptr, {{1, "x"}}, 1));
}

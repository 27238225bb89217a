/*
 * Runs the base dialog with real buttons and checks its answers and how its geometry is kept under
 * a settings key. PlainDialog wraps one dialog and offers two ways to run it: run() answers it by
 * a press or closes its frame, and size_when_run() reads the size in effect while it is open. Both
 * queue their action before the blocking exec(). A stored size goes from the closing dialog to the
 * settings in memory, where the next dialog of that name finds it, and only later to the user
 * file. The tests therefore look at get() and file_text() separately.
 */
#include "ovdialogqt.h"
#include "ovmainwindowqt.h"
#include "ovtestdialogdriver.h"
#include "ovteststore.h"

#include <QDialogButtonBox>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvalin;

namespace {

const QString kTitle = QStringLiteral("Plain");
const char* const kClose = "<Close>"; // closed through the window frame

// A dialog with OK and Cancel, as a derived dialog builds one.
class PlainDialog
{
public:
    // A null name leaves the object name empty, which makes the dialog fall back to its class name
    // as the settings key.
    explicit PlainDialog(const char* name)
    {
        if (name)
            dialog.setObjectName(name);
        dialog.setWindowTitle(kTitle);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // The layout belongs to the dialog and makes the button box the dialog's child, so neither
        // is deleted by hand.
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(buttons);
        // The button box only emits signals; without these two connections a press would not end
        // exec().
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    }

    // Runs the dialog and answers it with one press, or closes it through its frame.
    int run(const char* press)
    {
        // Compared as a string, since two equal literals need not share one address.
        if (std::string(press) == kClose) {
            // Context of the timer: when it goes out of scope, a call that has not run yet is
            // dropped.
            QObject scope;
            QTimer::singleShot(0, &scope, [this] { dialog.close(); });
            return dialog.exec();
        }
        OvTestDialogDriver driver;
        driver.arm(kTitle, {QLatin1String(press)});
        return dialog.exec();
    }

    // The size the dialog is run with; it is accepted at once.
    QSize size_when_run()
    {
        QSize shown;
        QObject scope;
        // The size is read inside the dialog's own event loop, because exec() applies the stored
        // geometry and the size before it may differ.
        QTimer::singleShot(0, &scope, [&] {
            shown = dialog.size();
            dialog.accept();
        });
        EXPECT_EQ(1, dialog.exec());
        return shown;
    }

    // Public, so that tests can resize, show or hide it without going through the two run methods.
    OvDialogQt dialog;
};

using DialogBase = OvSettingsFixture;

} // namespace

TEST_F(DialogBase, ExecAnswersOneOnlyWhenAccepted)
{
    struct Case {
        const char* press;
        int answer;
    };
    // Escape and the window frame both count as a refusal, so they answer 0 like Cancel.
    const Case kCases[] = {{"OK", 1}, {"Cancel", 0}, {OvTestDialogDriver::kEscape, 0}, {kClose, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.press);
        PlainDialog plain("Plain");
        EXPECT_EQ(c.answer, plain.run(c.press));
        EXPECT_FALSE(plain.dialog.isVisible());
    }
}

TEST_F(DialogBase, FirstCloseStoresTheGeometryUnderTheObjectName)
{
    PlainDialog plain("Plain");
    plain.dialog.resize(320, 240);
    EXPECT_EQ(0, plain.run(kClose));
    // The position is up to the window system, so it only has to be present; the size was set
    // above and is checked exactly.
    for (const char* suffix : {".x", ".y", ".width", ".height"})
        EXPECT_NE("", get(std::string("Plain") + suffix)) << suffix;
    EXPECT_EQ("320", get("Plain.width"));
    EXPECT_EQ("240", get("Plain.height"));
    // Not maximised: a missing ".max" already reads as not maximised.
    EXPECT_EQ(std::string::npos, file_text().find("Plain.max"));
}

// A dialog closes before the window behind it is drawn again: the geometry it leaves is in
// effect at once and reaches the user file once the application has the time.
TEST_F(DialogBase, ClosedDialogsGeometryHoldsAtOnceAndIsWrittenLater)
{
    struct Case {
        const char* name;
        const char* press;
    };
    // Each case has a name of its own, so the second does not start from the geometry the first
    // one stored.
    const Case kCases[] = {{"Accepted", "OK"}, {"Closed", kClose}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        // Taken before the dialog runs, to show below that closing it has not touched the file
        // yet.
        const std::string before = file_text();
        PlainDialog plain(c.name);
        plain.dialog.resize(320, 240);
        plain.run(c.press);
        EXPECT_EQ("320", get(name + ".width"));
        EXPECT_EQ(before, file_text());
        EXPECT_TRUE(OvMainWindowQt::is_settings_write_pending());
        // A second dialog of the same name gets 320 by 240 while the file still lacks it, so the
        // size comes from memory.
        EXPECT_EQ(QSize(320, 240), PlainDialog(c.name).size_when_run());
        // Forces the delayed write; afterwards the file holds lines such as
        // "System=Accepted.width=320".
        OvMainWindowQt::write_pending_settings();
        EXPECT_FALSE(OvMainWindowQt::is_settings_write_pending());
        EXPECT_NE(std::string::npos, file_text().find("System=" + name + ".width=320\n"));
        EXPECT_NE(std::string::npos, file_text().find("System=" + name + ".height=240\n"));
    }
}

TEST_F(DialogBase, ExecRestoresTheStoredGeometry)
{
    ASSERT_EQ(OvErrC_ok, set("Plain.x", "30"));
    ASSERT_EQ(OvErrC_ok, set("Plain.y", "40"));
    ASSERT_EQ(OvErrC_ok, set("Plain.width", "310"));
    ASSERT_EQ(OvErrC_ok, set("Plain.height", "210"));
    // Taken after the four settings, so the comparison at the end sees only what the run itself
    // wrote.
    const std::string before = file_text();
    EXPECT_EQ(QSize(310, 210), PlainDialog("Plain").size_when_run());
    EXPECT_EQ(before, file_text());
}

TEST_F(DialogBase, ShowRestoresWithoutBlockingAndHideStores)
{
    ASSERT_EQ(OvErrC_ok, set("Plain.width", "333"));
    ASSERT_EQ(OvErrC_ok, set("Plain.height", "222"));
    PlainDialog plain("Plain");
    // Returns an error code and comes back with the dialog still open, unlike exec(), so the test
    // can go on to resize it.
    ASSERT_EQ(OvErrC_ok, plain.dialog.show());
    EXPECT_TRUE(plain.dialog.isVisible());
    EXPECT_EQ(QSize(333, 222), plain.dialog.size());
    plain.dialog.resize(350, 250);
    // Hiding stores as closing does: the width read back is 350, not the 333 restored by show().
    plain.dialog.hide();
    EXPECT_EQ("350", get("Plain.width"));
}

TEST_F(DialogBase, UnnamedDialogKeysByItsClassName)
{
    PlainDialog plain(nullptr);
    plain.dialog.resize(300, 200);
    EXPECT_EQ(1, plain.run("OK"));
    EXPECT_EQ("300", get("OvDialogQt.width"));
    // The empty object name must not become a key of its own, which would start with the dot.
    EXPECT_EQ("", get(".width"));
}

TEST_F(DialogBase, FailingStoreIsTracedAndShownNeverThrown)
{
    struct Case {
        const char* name;
        int action;
    };
    const Case kCases[] = {{"Returned", OvErrAction_Return}, {"Thrown", OvErrAction_Throw}};
    break_store();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Handler and error object are emptied for each case, so that the count of one below
        // belongs to this run alone.
        m_handler.clear();
        m_error->clear();
        m_error->set_action(c.action, OvErrSeverity_Warning);
        PlainDialog plain("Plain");
        // Neither of the possible answers, so a run that threw could not pass for an accepted one.
        int answer = -1;
        EXPECT_NO_THROW(answer = plain.run("OK"));
        EXPECT_EQ(1, answer);
        // The geometry has several values, yet a failing store shows one error for the whole
        // close.
        ASSERT_EQ(1u, shown_errors().size());
        // rfind() from position 0 can match only at the start, so this asks whether the text
        // begins with the phrase.
        EXPECT_EQ(0u, shown_errors()[0]
                          .get_details(OvErrAspect_Details)
                          .rfind("No user config file set.", 0));
        // Both names in the location show that the error was traced from the settings code up
        // through the dialog.
        EXPECT_NE(std::string::npos, shown_errors()[0].get_location().find("ovmainwindowqt.cpp"));
        EXPECT_NE(std::string::npos, shown_errors()[0].get_location().find("ovdialogqt.cpp"));
    }
}

TEST(DialogBaseDump, NamesTheClassAtItsIndent)
{
    OvDialogQt dialog;
    std::ostringstream out;
    // Level 1 indents by four blanks; the stream operator below prints at level 0.
    dialog.dump(out, 1);
    out << dialog;
    EXPECT_EQ("    OvDialogQt\nOvDialogQt\n", out.str());
    OvDialogQt copy(dialog);
    EXPECT_TRUE(copy == dialog);
    EXPECT_EQ(dialog.parentWidget(), copy.parentWidget());
}

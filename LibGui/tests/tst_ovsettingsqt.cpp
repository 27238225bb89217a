/*
 * Drives the preferences dialog through its own event loop against a settings store, and reads
 * back the stored values, the file text and the errors shown. A test builds the dialog, lets a
 * zero-delay timer act on it once run() has started, and checks what remains after it returns.
 * Pages that log their load and apply calls in one shared vector show the order: the pages load,
 * OK writes the entries, then the pages apply until one fails. The Help button is tested
 * differently, in a child process that starts a shell script as its help viewer.
 */
#include "overrfunctions.h"
#include "ovmainwindowqt.h"
#include "ovsettingsformqt.h"
#include "ovsettingsqt.h"
#include "ovteststore.h"
#include "textutils.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace Orvalin;

namespace {

// A page that records its calls and fails to apply when told to, with a warning raised as the
// settings store raises its own.
class RecordingPage : public OvSettingsFormQt
{
public:
    // Keeps a reference to calls, so the vector must outlive the page. The tests declare it before
    // the dialog, and several pages can share it to give one combined order.
    RecordingPage(std::string name, std::vector<std::string>& calls, bool failApply = false)
        : m_name(std::move(name)), m_calls(calls), m_failApply(failApply)
    {
    }

    int load() override
    {
        m_calls.push_back("load " + m_name);
        return OvErrC_ok;
    }
    int apply() override
    {
        m_calls.push_back("apply " + m_name);
        // Whether the warning comes back as a value or as an exception depends on the action set
        // on the error object.
        if (m_failApply)
            return ov_err_warning(OvErrC_InvalidValue, OV_HERE, "The page %s is wrong.",
                                  m_name.c_str());
        return OvErrC_ok;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_calls;
    bool m_failApply;
};

class SettingsDialog : public OvSettingsFixture
{
protected:
    static QDialogButtonBox* buttons(OvSettingsQt& settings)
    {
        return settings.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    }
    static void press(OvSettingsQt& settings, QDialogButtonBox::StandardButton which)
    {
        buttons(settings)->button(which)->click();
    }
    static QList<QLineEdit*> fields(OvSettingsQt& settings)
    {
        return settings.findChild<QWidget*>(QStringLiteral("form"))->findChildren<QLineEdit*>();
    }

    // Runs the dialog and, once it shows, acts on it; answers whether the dialog was still open
    // afterwards, and then cancels it.
    static bool run_acting(OvSettingsQt& settings, const std::function<void()>& act)
    {
        // The timer fires in the event loop that run() enters, since run() blocks until the dialog
        // is closed. With scope as its context, the timer dies with this function if run() returns
        // before the timer could fire, so the callback cannot touch variables that are gone.
        bool open = false;
        QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            act();
            // Read before the cancel below, because a closed dialog would tell nothing about what
            // act did. A dialog that is left open would keep run() from returning.
            open = settings.isVisible();
            if (open)
                press(settings, QDialogButtonBox::Cancel);
        });
        EXPECT_EQ(OvErrC_ok, settings.run());
        return open;
    }

    // The dialog's geometry is stored on its first close; later closes at the same place write
    // nothing.
    void store_geometry_once()
    {
        OvSettingsQt settings;
        run_acting(settings, [&] { press(settings, QDialogButtonBox::Cancel); });
        ASSERT_NE("", get("OvSettingsQt.width"));
        // Flushes the stored geometry to the file, so that text read afterwards already holds it.
        OvMainWindowQt::write_pending_settings();
    }
};

} // namespace

TEST_F(SettingsDialog, IsBuiltAsPreferencesWithAnEmptySettingsTab)
{
    OvSettingsQt settings;
    EXPECT_EQ(QStringLiteral("Preferences"), settings.windowTitle());
    EXPECT_EQ(QSize(432, 327), settings.size());
    auto* tabs = settings.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    ASSERT_NE(nullptr, tabs);
    ASSERT_EQ(1, tabs->count());
    EXPECT_EQ(QStringLiteral("Settings"), tabs->tabText(0));
    EXPECT_EQ(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
              buttons(settings)->standardButtons());
    // Set twice on purpose: the second call must not add another Help button, so the count below
    // is 3 and not 4.
    settings.set_help_page("fin_settings.html");
    settings.set_help_page("fin_settings.html");
    EXPECT_EQ(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
              buttons(settings)->standardButtons());
    EXPECT_EQ(3, buttons(settings)->buttons().size());
}

TEST_F(SettingsDialog, FieldsShowTheStoredValuesInTheOrderAdded)
{
    ASSERT_EQ(OvErrC_ok, set("dir", "/data"));
    OvSettingsQt settings;
    settings.add_setting("dir", "Data_directory", 0, 0);
    settings.add_setting("none", "Nothing", 0, 0);
    ASSERT_EQ(OvErrC_ok, settings.build_form());
    const QList<QLineEdit*> shown = fields(settings);
    ASSERT_EQ(2, shown.size());
    EXPECT_EQ(QStringLiteral("/data"), shown[0]->text());
    EXPECT_EQ(QString(), shown[1]->text());
}

// Tab 0 is the built-in Settings tab and pages follow it. With a page but no entries, tab 0 is
// hidden and the dialog opens on index 1; with neither, tab 0 stays visible, since hiding it would
// leave no tab at all.
TEST_F(SettingsDialog, OpensOnTheFirstTabThatHoldsSettings)
{
    struct Case {
        const char* name;
        bool entry;
        bool page;
        bool settingsTabShown;
        int current;
    };
    const Case kCases[] = {{"EntriesAndPage", true, true, true, 0},
                           {"PageOnly", false, true, false, 1},
                           {"EntriesOnly", true, false, true, 0},
                           {"Nothing", false, false, true, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        OvSettingsQt settings;
        if (c.entry)
            settings.add_setting("alpha", "Alpha", 0, 0);
        if (c.page)
            settings.add_page(new RecordingPage("one", calls), "File Settings");
        ASSERT_EQ(OvErrC_ok, settings.build_form());
        auto* tabs = settings.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
        EXPECT_EQ(c.settingsTabShown, tabs->isTabVisible(0));
        EXPECT_EQ(c.current, tabs->currentIndex());
    }
}

TEST_F(SettingsDialog, CancelWritesNothing)
{
    ASSERT_EQ(OvErrC_ok, set("alpha", "old"));
    std::vector<std::string> calls;
    OvSettingsQt settings;
    settings.add_setting("alpha", "Alpha", 0, 0);
    settings.add_page(new RecordingPage("one", calls), "Page");
    run_acting(settings, [&] {
        fields(settings)[0]->setText(QStringLiteral("new"));
        press(settings, QDialogButtonBox::Cancel);
    });
    EXPECT_EQ("old", get("alpha"));
    EXPECT_NE(std::string::npos, file_text().find("System=alpha=old\n"));
    EXPECT_EQ(std::string::npos, file_text().find("new"));
    EXPECT_EQ(std::vector<std::string>{"load one"}, calls);
}

TEST_F(SettingsDialog, OkWithoutChangesLeavesTheFileAsItWas)
{
    ASSERT_EQ(OvErrC_ok, set("alpha", "old"));
    // The first close writes the geometry, which would alter the file by itself, so that write is
    // done before the text is taken for comparison.
    store_geometry_once();
    const std::string before = file_text();
    std::vector<std::string> calls;
    OvSettingsQt settings;
    settings.add_setting("alpha", "Alpha", 0, 0);
    settings.add_page(new RecordingPage("one", calls), "Page");
    EXPECT_FALSE(run_acting(settings, [&] { press(settings, QDialogButtonBox::Ok); }));
    EXPECT_EQ(before, file_text());
    EXPECT_EQ((std::vector<std::string>{"load one", "apply one"}), calls);
}

// Two keys under one label are edited together: typing in the first field stores the text under
// first and second, while other, with its own label, keeps its empty value.
TEST_F(SettingsDialog, EntriesWithOneLabelBothTakeAChange)
{
    OvSettingsQt settings;
    settings.add_setting("first", "Shared", 0, 0);
    settings.add_setting("second", "Shared", 0, 0);
    settings.add_setting("other", "Other", 0, 0);
    EXPECT_FALSE(run_acting(settings, [&] {
        fields(settings)[0]->setText(QStringLiteral("typed"));
        press(settings, QDialogButtonBox::Ok);
    }));
    EXPECT_EQ("typed", get("first"));
    EXPECT_EQ("typed", get("second"));
    EXPECT_EQ("", get("other"));
}

// Values 1 and 7 load as checked, 0 and empty as unchecked. After one click the box writes 1 when
// checked and an empty string when not, so 7 ends as empty and 0 as 1.
TEST_F(SettingsDialog, CheckBoxEntryStoresOneOrEmpty)
{
    struct Case {
        const char* stored;
        bool checked;
        const char* afterToggle;
    };
    const Case kCases[] = {{"1", true, ""}, {"", false, "1"}, {"0", false, "1"}, {"7", true, ""}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(OvErrC_ok, set("flag", c.stored));
        OvSettingsQt settings;
        settings.add_setting("flag", "Flag", OvSettingEntry::kCheckBox, 0);
        EXPECT_FALSE(run_acting(settings, [&] {
            QList<QCheckBox*> boxes = settings.findChildren<QCheckBox*>();
            // A failing assertion returns from this lambda only. The dialog is then still open,
            // and run_acting cancels it.
            ASSERT_EQ(1, boxes.size());
            EXPECT_EQ(c.checked, boxes[0]->isChecked());
            boxes[0]->click();
            press(settings, QDialogButtonBox::Ok);
        }));
        EXPECT_EQ(c.afterToggle, get("flag"));
    }
}

// OK writes the entries, applies page one, then page two, and stops there, so page three has no
// apply call. What went before is not rolled back: alpha is already new. Both ways an error can
// travel, as a return value or as an exception, must end the same.
TEST_F(SettingsDialog, FailingSecondPageLeavesTheFirstAppliedAndTheDialogOpen)
{
    struct Case {
        const char* name;
        int action;
    };
    const Case kCases[] = {{"Returned", OvErrAction_Return}, {"Thrown", OvErrAction_Throw}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_handler.clear();
        m_error->set_action(c.action, OvErrSeverity_Warning);
        std::vector<std::string> calls;
        OvSettingsQt settings;
        settings.add_setting("alpha", "Alpha", 0, 0);
        settings.add_page(new RecordingPage("one", calls), "One");
        settings.add_page(new RecordingPage("two", calls, true), "Two");
        settings.add_page(new RecordingPage("three", calls), "Three");
        bool openAfterOk = false;
        run_acting(settings, [&] {
            fields(settings)[0]->setText(QStringLiteral("new"));
            // The exception must be caught inside the dialog's slot, because Qt does not support
            // exceptions that pass through its event handling.
            EXPECT_NO_THROW(press(settings, QDialogButtonBox::Ok));
            openAfterOk = settings.isVisible();
        });
        // Back to returning errors before the checks, so that later calls such as get() do not
        // throw.
        m_error->set_action(OvErrAction_Return, OvErrSeverity_Warning);
        EXPECT_TRUE(openAfterOk);
        EXPECT_EQ("new", get("alpha"));
        EXPECT_EQ((std::vector<std::string>{"load one", "load two", "load three", "apply one",
                                            "apply two"}),
                  calls);
        ASSERT_EQ(1u, shown_errors().size());
        EXPECT_EQ("The page two is wrong.", shown_errors()[0].get_details(OvErrAspect_Details));
        EXPECT_NE(std::string::npos, shown_errors()[0].get_location().find("ovsettingsqt.cpp"));
    }
}

TEST_F(SettingsDialog, FailingWriteStopsOkBeforeThePages)
{
    std::vector<std::string> calls;
    OvSettingsQt settings;
    settings.add_setting("alpha", "Alpha", 0, 0);
    settings.add_page(new RecordingPage("one", calls), "One");
    const bool open = run_acting(settings, [&] {
        fields(settings)[0]->setText(QStringLiteral("new"));
        // Broken only after the form was loaded, so the failure comes from the write that OK
        // starts, not from load.
        break_store();
        press(settings, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(open);
    EXPECT_EQ(std::vector<std::string>{"load one"}, calls);
    ASSERT_FALSE(shown_errors().empty());
    EXPECT_EQ(0u,
              shown_errors()[0].get_details(OvErrAspect_Details).find("No user config file set."));
}

TEST_F(SettingsDialog, FailingLoadIsAnsweredWithoutShowingTheDialog)
{
    class FailingLoad : public OvSettingsFormQt
    {
    public:
        int load() override { return ov_err_warning(OvErrC_InvalidValue, OV_HERE, "Cannot load."); }
    };
    OvSettingsQt settings;
    settings.add_page(new FailingLoad, "Bad");
    // Cancels a dialog that shows by mistake, so the test cannot hang.
    bool shown = false;
    QObject scope;
    // run() is expected to return before its event loop starts, so the callback should not fire;
    // scope is destroyed before settings and takes the timer with it.
    QTimer::singleShot(0, &scope, [&] {
        shown = settings.isVisible();
        settings.reject();
    });
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_InvalidValue, OvErrSeverity_Warning), settings.run());
    EXPECT_FALSE(shown);
    // An empty width shows that no close handling ran, as that would have stored the geometry.
    EXPECT_EQ("", get("OvSettingsQt.width"));
}

// The page is dumped as OvSettingsFormQt although it is a RecordingPage, which has no dump of its
// own. The tab title does not appear.
TEST_F(SettingsDialog, DumpListsThePagesThenTheBase)
{
    std::vector<std::string> calls;
    OvSettingsQt settings;
    settings.add_page(new RecordingPage("one", calls), "One");
    std::ostringstream out;
    out << settings;
    EXPECT_EQ("OvSettingsQt\n form[0]\n    OvSettingsFormQt\n Base Class\n    OvDialogQt\n",
              out.str());
    std::ostringstream page;
    page << OvSettingsFormQt();
    EXPECT_EQ("OvSettingsFormQt\n", page.str());
}

namespace {

// A copy of the help program beside a stand-in viewer, which records its start and every
// command it is sent.
class SettingsHelp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(path("bin")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(OV_TEST_SETTINGS_HELP), path("bin/prog")));
        // The script uses just shell built-ins, because run() cuts PATH down to this bin
        // directory. Both files are opened for appending, so a second start or command would show
        // as another line. %1 becomes the temporary directory; arg() leaves %s alone.
        const QString viewer = QStringLiteral("#!/bin/sh\n"
                                              "echo started >> \"%1/starts\"\n"
                                              "while IFS= read -r line; do\n"
                                              "  printf '%s\\n' \"$line\" >> \"%1/commands\"\n"
                                              "done\n")
                                   .arg(m_dir.path());
        write(QStringLiteral("bin/assistant"), viewer.toUtf8());
        QFile(path("bin/assistant"))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(QStringLiteral("bin/prog.qhc"), "collection");
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& content)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    std::string read(const QString& name) const
    {
        QFile file(path(name));
        // A file that does not exist reads as empty, which is how the tests see that the viewer
        // was not started.
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    void run(const QString& page)
    {
        QProcess child;
        // Home, configuration and data are redirected into the temporary directory, so that the
        // child's settings stay apart from the user's.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("PATH"), path(QStringLiteral("bin")));
        child.setProcessEnvironment(env);
        child.start(path(QStringLiteral("bin/prog")), {page});
        // The limit is 60000 ms, one minute; a child that hangs fails the test instead of blocking
        // it.
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(0, child.exitCode()) << child.readAllStandardError().toStdString();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SettingsHelp, HelpShowsThePageSetForTheDialog)
{
    run(QStringLiteral("fin_settings.html"));
    EXPECT_EQ("started\n", read(QStringLiteral("starts")));
    EXPECT_EQ("setSource qthelp://orvalin.prog/doc/fin_settings.html\n",
              read(QStringLiteral("commands")));
}

TEST_F(SettingsHelp, HelpWithAnEmptyPageDoesNothing)
{
    run(QString());
    EXPECT_EQ("", read(QStringLiteral("starts")));
    EXPECT_EQ("", read(QStringLiteral("commands")));
}

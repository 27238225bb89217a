/*
 * Tests the GUI fixture in two ways: as the base of ordinary tests, and run by hand through
 * FixtureRun, so that a test can look at the process before set-up and after tear-down. Two tests
 * cover the directories, the environment and the application name. The other two raise errors, run
 * the handlers of m_error and check what was recorded and whether the event loop ended.
 */
#include "ovdirs.h"
#include "overrfunctions.h"
#include "overror.h"
#include "ovtestdialogdriver.h"
#include "ovtestguifixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

using namespace Orvalin;

namespace {

using GuiFixture = OvGuiFixture;

// The fixture run by hand, as the test runner runs it around one test.
class FixtureRun : public OvGuiFixture
{
public:
    // Test classes leave this pure virtual; without a body here a FixtureRun could not be created
    // as a plain object.
    void TestBody() override {}
    void set_up() { SetUp(); }
    void tear_down() { TearDown(); }
    using OvGuiFixture::documents_dir;
    using OvGuiFixture::path;
};

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

TEST_F(GuiFixture, GivesTheHomeDataConfigurationAndDocumentsDirectoriesMade)
{
    struct Case {
        const char* variable;
        const char* dir;
    };
    const Case kCases[] = {
        {"HOME", "home"}, {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.variable);
        EXPECT_EQ(qgetenv(c.variable).toStdString(), path(c.dir));
        EXPECT_TRUE(QFileInfo(qt(path(c.dir))).isDir());
    }
    EXPECT_EQ(documents_dir(), ov_get_documents_dir());
    EXPECT_TRUE(QFileInfo(qt(documents_dir())).isDir());
    EXPECT_TRUE(QDir(qt(documents_dir())).isEmpty());
    // The toolkit's own settings, which its file dialog keeps, land in the fresh configuration.
    const QSettings settings(QStringLiteral("QtProject"), QStringLiteral("OrvalinTest"));
    // With a start position of 0, rfind can match at the very beginning only, so this tests that
    // the file name starts with the configuration directory.
    EXPECT_EQ(settings.fileName().toStdString().rfind(path("config"), 0), 0u);
}

TEST(GuiFixtureRun, EveryTestHasDirectoriesOfItsOwnAndTheOldOnesComeBack)
{
    // Both values are taken before the first set_up(), as the state that tear_down() has to bring
    // back.
    const QByteArray home = qgetenv("HOME");
    const QString name = QCoreApplication::applicationName();
    std::string first;
    {
        FixtureRun run;
        run.set_up();
        first = run.documents_dir();
        // A file left behind makes the directory non-empty, so tear_down() has to remove the
        // contents with it.
        QFile left(qt(first + "/left.ovf"));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        // The application name belongs to the whole process; changing it here shows that
        // tear_down() restores it even when a test has altered it.
        QCoreApplication::setApplicationName(QStringLiteral("Changed"));
        run.tear_down();
    }
    EXPECT_FALSE(QFileInfo::exists(qt(first)));
    EXPECT_EQ(qgetenv("HOME"), home);
    EXPECT_EQ(QCoreApplication::applicationName(), name);
    FixtureRun second;
    second.set_up();
    EXPECT_NE(second.documents_dir(), first);
    EXPECT_TRUE(QDir(qt(second.documents_dir())).isEmpty());
    second.tear_down();
}

// Nothing is armed: an error dialog would fail the test.
TEST_F(GuiFixture, ErrorsOfTheDelayedPassAreRecordedInsteadOfShown)
{
    return_on_all();
    OvTestDialogDriver driver;
    ov_err_warning(OvErrC_FileRead, OV_HERE, "Cannot read the file.");
    const int value = m_error->get_value();
    // Both passes return the error's value, but the one with true leaves the record empty and the
    // one with false adds the single entry.
    EXPECT_EQ(m_error->run_handlers(true), value);
    EXPECT_TRUE(shown_errors().empty());
    EXPECT_EQ(m_error->run_handlers(false), value);
    ASSERT_EQ(shown_errors().size(), 1u);
    EXPECT_EQ(shown_errors()[0].get_value(), value);
    EXPECT_EQ(shown_errors()[0].get_details(OvErrAspect_Details), "Cannot read the file.");
    EXPECT_TRUE(driver.seen().empty());
}

// As the error dialog's handler does, so the code under test takes the same way.
TEST_F(GuiFixture, ErrorsEndTheEventLoopAndWarningsLeaveItRunning)
{
    return_on_all();
    // The exit code of a loop that no handler ended. It has to differ from the error's value, or
    // the two outcomes could not be told apart.
    constexpr int kStillRunning = 77;
    struct Case {
        OvErrSeverity severity;
        bool ends;
    };
    const Case kCases[] = {{OvErrSeverity_Warning, false}, {OvErrSeverity_Error, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.severity);
        // The count at the end of the loop body is for one case, so entries of the case before
        // must go.
        m_handler.clear();
        ov_err_raise(OvErrC_FileRead, c.severity, OV_HERE, "Broken.");
        const int value = m_error->get_value();
        // Owns the timers, so none outlives its case.
        QObject scope;
        // The handlers run inside the event loop, from the first timer. The second timer is
        // started after they return and ends a loop that still runs with 77, which is what the
        // warning case gets; in the error case exec() returns the error's value.
        QTimer::singleShot(0, &scope, [&] {
            m_error->run_handlers(false);
            QTimer::singleShot(0, &scope, [] { QCoreApplication::exit(kStillRunning); });
        });
        EXPECT_EQ(QCoreApplication::exec(), c.ends ? value : kStillRunning);
        EXPECT_EQ(m_handler.errors().size(), 1u);
    }
}

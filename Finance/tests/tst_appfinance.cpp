/*
 * Tests the finance program from start to exit status, in two ways. FinanceProgram runs the built
 * executable as a child process in a temporary home and judges it by output, exit code and files.
 * AppFinanceRun and AppFinanceStart build the application object inside the test process on the
 * shared toolkit object, then call ov_finance_run. There a zero-interval timer carries the test's
 * step into the running event loop, while a dialog driver armed beforehand answers the boxes.
 * Order matters: files first, then the application, then settings that depend on its names, then
 * driver and timer, and the run last.
 */
#include "appfinance.h"
#include "financebuilddate.h"
#include "financedb.h"
#include "financemainqt.h"
#include "ovdbconstants.h"
#include "ovdbmanagerqt.h"
#include "ovdebug.h"
#include "ovdirs.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovparamcmdline.h"
#include "ovparamvaluegroup.h"
#include "ovqtapp.h"
#include "ovtestdatabase.h"
#include "ovtestdialogdriver.h"
#include "ovtestdiskstep.h"
#include "ovtestfilebytes.h"
#include "ovtestguifixture.h"
#include "ovtestparams.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

constexpr int kHangMs = 120000; // a program that has not ended by then never will
constexpr int kPollMs = 20;     // how often a running program's files are looked at

// The program's arguments as main receives them, the program's name first.
struct Args {
    explicit Args(const std::vector<std::string>& args) : m_texts({AppFinance::kApplication})
    {
        // The texts are complete before the first pointer is taken. Adding a string later could
        // move the others and leave m_argv pointing at freed memory.
        m_texts.insert(m_texts.end(), args.begin(), args.end());
        for (std::string& text : m_texts)
            m_argv.push_back(&text[0]);
        // The C convention ends argv with a null pointer. argc counts m_texts and so leaves this
        // entry out: one argument gives argc 2 and three pointers.
        m_argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(m_texts.size()); }
    char** argv() { return m_argv.data(); }

    std::vector<std::string> m_texts;
    // These point into m_texts, so they hold only while this object lives and its texts stay as
    // they are. That is why the tests keep Args as a local declared before the application.
    std::vector<char*> m_argv;
};

// Gives the line without its line break or surrounding blanks, and "<missing>" when the file
// cannot be opened for reading. Tests compare the result from before and after a run to see that a
// failed opening left the file's header line alone.
std::string first_line(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readLine().trimmed().toStdString();
}

// A finance file holding one account.
void make_finance_file(const std::string& path, const std::string& account)
{
    // A fatal assertion here returns from this helper alone; a caller that must stop with it wraps
    // the call in ASSERT_NO_FATAL_FAILURE. The database is closed before returning, because a file
    // still held by another database is refused as open elsewhere.
    FinanceDB db;
    ASSERT_EQ(OvErrC_ok, db.create(path, false, std::string(), false));
    Account* record = nullptr;
    ASSERT_EQ(OvErrC_ok, db.create_account(record));
    record->set_name(account);
    ASSERT_EQ(OvErrC_ok, db.save());
    ASSERT_EQ(OvErrC_ok, db.close());
}

// A file that is no finance file.
void make_damaged_file(const std::string& path)
{
    // The text lacks the "OvDatabase:" line that a finance file starts with. The file object
    // closes as the function returns, which flushes the text before a run reads it.
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a finance file\n");
}

// The program started as a process of its own, in a fresh home with its own data, configuration
// and documents directories.
class FinanceProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char* name : {"home", "data", "config"})
            ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path(name))));
        // Starting from the system's environment keeps what the child needs to run, such as its
        // search paths. The entries below then replace those that would lead it to the real user's
        // files.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QString::fromStdString(path("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(path("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(path("config")));
        // Qt's offscreen platform draws without a display, so the program can open its windows on
        // a machine that has no screen.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_child.setProcessEnvironment(env);
        m_child.setWorkingDirectory(QString::fromStdString(path("home")));
    }

    void TearDown() override
    {
        // A test may end while its program still runs, as the one on the default file does. The
        // child is killed and waited for here, so it no longer uses the temporary directory when
        // that is removed.
        if (m_child.state() != QProcess::NotRunning) {
            m_child.kill();
            m_child.waitForFinished(kHangMs);
        }
    }

    std::string path(const std::string& name) const
    {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }
    // Where the program is expected to put its default file: under Documents in the redirected
    // home, in a folder with the application's name. The parts come from the program's own
    // constants, so a renamed default needs no change here.
    std::string default_file() const
    {
        return path("home") + "/Documents/" + AppFinance::kApplication + "/" +
               AppFinance::kDefaultFile + FinanceDB::kExtension;
    }

    // Returns without waiting for the program. Use finish for its exit status, or wait_for_file
    // when the program is expected to keep running.
    void start(const QStringList& args) { m_child.start(QStringLiteral(OV_FINANCE_PROGRAM), args); }
    // The exit status, or -1 when the program crashed or did not end.
    int finish()
    {
        // A program that could not be started gives -1 too, since waitForFinished then returns
        // false. No real exit code is negative here, so a comparison with 0 fails in each of these
        // cases.
        if (!m_child.waitForFinished(kHangMs) || m_child.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_child.exitCode();
    }
    int run(const QStringList& args)
    {
        start(args);
        return finish();
    }
    // Reading takes the text out of the process's buffer, so a second call returns just what has
    // arrived since the first. Keep the result in a variable when it is needed twice.
    std::string out() { return m_child.readAllStandardOutput().toStdString(); }
    std::string err() { return m_child.readAllStandardError().toStdString(); }

    // Whether the file appeared while the program ran.
    bool wait_for_file(const std::string& file)
    {
        const QString name = QString::fromStdString(file);
        // The loop ends on the first of three events: the file exists, the program has ended, or
        // the deadline has passed. waitForFinished serves as the pause between looks and also
        // updates the child's state, which no event loop does here. The last look after the loop
        // counts a file written just before the program ended.
        QDeadlineTimer deadline(kHangMs);
        while (!QFileInfo::exists(name) && m_child.state() != QProcess::NotRunning &&
               !deadline.hasExpired())
            m_child.waitForFinished(kPollMs);
        return QFileInfo::exists(name);
    }

    // Members are destroyed in reverse order, so the process object goes before the directory it
    // works in. Keep this order.
    QTemporaryDir m_dir;
    QProcess m_child;
};

} // namespace

TEST_F(FinanceProgram, HelpListsTheFinanceFileAndTheDatabaseOptions)
{
    ASSERT_EQ(0, run({QStringLiteral("--help")})) << err();
    EXPECT_NE(out().find(ov_test_finance_usage(AppFinance::kApplication)), std::string::npos);
    // Asking for help must end before start-up creates the default file.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(default_file())));
}

TEST_F(FinanceProgram, VersionTellsTheReleaseAndExitsZero)
{
    ASSERT_EQ(0, run({QStringLiteral("--version")})) << err();
    // Position 0 demands that the output begin with the name and release; the same words further
    // down would not pass.
    EXPECT_EQ(
        0u, out().find(std::string(AppFinance::kApplication) + " " + AppFinance::kRelease + "\n"));
}

TEST_F(FinanceProgram, VersionShowsTheDayOfTheBuild)
{
    ASSERT_EQ(0, run({QStringLiteral("--version")})) << err();
    EXPECT_NE(std::string::npos, out().find(std::string("Build Date: ") + kOvBuildDate + "\n"))
        << out();
    // Checks the shape of the date, not that it is a real day. "1 Jan 2024" and "16 Dec 2025"
    // match, while "01 Jan 2024" does not, because the first digit must be 1 to 9. The anchors
    // refuse text before or after the date.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[1-9][0-9]? [A-Z][a-z]{2} [0-9]{4}\\z"))
                    .match(QLatin1String(kOvBuildDate))
                    .hasMatch())
        << kOvBuildDate;
}

TEST_F(FinanceProgram, TheBuildDatesItselfBySourceDateEpochAndRewritesOnlyANewDay)
{
    // The script writes into the test's directory, so the header that the build itself uses stays
    // untouched.
    const QString header = QString::fromStdString(path("financebuilddate.h"));
    // Runs the build's date script in CMake's script mode with the given seconds since 1970 and
    // returns the header as it then stands. The definition of OUTPUT has to come before -P, since
    // CMake passes on just the definitions that precede it.
    const auto date_it = [&](const char* epoch) {
        QProcess script;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QLatin1String(epoch));
        script.setProcessEnvironment(environment);
        script.start(QStringLiteral(OV_CMAKE_COMMAND),
                     {QStringLiteral("-DOUTPUT=") + header, QStringLiteral("-P"),
                      QStringLiteral(OV_BUILD_DATE_SCRIPT)});
        EXPECT_TRUE(script.waitForFinished(-1));
        EXPECT_EQ(0, script.exitCode()) << script.readAllStandardError().toStdString();
        return ov_test_read_file(header.toStdString());
    };
    // The first two are one second apart on either side of midnight UTC, so a script using a local
    // zone away from UTC would get one of them wrong. The second also shows a day below 10 without
    // a leading zero or blank.
    const struct {
        const char* epoch;
        const char* date;
    } cases[] = {
        {"1704067199", "31 Dec 2023"}, // a second before midnight, UTC
        {"1704067200", "1 Jan 2024"},
        {"1765843200", "16 Dec 2025"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.epoch);
        EXPECT_NE(std::string::npos,
                  date_it(c.epoch).find(std::string("kOvBuildDate[] = \"") + c.date + "\";"));
    }
    // The same day again: the header is left as it is, so nothing compiles again.
    const QDateTime written = QFileInfo(header).lastModified();
    // 1765850000 is 6800 seconds after the last case, 01:53:20 on the same UTC day. The epoch
    // differs but the date text does not, so the header's modification time must stay the same.
    EXPECT_NE(std::string::npos, date_it("1765850000").find("16 Dec 2025"));
    EXPECT_EQ(written, QFileInfo(header).lastModified());
}

TEST_F(FinanceProgram, WithoutArgumentsCreatesTheDefaultFileInTheDocuments)
{
    start({});
    ASSERT_TRUE(wait_for_file(default_file())) << err();
    // Having made the file, the program goes on running with its window instead of ending.
    // TearDown stops it.
    EXPECT_EQ(QProcess::Running, m_child.state()) << err();
    EXPECT_EQ("OvDatabase:7685", first_line(default_file()));
}

namespace {

// The entry point and the application object inside the test program, whose toolkit object is
// the program's own.
class AppFinanceRun : public OvGuiFixture
{
protected:
    void SetUp() override
    {
        OvGuiFixture::SetUp();
        // Qt allows one application object in a process, so the tests share the one the test
        // program made. The cast fails, and the test with it, when that object is not the
        // program's own class.
        m_qtApp = dynamic_cast<OvQtApp*>(qApp);
        ASSERT_NE(nullptr, m_qtApp);
    }

    void TearDown() override
    {
        // Windows closed by the run go now, while the settings still stand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OvGuiFixture::TearDown();
    }

    // The database windows of the process, in chain order: the file each holds, and " hidden"
    // for one not shown.
    static std::vector<std::string> windows(const AppFinance& app)
    {
        // An application without a main window gives an empty list, so a test can compare the
        // result without asking first. The walk begins at the head of the chain, whichever window
        // that is.
        std::vector<std::string> found;
        if (!app.get_main_window())
            return found;
        for (OvDBManagerQt* w = app.get_main_window()->first_window(); w; w = w->next_window())
            found.push_back(w->get_database()->get_complete_file() +
                            (w->isVisible() ? "" : " hidden"));
        return found;
    }

    // Runs step once inside the program's event loop, once the loop is the program's own (not
    // the processing start-up does before it, nor the loop of a box start-up shows before the
    // main window is up).
    static void in_program_loop(AppFinance& app, QTimer& timer, const std::function<void()>& step)
    {
        // A zero interval fires each time the loop has nothing else to do, so the step runs at the
        // first turn that passes the checks below. The application and the timer are captured by
        // reference and must outlive the run.
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&app, &timer, step] {
            const FinanceMainQt* main = app.get_main_window();
            // A loop level of 0 means that events are being processed outside a running loop, as
            // start-up does. A main window that exists but is not visible means that a box shown
            // by start-up runs the loop. In both cases the timer stays on and tries again.
            if (QThread::currentThread()->loopLevel() == 0 || (main && !main->isVisible()))
                return;
            // Stopped before the step, because a step may open a dialog whose own loop would fire
            // the timer again and run the step a second time inside itself.
            timer.stop();
            step();
        });
        timer.start();
    }
    // As in_program_loop, and then quits every window.
    static void in_event_loop(AppFinance& app, QTimer& timer, const std::function<void()>& step)
    {
        // A fatal assertion in a step returns from that step alone, so the quitting here still
        // follows and the run ends instead of hanging. Without a main window the loop is told to
        // exit directly.
        in_program_loop(app, timer, [&app, step] {
            step();
            if (FinanceMainQt* window = app.get_main_window())
                window->quit();
            else
                QCoreApplication::exit(0);
        });
    }

    // Borrowed from the toolkit's global pointer and not deleted here.
    OvQtApp* m_qtApp = nullptr;
};

// A stand-in application whose start hook is the test's.
class StartHookApp : public OvApplication
{
public:
    StartHookApp(Args& args, std::function<int()> hook)
        : OvApplication(args.argc(), args.argv(), AppFinance::kApplication, "", ".ovf", "1.0", "",
                        "", "", "", "", "", "", "", "", ""),
          m_hook(std::move(hook))
    {
    }
    // The unflagged way of invoking it, without values.
    int add_parameters(OvParam*, OvParamCmdLine* cmdLine, OvParamFile*, OvParamFile*) override
    {
        cmdLine->add_value_group(OvParamValueGroup("", "Start the program", ""));
        return OvErrC_ok;
    }
    // The hook's result goes to ov_finance_run as the result of start-up. A test can thus choose a
    // success, a returned failure or a thrown one without building the real application.
    int start() override { return m_hook(); }

private:
    std::function<int()> m_hook;
};

} // namespace

TEST(AppFinanceExitStatus, IsTheLowEightBitsOfAFailureAndNeverZeroForOne)
{
    struct Case {
        int value;
        int status;
    };
    // On POSIX systems a parent sees just the low eight bits of an exit status. 300034 is 1172 *
    // 256 + 2 and gives 2. 300032 and 200192 are multiples of 256, which would read as success, so
    // they give 1. 100001 is 390 * 256 + 161, which is 0xA1.
    const Case kCases[] = {
        {OvErrC_ok, 0}, {OvErrC_okShutdown, 0}, {300034, 2}, {300032, 1}, {200192, 1},
        {100001, 0xA1}, {499999, 499999 % 256},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.status, ov_finance_exit_status(c.value));
    }
}

TEST_F(AppFinanceRun, StartUpFailureThrownOrAnsweredGivesItsExitStatus)
{
    constexpr int kCodeLowBitsTwo = 34;  // severity 3: 300034, whose low eight bits are 2
    constexpr int kCodeLowBitsZero = 32; // severity 3: 300032, whose low eight bits are 0
    {
        Args args({});
        StartHookApp app(args, [] {
            return ov_err_error(kCodeLowBitsTwo, OV_HERE, "The supplied file name is invalid.");
        });
        EXPECT_EQ(2, ov_finance_run(app));
        EXPECT_NE(std::string::npos, ov_err_get_location().find("appfinance.cpp:"));
    }
    {
        Args args({});
        StartHookApp app(args, [] {
            // With this action ov_err_error comes back to the hook with its value, so the failure
            // reaches the entry point as start's result. Code 32 at severity 3 is 300032, whose
            // low eight bits are 0, and the status becomes 1.
            OvError::instance()->set_action(OvErrAction_Return, kOvErrAllSeverities);
            return ov_err_error(kCodeLowBitsZero, OV_HERE, "Failed.");
        });
        EXPECT_EQ(1, ov_finance_run(app));
    }
}

TEST_F(AppFinanceRun, SuccessExitsZeroAndReleasesTheDebugLog)
{
    // Creates the debug log first; without an instance beforehand, the check after the run would
    // prove nothing.
    OvSingleton<OvDebug>::instance();
    Args args({});
    StartHookApp app(args, [] { return OvErrC_ok; });
    EXPECT_EQ(0, ov_finance_run(app));
    EXPECT_FALSE(OvSingleton<OvDebug>::has_instance());
}

TEST_F(AppFinanceRun, MissingNamedFileAnsweredQuitEndsWithoutWindowOrLoop)
{
    const std::string missing = path("missing.ovf");
    Args args({missing});
    AppFinance app(args.argc(), args.argv(), m_qtApp);
    ASSERT_EQ(&app, OvApplication::instance());
    OvTestDialogDriver driver;
    // Armed before the run, because the question appears inside ov_finance_run and blocks it until
    // it is answered.
    driver.arm(QStringLiteral("Create File"), {QStringLiteral("Quit")});
    // Would end the program's event loop, had it been entered; the question's own loop is not it.
    bool loopEntered = false;
    QTimer guard;
    guard.setInterval(0);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        // A message box runs a loop of its own, which also raises the loop level. While one is
        // open the guard therefore draws no conclusion.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox*>(widget))
                return;
        }
        if (QThread::currentThread()->loopLevel() > 0) {
            // Recorded and then ended, so that a program that enters its loop fails the test
            // instead of hanging it.
            loopEntered = true;
            QCoreApplication::exit(0);
        }
    });
    guard.start();
    EXPECT_EQ(0, ov_finance_run(app));
    EXPECT_FALSE(loopEntered);
    EXPECT_EQ(nullptr, app.get_main_window());
    // Looks through the toolkit's windows as well, since a window could exist without the
    // application knowing it as its main one.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(nullptr, qobject_cast<FinanceMainQt*>(widget));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(missing)));
    ASSERT_EQ(1u, driver.seen().size());
    EXPECT_EQ(QString::fromStdString("The file " + missing +
                                     " does not exist.\nDo you want to create it?"),
              driver.seen()[0].text);
}

TEST_F(AppFinanceRun, FileOpenRequestBeforeTheMainWindowDoesNothing)
{
    Args args({});
    AppFinance app(args.argc(), args.argv(), m_qtApp);
    // A driver armed for nothing: a question about the missing file would fail the test.
    OvTestDialogDriver driver;
    // The event queue owns a posted event and deletes it after delivery, so the plain new is
    // right. sendPostedEvents then delivers it at once, with no loop running.
    QCoreApplication::postEvent(m_qtApp,
                                new QFileOpenEvent(QString::fromStdString(path("missing.ovf"))));
    QCoreApplication::sendPostedEvents(m_qtApp, QEvent::FileOpen);
    EXPECT_EQ(nullptr, app.get_main_window());
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(nullptr, qobject_cast<FinanceMainQt*>(widget));
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(AppFinanceRun, FileOpenRequestAfterAStartOnANamedFileOpensASecondWindow)
{
    const std::string first = path("first.ovf");
    const std::string second = path("second.ovf");
    make_finance_file(first, "Cheque");
    make_finance_file(second, "Savings");
    Args args({first});
    AppFinance app(args.argc(), args.argv(), m_qtApp);
    OvTestDialogDriver driver;
    // The request waits in the queue while start-up runs. The list expected at the end, first and
    // then second, shows that the request got its own window behind the main one in the chain.
    QCoreApplication::postEvent(m_qtApp, new QFileOpenEvent(QString::fromStdString(second)));
    std::vector<std::string> seen;
    QTimer timer;
    in_event_loop(app, timer, [&] {
        // Delivered by now, whether start-up's own processing or the loop took it.
        QCoreApplication::sendPostedEvents(m_qtApp, QEvent::FileOpen);
        seen = windows(app);
    });
    EXPECT_EQ(0, ov_finance_run(app)) << m_echo.str();
    EXPECT_EQ((std::vector<std::string>{first, second}), seen);
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(AppFinanceRun, FileOpenRequestAfterAStartOnTheDefaultFileReusesTheMainWindow)
{
    const std::string other = path("other.ovf");
    make_finance_file(other, "Cheque");
    Args args({});
    AppFinance app(args.argc(), args.argv(), m_qtApp);
    OvTestDialogDriver driver;
    std::vector<std::string> before;
    std::vector<std::string> after;
    QTimer timer;
    in_event_loop(app, timer, [&] {
        // One window before and one after, with a different file: the request replaced the
        // untouched default file in the main window. Started on a named file, the same request
        // opens a second window instead.
        before = windows(app);
        QCoreApplication::postEvent(m_qtApp, new QFileOpenEvent(QString::fromStdString(other)));
        QCoreApplication::sendPostedEvents(m_qtApp, QEvent::FileOpen);
        after = windows(app);
    });
    EXPECT_EQ(0, ov_finance_run(app)) << m_echo.str();
    const std::string defaultFile = documents_dir() + "/" + AppFinance::kApplication + "/" +
                                    AppFinance::kDefaultFile + FinanceDB::kExtension;
    EXPECT_EQ(std::vector<std::string>{defaultFile}, before);
    EXPECT_EQ(std::vector<std::string>{other}, after);
    EXPECT_EQ("OvDatabase:7685", first_line(defaultFile));
}

TEST_F(AppFinanceRun, FailedFileOpenRequestDiscardsTheWindowItMade)
{
    const std::string first = path("first.ovf");
    const std::string damaged = path("damaged.ovf");
    make_finance_file(first, "Cheque");
    ASSERT_NO_FATAL_FAILURE(make_damaged_file(damaged));
    Args args({first});
    AppFinance app(args.argc(), args.argv(), m_qtApp);
    OvTestDialogDriver driver;
    // The damaged file is an error of severity 3: the dialog, then the loop ends.
    driver.arm(QStringLiteral("Error"), {QStringLiteral("OK")});
    std::vector<std::string> seen;
    QTimer timer;
    in_event_loop(app, timer, [&] {
        QCoreApplication::postEvent(m_qtApp, new QFileOpenEvent(QString::fromStdString(damaged)));
        QCoreApplication::sendPostedEvents(m_qtApp, QEvent::FileOpen);
        seen = windows(app);
    });
    // The failed request does not make the run a failure, since the open file has no unsaved
    // changes. The last test sends the same request over a committed account and expects a status
    // other than zero.
    EXPECT_EQ(0, ov_finance_run(app)) << m_echo.str();
    EXPECT_EQ(std::vector<std::string>{first}, seen);
    ASSERT_EQ(1u, driver.seen().size());
    EXPECT_EQ(QString::fromStdString(damaged + " contains invalid data."), driver.seen()[0].text);
}

TEST_F(AppFinanceRun, FinanceFileNamedInTheUserConfigurationIsOpened)
{
    const std::string named = path("named.ovf");
    make_finance_file(named, "Cheque");
    Args args({});
    AppFinance app(args.argc(), args.argv(), m_qtApp);
    // The user file's place follows from the names the application gave the toolkit.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(ov_get_data_dir())));
    QFile config(
        QString::fromStdString(ov_get_data_dir() + "/" + AppFinance::kApplication + ".cfg"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QByteArray("finance=") + named.c_str() + "\n");
    // Closing flushes the line to disk before the run reads the settings.
    config.close();
    OvTestDialogDriver driver;
    std::vector<std::string> seen;
    QTimer timer;
    in_event_loop(app, timer, [&] { seen = windows(app); });
    EXPECT_EQ(0, ov_finance_run(app)) << m_echo.str();
    EXPECT_EQ(named, app.get_finance_file());
    EXPECT_EQ(std::vector<std::string>{named}, seen);
}

TEST_F(AppFinanceRun, DumpShowsTheFinanceFileAboveTheBase)
{
    Args args({});
    AppFinance app(args.argc(), args.argv(), m_qtApp);
    std::ostringstream out;
    out << app;
    const std::string text = out.str();
    EXPECT_EQ(0u, text.find("AppFinance")) << text;
    EXPECT_NE(std::string::npos, text.find("financeDB")) << text;
    EXPECT_LT(text.find("financeDB"), text.find("OvApplicationQt")) << text;
}

TEST_F(AppFinanceRun, EveryWindowCarriesTheLogo)
{
    // Clears an icon that an earlier test's application may have set, so the logo found below must
    // come from the constructor of this one.
    QApplication::setWindowIcon(QIcon());
    Args args({});
    AppFinance app(args.argc(), args.argv(), m_qtApp);
    // Questions and dialogs without a parent take the application's icon.
    const QIcon logo(QString::fromLatin1(AppFinance::kLogo));
    ASSERT_FALSE(logo.isNull());
    // QIcon has no comparison of its own, so the pixels drawn at size 16 are compared.
    EXPECT_EQ(logo.pixmap(16).toImage(), QApplication::windowIcon().pixmap(16).toImage());
}

TEST_F(AppFinanceRun, FileOpenRequestForAMissingFileAnsweredNoMakesNoWindow)
{
    const std::string first = path("first.ovf");
    const std::string missing = path("missing.ovf");
    make_finance_file(first, "Cheque");
    Args args({first});
    AppFinance app(args.argc(), args.argv(), m_qtApp);
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Create File"), {QStringLiteral("No")});
    std::vector<std::string> seen;
    QTimer timer;
    in_event_loop(app, timer, [&] {
        QCoreApplication::postEvent(m_qtApp, new QFileOpenEvent(QString::fromStdString(missing)));
        QCoreApplication::sendPostedEvents(m_qtApp, QEvent::FileOpen);
        seen = windows(app);
    });
    // Declining the question is no error: the run ends with 0, the first window stays the only
    // one, and no file is made.
    EXPECT_EQ(0, ov_finance_run(app)) << m_echo.str();
    EXPECT_EQ(std::vector<std::string>{first}, seen);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(missing)));
}

namespace {

// The finance files a start-up cannot open.
class AppFinanceStart : public AppFinanceRun
{
protected:
    static void write_text(const std::string& file, const char* text)
    {
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // WriteOnly empties an existing file first, so the new text replaces the old. The loops
        // over several cases rely on this when they store another recent file.
        out.write(text);
    }
    // The user's settings name the file as the most recent one, as closing it would have. The
    // settings' place follows from the names the application gave the toolkit.
    static void store_recent(const std::string& file)
    {
        // Call this after constructing the application and before running it. Earlier, the toolkit
        // would not have the names that the directory is built from; later, start-up would have
        // chosen its file already.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(ov_get_data_dir())));
        write_text(
            ov_get_data_dir() + "/" + AppFinance::kApplication + ".cfg",
            (std::string("System=") + OvDBManagerQt::kLastFileKey + "=" + file + ";\n").c_str());
    }
    // Whether a window of the program exists.
    static bool any_window()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<FinanceMainQt*>(widget))
                return true;
        return false;
    }
};

// How a file left for the start-up cannot be opened.
enum class Unopened { Damaged, OpenElsewhere, TooLarge };

// A file left for the start-up, and how the start-up fails on it.
struct UnopenedFile {
    const char* title;
    Unopened how;
    const char* dialogTitle; // of the error dialog
    const char* text;        // its text, "@" standing for the file
    // Code and severity together make the error value from which a run on a named file takes its
    // exit status. A recent file with the same trouble ends with 0, so that test leaves both
    // unused.
    int code;
    int severity;
};

// The severity goes with the dialog's title: the Error severity shows "Error" and the Message
// severity shows "Warning". A new row needs both to agree, and an "@" in its text.
const UnopenedFile kUnopenedFiles[] = {
    {"damaged", Unopened::Damaged, "Error", "@ contains invalid data.", OvErrC_NotADatabase,
     OvErrSeverity_Error},
    {"open elsewhere", Unopened::OpenElsewhere, "Warning", "The file @ is open elsewhere.",
     OvErrC_DatabaseOpenElsewhere, OvErrSeverity_Message},
    {"too large", Unopened::TooLarge, "Warning", "There is not enough memory to open the file @.",
     OvErrC_OutOfMemory, OvErrSeverity_Message},
};

std::string with_file(const char* text, const std::string& file)
{
    std::string result = text;
    // Replaces the first "@" only, so one within the file's name does no harm. A text without an
    // "@" would make replace throw out_of_range.
    result.replace(result.find('@'), 1, file);
    return result;
}

// Leaves the file as the case says; a holder keeps it open, and a hunger keeps its reading short
// of memory, until it is destroyed.
void leave_file(const UnopenedFile& c, const std::string& file, std::unique_ptr<FinanceDB>& holder,
                std::optional<HungryNode::Hunger>& hunger)
{
    if (c.how == Unopened::Damaged) {
        make_damaged_file(file);
        return;
    }
    // The two remaining cases start from a good file, so what stops the opening is the holder or
    // the shortage of memory and not the file's header.
    make_finance_file(file, "Cheque");
    if (c.how == Unopened::TooLarge) {
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::Append));
        out.write((std::string("@O:\n{") + HungryNode::kName + "\n!I!900\n}\n").c_str());
        // Begun after the file is written, so the shortage meets the reading by the application
        // and not the making of the file.
        hunger.emplace();
        return;
    }
    holder = std::make_unique<FinanceDB>();
    ASSERT_EQ(OvErrC_ok, holder->open_file(file, false, std::string(), true, false, true,
                                           std::string(), true));
}

} // namespace

TEST_F(AppFinanceStart, StartUpFailureIsShownThenExitsNonZeroTracedToTheEntryPoint)
{
    // A file where the application's folder in the documents would be: the default file's
    // folder cannot be made.
    const std::string folder = documents_dir() + "/" + AppFinance::kApplication;
    // An empty plain file takes the folder's name, and a directory cannot be made where a file of
    // that name stands.
    ASSERT_NO_FATAL_FAILURE(write_text(folder, ""));
    Args args({});
    AppFinance app(args.argc(), args.argv(), m_qtApp);
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Warning"), {QStringLiteral("OK")});
    const int status = ov_finance_run(app);
    EXPECT_GT(status, 0);
    EXPECT_EQ(1u, driver.seen().size());
    // Traced up to the entry point.
    EXPECT_NE(std::string::npos, ov_err_get_location().find("appfinance.cpp:"))
        << ov_err_get_location();
    EXPECT_FALSE(any_window());
}

TEST_F(AppFinanceStart, ANamedFileThatCannotBeOpenedIsShownAndEndsWithItsStatus)
{
    for (const UnopenedFile& c : kUnopenedFiles) {
        SCOPED_TRACE(c.title);
        const std::string file = path(std::string(c.title) + ".ovf");
        // Holder and hunger are declared before the application and so outlive it within the pass.
        // The file stays held, or memory short, for the whole run, and both end before the next
        // case.
        std::unique_ptr<FinanceDB> holder;
        std::optional<HungryNode::Hunger> hunger;
        ASSERT_NO_FATAL_FAILURE(leave_file(c, file, holder, hunger));
        const std::string before = first_line(file);
        Args args({file});
        AppFinance app(args.argc(), args.argv(), m_qtApp);
        OvTestDialogDriver driver;
        driver.arm(QString::fromLatin1(c.dialogTitle), {QStringLiteral("OK")});
        // The expected status is worked out from the same code and severity that the opening
        // should report, so the test also tells one kind of failure from another.
        EXPECT_EQ(ov_finance_exit_status(OvErrDetails::make_value(c.code, c.severity)),
                  ov_finance_run(app));
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(with_file(c.text, file), driver.seen()[0].text.toStdString());
        EXPECT_EQ(nullptr, app.get_main_window());
        EXPECT_FALSE(any_window());
        EXPECT_EQ(before, first_line(file));
    }
}

TEST_F(AppFinanceStart, ARecentFileThatCannotBeOpenedIsShownAndTheWindowOpensWithoutAFile)
{
    for (const UnopenedFile& c : kUnopenedFiles) {
        SCOPED_TRACE(c.title);
        const std::string file = path(std::string("recent ") + c.title + ".ovf");
        std::unique_ptr<FinanceDB> holder;
        std::optional<HungryNode::Hunger> hunger;
        ASSERT_NO_FATAL_FAILURE(leave_file(c, file, holder, hunger));
        const std::string before = first_line(file);
        Args args({});
        AppFinance app(args.argc(), args.argv(), m_qtApp);
        ASSERT_NO_FATAL_FAILURE(store_recent(file));
        OvTestDialogDriver driver;
        driver.arm(QString::fromLatin1(c.dialogTitle), {QStringLiteral("OK")});
        // Both flags start opposite to what is expected, so a step that did not run fails the
        // checks after the run.
        bool shown = false;
        bool loaded = true;
        QString title;
        QTimer timer;
        in_event_loop(app, timer, [&] {
            FinanceMainQt* window = app.get_main_window();
            ASSERT_NE(nullptr, window);
            shown = window->isVisible();
            loaded = window->get_database()->is_loaded();
            title = window->windowTitle();
        });
        EXPECT_EQ(0, ov_finance_run(app)) << m_echo.str();
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(with_file(c.text, file), driver.seen()[0].text.toStdString());
        EXPECT_TRUE(shown);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(QString::fromLatin1(AppFinance::kApplication), title);
        EXPECT_EQ(before, first_line(file));
        // Neither the default file nor any other was made in its place.
        EXPECT_FALSE(QFileInfo::exists(
            QString::fromStdString(documents_dir() + "/" + AppFinance::kApplication + "/" +
                                   AppFinance::kDefaultFile + FinanceDB::kExtension)));
    }
}

namespace {

// The database of the window, as the program's pool holds it.
FinanceDB* database_of(FinanceMainQt* window)
{
    // The cast is not checked at run time. It relies on the finance window holding a finance
    // database.
    return static_cast<FinanceDB*>(window->get_database());
}

// A committed change: a new account of the name.
void commit_account(FinanceDB* db, const std::string& name)
{
    Account* record = nullptr;
    ASSERT_EQ(OvErrC_ok, db->create_account(record));
    // A commit records the change in the database but does not save the file. The database
    // therefore counts as modified, and closing its window asks whether to save.
    record->set_name(name);
    ASSERT_EQ(OvErrC_ok, db->commit("Open Account"));
}

} // namespace

// A save fails where the new file cannot be made (a folder in its place) or on a full disk,
// which tells, as a commit does, the file that could not be written and the system's reason.
TEST_F(AppFinanceStart, AWindowClosedAfterItsSaveFailedEndsTheRunWithAFailure)
{
    // 2000 names of at least 600 characters come to more than 1,200,000 bytes.
    constexpr int kLargeBookAccounts = 2000;
    constexpr size_t kLongName = 600;
    struct Case {
        const char* name;
        bool fullDisk; // else a folder where the save writes its new file
        const char* dialogTitle;
    };
    const Case kCases[] = {{"a folder in place of the new file", false, "Warning"},
                           {"a full disk", true, "Error"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".ovf");
        // The save writes its text to this name beside the file. A folder here stops it from being
        // created, and the full disk below is set for the same suffix.
        const std::string newFile = file + OvDB_NewSuffix;
        make_finance_file(file, "Cheque");
        Args args({file});
        AppFinance app(args.argc(), args.argv(), m_qtApp);
        OvTestDialogDriver driver;
        // The answers are armed in the order the boxes appear: the closing question, then the
        // failure. On the full disk the failure box is answered twice, first with Details to bring
        // up the technical text and then with OK. That makes three boxes seen, or two for the
        // folder.
        driver.arm(QStringLiteral("Save"), {QStringLiteral("Save")});
        if (c.fullDisk)
            driver.arm(QString::fromLatin1(c.dialogTitle), {QStringLiteral("Details")});
        driver.arm(QString::fromLatin1(c.dialogTitle), {QStringLiteral("OK")});
        FinanceDB* db = nullptr;
        bool closed = false;
        QTimer timer;
        std::optional<OvTestDiskFull> full;
        // Uses in_program_loop and not in_event_loop, because closing the window has to be what
        // ends the run. A quit added afterwards would blur which of them decided the status.
        in_program_loop(app, timer, [&] {
            FinanceMainQt* window = app.get_main_window();
            db = database_of(window);
            commit_account(db, "Savings");
            if (c.fullDisk) {
                // More text than the save holds before it writes: the disk refuses it amid the
                // text.
                for (int i = 0; i < kLargeBookAccounts; ++i) {
                    Account* record = nullptr;
                    ASSERT_EQ(OvErrC_ok, db->create_account(record));
                    record->set_name(std::to_string(i) + std::string(kLongName, 'x'));
                }
                ASSERT_EQ(OvErrC_ok, db->commit("Open Accounts"));
                // The disk fills after the commit has succeeded, so it is the save that meets it.
                full.emplace(OvDB_NewSuffix);
            } else {
                ASSERT_TRUE(QDir().mkpath(QString::fromStdString(newFile)));
            }
            // The window manager's close: the closing question, whose save fails.
            closed = window->close();
        });
        const int status = ov_finance_run(app);
        // Ends the full disk before the checks and the next case, which has files of its own to
        // write.
        full.reset();
        ASSERT_TRUE(closed);
        ASSERT_NE(nullptr, db);
        ASSERT_EQ(c.fullDisk ? 3u : 2u, driver.seen().size());
        EXPECT_NE(0, status);
        EXPECT_EQ(ov_finance_exit_status(OvError::instance()->get_value()), status);
        if (c.fullDisk) {
            // The third box seen is the failure after Details was pressed, so its text holds the
            // technical part with the file's name and the system's reason.
            const std::string shown = driver.seen()[2].text.toStdString();
            EXPECT_NE(std::string::npos,
                      shown.find("Details: Failed write of " + newFile + " (Could not write " +
                                 newFile + ": " + std::strerror(ENOSPC) + ")"))
                << shown;
        }
        // The changes are kept for the next start, as before.
        EXPECT_TRUE(db->is_loaded());
        // The file with the partial suffix still stands beside the finance file and carries the
        // committed but unsaved account. A successful save leaves no such file, as the next test
        // checks.
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(file + OvDB_PartialSuffix)));
        // Gone as the pool would take it at exit, so no later run finds it.
        OvDBFactory<FinanceDB>::destroy(db);
    }
}

TEST_F(AppFinanceStart, AWindowThatSavesWhenItClosesEndsTheRunWithSuccess)
{
    const std::string file = path("book.ovf");
    make_finance_file(file, "Cheque");
    Args args({file});
    AppFinance app(args.argc(), args.argv(), m_qtApp);
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Save"), {QStringLiteral("Save")});
    QTimer timer;
    in_program_loop(app, timer, [&] {
        FinanceMainQt* window = app.get_main_window();
        commit_account(database_of(window), "Savings");
        // Closing asks, the armed answer saves, and the last window's end lets the run finish with
        // 0. No quit is added here either.
        window->close();
    });
    EXPECT_EQ(0, ov_finance_run(app)) << m_echo.str();
    ASSERT_EQ(1u, driver.seen().size());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(file + OvDB_PartialSuffix)));
}

TEST_F(AppFinanceStart, ASeriousErrorThatEndsTheLoopOverUnsavedChangesEndsTheRunWithAFailure)
{
    const std::string first = path("first.ovf");
    const std::string damaged = path("damaged.ovf");
    make_finance_file(first, "Cheque");
    ASSERT_NO_FATAL_FAILURE(make_damaged_file(damaged));
    Args args({first});
    AppFinance app(args.argc(), args.argv(), m_qtApp);
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Error"), {QStringLiteral("OK")});
    FinanceDB* db = nullptr;
    QTimer timer;
    in_program_loop(app, timer, [&] {
        db = database_of(app.get_main_window());
        commit_account(db, "Savings");
        // The desktop's request for a damaged file: the error ends the loop.
        QCoreApplication::postEvent(m_qtApp, new QFileOpenEvent(QString::fromStdString(damaged)));
        QCoreApplication::sendPostedEvents(m_qtApp, QEvent::FileOpen);
    });
    const int status = ov_finance_run(app);
    ASSERT_NE(nullptr, db);
    ASSERT_EQ(1u, driver.seen().size());
    EXPECT_NE(0, status);
    // The error ended the loop without a closing question, so the account is still unsaved, and
    // that is what turns the status into a failure.
    EXPECT_TRUE(db->is_modified());
    // No close took the window away, so the test deletes it. It goes before the database it shows,
    // which is then destroyed so that later tests do not find it.
    delete app.get_main_window();
    OvDBFactory<FinanceDB>::destroy(db);
}

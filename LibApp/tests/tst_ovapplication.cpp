/*
 * Tests the application object as singleton and as copy, its version and error output, its error
 * log and the settings files it reads at start-up. Tests that only look at the object build it in
 * the test process. Those that need a whole run use a child process, either calling run there or
 * executing the test program, with output sent to a file in the test's home directory. The parent
 * then judges the exit status and the text of that file.
 */
#include "app/ovtestapp.h"
#include "fileutils.h"
#include "overrfunctions.h"
#include "overror.h"
#include "ovtestchild.h"
#include "ovtestenv.h"
#include "ovtesterror.h"
#include "ovtestparams.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using namespace Orvalin;

namespace {

const std::string kTestAppUsage = ov_test_finance_usage("SampleApp");

const char* const kTestAppVersion = "SampleApp 3.1\n"
                                    "\n"
                                    "  Build Tag:  t-9\n"
                                    "  Build Date: 1 Jan 2025\n"
                                    "\n"
                                    "Copyright (c) 2025 Example Works\n"
                                    "\n"
                                    "Written by A. Writer\n";

class ApplicationTest : public OvErrorFixture
{
protected:
    std::string out_path() const { return m_home.path("out.txt"); }

    // Runs fn in a child process whose standard output goes to the file out_path().
    int run_capturing(const std::function<void()>& fn)
    {
        const std::string path = out_path();
        return ov_test_run_child([&] {
            // The duplicate made by dup2 stays open across an exec, so a program started by fn
            // writes to the same file.
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDOUT_FILENO);
            ::close(fd);
            fn();
            // A callback that leaves through _exit does not get here, and _exit does not flush the
            // stream; such callbacks flush it themselves.
            std::cout.flush();
        });
    }

    // Starts the test program by its bare name through the search path, from directory cwd.
    int run_program(const std::string& cwd, const std::vector<std::string>& args)
    {
        return run_capturing([&] {
            const std::string program = OV_TEST_APP;
            // Set in the child, so the environment of the test process stays as it was. The path
            // holds just the program's own directory, which lets execvp find it by its bare name.
            setenv("PATH", ov_file_directory(program).c_str(), 1);
            if (::chdir(cwd.c_str()) != 0)
                ::_exit(126);
            // The first argument carries no directory, so the program cannot learn from it where
            // it lies.
            std::vector<std::string> texts = {ov_file_name(program)};
            texts.insert(texts.end(), args.begin(), args.end());
            std::vector<char*> argv;
            // The pointers are taken once texts is complete; adding to it later could move the
            // strings and leave them dangling.
            for (std::string& text : texts)
                argv.push_back(&text[0]);
            argv.push_back(nullptr);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        });
    }

    std::string data_dir() const
    {
        // Has to match the directory the application works out for itself, here data/Example
        // Works/SampleApp below the test's home.
        return m_home.path("data") + "/" + kTestAppCompany + "/" + kTestAppName;
    }

    OvTestHome m_home;
};

// Owns writable argument strings and offers them in the form main receives. The pointers refer to
// the strings in m_texts, so that vector must not change after construction. The array has no
// closing null pointer; readers go by argc. The tests declare it before the application, so it
// outlives it.
struct Args {
    explicit Args(std::vector<std::string> texts) : m_texts(std::move(texts))
    {
        for (std::string& text : m_texts)
            m_argv.push_back(&text[0]);
    }
    int argc() { return static_cast<int>(m_texts.size()); }
    char** argv() { return m_argv.data(); }
    std::vector<std::string> m_texts;
    std::vector<char*> m_argv;
};

} // namespace

TEST_F(ApplicationTest, SecondObjectSetsTheToolkitNamesButIsNotTheSingleton)
{
    Args args({"sample"});
    {
        OvTestApp first(args.argc(), args.argv());
        {
            // The later object overwrites the names held by Qt, but instance keeps returning the
            // first one, also after the later one is destroyed.
            OvApplication second(0, nullptr, "Other", "", "", "9.9", "", "", "", "Other Works", "",
                                 "", "", "", "", "");
            EXPECT_EQ(&first, OvApplication::instance());
            EXPECT_EQ("Other", QCoreApplication::applicationName().toStdString());
            EXPECT_EQ("9.9", QCoreApplication::applicationVersion().toStdString());
            EXPECT_EQ("Other Works", QCoreApplication::organizationName().toStdString());
        }
        EXPECT_EQ(&first, OvApplication::instance());
        // Name and release joined by a hyphen; the second object's "Other" and "9.9" have not
        // touched the first one's texts.
        EXPECT_EQ("SampleApp-3.1", first.get_release_tag());
        EXPECT_EQ(ov_program_path(), first.get_executable());
        EXPECT_EQ(1, first.get_argc());
    }
    EXPECT_FALSE(OvApplication::has_instance());
}

TEST_F(ApplicationTest, InstanceBeforeAnyObjectIsBlank)
{
    // Set beforehand, so that the empty values checked below show that creating the blank object
    // cleared them.
    QCoreApplication::setOrganizationName("Before");
    QCoreApplication::setApplicationVersion("0.1");
    OvApplication* blank = OvApplication::instance();
    EXPECT_EQ("", blank->get_application());
    EXPECT_EQ("", blank->get_company());
    EXPECT_EQ(0, blank->get_argc());
    // The application name has no test: an empty one reads as the program's file name.
    EXPECT_EQ("", QCoreApplication::organizationName().toStdString());
    EXPECT_EQ("", QCoreApplication::applicationVersion().toStdString());
    // The caller deletes the object that instance made; left alive, it would still be the
    // singleton when the next test runs.
    delete blank;
    EXPECT_FALSE(OvApplication::has_instance());
}

TEST_F(ApplicationTest, CopyComparesEveryText)
{
    Args args({"sample"});
    OvTestApp app(args.argc(), args.argv());
    OvApplication copy(app);
    EXPECT_TRUE(copy == app);
    copy.set_attribution("Thanks");
    EXPECT_FALSE(copy == app);
    EXPECT_EQ("Thanks", copy.get_attribution());
    std::ostringstream dump;
    dump << app;
    EXPECT_NE(std::string::npos, dump.str().find("help@example.org"));
}

TEST_F(ApplicationTest, VersionFlagPrintsAndDoesNotStart)
{
    const int status = run_capturing([] {
        Args args({"sample", "--version"});
        OvTestApp app(args.argc(), args.argv());
        // Checks made in the child would not reach the parent's test result, so the outcome is
        // packed into the exit status: 1 for a wrong return code, 2 if start was reached, 3 for
        // both. Zero is the pass.
        const int rc = app.run();
        std::cout.flush();
        ::_exit((rc == OvErrC_ok ? 0 : 1) | (app.m_started ? 2 : 0));
    });
    EXPECT_EQ(0, status);
    EXPECT_EQ(kTestAppVersion, ov_test_read_file(out_path()));
}

TEST_F(ApplicationTest, ErrorRecordedBeforeStartUpStopsIt)
{
    const int status = run_capturing([] {
        // Recorded before the application exists. The status works as bits again: 1 if run returns
        // something other than this code, 2 if start was reached, 4 if a parameter object was
        // created, so 6 would mean the last two together.
        const int raised = ov_err_warning(OvErrC_FileInvalid, OV_HERE, "Bad static data");
        Args args({"sample"});
        OvTestApp app(args.argc(), args.argv());
        const int rc = app.run();
        std::cout.flush();
        ::_exit((rc == raised ? 0 : 1) | (app.m_started ? 2 : 0) |
                (OvParam::has_instance() ? 4 : 0));
    });
    EXPECT_EQ(0, status);
    EXPECT_EQ("Internal program error.", ov_test_read_file(out_path()));
}

TEST_F(ApplicationTest, ErrorLogLiesInTheDataDirectory)
{
    Args args({"sample"});
    OvTestApp app(args.argc(), args.argv());
    m_error->set_stream(nullptr, kOvErrAllSeverities);
    ASSERT_EQ(OvErrC_ok, app.init_errors());
    EXPECT_TRUE(ov_directory_exists(data_dir()));
    ov_err_warning(OvErrC_FileInvalid, OV_HERE, "Logged");
    // The handlers are run by hand, after the warning is recorded and before the log is read.
    m_error->run_handlers(false);
    const std::string log = ov_test_read_file(data_dir() + "/SampleApp_error.log");
    EXPECT_NE(std::string::npos, log.find("Logged"));
}

TEST_F(ApplicationTest, StartsWithTheParametersOfEverySource)
{
    ov_make_directory(data_dir(), true);
    ov_test_write_file(data_dir() + "/SampleApp.cfg", "finance=user.ovf\n");
    const int status = run_program(m_home.path(""), {"--noLastDBLoad"});
    EXPECT_EQ(0, status);
    const std::string program = OV_TEST_APP;
    // The finance value comes from the user file while the flag comes from the command line. The
    // system file is expected beside the program although it was started by its bare name from
    // another directory. Each part of the command line is followed by a blank, hence the one
    // before the line end.
    EXPECT_EQ("start finance=user.ovf system=" + ov_file_directory(program) +
                  "SampleApp.cfg command=" + ov_file_name(program) + " --noLastDBLoad \n",
              ov_test_read_file(out_path()));
}

TEST_F(ApplicationTest, ConfigurationInTheWorkingDirectoryIsNotRead)
{
    // This directory becomes the child's working directory. A program that looked for its file
    // relative to its bare name would pick this one up and print stray.ovf.
    ov_test_write_file(m_home.path("SampleApp.cfg"), "finance=stray.ovf\n");
    const int status = run_program(m_home.path(""), {});
    EXPECT_EQ(0, status);
    const std::string output = ov_test_read_file(out_path());
    EXPECT_EQ(0u, output.find("start finance= system="));
    EXPECT_EQ(std::string::npos, output.find("stray"));
}

// Opened, a named pipe waits for a writer for ever: at either settings file the program would
// never start. It is said, naming the file, and the start goes on as without that file.
TEST_F(ApplicationTest, APipeOrALinkToOneAtEitherSettingsFileIsSaidAndTheStartGoesOn)
{
    // A copy of the program in a folder of the test's own, beside which its system file lies.
    const std::string program = m_home.path("bin") + "/" + ov_file_name(OV_TEST_APP);
    ASSERT_EQ(OvErrC_ok, ov_make_directory(m_home.path("bin"), true));
    ASSERT_EQ(OvErrC_ok, ov_file_copy(OV_TEST_APP, program, false));
    // The execl below needs the execute permission, so it is set here and not left to the copy.
    ASSERT_EQ(0, ::chmod(program.c_str(), 0755));
    ASSERT_EQ(OvErrC_ok, ov_make_directory(data_dir(), true));
    const std::string pipe = m_home.path("pipe");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    const std::string user = data_dir() + "/SampleApp.cfg";
    const std::string system = m_home.path("bin") + "/SampleApp.cfg";
    // Four rounds: the user file and the system file, each first as a pipe and then as a link to
    // one. Just one of the two files exists in a round, so the message can be tied to it.
    for (const std::string& settings : {user, system}) {
        for (const bool link : {false, true}) {
            SCOPED_TRACE(settings + (link ? " a link to a pipe" : " a pipe"));
            ASSERT_EQ(0, link ? ::symlink(pipe.c_str(), settings.c_str())
                              : ::mkfifo(settings.c_str(), 0600));
            const std::string out = out_path();
            int signal = 0;
            const int status = ov_test_run_child(
                [&] {
                    ::alarm(kTestHeldUpSeconds); // kept through the exec
                    // Both output streams share the file, so the message is found whichever of
                    // them it was written to.
                    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                    ::dup2(fd, STDOUT_FILENO);
                    ::dup2(fd, STDERR_FILENO);
                    ::close(fd);
                    ::execl(program.c_str(), program.c_str(), "--noLastDBLoad", nullptr);
                    ::_exit(127);
                },
                &signal);
            // A program stuck on opening the pipe is ended by the alarm, and the signal number
            // tells that case from another failure.
            EXPECT_EQ(0, status) << (signal == SIGALRM ? "held up" : "ended");
            const std::string output = ov_test_read_file(out);
            EXPECT_NE(std::string::npos, output.find("The settings file " + settings +
                                                     " cannot be used: it is a named pipe."))
                << output;
            EXPECT_NE(std::string::npos, output.find("start finance= system=" + system)) << output;
            // Removes the link itself, not the pipe it points to. With the name still taken, the
            // next mkfifo or symlink would fail.
            ASSERT_EQ(0, ::unlink(settings.c_str()));
        }
    }
}

TEST_F(ApplicationTest, ParameterErrorPrintsTheUsageThenTheUserTextAgain)
{
    const int status = run_program(m_home.path(""), {"--bogus"});
    EXPECT_EQ(1, status);
    // The same text, message and usage, is expected twice, the first time after "Error: ". The
    // comparison is exact, so any further output fails the test.
    const std::string message = std::string("Invalid option --bogus\n\n") + kTestAppUsage;
    EXPECT_EQ("Error: " + message + message, ov_test_read_file(out_path()));
}

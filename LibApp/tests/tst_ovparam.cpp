/*
 * Drives OvParam from construction to printed texts, parsed values and rewritten configuration
 * files. make_store() builds a store around an Args object with a user file and, unless told
 * otherwise, a system file in the fixture's temporary directory; process() must then run before
 * settings can be stored. The definitions for both files and the command line write into the
 * shared m_targets, which shows the source that won. The built-in flags are tried in child
 * processes, since those switches stay set for the life of a process.
 */
#include "fileutils.h"
#include "ovparam.h"
#include "ovtestchild.h"
#include "ovtesterror.h"
#include "ovtestparams.h"

#include <QTemporaryDir>

#include <sstream>

using namespace Orvalin;

namespace {

const std::string kUsage = ov_test_finance_usage("Sample");

const char* const kVersion = "Sample 2.5\n"
                             "\n"
                             "  Build Tag:  b-17\n"
                             "  Build Date: 15 Dec 2026\n"
                             "\n"
                             "Copyright (c) 2026 Example Works\n"
                             "\n"
                             "Written by A. Writer\n";

// Builds the full manual page for the finance definitions. The two paths are parameters because
// the fixture's directory differs from run to run; the user file is listed first.
std::string man_page(const std::string& userFile, const std::string& systemFile)
{
    return std::string("NAME\n"
                       "        Sample - A sample ledger\n"
                       "\n"
                       "SYNOPSIS\n") +
           kUsage +
           "\n"
           "DESCRIPTION\n"
           "\n"
           "Keeps a ledger.\n"
           "FILES\n"
           "\n"
           "    " +
           userFile + "\n    " + systemFile +
           "\n"
           "\n"
           "AUTHORS\n"
           "        A. Writer\n"
           "\n"
           "COPYRIGHT\n"
           "Copyright (c) 2026 Example Works\n"
           "\n"
           "Sample  2.5 (b-17) 15 Dec 2026\n";
}

// Arguments as the entry point hands them over: the texts outlive the store.
struct Args {
    // m_argv points into the strings of m_texts, so the vector must not change and the object must
    // not be copied afterwards: a copy's pointers would still lead to the original's texts. There
    // is no closing null pointer, so readers must go by argc().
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

class ParamTest : public OvErrorFixture
{
protected:
    std::string user_path() const { return m_dir.filePath("user.cfg").toStdString(); }
    std::string system_path() const { return m_dir.filePath("system.cfg").toStdString(); }

    // The store as start-up builds it for the finance definitions, without printing.
    std::unique_ptr<OvParam> make_store(Args& args, bool withSystemFile = true)
    {
        auto param = std::make_unique<OvParam>(args.argc(), args.argv(), "Sample", "2.5",
                                               "A sample ledger", "Example Works", "A. Writer",
                                               "15 Dec 2026", "Sample-2.5", "b-17");
        param->set_man_page("Keeps a ledger.");
        param->set_cmd_line(ov_test_finance_cmdline(m_targets));
        // The true marks this as the user file, the one that set_system_value() writes; the system
        // file below gets false.
        OvParamFile user(user_path(), true);
        user.add_value_group(ov_test_finance_group(m_targets));
        param->add_file(user);
        if (withSystemFile) {
            OvParamFile system(system_path(), false);
            system.add_value_group(ov_test_finance_group(m_targets));
            param->add_file(system);
        }
        return param;
    }

    QTemporaryDir m_dir;
    OvTestFinanceTargets m_targets;
};

struct PathCase {
    const char* path;
    const char* systemFile;
};

// Everything up to the last slash or backslash is the directory, and . stands in when there is
// none. An .exe ending is dropped from the name before .cfg is added, so C:\Tool\sample.exe gives
// C:\Tool\sample.cfg, and the empty path gives ./.cfg.
const PathCase kPathCases[] = {
    {"/opt/tool/Sample", "/opt/tool/Sample.cfg"},
    {"Sample", "./Sample.cfg"},
    {"C:\\Tool\\sample.exe", "C:\\Tool\\sample.cfg"},
    {"", "./.cfg"},
};

struct SwitchCase {
    const char* flag;
    bool man; // the expected text is the manual page
    const char* text;
};

// Has to stay below kUsage: globals of one source file are initialized from top to bottom, and the
// --help row takes a pointer into that string.
const SwitchCase kSwitchCases[] = {
    {"--man", true, ""},
    {"--help", false, kUsage.c_str()},
    {"--version", false, kVersion},
    {"--tag", false, "b-17\n"},
    {"--release", false, "Sample-2.5\n"},
};

} // namespace

TEST(Param, ProgramPathGivesDirectoryAndName)
{
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(c.path);
        OvParam param;
        param.set_program_path(c.path);
        EXPECT_EQ(c.systemFile, param.get_system_file_name());
    }
}

TEST(Param, SystemFileLiesBesideTheRunningProgram)
{
    Args args({"started-as", "-v"});
    OvParam param(args.argc(), args.argv(), "", "", "", "", "", "", "", "");
    // The text started-as is kept for the command line, but the system file is found from the path
    // of the running program instead.
    const std::string& program = ov_program_path();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program + ".cfg", param.get_system_file_name());
    EXPECT_EQ("started-as -v ", param.get_command_line());
    EXPECT_EQ(2, param.get_argc());
    char** copy = param.copy_argv();
    EXPECT_STREQ("-v", copy[1]);
    // copy_argv() hands over the array and each string in it, so both levels are freed here with
    // delete[].
    for (int i = 0; i < 2; ++i)
        delete[] copy[i];
    delete[] copy;
}

TEST_F(ParamTest, PrintsManualPageUsageAndVersion)
{
    Args args({"sample"});
    auto param = make_store(args);
    std::ostringstream usage, man, version, tag, release;
    param->print_usage(usage);
    param->print_man_page(man);
    param->print_version(version);
    param->print_tag(tag);
    param->print_release(release);
    EXPECT_EQ(kUsage, usage.str());
    EXPECT_EQ(man_page(user_path(), system_path()), man.str());
    EXPECT_EQ(kVersion, version.str());
    EXPECT_EQ("b-17\n", tag.str());
    EXPECT_EQ("Sample-2.5\n", release.str());
}

TEST(Param, ShortBuildDateAndNoFilesLeaveTheirLinesEmpty)
{
    Args args({"sample"});
    OvParam param(args.argc(), args.argv(), "Sample", "2.5", "", "Example Works", "", "Dec", "",
                  "");
    std::ostringstream man;
    param.print_man_page(man);
    EXPECT_NE(std::string::npos, man.str().find("\nFILES\n\n\nAUTHORS\n"));
    EXPECT_NE(std::string::npos, man.str().find("\nCopyright (c)  Example Works\n"));
}

// The built-in switches are never cleared, so each flag runs in a process of its own.
TEST_F(ParamTest, EachBuiltInFlagPrintsOneTextAndAsksForShutdown)
{
    for (const SwitchCase& c : kSwitchCases) {
        SCOPED_TRACE(c.flag);
        const std::string outPath = m_dir.filePath("out.txt").toStdString();
        // The child shares no memory with the test, so its output travels through out.txt and its
        // verdict through the exit status.
        const int status = ov_test_run_child([&] {
            Args args({"sample", c.flag});
            auto param = make_store(args);
            std::ostringstream out;
            const int rc = param->process(&out);
            ov_test_write_file(outPath, out.str());
            // The first call had a stream and must ask for shutdown; the second, with a null
            // stream and the same flag, must return plain OvErrC_ok.
            if (rc != OvErrC_okShutdown || param->process(nullptr) != OvErrC_ok)
                ::_exit(1);
        });
        EXPECT_EQ(0, status);
        EXPECT_EQ(c.man ? man_page(user_path(), system_path()) : c.text,
                  ov_test_read_file(outPath));
    }
}

TEST_F(ParamTest, NullStreamPrintsNothingAfterHelp)
{
    const int status = ov_test_run_child([&] {
        Args args({"sample", "--help"});
        auto param = make_store(args);
        ::_exit(param->process(nullptr) == OvErrC_ok ? 0 : 1);
    });
    EXPECT_EQ(0, status);
}

TEST_F(ParamTest, SettingReadsBackUnderItsTagOnly)
{
    Args args({"sample"});
    auto param = make_store(args);
    ASSERT_EQ(OvErrC_ok, param->process(nullptr));
    EXPECT_EQ("", param->get_system_value("k"));
    EXPECT_EQ(OvErrC_ok, param->set_system_value("k", "a=b"));
    EXPECT_EQ("a=b", param->get_system_value("k"));
    // The line in the file reads System=k=a=b, yet the tag ends at its first equals sign, so k=a
    // is not a tag.
    EXPECT_EQ("", param->get_system_value("k=a"));
    EXPECT_EQ(OvErrC_ok, param->set_system_value("k", "c"));
    EXPECT_EQ("System=k=c\n", ov_test_read_file(user_path()));
}

TEST_F(ParamTest, SettingNamedLikeAParameterGivesItTheValue)
{
    Args args({"sample"});
    auto param = make_store(args);
    ASSERT_EQ(OvErrC_ok, param->process(nullptr));
    EXPECT_EQ(OvErrC_ok, param->set_system_value("finance", "x.ovf"));
    EXPECT_EQ("x.ovf", param->get_value("finance", 0));
}

TEST_F(ParamTest, UnchangedFirstValueWritesNothingThenEveryStoreRewrites)
{
    const std::string text = "System=k=v\n# after\n";
    ov_test_write_file(user_path(), text);
    Args args({"sample"});
    auto param = make_store(args);
    ASSERT_EQ(OvErrC_ok, param->process(nullptr));
    // Storing v over the v read from the file is no change, and nothing else has changed so far,
    // so the file keeps even its line order.
    EXPECT_EQ(OvErrC_ok, param->set_system_value("k", "v"));
    EXPECT_EQ(text, ov_test_read_file(user_path()));

    // A real change rewrites the file: other lines keep their place and the settings move to the
    // end. From then on even an unchanged value is written, on top of whatever the file holds by
    // then.
    EXPECT_EQ(OvErrC_ok, param->set_system_value("j", "w"));
    EXPECT_EQ("# after\nSystem=k=v\nSystem=j=w\n", ov_test_read_file(user_path()));
    ov_test_write_file(user_path(), "# outside\n");
    EXPECT_EQ(OvErrC_ok, param->set_system_value("j", "w"));
    EXPECT_EQ("# outside\nSystem=k=v\nSystem=j=w\n", ov_test_read_file(user_path()));
}

TEST_F(ParamTest, SettingsStoredWithoutWritingHoldAtOnceAndGoOutInTheNextWrite)
{
    Args args({"sample"});
    auto param = make_store(args);
    ASSERT_EQ(OvErrC_ok, param->process(nullptr));
    EXPECT_EQ(OvErrC_ok, param->set_system_value("a", "1", false));
    EXPECT_EQ(OvErrC_ok, param->set_system_value("b", "2", false));
    EXPECT_EQ("2", param->get_system_value("b"));
    EXPECT_FALSE(ov_file_exists(user_path()));
    param->write_user_file_changes();
    EXPECT_EQ("System=a=1\nSystem=b=2\n", ov_test_read_file(user_path()));
    // Nothing left to write leaves a file changed outside as it is.
    ov_test_write_file(user_path(), "# outside\n");
    param->write_user_file_changes();
    EXPECT_EQ("# outside\n", ov_test_read_file(user_path()));
    EXPECT_EQ(OvErrC_ok, param->set_system_value("c", "3", false));
    // Writes at once and takes the waiting c along. The settings a and b are written too, although
    // the file changed outside no longer had them.
    EXPECT_EQ(OvErrC_ok, param->set_system_value("d", "4"));
    EXPECT_EQ("# outside\nSystem=a=1\nSystem=b=2\nSystem=c=3\nSystem=d=4\n",
              ov_test_read_file(user_path()));
}

TEST_F(ParamTest, SystemFileSettingsReplaceTheUsersForTheRun)
{
    ov_test_write_file(user_path(), "System=a=1\nSystem=b=2\nSystem=c=3\n");
    ov_test_write_file(system_path(), "System=d=4\n");
    Args args({"sample"});
    auto param = make_store(args);
    ASSERT_EQ(OvErrC_ok, param->process(nullptr));
    EXPECT_EQ("", param->get_system_value("a"));
    EXPECT_EQ("4", param->get_system_value("d"));
    EXPECT_EQ(1, param->get_value_count(kOvParamSystemName));

    // In memory the system file's d has pushed out a, b and c, but the user file must not lose
    // them: it gets its own three back plus e, and d stays in the system file alone.
    EXPECT_EQ(OvErrC_ok, param->set_system_value("e", "5"));
    EXPECT_EQ("System=a=1\nSystem=b=2\nSystem=c=3\nSystem=e=5\n", ov_test_read_file(user_path()));
    EXPECT_EQ("System=d=4\n", ov_test_read_file(system_path()));
}

TEST_F(ParamTest, LaterSourcesReplaceEarlierValues)
{
    ov_test_write_file(user_path(), "finance=user.ovf\n");
    ov_test_write_file(system_path(), "finance=system.ovf\n");
    Args none({"sample"});
    auto param = make_store(none);
    ASSERT_EQ(OvErrC_ok, param->process(nullptr));
    EXPECT_EQ("system.ovf", m_targets.finance);

    Args given({"sample", "given.ovf"});
    // The new store reads the same two files again, so the result shows the command line winning
    // over both.
    param = make_store(given);
    ASSERT_EQ(OvErrC_ok, param->process(nullptr));
    EXPECT_EQ("given.ovf", m_targets.finance);
}

TEST_F(ParamTest, ValueCountOfAGivenFlagIsOne)
{
    Args args({"sample", "--noLastDBLoad"});
    auto param = make_store(args);
    ASSERT_EQ(OvErrC_ok, param->process(nullptr));
    EXPECT_EQ(1, param->get_value_count("noLastDBLoad"));
    EXPECT_EQ(0, param->get_value_count("noLastDBRecord"));
    EXPECT_EQ(0, param->get_value_count("nothing"));
    EXPECT_EQ("", param->get_value("nothing", 0));
}

TEST_F(ParamTest, ParameterErrorIsPrintedWithTheUsage)
{
    Args args({"sample", "--bogus"});
    auto param = make_store(args);
    std::ostringstream out;
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamInvalid, 1), param->process(&out));
    EXPECT_EQ(std::string("Error: Invalid option --bogus\n\n") + kUsage, out.str());
    EXPECT_EQ(0, m_error->get_handler_count());
}

TEST_F(ParamTest, StoringNeedsAUserFileAndProcessedValues)
{
    OvParam bare;
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_FileNotExist, 2), bare.set_system_value("k", "v"));
    EXPECT_EQ("No user config file set.", m_error->get_details(OvErrAspect_Details));

    Args args({"sample"});
    // This store has a user file but was not processed, so the call gets past the first refusal
    // and stops at the second.
    auto param = make_store(args, false);
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamMissing, 2), param->set_system_value("k", "v"));
    EXPECT_EQ("Could not get the system parameters.", m_error->get_details(OvErrAspect_Details));
    EXPECT_FALSE(ov_file_exists(user_path()));
}

TEST(Param, CopyKeepsTextsButNotDefinitions)
{
    Args args({"sample", "-v"});
    OvParam param(args.argc(), args.argv(), "Sample", "2.5", "d", "v", "a", "date", "r", "t");
    param.add_file(OvParamFile("/tmp/x.cfg", true));
    // The copy compares equal although it holds no user file, so equality does not look at the
    // files.
    OvParam copy(param);
    EXPECT_TRUE(copy == param);
    EXPECT_EQ(nullptr, copy.get_user_file());
    EXPECT_NE(nullptr, param.get_user_file());
    OvParam blank;
    EXPECT_FALSE(blank == param);
    std::ostringstream dump;
    dump << param;
    EXPECT_NE(std::string::npos, dump.str().find("Sample"));
}

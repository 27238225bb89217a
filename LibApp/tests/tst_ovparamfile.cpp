#include "fileutils.h"
#include "ovdurablewrite.h"
#include "ovparamfile.h"
#include "ovtestchild.h"
#include "ovtesterror.h"
#include "ovtestparams.h"

#include <QDir>
#include <QLockFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

using namespace Orvalin;

namespace {

// A configuration file of the finance definitions with one more option, "width", that a stored
// setting can reach through its tag.
OvParamFile finance_file(const std::string& path, OvTestFinanceTargets& targets,
                         bool userConfig = true)
{
    OvParamFile file(path, userConfig);
    OvParamOptionGroup view("View", "Window options.");
    view.add_option(OvParamOption("width", "Window width.", false, true, false));
    file.add_option_group(view);
    file.add_value_group(ov_test_finance_group(targets));
    return file;
}

class ParamFileTest : public OvErrorFixture
{
protected:
    std::string path() const { return m_dir.filePath("user.cfg").toStdString(); }
    // What the directory holds besides the file itself: no temporary and no lock stays.
    QStringList others() const
    {
        QStringList names = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        names.removeAll("user.cfg");
        return names;
    }
    QTemporaryDir m_dir;
};

// Told of each change the durable write makes while it lives, once it is told which.
class ScopedDiskStepHook
{
public:
    explicit ScopedDiskStepHook(OvDiskStepHook hook) { ov_file_set_disk_step_hook(hook); }
    ~ScopedDiskStepHook() { ov_file_set_disk_step_hook(nullptr); }
    ScopedDiskStepHook(const ScopedDiskStepHook&) = delete;
    ScopedDiskStepHook& operator=(const ScopedDiskStepHook&) = delete;
};

struct ReadCase {
    const char* what;
    const char* text;
    const char* values;  // the current values afterwards
    const char* invalid; // the line reported invalid, with its number; null: the read succeeds
};

const ReadCase kReadCases[] = {
    {"blanks around a line", "  finance=x.ovf  \n", "finance=x.ovf;", nullptr},
    {"carriage returns", "finance=x.ovf\r\nnoLastDBLoad=1\r\n", "noLastDBLoad=1;finance=x.ovf;",
     nullptr},
    {"a tab becomes a blank, the blank after = stays", "\tfinance=\ta\tb\t\n", "finance= a b;",
     nullptr},
    {"a blank before = makes another name", "finance = x.ovf\n", "", nullptr},
    {"comments of every kind", "#finance=a\n;finance=b\n[DB]\n=finance\n9finance=c\n", "", nullptr},
    {"an empty value", "finance=\n", "", nullptr},
    {"an unknown name", "colour=red\n", "", nullptr},
    {"the last line of a single value wins", "finance=a\nfinance=b\n", "finance=b;", nullptr},
    {"a multi-valued option repeats its line", "System=a=1\nSystem=b=two words\n",
     "System=a=1,b=two words;", nullptr},
    {"a setting reaches the parameter of its tag", "System=width=640\n",
     "System=width=640;width=640;", nullptr},
    {"a setting without a value reaches nothing", "System=width=\n", "System=width=;", nullptr},
    {"a last line without a line feed", "finance=x.ovf", "finance=x.ovf;", nullptr},
    {"a letter line without =, counted with the comments", "# one\n\nfinance=a\nfinance\nwidth=3\n",
     "finance=a;", "finance:4"},
    {"a letter after a high byte is no comment", "\xe9t\xe9=1\nfinance\n", "", "finance:2"},
};

const char* const kDroppedLines = "# head\r\n"
                                  "\n"
                                  "finance = old\n"
                                  "colour=red\n"
                                  "System=a=1\n"
                                  "width=\n"
                                  "; tail\n";
const char* const kRewritten = "# head\r\n"
                               "\n"
                               "colour=red\n"
                               "; tail\n"
                               "System=a=1\n"
                               "System=k=v\n";

} // namespace

TEST_F(ParamFileTest, ReadsParameterLinesAndSkipsComments)
{
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.what);
        m_error->clear();
        ov_test_write_file(path(), c.text);
        OvTestFinanceTargets targets;
        OvParamFile file = finance_file(path(), targets);
        OvParamSet current;
        file.add_definitions(current);

        const int rc = file.read(current);
        if (c.invalid) {
            const std::string invalid = c.invalid;
            const std::string line = invalid.substr(0, invalid.find(':'));
            const std::string number = invalid.substr(invalid.find(':'));
            EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamInvalid, 1), rc);
            EXPECT_EQ("Invalid line " + line + " in " + path() + number,
                      m_error->get_details(OvErrAspect_Message));
        } else {
            EXPECT_EQ(OvErrC_ok, rc);
            EXPECT_FALSE(m_error->has_error());
            EXPECT_FALSE(file.is_modified());
        }
        EXPECT_EQ(c.values, ov_test_set_values(current));
    }
}

TEST_F(ParamFileTest, MissingFileGivesNothingAndNoFailure)
{
    OvTestFinanceTargets targets;
    OvParamFile file = finance_file(path(), targets);
    OvParamSet current;
    file.add_definitions(current);
    EXPECT_EQ(OvErrC_okEndOfFile, file.read(current));
    EXPECT_EQ("", ov_test_set_values(current));
    EXPECT_FALSE(m_error->has_error());
}

TEST_F(ParamFileTest, RewriteKeepsOtherLinesInOrderAndWritesTheValues)
{
    ov_test_write_file(path(), kDroppedLines);
    OvTestFinanceTargets targets;
    OvParamFile file = finance_file(path(), targets);
    OvParamSet current;
    file.add_definitions(current);
    ASSERT_EQ(OvErrC_ok, file.read(current));
    ASSERT_EQ(OvErrC_ok, file.set_tag_value(kOvParamSystemName, "k", "v"));
    EXPECT_TRUE(file.is_modified());

    EXPECT_EQ(OvErrC_ok, file.write());
    EXPECT_EQ(kRewritten, ov_test_read_file(path()));
    EXPECT_EQ(QStringList(), others());
}

TEST_F(ParamFileTest, FirstWriteCreatesTheFileWithTheParameterLinesOnly)
{
    OvTestFinanceTargets targets;
    OvParamFile file = finance_file(path(), targets);
    OvParamSet current;
    file.add_definitions(current);
    ASSERT_EQ(OvErrC_okEndOfFile, file.read(current));
    ASSERT_EQ(OvErrC_ok, file.set_tag_value(kOvParamSystemName, "k", "v"));
    EXPECT_EQ(OvErrC_ok, file.write());
    EXPECT_EQ("System=k=v\n", ov_test_read_file(path()));
}

TEST_F(ParamFileTest, InvalidLineStopsTheRewriteAndLeavesTheFile)
{
    const std::string text = "# ok\nbroken\n";
    ov_test_write_file(path(), text);
    OvTestFinanceTargets targets;
    OvParamFile file = finance_file(path(), targets);
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamInvalid, 1), file.write());
    EXPECT_EQ("Invalid line broken in " + path() + ":2", m_error->get_details(OvErrAspect_Message));
    EXPECT_EQ(text, ov_test_read_file(path()));
    EXPECT_EQ(QStringList(), others());
}

TEST_F(ParamFileTest, RewriteThatCannotCompleteLeavesTheFileAsItWas)
{
    ov_test_write_file(path(), kDroppedLines);
    OvTestFinanceTargets targets;
    OvParamFile file = finance_file(path(), targets);
    OvParamSet current;
    file.add_definitions(current);
    ASSERT_EQ(OvErrC_ok, file.read(current));
    ASSERT_EQ(OvErrC_ok, file.set_tag_value(kOvParamSystemName, "k", "v"));

    {
        // Every name the temporary could take is taken by a directory first, so none can be
        // made (as root too).
        const ScopedDiskStepHook taken(
            [](OvDiskStep step, const std::string& at, std::string_view) {
                if (step == OvDiskStep::Create)
                    ::mkdir(at.c_str(), 0700);
            });
        EXPECT_EQ(OvErrDetails::make_value(OvErrC_FileCreate, 2), file.write());
    }
    EXPECT_EQ(0u, m_error->get_details(OvErrAspect_Details)
                      .find("Could not create the file " + path() + "\n"));
    EXPECT_NE(std::string::npos, m_error->get_details(OvErrAspect_Details)
                                     .find("Could not create a temporary file for " + path()));
    EXPECT_EQ(kDroppedLines, ov_test_read_file(path()));
}

// The lock is held from the read until the file is replaced, and then let go.
TEST_F(ParamFileTest, RewriteHoldsTheLockUntilTheFileIsReplaced)
{
    static std::string s_lock;
    static int s_renames;
    static bool s_heldAtRename;
    s_lock = path() + ".lock";
    s_renames = 0;
    s_heldAtRename = true;
    OvTestFinanceTargets targets;
    OvParamFile file = finance_file(path(), targets);
    OvParamSet current;
    file.add_definitions(current);
    ASSERT_EQ(OvErrC_ok, file.set_tag_value(kOvParamSystemName, "k", "v"));
    {
        const ScopedDiskStepHook look([](OvDiskStep step, const std::string&, std::string_view) {
            if (step != OvDiskStep::Rename)
                return;
            ++s_renames;
            QLockFile other(QString::fromStdString(s_lock));
            s_heldAtRename =
                s_heldAtRename && !other.tryLock(0) && other.error() == QLockFile::LockFailedError;
        });
        ASSERT_EQ(OvErrC_ok, file.write());
    }
    EXPECT_EQ(1, s_renames);
    EXPECT_TRUE(s_heldAtRename);
    EXPECT_EQ(QStringList(), others());
    QLockFile after(QString::fromStdString(s_lock));
    EXPECT_TRUE(after.tryLock(0));
}

TEST_F(ParamFileTest, LockThatCannotBeMadeStopsTheRewrite)
{
    // The file's directory is gone: no lock can be made beside it, for root either.
    const std::string gone = m_dir.filePath("gone/user.cfg").toStdString();
    OvTestFinanceTargets targets;
    OvParamFile file = finance_file(gone, targets);
    OvParamSet current;
    file.add_definitions(current);
    ASSERT_EQ(OvErrC_ok, file.set_tag_value(kOvParamSystemName, "k", "v"));
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_FileCreate, 2), file.write());
    EXPECT_EQ(0u, m_error->get_details(OvErrAspect_Details)
                      .find("Could not create the lock file " + gone + ".lock"));
    EXPECT_EQ(QStringList(), others());
}

namespace {

constexpr int kRaceRounds = 50;
constexpr size_t kRacePadding = 20000; // a version far longer than one write of a small file
const char* const kRaceHead = "# shared settings\n";

// Writer name's setting of a round: one long line that only a whole write leaves complete.
std::string race_value(int round)
{
    return std::to_string(round) + ":" + std::string(kRacePadding, 'x');
}

// A program of its own that rewrites the file once for each round, each time with its setting
// of that round, as the finance program does when a setting changes. It knows only its own
// setting: the other program's line is an unknown line it keeps.
void race_writer(const std::string& path, const std::string& name)
{
    OvParamFile file(path, true);
    OvParamOptionGroup group("Race", "One writer's setting.");
    group.add_option(OvParamOption(name, "The round written.", true, true, false));
    file.add_option_group(group);
    OvTestFinanceTargets targets;
    file.add_value_group(ov_test_finance_group(targets));
    OvParamSet current;
    file.add_definitions(current);
    for (int round = 1; round <= kRaceRounds; ++round)
        if (ov_err_is_error(file.set_tag_value(name, "round", race_value(round))) ||
            ov_err_is_error(file.write()))
            ::_exit(1);
}

// The rounds of the writers "a" and "b" that one complete version holds (0 for a writer not
// there yet); false for a text that is no complete version.
bool race_rounds(const std::string& text, int& a, int& b)
{
    a = 0;
    b = 0;
    const std::string head = kRaceHead;
    if (text.compare(0, head.size(), head) != 0 || text.back() != '\n')
        return false;
    std::istringstream lines(text.substr(head.size()));
    std::string line;
    while (std::getline(lines, line)) {
        const std::string name = line.substr(0, 1);
        const std::string prefix = name + "=round=";
        if ((name != "a" && name != "b") || line.compare(0, prefix.size(), prefix) != 0)
            return false;
        const int round = std::atoi(line.c_str() + prefix.size());
        int& kept = name == "a" ? a : b;
        if (kept != 0 || round <= 0 || line != prefix + race_value(round))
            return false;
        kept = round;
    }
    return true;
}

} // namespace

// Two programs rewriting the settings at once: each reading of the file finds one complete
// version, neither writer's setting ever goes back to an older round (each merged what the other
// wrote last), and both end with their last round in the file.
TEST_F(ParamFileTest, TwoProgramsWritingAtOnceLeaveOneCompleteVersion)
{
    ov_test_write_file(path(), kRaceHead);
    int seen = 0;
    int broken = 0;
    int wentBack = 0;
    std::string firstBroken;
    int lastA = 0;
    int lastB = 0;
    const auto look = [&] {
        const std::string text = ov_test_read_file(path());
        int a = 0;
        int b = 0;
        ++seen;
        if (!race_rounds(text, a, b)) {
            if (broken++ == 0)
                firstBroken = text.substr(0, 200) + "... (" + std::to_string(text.size()) + ")";
            return;
        }
        if (a < lastA || b < lastB)
            ++wentBack;
        lastA = std::max(lastA, a);
        lastB = std::max(lastB, b);
    };
    const std::string file = path();
    const std::vector<int> statuses = ov_test_run_children(
        {[&file] { race_writer(file, "a"); }, [&file] { race_writer(file, "b"); }}, look);
    look();
    EXPECT_EQ((std::vector<int>{0, 0}), statuses);
    EXPECT_EQ(0, broken) << "of " << seen << " readings; the first:\n" << firstBroken;
    EXPECT_EQ(0, wentBack) << "of " << seen << " readings";
    int a = 0;
    int b = 0;
    EXPECT_TRUE(race_rounds(ov_test_read_file(path()), a, b));
    EXPECT_EQ(kRaceRounds, a);
    EXPECT_EQ(kRaceRounds, b);
    EXPECT_EQ(QStringList(), others());
}

TEST_F(ParamFileTest, UnreadableFileIsNotReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const std::string text = "# keep\nSystem=a=1\n";
    ov_test_write_file(path(), text);
    ASSERT_EQ(0, ::chmod(path().c_str(), 0));
    OvTestFinanceTargets targets;
    OvParamFile file = finance_file(path(), targets);
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_FileRead, 2), file.write());
    ::chmod(path().c_str(), 0600);
    EXPECT_EQ(text, ov_test_read_file(path()));
}

namespace {

// Keeps the text of every report the handlers are run for, while it is installed.
class SaidTexts : public OvErrHandler
{
public:
    SaidTexts() : OvErrHandler(false, true, false) { OvError::instance()->add_handler(this); }
    ~SaidTexts() override { OvError::instance()->remove_handler(this); }
    SaidTexts(const SaidTexts&) = delete;
    SaidTexts& operator=(const SaidTexts&) = delete;

    int handle(OvErrDetails& details) override
    {
        m_texts.push_back(details.get_details(OvErrAspect_Message));
        return details.get_value();
    }
    std::vector<std::string> m_texts;
};

} // namespace

// Opened, a named pipe waits for a writer for ever: at a settings file, or its lock, the program
// would never start. Said and left as it is, and the file gives nothing.
TEST_F(ParamFileTest, APipeOrALinkToOneIsSaidAndLeftAndNeitherReadNorRewritten)
{
    const std::string pipe = m_dir.filePath("pipe").toStdString();
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    ASSERT_EQ(0, ::symlink(pipe.c_str(), path().c_str()));
    for (const bool userConfig : {true, false}) {
        for (const std::string& file : {pipe, path()}) {
            SCOPED_TRACE(file + (userConfig ? " user" : " system"));
            const std::string said =
                "The settings file " + file + " cannot be used: it is a named pipe.";
            EXPECT_EQ("given nothing, said: " + said, ov_test_child_answer([&] {
                          OvTestFinanceTargets targets;
                          OvParamFile read = finance_file(file, targets, userConfig);
                          OvParamSet current;
                          read.add_definitions(current);
                          const SaidTexts heard;
                          const int rc = read.read(current);
                          std::string answer = rc == OvErrC_okEndOfFile &&
                                                       ov_test_set_values(current).empty() &&
                                                       !m_error->has_error()
                                                   ? "given nothing, said:"
                                                   : "read, said:";
                          for (const std::string& text : heard.m_texts)
                              answer += " " + text;
                          return answer;
                      }));
        }
    }
    // A rewrite after a setting changed, as a child answers it: its value and the first line of
    // what it said.
    const auto rewritten = [&] {
        return ov_test_child_answer([&] {
            OvTestFinanceTargets targets;
            OvParamFile file = finance_file(path(), targets);
            OvParamSet current;
            file.add_definitions(current);
            if (ov_err_is_error(file.set_tag_value(kOvParamSystemName, "k", "v")))
                return std::string("not set");
            const int rc = file.write();
            const std::string details = m_error->get_details(OvErrAspect_Details);
            return std::to_string(rc) + " " + details.substr(0, details.find('\n'));
        });
    };
    EXPECT_EQ(std::to_string(OvErrDetails::make_value(OvErrC_FileRead, 1)) + " The settings file " +
                  path() + " cannot be used: it is a named pipe.",
              rewritten());
    struct stat info = {};
    ASSERT_EQ(0, ::lstat(path().c_str(), &info));
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(0, ::lstat(pipe.c_str(), &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(QStringList(), others()); // no temporary, no lock

    // Nor does the rewrite wait on its lock.
    ASSERT_EQ(0, ::unlink(path().c_str()));
    ASSERT_EQ(0, ::rename(pipe.c_str(), (path() + ".lock").c_str()));
    ov_test_write_file(path(), "# mine\n");
    EXPECT_EQ(std::to_string(OvErrDetails::make_value(OvErrC_FileCreate, 2)) +
                  " Could not create the lock file " + path() + ".lock: it is a named pipe",
              rewritten());
    EXPECT_EQ("# mine\n", ov_test_read_file(path()));
}

TEST(ParamFile, CopiesCompareDefinitionsPathAndFlag)
{
    OvTestFinanceTargets targets;
    const OvParamFile file = finance_file("/tmp/a.cfg", targets);
    OvParamFile copy(file);
    EXPECT_TRUE(copy == file);
    EXPECT_EQ("/tmp/a.cfg", copy.get_file_name());
    EXPECT_TRUE(copy.is_user_config());
    OvParamFile other("/tmp/a.cfg", false);
    other = file;
    EXPECT_TRUE(other == file);
    other.reset(false);
    EXPECT_FALSE(other == file);
    EXPECT_EQ("", other.get_file_name());
    EXPECT_FALSE(other.is_user_config());
    other.reset(true);
    EXPECT_EQ(0, other.get_value_group_count());
}

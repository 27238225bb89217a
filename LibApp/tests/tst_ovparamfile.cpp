#include "fileutils.h"
#include "ovparamfile.h"
#include "ovtesterror.h"
#include "ovtestparams.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace Orvalin;

namespace {

// A configuration file of the finance definitions with one more option, "width", that a stored
// setting can reach through its tag.
OvParamFile finance_file(const std::string& path, OvTestFinanceTargets& targets)
{
    OvParamFile file(path, true);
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
    QTemporaryDir m_dir;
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
    EXPECT_FALSE(ov_file_exists(path() + ".tmp"));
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
    EXPECT_FALSE(ov_file_exists(path() + ".tmp"));
}

TEST_F(ParamFileTest, RewriteThatCannotCompleteLeavesTheFileAsItWas)
{
    ov_test_write_file(path(), kDroppedLines);
    // The temporary's name is taken by a directory, so it cannot be opened.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(path() + ".tmp")));
    OvTestFinanceTargets targets;
    OvParamFile file = finance_file(path(), targets);
    OvParamSet current;
    file.add_definitions(current);
    ASSERT_EQ(OvErrC_ok, file.read(current));
    ASSERT_EQ(OvErrC_ok, file.set_tag_value(kOvParamSystemName, "k", "v"));

    EXPECT_EQ(OvErrDetails::make_value(OvErrC_FileCreate, 2), file.write());
    EXPECT_EQ(0u, m_error->get_details(OvErrAspect_Details)
                      .find("Could not create the file " + path() + ".tmp\n"));
    EXPECT_EQ(kDroppedLines, ov_test_read_file(path()));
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

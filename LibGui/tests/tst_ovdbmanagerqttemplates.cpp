/*
 * Checks which template a new database gets by running a helper program and reading the lines it
 * prints. The fixture builds a directory tree in a temporary place, copies the helper into its
 * "bin" and writes real database files as templates. A test passes run() the command and the
 * scripted dialog answers, and with_key() picks the values of one key from the output. The files
 * have to be written before run(), because the helper works from what is on disk while it runs.
 */
#include "fileutils.h"
#include "ovdatabase.h"
#include "ovtesterror.h"
#include "ovtestfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

// The application type of the helper program's database: its templates end in ".TplApp".
const char* const kAppType = "TplApp";

// The template choice of a database window, run in the helper program copied into "bin" of a
// temporary directory, so that the templates beside it are the test's own. It runs with
// "work" as its working directory.
class DBManagerTemplates : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        return_on_all();
        for (const char* dir : {"bin", "work", "home", "data"})
            ASSERT_TRUE(QDir().mkpath(m_dir.filePath(dir)));
        // QFile::copy() makes no directories, so "bin" has to exist by now. It carries the
        // permissions over, which keeps the copy executable.
        ASSERT_TRUE(QFile::copy(QStringLiteral(OV_TEST_DB_TEMPLATES), m_dir.filePath("bin/prog")));
    }

    std::string path(const std::string& name) const
    {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }

    // A database file of the application type, or of another, with the comment.
    void make_template(const std::string& file, const std::string& comment,
                       const std::string& appType = kAppType)
    {
        OvDatabase db(appType);
        // The comment is set before create() because nothing saves the database between create()
        // and close().
        db.set_comment(comment);
        // A failed ASSERT leaves only this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to end the test too.
        ASSERT_EQ(OvErrC_ok, db.create(path(file), false, std::string(), false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close());
    }

    // The helper's lines, each without its first word when it starts with the key.
    std::vector<std::string> run(const QStringList& args)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables point into the temporary directory, so a lookup through them finds the
        // test's own directories and not the account of whoever runs the tests.
        env.insert(QStringLiteral("HOME"), m_dir.filePath("home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath("data"));
        child.setProcessEnvironment(env);
        // The working directory is deliberately not the program's directory: only then can a test
        // tell "beside the program" from "where it was started".
        child.setWorkingDirectory(m_dir.filePath("work"));
        child.start(m_dir.filePath("bin/prog"), args);
        // False after 60 seconds or when the program can't start. The checks here are EXPECTs,
        // since an ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(0, child.exitCode()) << child.readAllStandardError().toStdString();
        std::vector<std::string> lines;
        std::istringstream out(child.readAllStandardOutput().toStdString());
        for (std::string line; std::getline(out, line);)
            lines.push_back(line);
        return lines;
    }

    // Returns what follows the key and one space, for each line that begins so: "rc 0" gives "0"
    // for "rc". A key printed with a space and nothing more gives one empty string, which differs
    // from no line at all, where the result is empty.
    static std::vector<std::string> with_key(const std::vector<std::string>& lines,
                                             const std::string& key)
    {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (line.compare(0, key.size() + 1, key + " ") == 0)
                found.push_back(line.substr(key.size() + 1));
        return found;
    }

    // Removed with its contents when the fixture is destroyed. Each test has its own fixture, so
    // no template is left over for the next test.
    QTemporaryDir m_dir;
};

struct ChoiceCase {
    const char* title;
    std::vector<std::string> templates; // beside the program, each with the comment "<name> notes"
    const char* answer;                 // to the item dialog; null when none shows
    const char* chosen;                 // the template's name in "bin"; empty for none
};

// An answer reads as the dialog's title, the item entered and the button, parted by bars. The last
// two rows differ on purpose: a cancel still yields the first template, while an OK on text that
// matches no item yields none.
const ChoiceCase kChoiceCases[] = {
    {"no template", {}, nullptr, ""},
    {"one template is taken without a question", {"one"}, nullptr, "one"},
    {"two: the one picked", {"a", "b"}, "New...|b - b notes|OK", "b"},
    {"two: a cancel takes the first", {"a", "b"}, "New...||Cancel", "a"},
    {"two: a typed name that matches none", {"a", "b"}, "New...|c - c notes|OK", ""},
};

TEST_F(DBManagerTemplates, OnlyTemplatesBesideTheProgramAreOfferedAndAnswered)
{
    // A planted file where the program was started from is never a template.
    ASSERT_NO_FATAL_FAILURE(make_template("work/planted.TplApp", "planted notes"));
    for (const ChoiceCase& c : kChoiceCases) {
        SCOPED_TRACE(c.title);
        // The rows share one directory, so the templates of the row before go first; otherwise "a"
        // and "b" would still be offered in later rows. The planted file in "work" stays for the
        // whole loop.
        for (const QString& old : QDir(m_dir.filePath("bin")).entryList({"*.TplApp"}))
            ASSERT_TRUE(QFile::remove(m_dir.filePath("bin/" + old)));
        QStringList expectedItems;
        for (const std::string& name : c.templates) {
            ASSERT_NO_FATAL_FAILURE(make_template("bin/" + name + ".TplApp", name + " notes"));
            expectedItems << QString::fromStdString(name + " - " + name + " notes");
        }
        QStringList args = {"choose", "-"};
        if (c.answer)
            args << c.answer;
        const std::vector<std::string> lines = run(args);
        SCOPED_TRACE(::testing::PrintToString(lines));
        // For a row without a template this is an empty string, so the helper must still print its
        // "template" line, with nothing after the key.
        const std::string chosen =
            *c.chosen ? path(std::string("bin/") + c.chosen + ".TplApp") : std::string();
        EXPECT_EQ(std::vector<std::string>{chosen}, with_key(lines, "template"));
        EXPECT_EQ(std::vector<std::string>{"0"}, with_key(lines, "rc"));
        const std::vector<std::string> shown = with_key(lines, "shown");
        if (c.answer) {
            const std::string items = expectedItems.join(';').toStdString();
            // For "a" and "b" the items part is "a - a notes;b - b notes", and the line ends with
            // the first item once more. Indexing the first item is fine here, as the rows with an
            // answer have two templates.
            EXPECT_EQ(std::vector<std::string>{"Please select a template to use|" + items + "|" +
                                               expectedItems[0].toStdString()},
                      shown);
        } else {
            EXPECT_TRUE(shown.empty());
        }
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), "failed") == lines.end());
    }
}

TEST_F(DBManagerTemplates, ANewFileIsMadeFromTheChosenTemplate)
{
    ASSERT_NO_FATAL_FAILURE(make_template("bin/a.TplApp", "a notes"));
    ASSERT_NO_FATAL_FAILURE(make_template("bin/b.TplApp", "b notes"));
    const std::string file = path("work/new.db");
    const std::vector<std::string> lines =
        run({"create", QString::fromStdString(file), "New...|b - b notes|OK"});
    SCOPED_TRACE(::testing::PrintToString(lines));
    EXPECT_EQ(std::vector<std::string>{"1"}, with_key(lines, "loaded"));
    // The comment tells the templates apart: a file made from the first one would carry "a notes".
    EXPECT_EQ(std::vector<std::string>{"b notes"}, with_key(lines, "comment"));
    EXPECT_EQ(std::vector<std::string>{"0"}, with_key(lines, "rc"));
    EXPECT_TRUE(ov_file_exists(file));
}

TEST_F(DBManagerTemplates, AFailingTemplateLeavesTheFileToBeOverwrittenAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(make_template("bin/a.TplApp", "a notes"));
    // The name ends like a template of the application, but the database inside has another type,
    // so the mismatch shows only when the file itself is read.
    ASSERT_NO_FATAL_FAILURE(make_template("bin/b.TplApp", "b notes", "OtherApp"));
    ASSERT_NO_FATAL_FAILURE(make_template("work/old.db", "the old file"));
    const std::string file = path("work/old.db");
    // Read before the helper runs, so that the last comparison covers the whole content of the old
    // file and not just its presence.
    const std::string before = ov_test_read_file(file);
    const std::vector<std::string> lines =
        run({"create", QString::fromStdString(file), "Overwrite File||Yes", "Overwrite File||Yes"});
    SCOPED_TRACE(::testing::PrintToString(lines));
    EXPECT_EQ(std::vector<std::string>{"0"}, with_key(lines, "loaded"));
    EXPECT_NE(std::vector<std::string>{"0"}, with_key(lines, "rc"));
    EXPECT_EQ(std::vector<std::string>{path("bin/b.TplApp") +
                                       " is not a TplApp data file (it is a OtherApp data file)."},
              with_key(lines, "error"));
    EXPECT_EQ(before, ov_test_read_file(file));
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), "failed") == lines.end());
}

} // namespace

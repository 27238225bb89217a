/*
 * Runs a copy of the help program as a child process and checks which viewer it starts and which
 * pages it asks for. HelpTest lays out a temporary directory with the program in bin, a working
 * directory cwd and a spare directory other. Viewers are shell scripts that append to the files
 * starts and commands there, so a test first places viewer and collection, then calls run(), then
 * compares what was recorded.
 */
#include "ovhelp.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

using namespace Orvalin;

namespace {

// The expected results depend on this name: it gives the collection prog.qhc, the second half of
// the help namespace orvalin.prog and the default page prog.html.
const char* const kProgram = "prog";

// A copy of the help program in a directory of its own, which makes the directory "beside the
// program"; stand-in viewers record their start and every command line into that directory.
class HelpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(path("bin")));
        ASSERT_TRUE(QDir().mkpath(path("other")));
        ASSERT_TRUE(QDir().mkpath(path("cwd")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(OV_TEST_HELP), program()));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString program() const { return path(QStringLiteral("bin/") + kProgram); }

    // A failed assertion ends only this helper, not the calling test, though the test is still
    // marked as failed.
    void write_file(const QString& name, const QByteArray& content, bool executable)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        if (executable)
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void add_viewer(const QString& name)
    {
        // Each argument is followed by a bar and each start ends its line, so a second start would
        // show as a second line. The read loop copies standard input until it is closed.
        // QString::arg leaves %s alone, as only a percent sign with digits is a place marker.
        const QString script = QStringLiteral("#!/bin/sh\n"
                                              "printf '%s|' \"$@\" >> \"%1/starts\"\n"
                                              "echo >> \"%1/starts\"\n"
                                              "while IFS= read -r line; do\n"
                                              "  printf '%s\\n' \"$line\" >> \"%1/commands\"\n"
                                              "done\n")
                                   .arg(m_dir.path());
        write_file(name, script.toUtf8(), true);
    }

    void add_collection(const QString& name) { write_file(name, "collection", false); }

    // Runs the program from the working directory "cwd" with the given search path.
    void run(const QStringList& args, const QString& searchPath)
    {
        QProcess child;
        // Starts from the full environment, so PATH is the only variable in which the child
        // differs from the test.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), searchPath);
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(path(QStringLiteral("cwd")));
        child.start(program(), args);
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }

    // A missing file reads as empty text, so nothing started and nothing recorded look the same to
    // the tests.
    std::string read(const char* name) const
    {
        QFile file(path(QLatin1String(name)));
        if (!file.open(QIODevice::ReadOnly))
            return "";
        return file.readAll().toStdString();
    }

    std::string collection_start() const
    {
        return "-collectionFile|" + path(QStringLiteral("bin/prog.qhc")).toStdString() +
               "|-enableRemoteControl|\n";
    }

    QTemporaryDir m_dir;
};

// The toolkit's own viewer would be found where a test means to have none.
bool toolkit_has_viewer()
{
    return QFile::exists(QLibraryInfo::location(QLibraryInfo::BinariesPath) +
                         QStringLiteral("/assistant"));
}

} // namespace

TEST_F(HelpTest, StartsViewerOnceAndSendsEveryPage)
{
    add_viewer(QStringLiteral("bin/assistant"));
    add_collection(QStringLiteral("bin/prog.qhc"));
    // The first argument is the prefix, the others are pages. The empty page stands for the
    // program's own, prog.html.
    run({QStringLiteral("orvalin"), QString(), QStringLiteral("query.html")},
        path(QStringLiteral("other")));
    EXPECT_EQ(read("starts"), collection_start());
    EXPECT_EQ(read("commands"), "setSource qthelp://orvalin.prog/doc/prog.html\n"
                                "setSource qthelp://orvalin.prog/doc/query.html\n");
}

TEST_F(HelpTest, FindsViewerOnTheSearchPath)
{
    // The toolkit's own viewer comes before the search path.
    if (toolkit_has_viewer())
        GTEST_SKIP() << "the toolkit's own viewer is installed";
    add_viewer(QStringLiteral("other/assistant"));
    add_collection(QStringLiteral("bin/prog.qhc"));
    run({QStringLiteral("P"), QStringLiteral("spec.html")}, path(QStringLiteral("other")));
    EXPECT_EQ(read("starts"), collection_start());
    EXPECT_EQ(read("commands"), "setSource qthelp://P.prog/doc/spec.html\n");
}

TEST_F(HelpTest, StartsNothingWithoutViewerOrCollectionBesideTheProgram)
{
    if (toolkit_has_viewer())
        GTEST_SKIP() << "the toolkit's own viewer is installed";
    struct Case {
        const char* viewer;
        const char* collection;
        const char* searchPath;
    };
    // The search path "." and "" both mean the working directory.
    const Case kCases[] = {
        {nullptr, "bin/prog.qhc", "other"},         {"bin/assistant", nullptr, "other"},
        {"bin/assistant", "cwd/prog.qhc", "other"}, {"other/assistant", "other/prog.qhc", "other"},
        {"cwd/assistant", "bin/prog.qhc", "."},     {"cwd/assistant", "bin/prog.qhc", ":"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.viewer ? c.viewer : "-") + " " +
                     (c.collection ? c.collection : "-") + " " + c.searchPath);
        // The cases share one directory, so whatever an earlier case placed is removed first; a
        // leftover viewer or collection could otherwise be found by the next case.
        for (const char* name : {"bin/assistant", "other/assistant", "cwd/assistant",
                                 "bin/prog.qhc", "cwd/prog.qhc", "other/prog.qhc"})
            QFile::remove(path(QLatin1String(name)));
        if (c.viewer)
            add_viewer(QLatin1String(c.viewer));
        if (c.collection)
            add_collection(QLatin1String(c.collection));
        // The word other is turned into that directory's full path, while . and : are passed
        // unchanged to keep them relative to cwd.
        const QString searchPath = QLatin1String(c.searchPath) == QLatin1String("other")
                                       ? path(QStringLiteral("other"))
                                       : QLatin1String(c.searchPath);
        run({QStringLiteral("orvalin"), QStringLiteral("a.html")}, searchPath);
        // The file starts is not deleted between cases, so one unwanted start also fails the cases
        // after it.
        EXPECT_EQ(read("starts"), "");
        EXPECT_EQ(read("commands"), "");
    }
}

TEST_F(HelpTest, SendsNothingForAPageOrPrefixThatIsNoPlainName)
{
    struct Case {
        const char* prefix;
        const char* page;
    };
    // A line break or semicolon would let one argument carry a second viewer command, and ../
    // would lead out of the doc folder. Only commands is compared, so these cases say nothing
    // about whether the viewer was started.
    const Case kCases[] = {
        {"orvalin", "a.html\nsetSource file:///etc/passwd"},
        {"orvalin", "a.html;quit"},
        {"orvalin", "../../a.html"},
        {"or;valin", "a.html"},
        {"or\nvalin", "a.html"},
        {"", "a.html"},
    };
    add_viewer(QStringLiteral("bin/assistant"));
    add_collection(QStringLiteral("bin/prog.qhc"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.prefix) + " " + c.page);
        run({QLatin1String(c.prefix), QLatin1String(c.page)}, path(QStringLiteral("other")));
        EXPECT_EQ(read("commands"), "");
    }
}

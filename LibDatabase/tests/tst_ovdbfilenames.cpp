/*
 * Checks how the names of a database's side files follow from its own name, which of those files
 * count as leftovers and which backups a number range covers. The fixture holds a temporary
 * directory, an index and a set of names; set_file_names also hands the index its file name, so
 * the tests look at both objects. The leftover and backup tests create real files, call the check
 * and then look at the error text or at what is still on disk.
 */
#include "ovdbfilenames.h"
#include "ovdbindex.h"
#include "ovtesterror.h"

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Orvalin;

namespace {

class DBFileNamesTest : public OvErrorFixture
{
protected:
    std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the next call looks for it.
    static void touch(const std::string& name) { std::ofstream(name) << "x"; }
    static bool exists(const std::string& name) { return access(name.c_str(), F_OK) == 0; }

    // The directory is deleted with the fixture, so files left by one test do not reach the next.
    QTemporaryDir m_dir;
    OvDBIndex m_index;
    OvDBFileNames m_names;
};

} // namespace

TEST_F(DBFileNamesTest, SideFilesFollowTheNameAndPartialDirectory)
{
    struct Case {
        const char* file;
        const char* dir;
        const char* journal;
        const char* index;
        const char* base;
    };
    // Without a partial directory the journal, index and base copy sit beside the file. With one,
    // just the part of the name after the last slash or backslash moves there. The join adds a
    // slash even to a directory that ends in one, hence /tmp/p//a.ovf.bpu.
    const Case cases[] = {
        {"a.ovf", "", "a.ovf.bpu", "a.ovf.ovdbindex", "a.ovf.ovdbbase"},
        {"/home/u/a.ovf", "/tmp/p", "/tmp/p/a.ovf.bpu", "/tmp/p/a.ovf.ovdbindex",
         "/tmp/p/a.ovf.ovdbbase"},
        {"/home/u/a.ovf", "/tmp/p/", "/tmp/p//a.ovf.bpu", "/tmp/p//a.ovf.ovdbindex",
         "/tmp/p//a.ovf.ovdbbase"},
        {"C:\\d\\a.ovf", "/tmp/p", "/tmp/p/a.ovf.bpu", "/tmp/p/a.ovf.ovdbindex",
         "/tmp/p/a.ovf.ovdbbase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        OvDBFileNames names;
        names.set_partial_dir(c.dir);
        names.set_file_names(c.file, m_index);
        // The base copy gets its name from this call and not from set_file_names, so it has to
        // come before get_base_file.
        names.name_base_file();
        EXPECT_EQ(c.journal, names.get_partial_file());
        EXPECT_EQ(c.index, names.get_index_file());
        EXPECT_EQ(c.index, m_index.get_file_name());
        EXPECT_EQ(c.base, names.get_base_file());
        // The new and old files stay beside the database file even with a partial directory:
        // /home/u/a.ovf gives /home/u/a.ovf.new.
        EXPECT_EQ(std::string(c.file) + ".new", names.new_file());
        EXPECT_EQ(std::string(c.file) + ".old", names.old_file());
        // Beside the file whatever the partial directory: every opening of it looks there.
        EXPECT_EQ(std::string(c.file) + ".lock", names.lock_file());
    }
}

TEST_F(DBFileNamesTest, EmptyNameKeepsTheIndexName)
{
    m_names.set_file_names("/x/a.ovf", m_index);
    // An empty name clears the file and journal names, while the index file keeps its name in both
    // objects.
    m_names.set_file_names("", m_index);
    EXPECT_EQ("", m_names.get_complete_file());
    EXPECT_EQ("", m_names.get_partial_file());
    EXPECT_EQ("/x/a.ovf.ovdbindex", m_names.get_index_file());
    EXPECT_EQ("/x/a.ovf.ovdbindex", m_index.get_file_name());
}

TEST_F(DBFileNamesTest, JournalExistenceForOpenAndNamedFiles)
{
    const std::string file = path("f.ovf");
    m_names.set_file_names(file, m_index);
    // An empty argument asks about the file set above; a name asks about the journal belonging to
    // that name.
    EXPECT_FALSE(m_names.partial_file_exists(""));
    touch(file + ".bpu");
    EXPECT_TRUE(m_names.partial_file_exists(""));
    EXPECT_TRUE(m_names.partial_file_exists(file));
    EXPECT_FALSE(m_names.partial_file_exists(path("other.ovf")));
}

TEST_F(DBFileNamesTest, CheckNamesTheFirstLeftoverFile)
{
    return_on_all();
    const std::string file = path("f.ovf");
    m_names.set_file_names(file, m_index);
    touch(file + ".bpu");
    touch(file + ".ovdbindex");
    // A true second argument accepts the journal and index. With it false the journal is reported
    // first, although the index is there too.
    EXPECT_EQ(OvErrC_ok, m_names.check_leftover_files(false, true, false));
    EXPECT_TRUE(ov_err_is_error(m_names.check_leftover_files(false, false, false)));
    EXPECT_EQ(OvErrC_FileExists, m_error->get_code());
    EXPECT_EQ("File " + file + ".bpu exists with main database.", ov_err_get_details());
    // The new file is an error even when the journal and index are accepted.
    touch(file + ".new");
    m_names.check_leftover_files(false, true, false);
    EXPECT_EQ("File " + file + ".new exists with main database.", ov_err_get_details());
    // Read-only gives its own error here, although the leftover files are still there to be named.
    m_names.check_leftover_files(true, false, false);
    EXPECT_EQ(OvErrC_DatabaseReadOnly, m_error->get_code());
    EXPECT_EQ("This database was opened read-only.", ov_err_get_details());
}

TEST_F(DBFileNamesTest, CleanUpKeepsJournalAndIndexTogether)
{
    const std::string file = path("f.ovf");
    m_names.set_file_names(file, m_index);
    for (const char* suffix : {".new", ".old", ".bpu", ".ovdbindex"})
        touch(file + suffix);
    // A true third argument deletes leftovers instead of reporting them, and the second still
    // spares the journal and index.
    ASSERT_EQ(OvErrC_ok, m_names.check_leftover_files(false, true, true));
    EXPECT_FALSE(exists(file + ".new"));
    EXPECT_FALSE(exists(file + ".old"));
    EXPECT_TRUE(exists(file + ".bpu"));
    EXPECT_TRUE(exists(file + ".ovdbindex"));
    touch(file + ".ovdbbase"); // never named: a database never saved has no base copy
    ASSERT_EQ(OvErrC_ok, m_names.check_leftover_files(false, false, true));
    EXPECT_FALSE(exists(file + ".bpu"));
    EXPECT_FALSE(exists(file + ".ovdbindex"));
    EXPECT_TRUE(exists(file + ".ovdbbase"));
    // Once it has a name, the base copy counts as a leftover and the next clean-up deletes it.
    m_names.name_base_file();
    ASSERT_EQ(OvErrC_ok, m_names.check_leftover_files(false, false, true));
    EXPECT_FALSE(exists(file + ".ovdbbase"));
}

TEST_F(DBFileNamesTest, LinkedFileHasItsTargetsSideFiles)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("data"));
    const std::string target = path("data/real.ovf");
    touch(target);
    const std::string link = path("a.ovf");
    // The link text is relative to the directory of the link, so it must be resolved from there
    // and not from the working directory.
    ASSERT_EQ(0, ::symlink("data/real.ovf", link.c_str()));
    struct Case {
        const char* dir;
        std::string journal;
        std::string base;
    };
    // Names are built from the target: real.ovf.bpu and not a.ovf.bpu, also in a partial
    // directory.
    const Case cases[] = {
        {"", target + ".bpu", target + ".ovdbbase"},
        {"/tmp/p", "/tmp/p/real.ovf.bpu", "/tmp/p/real.ovf.ovdbbase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        OvDBFileNames names;
        names.set_partial_dir(c.dir);
        names.set_file_names(link, m_index);
        names.name_base_file();
        // The complete name remains the link as given; the target is kept apart from it.
        EXPECT_EQ(link, names.get_complete_file());
        EXPECT_EQ(target, names.get_target_file());
        EXPECT_EQ(c.journal, names.get_partial_file());
        EXPECT_EQ(c.base, names.get_base_file());
        EXPECT_EQ(target + ".new", names.new_file());
        EXPECT_EQ(target + ".old", names.old_file());
        EXPECT_EQ(target + ".bk0", names.backup_file(0));
        // Whichever name a file is asked about by, its journal is the same one.
        EXPECT_EQ(names.partial_name_for(target), names.partial_name_for(link));
    }
}

TEST_F(DBFileNamesTest, BackupsFromANumberAreOnlyThoseARotationNames)
{
    const std::string file = path("f.ovf");
    m_names.set_file_names(file, m_index);
    // A suffix counts if it is a plain number: bk2 and bk10 do. A leading zero, no digits, a
    // letter, further text after the number, another file's name and a number too large for a
    // 32-bit int do not.
    for (const char* name :
         {"f.ovf.bk0", "f.ovf.bk1", "f.ovf.bk2", "f.ovf.bk10", "f.ovf.bk07", "f.ovf.bk",
          "f.ovf.bkx", "f.ovf.bk3.txt", "g.ovf.bk5", "f.ovf.bk99999999999"})
        touch(path(name));
    // Vectors compare element by element, so bk10 has to come before bk2.
    const std::vector<std::string> expected = {file + ".bk10", file + ".bk2"};
    EXPECT_EQ(expected, m_names.backups_from(2));
    // The lower bound is included: from 2 takes bk2, from 3 leaves bk10, and from 11 leaves
    // nothing.
    EXPECT_EQ(std::vector<std::string>{file + ".bk10"}, m_names.backups_from(3));
    EXPECT_TRUE(m_names.backups_from(11).empty());
}

/*
 * Builds a small tree of files in a temporary directory for each test and checks what OvDirectory
 * lists from it. A scan takes comma-separated patterns and a flag for going into sub-directories,
 * and the entries are then compared as one string of paths relative to the root. Further tests
 * cover lookup by path, copying, and the text dump.
 */
#include "fileutils.h"
#include "ovdirectory.h"
#include "ovtesterror.h"

#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace Orvalin;

namespace {

class DirectoryListing : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path().toStdString();
        for (const char* name : {"b.ovf", "a.txt", "c.dat", "sub/d.ovf", "sub/deeper/e.txt",
                                 "other/f.dat", ".hidden.ovf"})
            write(name);
    }

    // Creates missing parent directories first, since an ofstream makes none. The file holds its
    // own relative name, so its size is known: "b.ovf" has 5 bytes.
    void write(const std::string& name)
    {
        const std::string file = m_root + "/" + name;
        ov_make_directory(ov_file_directory(file), true);
        std::ofstream(file) << name;
    }

    // The entries' paths below the root, separated by blanks.
    std::string listed(const OvDirectory& dir) const
    {
        std::string text;
        // Cuts the root and the slash after it, so root + "/sub/d.ovf" shows as "sub/d.ovf". The
        // order is that of the entries, so the comparisons check sorting too.
        for (int i = 0; i < dir.entry_count(); ++i)
            text += (i ? " " : "") + dir.entry_at(i)->get_path_name().substr(m_root.size() + 1);
        return text;
    }

    QTemporaryDir m_dir;
    std::string m_root;
};

} // namespace

TEST_F(DirectoryListing, PatternsAreTrimmedAndListedInNameOrder)
{
    OvDirectory dir(m_root);
    EXPECT_EQ(OvErrC_ok, dir.scan(" *.ovf , *.txt ", false));
    EXPECT_EQ("a.txt b.ovf", listed(dir));
    EXPECT_TRUE(dir.is_directory());
}

TEST_F(DirectoryListing, StarListsDotEntriesAndDirectories)
{
    OvDirectory dir(m_root);
    dir.scan("*", false);
    // The star takes in "." and ".." and the directories, but ".hidden.ovf" stays out.
    EXPECT_EQ(". .. a.txt b.ovf c.dat other sub", listed(dir));
    OvDirectory all(m_root);
    all.scan("", false);
    EXPECT_EQ(listed(dir), listed(all));
}

TEST_F(DirectoryListing, RecursiveReadVisitsEverySubDirectory)
{
    OvDirectory dir(m_root);
    dir.scan("*.ovf,*.txt", true);
    // "sub" matches no pattern and is still visited; a directory's own entries come first.
    EXPECT_EQ("a.txt b.ovf sub/d.ovf sub/deeper/e.txt", listed(dir));
}

TEST_F(DirectoryListing, RecursiveReadDoesNotFollowLinks)
{
    // Following this link would lead back to the root and list a.txt again below sub/loop.
    ASSERT_EQ(0, ::symlink(m_root.c_str(), (m_root + "/sub/loop").c_str()));
    OvDirectory dir(m_root);
    EXPECT_EQ(OvErrC_ok, dir.scan("*.txt", true));
    EXPECT_EQ("a.txt sub/deeper/e.txt", listed(dir));
}

TEST_F(DirectoryListing, FindComparesWholeNormalisedPaths)
{
    // The two trailing slashes are dropped from the stored paths, so the single-slash name is
    // found. The name given to find is compared as it stands, and "//b.ovf" matches nothing.
    OvDirectory dir(m_root + "//");
    dir.scan("*.ovf", false);
    ASSERT_EQ(1, dir.entry_count());
    const OvFile* found = dir.find(m_root + "/b.ovf");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(5, found->get_size());
    EXPECT_EQ(nullptr, dir.find(m_root + "//b.ovf"));
    EXPECT_EQ(nullptr, dir.entry_at(1));
    EXPECT_EQ(nullptr, dir.entry_at(-1));
}

TEST_F(DirectoryListing, CopiesCarryTheirEntries)
{
    OvDirectory dir(m_root);
    dir.scan("*.dat", true);
    OvDirectory copy(dir);
    EXPECT_TRUE(copy == dir);
    // Equal directories still hold separate entry objects, so resetting the copy leaves the
    // source's entries alone.
    EXPECT_NE(dir.entry_at(0), copy.entry_at(0));
    copy.reset(false);
    EXPECT_EQ(0, copy.entry_count());
    EXPECT_EQ("", copy.get_filter());
    EXPECT_FALSE(copy == dir);
    copy = dir;
    EXPECT_TRUE(copy == dir);
    // Reads again with the filter kept from scan. Without recursion other/f.dat drops out and
    // c.dat remains.
    dir.read(false);
    EXPECT_EQ("c.dat", listed(dir));
}

TEST_F(DirectoryListing, DumpShowsFilterEntriesAndBase)
{
    OvDirectory dir(m_root);
    dir.scan("*.ovf", false);
    std::ostringstream out;
    out << dir;
    EXPECT_EQ("OvDirectory\n"
              " filter:   *.ovf\n"
              " file: \n"
              "    OvFile\n"
              "     pathName: " +
                  m_root +
                  "/b.ovf\n"
                  " Base Class:\n"
                  "    OvFile\n"
                  "     pathName: " +
                  m_root + "\n",
              out.str());
}

/*
 * Checks the file helpers on real files in a temporary directory and the path helpers on plain
 * strings. The fixture builds a new directory for each test and makes errors return, so a test can
 * compare the returned number and then look at the error left in m_error. That error outlives the
 * call that raised it, so a test expecting none checks before provoking one, or clears in between.
 * Calls that could block on a named pipe are made through ov_test_child_answer, and tests that
 * depend on permission bits are skipped for root.
 */
#include "fileutils.h"
#include "ovdurablewrite.h"
#include "overrfunctions.h"
#include "ovfilewindow.h"
#include "ovtestchild.h"
#include "ovtestentries.h"
#include "ovtesterror.h"
#include "ovwholefile.h"

#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace Orvalin;

namespace {

class FileHelpers : public OvErrorFixture
{
protected:
    // A failed ASSERT here keeps the test body from running, so no test builds paths on a
    // directory that was never made. return_on_all() is what lets tests see results such as 300000
    // + OvErrC_FileExists instead of an exception.
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        return_on_all();
    }

    // Only joins the names and creates nothing; the name may hold slashes, as in "one/two/three".
    std::string path(const std::string& name) const
    {
        return m_dir.path().toStdString() + "/" + name;
    }

    // The stream is a temporary that closes at the end of its statement, so the whole content is
    // in the file before the path is returned. Binary mode and std::string keep NUL bytes as they
    // are.
    std::string write(const std::string& name, const std::string& content) const
    {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }

    // A missing file reads as "", just like an empty one; where the difference matters, a test
    // asks present() or looks at the returned code.
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // lstat needs no right to read the file and follows no link, so a file of mode 0 is still
    // present here although ov_file_exists() answers false for it.
    static bool present(const std::string& file)
    {
        struct stat info = {};
        return ::lstat(file.c_str(), &info) == 0;
    }

    // The code and text of the latest error; "" when nothing was raised.
    std::string raised() const
    {
        if (!m_error->has_error())
            return "";
        return std::to_string(m_error->get_code()) + " " + ov_err_get_details();
    }

    // Joins its parts as raised() does, so code and text are compared in one check: 5 and "gone"
    // give "5 gone".
    static std::string code(int c, const std::string& text)
    {
        return std::to_string(c) + " " + text;
    }

    QTemporaryDir m_dir;
};

// Root passes over permission bits, so a file of mode 0 would not be refused and the tests built
// on that refusal would prove nothing.
bool running_as_root()
{
    return ::geteuid() == 0;
}

} // namespace

TEST_F(FileHelpers, CompareAnswersIdenticalDifferentOrMissing)
{
    const std::string big(20000, 'x');
    const std::string a = write("a", "one\ntwo\n");
    struct Case {
        const char* what;
        std::string first;
        std::string second;
        int answer;
    };
    // The answer is 0 for the same content and 1 for any difference, a missing last line end
    // included. The texts with a NUL state their length of 5: built from the literal alone both
    // would stop at "ab" and be equal.
    const Case cases[] = {
        {"two empty files", write("e1", ""), write("e2", ""), 0},
        {"same lines", a, write("b", "one\ntwo\n"), 0},
        {"one more line", a, write("c", "one\ntwo\nthree\n"), 1},
        {"one line less", write("c2", "one\ntwo\nthree\n"), a, 1},
        {"last line without line end", a, write("d", "one\ntwo"), 1},
        {"differ after a NUL", write("n1", std::string("ab\0c\n", 5)),
         write("n2", std::string("ab\0d\n", 5)), 1},
        {"long identical lines", write("l1", big + "\n" + big), write("l2", big + "\n" + big), 0},
        {"long lines differing at the end", write("l3", big + "a"), write("l4", big + "b"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.answer, ov_file_compare(c.first, c.second));
    }
    // A difference is an answer and not an error, so nothing may have been raised up to here.
    EXPECT_FALSE(m_error->has_error());

    // The number tells which file could not be opened: 10 for the first, 11 for the second.
    EXPECT_EQ(10, ov_file_compare(path("missing"), a));
    EXPECT_EQ(code(OvErrC_FileOpen,
                   "ov_file_compare: Could not open " + path("missing") + " for reading."),
              raised());
    EXPECT_EQ(2, m_error->get_severity());
    EXPECT_EQ(11, ov_file_compare(a.c_str(), path("gone").c_str()));
    EXPECT_NE(std::string::npos, raised().find(path("gone")));
}

TEST_F(FileHelpers, EndsMidLineOnlyWhenTheLastByteIsNoLineEnd)
{
    const struct {
        const char* what;
        std::string text;
        bool midLine;
    } cases[] = {
        {"empty", "", false},
        {"whole lines", "one\ntwo\n", false},
        {"a line end alone", "\n", false},
        {"last line cut", "one\ntw", true},
        {"one byte", "x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's description is also its file name, so it must not contain a slash.
        EXPECT_EQ(c.midLine, ov_file_ends_mid_line(write(c.what, c.text)));
    }
    // A missing file has no cut line: the answer is false and no error is raised.
    EXPECT_FALSE(ov_file_ends_mid_line(path("missing")));
    EXPECT_FALSE(m_error->has_error());
}

// Opened, a named pipe waits for a writer for ever.
TEST_F(FileHelpers, APipeIsToldToBeThereAndHasNoLastLineWithoutBeingOpened)
{
    const std::string pipe = path("pipe");
    ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
    // Both answers come back as one text, so a wrong one shows which helper gave it.
    EXPECT_EQ("there, no last line", ov_test_child_answer([&pipe] {
                  return std::string(ov_file_exists(pipe) ? "there" : "missing") +
                         (ov_file_ends_mid_line(pipe) ? ", cut" : ", no last line");
              }));
    EXPECT_TRUE(ov_file_exists(write("plain", "x")));
    EXPECT_FALSE(ov_file_exists(path("missing")));
    // No link is followed: the files whose last line is asked for are never links.
    ASSERT_EQ(0, ::symlink(path("plain").c_str(), path("link").c_str()));
    EXPECT_TRUE(ov_file_exists(path("link")));
    // The file behind the link holds "x" without a line end and would answer true; false shows
    // that the link itself was judged.
    EXPECT_FALSE(ov_file_ends_mid_line(path("link")));
}

// Every way the library opens a file to read: at a named pipe, reached directly or through a
// link, each would wait for a writer for ever; what is no regular file is refused as what it is.
TEST_F(FileHelpers, EveryReadOfAPipeOrALinkToOneIsRefusedWithoutWaiting)
{
    const std::string plain = write("plain", "text\n");
    ASSERT_EQ(0, ::mkfifo(path("pipe").c_str(), 0600));
    ASSERT_TRUE(ov_test_make_entry(OvTestEntry::Folder, path("folder")));
    ASSERT_EQ(0, ::symlink(path("pipe").c_str(), path("link to pipe").c_str()));
    ASSERT_EQ(0, ::symlink(plain.c_str(), path("link to plain").c_str()));
    struct Case {
        const char* name;
        const char* why; // empty: read
    };
    const Case kCases[] = {
        {"plain", ""},
        {"link to plain", ""},
        {"pipe", "is a named pipe"},
        {"link to pipe", "is a named pipe"},
        {"folder", "is a folder"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        // The number at the end is the answer of ov_file_compare() against the plain file. A pipe
        // gives "refused: is a named pipe, nothing read, 10", 10 being a first file that cannot be
        // opened; the plain file compared with itself gives 0.
        const std::string expected =
            *c.why ? std::string("refused: ") + c.why + ", nothing read, 10"
                   : std::string("read, no waiting after the open: text\n, 0");
        EXPECT_EQ(expected, ov_test_child_answer([&] {
                      std::string why;
                      const int fd = ov_file_open_regular(file, &why);
                      std::string answer;
                      if (fd >= 0) {
                          // The descriptor must come back without O_NONBLOCK, so that later reads
                          // behave as usual. The flag is asked before the close, while the
                          // descriptor is still valid.
                          answer = (::fcntl(fd, F_GETFL) & O_NONBLOCK) ? "read, not blocking: "
                                                                       : "read, no waiting "
                                                                         "after the open: ";
                          ::close(fd);
                      } else {
                          answer = "refused: " + why + ", ";
                      }
                      std::string data;
                      const OvWholeFile whole(file);
                      OvFileWindow window(file);
                      const bool read = ov_file_read(file, data);
                      // The three readers must agree on whether the file opens, and on its text if
                      // it does. Otherwise the answer is a sentence that matches no expected
                      // value.
                      if (read != whole.is_open() || read != window.is_open() ||
                          (read && (data != whole.text() || data != window.text())))
                          return std::string("the readers differ");
                      answer += read ? data : "nothing read";
                      return answer + ", " + std::to_string(ov_file_compare(file, plain));
                  }));
    }
    // The reason is optional and left out here; for a missing file the cause is found in errno.
    EXPECT_EQ(-1, ov_file_open_regular(path("missing")));
    EXPECT_EQ(ENOENT, errno);
}

TEST_F(FileHelpers, AFileIsTheUsersOwnOnlyAsARegularFileOfTheUserThatNoOneElseMayWrite)
{
    struct Case {
        const char* name;
        mode_t mode;
        int writers; // whose writing the caller allows besides the owner's
        std::string why;
    };
    // The writers are the write bits let through, and read bits do not count. Mode 0646 sets the
    // write bit of others (0002), which S_IWGRP (0020) does not cover, so it is refused; 0666
    // passes once both bits are allowed.
    const Case kCases[] = {
        {"the owner's only", 0600, 0, ""},
        {"readable by all", 0644, 0, ""},
        {"read only", 0400, 0, ""},
        {"writable by the group", 0664, 0, "can be written by others (mode 0664)"},
        {"writable by the group as the caller allows", 0664, S_IWGRP, ""},
        {"writable by others where the group only is allowed", 0646, S_IWGRP,
         "can be written by others (mode 0646)"},
        {"writable by all as the caller allows", 0666, S_IWGRP | S_IWOTH, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = write(c.name, "x");
        // The mode is set after the file is made because the umask takes bits away from a newly
        // created file.
        ASSERT_EQ(0, ::chmod(file.c_str(), c.mode));
        struct stat info = {};
        ASSERT_EQ(0, ::lstat(file.c_str(), &info));
        EXPECT_EQ(c.why, ov_file_not_own(info, c.writers));
        EXPECT_EQ("", ov_file_not_regular(info));
    }

    // Expects the same reason from both helpers even with every other writer allowed: what is no
    // regular file is refused for its kind. lstat is needed for a link to be seen as a link.
    const auto expect_kind = [](const std::string& file, const std::string& why) {
        SCOPED_TRACE(file);
        struct stat info = {};
        ASSERT_EQ(0, ::lstat(file.c_str(), &info));
        EXPECT_EQ(why, ov_file_not_regular(info));
        EXPECT_EQ(why, ov_file_not_own(info, S_IWGRP | S_IWOTH));
    };
    ASSERT_EQ(0, ::symlink(write("target", "x").c_str(), path("link").c_str()));
    expect_kind(path("link"), "is a symbolic link");
    // The device normally belongs to root, so for another user this also shows that the kind is
    // reported before the owner.
    expect_kind("/dev/null", "is a device");
    // The text for a kind serves both as the name of the entry and as the expected reason.
    for (const OvTestEntry kind : {OvTestEntry::Pipe, OvTestEntry::Folder, OvTestEntry::Socket}) {
        const std::string entry = path(ov_test_entry_is(kind));
        ASSERT_TRUE(ov_test_make_entry(kind, entry));
        expect_kind(entry, ov_test_entry_is(kind));
    }

    constexpr uid_t kNobody = 65534;
    const std::string theirs = write("theirs", "x");
    // Giving a file away takes privileges, so this part stands last: an ordinary user has run all
    // the checks above before the skip.
    if (::chown(theirs.c_str(), kNobody, kNobody) != 0)
        GTEST_SKIP() << "a file cannot be given to another user here (not root)";
    struct stat info = {};
    ASSERT_EQ(0, ::lstat(theirs.c_str(), &info));
    // Allowing other writers does not excuse a foreign owner, while the file still counts as
    // regular.
    EXPECT_EQ("is owned by another user (uid 65534)", ov_file_not_own(info, S_IWGRP | S_IWOTH));
    EXPECT_EQ("", ov_file_not_regular(info));
}

TEST_F(FileHelpers, MakeDirectoryCreatesParentsAndReportsExisting)
{
    const std::string deep = path("one/two/three");
    EXPECT_EQ(OvErrC_ok, ov_make_directory(deep, false));
    EXPECT_TRUE(ov_directory_exists(deep));
    // With true an existing directory is accepted; with false, below, it is an error. The failures
    // carry 200000 on top of the error code.
    EXPECT_EQ(OvErrC_ok, ov_make_directory(deep, true));
    EXPECT_FALSE(m_error->has_error());
    EXPECT_EQ(200000 + OvErrC_FileExists, ov_make_directory(deep, false));
    EXPECT_EQ(code(OvErrC_FileExists, deep + " already exists"), raised());

    // A regular file stands where a parent directory would be needed, so the creation fails for
    // root too.
    const std::string blocked = write("file", "x") + "/sub";
    EXPECT_EQ(200000 + OvErrC_FileCreate, ov_make_directory(blocked, false));
    EXPECT_EQ(code(OvErrC_FileCreate, "Could not create " + blocked), raised());
}

TEST_F(FileHelpers, DeleteRemovesOrReportsMissing)
{
    const std::string file = write("doomed", "x");
    EXPECT_EQ(OvErrC_ok, ov_file_delete(file, true));
    EXPECT_FALSE(present(file));
    // The flag asks for the file to exist: with false a missing one is a success and raises
    // nothing, with true it is an error.
    EXPECT_EQ(OvErrC_ok, ov_file_delete(file, false));
    EXPECT_FALSE(m_error->has_error());
    EXPECT_EQ(300000 + OvErrC_FileNotExist, ov_file_delete(file, true));
    EXPECT_EQ(code(OvErrC_FileNotExist, "The file " + file + " does not exist."), raised());

    // A directory is not a file: it stays, and that is a failure.
    const std::string dir = path("dir");
    ASSERT_EQ(OvErrC_ok, ov_make_directory(dir, false));
    m_error->clear();
    EXPECT_EQ(300000 + OvErrC_FileDelete, ov_file_delete(dir, false));
    // Only the start of the text is compared, since the error number that follows depends on the
    // system.
    EXPECT_EQ(0u, raised().find(code(OvErrC_FileDelete, "Could not delete " + dir + " (error ")));
    EXPECT_TRUE(ov_directory_exists(dir));
}

// A large file is let go by its last name as a small one is: the name is gone or replaced at
// once, and a name it has besides keeps it whole.
TEST_F(FileHelpers, LargeFileDeletedOrReplacedGoesAtOnce)
{
    const std::string large(17 * 1024 * 1024, 'x');
    const std::string doomed = write("doomed", large);
    EXPECT_EQ(OvErrC_ok, ov_file_delete(doomed, true));
    EXPECT_FALSE(present(doomed));

    const std::string replaced = write("replaced", large);
    const std::string kept = path("kept");
    // The hard link gives the same content a second name. Replacing the first name must leave that
    // content whole, which the size of "kept" shows further down.
    ASSERT_EQ(0, ::link(replaced.c_str(), kept.c_str()));
    EXPECT_EQ(OvErrC_ok, ov_file_rename(write("new", "new"), replaced, true));
    EXPECT_EQ("new", read(replaced));
    EXPECT_EQ(large.size(), read(kept).size());
    // By now "kept" is the only name of the large content, so this replacement lets it go.
    EXPECT_EQ(OvErrC_ok, ov_file_rename(write("newer", "newer"), kept, true));
    EXPECT_EQ("newer", read(kept));
    EXPECT_FALSE(m_error->has_error());
}

TEST_F(FileHelpers, DeleteOfAnUnreadableFileDeletesItOrFails)
{
    if (running_as_root())
        GTEST_SKIP() << "root reads every file";
    const std::string file = write("private", "x");
    ASSERT_EQ(0, ::chmod(file.c_str(), 0));
    // Existing means readable to ov_file_exists(), so the file counts as missing here. Deleting it
    // still works, because that takes rights on the directory and not on the file.
    EXPECT_FALSE(ov_file_exists(file));
    EXPECT_EQ(OvErrC_ok, ov_file_delete(file, true));
    EXPECT_FALSE(present(file));

    // In a directory that may not be changed the file stays: a failure, never success.
    ASSERT_EQ(OvErrC_ok, ov_make_directory(path("locked"), false));
    const std::string kept = write("locked/kept", "x");
    ASSERT_EQ(0, ::chmod(kept.c_str(), 0));
    // Mode 0555 allows looking up names but not removing them. As ov_file_exists() would call this
    // file missing, a delete that trusted it would answer ok with false passed; the expected
    // failure rules that out. The mode is put back at the end so the temporary directory can be
    // cleared.
    ASSERT_EQ(0, ::chmod(path("locked").c_str(), 0555));
    EXPECT_EQ(300000 + OvErrC_FileDelete, ov_file_delete(kept, false));
    EXPECT_TRUE(present(kept));
    ::chmod(path("locked").c_str(), 0755);
}

TEST_F(FileHelpers, RenameMovesAndReplacesOnlyWhenAsked)
{
    const std::string from = write("from", "new");
    const std::string to = write("to", "old");
    // A refused rename must leave both files as they were.
    EXPECT_EQ(300000 + OvErrC_FileExists, ov_file_rename(from, to, false));
    EXPECT_EQ(code(OvErrC_FileExists, "The file " + to + " already exists."), raised());
    EXPECT_EQ("new", read(from));
    EXPECT_EQ("old", read(to));

    // The error of the refused rename would otherwise still be set when the test checks that the
    // two moves raised none.
    m_error->clear();
    EXPECT_EQ(OvErrC_ok, ov_file_rename(from, to, true));
    EXPECT_EQ("new", read(to));
    EXPECT_FALSE(present(from));

    EXPECT_EQ(OvErrC_ok, ov_file_rename(to, path("moved"), false));
    EXPECT_EQ("new", read(path("moved")));
    EXPECT_FALSE(m_error->has_error());

    // The source went away with the first move. Its absence is reported although overwriting is
    // allowed, and the target name is free.
    EXPECT_EQ(300000 + OvErrC_FileNotExist, ov_file_rename(from, to, true));
    EXPECT_EQ(code(OvErrC_FileNotExist, "The file " + from + " does not exist."), raised());
}

TEST_F(FileHelpers, FailedRenameWithOverwriteKeepsTheTarget)
{
    const std::string from = write("from", "new");
    const std::string to = path("target");
    ASSERT_EQ(OvErrC_ok, ov_make_directory(to, false));
    write("target/inside", "kept");
    // A file cannot be renamed over a directory. The failure must cost neither side: the directory
    // keeps its content and the source keeps its name.
    EXPECT_EQ(300000 + OvErrC_FileDelete, ov_file_rename(from, to, true));
    EXPECT_EQ(code(OvErrC_FileDelete, "Could not rename " + from + " to " + to), raised());
    EXPECT_EQ("kept", read(path("target/inside")));
    EXPECT_EQ("new", read(from));
}

TEST_F(FileHelpers, CopyKeepsTheSourceAndItsPermissions)
{
    // The length of 9 counts four letters, the NUL and four more letters, so a copy that stopped
    // at the NUL would differ.
    const std::string from = write("from", std::string("data\0more", 9));
    ASSERT_EQ(0, ::chmod(from.c_str(), 0600));
    const std::string to = path("copy");
    EXPECT_EQ(OvErrC_ok, ov_file_copy(from, to, false));
    EXPECT_EQ(0, ov_file_compare(from, to));
    struct stat info = {};
    ASSERT_EQ(0, ::stat(to.c_str(), &info));
    // The mask drops the file type bits and leaves the permissions. 0600 is narrower than the
    // usual mode of a new file, so it shows that the source's mode was carried over.
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_TRUE(present(from));

    const std::string empty = write("empty", "");
    EXPECT_EQ(OvErrC_ok, ov_file_copy(empty, path("empty copy"), false));
    EXPECT_EQ("", read(path("empty copy")));
    EXPECT_FALSE(m_error->has_error());
}

TEST_F(FileHelpers, CopyReplacesOnlyWhenAskedAndKeepsTheTargetOnFailure)
{
    const std::string from = write("from", "new");
    const std::string to = write("to", "old");
    EXPECT_EQ(300000 + OvErrC_FileExists, ov_file_copy(from, to, false));
    EXPECT_EQ("old", read(to));

    m_error->clear();
    EXPECT_EQ(OvErrC_ok, ov_file_copy(from, to, true));
    EXPECT_EQ("new", read(to));
    EXPECT_EQ("new", read(from));

    // A directory has no content to copy: the target stays as it was.
    const std::string dir = path("dir");
    ASSERT_EQ(OvErrC_ok, ov_make_directory(dir, false));
    // The failure comes after overwriting was allowed, so the target may only be given up once the
    // source has proved readable.
    EXPECT_EQ(300000 + OvErrC_FileDelete, ov_file_copy(dir, to, true));
    EXPECT_EQ(code(OvErrC_FileDelete, "Could not copy " + dir + " to " + to), raised());
    EXPECT_EQ("new", read(to));

    const std::string nowhere = path("no/such/dir/file");
    m_error->clear();
    // Copying makes no parent directories: a target in a missing one fails and leaves nothing
    // behind.
    EXPECT_EQ(300000 + OvErrC_FileDelete, ov_file_copy(from, nowhere, true));
    EXPECT_FALSE(present(nowhere));
}

TEST_F(FileHelpers, LinkOfASymbolicLinkNamesTheFileItPointsAt)
{
    const std::string real = write("real", "kept");
    const std::string link = path("link");
    // The link holds a relative name, which the system resolves from the directory of the link and
    // not from the working directory.
    ASSERT_EQ(0, ::symlink("real", link.c_str()));
    const std::string second = path("second");
    ASSERT_EQ(OvErrC_ok, ov_file_link(link, second));
    struct stat linked = {};
    struct stat original = {};
    ASSERT_EQ(0, ::lstat(second.c_str(), &linked));
    ASSERT_EQ(0, ::stat(real.c_str(), &original));
    EXPECT_FALSE(S_ISLNK(linked.st_mode));
    // The same inode means the new name is a hard link to the real file; a link made to the
    // symbolic link itself would have another.
    EXPECT_EQ(original.st_ino, linked.st_ino);

    // A kept copy must not follow the file when the link's target is replaced.
    const OvWriteResult written = ov_file_write_durable(link, "replaced");
    ASSERT_TRUE(written) << written.m_text;
    // The durable write puts a new file in place of the real one. Had it written into the old
    // file, "second" would share the change and read "replaced".
    EXPECT_EQ("kept", read(second));
    EXPECT_EQ("replaced", read(real));
    EXPECT_FALSE(m_error->has_error());
}

TEST_F(FileHelpers, UnreadableSourceIsNoCopyButMoves)
{
    if (running_as_root())
        GTEST_SKIP() << "root reads every file";
    const std::string from = write("private", "secret");
    ASSERT_EQ(0, ::chmod(from.c_str(), 0));
    const std::string to = write("to", "old");
    // Copying has to read the source, so it fails and keeps the target. The rename below only
    // changes directory entries and succeeds.
    EXPECT_EQ(300000 + OvErrC_FileDelete, ov_file_copy(from, to, true));
    EXPECT_EQ("old", read(to));
    m_error->clear();
    EXPECT_EQ(OvErrC_ok, ov_file_rename(from, to, true));
    EXPECT_FALSE(present(from));
}

TEST_F(FileHelpers, FailuresThrowWithTheDefaultActions)
{
    // A missing source is an error of severity 3, so setting that severity back to throwing is
    // enough for this call.
    m_error->set_action(OvErrAction_Throw, 3);
    try {
        ov_file_rename(path("missing"), path("x"), false);
        FAIL() << "an error of severity 3 throws";
    } catch (OvErrDetails& e) {
        EXPECT_EQ(OvErrC_FileNotExist, e.get_code());
        EXPECT_EQ(0u, e.get_location().find("fileutils.cpp:"));
    }
}

TEST(FilePaths, SplitIntoDirectoryNameAndExtension)
{
    struct Case {
        const char* path;
        const char* name;
        const char* directory;
        const char* stripped;
        const char* extension;
    };
    // Both kinds of slash end the directory, and a path without one is in "./". The extension
    // starts after the last dot of the name only: "a\b.tar.gz" gives "gz" and leaves "a\b.tar",
    // while the dot in "dir.d/file" does not count. For ".." the last dot is cut, leaving ".", and
    // the directory is "../".
    const Case cases[] = {
        {"file", "file", "./", "file", ""},
        {"/etc/x", "x", "/etc/", "/etc/x", ""},
        {".", ".", "./", "", ""},
        {"..", "..", "../", ".", ""},
        {"dir.d/file", "file", "dir.d/", "dir.d/file", ""},
        {"a\\b.tar.gz", "b.tar.gz", "a\\", "a\\b.tar", "gz"},
        {"data/finance.ovf", "finance.ovf", "data/", "data/finance", "ovf"},
        {"dir/", "", "dir/", "dir/", ""},
        {"", "", "./", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.name, ov_file_name(c.path));
        EXPECT_EQ(c.directory, ov_file_directory(c.path));
        EXPECT_EQ(c.stripped, ov_file_strip_extension(c.path));
        EXPECT_EQ(c.extension, ov_file_extension(c.path));
    }
}

TEST(FilePaths, NormaliseKeepsALeadingPair)
{
    // With true a backslash becomes a slash; with false it stays, but a run of two still shrinks
    // to one. Runs of slashes shrink as well, except for the pair at the start.
    EXPECT_EQ("//server/share/dir/file", ov_file_normalise("//server//share\\dir/file", true));
    EXPECT_EQ("//a\\b/c", ov_file_normalise("//a\\\\b//c", false));
    EXPECT_EQ("a/b", ov_file_normalise("a///b", true));
}

TEST(FilePaths, AbsoluteAndSplit)
{
    EXPECT_TRUE(ov_file_is_absolute("/x"));
    EXPECT_TRUE(ov_file_is_absolute("\\x"));
    // A letter and a colon are enough without any slash; a digit before the colon is not.
    EXPECT_TRUE(ov_file_is_absolute("C:x"));
    EXPECT_FALSE(ov_file_is_absolute("1:x"));
    EXPECT_FALSE(ov_file_is_absolute(""));
    EXPECT_FALSE(ov_file_is_absolute("rel/x"));

    // The old entry shows that the list is replaced and not added to.
    std::vector<std::string> dirs{"old"};
    std::string name;
    // The leading slash and the doubled one give no empty parts, and the backslash separates like
    // a slash.
    ov_file_split_path("/home//user\\docs/f.ovf", dirs, name);
    EXPECT_EQ((std::vector<std::string>{"home", "user", "docs"}), dirs);
    EXPECT_EQ("f.ovf", name);
    // Without a directory the list holds "." and is never left empty.
    ov_file_split_path("f", dirs, name);
    EXPECT_EQ((std::vector<std::string>{"."}), dirs);
}

TEST(FilePaths, ProgramPathIsTheRunningProgramsFile)
{
    const std::string& program = ov_program_path();
    EXPECT_TRUE(ov_file_is_absolute(program));
    // This is the name of the test program itself, so it has to change together with the name of
    // the build target.
    EXPECT_EQ("tst_LibCore", ov_file_name(program));
    EXPECT_TRUE(ov_file_exists(program));
}

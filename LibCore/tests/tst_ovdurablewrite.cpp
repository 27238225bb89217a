/*
 * Runs durable writes, appends and truncations in a temporary directory and checks what they leave
 * on disk: contents, permissions, links, stray temporaries and the step reported as failed. A
 * write fills a temporary beside the target, passes it to an optional check, then renames it into
 * place, and several tests use that check to look at the temporary before the rename. Many tests
 * walk a table of cases, naming the current one with SCOPED_TRACE. The last test installs a hook
 * that records the order of disk changes in globals, which it must set up first and detach
 * afterwards.
 */
#include "fileutils.h"
#include "ovdurablewrite.h"
#include "overrfunctions.h"
#include "ovexecutor.h"
#include "ovtestallocfail.h"
#include "ovtestchild.h"
#include "ovtestentries.h"
#include "ovtestumask.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Orvalin;

namespace {

// GoogleTest builds a new fixture for each test, so each starts with an empty directory that is
// removed when the fixture goes.
class DurableWrite : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::string path(const std::string& name) const
    {
        return m_dir.path().toStdString() + "/" + name;
    }

    // A file that cannot be opened reads as an empty string, so tests that care about the
    // difference also check for existence or list the directory.
    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static bool is_link(const std::string& file)
    {
        struct stat info = {};
        // lstat looks at the link itself, where stat would follow it. A link to nothing therefore
        // still counts as a link.
        return ::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
    }

    static std::string link_text(const std::string& link)
    {
        char text[4096];
        const ssize_t length = ::readlink(link.c_str(), text, sizeof text);
        // readlink adds no terminating null, so the string is built from the returned length. A
        // failure gives an empty string.
        return length < 0 ? std::string() : std::string(text, static_cast<size_t>(length));
    }

    // The names in a directory, hidden ones too.
    static QStringList entries(const std::string& dir)
    {
        // System brings in broken links, pipes and sockets, which Qt otherwise leaves out, so a
        // stray one cannot go unnoticed.
        return QDir(QString::fromStdString(dir))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
};

// One row of the mode table. With the usual mode, a new file gets 0666 less the umask, so 077
// gives 0600 and 002 gives 0664, while a replaced file keeps its old mode. An explicit mode wins
// over both: 0640 under umask 077 stays 0640, and 0600 narrows a file that was 0644.
struct ModeCase {
    const char* name;
    mode_t umask;
    mode_t existing; // 0: no file there before the write
    int given;       // the mode asked for, or the usual one
    mode_t expected;
};

const ModeCase kModeCases[] = {
    {"new file, umask 077", 077, 0, OvFile_UsualMode, 0600},
    {"new file, umask 022", 022, 0, OvFile_UsualMode, 0644},
    {"new file, umask 002", 002, 0, OvFile_UsualMode, 0664},
    {"replaced file keeps its mode, umask 022", 022, 0600, OvFile_UsualMode, 0600},
    {"replaced file keeps its mode, umask 077", 077, 0664, OvFile_UsualMode, 0664},
    {"private file, umask 022", 022, 0, 0600, 0600},
    {"private file replacing a readable one", 022, 0644, 0600, 0600},
    {"given mode wider than the umask", 077, 0, 0640, 0640},
};

TEST_F(DurableWrite, NewFilesTakeTheUmaskAndReplacedFilesKeepTheirMode)
{
    for (const ModeCase& c : kModeCases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the file name, so no row finds a file left by an earlier one. A
        // slash in a name would break this.
        const std::string file = path(c.name);
        if (c.existing != 0) {
            std::ofstream(file) << "old";
            // chmod ignores the umask, so the old file has exactly the mode in the table whatever
            // mask the test runs under.
            ASSERT_EQ(0, ::chmod(file.c_str(), c.existing));
        }
        // The temporary's own mode counts too: it is the file once renamed.
        mode_t tempMode = 0;
        // Called with the temporary's path once its data is written and before the rename.
        // Returning true lets the write go on.
        const auto seeTemp = [&tempMode](const std::string& temp, std::string*) {
            tempMode = ov_test_mode_of(temp);
            return true;
        };
        {
            // The umask belongs to the whole process, so the block holds the changed one just
            // around the write.
            const OvScopedUmask mask(c.umask);
            const OvWriteResult written =
                ov_file_write_durable(file, "new", seeTemp, std::string(), c.given);
            ASSERT_TRUE(written) << written.m_text;
        }
        EXPECT_EQ(c.expected, ov_test_mode_of(file));
        // A temporary that was more open than the final file would expose its data until the
        // rename, even if the final mode came out right.
        EXPECT_EQ(c.expected, tempMode);
        EXPECT_EQ("new", read(file));
    }
}

TEST_F(DurableWrite, NamedTemporaryLeftOverIsReplacedWithTheRightMode)
{
    const std::string file = path("a.ovf");
    const std::string temp = path("a.ovf.new");
    // Stands for a temporary that an earlier run did not get to rename. Its mode is wide open, so
    // a write that merely reused it would hand 0666 on to the target.
    std::ofstream(temp) << "left by a crash";
    ASSERT_EQ(0, ::chmod(temp.c_str(), 0666));
    {
        const OvScopedUmask mask(077);
        // The last argument names the temporary, where the other tests leave that name to the
        // function. No check is given.
        const OvWriteResult written = ov_file_write_durable(file, "saved", nullptr, temp);
        ASSERT_TRUE(written) << written.m_text;
    }
    // A new file under umask 077 gives 0666 & ~077 = 0600, so the leftover's mode had no part in
    // it.
    EXPECT_EQ(0600u, ov_test_mode_of(file));
    EXPECT_EQ("saved", read(file));
    EXPECT_EQ(QStringList{"a.ovf"}, entries(m_dir.path().toStdString()));
}

TEST_F(DurableWrite, AppendedNewFileTakesTheUmask)
{
    for (const mode_t mask : {mode_t(077), mode_t(022), mode_t(002)}) {
        SCOPED_TRACE(mask);
        // to_string writes the mask in decimal, so the names are journal63, journal18 and
        // journal2. What matters is that they differ, because an existing file would keep its
        // mode.
        const std::string file = path("journal" + std::to_string(mask));
        {
            const OvScopedUmask scoped(mask);
            const OvWriteResult appended = ov_file_append_durable(file, "line\n");
            ASSERT_TRUE(appended) << appended.m_text;
        }
        EXPECT_EQ(0666u & ~mask, ov_test_mode_of(file));
    }
}

// An append cut short is taken off whole, and the next append follows what was there before it.
TEST_F(DurableWrite, TruncatedFileKeepsItsFirstBytesAndAppendsAfterThem)
{
    const std::string file = path("journal");
    ASSERT_TRUE(ov_file_append_durable(file, "whole\n"));
    ASSERT_TRUE(ov_file_append_durable(file, "cut sho"));
    // The length 6 covers "whole" and its newline, so the seven bytes of "cut sho" go. The next
    // append must start at offset 6, with no gap left where the removed bytes stood.
    const OvWriteResult truncated = ov_file_truncate_durable(file, 6);
    ASSERT_TRUE(truncated) << truncated.m_text;
    ASSERT_TRUE(ov_file_append_durable(file, "next\n"));
    EXPECT_EQ("whole\nnext\n", read(file));

    const OvWriteResult missing = ov_file_truncate_durable(path("missing"), 0);
    EXPECT_EQ(OvWriteFailure::Create, missing.m_failure);
    EXPECT_EQ(0u, missing.m_text.find("Could not open " + path("missing")));
    // Truncating does not create the file, even when the requested length is 0.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path("missing"))));
}

// One row for two checks against the same main file: an append to its side file, and a limit put
// on a file kept beside it. The result in each row is the starting mode & (main mode | 0600). A
// new side file starts at 0644, so a main of 0640 gives 0640, and a main of 0400 gives 0600
// because the owner's bits are added. The kept file starts at 0666, so a main of 0644 gives 0644.
// Without a main file nothing is taken away.
struct SideModeCase {
    const char* name;
    mode_t mainMode; // 0: no main file
    mode_t existing; // the side file's mode before the append; 0 when it is new
    mode_t expected;
    mode_t kept; // a file kept beside it that was 0666 (a backup, a lock), brought within the rule
};

// Under umask 022 a new file is 0644: a side file drops what its file lacks, keeps the owner's
// reading and writing, and is never made more open than it was.
const SideModeCase kSideModeCases[] = {
    {"new beside a private file", 0600, 0, 0600, 0600},
    {"new beside a group-readable file", 0640, 0, 0640, 0640},
    {"new beside a read-only private file", 0400, 0, 0600, 0600},
    {"new beside a file open to all", 0666, 0, 0644, 0666},
    {"new, its file not made yet", 0, 0, 0644, 0666},
    {"older and more open than its private file", 0600, 0666, 0600, 0600},
    {"older and more private than its file", 0644, 0600, 0600, 0644},
};

TEST_F(DurableWrite, SideFileHasNoPermissionItsFileLacks)
{
    const OvScopedUmask mask(022);
    int n = 0;
    for (const SideModeCase& c : kSideModeCases) {
        SCOPED_TRACE(c.name);
        // A fresh number for each row keeps the side and kept files of one case away from the
        // next.
        const std::string main = path("main" + std::to_string(++n));
        const std::string side = main + ".bpu";
        if (c.mainMode != 0) {
            std::ofstream(main) << "file";
            ASSERT_EQ(0, ::chmod(main.c_str(), c.mainMode));
        }
        if (c.existing != 0) {
            std::ofstream(side) << "old\n";
            ASSERT_EQ(0, ::chmod(side.c_str(), c.existing));
        }
        // The third argument names the file whose permissions bound those of the side file.
        const OvWriteResult appended = ov_file_append_durable(side, "line\n", main);
        ASSERT_TRUE(appended) << appended.m_text;
        EXPECT_EQ(c.expected, ov_test_mode_of(side));
        EXPECT_EQ(c.existing != 0 ? "old\nline\n" : "line\n", read(side));

        const std::string kept = main + ".bk0";
        std::ofstream(kept) << "kept";
        ASSERT_EQ(0, ::chmod(kept.c_str(), 0666));
        // Applies the same rule without writing, so the contents must come through unchanged.
        ov_side_file_limit_mode(kept, main);
        EXPECT_EQ(c.kept, ov_test_mode_of(kept));
        EXPECT_EQ("kept", read(kept));
    }
}

// A journal written through a link would go where the link points, another folder, and stay
// there; a pipe or a device at its name would take it or hold the append up.
TEST_F(DurableWrite, AppendNeverFollowsALinkNorWritesIntoAnythingButARegularFile)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("elsewhere"));
    const std::string main = path("main");
    std::ofstream(main) << "file";
    const std::string kept = path("elsewhere/kept");
    std::ofstream(kept) << "kept\n";
    struct Case {
        const char* name;
        std::string target; // what the link at the side file's name points at
    };
    const Case kLinks[] = {
        {"a link to nothing in another folder", path("elsewhere/stolen")},
        {"a link to a file", kept},
    };
    for (const Case& c : kLinks) {
        SCOPED_TRACE(c.name);
        const std::string side = main + ".bpu";
        ASSERT_EQ(0, ::symlink(c.target.c_str(), side.c_str()));
        // The link is refused with or without a main file named, so the refusal does not hang on
        // the permission rule.
        for (const std::string& sideOf : {main, std::string()}) {
            const OvWriteResult appended = ov_file_append_durable(side, "secret\n", sideOf);
            EXPECT_EQ(OvWriteFailure::Create, appended.m_failure);
            EXPECT_EQ("Could not open " + side + ": it is a symbolic link", appended.m_text);
        }
        // The refusal leaves the link in place with its text unchanged. It is neither removed nor
        // replaced by a regular file.
        EXPECT_EQ(c.target, link_text(side));
        ASSERT_EQ(0, ::unlink(side.c_str()));
    }
    // The target "stolen" did not exist, so finding "kept" alone shows that nothing was created
    // through the link.
    EXPECT_EQ(QStringList{"kept"}, entries(path("elsewhere")));
    EXPECT_EQ("kept\n", read(kept));
    // The same file can be truncated by its own path, so the refusal further down comes from the
    // link and not from the file.
    const OvWriteResult truncated = ov_file_truncate_durable(kept, 0);
    ASSERT_TRUE(truncated) << truncated.m_text;
    ASSERT_EQ(0, ::symlink(kept.c_str(), path("link").c_str()));
    // The truncation just emptied the file, so it is filled again. Otherwise an emptying through
    // the link would leave no trace to see.
    std::ofstream(kept) << "kept\n";
    EXPECT_FALSE(ov_file_truncate_durable(path("link"), 0));
    EXPECT_EQ("kept\n", read(kept));

    for (const OvTestEntry kind : {OvTestEntry::Pipe, OvTestEntry::Folder, OvTestEntry::Socket}) {
        const std::string side = main + ".ovdbindex";
        SCOPED_TRACE(ov_test_entry_is(kind));
        ASSERT_TRUE(ov_test_make_entry(kind, side));
        // The helper gives the words that follow "it", so one comparison serves the three kinds of
        // entry. Opening a pipe for writing can wait for a reader that never comes, which is why
        // the append is run through the child helper.
        EXPECT_EQ("Could not open " + side + ": it " + ov_test_entry_is(kind),
                  ov_test_child_answer([&side, &main] {
                      return ov_file_append_durable(side, "secret\n", main).m_text;
                  }));
        ov_test_remove_entry(side);
    }
}

TEST_F(DurableWrite, AppendToASideFileOfAnotherUserIsRefused)
{
    constexpr uid_t kNobody = 65534;
    const std::string main = path("main");
    std::ofstream(main) << "file";
    const std::string side = main + ".bpu";
    std::ofstream(side) << "theirs\n";
    // Open to all, so the permission bits would let the append through and only the owner can be
    // the reason for refusing.
    ASSERT_EQ(0, ::chmod(side.c_str(), 0666));
    // Giving a file away needs privilege, so without it the case cannot be set up and is skipped
    // rather than failed.
    if (::chown(side.c_str(), kNobody, kNobody) != 0)
        GTEST_SKIP() << "a file cannot be given to another user here (not root)";
    const OvWriteResult appended = ov_file_append_durable(side, "secret\n", main);
    EXPECT_EQ(OvWriteFailure::Create, appended.m_failure);
    EXPECT_EQ("Could not open " + side + ": it is owned by another user (uid 65534)",
              appended.m_text);
    EXPECT_EQ("theirs\n", read(side));
    // The mode is untouched as well. A file of another user is refused before its permissions are
    // limited to those of main.
    EXPECT_EQ(0666u, ov_test_mode_of(side));
}

struct LinkCase {
    const char* name;
    const char* link;   // the name written to, relative to the test directory
    const char* text;   // what the link holds; "@" stands for the test directory
    const char* target; // the file that must receive the data
    bool targetExists;
};

// A relative link text counts from the directory that holds the link. That makes "near.ovf" inside
// data/d.ovf mean data/near.ovf, where the name taken from the test directory would be wrong.
const LinkCase kLinkCases[] = {
    {"relative link into another directory", "a.ovf", "data/real.ovf", "data/real.ovf", true},
    {"absolute link", "b.ovf", "@/data/abs.ovf", "data/abs.ovf", true},
    {"link to a file that is not there yet", "c.ovf", "data/new.ovf", "data/new.ovf", false},
    {"link beside its target", "data/d.ovf", "near.ovf", "data/near.ovf", true},
};

TEST_F(DurableWrite, WritesThroughASymbolicLinkInTheTargetsDirectory)
{
    const std::string top = m_dir.path().toStdString();
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("data"));
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // Replaces the "@" with the test directory, so "@/data/abs.ovf" becomes an absolute path
        // that is known only at run time.
        if (text[0] == '@')
            text = top + text.substr(1);
        const std::string link = path(c.link);
        const std::string target = path(c.target);
        ASSERT_EQ(0, ::symlink(text.c_str(), link.c_str()));
        if (c.targetExists)
            std::ofstream(target) << "old";
        // Both sides are compared as cleaned paths, so a redundant "." or double slash in the
        // resolved name makes no difference.
        EXPECT_EQ(
            target,
            QDir::cleanPath(QString::fromStdString(ov_file_write_target(link))).toStdString());

        std::string tempDir;
        // Notes the directory that holds the temporary. It has to be the target's and not the
        // link's, since rename works only within one file system and a link may point into
        // another.
        const auto seeTemp = [&tempDir](const std::string& temp, std::string*) {
            tempDir = QFileInfo(QString::fromStdString(temp)).absolutePath().toStdString();
            return true;
        };
        const OvWriteResult written = ov_file_write_durable(link, "saved", seeTemp);
        ASSERT_TRUE(written) << written.m_text;
        EXPECT_TRUE(is_link(link));
        // The rename must replace the target. Renaming onto the link's own name would turn the
        // link into a regular file and leave the old target behind.
        EXPECT_EQ(text, link_text(link));
        EXPECT_EQ("saved", read(link));
        EXPECT_EQ("saved", read(target));
        EXPECT_EQ(path("data"), tempDir);
        // Both are removed after each row so that the listings after the loop show nothing but
        // leftovers of the writes.
        ASSERT_EQ(0, ::unlink(link.c_str()));
        ASSERT_EQ(0, ::unlink(target.c_str()));
    }
    // Nothing is left beside the links or the targets.
    EXPECT_EQ(QStringList{"data"}, entries(top));
    EXPECT_EQ(QStringList(), entries(path("data")));
}

TEST_F(DurableWrite, ChainOfLinksIsFollowedToTheEndAndALoopIsNot)
{
    const std::string file = path("file");
    std::ofstream(file) << "old";
    ASSERT_EQ(0, ::symlink("file", path("first").c_str()));
    ASSERT_EQ(0, ::symlink("first", path("second").c_str()));
    // Two hops are followed, second to first to file. Both links must survive the write.
    EXPECT_EQ(file, ov_file_write_target(path("second")));
    const OvWriteResult written = ov_file_write_durable(path("second"), "saved");
    ASSERT_TRUE(written) << written.m_text;
    EXPECT_TRUE(is_link(path("second")));
    EXPECT_TRUE(is_link(path("first")));
    EXPECT_EQ("saved", read(file));

    ASSERT_EQ(0, ::symlink("loop-b", path("loop-a").c_str()));
    ASSERT_EQ(0, ::symlink("loop-a", path("loop-b").c_str()));
    // A loop has no end to find, so the name comes back as given, just as it does for a name where
    // there is no file at all.
    EXPECT_EQ(path("loop-a"), ov_file_write_target(path("loop-a")));
    EXPECT_EQ(path("plain"), ov_file_write_target(path("plain")));
}

// A caller chooses its error by the step that failed, never by the text, which names the file.
TEST_F(DurableWrite, ResultTellsTheStepThatFailed)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken"));
    std::ofstream(path("taken/inside")) << "keeps the directory from being replaced";
    // A check that refuses supplies the text of the result itself, and the write passes it on
    // unchanged.
    const auto refuse = [](const std::string&, std::string* failure) {
        *failure = "the check said no";
        return false;
    };
    struct Case {
        const char* what;
        std::string file;
        OvDurableVerify verify;
        OvWriteFailure failure;
        std::string text;
    };
    const Case cases[] = {
        {"no directory for the temporary", path("missing/a.ovf"), nullptr, OvWriteFailure::Create,
         "Could not create a temporary file for " + path("missing/a.ovf")},
        {"refused by the check", path("b.ovf"), refuse, OvWriteFailure::Check, "the check said no"},
        {"a directory in the file's place", path("taken"), nullptr, OvWriteFailure::Rename,
         "Could not rename " + path("taken.tmp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const OvWriteResult written = ov_file_write_durable(c.file, "data", c.verify);
        EXPECT_FALSE(written);
        EXPECT_EQ(c.failure, written.m_failure);
        // Position 0 makes this a test of the start of the text, leaving room for whatever detail
        // follows it. For the directory case the start is the temporary's name up to ".tmp".
        EXPECT_EQ(0u, written.m_text.find(c.text)) << written.m_text;
    }
    // One listing covers the three failures: no temporary is left behind, and the refused b.ovf
    // was not created.
    EXPECT_EQ((QStringList{"taken"}), entries(m_dir.path().toStdString()));

    const OvWriteResult appended = ov_file_append_durable(path("missing/journal"), "line\n");
    EXPECT_EQ(OvWriteFailure::Create, appended.m_failure);
    EXPECT_EQ(0u, appended.m_text.find("Could not open " + path("missing/journal")));

    const OvWriteResult done = ov_file_write_durable(path("c.ovf"), "data");
    EXPECT_TRUE(done);
    EXPECT_EQ(OvWriteFailure::None, done.m_failure);
    EXPECT_EQ("", done.m_text);
}

// Data made piece by piece is the pieces in order, whole before the check reads it; a producer
// that stops leaves the previous file and no temporary.
// A write whose sync no worker begins, the caller making it, where an allocation on the
// caller's thread fails at each step in turn: the failure stops the write before the sync, or
// not at all, since the sync itself needs no memory; a write that succeeds holds the data.
TEST_F(DurableWrite, ASyncThatNoWorkerBeganIsMadeHereWhereMemoryRunsOut)
{
    const std::string file = path("f.txt");
    // The lambda returns the faults it collected as text, so an empty answer means that no step
    // went wrong, and a failure shows which step did.
    EXPECT_EQ("", ov_test_child_answer([&] {
                  ov_exec_test_hold_starts(true);
                  std::string faults;
                  // Moves the failing allocation one step further on each round. The loop ends
                  // with the first round in which no allocation failed, since by then all of them
                  // have been covered.
                  for (size_t step = 0;; ++step) {
                      OvWriteResult result;
                      bool failed = false;
                      bool threw = false;
                      {
                          const OvTestAllocFail fail(step);
                          // Lives in a block of its own so that building the fault text below is
                          // not hit by the failures it causes. For the same reason failed() is
                          // read before the block ends.
                          try {
                              result = ov_file_write_durable(file, "the data\n", nullptr);
                          } catch (const std::bad_alloc&) {
                              threw = true;
                          }
                          failed = fail.failed();
                      }
                      // A thrown bad_alloc or a failure at an earlier step is accepted here. Only
                      // a reported Sync failure counts as a fault, or a success whose file lacks
                      // the data.
                      if (!threw && !result && result.m_failure == OvWriteFailure::Sync)
                          faults += "step " + std::to_string(step) + ": " + result.m_text + "\n";
                      if (!threw && result && read(file) != "the data\n")
                          faults += "step " + std::to_string(step) + ": holds " + read(file);
                      if (!failed)
                          break;
                  }
                  ov_exec_test_hold_starts(false);
                  return faults;
              }));
}

TEST_F(DurableWrite, ProducedDataIsThePiecesAndAStopKeepsThePreviousFile)
{
    const std::string file = path("made.ovf");
    std::ofstream(file) << "previous";
    // The stopping round comes first, while the file still holds "previous". The second round then
    // replaces it.
    for (const bool stops : {true, false}) {
        SCOPED_TRACE(stops);
        const auto produce = [stops](const OvDurableSink& sink) {
            // A false from the sink ends the producer through the && chain. The empty piece in the
            // middle neither ends the data nor adds to it. When stops is set, the producer returns
            // false after handing over all three pieces, so even complete data is discarded.
            return sink("first\n") && sink("") && sink("second") && !stops;
        };
        std::string checked;
        const auto verify = [&checked](const std::string& temp, std::string*) {
            checked = read(temp);
            return true;
        };
        const OvWriteResult written = ov_file_write_durable(file, produce, verify);
        EXPECT_EQ(!stops, static_cast<bool>(written));
        EXPECT_EQ(stops ? OvWriteFailure::Write : OvWriteFailure::None, written.m_failure);
        // An empty string here means that the check was not called, because the producer had
        // already given up.
        EXPECT_EQ(stops ? "" : "first\nsecond", checked);
        EXPECT_EQ(stops ? "previous" : "first\nsecond", read(file));
        EXPECT_EQ((QStringList{"made.ovf"}), entries(m_dir.path().toStdString()));
    }
}

// --- The changes told to the disk-step hook ----------------------------------------------------

// A change as the hook heard of it, with the bytes the watched file held at that moment.
struct ToldStep {
    OvDiskStep step;
    std::string name; // "temp" for a temporary, "dir" for the directory
    std::string data;
    std::string held;

    bool operator==(const ToldStep& other) const
    {
        return step == other.step && name == other.name && data == other.data && held == other.held;
    }
};

// Lets GoogleTest print the steps readably when the two lists differ. The step appears as its
// number.
std::ostream& operator<<(std::ostream& out, const ToldStep& told)
{
    return out << static_cast<int>(told.step) << " " << told.name << " '" << told.data << "' '"
               << told.held << "'";
}

// The hook is a plain function and can capture nothing, so its results and the path it watches are
// kept in globals.
std::vector<ToldStep> g_told;
std::string g_watchedDir;
std::string g_watched;

// Records one step and reads the watched file at the same moment, which shows whether the change
// has already happened. A missing file reads as empty.
void keep_step(OvDiskStep step, const std::string& path, std::string_view data)
{
    std::ifstream in(g_watched, std::ios::binary);
    const std::string held(std::istreambuf_iterator<char>(in), {});
    std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    // Names that vary from run to run are replaced by fixed words, so the expected list can be
    // written out in full. The directory is recognised by its whole path, a temporary by ".tmp" in
    // its name.
    if (path == g_watchedDir)
        name = "dir";
    else if (name.find(".tmp") != std::string::npos)
        name = "temp";
    g_told.push_back({step, name, std::string(data), held});
}

// Each change is told just before it is made, so a process stopped there leaves the disk as
// the change found it.
TEST_F(DurableWrite, DiskStepHookIsToldOfEveryChangeBeforeItIsMade)
{
    using S = OvDiskStep;
    g_watchedDir = m_dir.path().toStdString();
    const std::string file = path("a.ovf");
    const std::string journal = path("a.ovf.bpu");
    std::ofstream(file) << "old";
    // The old file is written before the hook is attached, so its creation does not appear in the
    // list.
    g_told.clear();
    ov_file_set_disk_step_hook(&keep_step);
    g_watched = file;
    const bool written = static_cast<bool>(ov_file_write_durable(file, "new"));
    g_watched = journal;
    // The && fixes the order. The second append finds the journal in place, so it is told as a
    // write and a sync, with no create and no sync of the directory.
    const bool appended =
        ov_file_append_durable(journal, "line\n") && ov_file_append_durable(journal, "more\n");
    // From here on the watched file is b.ovf, through the link, the rename and the deletion.
    g_watched = path("b.ovf");
    const bool moved = ov_file_link(file, path("b.ovf")) == OvErrC_ok &&
                       ov_file_rename(path("b.ovf"), path("c.ovf"), false) == OvErrC_ok &&
                       ov_file_delete(path("c.ovf"), true) == OvErrC_ok;
    // Detached before the ASSERT, which returns from the test when it fails and would leave the
    // hook attached for later tests.
    ov_file_set_disk_step_hook(nullptr);
    ASSERT_TRUE(written && appended && moved);
    // The last column shows the timing. At the rename of a.ovf the file still holds "old", and at
    // the directory sync that follows it holds "new". The link is made under the name b.ovf.link
    // and then renamed to b.ovf. By the time c.ovf is deleted, b.ovf has been renamed away, so it
    // reads as empty again.
    const std::vector<ToldStep> expected = {
        {S::Create, "temp", "", "old"},
        {S::Write, "temp", "new", "old"},
        {S::Sync, "temp", "", "old"},
        {S::Rename, "a.ovf", "", "old"},
        {S::Sync, "dir", "", "new"},
        {S::Create, "a.ovf.bpu", "", ""},
        {S::Write, "a.ovf.bpu", "line\n", ""},
        {S::Sync, "a.ovf.bpu", "", "line\n"},
        {S::Sync, "dir", "", "line\n"},
        {S::Write, "a.ovf.bpu", "more\n", "line\n"},
        {S::Sync, "a.ovf.bpu", "", "line\nmore\n"},
        {S::Link, "b.ovf.link", "", ""},
        {S::Rename, "b.ovf", "", ""},
        {S::Sync, "dir", "", "new"},
        {S::Rename, "c.ovf", "", "new"},
        {S::Delete, "c.ovf", "", ""},
    };
    EXPECT_EQ(expected, g_told);
}

} // namespace

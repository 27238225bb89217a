/*
 * Checks how a database opens, commits and is created when the files kept beside it (journal,
 * index, base copy, backup, lock and others) belong to somebody else, are too widely writable, are
 * not regular files or have names the folder cannot hold. Each refusal test arranges a folder,
 * tries the open, compares the refusal's text and, in most cases, compares a snapshot of the
 * folder taken before with one taken after. Genuine side files come from a child process that
 * stops without closing its database. The snapshot has to be taken after the last change a test
 * makes itself, or the comparison fails for that reason alone.
 */
#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "overrdetails.h"
#include "ovtestchild.h"
#include "ovtestdatabase.h"
#include "ovtestentries.h"
#include "ovtestfiles.h"
#include "ovtestumask.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Orvalin {

namespace {

// refusal() demands this severity together with the side file code, and the refusal text for the
// main file spells it as a literal 1.
constexpr int kSeverityMessage = 1;
// The expected refusal in the ownership test contains this number as text, so the two have to
// change together.
constexpr uid_t kNobody = 65534; // a user no test runs as
// The backup that crash_after_commit() expects after one save with a backup count of one.
constexpr char kBackup0[] = ".bk0";

// Fixture with one way of opening for each kind of access, a way to make crashed sessions, a
// folder snapshot and the refusal texts to compare with.
class SideFiles : public DatabaseFilesFixture
{
protected:
    // Only the file and the journal flag vary, so two results can differ for no other argument.
    // The specification path is passed empty, so a test that needs one calls open_file() itself.
    static int open_for_writing(OvDatabase& db, const std::string& file, bool loadJournal)
    {
        return db.open_file(file, false, std::string(), true, loadJournal, false, std::string(),
                            false);
    }

    static int open_read_only(OvDatabase& db, const std::string& file, bool loadJournal)
    {
        return db.open_read_only(file, true, loadJournal, std::string(), false);
    }

    // Leaves beside the file what a session that saved with one backup, then committed one more
    // node and was killed leaves: a journal, an index, a base copy and the backup.
    void crash_after_commit(const std::string& file, const std::string& name)
    {
        // The session runs in a child that ends with _exit(), which runs no destructors, so the
        // database is never closed and its side files stay. A failed step exits with 1 instead of
        // kTestChildStopped, and the parent's assertion sees the difference.
        ASSERT_EQ(kTestChildStopped, ov_test_run_child([&] {
                      TestDatabase db;
                      if (ov_err_is_error(open_for_writing(db, file, true)))
                          ::_exit(1);
                      // Set before the save, because it is that save which has to leave the
                      // backup.
                      db.set_backup_count(1);
                      // The order decides where each node ends up: "B saved" goes into the file
                      // with the save, while "B" is committed afterwards and is only in the
                      // journal. A reopen that shows "B" has therefore replayed the journal.
                      if (!ov_test_add_named(db, name + " saved", "Add") ||
                          ov_err_is_error(db.save()) || !ov_test_add_named(db, name, "Add " + name))
                          ::_exit(1);
                      ::_exit(kTestChildStopped);
                  }));
        // Without this check a later test could pass merely because the side file it is about was
        // never made.
        for (const char* suffix : {OvDB_PartialSuffix, OvDB_IndexSuffix, OvDB_BaseSuffix, kBackup0})
            ASSERT_TRUE(ov_file_exists(file + suffix)) << suffix;
    }

    // Every entry of the folder with its kind, mode and owner, and a regular file's bytes: what
    // a refused open must leave as it was.
    std::map<std::string, std::string> listing() const
    {
        // Keyed by name, so two snapshots compare equal whatever order the folder lists its
        // entries in.
        std::map<std::string, std::string> entries;
        const QDir dir(m_dir.path());
        // QDir::System is what makes Qt list pipes and sockets, and Hidden adds names that start
        // with a dot. Without them some of the planted entries would be missing from the snapshot.
        for (const QString& name :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            // lstat() below describes a symbolic link itself and not what it points to, so a link
            // replaced by a file shows up as a change.
            const std::string file = dir.filePath(name).toStdString();
            struct stat info = {};
            ::lstat(file.c_str(), &info);
            // Bytes are read from regular files only, since reading a named pipe here would block
            // the test. Entries inside a subfolder are not covered.
            entries[name.toStdString()] =
                std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " +
                (S_ISREG(info.st_mode) ? ov_test_read_file(file) : std::string());
        }
        return entries;
    }

    // The refusal an open answered, as the user reads it.
    std::string refusal(int rc) const
    {
        // A successful open gives a word too, so one string comparison can cover both the refused
        // and the accepted cases.
        if (!ov_err_is_error(rc))
            return "opened";
        // The prefix makes the comparison fail when the text is right but the code or the severity
        // is not.
        if (OvErrDetails::value_code(rc) != OvErrC_SideFileRefused ||
            OvErrDetails::value_severity(rc) != kSeverityMessage)
            return "refused otherwise: " + details();
        return details();
    }

    // The text names m_file, so it fits only opens of that file; a test that uses another main
    // file has to spell out its own.
    std::string refused_for(const std::string& sideFile, const std::string& why) const
    {
        return "The file " + m_file + " cannot be used: its side file " + sideFile + " " + why +
               ".";
    }
};

// A journal, base copy and index that another user left (another file's crashed session) would
// show that file's records in place of the user's, and the next save would write them over it.
TEST_F(SideFiles, AnotherUsersJournalIndexBaseCopyOrBackupIsRefusedAndNothingChanges)
{
    // The planted files come from a real crashed session of another database, so they are well
    // formed and the refusal cannot be put down to damaged contents.
    const std::string other = path("other.ovf");
    ASSERT_NO_FATAL_FAILURE(make_file(other, {"Theirs"}));
    ASSERT_NO_FATAL_FAILURE(crash_after_commit(other, "Planted"));
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"Mine"}));
    const std::string journal = m_file + OvDB_PartialSuffix;
    const std::string index = m_file + OvDB_IndexSuffix;
    const std::string base = m_file + OvDB_BaseSuffix;
    const std::string backup = m_file + kBackup0;
    // Cuts the suffix off the target's name to find the source: for m_file + ".bk0" the part after
    // m_file is ".bk0", so other + ".bk0" is copied.
    const auto plant = [&](const std::string& side) {
        ASSERT_EQ(OvErrC_ok, ov_file_copy(other + side.substr(m_file.size()), side, false));
        // The copy is made writable by all as well, yet the refusal expected below speaks of its
        // owner.
        ASSERT_EQ(0, ::chmod(side.c_str(), 0666));
        ASSERT_EQ(0, ::chown(side.c_str(), kNobody, kNobody));
    };
    const std::string probe = path("probe");
    ov_test_write_file(probe, "");
    // Giving a file away normally takes root. The probe runs in the test body itself because
    // GTEST_SKIP() returns only from the function it stands in, and inside the lambda the test
    // would go on.
    if (::chown(probe.c_str(), kNobody, kNobody) != 0)
        GTEST_SKIP() << "a file cannot be given to another user here (not root)";
    ASSERT_EQ(0, ::unlink(probe.c_str()));
    struct Case {
        const char* name;
        std::vector<std::string> planted; // the first is named
        bool readWithJournalRefused;
    };
    // With several files planted the refusal names the journal, the first in the list. A backup
    // stops an open for writing but not a read-only open that loads the journal.
    const Case kCases[] = {
        {"a journal alone", {journal}, true},
        {"a journal, its base copy and index", {journal, index, base}, true},
        {"an index alone", {index}, true},
        {"a base copy alone", {base}, true},
        {"a backup", {backup}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const std::string& side : c.planted)
            ASSERT_NO_FATAL_FAILURE(plant(side));
        const auto before = listing();
        const std::string refused =
            refused_for(c.planted.front(), "is owned by another user (uid 65534)");
        // An open for writing is refused even when it is told not to load the journal.
        for (const bool loadJournal : {true, false}) {
            SCOPED_TRACE(loadJournal ? "with the journal" : "without the journal");
            TestDatabase db;
            EXPECT_EQ(refused, refusal(open_for_writing(db, m_file, loadJournal)));
            EXPECT_FALSE(db.is_loaded());
            EXPECT_EQ(before, listing());
        }
        {
            TestDatabase db;
            const int rc = open_read_only(db, m_file, true);
            EXPECT_EQ(c.readWithJournalRefused ? refused : "opened", refusal(rc));
            if (!c.readWithJournalRefused) {
                EXPECT_EQ(std::vector<std::string>{"Mine"}, ov_test_node_names(db));
            }
        }
        // Read-only and without the journal, the file opens in all five cases and shows the user's
        // own record, with the planted files left alone.
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_read_only(db, m_file, false)) << m_echo.str();
        EXPECT_EQ(std::vector<std::string>{"Mine"}, ov_test_node_names(db));
        EXPECT_EQ(before, listing());
        // Leaves m_file without side files, so the next case is refused for its own planted files
        // and not for these.
        for (const std::string& side : c.planted)
            ASSERT_EQ(0, ::unlink(side.c_str()));
    }
}

// A side file anyone may write is no more the user's own than another user's, unless anyone may
// write the file itself too.
TEST_F(SideFiles, AJournalOthersMayWriteIsRefusedUnlessTheFileIsAsOpen)
{
    // Fixes the modes of the files created below. A looser umask from the environment could make
    // the index or base copy group-writable, and the refusal might then concern one of those.
    const OvScopedUmask scoped(022);
    struct Case {
        mode_t fileMode;
        mode_t journalMode;
        std::string why; // empty when the journal is replayed
    };
    // What counts is a write bit for group or others that the journal has and the file lacks. A
    // 0666 journal beside a 0664 file adds the write bit for others and is refused, while 0664
    // beside 0664 adds none. The last row shows that extra read bits do not matter.
    const Case kCases[] = {
        {0644, 0666, "can be written by others (mode 0666)"},
        {0600, 0620, "can be written by others (mode 0620)"},
        {0664, 0666, "can be written by others (mode 0666)"},
        {0664, 0664, ""},
        {0666, 0666, ""},
        {0600, 0644, ""},
    };
    for (const Case& c : kCases) {
        // std::to_string() prints modes in decimal, so 0644 appears as 420 and 0666 as 438 in a
        // failure report.
        SCOPED_TRACE(std::to_string(c.fileMode) + " " + std::to_string(c.journalMode));
        ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
        ASSERT_NO_FATAL_FAILURE(crash_after_commit(m_file, "B"));
        ASSERT_EQ(0, ::chmod(m_file.c_str(), c.fileMode));
        const std::string journal = m_file + OvDB_PartialSuffix;
        ASSERT_EQ(0, ::chmod(journal.c_str(), c.journalMode));
        const auto before = listing();
        TestDatabase db;
        const int rc = open_for_writing(db, m_file, true);
        if (!c.why.empty()) {
            EXPECT_EQ(refused_for(journal, c.why), refusal(rc));
            EXPECT_EQ(before, listing());
        } else {
            ASSERT_EQ(OvErrC_ok, rc) << m_echo.str();
            // The names do not come in the order of adding, since "B saved" was added before "B".
            EXPECT_EQ((std::vector<std::string>{"A", "B", "B saved"}), ov_test_node_names(db));
            ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        }
        // Empties the folder, so that the next case builds its file and crashed session from
        // nothing.
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QDir(m_dir.path()).remove(name));
    }
}

// The counterpart of the refusals: side files the user's own sessions made must pass the same
// checks, whether they were created readable by others (022) or private (077).
TEST_F(SideFiles, TheUsersOwnAreUsedUnderEitherUmask)
{
    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mask);
        const OvScopedUmask scoped(mask);
        // The mask is printed in decimal, so the two rounds use umask18.ovf and umask63.ovf and
        // never meet each other's side files.
        const std::string file = path("umask" + std::to_string(mask) + ".ovf");
        ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
        ASSERT_NO_FATAL_FAILURE(crash_after_commit(file, "B"));
        {
            // The read-only open comes first because the writing session after it saves, and the
            // crashed state would then be gone.
            TestDatabase db;
            ASSERT_EQ(OvErrC_ok, open_read_only(db, file, true)) << m_echo.str();
            EXPECT_EQ((std::vector<std::string>{"A", "B", "B saved"}), ov_test_node_names(db));
        }
        {
            TestDatabase db;
            ASSERT_EQ(OvErrC_ok, open_for_writing(db, file, true)) << m_echo.str();
            EXPECT_EQ((std::vector<std::string>{"A", "B", "B saved"}), ov_test_node_names(db));
            // Two rounds of commit and save in one session, so the second runs on the side files
            // the first one left.
            ASSERT_NE(nullptr, ov_test_add_named(db, "C", "Add C")) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
            ASSERT_NE(nullptr, ov_test_add_named(db, "D", "Add D")) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        }
        TestDatabase db;
        // Opened without the journal, so all five names have to come from the saved file itself.
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, file, false)) << m_echo.str();
        EXPECT_EQ((std::vector<std::string>{"A", "B", "B saved", "C", "D"}),
                  ov_test_node_names(db));
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
}

// Opened, a named pipe waits for a writer for ever; the toolkit's lock reads a lock it cannot
// make, and so would wait on one at the lock's name.
TEST_F(SideFiles, APipeASocketOrAFolderAtASideFileNameIsRefusedWithoutWaiting)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"Mine"}));
    struct Case {
        const char* suffix;
        bool readWithJournal; // a read-only open with the journal reads it
    };
    // A read-only open that loads the journal is stopped by the journal, index and base copy
    // alone. An open for writing is refused for all seven names.
    const Case kCases[] = {
        {OvDB_PartialSuffix, true}, {OvDB_IndexSuffix, true}, {OvDB_BaseSuffix, true},
        {OvDB_LockSuffix, false},   {OvDB_NewSuffix, false},  {OvDB_OldSuffix, false},
        {kBackup0, false},
    };
    for (const Case& c : kCases) {
        for (const OvTestEntry kind :
             {OvTestEntry::Pipe, OvTestEntry::Socket, OvTestEntry::Folder}) {
            const std::string side = m_file + c.suffix;
            SCOPED_TRACE(side + " " + ov_test_entry_is(kind));
            ASSERT_TRUE(ov_test_make_entry(kind, side));
            const auto before = listing();
            const std::string refused = refused_for(side, ov_test_entry_is(kind));
            // As the database window asks first whether there is a journal to load.
            EXPECT_EQ(refused, ov_test_child_answer([&] {
                          // refusal() is called inside the lambda, right after the open it
                          // describes, so the code and the error text it combines belong to the
                          // same run.
                          TestDatabase db;
                          return refusal(
                              open_for_writing(db, m_file, db.partial_file_exists(m_file)));
                      }));
            EXPECT_EQ(c.readWithJournal ? refused : "opened", ov_test_child_answer([&] {
                          TestDatabase db;
                          return refusal(open_read_only(db, m_file, true));
                      }));
            EXPECT_EQ(before, listing());
            // The next kind of entry is made at this same name, which has to be free.
            ov_test_remove_entry(side);
        }
    }
    // Nor is a file created beside one.
    const std::string made = path("made.ovf");
    const std::string side = made + OvDB_PartialSuffix;
    ASSERT_TRUE(ov_test_make_entry(OvTestEntry::Pipe, side));
    // Written out in full because refused_for() would name m_file. The file being created does not
    // exist yet, and the check after this shows that it still does not.
    EXPECT_EQ("The file " + made + " cannot be used: its side file " + side + " is a named pipe.",
              ov_test_child_answer([&] {
                  TestDatabase db;
                  const int rc = db.create(made, false, std::string(), false);
                  return ov_err_is_error(rc) ? details() : "created";
              }));
    EXPECT_FALSE(ov_file_exists(made));
}

// The file itself, reached directly or through a link, and the specification file an open reads:
// opened, a named pipe in place of either would hold the open up for ever.
TEST_F(SideFiles, APipeOrALinkToOneAsTheFileOrItsSpecificationFileIsRefusedWithoutWaiting)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"Mine"}));
    const std::string pipe = path("pipe");
    ASSERT_TRUE(ov_test_make_entry(OvTestEntry::Pipe, pipe));
    ASSERT_EQ(0, ::symlink(pipe.c_str(), path("link").c_str()));
    ASSERT_TRUE(ov_test_make_entry(OvTestEntry::Folder, path("folder")));
    // A refusal names the path the caller gave, so for the link it is the link's path, although
    // the reason describes the pipe it points to.
    struct Case {
        std::string file;
        std::string specFile;
        std::string refused; // what is named
        const char* why;
    };
    const Case kCases[] = {
        {pipe, "", pipe, "is a named pipe"},
        {path("link"), "", path("link"), "is a named pipe"},
        {path("folder"), "", path("folder"), "is a folder"},
        {m_file, pipe, pipe, "is a named pipe"},
        {m_file, path("link"), path("link"), "is a named pipe"},
    };
    // What the caller reads of a refusal: its code and severity, and the text.
    const auto answer = [this](int rc) {
        // Used in place of refusal(), which would call these "refused otherwise": their code is
        // OvErrC_FileOpen, not the side file one.
        if (!ov_err_is_error(rc))
            return std::string("opened");
        return std::to_string(OvErrDetails::value_code(rc)) + " " +
               std::to_string(OvErrDetails::value_severity(rc)) + " " +
               m_error->get_details(OvErrAspect_Message);
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file + " " + c.specFile);
        const auto before = listing();
        const std::string refused = std::to_string(OvErrC_FileOpen) + " 1 The file " + c.refused +
                                    " cannot be used: it " + c.why + ".";
        EXPECT_EQ(refused, ov_test_child_answer([&] {
                      TestDatabase db;
                      const int rc =
                          db.open_file(c.file, false, std::string(), true,
                                       db.partial_file_exists(c.file), true, c.specFile, false);
                      // The added word makes the comparison fail if an open reports a refusal and
                      // yet leaves the database loaded.
                      return answer(rc) + (db.is_loaded() ? ", loaded" : "");
                  }));
        EXPECT_EQ(refused, ov_test_child_answer([&] {
                      TestDatabase db;
                      return answer(db.open_read_only(c.file, true, true, c.specFile, false));
                  }));
        EXPECT_EQ(before, listing());
    }
    // After all the refusals the same file still opens for writing, so none of them left it
    // unusable.
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, false)) << m_echo.str();
    EXPECT_EQ(std::vector<std::string>{"Mine"}, ov_test_node_names(db));
}

// Written through a link, the journal with every change would stay where the link points.
TEST_F(SideFiles, ALinkAtTheJournalOrIndexIsRefusedAndNothingIsWrittenWhereItPoints)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"Mine"}));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("elsewhere"));
    // Nothing exists at this path, so the link dangles, and a write that followed it would create
    // the file. The folder is checked by itself because listing() does not look inside subfolders.
    const std::string stolen = path("elsewhere/stolen");
    const QDir elsewhere(QString::fromStdString(path("elsewhere")));
    struct Case {
        const char* suffix;
        const char* failure; // how a commit reports a failed append of this file
    };
    const Case kCases[] = {
        {OvDB_PartialSuffix, "Failed write of "},
        {OvDB_IndexSuffix, "Could not create the file "},
    };
    for (const Case& c : kCases) {
        const std::string side = m_file + c.suffix;
        SCOPED_TRACE(side);
        ASSERT_EQ(0, ::symlink(stolen.c_str(), side.c_str()));
        const auto before = listing();
        for (const bool loadJournal : {true, false}) {
            TestDatabase db;
            EXPECT_EQ(refused_for(side, "is a symbolic link"),
                      refusal(open_for_writing(db, m_file, loadJournal)));
            EXPECT_EQ(before, listing());
        }
        // The link has to go before the next open, which would otherwise be refused like the two
        // above.
        ASSERT_EQ(0, ::unlink(side.c_str()));

        // One put there while the file is open is refused by the commit.
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, false)) << m_echo.str();
        // symlink() fails if the name is taken, so this also shows that the open has not yet made
        // this side file.
        ASSERT_EQ(0, ::symlink(stolen.c_str(), side.c_str()));
        EXPECT_EQ(nullptr, ov_test_add_named(db, "Secret", "Add Secret"));
        // For the journal the text looked for is "Failed write of", the path, then "(Could not
        // open", the path again and ": it is a symbolic link)".
        EXPECT_NE(std::string::npos, details().find(c.failure + side + " (Could not open " + side +
                                                    ": it is a symbolic link)"))
            << details();
        EXPECT_TRUE(elsewhere.isEmpty());
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        // Asked again after the close, in case closing wrote something through the link that the
        // commit did not.
        EXPECT_TRUE(elsewhere.isEmpty());
        ::unlink(side.c_str());
    }
}

// A name the folder can hold, whose side files' names it cannot, opened and committed but every
// save or commit then failed.
TEST_F(SideFiles, AFileWhoseSideFileNamesTheFolderCannotHoldIsRefusedForWriting)
{
    // The limit depends on the file system, so it is asked of the test's own folder.
    const long limit = ::pathconf(m_dir.path().toStdString().c_str(), _PC_NAME_MAX);
    constexpr size_t kLongestEnding = 22; // ".ovdbindex.ignored-999"
    // Also stops the test when pathconf() answers -1, and keeps the unsigned subtraction in
    // named() from wrapping.
    ASSERT_GT(limit, static_cast<long>(kLongestEnding + 8));
    const auto named = [this](size_t length) {
        return path(std::string(length - 4, 'n') + ".ovf");
    };
    // With a limit of 255 the name has 233 bytes, 229 times "n" plus ".ovf", and the longest
    // ending brings it to exactly 255.
    const std::string fits = named(static_cast<size_t>(limit) - kLongestEnding);
    ASSERT_NO_FATAL_FAILURE(make_file(fits, {"A"}));
    {
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, fits, false)) << m_echo.str();
        // Two backups and two saves put side files to real use beside the longest name that is
        // accepted.
        db.set_backup_count(2);
        for (const char* name : {"B", "C"}) {
            ASSERT_NE(nullptr, ov_test_add_named(db, name, std::string("Add ") + name))
                << m_echo.str();
            ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        }
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }

    // One byte more: 234 + 22 = 256, which is the limit + 1 the expected text gives.
    const std::string tooLong = named(static_cast<size_t>(limit) - kLongestEnding + 1);
    const std::string refused =
        "The name of " + tooLong + " is too long: its side files need names of " +
        std::to_string(limit + 1) + " bytes, and the folder " + ov_file_directory(tooLong) +
        " holds names of at most " + std::to_string(limit) + " bytes.";
    {
        TestDatabase db;
        const int rc = db.create(tooLong, false, std::string(), false);
        EXPECT_EQ(OvErrC_FileName, OvErrDetails::value_code(rc));
        EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
        EXPECT_EQ(refused, details());
        EXPECT_FALSE(ov_file_exists(tooLong));
    }
    // The name itself still fits the folder, so the copy succeeds. It is the side files' names
    // that do not fit.
    ASSERT_EQ(OvErrC_ok, ov_file_copy(fits, tooLong, false));
    const auto before = listing();
    {
        TestDatabase db;
        const int rc = open_for_writing(db, tooLong, true);
        EXPECT_EQ(OvErrC_FileName, OvErrDetails::value_code(rc));
        EXPECT_EQ(refused, details());
        EXPECT_EQ(before, listing());
    }
    // Opened read-only the same file is accepted, with the journal asked for, and shows all its
    // nodes.
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_read_only(db, tooLong, true)) << m_echo.str();
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), ov_test_node_names(db));
}

} // namespace

} // namespace Orvalin

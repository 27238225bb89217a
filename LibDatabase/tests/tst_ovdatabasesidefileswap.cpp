#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovdbfilenames.h"
#include "overrdetails.h"
#include "ovtestdatabase.h"
#include "ovtestfiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Orvalin {

namespace {

// The side file the open hook puts another file in place of, and the file it puts there.
std::string g_swapped;
std::string g_planted;

void swap_in_planted(const std::string& sideFile)
{
    if (sideFile == g_swapped && !g_planted.empty()) {
        ::rename(g_planted.c_str(), g_swapped.c_str());
        g_planted.clear();
    }
}

// The journal and the index of an open file removed, replaced or given another name by another
// hand, after they were checked or while the file is open.
class SideFileSwap : public DatabaseFilesFixture
{
protected:
    void TearDown() override
    {
        OvDBFileNames::set_open_hook(nullptr);
        ::chmod(m_dir.path().toStdString().c_str(), 0700);
        DatabaseFilesFixture::TearDown();
    }

    // What the reopen of a crashed copy of the session shows, the journal loaded.
    std::vector<std::string> after_a_crash(const std::string& file)
    {
        const std::string crashed = path("crashed.ovf");
        copy_session(file, crashed);
        TestDatabase db;
        EXPECT_EQ(OvErrC_ok, open(db, crashed)) << details();
        const std::vector<std::string> names = ov_test_node_names(db);
        db.close();
        return names;
    }
};

} // namespace

// A commit after the journal went, with its folder writable or not, would write a journal the
// program cannot read, without the batches that went with it: it is refused, the change is kept,
// and the save keeps everything and starts the journal again.
TEST_F(SideFileSwap, AJournalRemovedWhileOpenTakesNoCommitUntilASaveStartsItAgain)
{
    for (const bool readOnlyFolder : {false, true}) {
        SCOPED_TRACE(readOnlyFolder ? "folder read-only at the next commit" : "journal removed");
        if (readOnlyFolder && ::geteuid() == 0)
            continue; // root writes a read-only folder
        const std::string file = path(readOnlyFolder ? "ro.ovf" : "removed.ovf");
        const std::string journal = file + OvDB_PartialSuffix;
        make_file(file, {"A"});
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open(db, file)) << details();
        ASSERT_NE(nullptr, ov_test_add_named(db, "B", "Add B")) << details();
        ASSERT_EQ(0, ::unlink(journal.c_str()));
        if (readOnlyFolder) {
            ASSERT_EQ(0, ::chmod(m_dir.path().toStdString().c_str(), 0500));
        }
        EXPECT_EQ(nullptr, ov_test_add_named(db, "C", "Add C"));
        EXPECT_EQ(OvErrC_FileWrite, m_error->get_code());
        EXPECT_NE(std::string::npos,
                  details().find("Failed write of " + journal + " (Could not open " + journal +
                                 ": it was removed by another program). Save the file to keep "
                                 "the changes."))
            << details();
        ASSERT_EQ(0, ::chmod(m_dir.path().toStdString().c_str(), 0700));
        EXPECT_EQ(nullptr, ov_test_add_named(db, "D", "Add D"));
        EXPECT_FALSE(ov_file_exists(journal));
        // A crash now reopens the file as it was saved, without a word of invalid data.
        EXPECT_EQ((std::vector<std::string>{"A"}), after_a_crash(file));

        ASSERT_EQ(OvErrC_ok, db.save()) << details();
        const std::vector<std::string> saved{"A", "B", "C", "D"};
        EXPECT_EQ(saved, ov_test_node_names(db));
        EXPECT_EQ(saved, after_a_crash(file));
        ASSERT_NE(nullptr, ov_test_add_named(db, "E", "Add E")) << details();
        EXPECT_EQ(0u, ov_test_read_file(journal).find(OvDB_Magic));
        EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D", "E"}), after_a_crash(file));
        ASSERT_EQ(OvErrC_ok, db.undo()) << details();
        EXPECT_EQ(saved, ov_test_node_names(db));
        EXPECT_FALSE(db.can_undo());
        ASSERT_EQ(OvErrC_ok, db.close()) << details();
    }
}

// Another of the user's files linked in at the journal's or the index's name, or a second name
// given to either, while the file is open: a write would change that other file too. The commit
// is refused, nothing reaches the other file, and the save keeps every change.
TEST_F(SideFileSwap, AHardLinkAtTheJournalOrIndexWhileOpenIsNotWrittenThrough)
{
    struct Case {
        const char* name;
        const char* suffix;
        bool replaced; // another file linked in at the name; else the side file given a second
        int code;      // of the refused commit
    };
    const Case kCases[] = {
        {"journal replaced by a link to another file", OvDB_PartialSuffix, true, OvErrC_FileWrite},
        {"index replaced by a link to another file", OvDB_IndexSuffix, true, OvErrC_FileCreate},
        {"journal given a second name", OvDB_PartialSuffix, false, OvErrC_FileWrite},
        {"index given a second name", OvDB_IndexSuffix, false, OvErrC_FileCreate},
    };
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("linked" + std::to_string(++n) + ".ovf");
        const std::string side = file + c.suffix;
        const std::string other = path("other" + std::to_string(n));
        make_file(file, {"A"});
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open(db, file)) << details();
        ASSERT_NE(nullptr, ov_test_add_named(db, "B", "Add B")) << details();
        if (c.replaced) {
            ov_test_write_file(other, "The user's other file\n");
            ASSERT_EQ(0, ::link(other.c_str(), (side + ".tmp").c_str()));
            ASSERT_EQ(0, ::rename((side + ".tmp").c_str(), side.c_str()));
        } else {
            ASSERT_EQ(0, ::link(side.c_str(), other.c_str()));
        }
        const std::string before = ov_test_read_file(other);
        EXPECT_EQ(nullptr, ov_test_add_named(db, "C", "Add C"));
        EXPECT_EQ(c.code, m_error->get_code());
        EXPECT_NE(std::string::npos,
                  details().find("(Could not open " + side + ": it has 2 hard links)"))
            << details();
        EXPECT_EQ(before, ov_test_read_file(other));

        ASSERT_EQ(OvErrC_ok, db.save()) << details();
        EXPECT_EQ(before, ov_test_read_file(other));
        EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), after_a_crash(file));
        ASSERT_NE(nullptr, ov_test_add_named(db, "D", "Add D")) << details();
        EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), after_a_crash(file));
        ASSERT_EQ(OvErrC_ok, db.close()) << details();
        EXPECT_EQ(before, ov_test_read_file(other));
    }
}

// The journal and the index of a crashed session are looked at by name before anything is read,
// and read later: one put in their place in between (here by a hook at the moment each is opened
// to be read) is refused on the descriptor that would have been read.
TEST_F(SideFileSwap, AJournalOrIndexPutInPlaceAfterItsCheckIsRefusedNotRead)
{
    std::string journal;
    std::string index;
    ASSERT_NO_FATAL_FAILURE(add_to_saved("Mine", "Mine too", "Add", journal, index));
    const std::string crashed = path("crashed.ovf");
    const std::string complete = ov_test_read_file(m_file);
    struct Case {
        const char* name;
        const char* suffix;
        const char* why;
    };
    const Case kCases[] = {
        {"journal others may write", OvDB_PartialSuffix, "can be written by others (mode 0666)"},
        {"journal with a second name", OvDB_PartialSuffix, "has 2 hard links"},
        {"journal as a symbolic link", OvDB_PartialSuffix, "is a symbolic link"},
        {"index others may write", OvDB_IndexSuffix, "can be written by others (mode 0666)"},
        {"index with a second name", OvDB_IndexSuffix, "has 2 hard links"},
        {"index as a symbolic link", OvDB_IndexSuffix, "is a symbolic link"},
    };
    OvDBFileNames::set_open_hook(&swap_in_planted);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {OvDB_PartialSuffix, OvDB_IndexSuffix})
            ::unlink((crashed + suffix).c_str());
        ov_test_write_file(crashed, complete);
        ov_test_write_file(crashed + OvDB_PartialSuffix, journal);
        ov_test_write_file(crashed + OvDB_IndexSuffix, index);
        // What takes the side file's place: the same bytes, so that only the check tells.
        g_swapped = crashed + c.suffix;
        g_planted = path("planted");
        const std::string target = path("target");
        ::unlink(g_planted.c_str());
        ::unlink(target.c_str());
        ov_test_write_file(target, ov_test_read_file(g_swapped));
        const std::string why = c.why;
        if (why == "is a symbolic link") {
            ASSERT_EQ(0, ::symlink(target.c_str(), g_planted.c_str()));
        } else {
            ASSERT_EQ(0, ::link(target.c_str(), g_planted.c_str()));
            if (why != "has 2 hard links") {
                ASSERT_EQ(0, ::unlink(target.c_str()));
            }
            ASSERT_EQ(0, ::chmod(g_planted.c_str(), why == "has 2 hard links" ? 0644 : 0666));
        }
        TestDatabase db;
        EXPECT_TRUE(ov_err_is_error(open(db, crashed)));
        EXPECT_TRUE(g_planted.empty()) << "the hook was not called";
        EXPECT_EQ(OvErrC_SideFileRefused, m_error->get_code());
        EXPECT_EQ("The file " + crashed + " cannot be used: its side file " + g_swapped + " " +
                      why + ".",
                  m_error->get_details(OvErrAspect_Message));
        EXPECT_FALSE(db.is_loaded());
    }
}

} // namespace Orvalin

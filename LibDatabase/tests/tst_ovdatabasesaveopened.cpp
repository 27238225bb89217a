/*
 * Drives a database through its files: text is written, edited by hand at one exact spot, opened
 * again, and then either saved or expected to be refused. The fixture saves a small file with two
 * nodes before each test and keeps its text, which most tests use as the undamaged starting point.
 * Crash cases copy the journal and index files while a database is still open and put them beside
 * the last saved text, so the next open has changes to replay. Two of the refusal tests also
 * compare snapshots taken before and after, to show that a refusal changes nothing on disk.
 */
#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovtestdatabase.h"
#include "ovtestdbrecord.h"
#include "ovtestfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvalin {

using namespace std::string_literals;

namespace {

// A file that opens, lenient about definition messages as a user's open is, can be saved: the
// save's check that the written file reads back as the objects in memory holds.
class DatabaseSaveOpened : public DatabaseFilesFixture
{
protected:
    // The base runs first, since the file path and the echoed messages used here come from it. A
    // failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs on a half-made
    // m_text.
    void SetUp() override
    {
        DatabaseFilesFixture::SetUp();
        SpecTestDatabase db;
        ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
        for (const char* name : {"A", "B"})
            ASSERT_NE(nullptr, ov_test_add_named(db, name, "Add "s + name)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        m_text = ov_test_read_file(m_file);
    }

    // Every reopen in these tests goes through this one set of flags, so a difference in outcome
    // comes from the file and not from how it was opened.
    static int open(OvDatabase& db, const std::string& file)
    {
        return db.open_file(file, false, std::string(), true, true, false, std::string(), true);
    }

    // The saved file with its first `from` replaced.
    std::string changed(const std::string& from, const std::string& to) const
    {
        std::string text = m_text;
        const size_t at = text.find(from);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a string. When the pattern is missing the test is marked failed and the text comes back
        // unchanged.
        EXPECT_NE(std::string::npos, at) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    }

    // Opens the file, adds a node and saves twice; reopened, the file holds what was saved.
    void expect_saves(const std::string& file)
    {
        // Lives outside the inner block, so the expected texts outlast the first database, which
        // is closed and destroyed before the second one opens the same file.
        std::vector<std::string> texts;
        {
            SpecTestDatabase db;
            ASSERT_FALSE(ov_err_is_error(open(db, file))) << details();
            ASSERT_NE(nullptr, ov_test_add_named(db, "C", "Add C")) << details();
            // The second save below starts from the state the first one leaves in memory, so a
            // save that wrote a good file but spoiled that state would show up there.
            ASSERT_EQ(OvErrC_ok, db.save()) << details();
            ASSERT_NE(nullptr, ov_test_add_named(db, "D", "Add D")) << details();
            ASSERT_EQ(OvErrC_ok, db.save()) << details();
            texts = ov_test_live_texts(db);
            ASSERT_EQ(OvErrC_ok, db.close()) << details();
        }
        SpecTestDatabase db;
        ASSERT_FALSE(ov_err_is_error(open(db, file))) << details();
        EXPECT_EQ(texts, ov_test_live_texts(db));
    }

    std::string m_text;
};

} // namespace

TEST_F(DatabaseSaveOpened, DamagedOrOddValuesThatOpenAlsoSave)
{
    // The name in `what` serves both as the trace message and as the file name, so it must be
    // unique and hold only characters a file name may have.
    struct Case {
        const char* what;
        std::string from;
        std::string to;
    };
    // Values with a NUL need the s suffix: a plain literal converted to std::string would end at
    // the NUL, and "${De\0fault}" would become "${De". The character after \0 must not be an octal
    // digit, or it would join the escape. In the last two rows the doubled backslashes are C++
    // escapes, so the file gets a backslash and an r, and two backslashes, not control characters.
    const Case kCases[] = {
        {"damaged Default", "!name!Default", "!nam!Default"},
        {"damaged TopLevel", "!name!TopLevel", "!name!TopLeve"},
        {"NUL in a specification's text", "${Default}", "${De\0fault}"s},
        {"NUL in a specification's name", "!name!TopLevel", "!name!TopLe\0vel"s},
        {"NUL in a variable", "!V!Name#1 A", "!V!Name#1 A\0B"s},
        {"NUL in an object's state", "!S!N\n!E!1\n!P!0", "!S!\0N\n!E!1\n!P!0"s},
        {"escaped return in a variable", "!V!Name#1 A", "!V!Name#1 A\\rB"},
        {"backslash in an object entry's tag", "@child", "@chi\\\\ld"},
    };
    for (const Case& c : kCases) {
        // A failed ASSERT inside expect_saves leaves only that helper and the loop goes on, so the
        // trace is what tells which case failed.
        SCOPED_TRACE(c.what);
        const std::string file = path(std::string(c.what) + ".ovf");
        ov_test_write_file(file, changed(c.from, c.to));
        expect_saves(file);
    }
}

TEST_F(DatabaseSaveOpened, ReplayedJournalWithANulSaves)
{
    const std::string crashed = path("crashed.ovf");
    {
        SpecTestDatabase db;
        ASSERT_EQ(OvErrC_ok, open(db, m_file)) << details();
        ASSERT_NE(nullptr, ov_test_add_named(db, "C", "Add C")) << details();
        // The file with its journal, as a crash leaves them.
        std::string journal = ov_test_read_file(m_file + OvDB_PartialSuffix);
        // Searches from the end to take the latest entry that names C. "Name#1 C" is 8 characters
        // long, so inserting at name + 8 puts the NUL between the C and its newline, and the name
        // becomes the two characters C and NUL.
        const size_t name = journal.rfind("Name#1 C\n");
        ASSERT_NE(std::string::npos, name);
        // The main file is the text from before C was added, so C can reach the reopened database
        // only through the journal.
        ov_test_write_file(crashed, m_text);
        ov_test_write_file(crashed + OvDB_PartialSuffix, journal.insert(name + 8, 1, '\0'));
        ov_test_write_file(crashed + OvDB_IndexSuffix,
                           ov_test_read_file(m_file + OvDB_IndexSuffix));
    }
    {
        SpecTestDatabase replayed;
        ASSERT_FALSE(ov_err_is_error(open(replayed, crashed))) << details();
        EXPECT_NE(nullptr, ov_test_find_named(replayed, "C\0"s));
        ASSERT_EQ(OvErrC_ok, replayed.save()) << details();
        ASSERT_EQ(OvErrC_ok, replayed.close()) << details();
    }
    {
        // The first open proves the replay kept the NUL; this one proves the save wrote it out and
        // it reads back.
        SpecTestDatabase saved;
        ASSERT_FALSE(ov_err_is_error(open(saved, crashed))) << details();
        EXPECT_NE(nullptr, ov_test_find_named(saved, "C\0"s));
    }
    expect_saves(crashed);
}

TEST_F(DatabaseSaveOpened, NumberBeyondItsTypeIsRefusedNamingIt)
{
    const std::string file = path("big.ovf");
    ov_test_write_file(file, changed("!O!1\n", "!O!99999999999\n"));
    SpecTestDatabase db;
    EXPECT_TRUE(ov_err_is_error(open(db, file)));
    EXPECT_EQ(OvErrC_FileLineInvalid, m_error->get_code());
    // Position 0 means the message must begin with this sentence, not merely contain it.
    EXPECT_EQ(0u, details().find("The number 99999999999 is out of range.")) << details();
}

// A removal takes the children along, so no file written holds a live object under a deleted
// one. A file changed so is refused by the open with its message; a database that comes to hold
// such an object refuses to save it, as the saved file would not open, and writes nothing.
TEST_F(DatabaseSaveOpened, LiveChildOfADeletedParentNeitherOpensNorSaves)
{
    const std::string file = path("tree.ovf");
    // Ids are copied out as numbers because they are needed after the block, when the database
    // that made the nodes is gone.
    int parentId = 0;
    int childId = 0;
    {
        SpecTestDatabase db;
        ASSERT_EQ(OvErrC_ok, db.create(file, false, std::string(), false)) << details();
        TestNode* parent = ov_test_add_named(db, "P", std::string());
        ASSERT_NE(nullptr, parent) << details();
        TestNode* child = ov_test_add_child(db, parent, "Add");
        ASSERT_NE(nullptr, child) << details();
        parentId = parent->get_id();
        childId = child->get_id();
        ASSERT_EQ(OvErrC_ok, db.save()) << details();
        ASSERT_EQ(OvErrC_ok, db.close()) << details();
    }
    const std::string text = ov_test_read_file(file);
    // The newline after the id keeps the match exact: with parent id 5 the prefix is "!I!5\n!S!",
    // which cannot match object 51. It is 8 characters long then, so the state letter stands at
    // state + 8, and one character is swapped without moving the rest.
    const std::string id = "!I!" + std::to_string(parentId) + "\n!S!";
    const size_t state = text.find(id + OvDBObject::kStateNormal + "\n");
    ASSERT_NE(std::string::npos, state);
    std::string deleted = text;
    deleted[state + id.size()] = OvDBObject::kStateDeleted;
    const std::string refusal = "Could not find parent (ID " + std::to_string(parentId) +
                                ") of object (ID " + std::to_string(childId) + ")";

    ov_test_write_file(file, deleted);
    // Taken after the damaged file is written, so that file is part of the comparison. The
    // database below is destroyed before the second snapshot, which therefore covers its cleanup
    // too.
    const auto files = snapshot();
    {
        SpecTestDatabase db;
        EXPECT_TRUE(ov_err_is_error(open(db, file)));
        EXPECT_EQ(OvErrC_ObjectIdNotFound, m_error->get_code());
        EXPECT_NE(std::string::npos, details().find(refusal)) << details();
    }
    EXPECT_EQ(files, snapshot());

    ov_test_write_file(file, text);
    SpecTestDatabase db;
    ASSERT_EQ(OvErrC_ok, open(db, file)) << details();
    // Taken with the database already open, so files that the open itself may create do not count
    // as a change made by the refused save.
    const auto opened = snapshot();
    // Sets the state on the parent alone, which leaves the child live, as a removal would not.
    db.get_object(parentId)->set_state(OvDBObject::kStateDeleted);
    EXPECT_TRUE(ov_err_is_error(db.save()));
    EXPECT_EQ(OvErrC_ObjectIdNotFound, m_error->get_code());
    EXPECT_NE(std::string::npos, details().find(refusal)) << details();
    EXPECT_EQ(opened, snapshot());
    // With the parent live again the same database must save, which shows that the refusal left it
    // usable.
    db.get_object(parentId)->set_state(OvDBObject::kStateNormal);
    EXPECT_EQ(OvErrC_ok, db.save()) << details();
}

// A replayed change that a member refuses (written by an earlier program, or damaged) would
// leave the object as it was in silence: the replay stops, naming the value, its tag and the
// object, and the refused open changes no file.
TEST_F(DatabaseSaveOpened, ReplayedValueAMemberRefusesIsReportedNotKeptInSilence)
{
    const std::string crashed = path("crashed.ovf");
    int id = OvDBObject::kNoId;
    {
        SpecTestDatabase db;
        ASSERT_EQ(OvErrC_ok, open(db, m_file)) << details();
        auto* record = new TestRecord;
        ASSERT_EQ(OvErrC_ok, db.add_object(record, &db, TestDatabase::kItemTag, std::string(),
                                           OvDBObject::kNoId, std::string()))
            << details();
        id = record->get_id();
        // The record is committed before the edit, so the value 7 enters the journal as a later
        // change to an object that already exists.
        ASSERT_EQ(OvErrC_ok, db.commit("Add record")) << details();
        ASSERT_EQ(OvErrC_ok, db.begin_edit(id, 1)) << details();
        record->m_amount = 7;
        ASSERT_EQ(OvErrC_ok, db.commit_edit(id, "Edit record")) << details();
        std::string journal = ov_test_read_file(m_file + OvDB_PartialSuffix);
        // The last match is the edited amount. The 6 characters of "!amt!7" are replaced and the
        // newline after them stays, so only the value is unreadable and the line structure holds.
        const size_t at = journal.rfind("!amt!7\n");
        ASSERT_NE(std::string::npos, at) << journal;
        ov_test_write_file(crashed, m_text);
        ov_test_write_file(crashed + OvDB_PartialSuffix, journal.replace(at, 6, "!amt!seven"));
        ov_test_write_file(crashed + OvDB_IndexSuffix,
                           ov_test_read_file(m_file + OvDB_IndexSuffix));
    }
    // Taken once the first database is gone, so nothing but the refused open can alter the files
    // between the two snapshots.
    const auto before = snapshot();
    SpecTestDatabase replayed;
    EXPECT_TRUE(ov_err_is_error(open(replayed, crashed)));
    EXPECT_EQ(OvErrC_FileLineInvalid, m_error->get_code());
    EXPECT_EQ(0u, details().find("The value seven of amt in the object ID " + std::to_string(id) +
                                 " cannot be read."))
        << details();
    EXPECT_FALSE(replayed.is_loaded());
    EXPECT_EQ(before, snapshot());
}

} // namespace Orvalin

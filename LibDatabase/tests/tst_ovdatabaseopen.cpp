/*
 * Exercises how an OvDatabase creates, opens, refuses and recovers a database file, using files in
 * a temporary directory. A typical test builds a file, sometimes drops a session without closing
 * it so that its journal, index, base copy or lock stays behind, and then opens the file again
 * with a chosen set of flags. It checks the returned code, the message, the objects loaded and,
 * through snapshot(), the directory's contents before and after. Refusals are expected to leave
 * both the directory and the database object as they were. Tests with several variants walk a
 * table of case structs and give each case its own file name or rewrite the shared file, so that
 * no case sees the leavings of another. The last fixture prepares the text of a dead session's
 * lock and varies it to separate locks that are taken over from locks that refuse.
 */
#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "overrcode.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovfilewindow.h"
#include "ovtestchild.h"
#include "ovtestdatabase.h"
#include "ovtestdbrecord.h"
#include "ovtestfiles.h"
#include "ovvariable.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Orvalin {

namespace {

// The two severities that OvErrDetails::value_severity takes out of a return code in these tests.
// Refusals such as an existing file, a wrong application type or a file open elsewhere carry 1; a
// save on a read-only database and a missing template carry 3.
constexpr int kSeverityMessage = 1;
constexpr int kSeverityError = 3;

// Adds one shorthand to the files fixture. The members used throughout, such as m_file, m_dir,
// m_error, m_echo, path(), make_file(), snapshot() and details(), are inherited.
class DatabaseOpen : public DatabaseFilesFixture
{
protected:
    // Opens an existing file with no creation, no template and no specification file. The three
    // flags are neighbouring bools, so a swapped pair compiles without a word: the order is
    // keepJournal, loadJournal, deleteLeftovers, the same as in open_file.
    int open_for_writing(OvDatabase& db, const std::string& file, bool keepJournal,
                         bool loadJournal, bool deleteLeftovers = false)
    {
        return db.open_file(file, false, std::string(), keepJournal, loadJournal, deleteLeftovers,
                            std::string(), false);
    }
};

using DatabaseCreate = DatabaseOpen;

// The text is read while the database is still open and compared again after the close, so the
// test also shows that close leaves the main file's bytes alone and that nothing else stays in the
// directory.
TEST_F(DatabaseCreate, WritesTheFileWithoutOldOrBaseCopy)
{
    TestDatabase db;
    db.set_comment("Household");
    ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
    EXPECT_TRUE(db.is_loaded());
    EXPECT_FALSE(db.is_modified());
    EXPECT_EQ(m_file, db.get_complete_file());
    const std::string text = ov_test_read_file(m_file);
    // Position 0 matters here: the magic line has to be the very first thing in the file, whereas
    // the application type and the comment may stand on any later line.
    EXPECT_EQ(0u, text.find(std::string(OvDB_Magic) + "\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\n!AppType!TestApp\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\n!Comment!Household\n")) << text;
    for (const char* suffix : {OvDB_NewSuffix, OvDB_OldSuffix, OvDB_BaseSuffix}) {
        SCOPED_TRACE(suffix);
        EXPECT_FALSE(ov_file_exists(m_file + suffix));
    }

    ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    // The extra parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces; without them the map would reach EXPECT_EQ as several arguments.
    EXPECT_EQ((std::map<std::string, std::string>{{"a.ovf", text}}), snapshot());
}

// The third argument of create's counterpart cases is the same; the second decides. With false the
// existing file stops the creation and keeps its bytes, with true its records are replaced.
TEST_F(DatabaseCreate, RefusesAnExistingFileUnlessToldToOverwrite)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"Old record"}));
    const std::string before = ov_test_read_file(m_file);

    TestDatabase refused;
    const int rc = refused.create(m_file, false, std::string(), false);
    EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
    EXPECT_EQ(OvErrC_FileExists, OvErrDetails::value_code(rc));
    EXPECT_EQ("The file " + m_file + " already exists", details());
    EXPECT_FALSE(refused.is_loaded());
    EXPECT_EQ(before, ov_test_read_file(m_file));

    TestDatabase replacing;
    ASSERT_EQ(OvErrC_ok, replacing.create(m_file, true, std::string(), false)) << m_echo.str();
    EXPECT_EQ(std::string::npos, ov_test_read_file(m_file).find("Old record"));
    // The file replaced was no file of this database: it is no base copy and no backup.
    EXPECT_FALSE(ov_file_exists(m_file + OvDB_BaseSuffix));
    EXPECT_FALSE(ov_file_exists(m_file + OvDB_OldSuffix));
    EXPECT_FALSE(ov_file_exists(m_file + ".bk0"));
}

// Here the main file itself is absent and one side file lies alone. The creation must still stop,
// since going on could destroy data the earlier session left, and the side file must keep its
// text.
TEST_F(DatabaseCreate, RefusesWhileSideFilesOfAnEarlierSessionRemain)
{
    for (const char* suffix :
         {OvDB_NewSuffix, OvDB_OldSuffix, OvDB_PartialSuffix, OvDB_IndexSuffix, OvDB_BaseSuffix}) {
        SCOPED_TRACE(suffix);
        // The suffix goes into the main name as well, so each round works on a different pair of
        // files and a leftover from one round cannot cause the refusal in the next.
        const std::string file = path(std::string("left") + suffix + ".ovf");
        const std::string leftover = file + suffix;
        ov_test_write_file(leftover, "kept for recovery");

        TestDatabase db;
        const int rc = db.create(file, false, std::string(), false);
        EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
        EXPECT_EQ(OvErrC_FileExists, OvErrDetails::value_code(rc));
        EXPECT_EQ("Cannot create " + file + ": the file " + leftover +
                      " of an earlier session is still there.",
                  details());
        EXPECT_FALSE(ov_file_exists(file));
        EXPECT_EQ("kept for recovery", ov_test_read_file(leftover));
    }
}

TEST_F(DatabaseOpen, SavedFileReopensWithItsObjectsUnmodified)
{
    // Both values are declared outside the block because they are compared with a second database
    // object after the first one has been closed and destroyed, so the reopened state can come
    // only from the disk.
    std::vector<std::string> texts;
    int nextId = 0;
    {
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
        TestNode* parent = ov_test_add_named(db, "Groceries", std::string());
        ASSERT_NE(nullptr, parent);
        auto* child = new TestNode;
        ASSERT_EQ(OvErrC_ok, db.add_object(child, parent, TestNode::kChildTag, "Item",
                                           OvDBObject::kNoId, "Add"));
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        // Taken after the save and before the close, while the objects are still loaded. These
        // texts are the reference for what the reopened file must give back.
        texts = ov_test_live_texts(db);
        nextId = db.get_next_id();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    // A clean close has removed the journal and the other side files. The open below asks for the
    // journal to be loaded, and with none there the file's own contents are the whole result.
    EXPECT_EQ(QStringList{"a.ovf"}, QDir(m_dir.path()).entryList(QDir::Files));

    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, true, true)) << m_echo.str();
    EXPECT_TRUE(db.is_loaded());
    EXPECT_EQ(m_file, db.get_complete_file());
    EXPECT_EQ("TestApp", db.get_app_type());
    EXPECT_EQ(texts, ov_test_live_texts(db));
    EXPECT_EQ(nextId, db.get_next_id());
    // A specification, a parent and a child were added, yet the count is 1: the child belongs to
    // its parent's container and the specification is not counted here either.
    ASSERT_EQ(1, db.item_count());
    auto* parent = dynamic_cast<TestNode*>(ov_test_find_named(db, "Groceries"));
    ASSERT_NE(nullptr, parent);
    EXPECT_EQ(1, parent->child_count());
    EXPECT_FALSE(db.is_modified());

    // Setting a variable is enough to mark the database modified; no commit is needed. Together
    // with the check before it, this shows that the clean state after an open is a real state and
    // not a flag that never changes.
    ASSERT_EQ(OvErrC_ok, parent->set_variable("Name", "Food", false));
    EXPECT_TRUE(db.is_modified());
}

// The snapshot is compared after an object has been added, a save tried and the database closed,
// so it covers the whole life of a read-only session and not just its opening.
TEST_F(DatabaseOpen, ReadOnlyOpenReadsTheFileAndWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    // A read-only open neither checks nor cleans the side files.
    ov_test_write_file(m_file + OvDB_NewSuffix, "an interrupted save");
    const auto before = snapshot();

    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, db.open_read_only(m_file, true, true, std::string(), false))
        << m_echo.str();
    EXPECT_EQ(std::vector<std::string>{"A"}, ov_test_node_names(db));
    // Changes in memory are allowed on a read-only database. The refusal comes at the save, with
    // an error severity rather than the milder message severity of a refused open.
    ASSERT_NE(nullptr, ov_test_add_named(db, "B", "Add B"));
    const int rc = db.save();
    EXPECT_EQ(kSeverityError, OvErrDetails::value_severity(rc));
    EXPECT_EQ(OvErrC_DatabaseReadOnly, OvErrDetails::value_code(rc));
    EXPECT_EQ("This database was opened read-only.", details());
    ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    EXPECT_EQ(before, snapshot());
}

// One row for opening a file that is not there. The severity selects the branch in the loop: above
// 0 the row expects a refusal with the given code, at 0 it expects a loaded database.
struct MissingCase {
    const char* name;
    bool createIfMissing;
    const char* templateName; // empty for none
    int severity;             // 0 for success
    int code;
    bool templateNamed; // the failure names the template, not the file
};

// The four rows cover refusal without createIfMissing, an empty new database, a copy of a
// template, and a template that is itself missing. In the last one the message must name the
// template, since that is the file the caller has to look for.
TEST_F(DatabaseOpen, MissingFileIsRefusedCreatedOrCopiedFromATemplate)
{
    const std::string templ = path("template.ovf");
    ASSERT_NO_FATAL_FAILURE(make_file(templ, {"From template"}));
    const std::string templateText = ov_test_read_file(templ);
    const MissingCase cases[] = {
        {"refused", false, "", kSeverityMessage, OvErrC_FileOpen, false},
        {"created", true, "", 0, OvErrC_ok, false},
        {"from template", true, "template.ovf", 0, OvErrC_ok, false},
        // The copy's own failure.
        {"missing template", true, "gone.ovf", kSeverityError, OvErrC_FileNotExist, true},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".ovf");
        // Dereferencing the name reads its first character, which is the terminating zero for an
        // empty name. Row "created" therefore passes an empty string and no template, while "from
        // template" passes the full path of template.ovf.
        const std::string templateFile = *c.templateName ? path(c.templateName) : std::string();
        TestDatabase db;
        const int rc = db.open_file(file, c.createIfMissing, templateFile, false, false, false,
                                    std::string(), false);
        // Checked ahead of the branch so that it holds for refused and successful rows alike: no
        // opening may alter the template.
        EXPECT_EQ(templateText, ov_test_read_file(templ));
        if (c.severity > 0) {
            EXPECT_EQ(c.severity, OvErrDetails::value_severity(rc));
            EXPECT_EQ(c.code, OvErrDetails::value_code(rc));
            EXPECT_EQ("The file " + (c.templateNamed ? templateFile : file) + " does not exist.",
                      details());
            EXPECT_FALSE(ov_file_exists(file));
            continue;
        }
        ASSERT_EQ(OvErrC_ok, rc) << m_echo.str();
        EXPECT_TRUE(db.is_loaded());
        EXPECT_TRUE(ov_file_exists(file));
        EXPECT_FALSE(ov_file_exists(file + OvDB_OldSuffix));
        if (templateFile.empty()) {
            EXPECT_TRUE(ov_test_node_names(db).empty());
        } else {
            // The copy must equal the template byte for byte while the new database is open, so
            // the opening itself has not rewritten it.
            EXPECT_EQ(templateText, ov_test_read_file(file));
            EXPECT_EQ(std::vector<std::string>{"From template"}, ov_test_node_names(db));
        }
    }
}

// An OvDatabase constructed without a type accepts the first file and takes "TestApp" from it.
// That type outlives the close: the same object then refuses a file of "OtherApp", just as a
// database constructed with the type would.
TEST_F(DatabaseOpen, UntypedDatabaseOpensAnyFileAndKeepsTheTypeItRead)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    const std::string other = path("other.ovf");
    {
        OvDatabase otherApp("OtherApp");
        ASSERT_EQ(OvErrC_ok, otherApp.create(other, false, std::string(), false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, otherApp.close()) << m_echo.str();
    }
    OvDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, false, false)) << m_echo.str();
    EXPECT_EQ("TestApp", db.get_app_type());
    ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    const int rc = open_for_writing(db, other, false, false);
    EXPECT_EQ(OvErrC_WrongAppType, OvErrDetails::value_code(rc));
    EXPECT_EQ(other + " is not a TestApp data file (it is a OtherApp data file).", details());
}

// Opening resolves and applies the specifications again; a file saved that way is exactly what
// that pass gives, so the database opens unmodified and the first commit holds only the edit.
TEST_F(DatabaseOpen, FullPostLoadOpensUnmodifiedAndTheFirstCommitHoldsOnlyTheEdit)
{
    {
        TestDatabase db;
        // Set in both sessions before the file is created or opened. The file is then saved from
        // the result of the full pass and read back through the same pass, which is what makes an
        // unmodified open possible.
        db.m_fullPostLoad = true;
        ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
        auto* spec = new OvObjectSpec("Entry");
        // The specification gives Amount the initial value "0". The text "12.50" searched for in
        // the journal below can thus come only from the edit and not from applying the
        // specification.
        spec->set_text("$<Amount> = init(\"0\");\n$<Name> = promptField();\n");
        ASSERT_EQ(OvErrC_ok, db.add_object_spec(spec)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.post_load(false)) << m_echo.str();
        for (const char* name : {"A", "B"}) {
            auto* node = new TestNode;
            // The specification's id is passed as the object is added, so both nodes are tied to
            // "Entry" from the start. Two nodes are needed: B is the one that must not turn up in
            // the first commit of the next session.
            ASSERT_EQ(OvErrC_ok, db.add_object(node, &db, TestDatabase::kItemTag, std::string(),
                                               spec->get_id(), std::string()));
            ASSERT_EQ(OvErrC_ok, node->set_variable("Name", name, false));
        }
        ASSERT_EQ(OvErrC_ok, db.commit("Add")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    TestDatabase db;
    db.m_fullPostLoad = true;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, false, false)) << m_echo.str();
    EXPECT_FALSE(db.is_modified());
    OvDBObject* a = ov_test_find_named(db, "A");
    ASSERT_NE(nullptr, a);
    ASSERT_EQ(OvErrC_ok, a->set_variable("Amount", "12.50", false));
    ASSERT_EQ(OvErrC_ok, db.commit("Edit A")) << m_echo.str();
    // Read after the commit and before any close, because a close removes the journal.
    const std::string journal = ov_test_read_file(m_file + OvDB_PartialSuffix);
    EXPECT_NE(std::string::npos, journal.find("12.50"));
    // Counts the "@O:" marks that head each stored object. The search restarts one character after
    // each hit, which steps past it and ends at npos. A commit holding A alone gives 1; if the
    // opening had left B or the specification changed as well, the count would be higher.
    size_t objects = 0;
    for (size_t at = journal.find("@O:"); at != std::string::npos; at = journal.find("@O:", at + 1))
        ++objects;
    EXPECT_EQ(1u, objects) << journal;
}

// A refused template leaves nothing under the name, so the next try starts afresh.
TEST_F(DatabaseOpen, TemplateOfAnotherApplicationLeavesNoFileBehind)
{
    const std::string other = path("other.ovt");
    {
        OvDatabase otherApp("OtherApp");
        ASSERT_EQ(OvErrC_ok, otherApp.create(other, false, std::string(), false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, otherApp.close()) << m_echo.str();
    }
    TestDatabase db;
    // The template is of the wrong type, which shows only once it is read. The refusal must
    // therefore also take away the file created under m_file, while the template itself stays.
    const int rc = db.open_file(m_file, true, other, false, false, false, std::string(), false);
    EXPECT_EQ(OvErrC_WrongAppType, OvErrDetails::value_code(rc));
    EXPECT_FALSE(ov_file_exists(m_file));
    EXPECT_TRUE(ov_file_exists(other));
}

TEST_F(DatabaseOpen, SecondOpenIsRefusedNamingTheLoadedFile)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    ASSERT_NO_FATAL_FAILURE(make_file(path("b.ovf"), {"B"}));
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, false, false)) << m_echo.str();
    // The second file exists and is valid, so the refusal is due to the loaded database alone. The
    // message names the file already loaded, not the one asked for, and the loaded objects stay in
    // place.
    const int rc = open_for_writing(db, path("b.ovf"), false, false);
    EXPECT_EQ(OvErrC_DatabaseAlreadyLoaded, OvErrDetails::value_code(rc));
    EXPECT_EQ("Database file " + m_file + " already loaded.", details());
    EXPECT_EQ(m_file, db.get_complete_file());
    EXPECT_EQ(std::vector<std::string>{"A"}, ov_test_node_names(db));
}

// Pairs a side file with the keepJournal setting under which it must stop an open. The new and old
// files are tested with keepJournal true, so keeping the journal does not excuse them; the journal
// and its index are tested with false.
struct LeftoverCase {
    const char* suffix;
    bool keepJournal;
};

TEST_F(DatabaseOpen, LeftoversStopAWritableOpenUnlessDeleted)
{
    const LeftoverCase cases[] = {
        {OvDB_NewSuffix, true},
        {OvDB_OldSuffix, true},
        {OvDB_PartialSuffix, false},
        {OvDB_IndexSuffix, false},
    };
    for (const LeftoverCase& c : cases) {
        SCOPED_TRACE(c.suffix);
        const std::string file = path(std::string("left") + c.suffix + ".ovf");
        const std::string leftover = file + c.suffix;
        ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
        // The content is arbitrary text. The refusal rests on the file being there, not on what
        // could be read from it.
        ov_test_write_file(leftover, "left by a crash");

        TestDatabase refused;
        const int rc = open_for_writing(refused, file, c.keepJournal, false);
        EXPECT_EQ(OvErrC_FileExists, OvErrDetails::value_code(rc));
        EXPECT_EQ("File " + leftover + " exists with main database.", details());
        // Closing a database whose open was refused succeeds and does not clean up: the leftover
        // is still there with its text. Removal happens in the second opening, which passes
        // deleteLeftovers.
        ASSERT_EQ(OvErrC_ok, refused.close()) << m_echo.str();
        EXPECT_EQ("left by a crash", ov_test_read_file(leftover));

        TestDatabase cleaning;
        ASSERT_EQ(OvErrC_ok, open_for_writing(cleaning, file, c.keepJournal, false, true))
            << m_echo.str();
        EXPECT_FALSE(ov_file_exists(leftover));
        EXPECT_EQ(std::vector<std::string>{"A"}, ov_test_node_names(cleaning));
    }
}

TEST_F(DatabaseOpen, JournalOfASessionThatNeverClosedReplays)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    {
        // Dropping the database without close leaves its side files, as a crash does.
        TestDatabase crashed;
        // Both journal flags are true: the session writes a journal and would replay one it found.
        // The step "Add B" reaches the journal and never the main file, since there is no save.
        ASSERT_EQ(OvErrC_ok, open_for_writing(crashed, m_file, true, true)) << m_echo.str();
        ASSERT_NE(nullptr, ov_test_add_named(crashed, "B", "Add B"));
    }
    ASSERT_TRUE(ov_file_exists(m_file + OvDB_PartialSuffix));
    TestDatabase db;
    EXPECT_TRUE(db.partial_file_exists(m_file));
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, true, true)) << m_echo.str();
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), ov_test_node_names(db));
    // After the replay the objects in memory are ahead of the main file, which still holds A
    // alone, so the database must report itself modified to get B saved.
    EXPECT_TRUE(db.is_modified());
}

// The file's objects wait for the journal before they are linked to their parents: a replayed
// move and a replayed deletion of a parent leave each child where the session left it.
TEST_F(DatabaseOpen, ReplayedMoveAndDeletionLeaveTheSavedChildrenUnderTheirParents)
{
    // Ids, not pointers, carry over between the sessions, because each session builds its own
    // objects. They are kept outside the blocks for that reason.
    int parentId = 0;
    int keptId = 0;
    int childId = 0;
    {
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
        TestNode* parent = ov_test_add_named(db, "Parent", "Add Parent");
        TestNode* kept = ov_test_add_named(db, "Kept", "Add Kept");
        ASSERT_NE(nullptr, parent);
        ASSERT_NE(nullptr, kept);
        for (const char* name : {"Child", "Removed"}) {
            auto* child = new TestNode;
            ASSERT_EQ(OvErrC_ok, db.add_object(child, parent, TestNode::kChildTag, std::string(),
                                               OvDBObject::kNoId, std::string()));
            ASSERT_EQ(OvErrC_ok, child->set_variable("Name", name, false));
            // Keeps the id of the first child. In the first round childId is 0 and takes the id of
            // "Child"; in the second it is no longer 0 and stays, so "Removed" does not replace
            // it. Zero can serve as the unset mark because it is no valid object id.
            childId = childId == 0 ? child->get_id() : childId;
        }
        ASSERT_EQ(OvErrC_ok, db.commit("Add children")) << m_echo.str();
        parentId = parent->get_id();
        keptId = kept->get_id();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    std::vector<std::string> crashedTexts;
    {
        TestDatabase crashed;
        ASSERT_EQ(OvErrC_ok, open_for_writing(crashed, m_file, true, true)) << m_echo.str();
        // The order matters. "Child" moves to "Kept" in one committed step before "Parent" is
        // deleted in the next, so it survives while "Removed" goes with its parent. The replay has
        // to repeat both steps in that order to arrive at "Child" and "Kept".
        ASSERT_EQ(OvErrC_ok, crashed.set_object_parent(crashed.get_object(childId),
                                                       crashed.get_object(keptId)));
        ASSERT_EQ(OvErrC_ok, crashed.commit("Move")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, crashed.delete_object(parentId, "Delete")) << m_echo.str();
        crashedTexts = ov_test_live_texts(crashed);
    }
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, true, true)) << m_echo.str();
    EXPECT_EQ((std::vector<std::string>{"Child", "Kept"}), ov_test_node_names(db));
    // A deleted object can still be fetched by its id and says so through its state; it is left
    // out of the names and the live texts.
    EXPECT_EQ(OvDBObject::kStateDeleted, db.get_object(parentId)->get_state());
    OvDBObject* kept = db.get_object(keptId);
    // The parent is compared by pointer, so the child must hang under the very object the database
    // returns for that id. The count of 1 that follows shows it was linked once, not once from the
    // file and again from the replay.
    EXPECT_EQ(kept, db.get_object(childId)->get_parent());
    EXPECT_EQ(1, kept->find_container(TestNode::kChildTag)->count_members(std::string()));
    EXPECT_EQ(crashedTexts, ov_test_live_texts(db));
}

TEST_F(DatabaseOpen, WrongApplicationTypeIsRefusedAndTouchesNoFile)
{
    // The type check must win whether the journal would be replayed or ignored, because both ways
    // go on to change or use the side files.
    for (bool loadJournal : {false, true}) {
        SCOPED_TRACE(loadJournal);
        const std::string file = path(loadJournal ? "loaded.ovf" : "ignored.ovf");
        {
            OvDatabase other("OtherApp");
            ASSERT_EQ(OvErrC_ok, other.create(file, false, std::string(), false)) << m_echo.str();
            // A commit, so that a journal and an index lie beside the file.
            other.set_backup_count(1);
            ASSERT_EQ(OvErrC_ok, other.commit("Count")) << m_echo.str();
        }
        ASSERT_TRUE(ov_file_exists(file + OvDB_PartialSuffix));
        ASSERT_TRUE(ov_file_exists(file + OvDB_IndexSuffix));
        const auto before = snapshot();

        TestDatabase db;
        const int rc = open_for_writing(db, file, true, loadJournal);
        EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
        EXPECT_EQ(OvErrC_WrongAppType, OvErrDetails::value_code(rc));
        EXPECT_EQ(file + " is not a TestApp data file (it is a OtherApp data file).", details());
        // Compared once after the refusal and again after the close, since a close normally
        // removes side files and must not do so for a file this database never came to hold.
        EXPECT_EQ(before, snapshot());
        EXPECT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        EXPECT_EQ(before, snapshot());
    }
}

// Pairs a case name, which also becomes the file name, with the damaged text to be written.
struct DamageCase {
    const char* name;
    std::string text;
};

// A complete file is read a part at a time: objects on both sides of each part's end, one
// longer than a part, braces within lines, and a step replayed from the journal whose undo reads
// the object's saved block back from far into the file.
TEST_F(DatabaseOpen, AFileLongerThanItsReadingPartsOpensAsSavedAndUndoesFromAnyPlace)
{
    // All sizes derive from the window's room, so the test keeps crossing part ends if that
    // constant changes. Forty names of at least a sixteenth of a part give two and a half parts,
    // and the long one adds one and a half more.
    const size_t part = OvFileWindow::kRoom;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("Node " + std::to_string(i) + " }{ " +
                        std::string(part / 16 + static_cast<size_t>(i), char('a' + i % 26)));
    // One and a half parts long, so this object cannot fit into a single part wherever it starts.
    names.push_back(std::string(part + part / 2, 'z'));
    names.push_back("Last");
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, names));
    // ov_test_node_names gives its names sorted, while the file was made in the order of creation.
    // Sorting puts "Node 10" before "Node 2", as plain string order does, and "Last" before them.
    std::sort(names.begin(), names.end());
    {
        TestDatabase crashed;
        ASSERT_EQ(OvErrC_ok, open_for_writing(crashed, m_file, true, true)) << m_echo.str();
        EXPECT_EQ(names, ov_test_node_names(crashed));
        OvDBObject* last = ov_test_find_named(crashed, "Last");
        ASSERT_NE(nullptr, last);
        // The renamed object was added last and so lies behind several parts of text. Its old name
        // is not in memory after the replay in the next session, which is why the undo has to go
        // back to the saved block.
        ASSERT_EQ(OvErrC_ok, last->set_variable("Name", "Final", false));
        ASSERT_EQ(OvErrC_ok, crashed.commit("Rename")) << m_echo.str();
    }
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, true, true)) << m_echo.str();
    const OvDBObject* renamed = ov_test_find_named(db, "Final");
    ASSERT_NE(nullptr, renamed);
    ASSERT_TRUE(db.can_undo());
    ASSERT_EQ(OvErrC_ok, db.undo()) << m_echo.str();
    EXPECT_EQ(names, ov_test_node_names(db));
    // Read back in place from where the file holds it, not rebuilt from the files.
    EXPECT_EQ(renamed, ov_test_find_named(db, "Last"));
}

// Lines ended by CR LF are read as the plain ones; such a file is read whole past its first part.
TEST_F(DatabaseOpen, AFileWithCarriageReturnsLongerThanAReadingPartOpensAsThePlainOne)
{
    // Six names with a quarter of a part of filler each come to one and a half parts, enough to
    // pass the first part's end. The names are already in sorted order, so they can be compared
    // without a sort.
    const size_t part = OvFileWindow::kRoom;
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i)
        names.push_back("Node " + std::to_string(i) + std::string(part / 4, char('a' + i)));
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, names));
    std::string text = ov_test_read_file(m_file);
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Binary mode keeps the line ends exactly as built. The stream is a temporary and is closed at
    // the end of this statement, so the whole text is on disk before the open below.
    std::ofstream(m_file, std::ios::binary | std::ios::trunc) << crlf;
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, db.open_read_only(m_file, true, false, std::string(), false))
        << m_echo.str();
    EXPECT_EQ(names, ov_test_node_names(db));
}

TEST_F(DatabaseOpen, DamagedFileReportsInvalidDataAndTouchesNoFile)
{
    // A header of version 0 is accepted, so the two cases built on it fail at their object and not
    // earlier. The last case uses version 9 to fail at the header itself.
    const std::string header = std::string(OvDB_Magic) + "\n!Version!0\n";
    const DamageCase cases[] = {
        {"not a database", "Something else\n"},
        {"unknown class", header + "@O:\n{NoSuchClass\n!I!1\n}\n"},
        {"invalid id", header + "@O:\n{TestNode\n!I!0\n!P!0\n!C!T\n}\n"},
        {"newer version", std::string(OvDB_Magic) + "\n!Version!9\n"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".ovf");
        ov_test_write_file(file, c.text);
        ov_test_write_file(file + OvDB_PartialSuffix, "the journal of an earlier session");
        const auto before = snapshot();

        TestDatabase db;
        // keepJournal is true so that the journal beside the file does not stop the open as a
        // leftover. The opening then gets as far as reading the damaged file, and the journal must
        // come through that failure untouched.
        const int rc = open_for_writing(db, file, true, false);
        EXPECT_TRUE(ov_err_is_error(rc));
        EXPECT_EQ(file + " contains invalid data.", m_error->get_details(OvErrAspect_Message));
        EXPECT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        EXPECT_EQ(before, snapshot());
    }
}

// One row for a session that opens a file with its journal ignored. The first write, a commit or a
// save, is what triggers setting the old side files aside.
struct IgnoredCase {
    const char* firstWrite;
    bool earlierIgnored; // "<journal>.ignored-1" of an older recovery is there already
};

TEST_F(DatabaseOpen, IgnoredJournalIsUntouchedUntilTheFirstWriteThenSetAside)
{
    const IgnoredCase cases[] = {
        {"commit", false},
        {"save", false},
        {"commit", true},
    };
    int caseNumber = 0;
    for (const IgnoredCase& c : cases) {
        SCOPED_TRACE(std::string(c.firstWrite) + (c.earlierIgnored ? ", earlier ignored" : ""));
        const std::string file = path("ignored" + std::to_string(++caseNumber) + ".ovf");
        ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
        {
            // A session that saved once (taking the base copy), committed more and never
            // closed.
            TestDatabase crashed;
            ASSERT_EQ(OvErrC_ok, open_for_writing(crashed, file, true, true)) << m_echo.str();
            ASSERT_NE(nullptr, ov_test_add_named(crashed, "Saved", "Add Saved"));
            // The save splits the session's work: "Saved" is in the main file, "Journal only"
            // exists in the journal alone. Opening without the journal must therefore show the
            // first and not the second.
            ASSERT_EQ(OvErrC_ok, crashed.save()) << m_echo.str();
            ASSERT_NE(nullptr, ov_test_add_named(crashed, "Journal only", "Add Journal only"));
        }
        // The journal comes first because sides[0] is used below both to read the fresh journal
        // and to place an older ignored one.
        const std::vector<std::string> sides = {file + OvDB_PartialSuffix, file + OvDB_IndexSuffix,
                                                file + OvDB_BaseSuffix};
        for (const std::string& side : sides)
            ASSERT_TRUE(ov_file_exists(side)) << side;
        if (c.earlierIgnored)
            ov_test_write_file(sides[0] + ".ignored-1", "an older ignored journal");
        // One number serves all three files. If an ignored journal numbered 1 is already there,
        // the index and the base copy also take 2, although their own number 1 is free, so files
        // that belong together keep the same suffix.
        const std::string suffix = c.earlierIgnored ? ".ignored-2" : ".ignored-1";
        const auto before = snapshot();

        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, file, true, false)) << m_echo.str();
        EXPECT_EQ((std::vector<std::string>{"A", "Saved"}), ov_test_node_names(db));
        // The open alone must not move or rewrite anything. A caller who closes without writing
        // can still open again with the journal loaded.
        EXPECT_EQ(before, snapshot());

        if (std::string(c.firstWrite) == "commit") {
            ASSERT_NE(nullptr, ov_test_add_named(db, "Fresh node", "Add Fresh node"))
                << m_echo.str();
            const std::string journal = ov_test_read_file(sides[0]);
            EXPECT_NE(std::string::npos, journal.find("Fresh node"));
            // The fresh journal starts anew: had the commit been appended to the old one, the text
            // of "Journal only" would be found here.
            EXPECT_EQ(std::string::npos, journal.find("Journal only"));
        } else {
            ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        }
        for (const std::string& side : sides) {
            SCOPED_TRACE(side);
            // before maps each file name to its contents, so this compares the set-aside copy with
            // the bytes its original had ahead of the open.
            EXPECT_EQ(before.at(ov_file_name(side)), ov_test_read_file(side + suffix));
        }
        if (c.earlierIgnored) {
            EXPECT_EQ("an older ignored journal", ov_test_read_file(sides[0] + ".ignored-1"));
        }

        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        for (const std::string& side : sides) {
            SCOPED_TRACE(side);
            // The close removes the side files of this session under their plain names; the copies
            // with the ignored suffix are not its own and stay.
            EXPECT_FALSE(ov_file_exists(side));
            EXPECT_EQ(before.at(ov_file_name(side)), ov_test_read_file(side + suffix));
        }
    }
}

// What a caller can see of a database: whether it is loaded and under which name, its objects,
// settings and the database object's stored block.
std::string state_of(const OvDatabase& db)
{
    // EXPECT is used here because a fatal ASSERT contains a plain return and does not compile in a
    // function that returns a string.
    std::string block;
    EXPECT_EQ(OvErrC_ok, db.to_string(block));
    std::ostringstream out;
    out << "loaded " << db.is_loaded() << ", file '" << db.get_complete_file() << "', items "
        << db.get_item_count() << ", next id " << db.get_next_id() << ", type " << db.get_app_type()
        << ", comment '" << db.get_comment() << "', backups " << db.get_backup_count() << "\n"
        << block;
    return out.str();
}

// A session that commits a step and ends without closing, leaving its journal and index.
void leave_journal(OvDatabase& db, const std::string& file)
{
    // A fatal failure leaves just this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE. The database belongs to the caller: the journal stays behind
    // because the caller then lets it go out of scope without a close.
    ASSERT_EQ(OvErrC_ok,
              db.open_file(file, false, std::string(), true, true, false, std::string(), false));
    // Changing the backup count gives the commit something of the database object's own to record,
    // without adding any node to the file.
    db.set_backup_count(1);
    ASSERT_EQ(OvErrC_ok, db.commit("Count"));
}

// Makes applying a specification fail for nodes while other objects are handled as usual. The base
// class's version is called by its qualified name, which bypasses any override, so the call does
// not come back to the hook this function is run from.
int refuse_nodes(TestDatabase& db, OvDBObject* object, int specId)
{
    if (dynamic_cast<TestNode*>(object))
        return ov_err_error(OvErrC_InvalidObjectSpec, OV_HERE, "Refused by the test.");
    return db.OvDatabase::apply_spec(object, specId);
}

// One way for an open to fail late. The journal flags decide what the opening would do with the
// side files, specText and failingPostLoad decide where it fails, and code is the expected error.
struct RefusedOpen {
    const char* name;
    bool otherApp;        // the file is another application's
    std::string journal;  // replaces the journal a lost session left beside the file
    const char* specText; // a specification file to read, or null
    bool failingPostLoad; // applying a specification to a node fails
    bool keepJournal;
    bool loadJournal;
    bool deleteLeftovers;
    int code;
};

// Each refusal comes after the file was read, where the database already held the file's
// names and contents, and some after the opening had begun to change its side files.
TEST_F(DatabaseOpen, RefusedOpenLeavesTheDatabaseAsItWasAndTouchesNoFile)
{
    // The batch of the step its index records, so that the journal is no older than its index.
    const std::string badBatch = std::string(OvDB_Magic) +
                                 "\n!Version!0\n!Transaction!0:Count\n@O:\n{NoSuchClass\n!I!7\n}\n";
    // The broken specification file holds a complete "Extra" before the unclosed "Broken", so the
    // failure comes when one specification has already been read. The batch for the failing replay
    // names a class that does not exist, under the step name "Count" used by leave_journal.
    const RefusedOpen cases[] = {
        {"another application's file, journal replayed", true, "", nullptr, false, true, true,
         false, OvErrC_WrongAppType},
        {"another application's file, leftovers to delete", true, "", nullptr, false, false, false,
         true, OvErrC_WrongAppType},
        {"journal replay fails", false, badBatch, nullptr, false, true, true, false,
         OvErrC_ObjectUnknown},
        {"specification file fails, journal ignored", false, "", "{Extra\n}\n{Broken\n", false,
         true, false, false, OvErrC_StringNull},
        {"specification file fails, leftovers to delete", false, "", "{Extra\n}\n{Broken\n", false,
         false, false, true, OvErrC_StringNull},
        {"post-load fails after adding a specification", false, "", nullptr, true, true, false,
         false, OvErrC_InvalidObjectSpec},
    };
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    int caseNumber = 0;
    for (const RefusedOpen& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("refused" + std::to_string(++caseNumber) + ".ovf");
        if (c.otherApp) {
            OvDatabase other("OtherApp");
            ASSERT_EQ(OvErrC_ok, other.create(file, false, std::string(), false)) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, other.close()) << m_echo.str();
            // The file is closed cleanly first and then opened again by the same object to commit
            // one step. When the block ends the object is dropped without a close, leaving a whole
            // file with a journal and an index beside it.
            ASSERT_NO_FATAL_FAILURE(leave_journal(other, file)) << m_echo.str();
        } else {
            // Without "TopLevel": a full post-load adds it, and commits that.
            ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
            TestDatabase lost;
            ASSERT_NO_FATAL_FAILURE(leave_journal(lost, file)) << m_echo.str();
        }
        if (!c.journal.empty())
            ov_test_write_file(file + OvDB_PartialSuffix, c.journal);
        const std::string specFile = c.specText ? path("schema.ovs") : std::string();
        if (c.specText)
            ov_test_write_file(specFile, c.specText);

        // The database object holds what an earlier file and the caller gave it.
        TestDatabase db;
        // Opening and closing another file first gives the database a past: settings read from a
        // file, then a comment and a backup count set by the caller. A refusal that merely reset
        // the object to its initial state would fail the comparison below.
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, false, false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        db.set_comment("Household");
        db.set_backup_count(3);
        if (c.failingPostLoad) {
            // Set after the first open, which has to succeed, and ahead of the state being
            // recorded.
            db.m_fullPostLoad = true;
            db.m_applySpec = [&db](OvDBObject* object, int specId) {
                return refuse_nodes(db, object, specId);
            };
        }
        const std::string state = state_of(db);
        // Includes the specification file and the side files of the lost session, so deleting,
        // renaming or rewriting any of them during the failed open shows up.
        const auto before = snapshot();

        const int rc = db.open_file(file, false, std::string(), c.keepJournal, c.loadJournal,
                                    c.deleteLeftovers, specFile, false);
        EXPECT_EQ(c.code, OvErrDetails::value_code(rc)) << m_echo.str();
        EXPECT_EQ(state, state_of(db));
        EXPECT_EQ(before, snapshot());
        // The lock needs a check of its own because snapshot() leaves it out, as expect_opening
        // further down relies on.
        EXPECT_FALSE(ov_file_exists(file + OvDB_LockSuffix));

        // Nothing the caller does next reaches the refused file.
        EXPECT_EQ(OvErrC_DatabaseNotLoaded, OvErrDetails::value_code(db.commit("After")));
        EXPECT_EQ(OvErrC_DatabaseNotLoaded, OvErrDetails::value_code(db.save()));
        EXPECT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        EXPECT_EQ(before, snapshot());
        // The hook and the full pass are switched off before the same object opens the good file;
        // left on, they would refuse that one too. The open shows that the refusal left the object
        // usable.
        db.m_applySpec = nullptr;
        db.m_fullPostLoad = false;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, false, false)) << m_echo.str();
        EXPECT_EQ(std::vector<std::string>{"A"}, ov_test_node_names(db));
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        // The specification file has the same name in each case, so it is taken away before the
        // next case writes its own or goes without.
        std::remove(specFile.c_str());
    }
}

TEST_F(DatabaseOpen, RefusedOpenPutsBackTheObjectsTheDatabaseHeld)
{
    const std::string other = path("other.ovf");
    {
        OvDatabase otherApp("OtherApp");
        ASSERT_EQ(OvErrC_ok, otherApp.create(other, false, std::string(), false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, otherApp.close()) << m_echo.str();
    }
    TestDatabase db;
    // The objects come from a stream and not from a file, so the database holds contents while no
    // file is loaded. That lets the open go ahead and replace them before the type check refuses
    // it.
    std::istringstream stream(std::string(OvDB_Magic) +
                              "\n!Version!0\n@O:\n{TestNode\n!I!4\n!P!0\n!C!T\n}\n");
    stream >> db;
    ASSERT_EQ(2, db.get_item_count()) << m_echo.str();
    const std::string state = state_of(db);
    // Kept as text and not as a pointer, because what must come back is the object's content;
    // whether it is the same instance is left open.
    const std::string held = ov_test_text(*db.item_at(1));

    const int rc = open_for_writing(db, other, false, false);
    EXPECT_EQ(OvErrC_WrongAppType, OvErrDetails::value_code(rc));
    EXPECT_EQ(state, state_of(db));
    ASSERT_EQ(2, db.get_item_count());
    EXPECT_EQ(held, ov_test_text(*db.item_at(1)));
}

// An open that runs out of memory, while it reads the file or after, is refused with a message
// that names the file; the database is as it was, no side file is touched and the lock is let
// go, so that the same database opens the file once there is memory.
TEST_F(DatabaseOpen, OpenThatRunsOutOfMemoryIsRefusedAndLeavesTheDatabaseAsItWas)
{
    // Crosses the kind of opening with the moment at which memory runs out. Read-only is tested
    // for the reading alone.
    struct Case {
        const char* name;
        bool readOnly;
        bool inPostLoad; // else while the file is read
    };
    const Case kCases[] = {
        {"reading, for writing", false, false},
        {"reading, read-only", true, false},
        {"applying the specifications, for writing", false, true},
    };
    const std::string file = path("large.ovf");
    {
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, db.create(file, false, std::string(), false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
        for (const char* name : {"A", "B"})
            ASSERT_NE(nullptr, ov_test_add_named(db, name, "Add")) << m_echo.str();
        // The one object that can be made to run out of memory, added between B and C so that it
        // is surrounded by ordinary nodes.
        ASSERT_NE(nullptr, ov_test_add_named(db, "H", "Add H", new HungryNode)) << m_echo.str();
        ASSERT_NE(nullptr, ov_test_add_named(db, "C", "Add C")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    const auto before = snapshot();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        db.set_comment("Household");
        if (c.inPostLoad) {
            db.m_fullPostLoad = true;
            db.m_applySpec = [&db](OvDBObject* object, int specId) -> int {
                // Throws for the hungry node and hands other objects to the base class, so the
                // exception strikes in the middle of the pass over the objects, after the file has
                // been read.
                if (dynamic_cast<HungryNode*>(object))
                    throw std::bad_alloc();
                return db.OvDatabase::apply_spec(object, specId);
            };
        }
        const std::string state = state_of(db);
        int rc = OvErrC_ok;
        {
            // Hunger lasts as long as this object exists, so the inner block bounds it. It ends
            // before the return code is checked and before the file is opened again, where the
            // same node must load normally. rc is declared outside the block to outlive it.
            std::optional<HungryNode::Hunger> hunger;
            if (!c.inPostLoad)
                hunger.emplace();
            rc = c.readOnly ? db.open_read_only(file, true, false, std::string(), false)
                            : open_for_writing(db, file, true, false);
        }
        EXPECT_EQ(OvErrC_OutOfMemory, OvErrDetails::value_code(rc)) << m_echo.str();
        EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
        EXPECT_EQ("There is not enough memory to open the file " + file + ".",
                  ov_err_get_message());
        EXPECT_EQ(state, state_of(db));
        EXPECT_EQ(before, snapshot());
        EXPECT_FALSE(ov_file_exists(file + OvDB_LockSuffix));

        db.m_applySpec = nullptr;
        // The same database object and the same file: a lock still held from the failed attempt
        // would refuse this open, and objects left from it would spoil the names compared next.
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, file, true, false)) << m_echo.str();
        EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "H"}), ov_test_node_names(db));
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        EXPECT_EQ(before, snapshot());
    }
}

// One way for a creation to fail once it is under way, either through create or through open_file
// on a missing file.
struct RefusedCreate {
    const char* name;
    bool existing;        // a file of that name is there and is overwritten
    bool throughOpen;     // open_file with createIfMissing, else create
    const char* specText; // a specification file that fails, or null
    bool failingPostLoad; // else the specification file fails
    int code;
};

// A creation that fails after it has begun must undo itself. Where a file was to be overwritten,
// the old file has to be there again with its old record, which the snapshot comparison proves.
TEST_F(DatabaseCreate, RefusedCreateLeavesNoFileAndNothingLoaded)
{
    const RefusedCreate cases[] = {
        {"specification file fails", false, false, "{Broken\n", false, OvErrC_StringNull},
        {"post-load fails", false, false, nullptr, true, OvErrC_InvalidObjectSpec},
        {"overwriting, specification file fails", true, false, "{Broken\n", false,
         OvErrC_StringNull},
        {"opening a missing file, post-load fails", false, true, nullptr, true,
         OvErrC_InvalidObjectSpec},
    };
    int caseNumber = 0;
    for (const RefusedCreate& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("new" + std::to_string(++caseNumber) + ".ovf");
        if (c.existing) {
            ASSERT_NO_FATAL_FAILURE(make_file(file, {"Old record"}));
        }
        const std::string specFile = c.specText ? path("schema.ovs") : std::string();
        if (c.specText)
            ov_test_write_file(specFile, c.specText);
        const auto before = snapshot();

        TestDatabase db;
        if (c.failingPostLoad) {
            db.m_fullPostLoad = true;
            // Refuses whatever object it is given, unlike refuse_nodes: a database just created
            // has no nodes yet, so a hook that refused nodes alone would never fire here.
            db.m_applySpec = [](OvDBObject*, int) {
                return ov_err_error(OvErrC_InvalidObjectSpec, OV_HERE, "Refused by the test.");
            };
        }
        // open_file has no overwrite flag and is used here with createIfMissing for a file that is
        // not there; create receives the case's overwrite choice.
        const int rc = c.throughOpen ? db.open_file(file, true, std::string(), false, false, false,
                                                    specFile, false)
                                     : db.create(file, c.existing, specFile, false);
        EXPECT_EQ(c.code, OvErrDetails::value_code(rc)) << m_echo.str();
        EXPECT_FALSE(db.is_loaded());
        EXPECT_EQ("", db.get_complete_file());
        EXPECT_EQ(before, snapshot());
        EXPECT_FALSE(ov_file_exists(file + OvDB_LockSuffix));
        EXPECT_EQ(OvErrC_DatabaseNotLoaded, OvErrDetails::value_code(db.save()));
        EXPECT_EQ(before, snapshot());

        db.m_applySpec = nullptr;
        db.m_fullPostLoad = false;
        // Overwriting is allowed so that one call fits both kinds of case. It succeeds only if the
        // failed attempt left neither a side file nor a lock behind.
        ASSERT_EQ(OvErrC_ok, db.create(file, true, std::string(), false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        std::remove(specFile.c_str());
    }
}

// The import is still one step to undo, written once the open has succeeded.
TEST_F(DatabaseOpen, SpecificationFileReadByAnOpenIsOneUndoStep)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    const std::string specFile = path("schema.ovs");
    // The first text imports one specification, the second is empty and imports nothing. Without a
    // change there must be no undo step and no journal, so an open with an empty specification
    // file does not count as an edit.
    for (const char* text : {"{Extra\n}\n", ""}) {
        SCOPED_TRACE(text);
        ov_test_write_file(specFile, text);
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok,
                  db.open_file(m_file, false, std::string(), false, false, false, specFile, false))
            << m_echo.str();
        const bool changed = *text != '\0';
        EXPECT_EQ(changed, db.find_object_spec("Extra") != nullptr);
        EXPECT_EQ(changed, db.can_undo());
        EXPECT_EQ(changed, ov_file_exists(m_file + OvDB_PartialSuffix));
        const std::string index = ov_test_read_file(m_file + OvDB_IndexSuffix);
        EXPECT_EQ(changed, index.find("Import spec file") != std::string::npos) << index;
        // Closed without a save, so "Extra" does not reach the main file and the second round
        // starts from the same file as the first.
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
}

// Wraps one call that would open a given file for writing, so that the same list can be run in
// this process and in a child.
struct OtherOpening {
    const char* name;
    std::function<int(TestDatabase&, const std::string&)> call;
};

const std::vector<OtherOpening>& other_openings()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. Each entry passes flags that rule out other refusals: the journal is kept, so
    // it does not count as a leftover, and the creation may overwrite. What remains to stop them
    // is the lock.
    static const std::vector<OtherOpening> openings = {
        {"open for writing",
         [](TestDatabase& db, const std::string& file) {
             return db.open_file(file, false, std::string(), true, true, false, std::string(),
                                 false);
         }},
        {"open creating a missing file",
         [](TestDatabase& db, const std::string& file) {
             return db.open_file(file, true, std::string(), true, false, false, std::string(),
                                 false);
         }},
        {"create over the file",
         [](TestDatabase& db, const std::string& file) {
             return db.create(file, true, std::string(), false);
         }},
    };
    return openings;
}

// Exit status by which a child process reports a failed check; 0 stands for success.
constexpr int kChildFailed = 1;

TEST_F(DatabaseOpen, SecondWritableOpeningIsRefusedInAnyProcessUntilClose)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    const std::string lock = m_file + OvDB_LockSuffix;
    TestDatabase first;
    ASSERT_EQ(OvErrC_ok, open_for_writing(first, m_file, true, true)) << m_echo.str();
    // Commits a step without saving it, so there is a journal that the refused openings could
    // damage and that a reader has to use to see B.
    ASSERT_NE(nullptr, ov_test_add_named(first, "B", "Add B"));
    EXPECT_TRUE(ov_file_exists(lock));
    const auto before = snapshot();

    // The lock must refuse a second opening even within the process that holds it, and each
    // refusal must leave the holder's files and its lock in place.
    for (const OtherOpening& opening : other_openings()) {
        SCOPED_TRACE(opening.name);
        TestDatabase second;
        const int rc = opening.call(second, m_file);
        EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
        EXPECT_EQ(OvErrC_DatabaseOpenElsewhere, OvErrDetails::value_code(rc));
        EXPECT_EQ("The file " + m_file + " is open elsewhere.", details());
        EXPECT_FALSE(second.is_loaded());
        EXPECT_EQ(before, snapshot());
        EXPECT_TRUE(ov_file_exists(lock));
    }
    const OvErrCode* code = m_error->get_error_code(OvErrC_DatabaseOpenElsewhere);
    EXPECT_EQ("OvErrC_DatabaseOpenElsewhere", code->get_name());
    EXPECT_EQ("The database file is open for writing elsewhere.", code->get_description());

    // Another run of the program: refused the same way, while reading is open to it.
    const auto refusedElsewhere = [&] {
        for (const OtherOpening& opening : other_openings()) {
            TestDatabase second;
            if (OvErrDetails::value_code(opening.call(second, m_file)) !=
                    OvErrC_DatabaseOpenElsewhere ||
                details() != "The file " + m_file + " is open elsewhere.")
                ::_exit(kChildFailed);
        }
        TestDatabase reader;
        // B has not been saved, so a reader that sees both names has taken it from the live
        // session's journal. Reading is thus possible beside a writer.
        if (ov_err_is_error(reader.open_read_only(m_file, true, true, std::string(), false)) ||
            ov_test_node_names(reader) != std::vector<std::string>{"A", "B"})
            ::_exit(kChildFailed);
    };
    EXPECT_EQ(0, ov_test_run_child(refusedElsewhere));
    EXPECT_EQ(before, snapshot());

    ASSERT_EQ(OvErrC_ok, first.close()) << m_echo.str();
    EXPECT_FALSE(ov_file_exists(lock));
    // Opens and closes the file from another process after the holder has closed, which shows that
    // the lock was really released and not just its file removed.
    EXPECT_EQ(0, ov_test_run_child([&] {
                  TestDatabase db;
                  if (ov_err_is_error(open_for_writing(db, m_file, false, false)) ||
                      ov_err_is_error(db.close()))
                      ::_exit(kChildFailed);
              }));
}

TEST_F(DatabaseOpen, OnlyAWritableOpeningHoldsTheLockAndNoSaveCopiesIt)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    const std::string lockName = "a.ovf" + std::string(OvDB_LockSuffix);
    // Lists the directory anew at each call. QDir::Hidden is needed because QDir otherwise passes
    // over hidden files, and a lock missed that way would make the checks for an empty list
    // meaningless.
    const auto lock_files = [this] {
        return QDir(m_dir.path()).entryList({"*lock*"}, QDir::Files | QDir::Hidden);
    };
    {
        TestDatabase reader;
        ASSERT_EQ(OvErrC_ok, reader.open_read_only(m_file, true, true, std::string(), false))
            << m_echo.str();
        EXPECT_TRUE(lock_files().isEmpty());
    }
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, false, false)) << m_echo.str();
    db.set_backup_count(2);
    // Two saves with a backup count of 2 go through the making of backups. The assertion on ".bk0"
    // after the loop makes sure that copies were in fact taken; the single lock in the list then
    // shows that none of them copied it.
    for (const char* name : {"B", "C"}) {
        ASSERT_NE(nullptr, ov_test_add_named(db, name, std::string("Add ") + name));
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
    }
    ASSERT_TRUE(ov_file_exists(m_file + ".bk0"));
    EXPECT_EQ(QStringList{QString::fromStdString(lockName)}, lock_files());
    ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    EXPECT_TRUE(lock_files().isEmpty());
}

struct StaleLockCase {
    const char* name;
    bool created; // the lost session created the file, else it opened one
};

// The lock of a session that ended without closing names a process that is gone: the next
// opening takes it over, and it is no side file that stops an open.
TEST_F(DatabaseOpen, LockOfASessionThatEndedWithoutClosingIsTakenOver)
{
    const StaleLockCase cases[] = {{"opened", false}, {"created", true}};
    int caseNumber = 0;
    for (const StaleLockCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("lost" + std::to_string(++caseNumber) + ".ovf");
        if (!c.created) {
            ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
        }
        // The child leaves through _exit on purpose, so no destructor runs and the database is
        // neither closed nor dropped. Its own status tells this planned end apart from a failed
        // opening, which exits with kChildFailed.
        const int status = ov_test_run_child([&] {
            TestDatabase db;
            const int rc = c.created ? db.create(file, false, std::string(), false)
                                     : open_for_writing(db, file, true, true);
            if (ov_err_is_error(rc) || (!c.created && !ov_test_add_named(db, "B", "Add B")))
                ::_exit(kChildFailed);
            ::_exit(kTestChildStopped);
        });
        ASSERT_EQ(kTestChildStopped, status);
        ASSERT_TRUE(ov_file_exists(file + OvDB_LockSuffix));

        TestDatabase db;
        // Takes over the lock and replays the journal in one go. For the opened file that gives A
        // from the file and B from the journal; the file the child had just created has no nodes.
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, file, true, true)) << m_echo.str();
        const std::vector<std::string> names = {"A", "B"};
        EXPECT_EQ(c.created ? std::vector<std::string>() : names, ov_test_node_names(db));
        EXPECT_TRUE(ov_file_exists(file + OvDB_LockSuffix));
        // The lock taken over must work like any other: while db is open, another writable opening
        // is refused.
        TestDatabase second;
        EXPECT_EQ(OvErrC_DatabaseOpenElsewhere,
                  OvErrDetails::value_code(open_for_writing(second, file, true, false)));
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        EXPECT_FALSE(ov_file_exists(file + OvDB_LockSuffix));
    }
}

// What the toolkit writes into a lock, one a line, and where each stands.
enum LockLine { kPidLine, kProgramLine, kHostLine, kMachineLine, kBootLine };

// A lock's text made of its lines.
std::string text_of(const std::vector<std::string>& lines)
{
    // Each line gets a line end, the last one included, which is the form a complete lock has.
    // Together with ov_test_lines_of it allows one line to be changed and the rest kept.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Provides the lock text of a session whose process has ended, and a check of how an opening
// treats the lock file now in place. The tests write their own variant of that text to m_lock and
// then call expect_opening.
class DatabaseLock : public DatabaseOpen
{
protected:
    void SetUp() override
    {
        // The base class goes first, because m_file and the directory used in the lines below are
        // its work.
        DatabaseOpen::SetUp();
        ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
        m_lock = m_file + OvDB_LockSuffix;
        // The lock a session left that ended without closing: its process is gone.
        ASSERT_EQ(kTestChildStopped, ov_test_run_child([&] {
                      TestDatabase db;
                      if (ov_err_is_error(open_for_writing(db, m_file, true, true)))
                          ::_exit(kChildFailed);
                      ::_exit(kTestChildStopped);
                  }));
        m_lost = ov_test_read_file(m_lock);
        // At least five lines are required, since kBootLine is 4. lost_with and the tests index
        // the lines by LockLine without a range check and depend on this.
        ASSERT_GE(ov_test_lines_of(m_lost).size(), static_cast<size_t>(kBootLine + 1)) << m_lost;
        // Removed once its text is kept, so each test starts with no lock and puts its own in
        // place.
        ASSERT_EQ(0, ::unlink(m_lock.c_str()));
    }

    // The lost session's lock with one line replaced.
    std::string lost_with(int line, const std::string& value) const
    {
        // Works on a fresh copy, so m_lost stays as the dead session wrote it and each variant
        // differs from it in one line alone.
        std::vector<std::string> lines = ov_test_lines_of(m_lost);
        lines[static_cast<size_t>(line)] = value;
        return text_of(lines);
    }

    // Whether a writable opening takes the lock: then the lock names this process, and it goes
    // with the close. A refusal names the file and leaves the lock as it was.
    void expect_opening(bool takenOver, const std::string& lockBefore)
    {
        // Taken with a lock in place and compared at the end, when a lock taken over is gone
        // again. The two can be equal because snapshot() does not count the lock file itself; a
        // copy of it under another name would show.
        const auto before = snapshot();
        TestDatabase db;
        const int rc = open_for_writing(db, m_file, true, true);
        if (takenOver) {
            ASSERT_EQ(OvErrC_ok, rc) << m_echo.str();
            // The process id is the first line of the lock. Checking it while the database is open
            // proves that the lock was rewritten for the new holder and not merely tolerated.
            EXPECT_EQ(std::to_string(::getpid()),
                      ov_test_lines_of(ov_test_read_file(m_lock)).at(0));
            EXPECT_EQ(std::vector<std::string>{"A"}, ov_test_node_names(db));
            ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
            EXPECT_FALSE(ov_file_exists(m_lock));
        } else {
            EXPECT_EQ(OvErrC_DatabaseOpenElsewhere, OvErrDetails::value_code(rc)) << m_echo.str();
            EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
            EXPECT_EQ("The file " + m_file + " is open elsewhere.", details());
            EXPECT_FALSE(db.is_loaded());
            // lockBefore is used in this branch alone, so callers that expect a takeover may pass
            // an empty string.
            EXPECT_EQ(lockBefore, ov_test_read_file(m_lock));
        }
        // Nothing else is left beside the file, not even the stale lock moved aside.
        EXPECT_EQ(before, snapshot());
    }

    // Path of the lock file beside m_file.
    std::string m_lock;
    // Text of the lock written by the session that is gone, the pattern from which the tests make
    // their variants.
    std::string m_lost;
};

// The contents are a function and not a string, so the text is put together when its case runs.
struct LockContentCase {
    const char* name;
    std::function<std::string()> contents;
    bool takenOver;
};

// A lock that names no live run of the program on this machine is taken over; one that does,
// or one of another machine, refuses.
TEST_F(DatabaseLock, LockNamingNoLiveRunOfTheProgramIsTakenOver)
{
    // A live process that is not this program. It must live through the whole loop, because the
    // case that uses its id has to show that a running process is not enough: it must be a run of
    // the same program.
    const OvTestLiveChild otherProgram(std::vector<std::string>{"/bin/sleep", "100000"});
    ASSERT_TRUE(otherProgram.ready());
    const std::string self = std::to_string(::getpid());
    // The variants change as little as they can from the dead session's lock. With this process's
    // own id the lock names a live run and refuses; the same lock with another boot line is taken
    // over, so the id alone does not decide.
    const std::vector<LockContentCase> cases = {
        {"empty: killed before the lock was written", [] { return std::string(); }, true},
        {"cut short in its first line", [&] { return m_lost.substr(0, 1); }, true},
        {"cut in half", [&] { return m_lost.substr(0, m_lost.size() / 2); }, true},
        {"without its last line end", [&] { return m_lost.substr(0, m_lost.size() - 1); }, true},
        {"no lock at all", [] { return std::string("\x01\x02 not a lock\n\n\n\n\n"); }, true},
        {"a process that is gone", [&] { return m_lost; }, true},
        {"a process of another program",
         [&] { return lost_with(kPidLine, std::to_string(otherProgram.pid())); }, true},
        {"this program, before the machine last started",
         [&] {
             std::vector<std::string> lines = ov_test_lines_of(lost_with(kPidLine, self));
             lines[kBootLine] = "00000000-0000-0000-0000-000000000000";
             return text_of(lines);
         },
         true},
        {"a live run of the program", [&] { return lost_with(kPidLine, self); }, false},
        {"another machine",
         [&] {
             // The id is that of a live process here, but host and machine are replaced. Whether a
             // process lives on another machine cannot be told from this one, so the lock has to
             // be respected.
             std::vector<std::string> lines = ov_test_lines_of(lost_with(kPidLine, self));
             lines[kHostLine] = "elsewhere.invalid";
             lines[kMachineLine] = "0123456789abcdef0123456789abcdef";
             return text_of(lines);
         },
         false},
    };
    for (const LockContentCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the errors of the case before, so that the details checked in expect_opening come
        // from this opening.
        m_error->clear();
        const std::string contents = c.contents();
        ov_test_write_file(m_lock, contents);
        ASSERT_NO_FATAL_FAILURE(expect_opening(c.takenOver, contents));
        ::unlink(m_lock.c_str());
    }
}

TEST_F(DatabaseLock, LockCutAtAnyByteIsTakenOver)
{
    // Runs from the empty text up to the text short of its last byte; the complete text is covered
    // by another test. A cut inside the first line leaves a shorter number that might be some live
    // process's id, and even then the unfinished lock must not refuse.
    for (size_t cut = 0; cut < m_lost.size(); ++cut) {
        SCOPED_TRACE(cut);
        ov_test_write_file(m_lock, m_lost.substr(0, cut));
        ASSERT_NO_FATAL_FAILURE(expect_opening(true, std::string()));
    }
}

TEST_F(DatabaseLock, UnreadableLockIsTakenOver)
{
    // The text names this live process, which would refuse if it could be read. A takeover
    // therefore shows that the missing permission decided.
    ov_test_write_file(m_lock, lost_with(kPidLine, std::to_string(::getpid())));
    ASSERT_EQ(0, ::chmod(m_lock.c_str(), 0));
    // ov_file_exists returning true here means the permission bits have no effect on this user.
    // The condition under test cannot then be set up, so the test is skipped and not failed.
    if (ov_file_exists(m_lock))
        GTEST_SKIP() << "a file without read permission can be read here (root)";
    ASSERT_NO_FATAL_FAILURE(expect_opening(true, std::string()));
}

// The system's lock, which a live holder keeps, tells what the contents cannot: a lock emptied
// or rewritten under a live run still refuses, until that run is gone.
TEST_F(DatabaseLock, LockHeldByALiveRunOfTheProgramRefusesWhateverItHolds)
{
    {
        // The holder is a separate process that keeps the file open until the object is destroyed
        // at the end of the block. The database is allocated and never deleted, so it stays open
        // after the function returns; an exception reports that the opening failed.
        const OvTestLiveChild holder([&] {
            // Open for as long as the child lives.
            auto* db = new TestDatabase;
            if (ov_err_is_error(open_for_writing(*db, m_file, true, true)) ||
                !ov_test_add_named(*db, "B", "Add B"))
                throw std::runtime_error("the file did not open");
        });
        ASSERT_TRUE(holder.ready());
        const std::string held = ov_test_read_file(m_lock);
        ASSERT_EQ(std::to_string(holder.pid()), ov_test_lines_of(held).at(0));
        // Emptied, cut in half or naming a dead process, a lock is taken over when nobody holds
        // it. The same contents must refuse here, since the holder is alive.
        const std::vector<std::pair<const char*, std::string>> cases = {
            {"as written", held},
            {"emptied", std::string()},
            {"cut in half", held.substr(0, held.size() / 2)},
            {"naming a process that is gone", m_lost},
        };
        for (const auto& [name, contents] : cases) {
            SCOPED_TRACE(name);
            m_error->clear();
            // Written into the held file, as truncate or an editor would.
            std::ofstream(m_lock, std::ios::binary | std::ios::trunc) << contents;
            // Also checks that the refused opening leaves the altered contents as they are and
            // does not restore or remove the file.
            ASSERT_NO_FATAL_FAILURE(expect_opening(false, contents));
            // Creating with overwrite is tried as well, as it must not be a way round a live
            // holder.
            TestDatabase creator;
            EXPECT_EQ(OvErrC_DatabaseOpenElsewhere,
                      OvErrDetails::value_code(creator.create(m_file, true, std::string(), false)));
        }
    }
    // The holder is gone as a kill leaves it: its lock, whatever it holds, is taken over.
    TestDatabase db;
    // The lock file still has the contents of the last case, but its holder has ended with the
    // block. The opening succeeds and replays B from the journal the holder never closed.
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file, true, true)) << m_echo.str();
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), ov_test_node_names(db));
    ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
}

} // namespace

} // namespace Orvalin

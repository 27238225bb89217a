/*
 * Exercises the change journal kept beside a database file: what a commit appends, what a replay
 * rebuilds, and what is left after a cut, a failed write or a discard. The fixture writes the
 * whole database as the first batch, so a replay needs no complete file. Tests then commit through
 * m_db, often copy or edit the journal and index bytes under another name, and load them into a
 * second database. The index beside the journal numbers the steps and says which are undone or
 * saved, and replay consults it. Expected errors are read from m_error and m_echo.
 */
#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovdbindex.h"
#include "ovtestdatabase.h"
#include "ovtestdbrecord.h"
#include "ovtestfiles.h"
#include "ovvariable.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

// Moves on by one character after each hit, so overlapping hits count too: "aa" is found twice in
// "aaa". An empty part would match at each position, the end included.
size_t count_of(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++count;
    return count;
}

// Gives an empty string for a missing object, a missing variable and an empty name alike, so it
// suits comparisons with a name that isn't empty. get_object also finds deleted objects, so a
// match alone doesn't show that the object is live.
std::string value_of(const OvDatabase& db, int id)
{
    const OvDBObject* object = db.get_object(id);
    const OvVariable* variable = object ? object->find_variable("Name", false) : nullptr;
    return variable ? variable->get_value() : std::string();
}

// A database with a file name, so that commits reach a journal beside it; its first batch (the
// whole database) is written, as opening a file takes the stamps.
class Journal : public DatabaseFixture
{
protected:
    // The base fixture goes first because m_db is used here. The file name must be set before
    // write_partial, which returns success without writing when there is no name. The batch is
    // unnamed so that it takes no step number: the first named commit of a test is step 0.
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_file = path("a.ovf");
        m_journal = m_file + OvDB_PartialSuffix;
        m_index = m_file + OvDB_IndexSuffix;
        m_db.set_file_names(m_file);
        ASSERT_EQ(OvErrC_ok, m_db.write_partial(std::string()));
    }

    std::string path(const std::string& name) const
    {
        return QDir(m_dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    // Leaves the commit to the caller, so a test decides which changes share a batch. Null stands
    // for a failed add as well as for a name that could not be set.
    TestNode* add_named_node(const std::string& name, OvDBObject* parent = nullptr)
    {
        TestNode* node = add_node(parent);
        if (node && ov_err_is_error(node->set_variable("Name", name, false)))
            return nullptr;
        return node;
    }

    // Reads the index file anew rather than asking m_db, so it shows what reached the disk. Undone
    // and discarded steps count as well, since a step keeps its number.
    int transaction_count() const
    {
        OvDBIndex index;
        index.set_file_name(m_index);
        index.read();
        return index.get_transaction_count();
    }

    // The journal replayed into a fresh database, as reopening the file does.
    int replay(TestDatabase& fresh, const std::string& file, bool skipBeforeLastSave = false)
    {
        // The database has to be open first, because load_partial refuses one that isn't loaded.
        // The file names are set before the load, as the journal and index are found through them.
        // The complete file is not read, so whatever the fresh database holds beyond its own
        // object comes from the journal.
        const int rc = ov_test_open_unnamed(fresh);
        if (ov_err_is_error(rc))
            return rc;
        fresh.set_file_names(file);
        return fresh.load_partial(skipBeforeLastSave);
    }

    // Goes by position and takes in the database object at index 0 as well as deleted items, so
    // equal lists mean the same items in the same order.
    std::vector<std::string> item_texts(const OvDatabase& db) const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < db.get_item_count(); ++i)
            texts.push_back(ov_test_text(*db.item_at(i)));
        return texts;
    }

    QTemporaryDir m_dir;
    std::string m_file;
    std::string m_journal;
    std::string m_index;
};

TEST_F(Journal, CommitsAppendBatchesThatReplayIntoAFreshDatabase)
{
    TestNode* food = add_named_node("Food");
    ASSERT_NE(nullptr, food);
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add Food"));
    ASSERT_EQ(OvErrC_ok, food->set_variable("Name", "Groceries", false));
    ASSERT_NE(nullptr, add_named_node("Rent"));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Edit"));

    const std::string journal = ov_test_read_file(m_journal);
    EXPECT_EQ(0u, journal.find(std::string(OvDB_Magic) + "\n!Version!0\n"));
    // Three batches are in the file by now, yet the magic occurs once: the fixture's batch wrote
    // it, and the two named ones go on with their step lines.
    EXPECT_EQ(1u, count_of(journal, OvDB_Magic));
    EXPECT_NE(std::string::npos, journal.find("\n!Transaction!0:Add Food\n"));
    EXPECT_NE(std::string::npos, journal.find("\n!Transaction!1:Edit\n"));
    EXPECT_EQ(2, transaction_count());
    EXPECT_TRUE(m_db.can_undo());

    TestDatabase fresh;
    ASSERT_EQ(OvErrC_ok, replay(fresh, m_file)) << m_echo.str();
    EXPECT_EQ(item_texts(m_db), item_texts(fresh));
    EXPECT_EQ("Groceries", value_of(fresh, food->get_id()));
    EXPECT_EQ(2, fresh.item_count());
    // The id counter has to survive the replay as well, or an object added after reopening could
    // take an id already in use.
    EXPECT_EQ(m_db.get_next_id(), fresh.get_next_id());
    EXPECT_TRUE(fresh.is_modified());
}

// The second commit has a name but no change behind it. The journal must stay the same byte for
// byte, and the name must not use up a step number.
TEST_F(Journal, CommitWithNothingChangedWritesNothing)
{
    ASSERT_NE(nullptr, add_named_node("Food"));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add"));
    const std::string before = ov_test_read_file(m_journal);
    ASSERT_EQ(OvErrC_ok, m_db.commit("Again"));
    EXPECT_EQ(before, ov_test_read_file(m_journal));
    EXPECT_EQ(1, transaction_count());
}

TEST_F(Journal, CommitWithoutNameAddsNoUndoStepButItsBatchStartsWithTheHeader)
{
    ASSERT_NE(nullptr, add_named_node("Food"));
    const std::string before = ov_test_read_file(m_journal);
    ASSERT_EQ(OvErrC_ok, m_db.commit(std::string()));
    // The journal grows at its end, so cutting off the earlier length leaves exactly the new
    // batch. Its entries follow the version line directly, with no step line between.
    const std::string batch = ov_test_read_file(m_journal).substr(before.size());
    EXPECT_EQ(0u, batch.find(std::string(OvDB_Magic) + "\n!Version!0\n@O:\n"));
    EXPECT_EQ(std::string::npos, batch.find(OvDB_TransactionTag));
    EXPECT_EQ(0, transaction_count());
    EXPECT_FALSE(m_db.can_undo());
}

TEST_F(Journal, DeletionReplaysAsTombstonesOfTheObjectAndItsChildren)
{
    TestNode* parent = add_named_node("Parent");
    ASSERT_NE(nullptr, parent);
    TestNode* child = add_named_node("Child", parent);
    ASSERT_NE(nullptr, child);
    const int parentId = parent->get_id();
    const int childId = child->get_id();
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add"));
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(parentId, "Delete"));

    TestDatabase fresh;
    ASSERT_EQ(OvErrC_ok, replay(fresh, m_file)) << m_echo.str();
    // Deleting the parent marks the child too. Both remain findable by id in the replayed
    // database, which is why the state is checked rather than a null pointer.
    for (int id : {parentId, childId}) {
        SCOPED_TRACE(id);
        ASSERT_NE(nullptr, fresh.get_object(id));
        EXPECT_EQ(OvDBObject::kStateDeleted, fresh.get_object(id)->get_state());
    }
    // The two counts differ on purpose: item_count leaves out the deleted nodes, while
    // get_item_count still includes them and must match the source database.
    EXPECT_EQ(0, fresh.item_count());
    EXPECT_EQ(m_db.get_item_count(), fresh.get_item_count());
}

// The records an undo and a complete save append to the index file.
std::string undone_record(int step)
{
    return "@T:\n{OvDBTransaction\n!id!" + std::to_string(step) + "\n!st!1\n!op!\n}\n";
}

// Takes a number of steps, not the id of the last one: 2 means that steps 0 and 1 are in the
// complete file, and step 2 is the first one it lacks.
std::string saved_record(int steps)
{
    return "@I:\n{OvDBIndex\n!lastSave!" + std::to_string(steps) + "\n}\n";
}

// One ending for the index and the nodes that must then exist. -1 stands for "none" because 0 is a
// valid step id. The entries of applied follow the order in which the test collects its ids.
struct GatingCase {
    const char* name;
    int undone;     // the step marked undone, or -1
    int savedSteps; // the steps the last complete save held, or -1 for no save
    bool skipBeforeLastSave;
    std::vector<bool> applied; // the node of the unnamed batch, then those of steps 0, 1, 2
};

TEST_F(Journal, ReplaySkipsUndoneStepsAndWhatTheCompleteFileHolds)
{
    // The empty name makes the first commit unnamed, so A, B and C become steps 0, 1 and 2. The
    // journal and index are captured once, and the cases below differ only in the records added to
    // the index and in the skip flag.
    std::vector<int> ids;
    for (const char* name : {"", "A", "B", "C"}) {
        TestNode* node = add_named_node(name);
        ASSERT_NE(nullptr, node);
        ids.push_back(node->get_id());
        ASSERT_EQ(OvErrC_ok, m_db.commit(name));
    }
    const std::string journal = ov_test_read_file(m_journal);
    const std::string index = ov_test_read_file(m_index);

    // In the last case, the save held one step, so the unnamed batch and step 0 are skipped; step
    // 1 is newer than the save and applies; step 2 is newer too but undone. That gives false,
    // false, true, false. A save record has no effect unless skipping is asked for, as the fifth
    // case shows.
    const GatingCase cases[] = {
        {"all done", -1, -1, false, {true, true, true, true}},
        {"middle undone", 1, -1, false, {true, true, false, true}},
        {"middle undone, skipping without a save", 1, -1, true, {true, true, false, true}},
        {"saved after two, skipping", -1, 2, true, {false, false, false, true}},
        {"saved after two, not skipping", -1, 2, false, {true, true, true, true}},
        {"last undone, saved after one", 2, 1, true, {false, false, true, false}},
    };
    for (const GatingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".ovf");
        ov_test_write_file(file + OvDB_PartialSuffix, journal);
        // The extra records go behind the ones the commits wrote. The later record for a step
        // decides, so step 1 counts as undone although its commit is recorded earlier in the same
        // index.
        ov_test_write_file(file + OvDB_IndexSuffix,
                           index + (c.undone >= 0 ? undone_record(c.undone) : "") +
                               (c.savedSteps >= 0 ? saved_record(c.savedSteps) : ""));
        TestDatabase fresh;
        ASSERT_EQ(OvErrC_ok, replay(fresh, file, c.skipBeforeLastSave)) << m_echo.str();
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(i);
            // Each node is created in its own batch, so whether its id exists tells whether that
            // batch was applied.
            EXPECT_EQ(c.applied[i], fresh.get_object(ids[i]) != nullptr);
        }
    }
}

// An unnamed batch has no state of its own in the index. Once step 0 is marked undone, the
// follower's batch must be left out along with it, though nothing marks that batch itself.
TEST_F(Journal, UnnamedBatchFollowsTheStepBeforeIt)
{
    TestNode* first = add_named_node("A");
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(OvErrC_ok, m_db.commit("A"));
    TestNode* follower = add_named_node("follower");
    ASSERT_NE(nullptr, follower);
    ASSERT_EQ(OvErrC_ok, m_db.commit(std::string()));
    // Appending keeps the commit's own record in place. The temporary stream closes at the end of
    // the statement, so the record is on disk before the replay reads the index.
    std::ofstream(m_index, std::ios::app) << undone_record(0);

    TestDatabase fresh;
    ASSERT_EQ(OvErrC_ok, replay(fresh, m_file)) << m_echo.str();
    EXPECT_EQ(nullptr, fresh.get_object(first->get_id()));
    EXPECT_EQ(nullptr, fresh.get_object(follower->get_id()));
}

TEST_F(Journal, LastBatchCutAtAnyOffsetReplaysEveryEarlierBatch)
{
    ASSERT_NE(nullptr, add_named_node("Food"));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add Food"));
    ASSERT_NE(nullptr, add_named_node("Rent"));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add Rent"));
    const std::vector<std::string> earlier = item_texts(m_db);
    // Marks where the last batch will begin. It must be measured before that commit, and the list
    // of earlier items must be taken before the new node is added.
    const size_t earlierSize = ov_test_read_file(m_journal).size();
    TestNode* last = add_named_node("Holiday");
    ASSERT_NE(nullptr, last);
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add Holiday"));
    const std::string journal = ov_test_read_file(m_journal);
    const std::string index = ov_test_read_file(m_index);
    ASSERT_GT(journal.size(), earlierSize);

    // Only a cut exactly behind a whole entry cannot be told from a batch that ends there:
    // the database object's entry, which comes before the new node's, then stays applied.
    const size_t afterDatabaseEntry = journal.find("}\n@O:\n", earlierSize) + 2;
    return_on_all();
    const std::string file = path("cut.ovf");
    ov_test_write_file(file + OvDB_IndexSuffix, index);
    // Starts with the last batch wholly gone and ends one byte short of the full journal. The
    // index is the complete one throughout, so it records a step whose batch is missing or torn.
    for (size_t cut = earlierSize; cut < journal.size(); ++cut) {
        SCOPED_TRACE(cut);
        ov_test_write_file(file + OvDB_PartialSuffix, journal.substr(0, cut));
        // Messages of earlier cuts are cleared, or the search for the warning below could find one
        // that belongs to another offset.
        m_echo.str("");
        TestDatabase fresh;
        ASSERT_EQ(OvErrC_ok, replay(fresh, file)) << m_echo.str();
        EXPECT_EQ(nullptr, fresh.get_object(last->get_id()));
        // Stops the test on a mismatch, because the loop below reads item_at up to this count.
        ASSERT_EQ(static_cast<int>(earlier.size()), fresh.get_item_count());
        // At the one cut where the database object's newer entry is applied, item 0 differs from
        // its earlier text, so the comparison starts at 1 there and at 0 for the other offsets.
        for (size_t i = cut == afterDatabaseEntry ? 1 : 0; i < earlier.size(); ++i)
            EXPECT_EQ(earlier[i], ov_test_text(*fresh.item_at(static_cast<int>(i))));
        // A cut just behind the step's line leaves a whole line, and nothing to drop.
        if (journal[cut - 1] != '\n') {
            EXPECT_NE(std::string::npos, m_echo.str().find("cut short by an interrupted write"));
        }
    }
}

TEST_F(Journal, BatchesAppendedAfterACutOffBatchReplayToo)
{
    ASSERT_NE(nullptr, add_named_node("Food"));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add Food"));
    const size_t earlierSize = ov_test_read_file(m_journal).size();
    ASSERT_NE(nullptr, add_named_node("Lost"));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add Lost"));
    const std::string journal = ov_test_read_file(m_journal);
    // Cut inside the last object block and inside a line, as a crash leaves it.
    const size_t cut = journal.rfind("!C!T");
    ASSERT_GT(cut, earlierSize);
    const std::string file = path("resumed.ovf");
    // Keeps "!C" of the "!C!T" that was found, so the file ends in the middle of a line, with the
    // object's block still open.
    ov_test_write_file(file + OvDB_PartialSuffix, journal.substr(0, cut + 2));
    ov_test_write_file(file + OvDB_IndexSuffix, ov_test_read_file(m_index));

    return_on_all();
    TestDatabase resumed;
    ASSERT_EQ(OvErrC_ok, replay(resumed, file)) << m_echo.str();
    // The node is built by hand because add_named_node works on m_db, while this one has to go
    // into the resumed database.
    auto* after = new TestNode;
    ASSERT_EQ(OvErrC_ok, resumed.add_object(after, &resumed, TestDatabase::kItemTag, "",
                                            OvDBObject::kNoId, std::string()));
    ASSERT_EQ(OvErrC_ok, after->set_variable("Name", "After", false));
    ASSERT_EQ(OvErrC_ok, resumed.commit("Add After"));
    // The cut-off batch is taken off, and the next one starts where it began.
    const std::string appended = ov_test_read_file(file + OvDB_PartialSuffix);
    EXPECT_EQ(journal.substr(0, earlierSize), appended.substr(0, earlierSize));
    // Searching from earlierSize and finding the magic right there shows that the torn bytes were
    // removed and not merely followed by the new batch. The first batch of the resumed session
    // brings its own header.
    EXPECT_EQ(earlierSize, appended.find(std::string(OvDB_Magic) + "\n", earlierSize));

    TestDatabase fresh;
    ASSERT_EQ(OvErrC_ok, replay(fresh, file)) << m_echo.str();
    // Food is the first node this test adds and has id 2. The count below then shows that the lost
    // node left nothing live behind.
    EXPECT_EQ("Food", value_of(fresh, 2));
    EXPECT_EQ("After", value_of(fresh, after->get_id()));
    EXPECT_EQ(2, fresh.item_count());
}

struct FirstLineCase {
    const char* journal;
    bool accepted;
};
// The header is spelled out here instead of taken from OvDB_Magic, so a change of that constant
// has to be made in these strings too. A beginning of the header passes as a torn write, while a
// different whole line is refused.
const FirstLineCase kFirstLines[] = {
    {"", true},                       // created, then the write was lost
    {"OvData", true},                 // cut inside the header
    {"OvDatabase:7685", true},        // cut before the header's line end
    {"OvDatabase:7685\n!Vers", true}, // cut inside the version line
    {"Something else\n", false},
};

TEST_F(Journal, JournalCutInsideItsFirstBatchReplaysNothing)
{
    return_on_all();
    for (const FirstLineCase& c : kFirstLines) {
        SCOPED_TRACE(c.journal);
        const std::string file = path("first.ovf");
        ov_test_write_file(file + OvDB_PartialSuffix, c.journal);
        m_echo.str("");
        TestDatabase fresh;
        const int rc = replay(fresh, file);
        EXPECT_EQ(c.accepted, !ov_err_is_error(rc));
        // Holds for both outcomes: the one item is the database object itself, so a refused
        // journal must not leave objects behind either.
        EXPECT_EQ(1, fresh.get_item_count());
        if (!c.accepted) {
            EXPECT_EQ(OvErrC_NotADatabase, m_error->get_code());
            EXPECT_EQ(file + OvDB_PartialSuffix + " contains invalid data.",
                      m_error->get_details(OvErrAspect_Message));
        }
    }
}

// The directory makes the append fail, and the real journal is then put back. The later commit
// must carry the rename although nothing was changed after the failure, which shows that a failed
// write does not mark changes as written.
TEST_F(Journal, FailedWriteKeepsTheChangesForTheNextBatch)
{
    TestNode* food = add_named_node("Food");
    ASSERT_NE(nullptr, food);
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add"));
    const std::string before = ov_test_read_file(m_journal);
    // A directory in the journal's place refuses every append, also for root.
    ASSERT_EQ(0, std::rename(m_journal.c_str(), (m_journal + ".kept").c_str()));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(m_journal)));
    ASSERT_EQ(OvErrC_ok, food->set_variable("Name", "Groceries", false));
    return_on_all();
    EXPECT_TRUE(ov_err_is_error(m_db.commit("Edit")));
    EXPECT_EQ(OvErrC_FileWrite, m_error->get_code());
    EXPECT_NE(std::string::npos, m_echo.str().find("Failed write of " + m_journal));

    // Removing a directory this way works only while it is empty, so the check also confirms that
    // the failed append left nothing inside.
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(m_journal)));
    ASSERT_EQ(0, std::rename((m_journal + ".kept").c_str(), m_journal.c_str()));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Edit again"));
    const std::string batch = ov_test_read_file(m_journal).substr(before.size());
    // The batch after a failure starts with a header of its own, although the journal already has
    // one.
    EXPECT_EQ(0u, batch.find(OvDB_Magic)) << batch;
    EXPECT_NE(std::string::npos, batch.find("Groceries"));
}

// The step the failed batch named never counts as done, whatever part of the batch reached
// the journal; its changes go with the next batch.
TEST_F(Journal, StepOfAFailedBatchIsDiscardedAndItsChangesGoWithTheNextBatch)
{
    TestNode* food = add_named_node("Food");
    ASSERT_NE(nullptr, food);
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add"));
    ASSERT_EQ(0, std::rename(m_journal.c_str(), (m_journal + ".kept").c_str()));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(m_journal)));
    ASSERT_EQ(OvErrC_ok, food->set_variable("Name", "Groceries", false));
    return_on_all();
    EXPECT_TRUE(ov_err_is_error(m_db.commit("Edit")));
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(m_journal)));
    ASSERT_EQ(0, std::rename((m_journal + ".kept").c_str(), m_journal.c_str()));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Edit again")) << m_echo.str();

    OvDBIndex index;
    index.set_file_name(m_index);
    ASSERT_EQ(OvErrC_ok, index.read());
    // The failed step keeps its number: "Add" is 0, "Edit" is 1 and "Edit again" is 2. Reusing 1
    // would give a discarded step and a valid one the same id.
    ASSERT_EQ(3, index.get_transaction_count());
    EXPECT_EQ(OvDBTransaction::Done, index.get_status(0));
    EXPECT_EQ(OvDBTransaction::Discarded, index.get_status(1));
    EXPECT_EQ(OvDBTransaction::Done, index.get_status(2));
    EXPECT_NE(std::string::npos,
              ov_test_read_file(m_journal).find("\n!Transaction!2:Edit again\n"));
    TestDatabase fresh;
    ASSERT_EQ(OvErrC_ok, replay(fresh, m_file)) << m_echo.str();
    EXPECT_EQ("Groceries", value_of(fresh, food->get_id()));
}

// The index is appended to after the journal: a kill anywhere inside the last commit's index
// append, or before it, leaves that commit's batch whole, and the journal decides.
TEST_F(Journal, IndexCutAtAnyOffsetOfItsLastAppendStillReplaysTheLastBatch)
{
    ASSERT_NE(nullptr, add_named_node("Food"));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add Food"));
    const size_t indexBefore = ov_test_read_file(m_index).size();
    TestNode* rent = add_named_node("Rent");
    ASSERT_NE(nullptr, rent);
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add Rent"));
    const std::string index = ov_test_read_file(m_index);
    ASSERT_GT(index.size(), indexBefore);
    const std::string file = path("cut.ovf");
    ov_test_write_file(file + OvDB_PartialSuffix, ov_test_read_file(m_journal));

    return_on_all();
    std::vector<std::string> indexes = {std::string()}; // created, then killed before writing
    // The first cut is the index as it stood before the last commit, and the others end inside
    // that commit's append. If the index grew from 100 to 160 bytes, this makes 60 variants
    // besides the empty one.
    for (size_t cut = indexBefore; cut < index.size(); ++cut)
        indexes.push_back(index.substr(0, cut));
    for (const std::string& cutIndex : indexes) {
        SCOPED_TRACE(cutIndex.size());
        ov_test_write_file(file + OvDB_IndexSuffix, cutIndex);
        m_echo.str("");
        TestDatabase fresh;
        ASSERT_EQ(OvErrC_ok, replay(fresh, file)) << m_echo.str();
        EXPECT_EQ(2, fresh.item_count());
        EXPECT_EQ("Rent", value_of(fresh, rent->get_id()));
        // The last step must count as done even where the index says nothing of it: it can be
        // undone, and it isn't taken for an undone step waiting for redo.
        EXPECT_TRUE(fresh.can_undo());
        EXPECT_FALSE(fresh.can_redo());
    }
}

TEST_F(Journal, ReadOnlyDatabaseCommitsNothingAndRefusesJournalWrites)
{
    return_on_all();
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db, true));
    db.set_file_names(path("ro.ovf"));
    // These changes give the commit something it would otherwise write. It still returns success
    // and creates no journal, whereas the direct journal calls below report an error.
    db.set_comment("changed");
    db.set_backup_count(2);
    EXPECT_EQ(OvErrC_ok, db.commit("Edit"));
    EXPECT_FALSE(ov_file_exists(path("ro.ovf") + OvDB_PartialSuffix));
    // Both calls run while the list is built, before the first pass of the loop, so m_error is
    // looked at after the second call has returned.
    for (int rc : {db.write_partial("Edit"), db.discard_partial_file(std::string())}) {
        EXPECT_TRUE(ov_err_is_error(rc));
        EXPECT_EQ(OvErrC_DatabaseReadOnly, m_error->get_code());
    }
    EXPECT_NE(std::string::npos, m_echo.str().find("This database was opened read-only."));
}

TEST_F(Journal, DatabaseWithoutFileNameCommitsWithoutWriting)
{
    // The fixture has already put its journal and index here, so the listing is compared with this
    // one and not with an empty directory.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db));
    db.set_backup_count(2);
    EXPECT_EQ(OvErrC_ok, db.commit("Edit"));
    EXPECT_EQ(OvErrC_ok, db.write_partial("Edit"));
    EXPECT_EQ(OvErrC_ok, db.load_partial(true));
    EXPECT_EQ(before, QDir(m_dir.path()).entryList(QDir::Files));
}

TEST_F(Journal, UnloadedDatabaseRefusesJournalWork)
{
    return_on_all();
    TestDatabase db;
    for (int rc : {db.commit("Edit"), db.write_partial("Edit"), db.load_partial(false)}) {
        EXPECT_TRUE(ov_err_is_error(rc));
        EXPECT_EQ(OvErrC_DatabaseNotLoaded, m_error->get_code());
    }
    // The two spaces are meant: the message puts the file name between them, and this database has
    // none.
    EXPECT_NE(std::string::npos, m_echo.str().find("Database file  not loaded."));
}

TEST_F(Journal, MissingJournalReplaysNothingAndStampsNothing)
{
    ASSERT_EQ(OvErrC_ok, m_db.discard_partial_file(std::string()));
    // The stamp is taken after the discard, so a newer change could come only from load_partial.
    const OvUpdateStamp now = OvUpdateCounter::get_main_counter(true);
    EXPECT_EQ(OvErrC_ok, m_db.load_partial(true));
    EXPECT_FALSE(m_db.changed_since(now));
}

TEST_F(Journal, DiscardedJournalStartsAgainWithTheHeader)
{
    ASSERT_NE(nullptr, add_named_node("Food"));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add"));
    ASSERT_EQ(OvErrC_ok, m_db.discard_partial_file(std::string()));
    EXPECT_FALSE(ov_file_exists(m_journal));
    // Discarding the database's own journal leaves the index, so numbering goes on. The new
    // journal therefore opens with the header and step 1, not step 0.
    EXPECT_TRUE(ov_file_exists(m_index));
    ASSERT_NE(nullptr, add_named_node("Rent"));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add Rent"));
    const std::string start = std::string(OvDB_Magic) + "\n!Version!0\n!Transaction!1:Add Rent\n";
    EXPECT_EQ(0u, ov_test_read_file(m_journal).find(start));

    const std::string other = path("b.ovf");
    ov_test_write_file(other + OvDB_PartialSuffix, "x");
    EXPECT_EQ(OvErrC_ok, m_db.discard_partial_file(other));
    EXPECT_FALSE(ov_file_exists(other + OvDB_PartialSuffix));
    // With the file already gone, a second discard still succeeds, so callers need not test for
    // the journal first.
    EXPECT_EQ(OvErrC_ok, m_db.discard_partial_file(other));
}

TEST_F(Journal, DiscardOfAnotherFilesJournalLooksWhereTheExistenceTestDoes)
{
    const std::string side = path("side");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(side)));
    m_db.set_partial_dir(side);
    const std::string other = path("b.ovf");
    const std::string journal = side + "/b.ovf" + OvDB_PartialSuffix;
    const std::string beside = other + OvDB_PartialSuffix;
    ov_test_write_file(journal, "x");
    // A decoy beside the database file. It must survive, because with a partial directory set the
    // journal of another file is looked for in that directory.
    ov_test_write_file(beside, "not this setting's journal");
    ASSERT_TRUE(m_db.partial_file_exists(other));
    EXPECT_EQ(OvErrC_ok, m_db.discard_partial_file(other));
    EXPECT_FALSE(m_db.partial_file_exists(other));
    EXPECT_FALSE(ov_file_exists(journal));
    EXPECT_EQ("not this setting's journal", ov_test_read_file(beside));
}

// Unlike a discard of the database's own journal, which keeps the index, naming another file
// removes its journal, index and base copy together. The complete file stays, and so does the
// index of the open database.
TEST_F(Journal, DiscardOfAnotherFilesJournalTakesItsIndexAndBaseCopy)
{
    ASSERT_NE(nullptr, add_named_node("Food"));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add"));
    const std::string other = path("b.ovf");
    ov_test_write_file(other, "kept");
    for (const char* suffix : {OvDB_PartialSuffix, OvDB_IndexSuffix, OvDB_BaseSuffix})
        ov_test_write_file(other + suffix, "x");
    EXPECT_EQ(OvErrC_ok, m_db.discard_partial_file(other));
    for (const char* suffix : {OvDB_PartialSuffix, OvDB_IndexSuffix, OvDB_BaseSuffix})
        EXPECT_FALSE(ov_file_exists(other + suffix)) << suffix;
    EXPECT_EQ("kept", ov_test_read_file(other));
    EXPECT_TRUE(ov_file_exists(m_index));
}

// Setting the directory does not move names already derived. The empty name asks for the open
// database's own journal, still beside its file, and finds it. Passing m_file derives the name
// anew inside "side", where no journal exists.
TEST_F(Journal, PartialDirectoryIsASettingUsedWhenNamesAreDerived)
{
    EXPECT_EQ("", m_db.get_partial_dir());
    m_db.set_partial_dir(path("side"));
    EXPECT_EQ(path("side"), m_db.get_partial_dir());
    EXPECT_TRUE(m_db.partial_file_exists(std::string()));
    EXPECT_FALSE(m_db.partial_file_exists(m_file));
}

} // namespace

} // namespace Orvalin

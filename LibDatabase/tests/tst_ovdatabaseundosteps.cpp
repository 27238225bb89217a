#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovdbindex.h"
#include "ovobjectspec.h"
#include "ovtestfiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

// A file with the specification "Default", opened with its journal, so that the tests' steps
// are the only ones.
class UndoSteps : public DatabaseFilesFixture
{
protected:
    void SetUp() override
    {
        DatabaseFilesFixture::SetUp();
        ASSERT_EQ(OvErrC_ok, start("a.ovf")) << m_echo.str();
    }

    int start(const std::string& name)
    {
        m_file = path(name);
        make_file(m_file, {});
        return reopen();
    }

public:
    // As a killed process leaves the files: the database is dropped without closing.
    int reopen()
    {
        m_db = std::make_unique<TestDatabase>();
        return m_db->open_file(m_file, false, std::string(), true, true, false, std::string(),
                               false);
    }

    // A new file made by the open, as the program makes one, with the specification "Default".
    int create(const std::string& name)
    {
        m_file = path(name);
        m_db = std::make_unique<TestDatabase>();
        int rc =
            m_db->open_file(m_file, true, std::string(), true, true, false, std::string(), false);
        if (!ov_err_is_error(rc))
            rc = m_db->add_object_spec(new OvObjectSpec(OvDB_DefaultSpec));
        return rc;
    }

    int save() { return m_db->save(); }
    int undo() { return m_db->undo(); }
    int redo() { return m_db->redo(); }

    int add(const std::string& name)
    {
        auto* node = new TestNode;
        int rc = m_db->add_object(node, m_db.get(), TestDatabase::kItemTag, std::string(),
                                  OvDBObject::kNoId, std::string());
        if (!ov_err_is_error(rc))
            rc = node->set_variable("Name", name, false);
        return ov_err_is_error(rc) ? rc : m_db->commit("Add " + name);
    }

    int rename(const std::string& from, const std::string& to)
    {
        OvDBObject* node = ov_test_find_named(*m_db, from);
        if (!node)
            return OvErrC_ObjectIdNotFound;
        const int rc = node->set_variable("Name", to, false);
        return ov_err_is_error(rc) ? rc : m_db->commit("Rename " + from);
    }

    int remove(const std::string& name)
    {
        const OvDBObject* node = ov_test_find_named(*m_db, name);
        if (!node)
            return OvErrC_ObjectIdNotFound;
        return m_db->delete_object(node->get_id(), "Delete " + name);
    }

    // The journal in a new file with the same bytes: the next undo or redo can no longer take
    // the texts of its step from where it saw them, and rebuilds the database from the files.
    // The same bytes written again with another time: the history no longer trusts its places in
    // the journal, while the journal stays the database's own file (a new file in its place
    // would not be, whatever inode it happened to get).
    int replace_journal() const
    {
        const std::string journal = m_file + OvDB_PartialSuffix;
        const std::string bytes = ov_test_read_file(journal);
        std::ofstream(journal, std::ios::binary | std::ios::trunc) << bytes;
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
        return ::utimensat(AT_FDCWD, journal.c_str(), times, 0) == 0 ? OvErrC_ok : OvErrC_FileWrite;
    }

    // The journal removed by another program: a save keeps every change, and the journal then
    // begins anew from the file it wrote.
    int remove_journal() const
    {
        return std::remove((m_file + OvDB_PartialSuffix).c_str()) == 0 ? OvErrC_ok
                                                                       : OvErrC_FileWrite;
    }

    // As the index file holds them.
    std::vector<int> statuses() const
    {
        OvDBIndex index;
        index.set_file_name(m_file + OvDB_IndexSuffix);
        index.read();
        std::vector<int> statuses;
        for (int id = 0; id < index.get_transaction_count(); ++id)
            statuses.push_back(index.get_status(id));
        return statuses;
    }

    std::unique_ptr<TestDatabase> m_db;
};

using Action = std::function<int(UndoSteps&)>;

Action adding(const std::string& name)
{
    return [name](UndoSteps& t) { return t.add(name); };
}

struct InPlaceCase {
    const char* name;
    bool created;                // the file is made by the open, not opened
    std::vector<Action> actions; // before the change
    Action change;               // the step undone and redone
};

struct IdleCommitCase {
    const char* name;
    std::vector<Action> actions; // they leave a step to redo
};

} // namespace

// An operation that changed nothing, such as a command with nothing selected, commits like any
// other; after an undo or a redo it must not become a step that cuts off the redo history.
TEST_F(UndoSteps, CommitWithNothingChangedAfterAnUndoOrRedoWritesNothingAndKeepsTheRedo)
{
    const Action undo = &UndoSteps::undo;
    const Action redo = &UndoSteps::redo;
    const Action rebuilt = &UndoSteps::replace_journal;
    const Action reopened = &UndoSteps::reopen;
    const Action renamed = [](UndoSteps& t) { return t.rename("food", "groceries"); };
    const Action removed = [](UndoSteps& t) { return t.remove("food"); };
    const IdleCommitCase cases[] = {
        {"after an undo of an edit", {adding("food"), renamed, undo}},
        {"after an undo of a deletion", {adding("food"), removed, undo}},
        {"after a redo of a creation", {adding("food"), adding("rent"), undo, undo, redo}},
        {"after an undo that rebuilds from the files",
         {adding("food"), adding("rent"), rebuilt, undo}},
        {"after a redo that rebuilds from the files",
         {adding("food"), adding("rent"), undo, undo, rebuilt, redo}},
        {"after a reopen with a step undone", {adding("food"), adding("rent"), undo, reopened}},
    };
    for (const IdleCommitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(OvErrC_ok, start(std::string(c.name) + ".ovf")) << m_echo.str();
        for (const Action& action : c.actions)
            ASSERT_EQ(OvErrC_ok, action(*this)) << m_echo.str();
        ASSERT_TRUE(m_db->can_redo());
        const std::string journal = ov_test_read_file(m_file + OvDB_PartialSuffix);
        const std::vector<int> before = statuses();
        const std::vector<std::string> names = ov_test_node_names(*m_db);

        ASSERT_EQ(OvErrC_ok, m_db->commit("Balance")) << m_echo.str();
        EXPECT_EQ(journal, ov_test_read_file(m_file + OvDB_PartialSuffix));
        EXPECT_EQ(before, statuses());
        EXPECT_TRUE(m_db->can_redo());

        ASSERT_EQ(OvErrC_ok, reopen()) << m_echo.str();
        EXPECT_EQ(names, ov_test_node_names(*m_db));
        EXPECT_TRUE(m_db->can_redo());
    }
}

// The database is still modified after an undo or a redo, though nothing waits for the journal.
TEST_F(UndoSteps, UndoAndRedoStillLeaveTheDatabaseModified)
{
    ASSERT_EQ(OvErrC_ok, add("food"));
    ASSERT_EQ(OvErrC_ok, m_db->save()) << m_echo.str();
    ASSERT_FALSE(m_db->is_modified());
    ASSERT_EQ(OvErrC_ok, undo()) << m_echo.str();
    EXPECT_TRUE(m_db->is_modified());
    ASSERT_EQ(OvErrC_ok, m_db->commit("Balance")) << m_echo.str();
    EXPECT_TRUE(m_db->is_modified());
    ASSERT_EQ(OvErrC_ok, m_db->save()) << m_echo.str();
    ASSERT_FALSE(m_db->is_modified());
    ASSERT_EQ(OvErrC_ok, redo()) << m_echo.str();
    EXPECT_TRUE(m_db->is_modified());
    EXPECT_EQ(std::vector<std::string>{"food"}, ov_test_node_names(*m_db));
}

struct OwnValuesCase {
    const char* name;
    bool rebuild; // the redo rebuilds from the files
    bool reopen;  // the program ends between the undo and the redo
};

// The backup count and the comment travel in the database object's block; a step that set them
// takes them away when undone and brings them back when redone.
TEST_F(UndoSteps, RedoBringsBackTheDatabaseObjectsOwnValues)
{
    const OwnValuesCase cases[] = {
        {"where they stand", false, false},
        {"rebuilt from the files", true, false},
        {"after a reopen", false, true},
    };
    for (const OwnValuesCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(OvErrC_ok, start(std::string(c.name) + ".ovf")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, add("food"));
        const int count = m_db->get_backup_count();
        const std::string comment = m_db->get_comment();
        m_db->set_backup_count(count + 3);
        m_db->set_comment("Household");
        ASSERT_EQ(OvErrC_ok, m_db->commit("Settings")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, rename("food", "groceries"));

        ASSERT_EQ(OvErrC_ok, undo()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, undo()) << m_echo.str();
        EXPECT_EQ(count, m_db->get_backup_count());
        EXPECT_EQ(comment, m_db->get_comment());
        if (c.reopen) {
            ASSERT_EQ(OvErrC_ok, reopen()) << m_echo.str();
        }
        if (c.rebuild)
            replace_journal();

        ASSERT_EQ(OvErrC_ok, redo()) << m_echo.str();
        EXPECT_EQ(count + 3, m_db->get_backup_count());
        EXPECT_EQ("Household", m_db->get_comment());
        EXPECT_EQ(std::vector<std::string>{"food"}, ov_test_node_names(*m_db));
        ASSERT_EQ(OvErrC_ok, redo()) << m_echo.str();
        EXPECT_EQ(count + 3, m_db->get_backup_count());
        EXPECT_EQ("Household", m_db->get_comment());
        EXPECT_EQ(std::vector<std::string>{"groceries"}, ov_test_node_names(*m_db));

        ASSERT_EQ(OvErrC_ok, reopen()) << m_echo.str();
        EXPECT_EQ(count + 3, m_db->get_backup_count());
        EXPECT_EQ("Household", m_db->get_comment());
        EXPECT_EQ(std::vector<std::string>{"groceries"}, ov_test_node_names(*m_db));
    }
}

// A save or a new file leaves the undo history knowing where each object stands in the file just
// written: an undo and a redo of a later change read back only the objects of their step, as
// after an open, and give what an open of the same files then gives.
TEST_F(UndoSteps, UndoAndRedoAfterASaveOrACreateReadOnlyTheirStepBack)
{
    const Action saved = &UndoSteps::save;
    const Action renamed = [](UndoSteps& t) { return t.rename("food", "groceries"); };
    const Action removed = [](UndoSteps& t) { return t.remove("food"); };
    const Action foreign = &UndoSteps::remove_journal;
    const InPlaceCase cases[] = {
        {"an edit after a save", false, {adding("food"), adding("rent"), saved}, renamed},
        {"a deletion after a save", false, {adding("food"), adding("rent"), saved}, removed},
        {"a creation after a save", false, {adding("food"), saved}, adding("car")},
        {"an edit after two saves", false, {adding("food"), saved, adding("rent"), saved}, renamed},
        {"an edit after a save of an undone step",
         false,
         {adding("food"), adding("rent"), &UndoSteps::undo, saved},
         renamed},
        {"an edit after a save that begins the journal anew",
         false,
         {adding("food"), adding("rent"), foreign, saved},
         renamed},
        {"a deletion after a save that begins the journal anew",
         false,
         {adding("food"), foreign, saved},
         removed},
        {"a creation in a new file", true, {}, adding("food")},
        {"an edit in a new file", true, {adding("food")}, renamed},
        {"a deletion in a saved new file", true, {adding("food"), saved}, removed},
    };
    for (const InPlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".ovf";
        ASSERT_EQ(OvErrC_ok, c.created ? create(name) : start(name)) << m_echo.str();
        for (const Action& action : c.actions)
            ASSERT_EQ(OvErrC_ok, action(*this)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, c.change(*this)) << m_echo.str();
        std::vector<std::vector<std::string>> inPlace;
        for (const bool undoing : {true, false}) {
            SCOPED_TRACE(undoing ? "undo" : "redo");
            const OvUpdateStamp before = OvUpdateCounter::get_main_counter(false);
            ASSERT_EQ(OvErrC_ok, undoing ? undo() : redo()) << m_echo.str();
            std::vector<int> ids;
            EXPECT_TRUE(m_db->read_in_place_since(before, ids));
            inPlace.push_back(ov_test_live_texts(*m_db));
        }
        ASSERT_EQ(OvErrC_ok, reopen()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, undo()) << m_echo.str();
        EXPECT_EQ(inPlace[0], ov_test_live_texts(*m_db));
        ASSERT_EQ(OvErrC_ok, redo()) << m_echo.str();
        EXPECT_EQ(inPlace[1], ov_test_live_texts(*m_db));
    }
}

} // namespace Orvalin

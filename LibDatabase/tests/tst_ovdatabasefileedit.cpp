#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovdbindex.h"
#include "ovdbscript.h"
#include "overrdetails.h"
#include "ovtestdatabase.h"
#include "ovtestdbrecord.h"
#include "ovtestdefinitions.h"
#include "ovtestfiles.h"
#include "ovupdatecounter.h"
#include "ovvariable.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace Orvalin {

namespace {

constexpr int kOwner = 7; // the window that edits

// Counts how often the variable pass asks it for its system value.
class WatchedRecord : public OvDBObject
{
public:
    WatchedRecord() { add_variable(ov_test_variable("Sys", "unset", true, false, true)); }
    std::string get_sys_value(const std::string& name, const std::string&) const override
    {
        ++m_asked;
        return "sys " + name;
    }
    using OvDBObject::get_sys_value;

    mutable int m_asked = 0;
};

// An object of a database with a journal, edited by id as the dialogs do.
class EditById : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_file = QDir(m_dir.path()).filePath("a.ovf").toStdString();
        m_db.set_file_names(m_file);
        m_node = add_node();
        ASSERT_NE(nullptr, m_node);
        ASSERT_EQ(OvErrC_ok, m_node->set_variable("Name", "Food", false));
        ASSERT_EQ(OvErrC_ok, m_db.commit("Add"));
        m_id = m_node->get_id();
    }

    std::string journal() const { return ov_test_read_file(m_file + OvDB_PartialSuffix); }

    std::string name() const { return m_node->find_variable("Name", false)->get_value(); }

    int step_count() const
    {
        OvDBIndex index;
        index.set_file_name(m_file + OvDB_IndexSuffix);
        index.read();
        return index.get_transaction_count();
    }

    QTemporaryDir m_dir;
    std::string m_file;
    TestNode* m_node = nullptr;
    int m_id = OvDBObject::kNoId;
};

TEST_F(EditById, CommitRecordsOneStepWithItsLabel)
{
    const int steps = step_count();
    ASSERT_EQ(OvErrC_ok, m_db.begin_edit(m_id, kOwner));
    EXPECT_TRUE(m_node->is_locked());
    ASSERT_EQ(OvErrC_ok, m_node->set_variable("Name", "Groceries", false));
    ASSERT_EQ(OvErrC_ok, m_db.commit_edit(m_id, "Edit Node"));
    EXPECT_FALSE(m_node->is_locked());
    EXPECT_EQ(steps + 1, step_count());
    const std::string label = "!Transaction!" + std::to_string(steps) + ":Edit Node\n";
    const std::string text = journal();
    ASSERT_NE(std::string::npos, text.find(label));
    EXPECT_NE(std::string::npos, text.find("Groceries", text.find(label)));
}

// The edit can change only the variables of the edited object and of the objects below it, so
// those alone are computed again, in the two passes.
TEST_F(EditById, CommitComputesTheVariablesOfTheEditedObjectAndItsChildrenOnly)
{
    auto* plain = new OvDBObject;
    ASSERT_EQ(OvErrC_ok, m_db.add_object(plain, &m_db, TestDatabase::kItemTag, std::string(),
                                         OvDBObject::kNoId, std::string()));
    auto* other = new WatchedRecord;
    ASSERT_EQ(OvErrC_ok, m_db.add_object(other, &m_db, TestDatabase::kItemTag, std::string(),
                                         OvDBObject::kNoId, std::string()));
    auto* child = new WatchedRecord;
    ASSERT_EQ(OvErrC_ok, m_db.add_object(child, m_node, TestNode::kChildTag, std::string(),
                                         OvDBObject::kNoId, std::string()));
    const auto edit = [this](OvDBObject* object) {
        const int id = object->get_id();
        int rc = m_db.begin_edit(id, kOwner);
        if (!ov_err_is_error(rc))
            rc = object->set_variable("Name", "Edited", false);
        return ov_err_is_error(rc) ? rc : m_db.commit_edit(id, "Edit");
    };
    struct Case {
        const char* what;
        OvDBObject* edited;
        int otherAsked; // more times than before
        int childAsked;
    };
    const Case cases[] = {
        {"an object without children", plain, 0, 0},
        {"the watched object itself", other, 2, 0},
        {"the parent of a watched object", m_node, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int otherBefore = other->m_asked;
        const int childBefore = child->m_asked;
        ASSERT_EQ(OvErrC_ok, edit(c.edited)) << m_echo.str();
        EXPECT_EQ(c.otherAsked, other->m_asked - otherBefore);
        EXPECT_EQ(c.childAsked, child->m_asked - childBefore);
    }
}

// What the edit's trigger script changes is changed by the commit as well: the objects below an
// object the script renamed follow its new name, though the edited object has no children.
TEST_F(EditById, CommitComputesWhatTheEditTriggerChangedAndWhatLiesBelowIt)
{
    auto* leaf = new OvDBObject;
    ASSERT_EQ(OvErrC_ok, m_db.add_object(leaf, &m_db, TestDatabase::kItemTag, std::string(),
                                         OvDBObject::kNoId, std::string()));
    leaf->add_script(new OvDBScript("on_edit", "OvCallAll(\"rename\", true);"));
    m_node->add_script(new OvDBScript("rename", "OvSet(\"Name\", \"Renamed\");"));
    auto* child = new OvDBObject;
    ASSERT_EQ(OvErrC_ok, m_db.add_object(child, m_node, TestNode::kChildTag, std::string(),
                                         OvDBObject::kNoId, std::string()));
    OvVariable* owner = child->add_variable(ov_test_variable("Owner", "", false, true));
    owner->set_spec("$<^Name>");
    ASSERT_EQ(OvErrC_ok, child->update_variables());
    ASSERT_EQ("Food", owner->get_value());

    ASSERT_EQ(OvErrC_ok, m_db.begin_edit(leaf->get_id(), kOwner));
    ASSERT_EQ(OvErrC_ok, m_db.commit_edit(leaf->get_id(), "Edit leaf")) << m_echo.str();
    EXPECT_EQ("Renamed", name());
    EXPECT_EQ("Renamed", owner->get_value());
}

// A variable set on the parent through the edited child, in an edit committed or cancelled, is
// taken up by the parent's other children that refer to it: the cancel restores the child alone.
TEST_F(EditById, AParentVariableSetThroughTheEditedChildReachesItsOtherChildren)
{
    auto* edited = new OvDBObject;
    ASSERT_EQ(OvErrC_ok, m_db.add_object(edited, m_node, TestNode::kChildTag, std::string(),
                                         OvDBObject::kNoId, std::string()));
    auto* sibling = new OvDBObject;
    ASSERT_EQ(OvErrC_ok, m_db.add_object(sibling, m_node, TestNode::kChildTag, std::string(),
                                         OvDBObject::kNoId, std::string()));
    OvVariable* owner = sibling->add_variable(ov_test_variable("Owner", "", false, true));
    owner->set_spec("$<^Name>");
    ASSERT_EQ(OvErrC_ok, sibling->update_variables());
    ASSERT_EQ("Food", owner->get_value());

    struct Case {
        const char* what;
        bool commit;
        const char* name;
    };
    const Case cases[] = {{"committed", true, "Groceries"}, {"cancelled", false, "Rent"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = edited->get_id();
        ASSERT_EQ(OvErrC_ok, m_db.begin_edit(id, kOwner));
        ASSERT_EQ(OvErrC_ok, edited->set_variable("Name", c.name, true));
        ASSERT_EQ(c.name, name());
        ASSERT_EQ(OvErrC_ok, c.commit ? m_db.commit_edit(id, "Rename") : m_db.cancel_edit(id))
            << m_echo.str();
        EXPECT_EQ(c.name, owner->get_value());
    }
}

// The batch holds the objects changed since the last one, in the order of the object index,
// whatever the order of the changes.
TEST_F(EditById, BatchListsTheChangedObjectsInIndexOrder)
{
    TestNode* second = add_node();
    ASSERT_NE(nullptr, second);
    TestNode* third = add_node();
    ASSERT_NE(nullptr, third);
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add two"));
    const size_t before = journal().size();
    ASSERT_EQ(OvErrC_ok, third->set_variable("Name", "Third", false));
    ASSERT_EQ(OvErrC_ok, m_node->set_variable("Name", "First", false));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Edit two"));
    const std::string batch = journal().substr(before);
    const size_t first = batch.find("First");
    const size_t last = batch.find("Third");
    ASSERT_NE(std::string::npos, first);
    ASSERT_NE(std::string::npos, last);
    EXPECT_LT(first, last);
    EXPECT_EQ(std::string::npos, batch.find("!I!" + std::to_string(second->get_id()) + "\n"));
}

TEST_F(EditById, CommitWithoutNameUnlocksAndWritesNoBatch)
{
    const std::string before = journal();
    ASSERT_EQ(OvErrC_ok, m_db.begin_edit(m_id, kOwner));
    ASSERT_EQ(OvErrC_ok, m_node->set_variable("Name", "Groceries", false));
    ASSERT_EQ(OvErrC_ok, m_db.commit_edit(m_id, std::string()));
    EXPECT_FALSE(m_node->is_locked());
    EXPECT_EQ(before, journal());
    // The change goes with the next batch.
    ASSERT_EQ(OvErrC_ok, m_db.commit("Later"));
    EXPECT_NE(std::string::npos, journal().find("Groceries", before.size()));
}

TEST_F(EditById, CancelRestoresAndLeavesNothingInTheJournal)
{
    const std::string before = journal();
    const int steps = step_count();
    ASSERT_EQ(OvErrC_ok, m_db.begin_edit(m_id, kOwner));
    ASSERT_EQ(OvErrC_ok, m_node->set_variable("Name", "Groceries", false));
    ASSERT_EQ(OvErrC_ok, m_db.cancel_edit(m_id));
    EXPECT_FALSE(m_node->is_locked());
    EXPECT_EQ("Food", name());
    EXPECT_EQ(before, journal());
    EXPECT_EQ(steps, step_count());
}

TEST_F(EditById, CancelledEditIsNoChangeForTheNextCommit)
{
    const OvUpdateStamp before = OvUpdateCounter::get_main_counter(true);
    const std::string journalBefore = journal();
    const int steps = step_count();
    ASSERT_EQ(OvErrC_ok, m_db.begin_edit(m_id, kOwner));
    ASSERT_EQ(OvErrC_ok, m_node->set_variable("Name", "Groceries", false));
    ASSERT_EQ(OvErrC_ok, m_db.cancel_edit(m_id));
    EXPECT_FALSE(m_db.changed_since(before));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Nothing"));
    EXPECT_EQ(journalBefore, journal());
    EXPECT_EQ(steps, step_count());
}

// What follows the objects by their stamps must still learn that a cancelled edit changed the
// values back, though the stamp went back too.
TEST_F(EditById, CancelledEditThatGaveItsStampBackIsReadInPlace)
{
    ASSERT_EQ(OvErrC_ok, m_db.begin_edit(m_id, kOwner));
    ASSERT_EQ(OvErrC_ok, m_node->set_variable("Name", "Groceries", false));
    const OvUpdateStamp seen = OvUpdateCounter::get_main_counter(false);
    std::vector<int> ids;
    ASSERT_TRUE(m_db.read_in_place_since(seen, ids));
    EXPECT_TRUE(ids.empty());
    ASSERT_EQ(OvErrC_ok, m_db.cancel_edit(m_id));
    ASSERT_TRUE(m_db.read_in_place_since(seen, ids));
    EXPECT_EQ(std::vector<int>{m_id}, ids);
}

// A save changes no object: what changed since a moment before it is still told once the next
// commit let go of what the save wrote, and a moment before a change let go of is not.
TEST_F(EditById, WhatChangedSinceAMomentBeforeASaveIsToldAfterIt)
{
    const OvUpdateStamp beforeFood = m_node->get_last_update() - 1;
    const OvUpdateStamp beforeSave = OvUpdateCounter::get_main_counter(true);
    ASSERT_EQ(OvErrC_ok, m_db.save()) << m_echo.str();
    TestNode* rent = add_node();
    ASSERT_NE(nullptr, rent);
    ASSERT_EQ(OvErrC_ok, rent->set_variable("Name", "Rent", false));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add Rent"));
    std::vector<OvDBObject*> changed;
    ASSERT_TRUE(m_db.changed_objects_since(beforeSave, changed));
    EXPECT_EQ(std::vector<OvDBObject*>{rent}, changed);
    changed.clear();
    EXPECT_FALSE(m_db.changed_objects_since(beforeFood, changed));
}

TEST_F(EditById, CancelAfterACommitOfTheEditWritesTheRestoredObjectNext)
{
    ASSERT_EQ(OvErrC_ok, m_db.begin_edit(m_id, kOwner));
    ASSERT_EQ(OvErrC_ok, m_node->set_variable("Name", "Groceries", false));
    // Another window's commit takes the object as it stands in the edit.
    ASSERT_EQ(OvErrC_ok, m_db.commit("Meanwhile"));
    ASSERT_NE(std::string::npos, journal().find("Groceries"));
    ASSERT_EQ(OvErrC_ok, m_db.cancel_edit(m_id));
    const size_t before = journal().size();
    ASSERT_EQ(OvErrC_ok, m_db.commit("After"));
    EXPECT_NE(std::string::npos, journal().find("Food", before));
}

TEST_F(EditById, ANewObjectWithdrawnLeavesNothingForTheNextCommit)
{
    const OvUpdateStamp before = OvUpdateCounter::get_main_counter(true);
    const std::string journalBefore = journal();
    const int steps = step_count();
    const int nextId = m_db.get_next_id();
    const int count = m_db.get_item_count();
    TestNode* added = add_node();
    ASSERT_NE(nullptr, added);
    const int id = added->get_id();
    ASSERT_EQ(OvErrC_ok, m_db.begin_edit(id, kOwner));
    ASSERT_EQ(OvErrC_ok, added->set_variable("Name", "Travel", false));
    ASSERT_EQ(OvErrC_ok, m_db.cancel_edit(id));
    ASSERT_TRUE(m_db.withdraw_added(id));
    // No object and no tombstone; the id is handed out again.
    EXPECT_EQ(nullptr, m_db.get_object(id));
    EXPECT_EQ(count, m_db.get_item_count());
    EXPECT_EQ(nextId, m_db.get_next_id());
    EXPECT_FALSE(m_db.changed_since(before));
    ASSERT_EQ(OvErrC_ok, m_db.commit("Nothing"));
    EXPECT_EQ(journalBefore, journal());
    EXPECT_EQ(steps, step_count());
    // The database goes on as before: the next object takes the id.
    TestNode* next = add_node();
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(id, next->get_id());
    ASSERT_EQ(OvErrC_ok, m_db.commit("Add again"));
    EXPECT_EQ(steps + 1, step_count());
}

TEST_F(EditById, OnlyTheLastObjectAddedWithNothingChangedSinceIsWithdrawn)
{
    const struct {
        const char* what;
        std::function<void(TestNode*)> after;
    } cases[] = {
        {"another object changed",
         [this](TestNode*) { ASSERT_EQ(OvErrC_ok, m_node->set_variable("Name", "Other", false)); }},
        {"committed", [this](TestNode*) { ASSERT_EQ(OvErrC_ok, m_db.commit("Add")); }},
        {"another added", [this](TestNode*) { ASSERT_NE(nullptr, add_node()); }},
        {"with a child", [this](TestNode* added) { ASSERT_NE(nullptr, add_node(added)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestNode* added = add_node();
        ASSERT_NE(nullptr, added);
        const int id = added->get_id();
        c.after(added);
        EXPECT_FALSE(m_db.withdraw_added(id));
        EXPECT_EQ(added, m_db.get_object(id));
        // Removed as any other, with a tombstone.
        ASSERT_EQ(OvErrC_ok, m_db.delete_object(id, "Delete")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, m_db.commit("Tidy")) << m_echo.str();
    }
}

TEST_F(EditById, FailingEditTriggerKeepsTheEditSoCancelStillRestores)
{
    m_node->add_script(new OvDBScript("on_edit", "var checked = 1;"));
    OvDBScript::set_run_hook([](const OvDBScript&, OvDBObject*) {
        ov_err_error(OvErrC_Error, OV_HERE, "The edit trigger failed.");
    });
    const std::string before = journal();
    ASSERT_EQ(OvErrC_ok, m_db.begin_edit(m_id, kOwner));
    ASSERT_EQ(OvErrC_ok, m_node->set_variable("Name", "Groceries", false));
    EXPECT_THROW(m_db.commit_edit(m_id, "Edit Node"), OvErrDetails);
    OvDBScript::set_run_hook(nullptr);
    EXPECT_TRUE(m_node->is_locked());
    EXPECT_EQ(before, journal());
    ASSERT_EQ(OvErrC_ok, m_db.cancel_edit(m_id));
    EXPECT_EQ("Food", name());
    EXPECT_FALSE(m_node->is_locked());
}

TEST_F(EditById, LockHeldByAnotherOwnerIsPassedOn)
{
    return_on_all();
    ASSERT_EQ(OvErrC_ok, m_db.begin_spec_edit(m_id, kOwner));
    EXPECT_TRUE(ov_err_is_error(m_db.begin_edit(m_id, kOwner + 1)));
    EXPECT_EQ(OvErrC_ObjectLocked, m_error->get_code());
    ASSERT_EQ(OvErrC_ok, m_db.cancel_edit(m_id));
}

TEST_F(EditById, MissingIdOrUnloadedDatabaseIsRefused)
{
    return_on_all();
    const int missing = m_db.get_next_id();
    const std::string before = journal();
    for (int rc : {m_db.begin_edit(missing, kOwner), m_db.commit_edit(missing, "Edit"),
                   m_db.cancel_edit(missing)}) {
        EXPECT_TRUE(ov_err_is_error(rc));
        EXPECT_EQ(OvErrC_ObjectIdNotFound, m_error->get_code());
    }
    EXPECT_NE(std::string::npos, m_echo.str().find("Could not edit - Object ID " +
                                                   std::to_string(missing) + " not found."));
    EXPECT_EQ(before, journal());

    TestDatabase unloaded;
    EXPECT_TRUE(ov_err_is_error(unloaded.begin_edit(0, kOwner)));
    EXPECT_EQ(OvErrC_DatabaseNotLoaded, m_error->get_code());
}

std::string value_of(const OvDBObject& object, const std::string& tag)
{
    const OvVariable* variable = object.find_variable(tag, false);
    return variable ? variable->get_value() : "(none)";
}

// A file whose database object counts numbers up in "Counter" and shows the count as "Next"; a
// "Watcher" record shows it as "Seen"; a "Numbered" record takes its number from the counter
// once its prompted reference is filled in, that is when its edit is committed.
class CommitCounter : public DatabaseFilesFixture
{
protected:
    void SetUp() override
    {
        DatabaseFilesFixture::SetUp();
        TestDatabase db;
        db.m_fullPostLoad = true;
        ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
        OvObjectSpec* top = db.find_object_spec(OvDB_TopLevelSpec);
        ASSERT_NE(nullptr, top);
        top->set_text(top->get_text() +
                      "$<Counter> = auto(\"0001\");\n$<Next> = eval(\"$<Counter>\");\n");
        ASSERT_NE(nullptr, ov_test_add_spec(db, "Watcher", "$<Seen> = eval(\"$<Counter>\");\n"));
        ASSERT_NE(nullptr, ov_test_add_spec(db, "Numbered",
                                            "$<Ref> = promptField();\n"
                                            "$<Number> = init(\"$<Ref>$<Counter>\");\n"));
        ASSERT_EQ(OvErrC_ok, db.resolve_specs(true)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.apply_specs()) << m_echo.str();
        ASSERT_NE(nullptr, add(db, "Watcher"));
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }

    static OvDBObject* add(TestDatabase& db, const std::string& specName)
    {
        const OvObjectSpec* spec = db.find_object_spec(specName);
        auto* record = new OvDBObject;
        // Under a member tag "TopLevel" does not list, so only its own specification governs it.
        if (!spec || ov_err_is_error(db.add_object(record, &db, TestDatabase::kItemTag, "Item",
                                                   spec->get_id(), "Add")))
            return nullptr;
        return record;
    }
};

// Numbering the record counts the database object's counter up: the count shown by the
// database object and by the other record follows, as a fresh open of the file shows them.
TEST_F(CommitCounter, ACountTheCommitTakesIsShownByEveryObjectAsAFreshOpenShowsIt)
{
    TestDatabase db;
    db.m_fullPostLoad = true;
    ASSERT_EQ(OvErrC_ok,
              db.open_file(m_file, false, std::string(), true, true, false, std::string(), true))
        << m_echo.str();
    const OvDBObject* watcher = db.item_at(db.get_item_count() - 1);
    ASSERT_EQ("Watcher", db.get_object_spec(watcher->get_spec_id())->get_name());
    OvDBObject* record = add(db, "Numbered");
    ASSERT_NE(nullptr, record);
    ASSERT_EQ(OvErrC_ok, db.begin_edit(record->get_id(), kOwner));
    ASSERT_EQ(OvErrC_ok, record->set_variable("Ref", "N", false));
    ASSERT_EQ(OvErrC_ok, db.commit_edit(record->get_id(), "Number")) << m_echo.str();
    const std::string count = value_of(db, "Counter");
    ASSERT_EQ(0u, value_of(*record, "Number").find('N'));
    EXPECT_EQ(count, value_of(db, "Next"));
    EXPECT_EQ(count, value_of(*watcher, "Seen"));

    TestDatabase fresh;
    fresh.m_fullPostLoad = true;
    ASSERT_EQ(OvErrC_ok, fresh.open_read_only(m_file, true, true, std::string(), false))
        << m_echo.str();
    for (const char* tag : {"Counter", "Next"})
        EXPECT_EQ(value_of(fresh, tag), value_of(db, tag)) << tag;
    EXPECT_EQ(value_of(*fresh.get_object(watcher->get_id()), "Seen"), value_of(*watcher, "Seen"));
    EXPECT_EQ(value_of(*fresh.get_object(record->get_id()), "Number"), value_of(*record, "Number"));
    ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
}

} // namespace

} // namespace Orvalin

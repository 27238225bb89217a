/*
 * Exercises OvDatabase through GoogleTest, from the database object and its settings to the
 * objects it stores and the removal of whole subtrees. The fixtures supply the shared state: m_db
 * is a loaded database, m_error decides what an error does, and m_echo collects the reported text.
 * Tests of failures first choose between returned and thrown errors, then compare the code, the
 * text and the counts with those noted beforehand. An added object belongs to the database,
 * whether or not the add succeeds, while a removed one comes back to the caller with a tombstone
 * left under its id.
 */
#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdbchecker.h"
#include "ovdbconstants.h"
#include "overrdetails.h"
#include "ovtestdatabase.h"
#include "ovvariable.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kSeverityError = 3; // the severity whose default action is to throw

using DatabaseObject = OvErrorFixture;

// The database is itself an object in its own store: it has id 0 and sits at index 0, so an empty
// database counts one item and the first id left to hand out is 1.
TEST_F(DatabaseObject, NewDatabaseHoldsOnlyItselfUnloaded)
{
    // This database is never opened, yet the containers for specs and queries can already be
    // found, so they come from construction and not from loading.
    OvDatabase db("App");
    EXPECT_EQ(1, db.get_item_count());
    EXPECT_EQ(&db, db.item_at(0));
    EXPECT_EQ(0, db.get_id());
    EXPECT_EQ(1, db.get_next_id());
    EXPECT_EQ("DB", db.get_container_tag());
    EXPECT_EQ("App", db.get_app_type());
    EXPECT_FALSE(db.is_loaded());
    EXPECT_EQ(&db, db.get_object(0));
    // Looking up the value that stands for no id gives null; it does not fall back to the database
    // object.
    EXPECT_EQ(nullptr, db.get_object(OvDBObject::kNoId));
    EXPECT_NE(nullptr, db.find_container(OvDB_ObjectSpecTag));
    EXPECT_NE(nullptr, db.find_container(OvDB_QueryTag));
    EXPECT_EQ(&db, db.get_checker()->get_database());
    EXPECT_EQ(nullptr, db.get_action_manager());
    EXPECT_FALSE(db.can_undo());
}

TEST_F(DatabaseObject, AllocatedIdsGrowAndStampTheDatabaseObject)
{
    OvDatabase db;
    // The qualified call reads the stamp of the database as a plain object. The database's own
    // get_last_update also follows changes to stored objects, so it would not show that
    // allocate_id stamped the database object itself.
    const OvUpdateStamp before = db.OvDBObject::get_last_update();
    EXPECT_EQ(1, db.allocate_id());
    EXPECT_EQ(2, db.allocate_id());
    EXPECT_EQ(3, db.get_next_id());
    EXPECT_GT(db.OvDBObject::get_last_update(), before);
}

TEST_F(DatabaseObject, CommentIsNotAChangeButBackupCountIs)
{
    OvDatabase db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db));
    // The stamp is taken after opening, so that only the two setters below can count as changes.
    // The comment is set first because a change, once recorded, would hide whether the comment
    // caused it.
    const OvUpdateStamp now = OvUpdateCounter::get_main_counter(true);
    db.set_comment("Household");
    EXPECT_FALSE(db.changed_since(now));
    db.set_backup_count(3);
    EXPECT_TRUE(db.changed_since(now));
    EXPECT_EQ("Household", db.get_comment());
    EXPECT_EQ(3, db.get_backup_count());
}

TEST_F(DatabaseObject, CopyIsUnloadedWithTheOthersSettingsAndNoObjects)
{
    TestDatabase source;
    // A database must be loaded before it accepts objects, which is why even this one without a
    // file is opened first.
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(source));
    // The spec goes in before the node because an object added without a spec id is given spec 1,
    // and the add fails if that spec is not there.
    ASSERT_EQ(OvErrC_ok, source.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
    ASSERT_EQ(OvErrC_ok, source.add_object(new TestNode, &source, TestDatabase::kItemTag, "",
                                           OvDBObject::kNoId, ""));
    source.set_comment("Household");
    source.set_backup_count(4);
    source.set_file_names("/home/u/a.ovf");

    OvDatabase copy(source);
    EXPECT_EQ(1, copy.get_item_count());
    EXPECT_FALSE(copy.is_loaded());
    EXPECT_EQ(0, copy.get_object_spec_count());
    EXPECT_EQ("TestApp", copy.get_app_type());
    EXPECT_EQ("Household", copy.get_comment());
    EXPECT_EQ(4, copy.get_backup_count());
    EXPECT_EQ("/home/u/a.ovf", copy.get_complete_file());
    // The copy carries on from the source's id counter although it holds none of the source's
    // objects, so it does not start again at 1.
    EXPECT_EQ(source.get_next_id(), copy.get_next_id());
    // The copy has a checker of its own that points back at the copy; one shared with the source
    // would check the wrong database.
    EXPECT_EQ(&copy, copy.get_checker()->get_database());
    EXPECT_EQ(0, copy.get_id());
}

TEST_F(DatabaseObject, CreateFunctionMakesOrCopiesAndRefusesOtherClasses)
{
    // Errors now come back as return values instead of being thrown, so the refused call further
    // down can be checked by its code.
    return_on_all();
    OvObject* made = nullptr;
    // With no source object the function makes a fresh database; with one it copies it. Either way
    // the result is the caller's to delete, hence the unique_ptr taken straight after each call.
    ASSERT_EQ(OvErrC_ok, OvDatabase::create_instance(&made, nullptr));
    std::unique_ptr<OvObject> owned(made);
    auto* fresh = dynamic_cast<OvDatabase*>(made);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ("", fresh->get_app_type());
    EXPECT_EQ("OvDatabase", made->class_name());

    OvDatabase source("Finance");
    OvObject* copied = nullptr;
    ASSERT_EQ(OvErrC_ok, OvDatabase::create_instance(&copied, &source));
    std::unique_ptr<OvObject> ownedCopy(copied);
    ASSERT_NE(nullptr, dynamic_cast<OvDatabase*>(copied));
    EXPECT_EQ("Finance", dynamic_cast<OvDatabase*>(copied)->get_app_type());

    // A source of another class is refused before the output pointer is written, so a caller that
    // set it to null beforehand can still tell that nothing was made.
    OvDBObject other;
    OvObject* untouched = nullptr;
    const int rc = OvDatabase::create_instance(&untouched, &other);
    // A failing return value is reduced with value_code before it is compared with an error code,
    // whereas success is compared directly with OvErrC_ok.
    EXPECT_EQ(OvErrC_DynamicCast, OvErrDetails::value_code(rc));
    EXPECT_EQ(nullptr, untouched);
    EXPECT_NE(std::string::npos, m_echo.str().find("Dynamic cast to OvDatabase failed."));
}

TEST_F(DatabaseObject, StoredAttributesTravelWithTheDatabaseObjectsBlock)
{
    OvDatabase source("Finance");
    source.set_comment("Two\nlines");
    source.set_backup_count(5);
    // Moves the next id from 1 to 2, so that the value read back below differs from what a fresh
    // database has anyway.
    source.allocate_id();
    std::string text;
    source.to_string(text);
    EXPECT_EQ(0u, text.find("{OvDatabase\n"));

    OvDatabase read;
    // The text is read into a database with no app type, comment or backup count set, so the
    // values checked afterwards can only come from the block. The comment contains a line break to
    // show that a value of several lines survives a format that is itself made of lines.
    ASSERT_EQ(OvErrC_ok, read.read_from_string(text));
    EXPECT_EQ(2, read.get_next_id());
    EXPECT_EQ(5, read.get_backup_count());
    EXPECT_EQ("Finance", read.get_app_type());
    EXPECT_EQ("Two\nlines", read.get_comment());
    EXPECT_EQ(0, read.get_id());
}

TEST_F(DatabaseObject, DamagedStoredCountsAreRefusedAndLeaveTheDatabaseAsItWas)
{
    return_on_all();
    // One entry is negative and the other is the largest 32-bit int, from which the counter could
    // not be advanced without overflow. Both are refused while reading, and the next id stays at
    // its initial 1.
    for (const char* entry : {"!UnID!-5", "!UnID!2147483647"}) {
        SCOPED_TRACE(entry);
        OvDatabase db;
        const int rc = db.read_from_string(std::string("{OvDatabase\n") + entry + "\n}\n");
        EXPECT_EQ(OvErrC_FileLineInvalid, OvErrDetails::value_code(rc));
        EXPECT_EQ(1, db.get_next_id());
    }
}

// A backup count out of range, stored or set, is taken as the nearest one allowed.
TEST_F(DatabaseObject, BackupCountIsClampedWhenReadAndWhenSet)
{
    const struct {
        int stored;
        int expected;
    } kCases[] = {{-1, 0}, {0, 0}, {7, 7}, {99, 99}, {100, 99}, {1000000, 99}};
    // The stored and the set value go through the same limits of 0 and 99: -1 becomes 0, 99 stays,
    // and 100 and 1000000 both become 99. Unlike a damaged id counter, a stored count out of range
    // is not an error.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        OvDatabase read;
        ASSERT_EQ(OvErrC_ok, read.read_from_string("{OvDatabase\n!BackupCount!" +
                                                   std::to_string(c.stored) + "\n}\n"));
        EXPECT_EQ(c.expected, read.get_backup_count());
        OvDatabase set;
        set.set_backup_count(c.stored);
        EXPECT_EQ(c.expected, set.get_backup_count());
    }
}

TEST_F(DatabaseObject, DumpShowsObjectsSettingsAndAMissingActionManager)
{
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db));
    ASSERT_EQ(OvErrC_ok, db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
    db.set_comment("Household");
    std::ostringstream out;
    // At indent 0 the class name starts the text and the lines of the members are set in by one
    // space, which is why the labels searched for below begin with a space.
    db.dump(out, 0);
    const std::string text = out.str();
    EXPECT_EQ(0u, text.find("OvDatabase\n"));
    for (const char* line : {" object[0]: ", " objectSpec[0]: ", " uniqueId: ", " comment: ",
                             " actionMgr: ", " dbIndex", " checker", " Base Class"})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
    EXPECT_NE(std::string::npos, text.find("{OvObjectSpec"));
    EXPECT_NE(std::string::npos, text.find("NULL"));
}

TEST_F(DatabaseObject, OpeningAnUnnamedDatabaseLoadsItOnce)
{
    return_on_all();
    OvDatabase db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db));
    EXPECT_TRUE(db.is_loaded());
    EXPECT_EQ("", db.get_complete_file());
    // The second opening is refused with its own error code and does not reload. The database
    // stays usable, as the commit after it shows; without a file name that commit succeeds.
    const int rc = ov_test_open_unnamed(db);
    EXPECT_EQ(OvErrC_DatabaseAlreadyLoaded, OvErrDetails::value_code(rc));
    EXPECT_EQ(OvErrC_ok, db.commit("Nothing to write"));
}

TEST_F(DatabaseObject, CloseEmptiesTheDatabaseAndKeepsItsSettings)
{
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db));
    ASSERT_EQ(OvErrC_ok, db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
    ASSERT_EQ(OvErrC_ok, db.add_object(new TestNode, &db, TestDatabase::kItemTag, "", -1, ""));
    db.set_comment("Household");
    // Noted before closing to show that close does not reset the counter: the objects go, but
    // their ids are not given out again by this database.
    const int nextId = db.get_next_id();

    ASSERT_EQ(OvErrC_ok, db.close());
    EXPECT_FALSE(db.is_loaded());
    // The one item left is the database object itself; the spec and the node are gone.
    EXPECT_EQ(1, db.get_item_count());
    EXPECT_EQ(0, db.get_object_spec_count());
    EXPECT_EQ(0, db.item_count());
    EXPECT_EQ("TestApp", db.get_app_type());
    EXPECT_EQ("Household", db.get_comment());
    EXPECT_EQ(nextId, db.get_next_id());
    EXPECT_EQ(OvErrC_ok, ov_test_open_unnamed(db));
}

// Close cleans the side files of a file opened for writing and leaves those of a read-only
// one alone.
TEST_F(DatabaseObject, CloseDeletesSideFilesOnlyWhenWritable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string name = dir.path().toStdString() + "/a.ovf";
    const std::vector<std::string> sideFiles = {name + ".new", name + ".old", name + ".bpu",
                                                name + ".ovdbindex"};
    {
        // The file is made and closed in a scope of its own, so that the openings below start from
        // an existing file that nobody holds open.
        OvDatabase created;
        ASSERT_EQ(OvErrC_ok, created.create(name, false, std::string(), false));
        ASSERT_EQ(OvErrC_ok, created.close());
    }
    // Writable first: a read-only opening leaves the files in place.
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        OvDatabase db;
        ASSERT_EQ(OvErrC_ok, db.open(name, readOnly, false, std::string(), true, false, false,
                                     std::string(), false, false));
        // The side files are written only after the opening, so their disappearance can only be
        // the work of close and not of open.
        for (const std::string& file : sideFiles)
            std::ofstream(file) << "x\n";
        ASSERT_EQ(OvErrC_ok, db.close());
        EXPECT_EQ("", db.get_complete_file());
        // The expected result is the flag itself: a read-only opening leaves the files there, a
        // writable one removes them.
        for (const std::string& file : sideFiles)
            EXPECT_EQ(readOnly, ov_file_exists(file)) << file;
    }
}

// Quit's closing: the opening ends as with close, side files, lock and all, and the database
// reads as empty; the objects it keeps out of sight go with it (the leak check sees to that),
// and a file opened again is read anew.
TEST_F(DatabaseObject, CloseLeavingObjectsEndsTheOpeningAndKeepsTheObjects)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string name = dir.path().toStdString() + "/a.ovf";
    const auto open = [&name](OvDatabase& db) {
        return db.open(name, false, false, std::string(), true, false, false, std::string(), false,
                       false);
    };
    // Declared after the temporary directory and therefore destroyed before it, so the database,
    // which is open again at the end of the test, lets go of its file before the directory is
    // removed.
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, db.create(name, false, std::string(), false));
    ASSERT_EQ(OvErrC_ok, db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
    ASSERT_EQ(OvErrC_ok, db.add_object(new TestNode, &db, TestDatabase::kItemTag, "", -1, ""));
    ASSERT_EQ(OvErrC_ok, db.save());
    // Written after the save, so that close_leaving_objects is the step that has to delete it.
    std::ofstream(name + ".bpu") << "x\n";
    ASSERT_EQ(OvErrC_ok, db.close_leaving_objects());
    EXPECT_FALSE(db.is_loaded());
    EXPECT_EQ("", db.get_complete_file());
    EXPECT_FALSE(ov_file_exists(name + ".bpu"));
    EXPECT_EQ(0, db.item_count());
    {
        // The lock is gone: another opening may write the file.
        TestDatabase other;
        ASSERT_EQ(OvErrC_ok, open(other));
        EXPECT_EQ(1, other.item_count());
        // The second database must close before the first opens the file again, or its hold on the
        // file would stand in the way.
        ASSERT_EQ(OvErrC_ok, other.close());
    }
    ASSERT_EQ(OvErrC_ok, open(db));
    // One item and not two: the node kept from the first opening is not counted alongside the one
    // just read from the file.
    EXPECT_EQ(1, db.item_count());
}

// --- The object store ----------------------------------------------------------------------

using ObjectStore = DatabaseFixture;

TEST_F(ObjectStore, AddedObjectsTakeFreshIdsUnderTheirParent)
{
    // get_item_count covers everything in the store, with the database object, specs, nested
    // objects and tombstones included. item_count covers only the items directly under the
    // database, so the two nodes added here raise the first by 2 and leave the second at 1.
    const int items = m_db.get_item_count();
    TestNode* top = add_node();
    ASSERT_NE(nullptr, top);
    TestNode* child = add_node(top);
    ASSERT_NE(nullptr, child);

    EXPECT_EQ(items + 2, m_db.get_item_count());
    EXPECT_EQ(top->get_id() + 1, child->get_id());
    EXPECT_EQ(top, m_db.get_object(top->get_id()));
    EXPECT_EQ(&m_db, m_db.get_parent(top->get_id()));
    EXPECT_EQ(top, m_db.get_parent(child->get_id()));
    EXPECT_EQ(&m_db, child->get_database());
    EXPECT_EQ(1, m_db.item_count());
    EXPECT_EQ(1, top->child_count());
    EXPECT_EQ(top->find_container(TestNode::kChildTag), m_db.get_parent_container(child->get_id()));
    // Adding a child stamps the parent whose container grew, and that stamp becomes the time of
    // the last structure change.
    EXPECT_EQ(top->get_last_update(), m_db.get_last_structure_change());
    EXPECT_EQ(child, m_db.item_at(m_db.get_item_count() - 1));
}

TEST_F(ObjectStore, ObjectWithoutParentIsTopLevelWithoutLinks)
{
    auto* loose = new OvDBObject;
    // Without a parent there is no container to go into, so both tags are dropped and the object
    // is reached by its id alone. It gets no pointer to the database either.
    ASSERT_EQ(OvErrC_ok, m_db.add_object(loose, nullptr, "ignored", "ignored", -1, ""));
    EXPECT_EQ(loose, m_db.get_object(loose->get_id()));
    EXPECT_EQ(OvDBObject::kNoId, loose->get_parent_id());
    EXPECT_EQ(nullptr, loose->get_database());
    EXPECT_EQ("", loose->get_member_tag());
    // With no parent to stamp, the structure change is recorded with the stamp of the database
    // object itself.
    EXPECT_EQ(m_db.OvDBObject::get_last_update(), m_db.get_last_structure_change());
}

TEST_F(ObjectStore, CarriedMemberChildrenFollowWithConsecutiveIds)
{
    auto* node = new TestNode;
    auto* first = new TestNode;
    auto* second = new TestNode;
    // The parent and tags are set on the carried objects beforehand; the add uses them to place
    // each one once the carrying node is in the store.
    first->set_parent(node, TestNode::kChildTag, "First", nullptr);
    second->set_parent(node, TestNode::kChildTag, "Second", nullptr);
    // Member children come back last in, first out, so they are pushed in reverse. If the node
    // gets id n, First gets n + 1 and Second n + 2.
    node->add_member_child(second);
    node->add_member_child(first); // taken first
    ASSERT_EQ(OvErrC_ok, m_db.add_object(node, &m_db, TestDatabase::kItemTag, "", -1, ""));

    EXPECT_EQ(node->get_id() + 1, first->get_id());
    EXPECT_EQ(node->get_id() + 2, second->get_id());
    // The add has emptied the carried list, since the children now sit in the node's container.
    // One left in both places would have two owners.
    EXPECT_EQ(nullptr, node->take_member_child());
    EXPECT_EQ(first, node->find_member("First"));
    EXPECT_EQ(second, node->find_member("Second"));
    EXPECT_EQ(node, m_db.get_parent(second->get_id()));
}

TEST_F(ObjectStore, EmptyMemberTagTakesTheParentSpecsFirstChildDefinition)
{
    OvObjectSpec* parentSpec =
        add_spec("Holder", {}, {new OvObjectSpecChild(OvDB_DefaultSpec, "", "X", false, true)});
    ASSERT_NE(nullptr, parentSpec);
    TestNode* parent = add_node();
    ASSERT_NE(nullptr, parent);
    ASSERT_EQ(OvErrC_ok, ov_test_set_spec_id(*parent, parentSpec->get_id()));

    TestNode* untagged = add_node(parent);
    TestNode* tagged = add_node(parent, "Y");
    // The parent of this node has no child definition to offer, so the tag stays empty. Only the
    // first node, added without a tag beneath the Holder spec, takes X, and a tag that is given,
    // like Y, is kept.
    TestNode* underPlain = add_node(untagged);
    ASSERT_NE(nullptr, underPlain);
    EXPECT_EQ("X", untagged->get_member_tag());
    EXPECT_EQ("Y", tagged->get_member_tag());
    EXPECT_EQ("", underPlain->get_member_tag());
}

// Whatever fails, the caller never deletes the object it handed over: ASan finds a leak or a
// double delete in any of these paths, with errors returned or thrown.
TEST_F(ObjectStore, RefusedAddsTakeOwnershipAndLeaveNoTrace)
{
    TestNode* parent = add_node();
    ASSERT_NE(nullptr, parent);
    auto* invalidParent = new TestNode; // free-standing: id -1
    // This node serves only as a parent and is not handed over by any add, so the test has to free
    // it itself.
    std::unique_ptr<TestNode> ownedInvalid(invalidParent);
    OvDatabase unloaded;
    struct Case {
        const char* name;
        OvDatabase* db;
        bool object;
        OvDBObject* parent;
        const char* containerTag;
        int code;
        const char* text;
        // Tells whether the refusal comes after an id was drawn. The checks on the arguments come
        // first and use none; the container is looked up later, so a failure there uses up one id
        // that no object ends up with.
        bool takesId;
    };
    const Case kCases[] = {
        {"not loaded", &unloaded, true, nullptr, "T", OvErrC_DatabaseNotLoaded,
         "Database file  not loaded.", false},
        {"null", &m_db, false, &m_db, "T", OvErrC_NullPointer, "The supplied object was NULL.",
         false},
        {"no tag", &m_db, true, parent, "", OvErrC_NullPointer,
         "The container tag must be set if a parent is assigned.", false},
        {"parent without id", &m_db, true, invalidParent, "N", OvErrC_NullPointer,
         "The parent object does not have a valid ID set.", false},
        {"no such container", &m_db, true, parent, "Q", OvErrC_NullPointer,
         "The parent container tag Q could not be located.", true},
        {"wrong class for container", &m_db, true, &m_db, OvDB_ObjectSpecTag, OvErrC_DynamicCast,
         "Could not cast to OvDBObject.", true},
    };
    // Each case runs with errors returned and then with errors thrown, because cleaning up the
    // object handed over takes a different path when an exception leaves add_object.
    for (bool throwing : {false, true}) {
        if (!throwing)
            return_on_all();
        else
            m_error->set_action(OvErrAction_Throw, kSeverityError);
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (throwing ? ", thrown" : ", returned"));
            // The echo gathers text across calls, so it is emptied here; otherwise a message from
            // an earlier case could satisfy the search.
            m_echo.str("");
            const int items = m_db.get_item_count();
            const int nextId = m_db.get_next_id();
            auto* node = c.object ? new TestNode : nullptr;
            if (node)
                node->add_member_child(new TestNode); // owned by the node, so handed over too
            int rc = OvErrC_ok;
            try {
                rc = c.db->add_object(node, c.parent, c.containerTag, "", -1, "");
            } catch (const OvErrDetails& e) {
                EXPECT_TRUE(throwing);
                // A thrown error carries the same value that would have been returned, so the
                // checks below serve both ways.
                rc = e.get_value();
            }
            EXPECT_EQ(c.code, OvErrDetails::value_code(rc));
            EXPECT_NE(std::string::npos, m_echo.str().find(c.text)) << m_echo.str();
            EXPECT_EQ(items, m_db.get_item_count());
            EXPECT_EQ(nextId + (c.takesId ? 1 : 0), m_db.get_next_id());
        }
    }
    // The parent was named in several refused adds, and none of them may leave a child linked in
    // its container.
    EXPECT_EQ(0, parent->child_count());
}

TEST_F(ObjectStore, SeriousSpecFailureDiscardsTheObjectAndTheMembersAddedBeneathIt)
{
    return_on_all();
    const int items = m_db.get_item_count();
    // Takes the place of applying the spec. Only the outer node is added with spec id 99, so the
    // member and the grandchild pass and the failure has to undo objects that succeeded on their
    // own.
    m_db.m_applySpec = [](OvDBObject* object, int specId) {
        constexpr int kFailingSpec = 99;
        return specId == kFailingSpec
                   ? ov_err_error(OvErrC_Error, OV_HERE, "Spec %d refused object %d", specId,
                                  object->get_id())
                   : int(OvErrC_ok);
    };
    auto* node = new TestNode;
    auto* member = new TestNode;
    auto* grandchild = new TestNode; // added beneath the member
    grandchild->set_parent(member, TestNode::kChildTag, "G", nullptr);
    member->add_member_child(grandchild);
    member->set_parent(node, TestNode::kChildTag, "M", nullptr);
    node->add_member_child(member);
    const int rc = m_db.add_object(node, &m_db, TestDatabase::kItemTag, "", 99, "");
    EXPECT_EQ(OvErrC_Error, OvErrDetails::value_code(rc));
    EXPECT_EQ(items, m_db.get_item_count());
    EXPECT_EQ(0, m_db.item_count());
    // The last id handed out leads to nothing, not even a tombstone. Tombstones mark objects that
    // were removed; an add that is undone leaves just a gap in the ids.
    EXPECT_EQ(nullptr, m_db.get_object(m_db.get_next_id() - 1));

    // A lesser failure is reported and the object stays.
    m_db.m_applySpec = [](OvDBObject*, int) {
        return ov_err_warning(OvErrC_Error, OV_HERE, "Only a warning");
    };
    auto* kept = new TestNode;
    // The warning is reported but not passed on: the caller sees OvErrC_ok, and the pointer it
    // handed over stays valid in the store.
    const int warned = m_db.add_object(kept, &m_db, TestDatabase::kItemTag, "", -1, "");
    EXPECT_EQ(OvErrC_ok, warned);
    EXPECT_EQ(kept, m_db.get_object(kept->get_id()));
    EXPECT_NE(std::string::npos, m_echo.str().find("Only a warning"));
}

TEST_F(ObjectStore, MissingSpecificationDiscardsTheObject)
{
    return_on_all();
    TestDatabase bare;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(bare));
    // No spec id is given, yet the message speaks of ID 1: that is the spec looked for by default,
    // and this database has none. The object is discarded, which leaves the database object as the
    // single item.
    const int rc = bare.add_object(new OvDBObject, nullptr, "", "", -1, "");
    EXPECT_EQ(OvErrC_Error, OvErrDetails::value_code(rc));
    EXPECT_NE(std::string::npos, m_echo.str().find("Could not find the object spec for ID 1"));
    EXPECT_EQ(1, bare.get_item_count());
}

TEST_F(ObjectStore, AddedSpecificationIsListedAndAnnounced)
{
    OvObjectSpec* spec = add_spec("Account");
    ASSERT_NE(nullptr, spec);
    EXPECT_EQ(spec, m_db.find_object_spec("Account"));
    EXPECT_EQ(nullptr, m_db.find_object_spec("account"));
    EXPECT_EQ(spec, m_db.get_object_spec(spec->get_id()));
    // Index 1, because the fixture has already added a default spec at index 0. That one also
    // accounts for the first of the two announcements counted below.
    EXPECT_EQ(spec, m_db.get_object_spec_at(1));
    // The lookups by id check the kind of object as well, so the id of a spec is not answered as a
    // query.
    EXPECT_EQ(nullptr, m_db.get_query(spec->get_id()));
    EXPECT_EQ(OvDB_ObjectSpecTag, spec->get_container_tag());
    ASSERT_EQ(2u, m_db.m_changedSpecs.size());
    EXPECT_EQ(spec, m_db.m_changedSpecs.back());
    // A null spec or query is accepted and adds nothing, in contrast to add_object, which reports
    // a null object as an error.
    EXPECT_EQ(OvErrC_ok, m_db.add_object_spec(nullptr));
    EXPECT_EQ(OvErrC_ok, m_db.add_query(nullptr));
    EXPECT_EQ(0, m_db.get_query_count());

    // The id is read before the deletion because the spec must not be touched afterwards. The
    // typed lookups then find nothing under it, while get_object still returns the tombstone.
    const int id = spec->get_id();
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(id, "Delete objectspec"));
    EXPECT_EQ(nullptr, m_db.find_object_spec("Account"));
    EXPECT_EQ(nullptr, m_db.get_object_spec(id));
    EXPECT_EQ(1, m_db.get_object_spec_count());
    EXPECT_EQ(OvDBObject::kStateDeleted, m_db.get_object(id)->get_state());
}

// Removing hands back one free-standing tree and leaves a tombstone under every removed id.
TEST_F(ObjectStore, RemovedSubtreeComesBackWhole)
{
    TestNode* top = add_node();
    TestNode* first = add_node(top, "A");
    TestNode* second = add_node(top, "B");
    TestNode* grandchild = add_node(first, "C");
    TestNode* sibling = add_node();
    ASSERT_TRUE(top && first && second && grandchild && sibling);
    // Noted now because the ids are needed after the removal to look up the tombstones, and the
    // objects are given new ones when the tree is added again.
    const int ids[] = {top->get_id(), first->get_id(), second->get_id(), grandchild->get_id()};
    const int items = m_db.get_item_count();

    OvDBObject* removed = nullptr;
    ASSERT_EQ(OvErrC_ok, m_db.remove_object(top->get_id(), &removed, true));
    std::unique_ptr<OvDBObject> tree(removed);
    ASSERT_EQ(top, removed);
    // Four objects went and four tombstones took their place, so the total is unchanged, while
    // item_count drops from 2 to the sibling alone.
    EXPECT_EQ(items, m_db.get_item_count());
    EXPECT_EQ(1, m_db.item_count());
    for (int id : ids) {
        SCOPED_TRACE(id);
        ASSERT_NE(nullptr, m_db.get_object(id));
        EXPECT_EQ(OvDBObject::kStateDeleted, m_db.get_object(id)->get_state());
    }
    // Tombstones at the end of the insertion order, the object's last.
    EXPECT_EQ(ids[0], m_db.item_at(items - 1)->get_id());
    // The tombstone still knows where its object was, by parent and by container tag, although the
    // removed object itself no longer has a parent.
    EXPECT_EQ(m_db.get_parent(ids[0]), &m_db);
    EXPECT_EQ(TestDatabase::kItemTag, m_db.get_object(ids[0])->get_container_tag());
    // The four tombstones fill the places from items - 4 to items - 1, so the sibling, formerly
    // last, is now directly in front of them.
    EXPECT_EQ(sibling, m_db.item_at(items - 5));
    EXPECT_EQ(OvDBObject::kNoId, top->get_parent_id());
    EXPECT_EQ(&m_db, top->get_database());
    EXPECT_FALSE(top->is_locked());

    // The children as member children in insertion order, each with its own.
    EXPECT_EQ(first, top->take_member_child());
    EXPECT_EQ(second, top->take_member_child());
    EXPECT_EQ(nullptr, top->take_member_child());
    EXPECT_EQ(grandchild, first->take_member_child());
    first->add_member_child(grandchild);
    // Taking a child detaches it, so the tree has to be put together again. The second goes back
    // before the first because the one added last is taken first.
    top->add_member_child(second);
    top->add_member_child(first);

    // Added back, the tree takes new ids and keeps its shape.
    const int nextId = m_db.get_next_id();
    ASSERT_EQ(OvErrC_ok,
              m_db.add_object(tree.release(), &m_db, TestDatabase::kItemTag, "", -1, ""));
    EXPECT_EQ(nextId, top->get_id());
    EXPECT_EQ(nextId + 1, first->get_id());
    EXPECT_EQ(nextId + 2, grandchild->get_id());
    // Ids are given depth first: with top at n, A gets n + 1, its child C gets n + 2 and B only n
    // + 3. When the nodes were added one by one, B came before C.
    EXPECT_EQ(nextId + 3, second->get_id());
    EXPECT_EQ(first, m_db.get_parent(grandchild->get_id()));
    EXPECT_EQ("C", grandchild->get_member_tag());
    EXPECT_EQ(2, top->child_count());
}

TEST_F(ObjectStore, RefusedRemovalsLeaveTheObjectInPlace)
{
    return_on_all();
    TestNode* node = add_node();
    TestNode* gone = add_node();
    TestNode* edited = add_node();
    ASSERT_TRUE(node && gone && edited);
    const int goneId = gone->get_id();
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(goneId, ""));
    // The edit locks the object for id 7. Removal asks for the lock with id -1, which is the id
    // that appears in the message expected below.
    ASSERT_EQ(OvErrC_ok, edited->begin_edit(7));
    OvDatabase unloaded;
    struct Case {
        const char* name;
        OvDatabase* db;
        int id;
        int code;
        std::string text;
    };
    // Id 0 exists but is the database object, and the id of a tombstone exists but its object has
    // gone. Both are refused in the same way as an id that was never used.
    const Case kCases[] = {
        {"not loaded", &unloaded, 1, OvErrC_DatabaseNotLoaded, "Database file  not loaded."},
        {"unknown", &m_db, 4711, OvErrC_ObjectIdNotFound,
         "Could not delete - Object ID 4711 not found."},
        {"database object", &m_db, 0, OvErrC_ObjectIdNotFound,
         "Could not delete - Object ID 0 not found."},
        {"tombstone", &m_db, goneId, OvErrC_ObjectIdNotFound,
         "Could not delete - Object ID " + std::to_string(goneId) + " not found."},
        {"locked", &m_db, edited->get_id(), OvErrC_ObjectLocked, "Could not lock for ID -1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_echo.str("");
        const int items = m_db.get_item_count();
        OvDBObject* removed = nullptr;
        const int rc = c.db->remove_object(c.id, &removed, false);
        EXPECT_EQ(c.code, OvErrDetails::value_code(rc));
        EXPECT_EQ(nullptr, removed);
        EXPECT_NE(std::string::npos, m_echo.str().find(c.text)) << m_echo.str();
        EXPECT_EQ(items, m_db.get_item_count());
    }
    EXPECT_EQ(edited, m_db.get_object(edited->get_id()));
    EXPECT_EQ(OvDBObject::kStateNormal, edited->get_state());
    EXPECT_EQ(node, m_db.get_object(node->get_id()));
}

// A subtree of four, as an account holds its records: top holds A and B, and A holds C.
class SubtreeFixture : public DatabaseFixture
{
protected:
    // The base fixture must be set up first, since it provides the loaded database that add_node
    // uses. If the assertion below fails, GoogleTest does not run the test body, so the tests need
    // not check these nodes again.
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        m_top = add_node();
        TestNode* a = add_node(m_top, "A");
        TestNode* b = add_node(m_top, "B");
        TestNode* c = add_node(a, "C");
        ASSERT_TRUE(m_top && a && b && c);
        // The tests rely on this order: index 1 is A, 2 is B and 3 is C.
        m_nodes = {m_top, a, b, c};
        m_top->add_variable(new OvVariable("Name", "Household", true));
    }

    // Every object still in place under its parent, none locked but the editor's, none
    // carrying anything, and nothing changed since the stamp.
    void expect_untouched(const TestNode* edited, OvUpdateStamp since)
    {
        for (TestNode* node : m_nodes) {
            SCOPED_TRACE(node->get_id());
            EXPECT_EQ(node, m_db.get_object(node->get_id()));
            EXPECT_EQ(OvDBObject::kStateNormal, node->get_state());
            // With a null argument no node matches, so every one of them must be unlocked.
            EXPECT_EQ(node == edited, node->is_locked());
            // This call would detach a child if there were one. Null shows that a refused removal
            // has not begun to move children out of their containers into the carried form.
            EXPECT_EQ(nullptr, node->take_member_child());
        }
        EXPECT_EQ(m_top, m_db.get_parent(m_nodes[1]->get_id()));
        EXPECT_EQ(m_nodes[1], m_db.get_parent(m_nodes[3]->get_id()));
        EXPECT_EQ(2, m_top->child_count());
        EXPECT_EQ(1, m_nodes[1]->child_count());
        EXPECT_EQ(1, m_db.item_count());
        EXPECT_EQ("Household", m_top->find_variable("Name", false)->get_value());
        EXPECT_FALSE(m_db.changed_since(since));
    }

    TestNode* m_top = nullptr;
    std::vector<TestNode*> m_nodes; // top, A, B, C
};

using SubtreeRemoval = SubtreeFixture;

// An object being edited anywhere in the subtree refuses the removal of the whole before
// anything goes; once its edit ends, the same removal succeeds.
TEST_F(SubtreeRemoval, ObjectBeingEditedAnywhereRefusesTheWholeAndNothingChanges)
{
    const char* const kNames[] = {"top", "A", "B", "C"};
    for (bool throwing : {false, true}) {
        if (!throwing)
            return_on_all();
        else
            m_error->set_action(OvErrAction_Throw, kSeverityError);
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            SCOPED_TRACE(std::string(kNames[i]) + (throwing ? ", thrown" : ", returned"));
            TestNode* edited = m_nodes[i];
            ASSERT_EQ(OvErrC_ok, edited->begin_edit(7));
            const int items = m_db.get_item_count();
            // The stamp is taken after the edit has begun, so that only the refused removal could
            // make the database look changed.
            const OvUpdateStamp since = OvUpdateCounter::get_main_counter(true);
            // Deleting and removing must refuse alike. Since neither changes anything, the second
            // can run on the same subtree without setting it up again.
            for (bool deleting : {false, true}) {
                SCOPED_TRACE(deleting ? "delete" : "remove");
                m_echo.str("");
                OvDBObject* removed = nullptr;
                int rc = OvErrC_ok;
                try {
                    rc = deleting ? m_db.delete_object(m_top->get_id(), "Delete node")
                                  : m_db.remove_object(m_top->get_id(), &removed, true);
                } catch (const OvErrDetails& e) {
                    EXPECT_TRUE(throwing);
                    rc = e.get_value();
                }
                EXPECT_EQ(OvErrC_ObjectLocked, OvErrDetails::value_code(rc));
                EXPECT_EQ(nullptr, removed);
                EXPECT_NE(std::string::npos, m_echo.str().find("Could not lock for ID -1"))
                    << m_echo.str();
                const std::string& trace = m_error->get_location();
                // The location gathers the sources the error passed through, so finding all three
                // shows that the lock failure was handed up from the lockable object to the
                // database and not raised afresh on the way.
                for (const char* source : {"ovlockable", "ovdbobject", "ovdatabase"})
                    EXPECT_NE(std::string::npos, trace.find(source)) << trace;
                EXPECT_EQ(items, m_db.get_item_count());
                expect_untouched(edited, since);
            }
            // Releases the lock so that on the next round one node alone is being edited;
            // otherwise an earlier lock would explain the refusal.
            ASSERT_EQ(OvErrC_ok, edited->cancel_edit());
        }
    }
    OvDBObject* removed = nullptr;
    ASSERT_EQ(OvErrC_ok, m_db.remove_object(m_top->get_id(), &removed, true));
    std::unique_ptr<OvDBObject> tree(removed);
    EXPECT_EQ(m_top, removed);
    for (TestNode* node : m_nodes) {
        EXPECT_FALSE(node->is_locked());
        EXPECT_EQ(OvDBObject::kStateDeleted, m_db.get_object(node->get_id())->get_state());
    }
}

// A stored class that cannot be copied, so that its edit cannot begin.
class UncopyableNode : public TestNode
{
public:
    static constexpr const char* kName = "UncopyableNode";
    // A virtual call made in a base constructor does not reach an override in a derived class, so
    // this class has to register itself from its own constructor.
    UncopyableNode() { register_class(); }
    void register_class() override { register_as(kName, &UncopyableNode::refuse); }
    // Serves as the create function registered for the class, so it has the same form as
    // OvDatabase::create_instance. It leaves the output pointer alone and only reports the error.
    static int refuse(OvObject**, const OvObject*)
    {
        return ov_err_error(OvErrC_Error, OV_HERE, "No copy of this node");
    }
};

TEST_F(SubtreeRemoval, EditThatCannotBeginGivesBackTheLocksTakenAndChangesNothing)
{
    // Placed beneath C at the bottom of the tree and added last, so that other nodes are already
    // locked when the copy for this one fails and their locks have to be given back.
    auto* last = new UncopyableNode;
    ASSERT_EQ(OvErrC_ok,
              m_db.add_object(last, m_nodes[3], TestNode::kChildTag, "D", OvDBObject::kNoId, ""));
    for (bool throwing : {false, true}) {
        SCOPED_TRACE(throwing ? "thrown" : "returned");
        if (!throwing)
            return_on_all();
        else
            m_error->set_action(OvErrAction_Throw, kSeverityError);
        const int items = m_db.get_item_count();
        const OvUpdateStamp since = OvUpdateCounter::get_main_counter(true);
        OvDBObject* removed = nullptr;
        int rc = OvErrC_ok;
        try {
            rc = m_db.remove_object(m_top->get_id(), &removed, true);
        } catch (const OvErrDetails& e) {
            EXPECT_TRUE(throwing);
            rc = e.get_value();
        }
        // The create function fails with OvErrC_Error, but the caller sees the code of the
        // duplication step, which reports a missing copy as a failed cast.
        EXPECT_EQ(OvErrC_DynamicCast, OvErrDetails::value_code(rc));
        EXPECT_NE(std::string::npos, m_echo.str().find("Could not duplicate this object."));
        EXPECT_EQ(nullptr, removed);
        EXPECT_EQ(items, m_db.get_item_count());
        EXPECT_EQ(last, m_db.get_object(last->get_id()));
        // This node is not in m_nodes, so expect_untouched does not cover it and its place and
        // lock are checked here.
        EXPECT_FALSE(last->is_locked());
        EXPECT_EQ(1, m_nodes[3]->child_count());
        expect_untouched(nullptr, since);
    }
}

// A stored class whose removal hook refuses.
class RefusingNode : public TestNode
{
public:
    int removed_from_database() override
    {
        return ov_err_error(OvErrC_Error, OV_HERE, "Refused removal");
    }
};

// The hook is told once the subtree is out: its refusal is reported, and the subtree has gone
// whole, unlocked, to the caller.
TEST_F(SubtreeRemoval, RefusingHookReportsAndTheSubtreeIsStillRemovedWhole)
{
    return_on_all();
    auto* refusing = new RefusingNode;
    ASSERT_EQ(OvErrC_ok, m_db.add_object(refusing, m_nodes[1], TestNode::kChildTag, "R",
                                         OvDBObject::kNoId, ""));
    // Gives the refusing node a child, so the refusal comes from the middle of the tree with
    // objects above, beside and below it.
    TestNode* below = add_node(refusing, "S");
    ASSERT_NE(nullptr, below);
    m_nodes.push_back(refusing);
    m_nodes.push_back(below);
    OvDBObject* removed = nullptr;
    const int rc = m_db.remove_object(m_top->get_id(), &removed, true);
    // The tree is taken over although the call reports an error: here a failing code does not mean
    // that nothing was removed, and a caller that ignored the pointer would leak the whole
    // subtree.
    std::unique_ptr<OvDBObject> tree(removed);
    EXPECT_EQ(OvErrC_Error, OvErrDetails::value_code(rc));
    EXPECT_NE(std::string::npos, m_echo.str().find("Refused removal"));
    ASSERT_EQ(m_top, removed);
    EXPECT_EQ(0, m_db.item_count());
    for (TestNode* node : m_nodes) {
        SCOPED_TRACE(node->get_id());
        EXPECT_FALSE(node->is_locked());
        EXPECT_EQ(OvDBObject::kStateDeleted, m_db.get_object(node->get_id())->get_state());
        EXPECT_EQ(OvDBObject::kNoId, node->get_parent_id());
    }
    // The tree as the caller has it: top carries A and B, A carries C and R, R carries S.
    EXPECT_EQ(m_nodes[1], m_top->take_member_child());
    EXPECT_EQ(m_nodes[2], m_top->take_member_child());
    // C comes before the refusing node because children are carried in the order in which they
    // were added to A.
    EXPECT_EQ(m_nodes[3], m_nodes[1]->take_member_child());
    EXPECT_EQ(refusing, m_nodes[1]->take_member_child());
    EXPECT_EQ(below, refusing->take_member_child());
    // Taken apart for the checks above; given back so that the tree frees them.
    refusing->add_member_child(below);
    // Pushed in reverse, the refusing node before C and below that B before A, so that the tree
    // has its former order again.
    m_nodes[1]->add_member_child(refusing);
    m_nodes[1]->add_member_child(m_nodes[3]);
    m_top->add_member_child(m_nodes[2]);
    m_top->add_member_child(m_nodes[1]);
}

TEST_F(ObjectStore, RemovalHookFailureLeavesTheTombstoneAndTheObjectWithTheCaller)
{
    for (bool throwing : {false, true}) {
        SCOPED_TRACE(throwing);
        if (!throwing)
            return_on_all();
        else
            m_error->set_action(OvErrAction_Throw, kSeverityError);
        auto* node = new RefusingNode;
        ASSERT_EQ(OvErrC_ok, m_db.add_object(node, &m_db, TestDatabase::kItemTag, "", -1, ""));
        // The id is kept because delete_object hands no object back, and the node is not to be
        // used after the call. The checks go by the id and find the tombstone there.
        const int id = node->get_id();
        const int items = m_db.get_item_count();
        int rc = OvErrC_ok;
        try {
            rc = m_db.delete_object(id, "");
        } catch (const OvErrDetails& e) {
            EXPECT_TRUE(throwing);
            rc = e.get_value();
        }
        EXPECT_EQ(OvErrC_Error, OvErrDetails::value_code(rc));
        // The count was taken after the add, and it holds because the tombstone replaces the node
        // even though the hook failed.
        EXPECT_EQ(items, m_db.get_item_count());
        ASSERT_NE(nullptr, m_db.get_object(id));
        EXPECT_EQ(OvDBObject::kStateDeleted, m_db.get_object(id)->get_state());
        EXPECT_EQ(0, m_db.item_count());
    }
}

TEST_F(ObjectStore, ObjectsRecordTheirOwnStructureChanges)
{
    TestNode* node = add_node();
    ASSERT_NE(nullptr, node);
    const OvUpdateStamp stamp = node->mark_updated();
    // An ordinary update raises the database's latest stamp but does not count as a change of
    // structure.
    EXPECT_NE(stamp, m_db.get_last_structure_change());
    EXPECT_EQ(stamp, m_db.get_last_update());
    // Records the stamp the object already has and makes no new one, which is why the same value
    // is expected afterwards.
    node->mark_structure_changed();
    EXPECT_EQ(stamp, m_db.get_last_structure_change());
    // Takes an object and not a stamp: the object's last update becomes the time of the structure
    // change.
    m_db.set_last_structure_change(m_default);
    EXPECT_EQ(m_default->get_last_update(), m_db.get_last_structure_change());
}

TEST_F(ObjectStore, DeletedIdsAreNeverHandedOutAgain)
{
    TestNode* node = add_node();
    ASSERT_NE(nullptr, add_node(node));
    const int id = node->get_id();
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(id, "Delete node"));
    EXPECT_EQ(OvDBObject::kStateDeleted, m_db.get_object(id)->get_state());
    EXPECT_EQ(0, m_db.item_count());
    TestNode* next = add_node();
    ASSERT_NE(nullptr, next);
    // The node had id n and its child n + 1, and both were deleted. The next id must lie beyond
    // the child's too, since the tombstones still occupy both.
    EXPECT_GT(next->get_id(), id + 1);
}

TEST_F(ObjectStore, DeleteQueryRefusesAnObjectThatIsNoQuery)
{
    return_on_all();
    TestNode* node = add_node();
    ASSERT_NE(nullptr, node);
    // The id exists but belongs to a node, so the call answers as if it were unknown and leaves
    // the node in place. Without the check on the kind, any object could be deleted this way.
    const int rc = m_db.delete_query(node->get_id());
    EXPECT_EQ(OvErrC_ObjectIdNotFound, OvErrDetails::value_code(rc));
    EXPECT_EQ(node, m_db.get_object(node->get_id()));
    EXPECT_EQ(OvDBObject::kStateNormal, node->get_state());
}

TEST_F(ObjectStore, DistinctValuesAreTrimmedUniqueAndInOrderOfFirstUse)
{
    // After trimming, the first, second and last values are all "a" and count once, and the empty
    // one is dropped, which leaves "a" and then "b".
    const char* const kValues[] = {" a", "a ", "", "b", "a"};
    for (const char* value : kValues) {
        TestNode* node = add_node();
        ASSERT_NE(nullptr, node);
        node->add_variable(new OvVariable("Payee", value, true));
    }
    TestNode* other = add_node();
    ASSERT_NE(nullptr, other);
    other->add_variable(new OvVariable("Other", "c", true));
    // The vector starts with an entry to show that the call replaces its contents and does not
    // append to them. The value "c" stays out because it belongs to a variable of another name.
    std::vector<std::string> values = {"stale"};
    ASSERT_EQ(OvErrC_ok, m_db.get_distinct_values("Payee", values));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), values);
}

} // namespace

} // namespace Orvalin

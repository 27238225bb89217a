/*
 * Checks how a database is saved to its file: what the file holds when it is opened again, and
 * what happens to the backups and other files beside it. Tests mostly make a file in a temporary
 * directory, open it, change the database, save, and then compare the directory or a fresh open
 * with what they expect. Failures are brought about by objects that read back differently, by a
 * hook that runs between the steps of a save, and by limits on what may be written. A crash is a
 * child process that ends inside the save, after which the parent opens what is left. The hook,
 * the static switches and the way errors are answered are shared by the whole process, so a test
 * that changes one puts it back before the next ordinary save.
 */
#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "overrdetails.h"
#include "ovfilewindow.h"
#include "ovtestchild.h"
#include "ovtestdatabase.h"
#include "ovtestdbrecord.h"
#include "ovtestdiskstep.h"
#include "ovtestentries.h"
#include "ovtestfiles.h"
#include "ovtestumask.h"
#include "ovvariable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Orvalin {

namespace {

// The severity expected in the value a failed save returns, and the level from which set_action is
// told to throw.
constexpr int kSeverityError = 3;
constexpr int kChildFailed = 3; // the child's own set-up failed: the test learns nothing

// A node whose block carries a member that reading never takes back, so that the copy read
// from a file differs from the one in memory.
class LossyNode : public TestNode
{
public:
    static constexpr const char* kName = "LossyNode";

    // While the TestNode part is being constructed, a virtual call cannot reach this class's
    // override, so each constructor makes the call itself. The defaulted assignment needs none, as
    // its target was registered when it was constructed.
    LossyNode() { register_class(); }
    LossyNode(const LossyNode& other) : TestNode(other), m_secret(other.m_secret)
    {
        register_class();
    }
    LossyNode& operator=(const LossyNode& other) = default;

    void register_class() override { register_as(kName, &LossyNode::create); }
    static int create(OvObject** out, const OvObject* from)
    {
        return ov_create_or_copy<LossyNode>(out, from, kName);
    }

    // Writes the secret ahead of TestNode's entries, but leaves it alone when reading. A node
    // written with 7 therefore comes back with the initial 0, which is the difference that the
    // check of the new file has to notice.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
    {
        OvSrlValue<int> secret(m_secret);
        if (!in && ov_err_is_error(serialise_value(nullptr, out, prefix, "secret", secret)))
            return ov_err_pass(OV_HERE, nullptr);
        return TestNode::serialise(in, out, prefix);
    }

    // Carried along by a copy in memory but not by a reading, so a copy made with the copy
    // constructor is no substitute for one read from a file.
    int m_secret = 0;
};

// As an initialiser at namespace level this registers the creator at program start, so a file that
// names the class can be read before the test has made an object of it.
const int kLossyNodeRegistered = OvObject::register_creator(LossyNode::kName, &LossyNode::create);

// A record compared whole, as the finance records are, that counts how often it is written and
// whose reading can be made faulty: taking its amount back shifted, or taking an entry it does
// not know, which it would otherwise keep and write again.
class ShiftedRecord : public TestRecord
{
public:
    static constexpr const char* kName = "ShiftedRecord";

    ShiftedRecord() { register_class(); }
    ShiftedRecord(const ShiftedRecord& other) : TestRecord(other) { register_class(); }
    ShiftedRecord& operator=(const ShiftedRecord& other) = default;
    // It stores nothing of its own.
    bool is_equal_complete() const override { return is_equal_complete_as(*this); }

    void register_class() override { register_as(kName, &ShiftedRecord::create); }
    static int create(OvObject** out, const OvObject* from)
    {
        return ov_create_or_copy<ShiftedRecord>(out, from, kName);
    }

    // The order matters in both directions. The unknown entry is taken before TestRecord reads, so
    // that it does not get there to be kept, and the shift is added afterwards, when the amount
    // has been read: with a shift of 1, a stored 7 comes back as 8.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
    {
        // Counts each call that has an output, whether that is the new file or a text made for a
        // comparison. That is how a test can tell that a record was written a second time.
        if (out)
            ++s_writes;
        // Receives the entry and is dropped with the call, so the value is gone without an error.
        std::string swallowed;
        if (in && s_swallow &&
            ov_err_is_error(serialise_string(in, nullptr, prefix, kUnknownTag, swallowed)))
            return ov_err_pass(OV_HERE, nullptr);
        const int rc = TestRecord::serialise(in, out, prefix);
        if (in)
            m_amount += s_shift;
        return rc;
    }

    // The tag of the entry that a test puts into the file by hand.
    static constexpr const char* kUnknownTag = "later";
    // These are static because the check of a save reads the record into an object of its own,
    // which the test never gets hold of. They act on all records in the process, so a test sets
    // them just around one save.
    static inline int s_writes = 0;
    static inline int s_shift = 0;
    static inline bool s_swallow = false;
};

const int kShiftedRecordRegistered =
    OvObject::register_creator(ShiftedRecord::kName, &ShiftedRecord::create);

// Adds the usual way of opening to the file fixture, from which the tests take m_file and path()
// for names, snapshot() for the directory's content, and m_echo and details() for the messages.
class DatabaseSave : public DatabaseFilesFixture
{
protected:
    // As the database manager window opens a file.
    int open_for_writing(OvDatabase& db, const std::string& file)
    {
        // The recovering opens in SaveCrash pass the same arguments except for the sixth, which is
        // true there and false here.
        return db.open_file(file, false, std::string(), true, true, false, std::string(), false);
    }
};

// One session makes an edit, a deletion and an addition with a child below it, so that the saved
// file has to reflect each kind of change. The second session then reads the file with a new
// database object.
TEST_F(DatabaseSave, SavedChangesReopenAndTheDatabaseIsNoLongerModified)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A", "B"}));
    // Declared outside the first session's block, since the texts are compared after that database
    // is gone.
    std::vector<std::string> texts;
    {
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
        EXPECT_FALSE(db.is_modified());
        OvDBObject* a = ov_test_find_named(db, "A");
        OvDBObject* b = ov_test_find_named(db, "B");
        ASSERT_TRUE(a && b);
        ASSERT_EQ(OvErrC_ok, a->set_variable("Name", "A edited", false));
        ASSERT_EQ(OvErrC_ok, db.commit("Edit A"));
        ASSERT_EQ(OvErrC_ok, db.delete_object(b->get_id(), "Delete B"));
        // An empty description leaves the addition uncommitted. The item below it is added the
        // same way, so the single commit further down takes in both objects and the item's name.
        TestNode* c = ov_test_add_named(db, "C", std::string());
        ASSERT_NE(nullptr, c);
        auto* item = new TestNode;
        ASSERT_EQ(OvErrC_ok, db.add_object(item, c, TestNode::kChildTag, "Item", OvDBObject::kNoId,
                                           std::string()));
        ASSERT_EQ(OvErrC_ok, item->set_variable("Name", "C item", false));
        ASSERT_EQ(OvErrC_ok, db.commit("Add C"));
        EXPECT_TRUE(db.is_modified());

        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        EXPECT_FALSE(db.is_modified());
        // Neither the new file nor the old one kept during the replacement may be left over once
        // the save has succeeded.
        EXPECT_FALSE(ov_file_exists(m_file + OvDB_NewSuffix));
        EXPECT_FALSE(ov_file_exists(m_file + OvDB_OldSuffix));
        texts = ov_test_live_texts(db);
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
    EXPECT_EQ((std::vector<std::string>{"A edited", "C", "C item"}), ov_test_node_names(db));
    EXPECT_EQ(texts, ov_test_live_texts(db));
    EXPECT_FALSE(db.is_modified());
    // Even an uncommitted addition counts as a modification.
    ASSERT_NE(nullptr, ov_test_add_named(db, "D", std::string()));
    EXPECT_TRUE(db.is_modified());
}

// A save that changes nothing keeps the change key, which what is kept for the database's
// objects is read for, however often it comes; every change before or after it moves the key.
TEST_F(DatabaseSave, SaveThatChangesNothingKeepsTheChangeKey)
{
    // The key is compared across two saves in a row, then around three changes that are each
    // followed by a save.
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
    ASSERT_NE(nullptr, ov_test_add_named(db, "B", "Add B"));
    const OvUpdateStamp committed = db.get_change_key();
    // The first round has the addition of B to write, the second has nothing new. Neither may move
    // the key.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        EXPECT_EQ(committed, db.get_change_key());
        EXPECT_FALSE(db.is_modified());
    }
    // The rows build on one another: undo takes back the addition of B, redo brings it back, and
    // only then comes a new object. In another order there would be nothing to undo or redo.
    const struct {
        const char* what;
        std::function<int()> change;
    } changes[] = {
        {"undo", [&db] { return db.undo(); }},
        {"redo", [&db] { return db.redo(); }},
        {"new object", [&db] { return ov_test_add_named(db, "C", "Add C") ? OvErrC_ok : 1; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        const OvUpdateStamp saved = db.get_change_key();
        ASSERT_EQ(OvErrC_ok, c.change()) << m_echo.str();
        EXPECT_NE(saved, db.get_change_key());
        EXPECT_TRUE(db.is_modified());
        // The key after the change is taken before the save, so the last two checks say both that
        // the save kept it and that it did not fall back to the one of the previous save.
        const OvUpdateStamp changed = db.get_change_key();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        EXPECT_NE(saved, db.get_change_key());
        EXPECT_EQ(changed, db.get_change_key());
    }
}

// The base copy appears with the first save, not with the open, and close removes it. A second
// save must leave it alone: if it were taken anew, it would hold Bread, which the file had only
// after the first save.
TEST_F(DatabaseSave, FirstSaveOfAnOpenedFileKeepsItAsOpenedInTheBaseCopy)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    const std::string opened = ov_test_read_file(m_file);
    const std::string base = m_file + OvDB_BaseSuffix;
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
    EXPECT_FALSE(ov_file_exists(base));
    for (const char* name : {"Bread", "Cheese"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(nullptr, ov_test_add_named(db, name, std::string("Add ") + name));
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        EXPECT_EQ(opened, ov_test_read_file(base));
        EXPECT_NE(std::string::npos, ov_test_read_file(m_file).find(name));
    }
    ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    EXPECT_FALSE(ov_file_exists(base));
}

TEST_F(DatabaseSave, RefusesReadOnlyAndUnloadedDatabases)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    // Taken before the read-only open, so the comparisons below also show that this open left
    // nothing in the directory.
    const auto before = snapshot();
    TestDatabase readOnly;
    ASSERT_EQ(OvErrC_ok, readOnly.open_read_only(m_file, false, false, std::string(), false))
        << m_echo.str();
    TestDatabase unloaded;
    struct Case {
        const char* name;
        // A reference, as the case is to save the very database that was set up above.
        OvDatabase& db;
        int code;
        std::string text;
    };
    // The texts are compared whole, including the two spaces in the second one.
    const Case cases[] = {
        {"read-only", readOnly, OvErrC_DatabaseReadOnly, "This database was opened read-only."},
        {"unloaded", unloaded, OvErrC_DatabaseNotLoaded, "Database file  not loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int rc = c.db.save();
        // The returned value carries both a severity and a code, which are taken out separately.
        EXPECT_EQ(kSeverityError, OvErrDetails::value_severity(rc));
        EXPECT_EQ(c.code, OvErrDetails::value_code(rc));
        EXPECT_EQ(c.text, details());
        EXPECT_EQ(before, snapshot());
    }
}

// No file is made in this test, so the directory is empty from the start and any file found after
// the save would have come from it.
TEST_F(DatabaseSave, UnnamedDatabaseSavesWithoutWritingAFile)
{
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db));
    ASSERT_EQ(OvErrC_ok, db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
    ASSERT_NE(nullptr, ov_test_add_named(db, "A", "Add A"));
    EXPECT_EQ(OvErrC_ok, db.save()) << m_echo.str();
    EXPECT_TRUE(snapshot().empty());
}

// The save fails at its first write to disk. The same database must then still count as modified
// and be able to save once the obstacle is gone, so that the failure costs the user nothing.
TEST_F(DatabaseSave, NewFileThatCannotBeCreatedFailsTheSaveAndKeepsTheFile)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    const std::string opened = ov_test_read_file(m_file);
    const std::string newFile = m_file + OvDB_NewSuffix;
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
    ASSERT_NE(nullptr, ov_test_add_named(db, "Bread", "Add Bread"));
    // A directory in its place refuses the file, also for root.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(newFile)));

    const int rc = db.save();
    EXPECT_TRUE(ov_err_is_error(rc));
    EXPECT_EQ(OvErrC_FileCreate, OvErrDetails::value_code(rc)) << m_echo.str();
    // A position of 0 means that the message starts with this text. What follows the bracket is
    // the system's own reason and is not compared.
    EXPECT_EQ(0u, details().find("Could not create the file " + newFile + " (")) << details();
    EXPECT_EQ(opened, ov_test_read_file(m_file));
    EXPECT_FALSE(ov_file_exists(m_file + OvDB_OldSuffix));
    EXPECT_TRUE(db.is_modified());

    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(newFile)));
    ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
    EXPECT_NE(std::string::npos, ov_test_read_file(m_file).find("Bread"));
}

TEST_F(DatabaseSave, FileAndItsSideFilesAreNoMoreOpenThanTheUmaskAllows)
{
    // With mask 077 the files must have mode 0666 & ~077 = 0600, with 022 they must have 0644.
    for (const mode_t mask : {mode_t(077), mode_t(022)}) {
        SCOPED_TRACE(mask);
        // Set before the file is made, so that the database file too is created under this mask.
        const OvScopedUmask scoped(mask);
        // The number in the name is decimal: 077 gives umask63.ovf and 022 gives umask18.ovf.
        const std::string file = path("umask" + std::to_string(mask) + ".ovf");
        ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, file)) << m_echo.str();
        // One backup is enough to have a .bk0 whose mode can be checked.
        db.set_backup_count(1);
        ASSERT_NE(nullptr, ov_test_add_named(db, "Bread", "Add Bread"));
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        // Looked at before the close, which removes the base copy.
        for (const char* suffix :
             {"", OvDB_PartialSuffix, OvDB_IndexSuffix, OvDB_BaseSuffix, ".bk0"}) {
            SCOPED_TRACE(suffix);
            EXPECT_EQ(0666u & ~mask, ov_test_mode_of(file + suffix));
        }
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
}

// A save puts a newly created file in the place of the old one, so the mode has to be carried
// over.
TEST_F(DatabaseSave, SavedFileKeepsItsMode)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    ASSERT_EQ(0, ::chmod(m_file.c_str(), 0600));
    // With no umask a new file could be as open as 0666. A 0600 after the save can then come only
    // from the file that was replaced, not from the mask.
    const OvScopedUmask scoped(0);
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
    ASSERT_NE(nullptr, ov_test_add_named(db, "Bread", "Add Bread"));
    ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
    EXPECT_EQ(0600u, ov_test_mode_of(m_file));
    ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
}

// Under umask 022, a file made private by hand (or readable by its group only) keeps every side
// file as private as itself: the journal and index of the next session, its lock, the base copy
// and the backups, also those an earlier session left more open.
TEST_F(DatabaseSave, SideFilesAreNoMoreOpenThanTheFileMadePrivateByHand)
{
    const OvScopedUmask scoped(022);
    // The numbers in the file names are decimal again: 0600 is 384 and 0640 is 416.
    for (const mode_t fileMode : {mode_t(0600), mode_t(0640)}) {
        SCOPED_TRACE(fileMode);
        const std::string file = path("private" + std::to_string(fileMode) + ".ovf");
        ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
        {
            TestDatabase db;
            ASSERT_EQ(OvErrC_ok, open_for_writing(db, file)) << m_echo.str();
            db.set_backup_count(3);
            // The session ends with a backup made while the file was still 0644, which the later
            // session will move along.
            for (const char* name : {"B", "C"}) {
                ASSERT_NE(nullptr, ov_test_add_named(db, name, std::string("Add ") + name));
                ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
            }
            ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        }
        // A session that ended without closing left its journal and index as open as the umask.
        ASSERT_EQ(kTestChildStopped, ov_test_run_child([&] {
                      // The child leaves by _exit, which runs no destructor, so the database is
                      // never closed and its files stay on disk. An exit value of 1 means its
                      // set-up failed and stops the test at the assertion.
                      TestDatabase db;
                      if (ov_err_is_error(open_for_writing(db, file)) ||
                          !ov_test_add_named(db, "D", "Add D"))
                          ::_exit(1);
                      ::_exit(kTestChildStopped);
                  }));
        // Makes sure that these files really are more open than the mode set next. Were they
        // private already, the checks further down would pass without the database having done
        // anything.
        for (const char* suffix : {"", OvDB_PartialSuffix, OvDB_IndexSuffix, ".bk0"})
            ASSERT_EQ(0644u, ov_test_mode_of(file + suffix)) << suffix;
        // Changes the database file alone; the files beside it keep their 0644 until the next
        // session.
        ASSERT_EQ(0, ::chmod(file.c_str(), fileMode));

        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, file)) << m_echo.str();
        db.set_backup_count(3);
        ASSERT_NE(nullptr, ov_test_add_named(db, "E", "Add E"));
        // The open and the first commit must already have made these private. The lock is looked
        // at here, while the database is open.
        for (const char* suffix : {OvDB_LockSuffix, OvDB_PartialSuffix, OvDB_IndexSuffix}) {
            SCOPED_TRACE(suffix);
            EXPECT_EQ(fileMode, ov_test_mode_of(file + suffix));
        }
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        // After the rotation .bk0 is the file as opened, and .bk1 is the former .bk0, which was
        // 0644 before and has to be narrowed as it moves.
        for (const char* suffix :
             {"", OvDB_BaseSuffix, OvDB_PartialSuffix, OvDB_IndexSuffix, ".bk0", ".bk1"}) {
            SCOPED_TRACE(suffix);
            EXPECT_EQ(fileMode, ov_test_mode_of(file + suffix));
        }
        // D was committed by the child but never saved, so finding it here shows that its journal
        // was taken in when the file was opened, whatever was done to the modes.
        EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D", "E"}), ov_test_node_names(db));
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
}

// A save through a symbolic link replaces the link's target, and every side file is the
// target's, beside it: the link is the user's name for the file and stays one.
TEST_F(DatabaseSave, LinkStaysALinkToTheSavedDataWithTheSideFilesBesideItsTarget)
{
    // The data lives in a folder of its own, so files put beside the link and files put beside the
    // target can be told apart.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("data"));
    const std::string target = path("data/real.ovf");
    ASSERT_NO_FATAL_FAILURE(make_file(target, {"A"}));
    const std::string opened = ov_test_read_file(target);
    const std::string linkText = "data/real.ovf";
    ASSERT_EQ(0, ::symlink(linkText.c_str(), m_file.c_str()));
    // lstat looks at the link itself where stat would follow it. readlink writes no terminating
    // zero, so the buffer starts zeroed and its last byte is never offered.
    const auto isLinkToTarget = [&]() {
        char text[256] = {};
        struct stat info = {};
        return ::lstat(m_file.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
               ::readlink(m_file.c_str(), text, sizeof text - 1) > 0 && linkText == text;
    };
    const auto dataFiles = [&]() {
        return QDir(QString::fromStdString(path("data"))).entryList(QDir::Files | QDir::Hidden);
    };

    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
    // The database goes on reporting the name the user gave, although it works on the target.
    EXPECT_EQ(m_file, db.get_complete_file());
    db.set_backup_count(2);
    for (const char* name : {"Bread", "Cheese"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(nullptr, ov_test_add_named(db, name, std::string("Add ") + name));
        EXPECT_TRUE(ov_file_exists(target + OvDB_PartialSuffix));
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        EXPECT_TRUE(isLinkToTarget());
        EXPECT_NE(std::string::npos, ov_test_read_file(m_file).find(name));
        // The second save must leave both copies as they are; taken again, they would hold Bread.
        EXPECT_EQ(opened, ov_test_read_file(target + ".bk0"));
        EXPECT_EQ(opened, ov_test_read_file(target + OvDB_BaseSuffix));
        // The data folder is not counted by snapshot().
        EXPECT_EQ(1u, snapshot().size()); // beside the link there is the link alone
    }
    ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    EXPECT_TRUE(isLinkToTarget());
    // Two backups are allowed, but the session rotated once, so there is just the one. The
    // journal, index, lock and base copy went with the close.
    EXPECT_EQ((QStringList{"real.ovf", "real.ovf.bk0"}), dataFiles());

    TestDatabase again;
    // Opened by its own name this time, to show that the saved data is in the target.
    ASSERT_EQ(OvErrC_ok, open_for_writing(again, target)) << m_echo.str();
    EXPECT_EQ((std::vector<std::string>{"A", "Bread", "Cheese"}), ov_test_node_names(again));
    ASSERT_EQ(OvErrC_ok, again.close()) << m_echo.str();
}

// --- Backups ---------------------------------------------------------------------------------

const char* const kOpened = "<the file as opened>";

std::string backup_text(int number)
{
    return "backup " + std::to_string(number);
}

// One row of the rotation table. The backups in the before list are written ahead of the open,
// each with its own number as text, so that the after list can say which one ended up where.
struct BackupCase {
    const char* name;
    // Set after the open, and so in force at the first save.
    int count;
    std::vector<int> before;                        // the backups already there
    std::vector<std::pair<int, std::string>> after; // every backup, by number, after a save
};

using SaveBackups = DatabaseSave;

// With a count of N the numbers 0 to N-1 are in use. The first save after an open moves each
// backup up by one, puts the file as it was opened at .bk0 and drops what no longer fits.
TEST_F(SaveBackups, RotateAtTheFirstSaveAndAreLeftAloneByLaterSaves)
{
    // Taking count 2 with backups 0 and 1: the old .bk1 goes, the old .bk0 becomes .bk1, and the
    // opened file becomes .bk0. A count of 0 is different from lowering to 1: it makes no backup
    // and also deletes none.
    const BackupCase cases[] = {
        {"count 2", 2, {0}, {{0, kOpened}, {1, backup_text(0)}}},
        {"count 2 drops the oldest", 2, {0, 1}, {{0, kOpened}, {1, backup_text(0)}}},
        {"count 3", 3, {0, 1, 2}, {{0, kOpened}, {1, backup_text(0)}, {2, backup_text(1)}}},
        {"count 1", 1, {0}, {{0, kOpened}}},
        {"count 0", 0, {}, {}},
        {"count 0 keeps what is there", 0, {0, 1}, {{0, backup_text(0)}, {1, backup_text(1)}}},
        {"lowered count", 2, {0, 1, 2, 3}, {{0, kOpened}, {1, backup_text(0)}}},
        {"lowered to 1", 1, {0, 1, 2}, {{0, kOpened}}},
    };
    for (const BackupCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".ovf");
        ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
        const std::string opened = ov_test_read_file(file);
        for (int number : c.before)
            ov_test_write_file(file + ".bk" + std::to_string(number), backup_text(number));
        const std::string backupPrefix = ov_file_name(file) + ".bk";
        // Collects every backup of this file by number. The opened file's text is swapped for a
        // short word, which keeps the failure output readable. The snapshot is ordered by name,
        // which for one-digit numbers is the order of the expected lists.
        const auto backups = [&]() {
            std::vector<std::pair<int, std::string>> found;
            for (const auto& [name, text] : snapshot())
                if (name.compare(0, backupPrefix.size(), backupPrefix) == 0)
                    found.emplace_back(std::stoi(name.substr(backupPrefix.size())),
                                       text == opened ? kOpened : text);
            return found;
        };

        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, file)) << m_echo.str();
        db.set_backup_count(c.count);
        // The second save is the one that must not rotate: if it did, .bk0 would hold the text
        // with Bread and the opened file would have moved to .bk1.
        for (const char* name : {"Bread", "Cheese"}) {
            SCOPED_TRACE(name);
            ASSERT_NE(nullptr, ov_test_add_named(db, name, std::string("Add ") + name));
            ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
            EXPECT_EQ(c.after, backups());
            EXPECT_FALSE(ov_file_exists(file + OvDB_OldSuffix));
            EXPECT_NE(std::string::npos, ov_test_read_file(file).find(name));
        }
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        // Closing tidies up other files but must not touch the backups.
        EXPECT_EQ(c.after, backups());
    }
}

// That a rotation has been done belongs to the opened file, not to the database object. Using one
// object for two files would show it if the note from the first were still in force for the
// second.
TEST_F(SaveBackups, RotateAgainForTheNextFileOpenedIntoTheSameDatabase)
{
    TestDatabase db;
    for (const char* name : {"a.ovf", "b.ovf"}) {
        SCOPED_TRACE(name);
        const std::string file = path(name);
        ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
        const std::string opened = ov_test_read_file(file);
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, file)) << m_echo.str();
        db.set_backup_count(2);
        // Nothing was changed since the open, and the backup is taken all the same.
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        EXPECT_EQ(opened, ov_test_read_file(file + ".bk0"));
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
}

// Lowering the count deletes files, so it matters which names it takes for backups. With a count
// of 2, the numbers 2 to 4 go, while names that only resemble a backup stay.
TEST_F(SaveBackups, LoweredCountRemovesOnlyTheNumberedBackupsAboveIt)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    const std::string opened = ov_test_read_file(m_file);
    const std::string name = ov_file_name(m_file);
    for (int number = 0; number < 5; ++number)
        ov_test_write_file(m_file + ".bk" + std::to_string(number), backup_text(number));
    // No rotation gives these names, and another file's backups are that file's.
    const std::vector<std::string> others = {name + ".bk07", name + ".bkx", name + ".bk3.txt",
                                             "b.ovf.bk4"};
    // Each holds its own name as text, so one that was moved to another name would be noticed as
    // well as one that was deleted.
    for (const std::string& other : others)
        ov_test_write_file(path(other), other);
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
    db.set_backup_count(2);
    ASSERT_NE(nullptr, ov_test_add_named(db, "Bread", "Add Bread"));
    ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();

    // Compared with the whole directory, so anything else left after the close would fail the test
    // too.
    std::map<std::string, std::string> expected = {{name, ov_test_read_file(m_file)},
                                                   {name + ".bk0", opened},
                                                   {name + ".bk1", backup_text(0)}};
    for (const std::string& other : others)
        expected[other] = other;
    EXPECT_EQ(expected, snapshot());
}

constexpr uid_t kNobody = 65534; // a user no test runs as

// What an entry is, as a test reads it back: a regular file's text (with its owner and links
// where they are not the user's one), or what else it is and, for a link, where it points.
std::string entry_as_read(const std::string& file)
{
    // lstat does not follow a link, so a link is reported as one whatever it points to.
    struct stat info = {};
    if (::lstat(file.c_str(), &info) != 0)
        return "none";
    if (S_ISLNK(info.st_mode)) {
        // readlink returns a length and adds no terminating zero, or gives -1 on failure. Taking
        // at least 0 turns a failure into an empty target instead of a huge length.
        char target[4096] = {};
        return "link to " +
               std::string(target,
                           std::max<ssize_t>(0, ::readlink(file.c_str(), target, sizeof target)));
    }
    if (!S_ISREG(info.st_mode))
        return ov_file_not_regular(info);
    std::string text = ov_test_read_file(file);
    if (info.st_uid != ::geteuid())
        text += " (uid " + std::to_string(info.st_uid) + ")";
    if (info.st_nlink != 1)
        text += " (" + std::to_string(info.st_nlink) + " links)";
    return text;
}

// Put at a backup's name while the file is open: a rotation that moved it along would put it in
// the place of a real backup, or where the next open refuses it, and its last rename would end
// it. What the open would refuse there, or what has another name, goes aside whole.
TEST_F(SaveBackups, WhatWasPutAtABackupsNameIsSetAsideAndTheNextOpenWorks)
{
    // Keeps the files written here closed to writing by others, so that just the kind that is
    // opened by chmod is refused for that reason.
    const OvScopedUmask scoped(022);
    const std::string other = path("other.txt");
    ov_test_write_file(other, "other");
    // Tries on a spare file whether this process may give files away, which normally needs root.
    // If not, the kind that belongs to another user is left out.
    const std::string probe = path("probe");
    ov_test_write_file(probe, "");
    const bool chowned = ::chown(probe.c_str(), kNobody, kNobody) == 0;
    // One sort of entry to be found at a backup's name, with how to put it there and how it reads
    // when it has been set aside untouched.
    struct Kind {
        const char* name;
        std::function<bool(const std::string&)> plant;
        std::string read; // as entry_as_read reads it
        bool moved;       // taken as a backup of the user's own
    };
    const std::vector<Kind> kKinds = {
        {"a pipe", [](const std::string& at) { return ov_test_make_entry(OvTestEntry::Pipe, at); },
         "is a named pipe", false},
        {"a folder",
         [](const std::string& at) { return ov_test_make_entry(OvTestEntry::Folder, at); },
         "is a folder", false},
        {"a link", [&](const std::string& at) { return ::symlink(other.c_str(), at.c_str()) == 0; },
         "link to " + other, false},
        {"a hard link",
         [&](const std::string& at) { return ::link(other.c_str(), at.c_str()) == 0; },
         "other (2 links)", false},
        {"a file others may write",
         [](const std::string& at) {
             ov_test_write_file(at, "open");
             return ::chmod(at.c_str(), 0666) == 0;
         },
         "open", false},
        {"another user's file",
         [](const std::string& at) {
             ov_test_write_file(at, "theirs");
             return ::chown(at.c_str(), kNobody, kNobody) == 0;
         },
         "theirs (uid 65534)", false},
        {"a file of the user's own",
         [](const std::string& at) {
             ov_test_write_file(at, "mine");
             return true;
         },
         "mine", true},
    };
    // Which backup is exchanged, and how many are kept.
    struct Slot {
        int count;
        int planted; // the backup's number
    };
    // At 0 of 2 the entry would be moved on to .bk1. At 1 of 2 and at 0 of 1 it holds the highest
    // number kept, so the rotation would replace it.
    for (const Slot& slot : {Slot{2, 0}, Slot{2, 1}, Slot{1, 0}}) {
        for (const Kind& kind : kKinds) {
            const std::string name = std::string(kind.name) + " at " +
                                     std::to_string(slot.planted) + " of " +
                                     std::to_string(slot.count);
            SCOPED_TRACE(name);
            if (std::string(kind.name) == "another user's file" && !chowned)
                continue; // a file cannot be given to another user here (not root)
            const std::string file = path(name + ".ovf");
            ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
            const std::string opened = ov_test_read_file(file);
            const auto backup = [&](int n) { return file + ".bk" + std::to_string(n); };
            // Real backups are there for the open to accept. The entry takes the place of one of
            // them only afterwards, as the open would deal with it first otherwise.
            for (int n = 0; n < 2; ++n)
                ov_test_write_file(backup(n), backup_text(n));
            {
                TestDatabase db;
                ASSERT_EQ(OvErrC_ok, open_for_writing(db, file)) << m_echo.str();
                db.set_backup_count(slot.count);
                ASSERT_NE(nullptr, ov_test_add_named(db, "Bread", "Add Bread"));
                const std::string planted = backup(slot.planted);
                ASSERT_EQ(0, ::unlink(planted.c_str()));
                ASSERT_TRUE(kind.plant(planted));
                ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
                ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
            }
            // The backups as the rotation leaves them, and what was put there set aside whole.
            std::map<std::string, std::string> expected = {{backup(0), opened}};
            // With 0 exchanged, an entry set aside leaves nothing to move up, so the real .bk1
            // stays; the user's own file moves up and replaces it. With 1 exchanged, the real .bk0
            // becomes .bk1 whichever kind it was. With a count of 1 there is no .bk1 at all.
            if (slot.count == 2)
                expected[backup(1)] = kind.moved && slot.planted == 0
                                          ? kind.read
                                          : backup_text(slot.planted == 0 ? 1 : 0);
            if (!kind.moved)
                expected[backup(slot.planted) + ".ignored-1"] = kind.read;
            std::map<std::string, std::string> found;
            // .bk2 is never expected; it is looked for to catch a rotation that went one too far.
            for (const std::string& entry : {backup(0), backup(1), backup(2),
                                             backup(0) + ".ignored-1", backup(1) + ".ignored-1"})
                if (entry_as_read(entry) != "none")
                    found[entry] = entry_as_read(entry);
            EXPECT_EQ(expected, found);
            // A link or hard link leads to this file, so writing through the planted name would
            // have changed it.
            EXPECT_EQ("other", ov_test_read_file(other));

            // The open must accept what the rotation left at the backups' names, and find the
            // saved change.
            TestDatabase again;
            ASSERT_EQ(OvErrC_ok, open_for_writing(again, file)) << m_echo.str();
            EXPECT_EQ((std::vector<std::string>{"A", "Bread"}), ov_test_node_names(again));
            ASSERT_EQ(OvErrC_ok, again.close()) << m_echo.str();
            // A hard link set aside stays a name of the other file.
            for (const auto& entry : found)
                ov_test_remove_entry(entry.first);
        }
    }
}

// The limits 0 and 99 are applied on two separate ways in: the setter, and the value read from a
// file, which may have been edited by hand.
TEST_F(SaveBackups, CountIsClampedWhenSetAndWhenRead)
{
    TestDatabase db;
    const std::pair<int, int> setAndKept[] = {{5, 5}, {150, 99}, {-3, 0}, {99, 99}};
    for (const auto& [set, kept] : setAndKept) {
        SCOPED_TRACE(set);
        db.set_backup_count(set);
        EXPECT_EQ(kept, db.get_backup_count());
    }

    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    {
        TestDatabase saving;
        ASSERT_EQ(OvErrC_ok, open_for_writing(saving, m_file)) << m_echo.str();
        saving.set_backup_count(3);
        ASSERT_EQ(OvErrC_ok, saving.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, saving.close()) << m_echo.str();
    }
    // The count is stored in the database file as a line of its own. The test checks that the line
    // is there before it exchanges the number.
    const std::string stored = ov_test_read_file(m_file);
    const std::string line = "\n!BackupCount!3\n";
    const size_t at = stored.find(line);
    ASSERT_NE(std::string::npos, at) << stored;
    for (const char* value : {"500", "100000"}) {
        SCOPED_TRACE(value);
        // A fresh copy each time, as replace changes the string and the position found holds only
        // for the stored text.
        std::string text = stored;
        ov_test_write_file(
            m_file, text.replace(at, line.size(), "\n!BackupCount!" + std::string(value) + "\n"));
        TestDatabase reading;
        ASSERT_EQ(OvErrC_ok, open_for_writing(reading, m_file)) << m_echo.str();
        EXPECT_EQ(99, reading.get_backup_count());
        ASSERT_EQ(OvErrC_ok, reading.close()) << m_echo.str();
    }
}

// --- Verification ----------------------------------------------------------------------------

using SaveVerify = DatabaseSave;

// The definition's text must come back exactly as it was written, error included, so that the user
// can correct it.
TEST_F(SaveVerify, DefinitionWithAnErrorDoesNotStopTheSave)
{
    // Each is a message for the user when the specifications are resolved, not an error.
    const char* const texts[] = {"inherits Nope;", "\n$[Part] = ${Nope}[];"};
    // The texts contain characters that do not suit a file name, so the cases are numbered.
    int caseNumber = 0;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::string file = path("spec" + std::to_string(++caseNumber) + ".ovf");
        ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, file)) << m_echo.str();
        auto* spec = new OvObjectSpec("Broken");
        spec->set_text(text);
        ASSERT_EQ(OvErrC_ok, db.add_object_spec(spec)) << m_echo.str();
        ASSERT_NE(nullptr, ov_test_add_named(db, "B", "Add B"));

        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        EXPECT_FALSE(db.is_modified());
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
        TestDatabase reopened;
        ASSERT_EQ(OvErrC_ok, open_for_writing(reopened, file)) << m_echo.str();
        EXPECT_EQ((std::vector<std::string>{"A", "B"}), ov_test_node_names(reopened));
        const OvObjectSpec* read = reopened.find_object_spec("Broken");
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(text, read->get_text());
    }
}

// The text goes to the new file a piece at a time: one far larger than a piece, and pieces
// that end inside a line, save and reopen as they were.
TEST_F(DatabaseSave, TextOfManyPiecesSavesAndReopens)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    std::vector<std::string> texts;
    {
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
        // The first name is 3 MiB long. The other two differ by one byte, so that what follows
        // them falls differently on the ends of the pieces.
        for (const size_t length : {size_t(3) << 20, size_t(700000), size_t(700001)}) {
            TestNode* node = ov_test_add_named(db, std::string(length, 'n'), "Add");
            ASSERT_NE(nullptr, node) << m_echo.str();
        }
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        texts = ov_test_live_texts(db);
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
    EXPECT_EQ(texts, ov_test_live_texts(db));
    // The three long names and A.
    EXPECT_EQ(4u, ov_test_node_names(db).size());
}

// The new file is read back before it replaces the old one. A node that does not read back as it
// was written has to stop the save at that point, and the session must be able to go on and save
// once the node is deleted.
TEST_F(SaveVerify, MismatchFailsTheSaveAndLeavesThePreviousFile)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
    auto* lossy = new LossyNode;
    lossy->m_secret = 7;
    ASSERT_EQ(lossy, ov_test_add_named(db, "Lossy", "Add Lossy", lossy)) << m_echo.str();
    const int lossyId = lossy->get_id();
    // Taken after the commit, so the journal already holds the new node when the files are
    // compared.
    const auto before = snapshot();

    const int rc = db.save();
    EXPECT_EQ(kSeverityError, OvErrDetails::value_severity(rc));
    EXPECT_EQ(OvErrC_CorruptDatabase, OvErrDetails::value_code(rc));
    const std::string echo = m_echo.str();
    // The message shows the object as it is in memory and as it was loaded, under separate
    // headings.
    EXPECT_NE(std::string::npos,
              echo.find("Objects ID " + std::to_string(lossyId) + " do not match.\n--Original\n"))
        << echo;
    EXPECT_NE(std::string::npos, echo.find("--Loaded\n")) << echo;
    // The file, its journal and index are as they were, and no base copy or backup was taken.
    EXPECT_EQ(before, snapshot());
    EXPECT_TRUE(db.is_modified());

    ASSERT_EQ(OvErrC_ok, db.delete_object(lossyId, "Delete Lossy"));
    ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    TestDatabase reopened;
    ASSERT_EQ(OvErrC_ok, open_for_writing(reopened, m_file)) << m_echo.str();
    EXPECT_EQ(std::vector<std::string>{"A"}, ov_test_node_names(reopened));
}

// A record whose comparison covers all it stores is compared with what the file reads back as
// it is: only the new file writes it. Read back otherwise, in a member or in an entry it keeps
// from a later version's file, it still fails the save.
TEST_F(SaveVerify, ARecordComparedWholeIsWrittenOnceAndMustReadBackEqual)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    int id = OvDBObject::kNoId;
    {
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
        auto* record = new ShiftedRecord;
        record->m_amount = 7;
        ASSERT_EQ(OvErrC_ok, db.add_object(record, &db, TestDatabase::kItemTag, std::string(),
                                           OvDBObject::kNoId, "Add record"))
            << m_echo.str();
        id = record->get_id();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    // An entry of a later version, which the record keeps and writes again.
    std::string text = ov_test_read_file(m_file);
    const size_t amount = text.find("\n!amt!7\n");
    ASSERT_NE(std::string::npos, amount);
    // One past the position found, which is the line break before the amount: the new entry
    // becomes a line of its own just ahead of it.
    text.insert(amount + 1, "!" + std::string(ShiftedRecord::kUnknownTag) + "!kept\n");
    ov_test_write_file(m_file, text);

    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
    OvDBObject* record = db.get_object(id);
    // Shows that the registered creator made the object. A plain TestRecord would ignore the
    // switches and the counter, and the cases below would mean nothing.
    ASSERT_NE(nullptr, dynamic_cast<ShiftedRecord*>(record));
    struct Case {
        const char* what;
        int shift;
        bool swallow;
        int writes;
        bool saved;
    };
    // A record equal to its read-back needs only the write to the new file. One that differs is
    // written once more, which makes 2, and its save fails: with the shift, 7 in memory meets 8
    // from the file.
    const Case cases[] = {
        {"read back equal", 0, false, 1, true},
        {"amount read back shifted", 1, false, 2, false},
        {"kept entry not read back", 0, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case a change of its own to save.
        ASSERT_EQ(OvErrC_ok, record->set_variable("Name", c.what, false));
        ASSERT_EQ(OvErrC_ok, db.commit("Rename"));
        ShiftedRecord::s_shift = c.shift;
        ShiftedRecord::s_swallow = c.swallow;
        // Cleared after the commit, so that the count covers the save alone.
        ShiftedRecord::s_writes = 0;
        m_echo.str("");
        const int rc = db.save();
        // Put back before anything is checked, so that no later reading is affected.
        ShiftedRecord::s_shift = 0;
        ShiftedRecord::s_swallow = false;
        EXPECT_EQ(c.writes, ShiftedRecord::s_writes);
        EXPECT_EQ(c.saved, !ov_err_is_error(rc)) << m_echo.str();
        const bool told = m_echo.str().find("Objects ID " + std::to_string(id) +
                                            " do not match.") != std::string::npos;
        EXPECT_EQ(!c.saved, told) << m_echo.str();
    }
    // Saved by the first case, and still there because the two failed saves left the file alone.
    EXPECT_NE(std::string::npos, ov_test_read_file(m_file).find("\n!later!kept\n"));
}

// Calls the check of a save directly on files of the test's choosing. It must accept a file that
// holds each live object, and refuse one of another application or one that lacks an object.
TEST_F(SaveVerify, ReadBackAnswersForEveryLiveObject)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A"}));
    const std::string other = path("other.ovf");
    {
        // Has another application name, which is what the file is refused for.
        OvDatabase otherApp("OtherApp");
        ASSERT_EQ(OvErrC_ok, otherApp.create(other, false, std::string(), false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, otherApp.close()) << m_echo.str();
    }
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
    EXPECT_EQ(OvErrC_ok, db.verify_written(m_file, "TestApp")) << m_echo.str();

    // Never written, so rightly missing from the file.
    TestNode* gone = ov_test_add_named(db, "Gone", "Add Gone");
    ASSERT_NE(nullptr, gone);
    ASSERT_EQ(OvErrC_ok, db.delete_object(gone->get_id(), "Delete Gone"));
    EXPECT_EQ(OvErrC_ok, db.verify_written(m_file, "TestApp")) << m_echo.str();

    const int wrongType = db.verify_written(other, "TestApp");
    EXPECT_TRUE(ov_err_is_error(wrongType));
    EXPECT_EQ(OvErrC_WrongAppType, OvErrDetails::value_code(wrongType));

    // Committed but not saved, so the file on disk cannot hold it.
    TestNode* unsaved = ov_test_add_named(db, "Unsaved", "Add Unsaved");
    ASSERT_NE(nullptr, unsaved);
    const int missing = db.verify_written(m_file, "TestApp");
    EXPECT_EQ(kSeverityError, OvErrDetails::value_severity(missing));
    EXPECT_EQ(OvErrC_CorruptDatabase, OvErrDetails::value_code(missing));
    EXPECT_EQ("Object ID " + std::to_string(unsaved->get_id()) + " missing from written database.",
              details());
}

// A file whose blocks stand in another order than the database's objects holds them all the same;
// one without the last block lacks that object.
TEST_F(SaveVerify, ReadBackFindsEveryLiveObjectInAnyOrder)
{
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, {"A", "B", "C"}));
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
    std::string text;
    ASSERT_TRUE(ov_file_read(m_file, text));
    const std::string block = "@O:\n{";
    // The second search starts one character before the last block, so it finds the block ahead of
    // it. What follows the last marker, up to the end of the text, moves with that block.
    const size_t last = text.rfind(block);
    const size_t before = text.rfind(block, last - 1);
    ASSERT_NE(std::string::npos, before);
    const std::string swapped =
        text.substr(0, before) + text.substr(last) + text.substr(before, last - before);
    const std::string other = path("swapped.ovf");
    std::ofstream(other, std::ios::binary | std::ios::trunc) << swapped;
    EXPECT_EQ(OvErrC_ok, db.verify_written(other, "TestApp")) << m_echo.str();

    // Ends where the last block begins, so the file is well formed up to there and short of one
    // object.
    std::ofstream(other, std::ios::binary | std::ios::trunc) << text.substr(0, last);
    const int missing = db.verify_written(other, "TestApp");
    EXPECT_EQ(OvErrC_CorruptDatabase, OvErrDetails::value_code(missing));
}

// The directory whose largest file but the complete one the save-step hook damages once the new
// file is written: one byte, far past the first part the read-back takes.
std::string g_damagedDir;
// The bare name without a directory, as it is compared with fileName().
std::string g_completeName;

// Used as the save-step hook, which is called for each step in turn. It acts on the one between
// the writing of the new file and its check, when a damaged byte can still be noticed.
void damage_new_file(const char* step)
{
    if (std::strcmp(step, "new written") != 0)
        return;
    QString largest;
    qint64 size = 0;
    for (const QFileInfo& info :
         QDir(QString::fromStdString(g_damagedDir)).entryInfoList(QDir::Files | QDir::Hidden))
        if (info.fileName().toStdString() != g_completeName && info.size() > size) {
            largest = info.filePath();
            size = info.size();
        }
    QFile file(largest);
    // Three quarters of the way in: for a size of 1000 that is byte 750. If no file was found the
    // name is empty, the open fails and nothing is damaged.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(size - size / 4))
        return;
    char byte = 0;
    // peek leaves the position where it is, so putChar overwrites the very byte that was read.
    // Choosing between two letters makes sure that the byte changes.
    file.peek(&byte, 1);
    file.putChar(byte == 'x' ? 'y' : 'x');
}

// The read-back goes through the new file a part at a time, and its pieces as they come: a file
// of several parts, with objects across their ends and one longer than a part, saves and
// reopens as it was; a byte changed far into the new file fails the save and keeps the file.
TEST_F(SaveVerify, AFileOfManyReadingPartsIsCheckedWholeAPartAtATime)
{
    const size_t part = OvFileWindow::kRoom;
    std::vector<std::string> names;
    // Each name takes at least an eighth of a part, so these 24 alone fill three. Their lengths
    // grow by 97 bytes so that the objects lie differently across the ends of the parts, and the
    // braces are characters the file format uses itself.
    for (int i = 0; i < 24; ++i)
        names.push_back("Node " + std::to_string(i) + " }{ " +
                        std::string(part / 8 + static_cast<size_t>(i) * 97, char('a' + i % 26)));
    // Half as long again as a part, so it cannot fit into one wherever it begins.
    names.push_back(std::string(part + part / 2, 'z'));
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, names));
    // Sorted after the file was made, for the comparison with the names at the end.
    std::sort(names.begin(), names.end());
    {
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
        ASSERT_NE(nullptr, ov_test_add_named(db, "Added", "Add Added"));
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        // Gives the save that is to fail a change that the good file on disk does not have.
        ASSERT_NE(nullptr, ov_test_add_named(db, "Unsaved", "Add Unsaved"));
        const auto before = snapshot();
        return_on_all();
        g_damagedDir = m_dir.path().toStdString();
        g_completeName = QFileInfo(QString::fromStdString(m_file)).fileName().toStdString();
        // The hook is static and holds for all databases, so it is taken away right after the one
        // save it is meant for.
        OvDatabase::set_save_step_hook(&damage_new_file);
        const int rc = db.save();
        OvDatabase::set_save_step_hook(nullptr);
        EXPECT_EQ(OvErrC_CorruptDatabase, OvErrDetails::value_code(rc)) << m_echo.str();
        // The damaged new file must be gone as well, not only the complete one untouched.
        EXPECT_EQ(before, snapshot());
        ASSERT_EQ(OvErrC_ok,
                  db.delete_object(ov_test_find_named(db, "Unsaved")->get_id(), "Delete Unsaved"));
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    // Sorts ahead of the names that begin with Node, so the list stays in order.
    names.insert(names.begin(), "Added");
    TestDatabase reopened;
    ASSERT_EQ(OvErrC_ok, reopened.open_read_only(m_file, true, false, std::string(), false))
        << m_echo.str();
    EXPECT_EQ(names, ov_test_node_names(reopened));
}

// The file may grow no further than the limit while the object lives; a write past it fails
// (EFBIG) instead of ending the process.
class FileSizeLimit
{
public:
    // Without ignoring SIGXFSZ, its default action would end the process at the first write past
    // the limit. Only the soft limit is lowered, and to no more than the hard one, since a process
    // without privileges could not raise a lowered hard limit again.
    explicit FileSizeLimit(rlim_t bytes) : m_signal(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limit = m_before;
        limit.rlim_cur = std::min(bytes, m_before.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes first and the signal handling second, so at no point is the low limit in
        // force together with the default action.
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    // A copy would put the limit and the handler back a second time, and too early.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_signal)(int);
};

// A new file that cannot take the whole text, whether it fails at its first piece, far into
// it or at its last, fails the save with the write's error and leaves every file as it was. The
// next save, with room, saves.
TEST_F(SaveVerify, NewFileThatCannotTakeTheWholeTextFailsTheSaveAndKeepsTheFile)
{
    std::vector<std::string> names;
    // Forty names of 128 KiB make a text of a little over 5 MiB, large enough for the limits to
    // fall in quite different places.
    for (int i = 0; i < 40; ++i)
        names.push_back("Node " + std::to_string(i) + " " +
                        std::string(128 * 1024, char('a' + i % 26)));
    ASSERT_NO_FATAL_FAILURE(make_file(m_file, names));
    const rlim_t whole = static_cast<rlim_t>(ov_test_read_file(m_file).size());
    // The smallest limit stops the write near the beginning, the largest 4096 bytes short of the
    // size before Added, which the new text exceeds. So none of the four leaves enough room.
    for (const rlim_t limit : {rlim_t(4096), rlim_t(1536 * 1024), whole / 2, whole - 4096}) {
        SCOPED_TRACE(limit);
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, m_file)) << m_echo.str();
        ASSERT_NE(nullptr, ov_test_add_named(db, "Added", "Add Added"));
        const auto before = snapshot();
        return_on_all();
        int rc = OvErrC_ok;
        {
            // Lives for the one save, so the limit does not hold for anything the test writes
            // afterwards.
            const FileSizeLimit small(limit);
            rc = db.save();
        }
        EXPECT_EQ(OvErrC_FileWrite, OvErrDetails::value_code(rc)) << m_echo.str();
        EXPECT_TRUE(db.is_modified());
        EXPECT_EQ(before, snapshot());
        m_echo.str(std::string());
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        // Brings the file back to the original names, so each round and the comparison at the end
        // start from the same content.
        ASSERT_EQ(OvErrC_ok,
                  db.delete_object(ov_test_find_named(db, "Added")->get_id(), "Delete Added"));
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    std::sort(names.begin(), names.end());
    TestDatabase reopened;
    ASSERT_EQ(OvErrC_ok, reopened.open_read_only(m_file, true, false, std::string(), false))
        << m_echo.str();
    EXPECT_EQ(names, ov_test_node_names(reopened));
}

// A full disk fails the save as it fails a commit: the failure names the file written and the
// system's reason, whether the file refuses a piece amid the text or its last one, and whether
// the failure is thrown, as in the program, or answered. Every file stays as it was, and the
// next save, with room, saves.
TEST_F(SaveVerify, FullDiskFailsTheSaveNamingTheFileAndTheSystemsReason)
{
    struct Case {
        const char* name;
        int nodes;
        bool thrown;
    };
    // Two names give about 128 KiB of text and twenty about 1.25 MiB, which decides whether the
    // refused piece is the last one or one in between.
    const Case kCases[] = {
        {"the last piece, answered", 2, false},
        {"the last piece, thrown", 2, true},
        {"a piece amid the text, answered", 20, false},
        {"a piece amid the text, thrown", 20, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".ovf");
        std::vector<std::string> names;
        for (int i = 0; i < c.nodes; ++i)
            names.push_back("Node " + std::to_string(i) + " " +
                            std::string(64 * 1024, char('a' + i % 26)));
        ASSERT_NO_FATAL_FAILURE(make_file(file, names));
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open_for_writing(db, file)) << m_echo.str();
        ASSERT_NE(nullptr, ov_test_add_named(db, "Added", "Add Added"));
        const auto before = snapshot();
        // Starts the count of errors afresh, so that the 1 expected below is this save's.
        m_error->clear();
        if (c.thrown)
            m_error->set_action(OvErrAction_Throw, kSeverityError);
        int rc = OvErrC_ok;
        {
            // Takes effect for names with the new file's suffix, so the other files can still be
            // written.
            const OvTestDiskFull full(OvDB_NewSuffix);
            try {
                rc = db.save();
            } catch (OvErrDetails& e) {
                // A thrown failure carries the same value as a returned one, so both ways are
                // checked by the same lines below.
                rc = e.get_value();
            }
            // Shows that a write really was refused; without that the case would prove nothing.
            EXPECT_GT(full.failed(), 0);
        }
        // Back to returned errors, as the save further down is checked by its return value.
        return_on_all();
        EXPECT_EQ(OvErrC_FileWrite, OvErrDetails::value_code(rc)) << m_echo.str();
        const std::string newFile = file + OvDB_NewSuffix;
        EXPECT_EQ("Failed write of " + newFile + " (Could not write " + newFile + ": " +
                      std::strerror(ENOSPC) + ")",
                  details());
        // The failure is reported once, although it passes through several callers on its way out.
        EXPECT_EQ(1, m_error->get_error_count()) << m_echo.str();
        EXPECT_TRUE(db.is_modified());
        EXPECT_EQ(before, snapshot());
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
}

// --- A crash at every step of a save ---------------------------------------------------------

const char* const kSaveSteps[] = {"flushed",  "new written", "verified",        "base copied",
                                  "old kept", "replaced",    "backups rotated", "marked saved"};

// The step at which the child stops; set in the child only.
const char* g_stopStep = nullptr;

// The hook of the child process. _exit runs no destructors and no exit handlers, so the files stay
// as they are at this step, much as after a crash. Steps other than the chosen one pass through.
void stop_at_step(const char* step)
{
    if (g_stopStep && std::strcmp(step, g_stopStep) == 0)
        ::_exit(kTestChildStopped);
}

// Takes the place of an assertion in the child, whose failures the parent's test would not see.
// The exit value differs from that of a planned stop, so the parent can tell that the set-up went
// wrong.
void check_in_child(bool ok)
{
    if (!ok)
        ::_exit(kChildFailed);
}

// The step named replaced counts as after, since a step is reported once it is done.
bool is_after_replace(const char* step)
{
    for (const char* later : {"replaced", "backups rotated", "marked saved"})
        if (std::strcmp(step, later) == 0)
            return true;
    return false;
}

// Stops a save at a chosen step in a child process, then follows the files it left through
// recovery, a further crash and a proper close.
class SaveCrash : public DatabaseSave
{
protected:
    // The file as a read-only look and as the recovery that follows a crash see it; then a
    // recovered session that saves and crashes again, and a last one that closes properly.
    void expect_recovered(const std::string& file, std::vector<std::string> expected)
    {
        const auto before = snapshot();
        {
            TestDatabase look;
            ASSERT_EQ(OvErrC_ok, look.open_read_only(file, true, true, std::string(), false))
                << m_echo.str();
            EXPECT_EQ(expected, ov_test_node_names(look));
            ASSERT_EQ(OvErrC_ok, look.close()) << m_echo.str();
        }
        // Looking at a crashed database read-only must not recover, clean up or otherwise change
        // anything on disk.
        EXPECT_EQ(before, snapshot());
        {
            TestDatabase recovered;
            ASSERT_EQ(OvErrC_ok, recovered.open_file(file, false, std::string(), true, true, true,
                                                     std::string(), false))
                << m_echo.str();
            EXPECT_EQ(expected, ov_test_node_names(recovered));
            ASSERT_NE(nullptr, ov_test_add_named(recovered, "Recovered", "Add Recovered"));
            ASSERT_EQ(OvErrC_ok, recovered.save()) << m_echo.str();
            // Committed but not saved, and the block ends without a close, so the next open has to
            // find this change beside the file just saved.
            ASSERT_NE(nullptr, ov_test_add_named(recovered, "After save", "Add After save"));
        }
        expected.insert(expected.end(), {"After save", "Recovered"});
        // The names are compared in sorted order, and the new ones do not all belong at the end.
        std::sort(expected.begin(), expected.end());
        {
            TestDatabase again;
            ASSERT_EQ(OvErrC_ok, again.open_file(file, false, std::string(), true, true, true,
                                                 std::string(), false))
                << m_echo.str();
            EXPECT_EQ(expected, ov_test_node_names(again));
            ASSERT_EQ(OvErrC_ok, again.save()) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, again.close()) << m_echo.str();
        }
        TestDatabase reopened;
        // After a proper close there is nothing to recover, so this open leaves out the three
        // settings that the earlier ones turn on.
        ASSERT_EQ(OvErrC_ok, reopened.open_file(file, false, std::string(), false, false, false,
                                                std::string(), false))
            << m_echo.str();
        EXPECT_EQ(expected, ov_test_node_names(reopened));
    }

    // Runs the child's session and stops its save at the step; true when it stopped there.
    bool crash_at(const std::function<void(TestDatabase&)>& session, const char* step)
    {
        const int status = ov_test_run_child([&] {
            TestDatabase db;
            session(db);
            g_stopStep = step;
            OvDatabase::set_save_step_hook(&stop_at_step);
            db.save();
        });
        // 0: the save ended without reporting the step.
        EXPECT_EQ(kTestChildStopped, status) << step;
        return status == kTestChildStopped;
    }
};

TEST_F(SaveCrash, EveryStepLeavesAnOpenableFileWithEveryCommittedChange)
{
    int caseNumber = 0;
    // Two rounds of eight steps. The second has a completed save behind it, so the base copy
    // exists and the backups have been rotated already; each step must still be reported.
    for (bool savedBefore : {false, true}) {
        for (const char* step : kSaveSteps) {
            SCOPED_TRACE(std::string(step) + (savedBefore ? ", second save" : ", first save"));
            const std::string file = path("crash" + std::to_string(++caseNumber) + ".ovf");
            ASSERT_NO_FATAL_FAILURE(make_file(file, {"A", "B"}));
            const auto session = [&](TestDatabase& db) {
                check_in_child(!ov_err_is_error(open_for_writing(db, file)));
                if (savedBefore) {
                    check_in_child(ov_test_add_named(db, "Saved", "Add Saved") != nullptr);
                    check_in_child(!ov_err_is_error(db.save()));
                }
                // Looked up by name, as the objects were read from the file and the child has no
                // pointers to them.
                OvDBObject* a = ov_test_find_named(db, "A");
                OvDBObject* b = ov_test_find_named(db, "B");
                check_in_child(a && b);
                check_in_child(!ov_err_is_error(a->set_variable("Name", "A edited", false)));
                check_in_child(!ov_err_is_error(db.commit("Edit A")));
                check_in_child(!ov_err_is_error(db.delete_object(b->get_id(), "Delete B")));
                check_in_child(ov_test_add_named(db, "C", "Add C") != nullptr);
                // Not committed: the save flushes it into the journal before it writes.
                check_in_child(ov_test_add_named(db, "Pending", std::string()) != nullptr);
            };
            // The failure has been noted by then, and the remaining steps are still worth trying.
            if (!crash_at(session, step))
                continue;
            // In sorted order, and Saved comes last in it, so it can simply be appended. B is not
            // in the list, as its deletion was committed.
            std::vector<std::string> expected = {"A edited", "C", "Pending"};
            if (savedBefore)
                expected.push_back("Saved");
            ASSERT_NO_FATAL_FAILURE(expect_recovered(file, expected));
        }
    }
}

// The undone addition was committed before it was taken back, so the journal knows of both. No
// step of the save may leave files from which a recovery brings it back.
TEST_F(SaveCrash, UndoneStepStaysUndoneAfterACrashAtEveryStep)
{
    int caseNumber = 0;
    for (const char* step : kSaveSteps) {
        SCOPED_TRACE(step);
        const std::string file = path("undone" + std::to_string(++caseNumber) + ".ovf");
        ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
        const auto session = [&](TestDatabase& db) {
            check_in_child(!ov_err_is_error(open_for_writing(db, file)));
            check_in_child(ov_test_add_named(db, "C", "Add C") != nullptr);
            check_in_child(ov_test_add_named(db, "Undone", "Add Undone") != nullptr);
            check_in_child(!ov_err_is_error(db.undo()));
            check_in_child(ov_test_find_named(db, "Undone") == nullptr);
            // Added after the undo and left uncommitted, so the save has something to flush that
            // comes later than the undone change.
            check_in_child(ov_test_add_named(db, "Pending", std::string()) != nullptr);
        };
        if (!crash_at(session, step))
            continue;
        TestDatabase recovered;
        ASSERT_EQ(OvErrC_ok, recovered.open_file(file, false, std::string(), true, true, true,
                                                 std::string(), false))
            << m_echo.str();
        const std::vector<std::string> names = ov_test_node_names(recovered);
        const auto has = [&](const char* name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        // Required at every step: one name was in the file from the start, the other was committed
        // and not undone.
        EXPECT_TRUE(has("A") && has("C")) << ::testing::PrintToString(names);
        EXPECT_FALSE(has("Undone"));
        // Once the new file holds the flushed change, no recovery may lose it.
        if (is_after_replace(step)) {
            EXPECT_TRUE(has("Pending")) << ::testing::PrintToString(names);
        }
    }
}

} // namespace

} // namespace Orvalin

/*
 * Exercises the edit cycle of a stored object: begin_edit takes a lock and a backup, then
 * commit_edit keeps the changes or cancel_edit puts the backup's contents back. Most tests start
 * from the same populated record and compare its lock, update stamp and contents before and after
 * a call. Errors throw unless return_on_all() has been called, so tests that inspect a returned
 * error code call it first.
 */
#include "ovdbobject.h"
#include "ovtestdbrecord.h"
#include "ovtesterror.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace Orvalin {

namespace {

// A stored class whose registered copy is not a stored object, so no backup can be made of it.
class Uncopyable : public OvDBObject
{
public:
    // A virtual call in a constructor runs this class's own override, so the registration made
    // here is the one for Uncopyable.
    Uncopyable() { register_class(); }
    void register_class() override { register_as("Uncopyable", &Uncopyable::create); }
    // Reports success although the new object is an OvDBScript, so the failure only appears when
    // the copy's type is checked. NoBackupMeansNoEdit relies on this to get OvErrC_DynamicCast.
    static int create(OvObject** out, const OvObject*)
    {
        *out = new OvDBScript;
        return OvErrC_ok;
    }
};

} // namespace

class DBObjectEdit : public OvErrorFixture
{
protected:
    std::string latest_message() const { return m_error->get_details(OvErrAspect_Details); }

    // The top-level backup line of the dump: a heading when there is one, else "NULL".
    static bool has_backup(const OvDBObject& object)
    {
        std::ostringstream dump;
        object.dump(dump, 0);
        // The newlines at both ends make this match a complete line, so the word inside a longer
        // or more deeply indented line does not count.
        return dump.str().find("\n backup\n") != std::string::npos;
    }

    // Fills several kinds of content (a field of the derived class, variables, a script and a
    // member child) so that a cancel has something to restore in each. The id 30 shows up again in
    // the expected messages.
    static std::unique_ptr<TestRecord> edited_record()
    {
        auto record = std::make_unique<TestRecord>();
        record->set_id(30);
        record->m_amount = 10;
        record->add_variable(ov_test_variable("Rate", "12.5", true));
        // The extra flag makes Total a variable that is never stored, unlike Rate.
        record->add_variable(ov_test_variable("Total", "99", true, true));
        record->add_script(new OvDBScript("on_edit", "var a;", ""));
        record->add_member_child(new OvDBObject);
        return record;
    }
};

TEST_F(DBObjectEdit, BeginLocksAndKeepsABackup)
{
    return_on_all();
    const std::unique_ptr<TestRecord> record = edited_record();
    const OvUpdateStamp before = record->get_last_update();
    EXPECT_FALSE(record->is_locked());
    EXPECT_EQ(record->begin_edit(-1), OvErrC_ok);
    EXPECT_TRUE(record->is_locked());
    EXPECT_GT(record->get_last_update(), before);
    EXPECT_TRUE(has_backup(*record));

    // A refused second begin must leave the stamp and the lock exactly as the first begin left
    // them. Its message carries the id passed to the call, 7, not the record's own id.
    const OvUpdateStamp locked = record->get_last_update();
    EXPECT_TRUE(ov_err_is_error(record->begin_edit(7)));
    EXPECT_EQ(m_error->get_code(), OvErrC_ObjectLocked);
    EXPECT_EQ(latest_message(), "Could not lock for ID 7");
    EXPECT_NE(m_error->get_location().find("ovdbobject"), std::string::npos);
    EXPECT_EQ(record->get_last_update(), locked);
    EXPECT_TRUE(record->is_locked());

    record->m_amount = 11;
    EXPECT_EQ(record->cancel_edit(), OvErrC_ok); // the first edit's backup is still there
    EXPECT_EQ(record->m_amount, 10);
}

// Without return_on_all() the refusal arrives as an exception, and the lock of the first edit must
// survive it.
TEST_F(DBObjectEdit, SecondEditIsThrownByDefault)
{
    const std::unique_ptr<TestRecord> record = edited_record();
    ASSERT_EQ(record->begin_edit(-1), OvErrC_ok);
    EXPECT_THROW(record->begin_edit(-1), OvErrDetails);
    EXPECT_EQ(latest_message(), "Could not lock for ID -1");
    EXPECT_TRUE(record->is_locked());
}

TEST_F(DBObjectEdit, CancelRestoresEverythingStoredAndKeepsTheId)
{
    const std::unique_ptr<TestRecord> record = edited_record();
    // The stored text is the reference for the whole object: comparing it after the cancel covers
    // parts that have no check of their own, such as the script and the children.
    const std::string stored = ov_test_text(*record);
    OvDBObject parent;
    parent.set_id(2);
    ASSERT_EQ(record->begin_edit(-1), OvErrC_ok);
    const OvUpdateStamp begun = record->get_last_update();

    record->m_amount = 500;
    record->set_state('D');
    record->set_expandable(false);
    record->set_parent(&parent, "A", "Main", nullptr);
    record->find_variable("Rate", false)->set_value("0", false);
    record->add_variable(ov_test_variable("Added", "x", true));
    record->get_script(0)->set_script("changed");
    record->add_script(new OvDBScript("extra", "", ""));
    // A child that has been taken belongs to the caller, hence the delete. Two children of another
    // class replace it, so both the number and the type differ from the backup.
    delete record->take_member_child();
    record->add_member_child(new TestRecord);
    record->add_member_child(new TestRecord);

    EXPECT_EQ(record->cancel_edit(), OvErrC_ok);
    EXPECT_FALSE(record->is_locked());
    // Cancelling stamps the object anew instead of bringing the old stamp back with the contents.
    EXPECT_GT(record->get_last_update(), begun);
    EXPECT_EQ(record->get_id(), 30);
    EXPECT_EQ(ov_test_text(*record), stored);
    EXPECT_EQ(record->m_amount, 10);
    EXPECT_EQ(record->get_state(), 'N');
    EXPECT_EQ(record->find_variable("Added", false), nullptr);
    // Variables that are never stored keep their values.
    ASSERT_NE(record->find_variable("Total", false), nullptr);
    EXPECT_EQ(record->find_variable("Total", false)->get_value(), "99");
    EXPECT_TRUE(record->get_trigger_update_vars());
    // The edit is over: neither end can be repeated.
    return_on_all();
    EXPECT_TRUE(ov_err_is_error(record->cancel_edit()));
    EXPECT_EQ(latest_message(), "The object 30 was not locked.");
}

TEST_F(DBObjectEdit, CommitKeepsChangesAndFillsInPromptVariables)
{
    const std::unique_ptr<TestRecord> record = edited_record();
    // Payee and Memo both start uninitialised and differ only in the last flag, which makes Payee
    // a prompt variable. The commit must initialise Payee and leave Memo as it is.
    record->add_variable(ov_test_variable("Payee", "", false, false, false, true));
    record->add_variable(ov_test_variable("Memo", "", false));
    ASSERT_EQ(record->begin_edit(-1), OvErrC_ok);
    const OvUpdateStamp begun = record->get_last_update();
    record->m_amount = 42;
    EXPECT_EQ(record->commit_edit(), OvErrC_ok);
    EXPECT_FALSE(record->is_locked());
    EXPECT_GT(record->get_last_update(), begun);
    EXPECT_EQ(record->m_amount, 42);
    EXPECT_TRUE(record->find_variable("Payee", false)->is_initialised());
    EXPECT_FALSE(record->find_variable("Memo", false)->is_initialised());
    EXPECT_FALSE(has_backup(*record));
    EXPECT_EQ(record->begin_edit(-1), OvErrC_ok); // free for the next edit
    EXPECT_EQ(record->commit_edit(), OvErrC_ok);
}

TEST_F(DBObjectEdit, EndingAnEditThatWasNeverBegunIsRefused)
{
    return_on_all();
    const std::unique_ptr<TestRecord> record = edited_record();
    const OvUpdateStamp before = record->get_last_update();
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit);
        // Clearing the error between rounds keeps the second round's checks from passing on the
        // first round's error.
        m_error->clear();
        const int rc = commit ? record->commit_edit() : record->cancel_edit();
        EXPECT_TRUE(ov_err_is_error(rc));
        EXPECT_EQ(m_error->get_code(), OvErrC_ObjectNotLocked);
        EXPECT_EQ(latest_message(), "The object 30 was not locked.");
    }
    EXPECT_EQ(record->get_last_update(), before);
    EXPECT_EQ(record->m_amount, 10);
}

TEST_F(DBObjectEdit, ACopyOfAnObjectInEditIsFree)
{
    const std::unique_ptr<TestRecord> record = edited_record();
    ASSERT_EQ(record->begin_edit(-1), OvErrC_ok);
    // The copy takes neither the lock nor the id: its message names -1, not 30. Its own begin and
    // commit then run without releasing the original's lock.
    TestRecord copy(*record);
    EXPECT_FALSE(copy.is_locked());
    EXPECT_THROW(copy.commit_edit(), OvErrDetails);
    EXPECT_EQ(latest_message(), "The object -1 was not locked.");
    EXPECT_EQ(copy.begin_edit(-1), OvErrC_ok);
    EXPECT_EQ(copy.commit_edit(), OvErrC_ok);
    EXPECT_TRUE(record->is_locked());
    EXPECT_EQ(record->commit_edit(), OvErrC_ok);
}

// The backup comes before the lock: when the copy turns out to have the wrong type, begin_edit
// fails and the object stays unlocked.
TEST_F(DBObjectEdit, NoBackupMeansNoEdit)
{
    return_on_all();
    Uncopyable object;
    object.set_id(4);
    EXPECT_TRUE(ov_err_is_error(object.begin_edit(-1)));
    EXPECT_EQ(m_error->get_code(), OvErrC_DynamicCast);
    EXPECT_EQ(latest_message(), "Could not duplicate this object.");
    EXPECT_FALSE(object.is_locked());
}

TEST_F(DBObjectEdit, UnknownEntriesSurviveACancel)
{
    OvDBObject object;
    ASSERT_EQ(object.read_from_string("{OvDBObject\n!I!3\n!Future!kept\n}\n"), OvErrC_ok);
    ASSERT_EQ(object.begin_edit(-1), OvErrC_ok);
    // Gives the cancel a change to undo; the expected text shows the state back at N.
    object.set_state('D');
    ASSERT_EQ(object.cancel_edit(), OvErrC_ok);
    // The entry the class does not know is written after the known ones, which appear here with
    // their default values although the input held only the id.
    EXPECT_EQ(ov_test_text(object), "{OvDBObject\n!I!3\n!S!N\n!E!1\n!P!-1\n!C!\n!M!\n!O!-1\n"
                                    "!Future!kept\n}\n");
}

} // namespace Orvalin

#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovdbindex.h"
#include "ovdbscript.h"
#include "overrdetails.h"
#include "ovtestdatabase.h"
#include "ovtestfiles.h"
#include "ovvariable.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace Orvalin {

namespace {

constexpr int kOwner = 7; // the window that edits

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

} // namespace

} // namespace Orvalin

#include "ovdbindex.h"
#include "ovtesterror.h"

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

using namespace Orvalin;

namespace {

class DBIndexTest : public OvErrorFixture
{
protected:
    std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    static std::string read_file(const std::string& name)
    {
        std::ifstream in(name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void write_file(const std::string& name, const std::string& text)
    {
        std::ofstream(name) << text;
    }

    static std::string record(int id, int status, const std::string& op)
    {
        return "@T:\n{OvDBTransaction\n!id!" + std::to_string(id) + "\n!st!" +
               std::to_string(status) + "\n!op!" + op + "\n}\n";
    }

    static std::string statuses(const OvDBIndex& index)
    {
        std::string text;
        for (int i = 0; i < index.get_transaction_count(); ++i)
            text += std::to_string(index.get_status(i));
        return text;
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(DBIndexTest, NewStepAfterUndoDiscardsTheUndoneOnes)
{
    OvDBIndex index;
    index.set_file_name(path("a.ovf.ovdbindex"));
    std::string label;
    for (const char* op : {"Add", "Edit", "Delete"})
        ASSERT_EQ(OvErrC_ok, index.add_transaction(op, label));
    EXPECT_EQ("2:Delete", label);
    index.undo();
    index.undo();
    index.add_transaction("Rename", label);
    EXPECT_EQ("3:Rename", label);
    EXPECT_EQ("0220", statuses(index));

    const std::string expected = record(0, 0, "Add") + record(1, 0, "Edit") +
                                 record(2, 0, "Delete") + record(2, 1, "Delete") +
                                 record(1, 1, "Edit") + record(3, 0, "Rename") +
                                 record(1, 2, "Edit") + record(2, 2, "Delete");
    EXPECT_EQ(expected, read_file(path("a.ovf.ovdbindex")));

    OvDBIndex reread;
    reread.set_file_name(path("a.ovf.ovdbindex"));
    ASSERT_EQ(OvErrC_ok, reread.read());
    EXPECT_EQ("0220", statuses(reread));
    EXPECT_EQ("Rename", reread.get_transaction(3)->get_operation());
    EXPECT_EQ(-1, reread.get_last_save());
}

TEST_F(DBIndexTest, UndoAndRedoWalkTheSteps)
{
    OvDBIndex index;
    index.set_file_name(path("x.ovdbindex"));
    std::string label;
    EXPECT_FALSE(index.can_undo());
    index.undo();
    index.redo();
    EXPECT_EQ("", read_file(path("x.ovdbindex"))); // nothing to do, nothing appended
    index.add_transaction("A", label);
    index.add_transaction("B", label);
    index.undo();
    index.undo();
    EXPECT_FALSE(index.can_undo());
    EXPECT_TRUE(index.can_redo());
    index.redo(); // the oldest undone step, the one undone last
    EXPECT_EQ("01", statuses(index));
    index.mark_saved(); // the saved file holds step 0 only
    EXPECT_EQ(1, index.get_last_save());
    EXPECT_EQ(0, index.get_status(99));
    EXPECT_EQ(0, index.get_status(-1));
}

TEST_F(DBIndexTest, ReadFillsGapsAndKeepsTheLastSaveMark)
{
    const std::string file = path("g.ovdbindex");
    write_file(file, record(0, 0, "First") + "@I:\n{OvDBIndex\n!lastSave!2\n}\n" +
                         record(3, 1, "Fourth") + "@I:\n{OvDBIndex\n!lastSave!5\n}\n");
    OvDBIndex index;
    index.set_file_name(file);
    ASSERT_EQ(OvErrC_ok, index.read());
    ASSERT_EQ(4, index.get_transaction_count());
    EXPECT_EQ("0001", statuses(index));
    EXPECT_EQ("", index.get_transaction(1)->get_operation());
    EXPECT_EQ(2, index.get_transaction(2)->get_id());
    EXPECT_EQ(5, index.get_last_save());
    EXPECT_EQ(0, index.read_entry_count());
}

TEST_F(DBIndexTest, CorruptRecordsAreSkippedWithAWarning)
{
    return_on_all();
    const std::string file = path("c.ovdbindex");
    write_file(file, record(0, 0, "Ok") + record(2000000000, 0, "Huge") + record(1, 7, "Bad") +
                         record(1, 1, "Fine"));
    OvDBIndex index;
    index.set_file_name(file);
    ASSERT_EQ(OvErrC_ok, index.read());
    EXPECT_EQ("01", statuses(index));
    EXPECT_EQ(2, m_error->get_error_count());
    EXPECT_EQ(2, m_error->get_severity());
}

TEST_F(DBIndexTest, RecordOfAnotherClassStopsTheRead)
{
    return_on_all();
    const std::string file = path("w.ovdbindex");
    write_file(file, record(0, 0, "Ok") + "@T:\n{OvDBIndex\n!lastSave!1\n}\n" + record(1, 0, "Later"));
    OvDBIndex index;
    index.set_file_name(file);
    EXPECT_TRUE(ov_err_is_error(index.read()));
    EXPECT_EQ("Could not cast to a OvDBTransaction.", ov_err_get_details());
    EXPECT_EQ(1, index.get_transaction_count());
    EXPECT_EQ(0, index.read_entry_count());
}

TEST_F(DBIndexTest, WithoutAFileNothingIsWrittenOrRead)
{
    OvDBIndex index;
    std::string label;
    index.add_transaction("Memory only", label);
    EXPECT_EQ(OvErrC_ok, index.read());
    EXPECT_EQ(1, index.get_transaction_count());
    index.set_file_name(path("missing.ovdbindex"));
    EXPECT_EQ(OvErrC_ok, index.read()); // a missing file keeps the list
    EXPECT_EQ(1, index.get_transaction_count());
}

TEST_F(DBIndexTest, AppendFailureIsFileCreateAndKeepsTheChange)
{
    return_on_all();
    OvDBIndex index;
    index.set_file_name(path("no-such-dir/i.ovdbindex"));
    std::string label;
    EXPECT_TRUE(ov_err_is_error(index.add_transaction("Lost?", label)));
    EXPECT_EQ(OvErrC_FileCreate, m_error->get_code());
    EXPECT_EQ(0u, ov_err_get_details().find("Could not create the file "));
    EXPECT_EQ(1, index.get_transaction_count());
}

TEST_F(DBIndexTest, CopyCompareAndSaveMarkWithUndoneSteps)
{
    OvDBIndex index;
    std::string label;
    for (int i = 0; i < 4; ++i)
        index.add_transaction("S", label);
    index.undo();
    index.undo();
    index.mark_saved();
    EXPECT_EQ(2, index.get_last_save());
    OvDBIndex copy(index);
    EXPECT_TRUE(copy == index);
    copy.redo();
    EXPECT_FALSE(copy == index);
    std::ostringstream dump;
    index.dump(dump, 0);
    EXPECT_EQ(0u, dump.str().find("OvDBIndex\n"));
}

/*
 * Checks the list of steps behind undo and redo and the text file that records it. A change
 * appends records, and reading replays them in order, a later record for the same id replacing the
 * status: 0 for done, 1 for undone, 2 for discarded. Tests compare the status digits with the raw
 * text and with a second index that reads the same file. The later ones catch the appends through
 * a hook, cut the text short or block the file, to see what is recovered, refused or held back for
 * the next append.
 */
#include "ovdbindex.h"
#include "ovtesterror.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

class DBIndexTest : public OvErrorFixture
{
protected:
    std::string path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    static std::string read_file(const std::string& name)
    {
        std::ifstream in(name);
        // A file that cannot be opened reads as empty text, which the test of undo without steps
        // uses to show that nothing was appended.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void write_file(const std::string& name, const std::string& text)
    {
        std::ofstream(name) << text;
    }

    // Spells one step record byte for byte as the file holds it, so a whole file can be compared
    // as a sum of records.
    static std::string record(int id, int status, const std::string& op)
    {
        return "@T:\n{OvDBTransaction\n!id!" + std::to_string(id) + "\n!st!" +
               std::to_string(status) + "\n!op!" + op + "\n}\n";
    }

    // Gives one digit for each step in id order: "0220" means that steps 0 and 3 are done and 1
    // and 2 discarded.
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
    // A label is the step's id, a colon and the operation; ids start at 0, so the third step is 2.
    EXPECT_EQ("2:Delete", label);
    // The undos take step 2, then step 1. The new step still gets id 3, because the ids of undone
    // steps are not given out again.
    index.undo();
    index.undo();
    index.add_transaction("Rename", label);
    EXPECT_EQ("3:Rename", label);
    EXPECT_EQ("0220", statuses(index));

    // The file is a history and not a snapshot: the two undos appear newest first, and the new
    // step comes before the records that discard 1 and 2.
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
    // No save mark was written, and -1 says so after reading.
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
    // Ids outside the list answer 0, the same as a done step, so a 0 alone does not prove that the
    // step exists.
    EXPECT_EQ(0, index.get_status(99));
    EXPECT_EQ(0, index.get_status(-1));
}

TEST_F(DBIndexTest, ReadFillsGapsAndKeepsTheLastSaveMark)
{
    const std::string file = path("g.ovdbindex");
    // The ids jump from 0 to 3, so the read fills in 1 and 2 as done steps without an operation.
    // The later save mark 5 replaces 2, and it is kept although it is larger than the number of
    // steps.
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
    // Id 2000000000 has to be refused before gaps are filled, or the read would create two billion
    // steps. Status 7 is none of the known ones. The good record for step 1 that follows is still
    // taken.
    write_file(file, record(0, 0, "Ok") + record(2000000000, 0, "Huge") + record(1, 7, "Bad") +
                         record(1, 1, "Fine"));
    OvDBIndex index;
    index.set_file_name(file);
    ASSERT_EQ(OvErrC_ok, index.read());
    EXPECT_EQ("01", statuses(index));
    // Each bad record raises a warning of its own, while read itself returns ok.
    EXPECT_EQ(2, m_error->get_error_count());
    EXPECT_EQ(2, m_error->get_severity());
}

TEST_F(DBIndexTest, RecordOfAnotherClassStopsTheRead)
{
    return_on_all();
    const std::string file = path("w.ovdbindex");
    // The tag announces a step but the block is of another class. Unlike a bad value this ends the
    // read, so step 1 behind it is not taken and step 0 stays.
    write_file(file,
               record(0, 0, "Ok") + "@T:\n{OvDBIndex\n!lastSave!1\n}\n" + record(1, 0, "Later"));
    OvDBIndex index;
    index.set_file_name(file);
    EXPECT_TRUE(ov_err_is_error(index.read()));
    EXPECT_EQ("Could not cast to a OvDBTransaction.", ov_err_get_details());
    EXPECT_EQ(1, index.get_transaction_count());
    // The count of entries being read is back at 0 after a failed read too.
    EXPECT_EQ(0, index.read_entry_count());
}

TEST_F(DBIndexTest, WithoutAFileNothingIsWrittenOrRead)
{
    OvDBIndex index;
    std::string label;
    // Without a file name the step lives in memory alone, and adding it is no error.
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
    // The directory is missing, so the file cannot be created. The call returns the error, yet the
    // step stays in the list.
    EXPECT_TRUE(ov_err_is_error(index.add_transaction("Lost?", label)));
    EXPECT_EQ(OvErrC_FileCreate, m_error->get_code());
    // Position 0 means that the details begin with this text; what follows it is left open.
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
    // Of steps 0 to 3 the last two are undone, so the mark is 2, one past the last done step.
    index.mark_saved();
    EXPECT_EQ(2, index.get_last_save());
    OvDBIndex copy(index);
    EXPECT_TRUE(copy == index);
    // One changed status is enough to make the lists differ, and the redo in the copy leaves the
    // source as it was.
    copy.redo();
    EXPECT_FALSE(copy == index);
    std::ostringstream dump;
    index.dump(dump, 0);
    EXPECT_EQ(0u, dump.str().find("OvDBIndex\n"));
}

namespace {

// The texts of the appends since the hook went in.
std::vector<std::string> g_appends;

// Keeps one entry for each append, however many records it holds, so the tests can see which
// records were written together.
void keep_append(const std::string&, const std::string& text)
{
    g_appends.push_back(text);
}

class DBIndexAppends : public DBIndexTest
{
protected:
    void SetUp() override
    {
        DBIndexTest::SetUp();
        // The hook is a plain function and can reach only a global list, which must be emptied of
        // what an earlier test left.
        g_appends.clear();
        OvDBIndex::set_append_hook(&keep_append);
    }
    void TearDown() override
    {
        // The hook is static: left in place, it would go on collecting the appends of later tests.
        OvDBIndex::set_append_hook(nullptr);
        DBIndexTest::TearDown();
    }

    // A directory in the file's place refuses every append, also for root.
    void block(const std::string& file)
    {
        // The file is moved aside and not deleted, so that unblock can bring its records back
        // unchanged.
        ASSERT_EQ(0, std::rename(file.c_str(), (file + ".kept").c_str()));
        ASSERT_TRUE(QDir().mkdir(QString::fromStdString(file)));
    }
    void unblock(const std::string& file)
    {
        ASSERT_TRUE(QDir().rmdir(QString::fromStdString(file)));
        ASSERT_EQ(0, std::rename((file + ".kept").c_str(), file.c_str()));
    }

    static std::string saved_record(int steps)
    {
        return "@I:\n{OvDBIndex\n!lastSave!" + std::to_string(steps) + "\n}\n";
    }
};

} // namespace

TEST_F(DBIndexAppends, NewStepAndTheStepsItDiscardsGoInOneAppend)
{
    OvDBIndex index;
    const std::string file = path("one.ovdbindex");
    index.set_file_name(file);
    std::string label;
    for (const char* op : {"Add", "Edit", "Delete"})
        ASSERT_EQ(OvErrC_ok, index.add_transaction(op, label));
    index.undo();
    index.undo();
    // Drops the appends of the set-up, so that the list holds just what the next step writes.
    g_appends.clear();
    // Asking for the label adds no step: add_transaction then uses the same id 3.
    EXPECT_EQ("3:Rename", index.next_label("Rename"));
    ASSERT_EQ(OvErrC_ok, index.add_transaction("Rename", label));
    EXPECT_EQ("3:Rename", label);
    // The three records form one append with the new step first. If the write is cut after that
    // record, reading can still tell that the older undone steps are discarded.
    const std::vector<std::string> expected = {record(3, 0, "Rename") + record(1, 2, "Edit") +
                                               record(2, 2, "Delete")};
    EXPECT_EQ(expected, g_appends);
}

// A kill inside an append leaves its first bytes: the records it cut short are dropped, and
// the new step that came whole cuts off the undone steps whose records it did not reach. A
// record is whole once its closing line is there, with its line end or without.
TEST_F(DBIndexAppends, RecordsCutShortByAnInterruptedAppendAreDroppedOnRead)
{
    const std::string file = path("cut.ovdbindex");
    {
        OvDBIndex index;
        index.set_file_name(file);
        std::string label;
        index.add_transaction("A", label);
        index.add_transaction("B", label);
        index.undo();
        index.add_transaction("C", label);
    }
    // One append each for A, B, the undo of B, and C together with the discard of B.
    ASSERT_EQ(4u, g_appends.size());
    const std::string before = g_appends[0] + g_appends[1] + g_appends[2];
    const std::string last = g_appends[3];
    // The shortest cut at which C is whole: its record without the final line end.
    const size_t newStepEnd = record(2, 0, "C").size() - 1;
    ASSERT_EQ(record(2, 0, "C") + record(1, 2, "B"), last);
    return_on_all();
    // Tries each cut of the last append, from nothing written to one byte missing.
    for (size_t cut = 0; cut < last.size(); ++cut) {
        SCOPED_TRACE(cut);
        write_file(file, before + last.substr(0, cut));
        // Emptied for each cut, so the search for the warning below sees this read alone.
        m_echo.str("");
        OvDBIndex index;
        index.set_file_name(file);
        ASSERT_EQ(OvErrC_ok, index.read()) << m_echo.str();
        // Until C is whole the file tells of A done and B undone, "01". From then on C stands and
        // B is discarded, "020", even where the record that discards B is missing.
        EXPECT_EQ(cut < newStepEnd ? "01" : "020", statuses(index));
        EXPECT_EQ(cut >= newStepEnd, !index.can_redo());
        // Four cuts leave no torn record: nothing written, C whole without its line end, C whole
        // with it, and the full text lacking just its last line end.
        const bool torn =
            cut != 0 && cut != newStepEnd && cut != newStepEnd + 1 && cut != last.size() - 1;
        EXPECT_EQ(torn, m_echo.str().find("cut short by an interrupted write") != std::string::npos)
            << m_echo.str();
    }
    // A kill between the file's creation and its first write.
    write_file(file, "");
    OvDBIndex empty;
    empty.set_file_name(file);
    EXPECT_EQ(OvErrC_ok, empty.read()) << m_echo.str();
    EXPECT_EQ(0, empty.get_transaction_count());
}

// After a cut inside a line the next append starts on a line of its own, and a record cut
// short before others is dropped as one at the end is.
TEST_F(DBIndexAppends, AppendAfterACutShortRecordKeepsBothSidesOfIt)
{
    const std::string file = path("mid.ovdbindex");
    // Thirty characters end inside the status line, after "!st", so the record has an id but
    // neither a status nor a closing line.
    const std::string torn = record(1, 0, "Lost").substr(0, 30);
    write_file(file, record(0, 0, "A") + torn);
    return_on_all();
    OvDBIndex index;
    index.set_file_name(file);
    ASSERT_EQ(OvErrC_ok, index.read());
    EXPECT_EQ("0", statuses(index));
    std::string label;
    ASSERT_EQ(OvErrC_ok, index.add_transaction("B", label));
    // The append begins with a line end, since the file stopped in mid-line; otherwise the new tag
    // would run on from "!st" and be lost as well. The torn record was never counted, so B takes
    // its id 1.
    EXPECT_EQ(record(0, 0, "A") + torn + "\n" + record(1, 0, "B"), read_file(file));
    OvDBIndex reread;
    reread.set_file_name(file);
    ASSERT_EQ(OvErrC_ok, reread.read());
    EXPECT_EQ("00", statuses(reread));
    EXPECT_EQ("B", reread.get_transaction(1)->get_operation());
}

TEST_F(DBIndexAppends, UndoOrRedoThatCannotBeRecordedDoesNotHappen)
{
    const std::string file = path("u.ovdbindex");
    OvDBIndex index;
    index.set_file_name(file);
    std::string label;
    ASSERT_EQ(OvErrC_ok, index.add_transaction("A", label));
    ASSERT_EQ(OvErrC_ok, index.add_transaction("B", label));
    ASSERT_EQ(OvErrC_ok, index.undo());
    ASSERT_NO_FATAL_FAILURE(block(file));
    return_on_all();
    // Step 1 is already undone, so this undo would change step 0. Its record cannot be written, so
    // the status stays, and the same holds for the redo of step 1.
    EXPECT_TRUE(ov_err_is_error(index.undo()));
    EXPECT_EQ("01", statuses(index));
    EXPECT_TRUE(ov_err_is_error(index.redo()));
    EXPECT_EQ("01", statuses(index));
    ASSERT_NO_FATAL_FAILURE(unblock(file));
    ASSERT_EQ(OvErrC_ok, index.redo());
    // The refused calls leave nothing behind to be written later: after the first undo the file
    // holds just the redo that succeeded.
    EXPECT_EQ(record(0, 0, "A") + record(1, 0, "B") + record(1, 1, "B") + record(1, 0, "B"),
              read_file(file));
}

// A step's batch and a save are on disk before their records are written: records that cannot
// be written then go first in the next append, so the file never misses them.
TEST_F(DBIndexAppends, RecordsOfWhatHappenedElsewhereGoFirstInTheNextAppend)
{
    const std::string file = path("q.ovdbindex");
    OvDBIndex index;
    index.set_file_name(file);
    std::string label;
    ASSERT_EQ(OvErrC_ok, index.add_transaction("A", label));
    ASSERT_EQ(OvErrC_ok, index.undo());
    ASSERT_NO_FATAL_FAILURE(block(file));
    return_on_all();
    // Unlike an undo, the step is kept despite the error: B is done and the undone A is discarded,
    // "20".
    EXPECT_TRUE(ov_err_is_error(index.add_transaction("B", label)));
    EXPECT_EQ(OvErrC_FileCreate, m_error->get_code());
    EXPECT_TRUE(ov_err_is_error(index.mark_saved()));
    EXPECT_EQ("20", statuses(index));
    // Reading again keeps what is still to be written.
    ASSERT_NO_FATAL_FAILURE(unblock(file));
    ASSERT_EQ(OvErrC_ok, index.read());
    EXPECT_EQ("20", statuses(index));
    // The mark is 2, one past step 1, although step 0 is discarded and just one step is done.
    EXPECT_EQ(2, index.get_last_save());
    g_appends.clear();
    ASSERT_EQ(OvErrC_ok, index.undo());
    // The held-back records go out in the order of events, the step, its discard and the save
    // mark, followed by the record of this undo, all in one append.
    const std::vector<std::string> expected = {record(1, 0, "B") + record(0, 2, "A") +
                                               saved_record(2) + record(1, 1, "B")};
    EXPECT_EQ(expected, g_appends);
    OvDBIndex reread;
    reread.set_file_name(file);
    ASSERT_EQ(OvErrC_ok, reread.read());
    EXPECT_EQ("21", statuses(reread));
    EXPECT_EQ(2, reread.get_last_save());
}

TEST_F(DBIndexAppends, StepTheJournalNamesButTheFileMissesIsTakenAsCommitted)
{
    const std::string file = path("adopt.ovdbindex");
    write_file(file, record(0, 0, "A") + record(1, 0, "B") + record(1, 1, "B"));
    OvDBIndex index;
    index.set_file_name(file);
    ASSERT_EQ(OvErrC_ok, index.read());
    // Only the next step can be one whose records were cut off.
    for (const char* label : {"3:Later", "02:Padded", "2", "x:Other", "1:B"})
        ASSERT_EQ(OvErrC_ok, index.adopt_transaction(label));
    EXPECT_EQ("01", statuses(index));
    // Only the first colon separates, so the operation is "C:with colon". The adopted step
    // discards the undone step 1, as a new one would.
    ASSERT_EQ(OvErrC_ok, index.adopt_transaction("2:C:with colon"));
    EXPECT_EQ("020", statuses(index));
    EXPECT_EQ("C:with colon", index.get_transaction(2)->get_operation());
    EXPECT_FALSE(index.can_redo());
    // Adopting writes nothing by itself; the records wait and go ahead of the undo's own in the
    // next append.
    EXPECT_TRUE(g_appends.empty());
    ASSERT_EQ(OvErrC_ok, index.undo());
    const std::vector<std::string> expected = {record(2, 0, "C:with colon") + record(1, 2, "B") +
                                               record(2, 1, "C:with colon")};
    EXPECT_EQ(expected, g_appends);
}

TEST_F(DBIndexAppends, UndoneStepOlderThanADoneOneIsDiscardedOnRead)
{
    const std::string file = path("r.ovdbindex");
    // A new step discards the undone ones before it, so an undone B followed by a done C shows
    // that the discard of B is missing. The read supplies it.
    write_file(file, record(0, 0, "A") + record(1, 1, "B") + record(2, 0, "C"));
    OvDBIndex index;
    index.set_file_name(file);
    ASSERT_EQ(OvErrC_ok, index.read());
    EXPECT_EQ("020", statuses(index));
    EXPECT_FALSE(index.can_redo());
    ASSERT_EQ(OvErrC_ok, index.mark_saved());
    // The missing discard is written first. The mark is 3, one past the id of the last done step,
    // and not 2, the number of done steps.
    const std::vector<std::string> expected = {record(1, 2, "B") + saved_record(3)};
    EXPECT_EQ(expected, g_appends);
}

TEST_F(DBIndexAppends, StepWhoseBatchFailedIsDiscardedAndLeavesTheUndoneOnes)
{
    const std::string file = path("f.ovdbindex");
    OvDBIndex index;
    index.set_file_name(file);
    std::string label;
    ASSERT_EQ(OvErrC_ok, index.add_transaction("A", label));
    ASSERT_EQ(OvErrC_ok, index.undo());
    // The step takes id 1 and is discarded at once, so the next label starts with 2. Unlike
    // add_transaction, it leaves the undone A open to redo.
    ASSERT_EQ(OvErrC_ok, index.add_failed_transaction("B"));
    EXPECT_EQ("12", statuses(index));
    EXPECT_TRUE(index.can_redo());
    EXPECT_EQ("2:C", index.next_label("C"));
    OvDBIndex reread;
    reread.set_file_name(file);
    ASSERT_EQ(OvErrC_ok, reread.read());
    EXPECT_EQ("12", statuses(reread));
}

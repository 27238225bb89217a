#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovobjectspec.h"
#include "ovtestdatabase.h"
#include "ovtestfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace Orvalin {

namespace {

int count_specs(const OvDatabase& db, const std::string& name)
{
    int count = 0;
    for (int i = 1; i < db.get_item_count(); ++i)
        if (const auto* spec = dynamic_cast<const OvObjectSpec*>(db.item_at(i)))
            if (spec->get_state() != OvDBObject::kStateDeleted && spec->get_name() == name)
                ++count;
    return count;
}

// How many children the live node of that name lists; -1 without such a node.
int children_of(const OvDatabase& db, const std::string& name)
{
    const auto* node = dynamic_cast<const TestNode*>(ov_test_find_named(db, name));
    return node ? node->child_count() : -1;
}

// A file's journal as a kill leaves it: cut inside what was being appended.
class JournalCut : public DatabaseFilesFixture
{
protected:
    JournalCut() { m_seriousOnly = true; }
};

} // namespace

TEST_F(JournalCut, EmptyJournalOrOneCutInsideItsHeaderOpensAsWithoutOne)
{
    {
        SpecTestDatabase db;
        ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << details();
        TestNode* parent = ov_test_add_named(db, "Parent", std::string());
        ASSERT_NE(nullptr, parent) << details();
        ASSERT_NE(nullptr, ov_test_add_child(db, parent, "Add")) << details();
        ASSERT_EQ(OvErrC_ok, db.save()) << details();
        ASSERT_EQ(OvErrC_ok, db.close()) << details();
    }
    const std::string saved = ov_test_read_file(m_file);
    SpecTestDatabase plain;
    ASSERT_EQ(OvErrC_ok, open(plain, m_file, false)) << details();
    const std::vector<std::string> texts = ov_test_live_texts(plain);
    ASSERT_EQ(1, plain.item_count());
    ASSERT_EQ(1, children_of(plain, "Parent"));
    ASSERT_EQ(OvErrC_ok, plain.close()) << details();

    // A kill just before the first write of an opening's journal leaves it empty; one during
    // that write leaves any part of the header.
    const std::string header = std::string(OvDB_Magic) + "\n!Version!0\n";
    for (size_t cut = 0; cut <= header.size(); ++cut) {
        SCOPED_TRACE(header.substr(0, cut));
        ov_test_write_file(m_file + OvDB_PartialSuffix, header.substr(0, cut));
        SpecTestDatabase db;
        ASSERT_FALSE(ov_err_is_error(open(db, m_file))) << details();
        EXPECT_EQ(texts, ov_test_live_texts(db));
        EXPECT_EQ(1, db.item_count());
        EXPECT_EQ(1, children_of(db, "Parent"));
        EXPECT_EQ(1, count_specs(db, OvDB_DefaultSpec));
        EXPECT_EQ(1, count_specs(db, OvDB_TopLevelSpec));
        // Saved again, the file holds what it held.
        ASSERT_EQ(OvErrC_ok, db.save()) << details();
        EXPECT_EQ(saved, ov_test_read_file(m_file));
        ASSERT_EQ(OvErrC_ok, db.close()) << details();
    }
}

// A kill inside the magic line of a journal's first header, and a later session that went on
// with the journal after a line end, leave that part on a line of its own: what the later
// session committed replays.
TEST_F(JournalCut, MagicLineCutShortAndGoneOnWithReplaysWhatFollows)
{
    std::string journal;
    std::string index;
    ASSERT_NO_FATAL_FAILURE(add_to_saved("A", "B", "Add B", journal, index));
    const std::string crashed = path("crashed.ovf");
    ov_test_write_file(crashed, ov_test_read_file(m_file));
    const std::string magic = OvDB_Magic;
    for (size_t cut = 1; cut < magic.size(); ++cut) {
        SCOPED_TRACE(magic.substr(0, cut));
        ov_test_write_file(crashed + OvDB_PartialSuffix, magic.substr(0, cut) + "\n" + journal);
        ov_test_write_file(crashed + OvDB_IndexSuffix, index);
        TestDatabase db;
        ASSERT_FALSE(ov_err_is_error(open(db, crashed))) << details();
        EXPECT_EQ((std::vector<std::string>{"A", "B"}), ov_test_node_names(db));
        ASSERT_EQ(OvErrC_ok, db.close()) << details();
    }
    // Any other first line is no journal of this program's.
    ov_test_write_file(crashed + OvDB_PartialSuffix, "OvDb\n" + journal);
    TestDatabase db;
    EXPECT_TRUE(ov_err_is_error(open(db, crashed)));
    EXPECT_EQ(OvErrC_NotADatabase, m_error->get_code());
}

// The next opening drops a batch that a kill cut short and appends after it: however it was
// cut, the next append must not make it whole again.
TEST_F(JournalCut, BatchCutAtAnyByteStaysDroppedAfterTheNextCommit)
{
    make_file(m_file, {"A"});
    std::string journal;
    std::string index;
    size_t before = 0;
    {
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open(db, m_file)) << details();
        ASSERT_NE(nullptr, ov_test_add_named(db, "B", "Add B")) << details();
        before = ov_test_read_file(m_file + OvDB_PartialSuffix).size();
        // A kill inside the journal append comes before the index learns of the step.
        index = ov_test_read_file(m_file + OvDB_IndexSuffix);
        OvDBObject* b = ov_test_find_named(db, "B");
        ASSERT_NE(nullptr, b);
        ASSERT_EQ(OvErrC_ok, b->set_variable("Name", "Torn", false)) << details();
        ASSERT_EQ(OvErrC_ok, db.commit("Rename B")) << details();
        journal = ov_test_read_file(m_file + OvDB_PartialSuffix);
    }
    const std::string complete = ov_test_read_file(m_file);
    const std::string crashed = path("crashed.ovf");
    const std::string reopened = path("reopened.ovf");
    const std::vector<std::string> committed{"A", "B"};
    const std::vector<std::string> after{"A", "After", "B"};
    for (size_t cut = before; cut < journal.size(); ++cut) {
        SCOPED_TRACE(journal.substr(before, cut - before));
        ov_test_write_file(crashed, complete);
        ov_test_write_file(crashed + OvDB_PartialSuffix, journal.substr(0, cut));
        ov_test_write_file(crashed + OvDB_IndexSuffix, index);
        {
            TestDatabase db;
            ASSERT_FALSE(ov_err_is_error(open(db, crashed))) << details();
            EXPECT_EQ(committed, ov_test_node_names(db));
            ASSERT_NE(nullptr, ov_test_add_named(db, "After", "Add After")) << details();
            copy_session(crashed, reopened);
        }
        TestDatabase db;
        ASSERT_FALSE(ov_err_is_error(open(db, reopened))) << details();
        EXPECT_EQ(after, ov_test_node_names(db));
        ASSERT_EQ(OvErrC_ok, db.undo()) << details();
        EXPECT_EQ(committed, ov_test_node_names(db));
        ASSERT_EQ(OvErrC_ok, db.close()) << details();
    }
}

// A journal cut short after its index recorded its steps (by a copy, a sync tool, a bad sector;
// never by an interrupted write, which comes before the index learns of the step), at each of
// its line starts and inside each line: the open never shows less than the complete file holds,
// nor does the next save write less over it. One that lacks a step its index holds opens as the
// file was last saved, says so naming the journal, and is set aside by the first change.
TEST_F(JournalCut, JournalCutBeforeWhatItsIndexRecordsNeverOpensOlderThanTheFile)
{
    make_file(m_file, {"A"});
    std::map<std::string, std::string> session; // the files a crash leaves, by suffix
    {
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open(db, m_file)) << details();
        ASSERT_NE(nullptr, ov_test_add_named(db, "B", "Add B")) << details();
        ASSERT_NE(nullptr, ov_test_add_named(db, "C", "Add C")) << details();
        // The base copy is the file with A alone; the complete file holds A, B and C.
        ASSERT_EQ(OvErrC_ok, db.save()) << details();
        ASSERT_NE(nullptr, ov_test_add_named(db, "D", std::string())) << details();
        ASSERT_NE(nullptr, ov_test_add_named(db, "E", "Add D and E")) << details();
        for (const char* suffix : {"", OvDB_PartialSuffix, OvDB_IndexSuffix, OvDB_BaseSuffix})
            session[suffix] = ov_test_read_file(m_file + suffix);
    }
    const std::string& journal = session[OvDB_PartialSuffix];
    const size_t lastBatch = journal.find("\n!Transaction!2:") + 1;
    ASSERT_NE(0u, lastBatch) << journal;
    const std::vector<std::string> saved{"A", "B", "C"};
    // Every line start, and inside every line; the save after it from each line start.
    std::vector<std::pair<size_t, bool>> cuts;
    for (size_t line = 0; line < journal.size(); line = journal.find('\n', line) + 1) {
        cuts.emplace_back(line, true);
        cuts.emplace_back(line + (journal.find('\n', line) - line) / 2, false);
    }
    cuts.emplace_back(journal.size(), true);
    const std::string crashed = path("crashed.ovf");
    const std::string crashedJournal = crashed + OvDB_PartialSuffix;
    for (const auto& [cut, thenSave] : cuts) {
        SCOPED_TRACE("journal cut at byte " + std::to_string(cut) + " of " +
                     std::to_string(journal.size()));
        for (const auto& [suffix, bytes] : session)
            ov_test_write_file(crashed + suffix,
                               suffix == OvDB_PartialSuffix ? bytes.substr(0, cut) : bytes);
        for (const char* suffix : {OvDB_PartialSuffix, OvDB_IndexSuffix, OvDB_BaseSuffix})
            ::unlink((crashed + suffix + OvDB_IgnoredSuffix + "1").c_str());
        m_echo.str("");
        TestDatabase db;
        ASSERT_FALSE(ov_err_is_error(open(db, crashed))) << details();
        const std::vector<std::string> names = ov_test_node_names(db);
        EXPECT_TRUE(std::includes(names.begin(), names.end(), saved.begin(), saved.end()))
            << ::testing::PrintToString(names);
        const bool older = cut <= lastBatch;
        if (older) {
            EXPECT_EQ(saved, names);
            EXPECT_NE(std::string::npos,
                      m_echo.str().find("The journal " + crashedJournal +
                                        " ends before the steps its index records"))
                << m_echo.str();
        }
        if (!thenSave)
            continue;
        // The next change sets the journal aside; the next save writes no less than it held.
        ASSERT_NE(nullptr, ov_test_add_named(db, "After", "Add After")) << details();
        if (older) {
            EXPECT_EQ(journal.substr(0, cut),
                      ov_test_read_file(crashedJournal + OvDB_IgnoredSuffix + "1"));
        }
        ASSERT_EQ(OvErrC_ok, db.save()) << details();
        ASSERT_EQ(OvErrC_ok, db.close()) << details();
        TestDatabase reopened;
        ASSERT_EQ(OvErrC_ok, open(reopened, crashed, false)) << details();
        std::vector<std::string> expected = names;
        expected.push_back("After");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, ov_test_node_names(reopened));
        ASSERT_EQ(OvErrC_ok, reopened.close()) << details();
    }
}

// A journal cut exactly between two entries of its last batch keeps every line whole. Where it
// keeps only the line of that batch's step, the index records a step whose entries are gone: a
// commit writes a batch only when something changed. That cut opens as the file was last saved,
// and says so; the journals the program writes whole, in every shape, open as they were left.
TEST_F(JournalCut, LastStepWithNothingAfterItsLineOpensAsSavedAndWholeShapesAsLeft)
{
    struct Shape {
        const char* name;
        bool endsWithOwnBatch; // the journal's last batch is a step's own, not one joining it
        std::function<void(TestDatabase&)> steps;
    };
    const auto add = [](TestDatabase& db, const std::string& name, const std::string& label) {
        ASSERT_NE(nullptr, ov_test_add_named(db, name, label)) << name;
    };
    const Shape kShapes[] = {
        {"two objects created in the last step, then saved", true,
         [&](TestDatabase& db) {
             add(db, "B", "Add B");
             add(db, "C", std::string());
             add(db, "D", "Add C and D");
             ASSERT_EQ(OvErrC_ok, db.save());
         }},
        {"an object created after a save", true,
         [&](TestDatabase& db) {
             add(db, "B", "Add B");
             ASSERT_EQ(OvErrC_ok, db.save());
             add(db, "C", "Add C");
         }},
        {"a rename as the last step, then saved", true,
         [&](TestDatabase& db) {
             add(db, "B", "Add B");
             ASSERT_EQ(OvErrC_ok, ov_test_find_named(db, "B")->set_variable("Name", "Bee", false));
             ASSERT_EQ(OvErrC_ok, db.commit("Rename B"));
             ASSERT_EQ(OvErrC_ok, db.save());
         }},
        {"created and deleted in one step", true,
         [&](TestDatabase& db) {
             add(db, "B", "Add B");
             OvDBObject* c = ov_test_add_named(db, "C", std::string());
             ASSERT_NE(nullptr, c);
             OvDBObject* removed = nullptr;
             ASSERT_EQ(OvErrC_ok, db.remove_object(c->get_id(), &removed, false));
             delete removed;
             ASSERT_EQ(OvErrC_ok, db.commit("Add and delete C"));
         }},
        {"an add that failed after taking its id, committed", true,
         [&](TestDatabase& db) {
             EXPECT_TRUE(
                 ov_err_is_error(db.add_object(new TestNode, &db, "NoSuchContainer", std::string(),
                                               OvDBObject::kNoId, std::string())));
             ASSERT_EQ(OvErrC_ok, db.commit("Add nothing"));
         }},
        {"undone last", true,
         [&](TestDatabase& db) {
             add(db, "B", "Add B");
             add(db, "C", "Add C");
             ASSERT_EQ(OvErrC_ok, db.undo());
         }},
        {"undone and redone, then saved and undone", true,
         [&](TestDatabase& db) {
             add(db, "B", "Add B");
             ASSERT_EQ(OvErrC_ok, db.undo());
             ASSERT_EQ(OvErrC_ok, db.redo());
             ASSERT_EQ(OvErrC_ok, db.save());
             ASSERT_EQ(OvErrC_ok, db.undo());
         }},
        {"a step written with nothing changed", true,
         [&](TestDatabase& db) {
             add(db, "B", "Add B");
             ASSERT_EQ(OvErrC_ok, db.write_partial("Nothing"));
         }},
        {"a commit without a name last", false,
         [&](TestDatabase& db) {
             add(db, "B", "Add B");
             add(db, "C", std::string());
             ASSERT_EQ(OvErrC_ok, db.commit(std::string()));
         }},
        {"saved with changes not yet committed, then more", true,
         [&](TestDatabase& db) {
             add(db, "B", "Add B");
             add(db, "C", std::string());
             ASSERT_EQ(OvErrC_ok, db.save());
             add(db, "D", "Add D");
             ASSERT_EQ(OvErrC_ok, db.reload());
         }},
    };
    int n = 0;
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const std::string file = path("shape" + std::to_string(++n) + ".ovf");
        const std::string crashed = path("crashed" + std::to_string(n) + ".ovf");
        const std::string crashedJournal = crashed + OvDB_PartialSuffix;
        const std::string cutShort = "The journal " + crashedJournal + " ends before the steps";
        make_file(file, {"A"});
        std::vector<std::string> left;
        {
            TestDatabase db;
            ASSERT_EQ(OvErrC_ok, open(db, file)) << details();
            ASSERT_NO_FATAL_FAILURE(shape.steps(db)) << details();
            left = ov_test_node_names(db);
            copy_session(file, crashed);
        }
        const std::string journal = ov_test_read_file(crashedJournal);
        m_echo.str("");
        {
            TestDatabase db;
            ASSERT_EQ(OvErrC_ok, open(db, crashed)) << details();
            EXPECT_EQ(left, ov_test_node_names(db));
            EXPECT_EQ(std::string::npos, m_echo.str().find(cutShort)) << m_echo.str();
        }
        std::vector<std::string> saved;
        {
            TestDatabase db;
            ASSERT_EQ(OvErrC_ok, open(db, crashed, false)) << details();
            saved = ov_test_node_names(db);
        }
        // The last batch's step line, where the batch is the step's own.
        const size_t line = journal.rfind("\n!Transaction!") + 1;
        const std::string stepLine = journal.substr(line, journal.find('\n', line) + 1 - line);
        ASSERT_EQ(shape.endsWithOwnBatch, journal.find(stepLine) == line) << journal;
        if (!shape.endsWithOwnBatch)
            continue;
        SCOPED_TRACE("cut after " + stepLine);
        copy_session(file, crashed);
        ov_test_write_file(crashedJournal, journal.substr(0, line + stepLine.size()));
        m_echo.str("");
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, open(db, crashed)) << details();
        EXPECT_EQ(saved, ov_test_node_names(db));
        EXPECT_NE(std::string::npos, m_echo.str().find(cutShort)) << m_echo.str();
        ASSERT_NE(nullptr, ov_test_add_named(db, "After", "Add After")) << details();
        EXPECT_EQ(journal.substr(0, line + stepLine.size()),
                  ov_test_read_file(crashedJournal + OvDB_IgnoredSuffix + "1"));
    }
    // An earlier version's reload wrote its batch even when nothing had changed: the header and
    // the line of the step it joins, alone at the end of a whole journal.
    std::string journal;
    std::string index;
    ASSERT_NO_FATAL_FAILURE(add_to_saved("A", "B", "Add B", journal, index));
    const std::string crashed = path("reloaded.ovf");
    ov_test_write_file(crashed, ov_test_read_file(m_file));
    ov_test_write_file(crashed + OvDB_IndexSuffix, index);
    const size_t line = journal.rfind("\n!Transaction!") + 1;
    ov_test_write_file(crashed + OvDB_PartialSuffix,
                       journal + OvDB_Magic + "\n!Version!0\n" +
                           journal.substr(line, journal.find('\n', line) + 1 - line));
    m_echo.str("");
    TestDatabase db;
    ASSERT_EQ(OvErrC_ok, open(db, crashed)) << details();
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), ov_test_node_names(db));
    EXPECT_EQ(std::string::npos, m_echo.str().find("ends before the steps")) << m_echo.str();
}

} // namespace Orvalin

#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovdbindex.h"
#include "ovobjectspec.h"
#include "ovtestchild.h"
#include "ovtestdatabase.h"
#include "ovtestdbrecord.h"
#include "ovtestfiles.h"
#include "ovvariable.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace Orvalin {

namespace {

constexpr int kOwner = 7; // the window that edits
// The statuses of an undo step in the transaction index.
constexpr int kStepDone = 0;
constexpr int kStepUndone = 1;
constexpr int kStepDiscarded = 2;

// A new file in the name's place, so that a hard link to the old one keeps its bytes.
void replace_file(const std::string& path, const std::string& text)
{
    std::remove(path.c_str());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every file of the directory with its bytes.
std::map<std::string, std::string> files_in(const QString& dir)
{
    std::map<std::string, std::string> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files))
        files[name.toStdString()] = ov_test_read_file(QDir(dir).filePath(name).toStdString());
    return files;
}

// What a user sees of a stored object: the key it was created with and the values they edit.
struct Values {
    std::string key;
    std::string name;
    std::string amount;
    bool operator==(const Values& other) const
    {
        return std::tie(key, name, amount) == std::tie(other.key, other.name, other.amount);
    }
};

std::ostream& operator<<(std::ostream& out, const Values& values)
{
    return out << values.key << ": " << values.name << " " << values.amount;
}

using Objects = std::map<int, Values>;

std::string value_of(const OvDBObject& object, const std::string& tag)
{
    const OvVariable* variable = object.find_variable(tag, false);
    return variable ? variable->get_value() : std::string();
}

// Every live stored object but the specifications, by id.
Objects live_objects(const OvDatabase& db)
{
    Objects objects;
    for (int i = 1; i < db.get_item_count(); ++i) {
        const OvDBObject* object = db.item_at(i);
        if (object->get_state() == OvDBObject::kStateDeleted ||
            dynamic_cast<const OvObjectSpec*>(object))
            continue;
        objects[object->get_id()] = {value_of(*object, "Key"), value_of(*object, "Name"),
                                     value_of(*object, "Amount")};
    }
    return objects;
}

std::vector<std::string> item_texts(const OvDatabase& db)
{
    std::vector<std::string> texts;
    for (int i = 0; i < db.get_item_count(); ++i) {
        std::string text;
        db.item_at(i)->to_string(text);
        texts.push_back(text);
    }
    return texts;
}

// The undo statuses as the index file holds them.
std::vector<int> statuses_on_disk(const std::string& completeFile)
{
    OvDBIndex index;
    index.set_file_name(completeFile + OvDB_IndexSuffix);
    index.read();
    std::vector<int> statuses;
    for (int id = 0; id < index.get_transaction_count(); ++id)
        statuses.push_back(index.get_status(id));
    return statuses;
}

// One run of the program on one file: the database it has open and the ids it handed out.
// A crash drops the database without closing it, as a killed process leaves its files.
class Session
{
public:
    explicit Session(std::string file) : m_file(std::move(file)) {}

    TestDatabase& db() { return *m_db; }
    const std::string& file() const { return m_file; }
    int id_of(const std::string& key) const { return m_ids.at(key); }
    const std::map<std::string, int>& ids() const { return m_ids; }
    bool id_reused() const { return m_idReused; }

    // A new file holding the specification every object binds to, opened again so that the
    // session starts without undo steps.
    int create()
    {
        m_db = std::make_unique<TestDatabase>();
        int rc =
            m_db->open_file(m_file, true, std::string(), false, false, false, std::string(), false);
        if (!ov_err_is_error(rc))
            rc = m_db->add_object_spec(new OvObjectSpec(OvDB_DefaultSpec));
        if (ov_err_is_error(rc))
            return rc;
        return save_close_and_reopen();
    }

    int reopen_after_crash()
    {
        m_db.reset();
        return open_with_journal();
    }

    int save_close_and_reopen()
    {
        int rc = m_db->save();
        if (!ov_err_is_error(rc))
            rc = m_db->close();
        if (ov_err_is_error(rc))
            return rc;
        m_db.reset();
        return open_with_journal();
    }

    // Created as the finance dialogs do it: added without a step, then filled in and committed
    // by the edit under its label.
    int add(const std::string& key, const std::string& name, const std::string& amount,
            const std::string& label)
    {
        auto* node = new TestNode;
        const int rc = m_db->add_object(node, m_db.get(), TestDatabase::kItemTag, std::string(),
                                        OvDBObject::kNoId, std::string());
        if (ov_err_is_error(rc))
            return rc;
        const int id = node->get_id();
        m_idReused = m_idReused || !m_given.insert(id).second;
        m_ids[key] = id;
        return edit_id(id, {{"Key", key}, {"Name", name}, {"Amount", amount}}, label);
    }

    int edit(const std::string& key, const std::string& name, const std::string& amount,
             const std::string& label)
    {
        return edit_id(m_ids.at(key), {{"Name", name}, {"Amount", amount}}, label);
    }

    int remove(const std::string& key, const std::string& label)
    {
        return m_db->delete_object(m_ids.at(key), label);
    }

private:
    int open_with_journal()
    {
        m_db = std::make_unique<TestDatabase>();
        return m_db->open_file(m_file, false, std::string(), true, true, false, std::string(),
                               false);
    }

    int edit_id(int id, const std::vector<std::pair<std::string, std::string>>& values,
                const std::string& label)
    {
        int rc = m_db->begin_edit(id, kOwner);
        if (ov_err_is_error(rc))
            return rc;
        // Looked up after begin_edit: a pointer does not outlive an undo.
        OvDBObject* object = m_db->get_object(id);
        for (const auto& value : values) {
            rc = object->set_variable(value.first, value.second, false);
            if (ov_err_is_error(rc)) {
                m_db->cancel_edit(id);
                return rc;
            }
        }
        return m_db->commit_edit(id, label);
    }

    std::string m_file;
    std::unique_ptr<TestDatabase> m_db;
    std::map<std::string, int> m_ids;
    std::set<int> m_given;
    bool m_idReused = false;
};

using Action = std::function<int(Session&)>;

// Runs the actions in a child process that then stops without closing anything, as a kill
// would; answers its exit status (kTestChildStopped when every action succeeded).
int run_then_kill(const std::string& file, const std::vector<Action>& actions)
{
    return ov_test_run_child([&] {
        Session session(file);
        for (const Action& action : actions)
            if (ov_err_is_error(action(session)) || session.id_reused())
                ::_exit(1);
        ::_exit(kTestChildStopped);
    });
}

Objects expected_objects(const std::vector<Values>& values, const std::map<std::string, int>& ids)
{
    Objects objects;
    for (const Values& v : values)
        objects[ids.at(v.key)] = v;
    return objects;
}

// One user action of the long session, and what the file holds after it.
struct Step {
    const char* what;
    Action act;
    std::vector<Values> objects; // every live object
    bool canUndo;
    bool canRedo;
    bool modified;
};

int undo(Session& s)
{
    return s.db().undo();
}
int redo(Session& s)
{
    return s.db().redo();
}
int save(Session& s)
{
    return s.db().save();
}
int crash(Session& s)
{
    return s.reopen_after_crash();
}

// A session of several runs of the program on one file: adds and edits with undo labels, undo
// and redo across several steps, saves, undo past a save, redo after one, crashes and
// reopening with the journal, a normal close.
const std::vector<Step>& session_steps()
{
    const Values food{"food", "Food", "10"};
    const Values groceries{"food", "Groceries", "12"};
    const Values rent{"rent", "Rent", "500"};
    const Values rentRaised{"rent", "Rent", "550"};
    const Values holiday{"holiday", "Holiday", "900"};
    const Values car{"car", "Car", "300"};
    const Values carRepaired{"car", "Car", "350"};
    static const std::vector<Step> steps = {
        {"create", [](Session& s) { return s.create(); }, {}, false, false, false},
        {"add food",
         [](Session& s) { return s.add("food", "Food", "10", "Add Food"); },
         {food},
         true,
         false,
         true},
        {"add rent",
         [](Session& s) { return s.add("rent", "Rent", "500", "Add Rent"); },
         {food, rent},
         true,
         false,
         true},
        {"edit food",
         [](Session& s) { return s.edit("food", "Groceries", "12", "Edit Food"); },
         {groceries, rent},
         true,
         false,
         true},
        {"undo edit food", undo, {food, rent}, true, true, true},
        {"crash before any save", crash, {food, rent}, true, true, true},
        {"redo edit food", redo, {groceries, rent}, true, false, true},
        {"save", save, {groceries, rent}, true, false, false},
        {"edit rent",
         [](Session& s) { return s.edit("rent", "Rent", "550", "Edit Rent"); },
         {groceries, rentRaised},
         true,
         false,
         true},
        {"undo edit rent", undo, {groceries, rent}, true, true, true},
        {"undo edit food, past the save", undo, {food, rent}, true, true, true},
        {"redo edit food, after the save", redo, {groceries, rent}, true, true, true},
        {"crash after a save", crash, {groceries, rent}, true, true, true},
        {"redo edit rent", redo, {groceries, rentRaised}, true, false, true},
        {"delete rent",
         [](Session& s) { return s.remove("rent", "Delete Rent"); },
         {groceries},
         true,
         false,
         true},
        {"undo delete rent", undo, {groceries, rentRaised}, true, true, true},
        {"save with a step undone", save, {groceries, rentRaised}, true, true, false},
        {"undo saved edit rent", undo, {groceries, rent}, true, true, true},
        {"crash after undoing a saved step", crash, {groceries, rent}, true, true, true},
        {"undo saved edit food", undo, {food, rent}, true, true, true},
        {"redo edit food again", redo, {groceries, rent}, true, true, true},
        {"add holiday",
         [](Session& s) { return s.add("holiday", "Holiday", "900", "Add"); },
         {groceries, rent, holiday},
         true,
         false,
         true},
        {"undo add holiday", undo, {groceries, rent}, true, true, true},
        {"add car",
         [](Session& s) { return s.add("car", "Car", "300", "Add Car"); },
         {groceries, rent, car},
         true,
         false,
         true},
        {"save, close and open",
         [](Session& s) { return s.save_close_and_reopen(); },
         {groceries, rent, car},
         false,
         false,
         false},
        {"edit car",
         [](Session& s) { return s.edit("car", "Car", "350", "Edit Car"); },
         {groceries, rent, carRepaired},
         true,
         false,
         true},
        {"undo edit car", undo, {groceries, rent, car}, false, true, true},
        {"redo edit car", redo, {groceries, rent, carRepaired}, true, false, true},
        {"save in the new run", save, {groceries, rent, carRepaired}, true, false, false},
        {"undo saved edit car", undo, {groceries, rent, car}, false, true, true},
        {"crash after undoing it", crash, {groceries, rent, car}, false, true, true},
        {"redo edit car after the crash", redo, {groceries, rent, carRepaired}, true, false, true},
    };
    return steps;
}

class UndoSession : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        ASSERT_TRUE(m_dir.isValid());
    }

    std::string path(const std::string& name) const
    {
        return QDir(m_dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir m_dir;
};

TEST_F(UndoSession, EveryStepLeavesTheExpectedObjects)
{
    Session session(path("a.ovf"));
    for (const Step& step : session_steps()) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(OvErrC_ok, step.act(session)) << m_echo.str();
        TestDatabase& db = session.db();
        EXPECT_TRUE(db.is_loaded());
        EXPECT_EQ(expected_objects(step.objects, session.ids()), live_objects(db));
        EXPECT_EQ(step.canUndo, db.can_undo());
        EXPECT_EQ(step.canRedo, db.can_redo());
        EXPECT_EQ(step.modified, db.is_modified());
        EXPECT_FALSE(session.id_reused());
    }
    EXPECT_NE(session.id_of("holiday"), session.id_of("car"));
}

// An undo and a redo read the edited object back where it stands, without a stamp. What was
// derived from the objects as of a counter value must still see the change: the main counter
// moves, and the object is the one pointers held before.
TEST_F(UndoSession, ReadingAnObjectBackInPlaceMovesTheMainCounter)
{
    Session session(path("a.ovf"));
    ASSERT_EQ(OvErrC_ok, session.create()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, session.add("rent", "Rent", "10", "Add")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, session.edit("rent", "Rent", "20", "Edit")) << m_echo.str();
    TestDatabase& db = session.db();
    const OvDBObject* object = db.get_object(session.id_of("rent"));
    const OvUpdateStamp stamp = object->get_last_update();
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        const OvUpdateStamp before = OvUpdateCounter::get_main_counter(false);
        ASSERT_EQ(OvErrC_ok, undo ? db.undo() : db.redo()) << m_echo.str();
        EXPECT_EQ(object, db.get_object(session.id_of("rent")));
        EXPECT_EQ(undo ? "10" : "20", value_of(*object, "Amount"));
        EXPECT_GT(OvUpdateCounter::get_main_counter(false), before);
        EXPECT_EQ(stamp, object->get_last_update());
    }
}

// What kept a view of the objects asks after an undo or a redo: which objects were read back
// since it looked, though their stamps stayed; after an open, nothing from before is known.
TEST_F(UndoSession, ObjectsReadBackAreKnownByTheCounterAfterWhichTheyWereRead)
{
    Session session(path("a.ovf"));
    ASSERT_EQ(OvErrC_ok, session.create()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, session.add("rent", "Rent", "10", "Add")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, session.add("food", "Food", "5", "Add")) << m_echo.str();
    const OvUpdateStamp opened = OvUpdateCounter::get_main_counter(false);
    ASSERT_EQ(OvErrC_ok, session.edit("rent", "Rent", "20", "Edit")) << m_echo.str();
    TestDatabase& db = session.db();
    const auto read_since = [&](OvUpdateStamp since) {
        std::vector<int> ids;
        EXPECT_TRUE(db.read_in_place_since(since, ids));
        return ids;
    };
    // A commit stamps what it changed: nothing is read back.
    EXPECT_TRUE(read_since(opened).empty());
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        const OvUpdateStamp before = OvUpdateCounter::get_main_counter(false);
        ASSERT_EQ(OvErrC_ok, undo ? db.undo() : db.redo()) << m_echo.str();
        EXPECT_EQ(std::vector<int>{session.id_of("rent")}, read_since(before));
        EXPECT_TRUE(read_since(OvUpdateCounter::get_main_counter(false)).empty());
    }
    EXPECT_EQ((std::vector<int>{session.id_of("rent"), session.id_of("rent")}), read_since(opened));
    ASSERT_EQ(OvErrC_ok, session.save_close_and_reopen()) << m_echo.str();
    std::vector<int> ids;
    EXPECT_FALSE(session.db().read_in_place_since(opened, ids));
    EXPECT_TRUE(session.db().read_in_place_since(OvUpdateCounter::get_main_counter(false), ids));
}

TEST_F(UndoSession, KillAfterAnyStepLosesNoCommittedChangeAndRevivesNoUndoneOne)
{
    const std::vector<Step>& steps = session_steps();
    // The ids the steps hand out, which every run of them hands out alike.
    Session reference(path("reference.ovf"));
    for (const Step& step : steps)
        ASSERT_EQ(OvErrC_ok, step.act(reference)) << step.what << m_echo.str();

    for (size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(steps[k].what);
        const std::string file = path("killed" + std::to_string(k) + ".ovf");
        std::vector<Action> actions;
        for (size_t i = 0; i <= k; ++i)
            actions.push_back(steps[i].act);
        ASSERT_EQ(kTestChildStopped, run_then_kill(file, actions));

        TestDatabase db;
        ASSERT_EQ(OvErrC_ok,
                  db.open_file(file, false, std::string(), true, true, false, std::string(), false))
            << m_echo.str();
        EXPECT_EQ(expected_objects(steps[k].objects, reference.ids()), live_objects(db));
        EXPECT_EQ(steps[k].canUndo, db.can_undo());
        EXPECT_EQ(steps[k].canRedo, db.can_redo());
    }
}

// The files as a kill just before an index append leaves them, the text the append was to
// write, and the step of the session that made it.
struct IndexAppend {
    size_t step;
    std::string index; // the index file's name in the directory
    std::string text;
    std::map<std::string, std::string> files;
};

std::vector<IndexAppend> g_indexAppends;
size_t g_sessionStep = 0;
QString g_sessionDir;

void keep_index_append(const std::string& fileName, const std::string& text)
{
    const std::string name = QFileInfo(QString::fromStdString(fileName)).fileName().toStdString();
    g_indexAppends.push_back({g_sessionStep, name, text, files_in(g_sessionDir)});
}

// Where a kill can stop an append: before it opens the file (npos), just after it created the
// file, after its first byte, halfway, before its last byte and behind each whole record.
std::vector<size_t> cuts_of(const std::string& text, bool fileExisted)
{
    std::set<size_t> cuts = {1, text.size() / 2, text.size() - 1};
    if (!fileExisted)
        cuts.insert(0);
    for (size_t end = text.find("}\n"); end != std::string::npos; end = text.find("}\n", end + 1))
        if (end + 2 < text.size())
            cuts.insert(end + 2);
    std::vector<size_t> all = {std::string::npos};
    all.insert(all.end(), cuts.begin(), cuts.end());
    return all;
}

enum class StepKind { Commit, TakeBack, Save };

// A commit is done once its journal batch is on disk, which comes before its index records; an
// undo or redo only once its record is (the last of its append) up to its closing line. A save,
// the file's creation among them, changes no object, and how far it got decides the undo steps
// a reopen finds.
StepKind kind_of(const Step& step)
{
    const auto begins = [&step](const char* word) {
        return std::string(step.what).rfind(word, 0) == 0;
    };
    if (begins("undo") || begins("redo"))
        return StepKind::TakeBack;
    if (begins("add") || begins("edit") || begins("delete"))
        return StepKind::Commit;
    return StepKind::Save;
}

TEST_F(UndoSession, KillBeforeOrInsideAnyIndexAppendLosesNoCommittedChangeAndRevivesNoUndoneOne)
{
    const std::vector<Step>& steps = session_steps();
    Session session(path("a.ovf"));
    g_indexAppends.clear();
    g_sessionDir = m_dir.path();
    OvDBIndex::set_append_hook(&keep_index_append);
    for (g_sessionStep = 0; g_sessionStep < steps.size(); ++g_sessionStep)
        if (ov_err_is_error(steps[g_sessionStep].act(session)))
            break;
    OvDBIndex::set_append_hook(nullptr);
    ASSERT_EQ(steps.size(), g_sessionStep) << m_echo.str();
    const std::vector<IndexAppend> appends = std::move(g_indexAppends);
    ASSERT_GT(appends.size(), steps.size() / 2);

    return_on_all();
    int kill = 0;
    for (size_t n = 0; n < appends.size(); ++n) {
        const IndexAppend& append = appends[n];
        const StepKind kind = kind_of(steps[append.step]);
        const size_t closingLine = append.text.rfind('}');
        for (size_t cut : cuts_of(append.text, append.files.count(append.index) > 0)) {
            const bool takenBack = cut != std::string::npos && cut > closingLine;
            const bool before = kind == StepKind::TakeBack && !takenBack;
            const Step& expected = steps[before ? append.step - 1 : append.step];
            SCOPED_TRACE(std::string(steps[append.step].what) + ", append " + std::to_string(n) +
                         ", cut " + (cut == std::string::npos ? "before it" : std::to_string(cut)));
            const QString dir = QDir(m_dir.path()).filePath("kill" + QString::number(++kill));
            ASSERT_TRUE(QDir().mkdir(dir));
            const auto in_dir = [&dir](const std::string& name) {
                return QDir(dir).filePath(QString::fromStdString(name)).toStdString();
            };
            // The lock was the killed process's, which no longer holds it.
            for (const auto& [name, bytes] : append.files)
                if (!QString::fromStdString(name).endsWith(OvDB_LockSuffix))
                    ov_test_write_file(in_dir(name), bytes);
            if (cut != std::string::npos)
                std::ofstream(in_dir(append.index), std::ios::binary | std::ios::app)
                    << append.text.substr(0, cut);
            m_echo.str("");
            TestDatabase db;
            ASSERT_EQ(OvErrC_ok, db.open_file(in_dir("a.ovf"), false, std::string(), true, true,
                                              false, std::string(), false))
                << m_echo.str();
            EXPECT_EQ(expected_objects(expected.objects, session.ids()), live_objects(db));
            if (kind != StepKind::Save) {
                EXPECT_EQ(expected.canUndo, db.can_undo());
                EXPECT_EQ(expected.canRedo, db.can_redo());
            }
        }
    }
}

struct CrashCase {
    const char* name;
    std::vector<Action> actions;
};

TEST_F(UndoSession, SavedStepUndoneBeforeACrashStaysUndone)
{
    const Action addFood = [](Session& s) { return s.add("food", "Food", "10", "Add Food"); };
    const Action editFood = [](Session& s) {
        return s.edit("food", "Groceries", "12", "Edit Food");
    };
    const Action create = [](Session& s) { return s.create(); };
    const CrashCase cases[] = {
        {"undone after the save", {create, addFood, editFood, save, undo}},
        {"undone, then saved again", {create, addFood, editFood, save, undo, save}},
        {"saved twice, then undone", {create, addFood, save, editFood, save, undo}},
    };
    for (const CrashCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".ovf");
        ASSERT_EQ(kTestChildStopped, run_then_kill(file, c.actions));
        Session session(file);
        ASSERT_EQ(OvErrC_ok, session.reopen_after_crash()) << m_echo.str();
        const Objects objects = live_objects(session.db());
        ASSERT_EQ(1u, objects.size());
        const int id = objects.begin()->first;
        EXPECT_EQ((Values{"food", "Food", "10"}), objects.begin()->second);
        EXPECT_TRUE(session.db().can_redo());
        ASSERT_EQ(OvErrC_ok, session.db().redo()) << m_echo.str();
        EXPECT_EQ((Objects{{id, {"food", "Groceries", "12"}}}), live_objects(session.db()));
    }
}

// A file with two objects; the tests below build their steps on it.
class UndoFile : public UndoSession
{
protected:
    void SetUp() override
    {
        UndoSession::SetUp();
        m_file = path("a.ovf");
        m_session = std::make_unique<Session>(m_file);
        ASSERT_EQ(OvErrC_ok, m_session->create()) << m_echo.str();
    }

    TestDatabase& db() { return m_session->db(); }
    int id(const std::string& key) const { return m_session->id_of(key); }
    int add_food() { return m_session->add("food", "Food", "10", "Add Food"); }
    int add_rent() { return m_session->add("rent", "Rent", "500", "Add Rent"); }
    int edit_food() { return m_session->edit("food", "Groceries", "12", "Edit Food"); }
    Objects objects(const std::vector<Values>& values) const
    {
        return expected_objects(values, m_session->ids());
    }

    const Values m_food{"food", "Food", "10"};
    const Values m_groceries{"food", "Groceries", "12"};
    const Values m_rent{"rent", "Rent", "500"};
    std::string m_file;
    std::unique_ptr<Session> m_session;
};

struct IdleCase {
    const char* name;
    std::function<int()> prepare;
    bool undo; // else redo
};

TEST_F(UndoFile, UndoOrRedoWithNothingToDoChangesNeitherMemoryNorFiles)
{
    const IdleCase cases[] = {
        {"undo before any step", [] { return int(OvErrC_ok); }, true},
        {"redo with nothing undone", [this] { return add_food(); }, false},
        {"undo with every step undone",
         [this] {
             const int rc = add_food();
             return ov_err_is_error(rc) ? rc : db().undo();
         },
         true},
        {"redo after a new step cut the undone one off",
         [this] {
             int rc = add_food();
             if (!ov_err_is_error(rc))
                 rc = db().undo();
             return ov_err_is_error(rc) ? rc : add_rent();
         },
         false},
    };
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_session = std::make_unique<Session>(path(std::string(c.name) + ".ovf"));
        ASSERT_EQ(OvErrC_ok, m_session->create()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, c.prepare()) << m_echo.str();
        ASSERT_FALSE(c.undo ? db().can_undo() : db().can_redo());
        const auto files = files_in(m_dir.path());
        const auto texts = item_texts(db());
        const OvUpdateStamp stamp = db().get_last_update();
        const bool modified = db().is_modified();
        const bool canUndo = db().can_undo();
        const bool canRedo = db().can_redo();

        EXPECT_EQ(OvErrC_ok, c.undo ? db().undo() : db().redo());
        EXPECT_EQ(files, files_in(m_dir.path()));
        EXPECT_EQ(texts, item_texts(db()));
        EXPECT_EQ(stamp, db().get_last_update());
        EXPECT_EQ(modified, db().is_modified());
        EXPECT_EQ(canUndo, db().can_undo());
        EXPECT_EQ(canRedo, db().can_redo());
    }
}

TEST_F(UndoFile, UndoGoesBackOneStepAndRedoForwardAgain)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    ASSERT_EQ(OvErrC_ok, edit_food());

    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    EXPECT_EQ(objects({m_food}), live_objects(db()));
    EXPECT_EQ((std::vector<int>{kStepDone, kStepUndone}), statuses_on_disk(m_file));

    ASSERT_EQ(OvErrC_ok, db().redo()) << m_echo.str();
    EXPECT_EQ(objects({m_groceries}), live_objects(db()));
    EXPECT_EQ((std::vector<int>{kStepDone, kStepDone}), statuses_on_disk(m_file));
}

TEST_F(UndoFile, NewStepAfterAnUndoDiscardsTheUndoneOne)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    ASSERT_EQ(OvErrC_ok, edit_food());
    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, add_rent());

    EXPECT_FALSE(db().can_redo());
    EXPECT_EQ((std::vector<int>{kStepDone, kStepDiscarded, kStepDone}), statuses_on_disk(m_file));
    ASSERT_EQ(OvErrC_ok, db().reload()) << m_echo.str();
    EXPECT_EQ(objects({m_food, m_rent}), live_objects(db()));
    ASSERT_EQ(OvErrC_ok, m_session->reopen_after_crash()) << m_echo.str();
    EXPECT_EQ(objects({m_food, m_rent}), live_objects(db()));
    EXPECT_FALSE(db().can_redo());
}

TEST_F(UndoFile, UndoOfACreationRemovesTheObjectAndItsIdStaysUsed)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    ASSERT_EQ(OvErrC_ok, add_rent());
    const int rentId = id("rent");
    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    EXPECT_EQ(nullptr, db().get_object(rentId));
    EXPECT_EQ(objects({m_food}), live_objects(db()));
    EXPECT_GT(db().get_next_id(), rentId);

    ASSERT_EQ(OvErrC_ok, m_session->add("car", "Car", "300", "Add Car"));
    EXPECT_GT(id("car"), rentId);
}

// The undone creation is only in the journal, in a batch the replay skips: its id still counts,
// so a redo can never meet another object under it.
TEST_F(UndoFile, IdOfAnUndoneCreationStaysUsedAfterACrash)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    ASSERT_EQ(OvErrC_ok, add_rent());
    const int rentId = id("rent");
    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, m_session->reopen_after_crash()) << m_echo.str();
    EXPECT_EQ(nullptr, db().get_object(rentId));
    EXPECT_GT(db().get_next_id(), rentId);
    ASSERT_EQ(OvErrC_ok, m_session->add("car", "Car", "300", std::string()));
    EXPECT_GT(id("car"), rentId);
    ASSERT_EQ(OvErrC_ok, db().redo()) << m_echo.str();
    EXPECT_NE(nullptr, db().get_object(rentId));
    EXPECT_NE(nullptr, db().get_object(id("car")));
}

// The same for a class that writes its stored-object part under a prefix, as the finance
// records do: the undone record's id is found under that prefix.
TEST_F(UndoFile, IdOfAnUndoneCreationUnderAPrefixStaysUsedAfterACrash)
{
    const auto add_record = [this](int amount, const std::string& label) {
        auto* record = new TestRecord;
        record->m_amount = amount;
        const int rc = db().add_object(record, &db(), TestDatabase::kItemTag, std::string(),
                                       OvDBObject::kNoId, label);
        return ov_err_is_error(rc) ? OvDBObject::kNoId : record->get_id();
    };
    const auto amount_of = [this](int id) {
        const auto* record = dynamic_cast<const TestRecord*>(db().get_object(id));
        return record ? record->m_amount : 0;
    };
    const int undoneId = add_record(10, "Add 10");
    ASSERT_NE(OvDBObject::kNoId, undoneId) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, m_session->reopen_after_crash()) << m_echo.str();
    EXPECT_EQ(nullptr, db().get_object(undoneId));

    const int laterId = add_record(20, std::string());
    ASSERT_NE(OvDBObject::kNoId, laterId) << m_echo.str();
    EXPECT_GT(laterId, undoneId);
    ASSERT_EQ(OvErrC_ok, db().redo()) << m_echo.str();
    EXPECT_EQ(10, amount_of(undoneId));
    EXPECT_EQ(20, amount_of(laterId));
}

// The index records that an append hook sees, with the journal as it is at that moment.
std::vector<std::pair<std::string, std::string>> g_recordsAndJournal;
std::string g_journal;

void keep_records_and_journal(const std::string&, const std::string& text)
{
    g_recordsAndJournal.emplace_back(text, ov_test_read_file(g_journal));
}

std::string step_record(int id, int status, const std::string& operation)
{
    return "@T:\n{OvDBTransaction\n!id!" + std::to_string(id) + "\n!st!" + std::to_string(status) +
           "\n!op!" + operation + "\n}\n";
}

TEST_F(UndoFile, CommitAfterUndosWritesItsBatchThenEveryIndexRecordInOneAppend)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    ASSERT_EQ(OvErrC_ok, add_rent());
    ASSERT_EQ(OvErrC_ok, edit_food());
    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    g_recordsAndJournal.clear();
    g_journal = m_file + OvDB_PartialSuffix;
    OvDBIndex::set_append_hook(&keep_records_and_journal);
    const int rc = m_session->add("car", "Car", "300", "Add Car");
    OvDBIndex::set_append_hook(nullptr);
    ASSERT_EQ(OvErrC_ok, rc) << m_echo.str();

    ASSERT_EQ(1u, g_recordsAndJournal.size());
    EXPECT_EQ(step_record(3, kStepDone, "Add Car") + step_record(1, kStepDiscarded, "Add Rent") +
                  step_record(2, kStepDiscarded, "Edit Food"),
              g_recordsAndJournal[0].first);
    // The batch the records name was on disk before them.
    EXPECT_NE(std::string::npos, g_recordsAndJournal[0].second.find(
                                     std::string("\n!") + OvDB_TransactionTag + "!3:Add Car\n"));
}

// A kill between the two appends of a commit: the journal holds the batch, the index not its
// step. The journal decides: the step is done and cut off the undone one, and it is written
// with the next append, so that a later crash still knows it.
TEST_F(UndoFile, BatchWhoseStepTheIndexMissesIsCommittedAndCutsOffTheUndoneStep)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    ASSERT_EQ(OvErrC_ok, add_rent());
    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    const std::string index = m_file + OvDB_IndexSuffix;
    const std::string before = ov_test_read_file(index);
    ASSERT_EQ(OvErrC_ok, m_session->add("car", "Car", "300", "Add Car"));
    const Values car{"car", "Car", "300"};
    replace_file(index, before);

    ASSERT_EQ(OvErrC_ok, m_session->reopen_after_crash()) << m_echo.str();
    EXPECT_EQ(objects({m_food, car}), live_objects(db()));
    EXPECT_TRUE(db().can_undo());
    EXPECT_FALSE(db().can_redo());
    EXPECT_EQ(before, ov_test_read_file(index));

    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    EXPECT_EQ(objects({m_food}), live_objects(db()));
    EXPECT_EQ((std::vector<int>{kStepDone, kStepDiscarded, kStepUndone}), statuses_on_disk(m_file));
    ASSERT_EQ(OvErrC_ok, m_session->reopen_after_crash()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, db().redo()) << m_echo.str();
    EXPECT_EQ(objects({m_food, car}), live_objects(db()));
    EXPECT_FALSE(db().can_redo());
}

// An index that refuses appends (a full disk): the commit is in the journal and its records
// go with the next append; an undo that cannot be recorded does not happen.
TEST_F(UndoFile, IndexThatRefusesAnAppendLosesNoStep)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    const std::string index = m_file + OvDB_IndexSuffix;
    // A directory in the index's place refuses every append, also for root.
    ASSERT_EQ(0, std::rename(index.c_str(), (index + ".kept").c_str()));
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(index)));
    return_on_all();
    EXPECT_TRUE(ov_err_is_error(add_rent()));
    EXPECT_EQ(OvErrC_FileCreate, m_error->get_code());
    EXPECT_TRUE(ov_err_is_error(db().undo()));
    EXPECT_EQ(objects({m_food, m_rent}), live_objects(db()));
    EXPECT_FALSE(db().can_redo());
    ASSERT_TRUE(QDir().rmdir(QString::fromStdString(index)));
    ASSERT_EQ(0, std::rename((index + ".kept").c_str(), index.c_str()));

    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    EXPECT_EQ(objects({m_food}), live_objects(db()));
    EXPECT_EQ((std::vector<int>{kStepDone, kStepUndone}), statuses_on_disk(m_file));
    ASSERT_EQ(OvErrC_ok, m_session->reopen_after_crash()) << m_echo.str();
    EXPECT_EQ(objects({m_food}), live_objects(db()));
    ASSERT_EQ(OvErrC_ok, db().redo()) << m_echo.str();
    EXPECT_EQ(objects({m_food, m_rent}), live_objects(db()));
}

TEST_F(UndoFile, UndoOfADeletionBringsTheObjectBackWithItsChildren)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    const int foodId = id("food");
    auto* child = new TestNode;
    ASSERT_EQ(OvErrC_ok, db().add_object(child, db().get_object(foodId), TestNode::kChildTag,
                                         std::string(), OvDBObject::kNoId, std::string()));
    const int childId = child->get_id();
    ASSERT_EQ(OvErrC_ok, child->set_variable("Name", "Bread", false));
    ASSERT_EQ(OvErrC_ok, db().commit("Add Bread"));
    const Objects before = live_objects(db());
    const std::vector<std::string> texts = item_texts(db());

    ASSERT_EQ(OvErrC_ok, db().delete_object(foodId, "Delete Food"));
    EXPECT_EQ(OvDBObject::kStateDeleted, db().get_object(foodId)->get_state());
    EXPECT_EQ(OvDBObject::kStateDeleted, db().get_object(childId)->get_state());

    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    EXPECT_EQ(before, live_objects(db()));
    EXPECT_EQ(texts, item_texts(db()));
    auto* food = dynamic_cast<TestNode*>(db().get_object(foodId));
    ASSERT_NE(nullptr, food);
    ASSERT_EQ(1, food->child_count());
    EXPECT_EQ(childId, food->child_at(0)->get_id());
    EXPECT_EQ(food, db().get_object(childId)->get_parent());
    EXPECT_EQ(1, db().item_count());
}

TEST_F(UndoFile, UncommittedChangesVanishWithTheUndoneStep)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    ASSERT_EQ(OvErrC_ok, add_rent());
    ASSERT_EQ(OvErrC_ok, edit_food());
    // Edited without a label: the change waits for the next commit.
    ASSERT_EQ(OvErrC_ok, m_session->edit("rent", "Flat", "700", std::string()));
    const std::string journal = m_file + OvDB_PartialSuffix;
    const size_t journalSize = ov_test_read_file(journal).size();

    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    EXPECT_EQ(objects({m_food, m_rent}), live_objects(db()));
    const std::string flushed = ov_test_read_file(journal).substr(journalSize);
    EXPECT_NE(std::string::npos, flushed.find("Flat"));
    // They join the step being undone.
    EXPECT_NE(std::string::npos, flushed.find(std::string("!") + OvDB_TransactionTag + "!2:"));

    ASSERT_EQ(OvErrC_ok, m_session->reopen_after_crash()) << m_echo.str();
    EXPECT_EQ(objects({m_food, m_rent}), live_objects(db()));
    // They went with the step, and come back with it.
    ASSERT_EQ(OvErrC_ok, db().redo()) << m_echo.str();
    EXPECT_EQ(objects({m_groceries, {"rent", "Flat", "700"}}), live_objects(db()));
}

TEST_F(UndoFile, DatabaseIsModifiedAfterUndoAndRedoEvenOfASavedStep)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    ASSERT_EQ(OvErrC_ok, db().save()) << m_echo.str();
    ASSERT_FALSE(db().is_modified());
    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    EXPECT_TRUE(db().is_modified());
    EXPECT_EQ(Objects{}, live_objects(db()));
    ASSERT_EQ(OvErrC_ok, db().save()) << m_echo.str();
    ASSERT_FALSE(db().is_modified());
    ASSERT_EQ(OvErrC_ok, db().redo()) << m_echo.str();
    EXPECT_TRUE(db().is_modified());
    EXPECT_EQ(objects({m_food}), live_objects(db()));
}

TEST_F(UndoFile, ReadOnlyDatabaseRefusesUndoAndRedoBeforeWritingAnything)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    ASSERT_EQ(OvErrC_ok, add_rent());
    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    const Objects expected = objects({m_food});
    TestDatabase readOnly;
    ASSERT_EQ(OvErrC_ok, readOnly.open_read_only(m_file, true, true, std::string(), false))
        << m_echo.str();
    ASSERT_EQ(expected, live_objects(readOnly));
    ASSERT_TRUE(readOnly.can_undo());
    ASSERT_TRUE(readOnly.can_redo());
    const auto files = files_in(m_dir.path());
    const auto texts = item_texts(readOnly);

    return_on_all();
    for (bool isUndo : {true, false}) {
        SCOPED_TRACE(isUndo ? "undo" : "redo");
        m_echo.str("");
        EXPECT_TRUE(ov_err_is_error(isUndo ? readOnly.undo() : readOnly.redo()));
        EXPECT_EQ(OvErrC_DatabaseReadOnly, m_error->get_code());
        EXPECT_NE(std::string::npos, m_echo.str().find("This database was opened read-only."));
        EXPECT_EQ(files, files_in(m_dir.path()));
        EXPECT_EQ(texts, item_texts(readOnly));
        EXPECT_TRUE(readOnly.is_loaded());
        EXPECT_TRUE(readOnly.can_undo());
        EXPECT_TRUE(readOnly.can_redo());
    }
}

struct BrokenCase {
    const char* name;
    bool saved;          // a save before the steps, so that the base copy is the start file
    const char* suffix;  // the broken file: the complete file's name plus this
    bool removed;        // else its bytes are replaced by some that are no database
    bool undo;           // else redo
    const char* message; // what the user is told, after the broken file's name
};

const char kNoDatabase[] = "Something else\n";

TEST_F(UndoFile, FailedReloadLeavesTheDatabaseAndTheStepAsTheyWere)
{
    const BrokenCase cases[] = {
        {"complete file missing", false, "", true, true, ""},
        {"complete file damaged", false, "", false, true, " contains invalid data."},
        {"base copy missing", true, OvDB_BaseSuffix, true, true, ""},
        {"base copy damaged, redo", true, OvDB_BaseSuffix, false, false, " contains invalid data."},
        // A journal changed by another hand is not read, nor written after; once it is back as
        // it was, it is.
        {"journal damaged", false, OvDB_PartialSuffix, false, true,
         " is no longer the file this program wrote."},
        {"journal damaged, redo", true, OvDB_PartialSuffix, false, false,
         " is no longer the file this program wrote."},
    };
    return_on_all();
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.name) + ".ovf");
        m_session = std::make_unique<Session>(file);
        ASSERT_EQ(OvErrC_ok, m_session->create()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, add_food());
        if (c.saved) {
            ASSERT_EQ(OvErrC_ok, db().save()) << m_echo.str();
        }
        ASSERT_EQ(OvErrC_ok, edit_food());
        if (!c.undo) {
            ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
        }
        const Objects before = live_objects(db());
        const auto texts = item_texts(db());
        const bool canUndo = db().can_undo();
        const bool canRedo = db().can_redo();
        const std::vector<int> statuses = statuses_on_disk(file);
        const std::string broken = file + c.suffix;
        const std::string bytes = ov_test_read_file(broken);
        ASSERT_FALSE(bytes.empty());
        const bool journal = c.suffix == std::string(OvDB_PartialSuffix);
        if (c.removed)
            ASSERT_EQ(0, std::remove(broken.c_str()));
        else if (journal)
            std::ofstream(broken, std::ios::binary | std::ios::trunc) << kNoDatabase;
        else
            replace_file(broken, kNoDatabase);

        m_echo.str("");
        EXPECT_TRUE(ov_err_is_error(c.undo ? db().undo() : db().redo()));
        const std::string told =
            c.removed ? "Could not open the file " + broken : broken + c.message;
        EXPECT_NE(std::string::npos, m_echo.str().find(told)) << m_echo.str();
        EXPECT_TRUE(db().is_loaded());
        EXPECT_EQ(before, live_objects(db()));
        EXPECT_EQ(texts, item_texts(db()));
        EXPECT_EQ(canUndo, db().can_undo());
        EXPECT_EQ(canRedo, db().can_redo());
        EXPECT_EQ(statuses, statuses_on_disk(file));

        // The step is still there to undo or redo once the file is back.
        if (journal)
            std::ofstream(broken, std::ios::binary | std::ios::trunc) << bytes;
        else
            replace_file(broken, bytes);
        ASSERT_EQ(OvErrC_ok, c.undo ? db().undo() : db().redo()) << m_echo.str();
        EXPECT_EQ(objects({c.undo ? m_food : m_groceries}), live_objects(db()));
        ASSERT_EQ(OvErrC_ok, m_session->reopen_after_crash()) << m_echo.str();
        EXPECT_EQ(objects({c.undo ? m_food : m_groceries}), live_objects(db()));
    }
}

TEST_F(UndoFile, ReloadAfterASaveStartsFromTheBaseCopy)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    ASSERT_EQ(OvErrC_ok, db().save()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, edit_food());
    // What the complete file holds no longer matters once a base copy was taken.
    replace_file(m_file, kNoDatabase);
    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    EXPECT_EQ(objects({m_food}), live_objects(db()));
    ASSERT_EQ(OvErrC_ok, db().undo()) << m_echo.str();
    EXPECT_EQ(Objects{}, live_objects(db()));
}

// The user's actions in a random order: adds, edits and deletions under step names, undos,
// redos and saves. After each, the database in memory holds exactly what a fresh open of the
// same file with its journal reads.
// An undo or a redo reads back only the objects of its step and changes them where they stand:
// an object outside the step is left alone, and one the step edited is read in place.
TEST_F(UndoFile, UndoAndRedoChangeOnlyTheObjectsOfTheirStepWhereTheyStand)
{
    ASSERT_EQ(OvErrC_ok, add_food());
    ASSERT_EQ(OvErrC_ok, add_rent());
    ASSERT_EQ(OvErrC_ok, edit_food());
    const OvDBObject* food = db().get_object(id("food"));
    const OvDBObject* rent = db().get_object(id("rent"));
    std::string rentText;
    rent->to_string(rentText);

    struct Case {
        const char* what;
        bool undo;
        std::vector<Values> live;
    };
    const Case cases[] = {
        {"edit undone", true, {m_food, m_rent}},
        {"edit redone", false, {m_groceries, m_rent}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(OvErrC_ok, c.undo ? db().undo() : db().redo()) << m_echo.str();
        EXPECT_EQ(objects(c.live), live_objects(db()));
        EXPECT_EQ(food, db().get_object(id("food")));
        EXPECT_EQ(rent, db().get_object(id("rent")));
        std::string text;
        db().get_object(id("rent"))->to_string(text);
        EXPECT_EQ(rentText, text);
    }
}

TEST_F(UndoFile, RandomEditsUndosAndRedosLeaveWhatAFreshOpenReads)
{
    enum Kind { Add, Edit, Delete, Undo, Redo, Save, Kinds };
    constexpr int kActions = 60;
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        m_session = std::make_unique<Session>(path("random" + std::to_string(seed) + ".ovf"));
        ASSERT_EQ(OvErrC_ok, m_session->create()) << m_echo.str();
        std::mt19937 random(seed); // its sequence is the same on every platform
        int added = 0;
        for (int action = 0; action < kActions; ++action) {
            const Objects live = live_objects(db());
            std::vector<std::string> keys;
            for (const auto& object : live)
                keys.push_back(object.second.key);
            const Kind kind = static_cast<Kind>(random() % Kinds);
            const std::string key = keys.empty() ? std::string() : keys[random() % keys.size()];
            const std::string amount = std::to_string(random() % 1000);
            const std::string label = "Step " + std::to_string(action);
            SCOPED_TRACE("action " + std::to_string(action) + " kind " + std::to_string(kind));
            int rc = OvErrC_ok;
            if (kind == Add || (keys.empty() && (kind == Edit || kind == Delete)))
                rc = m_session->add("k" + std::to_string(++added), "Name", amount, label);
            else if (kind == Edit)
                rc = m_session->edit(key, "Edited " + amount, amount, label);
            else if (kind == Delete)
                rc = m_session->remove(key, label);
            else if (kind == Undo)
                rc = db().undo();
            else if (kind == Redo)
                rc = db().redo();
            else
                rc = db().save();
            ASSERT_EQ(OvErrC_ok, rc) << m_echo.str();

            TestDatabase fresh;
            ASSERT_EQ(OvErrC_ok,
                      fresh.open_read_only(m_session->file(), true, true, std::string(), false))
                << m_echo.str();
            EXPECT_EQ(item_texts(fresh), item_texts(db()));
            EXPECT_EQ(live_objects(fresh), live_objects(db()));
        }
    }
}

} // namespace

} // namespace Orvalin

/*
 * Checks a database's worker thread and the passes that run over its whole contents, using the
 * fixture's m_db, which GoogleTest builds anew for each test. The thread tests set m_task where
 * they need one, start the thread, send wake-ups until the task has run or the thread has ended,
 * and then read the result. The pass tests fill the database with specifications, nodes and
 * scripts and compare what a pass touched with what was put in. The script error tests chain a
 * search by handing each script found back in as the next starting point.
 */
#include "ovdatabase.h"
#include "ovdbaheadthreads.h"
#include "ovdbscript.h"
#include "overrdetails.h"
#include "overror.h"
#include "ovexecutor.h"
#include "ovtestdatabase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kSeverityError = 3;
constexpr std::chrono::milliseconds kPoll(10); // between wake-ups while waiting for the thread
constexpr int kDefaultPriority = 0;

// Wakes the thread until it has ended by itself.
void wait_until_ended(OvDatabase& db)
{
    // A wait that times out returns false and leads to another wake-up, so one that comes too
    // early costs just one poll. The loop has no limit: use it only with a task that makes the
    // thread end.
    while (!db.wait(static_cast<unsigned long>(kPoll.count())))
        db.wake_thread();
}

// A script that has run and failed, so its error text is set.
OvDBScript* failed_script(const std::string& name)
{
    // For the name "node" the script text is throw 'broken node'; and running it here sets the
    // error text that the search looks for. The caller gets a bare pointer, to pass to
    // add_script() or to hold itself.
    auto* script = new OvDBScript(name, "throw 'broken " + name + "';");
    script->run(nullptr);
    return script;
}

using DatabaseThread = DatabaseFixture;

TEST_F(DatabaseThread, RecalculationRequestIsTakenOnce)
{
    EXPECT_FALSE(m_db.take_recalculate_request());
    // From another thread where one is free, as the tools window's timer is not.
    OvExecTasks requester;
    // When no thread can be started the request is made on this one, so the checks below hold
    // either way.
    if (!requester.start([this] { m_db.request_recalculate(); }))
        m_db.request_recalculate();
    // Waiting first makes sure the request has been made before it is taken.
    ASSERT_FALSE(requester.wait().failed());
    EXPECT_TRUE(m_db.take_recalculate_request());
    EXPECT_FALSE(m_db.take_recalculate_request());
}

TEST_F(DatabaseThread, StoppingAThreadThatNeverStartedReturnsAtOnce)
{
    EXPECT_FALSE(m_db.is_running());
    // Stopping with no thread running counts as success, not as an error.
    EXPECT_EQ(OvErrC_ok, m_db.stop_thread());
}

TEST_F(DatabaseThread, StartedThreadRunsItsTaskWhenWokenAndStopsPromptly)
{
    std::promise<void> ran;
    std::future<void> ranFuture = ran.get_future();
    // The task may run more than once, as wake-ups repeat, and a second set_value() on the promise
    // would throw. Only the first run gets past the exchange.
    std::atomic<bool> told{false};
    // The task holds references to this test's locals, so the thread has to be stopped before they
    // go out of scope.
    m_db.m_task = [&] {
        if (!told.exchange(true))
            ran.set_value();
        return int(OvErrC_ok);
    };
    ASSERT_EQ(OvErrC_ok, m_db.start_thread(kDefaultPriority));
    while (ranFuture.wait_for(kPoll) != std::future_status::ready)
        m_db.wake_thread();
    EXPECT_EQ(OvErrC_ok, m_db.stop_thread());
    EXPECT_FALSE(m_db.is_running());
    EXPECT_EQ(OvErrC_ok, m_db.get_result());
}

// The error service is not thread-safe: a failing task ends the thread with its value alone.
TEST_F(DatabaseThread, FailingTaskEndsTheThreadWithItsValueAndNoErrorRecord)
{
    // Code and severity are packed into one int, the form in which a task returns its failure. The
    // same value is expected for an exception that is no error record, since that carries no code
    // of its own.
    const int failure = OvErrDetails::make_value(OvErrC_Error, kSeverityError);
    struct Case {
        const char* name;
        std::function<int()> task;
        int result;
    };
    const Case kCases[] = {
        {"returned", [failure] { return failure; }, failure},
        {"thrown record",
         []() -> int {
             OvErrDetails details;
             details.set_code(OvErrC_FileWrite);
             details.set_severity_level(kSeverityError);
             throw details;
         },
         OvErrDetails::make_value(OvErrC_FileWrite, kSeverityError)},
        {"thrown other", []() -> int { throw std::runtime_error("boom"); }, failure},
    };
    // All cases share one database, so a thread that ended with a failure must be able to start
    // again. The middle case expects a different value from its neighbours, which would show up a
    // result left over from the previous run.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_db.m_task = c.task;
        ASSERT_EQ(OvErrC_ok, m_db.start_thread(kDefaultPriority));
        wait_until_ended(m_db);
        EXPECT_EQ(c.result, m_db.get_result());
        EXPECT_EQ(0, m_error->get_error_count());
    }
}

TEST_F(DatabaseThread, DestroyingADatabaseStopsItsThreadFirst)
{
    auto db = std::make_unique<OvDatabase>();
    ASSERT_EQ(OvErrC_ok, db->start_thread(kDefaultPriority));
    // Either state is accepted, because the thread may already have ended by the time of the
    // check.
    EXPECT_TRUE(db->is_running() || db->isFinished());
    db.reset(); // ASan reports any use of the freed record by the running body
}

// --- Database-wide passes ------------------------------------------------------------------

using DatabasePasses = DatabaseFixture;

TEST_F(DatabasePasses, UpdatingAllVariablesEndsWithTheDerivedDataHookOnce)
{
    ASSERT_NE(nullptr, add_node());
    ASSERT_EQ(OvErrC_ok, m_db.update_all_variables());
    // A count of 1 also means that adding the node did not call the hook.
    EXPECT_EQ(1, m_db.m_derivedUpdates);
    OvDBObject* removed = nullptr;
    // The newest object has the id just below the next free one: if the next is 8, the node is 7.
    // The removed object is handed back through the pointer and is then the caller's to delete.
    ASSERT_EQ(OvErrC_ok, m_db.remove_object(m_db.get_next_id() - 1, &removed, true));
    delete removed;
    EXPECT_EQ(2, m_db.m_derivedUpdates);
}

// Sees every script run, with its context object.
class ScriptRuns
{
public:
    ScriptRuns()
    {
        // The hook is static and captures this, so the destructor has to clear it or later scripts
        // would call into a dead object. Keep one recorder alive at a time, as destroying either
        // of two would clear the hook for both.
        OvDBScript::set_run_hook([this](const OvDBScript& script, OvDBObject* context) {
            // An entry reads like "on_create@7". The context is dereferenced, so scripts run with
            // nullptr, as in failed_script(), must not run while a recorder is alive.
            m_runs.push_back(script.get_name() + "@" + std::to_string(context->get_id()));
        });
    }
    ~ScriptRuns() { OvDBScript::set_run_hook(nullptr); }

    std::vector<std::string> m_runs;
};

TEST_F(DatabasePasses, TriggersRunOnCreationAndOnEveryLiveObjectWhenRecalculating)
{
    ScriptRuns runs;
    auto* node = new TestNode;
    // Scripts are attached before add_object(), so that the creation trigger finds them.
    node->add_script(new OvDBScript("on_create", "1;"));
    node->add_script(new OvDBScript("on_recalculate", "1;"));
    ASSERT_EQ(OvErrC_ok, m_db.add_object(node, &m_db, TestDatabase::kItemTag, "", -1, ""));
    auto* gone = new TestNode;
    gone->add_script(new OvDBScript("on_recalculate", "1;"));
    ASSERT_EQ(OvErrC_ok, m_db.add_object(gone, &m_db, TestDatabase::kItemTag, "", -1, ""));
    // The id is read while the object is still live; the pointer is not used after the deletion.
    const int goneId = gone->get_id();
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(goneId, ""));
    const std::string nodeId = std::to_string(node->get_id());
    EXPECT_EQ((std::vector<std::string>{"on_create@" + nodeId}), runs.m_runs);

    // Emptied so that the next check would also catch a creation trigger run again by the
    // recalculation.
    runs.m_runs.clear();
    ASSERT_EQ(OvErrC_ok, m_db.recalculate_all());
    EXPECT_EQ((std::vector<std::string>{"on_recalculate@" + nodeId}), runs.m_runs);
}

class ScriptErrors : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        m_spec = add_spec("Scripted");
        ASSERT_NE(nullptr, m_spec);
        // A script without an error comes before the failing one, so the search has to step over
        // it.
        m_spec->add_script(new OvDBScript("fine", "1;"));
        m_specScript = failed_script("spec");
        m_spec->add_script(m_specScript);
        m_node = add_node();
        ASSERT_NE(nullptr, m_node);
        m_nodeScript = failed_script("node");
        m_node->add_script(m_nodeScript);
    }

    OvObjectSpec* m_spec = nullptr;
    OvDBScript* m_specScript = nullptr;
    TestNode* m_node = nullptr;
    OvDBScript* m_nodeScript = nullptr;
};

TEST_F(ScriptErrors, SearchGoesThroughSpecificationsObjectsAndTheDatabaseObject)
{
    // 99 is neither expected id, so the search must write both outputs: the id of the owner in one
    // and kNoId in the other.
    int objectId = 99;
    int specId = 99;
    EXPECT_EQ(m_specScript, m_db.find_next_script_error(nullptr, &objectId, &specId));
    EXPECT_EQ(m_spec->get_id(), specId);
    EXPECT_EQ(OvDBObject::kNoId, objectId);
    EXPECT_FALSE(m_specScript->get_error_text().empty());

    // Specifications are stored objects too, but their scripts are met once: a caller that
    // chains the search through every failing script comes to an end.
    EXPECT_EQ(m_nodeScript, m_db.find_next_script_error(m_specScript, &objectId, &specId));
    EXPECT_EQ(m_node->get_id(), objectId);
    EXPECT_EQ(OvDBObject::kNoId, specId);
}

TEST_F(ScriptErrors, SearchAfterTheLastFailingScriptEndsAndAForeignScriptStartsAgain)
{
    int objectId = 0;
    int specId = 0;
    EXPECT_EQ(nullptr, m_db.find_next_script_error(m_nodeScript, &objectId, &specId));
    EXPECT_EQ(OvDBObject::kNoId, objectId);
    EXPECT_EQ(OvDBObject::kNoId, specId);

    OvDBScript* own = failed_script("database");
    m_db.add_script(own);
    // The same call found nothing before; now the database's own script follows the last object's,
    // with object id 0.
    EXPECT_EQ(own, m_db.find_next_script_error(m_nodeScript, &objectId, &specId));
    EXPECT_EQ(0, objectId);

    // No object takes this script, so it is deleted here. The search cannot find it as a starting
    // point and begins again with the first failing script.
    const std::unique_ptr<OvDBScript> foreign(failed_script("foreign"));
    EXPECT_EQ(m_specScript, m_db.find_next_script_error(foreign.get(), &objectId, &specId));
    EXPECT_EQ(m_spec->get_id(), specId);
}

// A database of more objects than one walk takes is searched in ranges at once: chained through
// every failing script, the search meets each once in the objects' order, two of one object and
// the next in a range far on, and then ends.
TEST_F(ScriptErrors, SearchOverManyObjectsMeetsEveryFailingScriptInOrderOnce)
{
    // Three full ranges and a remainder. With a range length of 100 this gives 305 nodes, with
    // failing scripts at i = 1, 303 and 304.
    const int count = 3 * kDBWalkMinRangeLength + 5;
    std::vector<std::pair<OvDBScript*, int>> expected{{m_specScript, m_spec->get_id()},
                                                      {m_nodeScript, m_node->get_id()}};
    for (int i = 0; i < count; ++i) {
        TestNode* node = add_node();
        ASSERT_NE(nullptr, node);
        if (i % 9 == 0)
            node->add_script(new OvDBScript("fine", "1;"));
        if (i != 1 && i < count - 2)
            continue;
        for (const char* name : {"first", "second"}) {
            // Only the last node gets both scripts, which tests going on from one script to the
            // next within the same object.
            if (i < count - 1 && std::string(name) == "second")
                break;
            OvDBScript* script = failed_script(name);
            node->add_script(script);
            expected.emplace_back(script, node->get_id());
        }
    }
    OvDBScript* own = failed_script("database");
    m_db.add_script(own);
    expected.emplace_back(own, m_db.get_id());

    std::vector<std::pair<OvDBScript*, int>> met;
    int objectId = OvDBObject::kNoId;
    int specId = OvDBObject::kNoId;
    // The size limit stops a search that goes round in circles: with 7 scripts expected it ends at
    // 8 entries, and the comparison fails instead of the test hanging. A specification's id is
    // recorded where there is one, otherwise the object's.
    for (OvDBScript* script = m_db.find_next_script_error(nullptr, &objectId, &specId);
         script && met.size() <= expected.size();
         script = m_db.find_next_script_error(script, &objectId, &specId))
        met.emplace_back(script, specId >= 0 ? specId : objectId);
    EXPECT_EQ(expected, met);
}

TEST_F(DatabasePasses, SpecificationUseAndReferencesAreFound)
{
    OvObjectSpec* base = add_spec("Base");
    // B refers to Base by its list of names and C by a child entry; both must be reported, while
    // the node that uses Base is not listed.
    OvObjectSpec* b = add_spec("B", {"Base"});
    OvObjectSpec* c = add_spec("C", {}, {new OvObjectSpecChild("Base", "", "Child")});
    OvObjectSpec* unused = add_spec("Unused");
    TestNode* node = add_node();
    ASSERT_TRUE(base && b && c && unused && node);
    ASSERT_EQ(OvErrC_ok, ov_test_set_spec_id(*node, base->get_id()));

    std::string names;
    EXPECT_TRUE(m_db.get_spec_references("Base", names));
    EXPECT_EQ("B, C", names);
    names.clear();
    EXPECT_FALSE(m_db.get_spec_references("Unused", names));
    EXPECT_EQ("", names);
    EXPECT_TRUE(m_db.is_object_spec_used(base->get_id()));
    EXPECT_FALSE(m_db.is_object_spec_used(unused->get_id()));

    // Four were added above and one more is in the database besides them, so valid indexes run
    // from 0 to 4, and both -1 and 5 give nullptr.
    EXPECT_EQ(5, m_db.get_object_spec_count());
    EXPECT_EQ(nullptr, m_db.get_object_spec_at(-1));
    EXPECT_EQ(nullptr, m_db.get_object_spec_at(m_db.get_object_spec_count()));
    EXPECT_EQ(nullptr, m_db.get_query_at(m_db.get_query_count()));
    EXPECT_EQ(nullptr, m_db.find_query("None"));
}

} // namespace

} // namespace Orvalin

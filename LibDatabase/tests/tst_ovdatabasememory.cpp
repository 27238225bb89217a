#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "overrdetails.h"
#include "ovexecutor.h"
#include "ovobjectspec.h"
#include "ovtestallocfail.h"
#include "ovtestchild.h"
#include "ovtestdatabase.h"
#include "ovtestfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

using DatabaseMemory = DatabaseFilesFixture;

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// What a crash would reopen: the file with its journal replayed.
std::string names_in_files(const std::string& file)
{
    TestDatabase reopened;
    if (ov_err_is_error(reopened.open_read_only(file, true, true, std::string(), false)))
        return "not opened: " + ov_err_get_message();
    return joined(ov_test_node_names(reopened));
}

// A file open for writing with two steps, the first saved: node "A" in the complete file, "B"
// in the journal.
bool open_two_steps(TestDatabase& db, const std::string& file)
{
    return !ov_err_is_error(db.create(file, false, std::string(), false)) &&
           !ov_err_is_error(db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec))) &&
           ov_test_add_named(db, "A", "Add A") && !ov_err_is_error(db.save()) &&
           ov_test_add_named(db, "B", "Add B");
}

struct MemoryCase {
    const char* name;
    std::function<bool(TestDatabase&)> before;
    std::function<int(TestDatabase&)> operation;
    // With memory back: a commit that failed is made again, so that what the files hold can
    // be compared.
    std::function<int(TestDatabase&)> after;
};

int nothing(TestDatabase&)
{
    return OvErrC_ok;
}

const MemoryCase kMemoryCases[] = {
    {"commit", [](TestDatabase& db) { return ov_test_add_named(db, "C", "") != nullptr; },
     [](TestDatabase& db) { return db.commit("Add C"); },
     [](TestDatabase& db) { return db.commit("Add C again"); }},
    {"undo", [](TestDatabase&) { return true; }, [](TestDatabase& db) { return db.undo(); },
     nothing},
    {"redo", [](TestDatabase& db) { return !ov_err_is_error(db.undo()); },
     [](TestDatabase& db) { return db.redo(); }, nothing},
    {"save", [](TestDatabase& db) { return ov_test_add_named(db, "C", "Add C") != nullptr; },
     [](TestDatabase& db) { return db.save(); }, [](TestDatabase& db) { return db.save(); }},
};

// What fails where the allocation at the step fails in the operation of the case, one line
// each; null once the operation has no such step.
std::optional<std::string> fault_at_step(const MemoryCase& c, size_t step, const std::string& file)
{
    TestDatabase db;
    if (!open_two_steps(db, file) || !c.before(db))
        return "set-up failed: " + ov_err_get_message() + "\n";
    int rc = OvErrC_ok;
    bool threw = false;
    {
        const OvTestAllocFail fail(step);
        try {
            rc = c.operation(db);
        } catch (...) {
            threw = true;
        }
        if (!fail.failed())
            return std::nullopt;
    }
    const std::string at = "step " + std::to_string(step) + ": ";
    std::string faults;
    if (threw)
        faults += at + "threw\n";
    else if (ov_err_is_error(rc) && ov_err_get_message() != "The system has run out of memory.")
        faults +=
            at + "failed with \"" + ov_err_get_message() + "\" at " + ov_err_get_location() + "\n";
    if (ov_err_is_error(c.after(db)))
        faults += at + "failed with memory back: " + ov_err_get_message() + "\n";
    const std::string memory = joined(ov_test_node_names(db));
    const std::string files = names_in_files(file);
    if (memory != files)
        faults += at + "memory holds " + memory + "and the files " + files + "\n";
    return faults;
}

constexpr size_t kStepsInAChild = 100;
constexpr char kSweepEnded[] = "ended\n";

} // namespace

// A failed allocation at each step of a commit, an undo, a redo and a save in turn: the operation
// never throws, hangs or ends the program; it succeeds or fails with "The system has run out of
// memory."; and what memory holds is what the files reopen after a crash (after a failed commit,
// once it is made again with memory back). A child process takes each run of steps, so that none
// that hangs holds up the tests.
TEST_F(DatabaseMemory, FailedAllocationAtEachStepIsTheOperationsErrorAndTheFilesAgree)
{
    for (const MemoryCase& c : kMemoryCases) {
        SCOPED_TRACE(c.name);
        std::string faults;
        bool ended = false;
        size_t first = 0;
        for (; !ended && first < 100 * kStepsInAChild; first += kStepsInAChild) {
            std::string told = ov_test_child_answer([&] {
                ov_exec_make_workers(); // as a program does at its start
                // Many files, each only read back: in memory where the system can.
                const QTemporaryDir dir(ov_test_memory_dir_template());
                std::string found;
                for (size_t step = first; step < first + kStepsInAChild; ++step) {
                    const std::optional<std::string> fault = fault_at_step(
                        c, step,
                        QDir(dir.path()).filePath(QString::number(step)).toStdString() + ".ovf");
                    if (!fault)
                        return found + kSweepEnded;
                    found += *fault;
                    m_error->clear();
                }
                return found;
            });
            const size_t end = told.rfind(kSweepEnded);
            ended = end != std::string::npos && end + std::strlen(kSweepEnded) == told.size();
            faults += ended ? told.substr(0, end) : told;
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ("", faults);
    }
}

// A file opened, changed, committed, checked and saved while no worker the executor starts
// ever begins, as where the system cannot make their threads: every operation ends, done on the
// caller's thread, and the file reopens with every change. The file has enough objects that the
// open reads, and the save writes and checks, beside workers.
TEST_F(DatabaseMemory, WorkersThatNeverBeginHoldUpNoOpenOrSave)
{
    constexpr int kNodes = 3000;
    {
        TestDatabase db;
        ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
        for (int i = 0; i < kNodes; ++i)
            ASSERT_NE(nullptr, ov_test_add_named(db, "N" + std::to_string(i), ""));
        ASSERT_EQ(OvErrC_ok, db.commit("Add all")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    EXPECT_EQ(
        std::to_string(kNodes) + " " + std::to_string(kNodes + 1), ov_test_child_answer([&] {
            ov_exec_test_hold_starts(true);
            std::string told;
            {
                TestDatabase db;
                if (ov_err_is_error(db.open_file(m_file, false, std::string(), true, true, false,
                                                 std::string(), false)))
                    return "not opened: " + ov_err_get_message();
                told = std::to_string(ov_test_node_names(db).size());
                if (!ov_test_add_named(db, "More", "Add more") || ov_err_is_error(db.save()) ||
                    ov_err_is_error(db.close()))
                    return "failed: " + ov_err_get_message();
            }
            TestDatabase reopened;
            if (ov_err_is_error(reopened.open_read_only(m_file, true, true, std::string(), false)))
                return "not reopened: " + ov_err_get_message();
            ov_exec_test_hold_starts(false);
            return told + " " + std::to_string(ov_test_node_names(reopened).size());
        }));
}

} // namespace Orvalin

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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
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

// How an operation of a case fails with memory plentiful: it succeeds; it raises an error of
// its own once it has done some work, so that where memory runs out before, memory's error
// comes instead; or it raises before anything else, so that its error always comes.
enum class Raises { Never, Later, First };

struct MemoryCase {
    const char* name;
    std::function<bool(TestDatabase&)> before;
    std::function<int(TestDatabase&)> operation;
    // With memory back: a commit that failed is made again, so that what the files hold can
    // be compared.
    std::function<int(TestDatabase&, const std::string& file)> after;
    Raises raises = Raises::Never;
};

int nothing(TestDatabase&, const std::string&)
{
    return OvErrC_ok;
}

int reopen(TestDatabase& db, const std::string& file)
{
    return db.open_file(file, false, std::string(), true, true, false, std::string(), false);
}

// A specification the files hold that the program cannot use: a derived database's own binding
// refuses every object while a specification of this name is stored.
constexpr char kUnusableSpec[] = "Unusable";

void refuse_unusable(TestDatabase& db)
{
    db.m_applySpec = [&db](OvDBObject* object, int specId) {
        if (db.find_object_spec(kUnusableSpec))
            return ov_err_error(OvErrC_InvalidObjectSpec, OV_HERE,
                                "The spec %s cannot be bound to object %d.", kUnusableSpec,
                                object->get_id());
        return db.OvDatabase::apply_spec(object, specId);
    };
}

// The journal written again with another time: the history no longer trusts its places there,
// and the next undo or redo rebuilds the database from the files, and then resolves and applies
// the specifications again, as a program's database does.
bool touch_journal(TestDatabase& db)
{
    db.m_fullPostLoad = true;
    const std::string journal = db.get_complete_file() + OvDB_PartialSuffix;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
    return ::utimensat(AT_FDCWD, journal.c_str(), times, 0) == 0;
}

const MemoryCase kMemoryCases[] = {
    {"commit", [](TestDatabase& db) { return ov_test_add_named(db, "C", "") != nullptr; },
     [](TestDatabase& db) { return db.commit("Add C"); },
     [](TestDatabase& db, const std::string&) { return db.commit("Add C again"); }},
    {"undo", [](TestDatabase&) { return true; }, [](TestDatabase& db) { return db.undo(); },
     nothing},
    {"redo", [](TestDatabase& db) { return !ov_err_is_error(db.undo()); },
     [](TestDatabase& db) { return db.redo(); }, nothing},
    {"save", [](TestDatabase& db) { return ov_test_add_named(db, "C", "Add C") != nullptr; },
     [](TestDatabase& db) { return db.save(); },
     [](TestDatabase& db, const std::string&) { return db.save(); }},
    // With memory back, the next change reads again what the failure left unlike the files.
    {"undo rebuilt from the files", touch_journal, [](TestDatabase& db) { return db.undo(); },
     [](TestDatabase& db, const std::string&) { return db.commit("After"); }},
    // Operations that raise an error of their own.
    {"commit of a file closed", [](TestDatabase& db) { return !ov_err_is_error(db.close()); },
     [](TestDatabase& db) { return db.commit("Add C"); }, reopen, Raises::First},
    {"save of a file opened read-only",
     [](TestDatabase& db) {
         const std::string file = db.get_complete_file();
         return !ov_err_is_error(db.close()) &&
                !ov_err_is_error(db.open_read_only(file, true, true, std::string(), false));
     },
     [](TestDatabase& db) { return db.save(); }, nothing, Raises::First},
    {"commit to a journal removed",
     [](TestDatabase& db) {
         return ov_test_add_named(db, "C", "") != nullptr &&
                std::remove((db.get_complete_file() + OvDB_PartialSuffix).c_str()) == 0;
     },
     [](TestDatabase& db) { return db.commit("Add C"); },
     [](TestDatabase& db, const std::string&) { return db.save(); }, Raises::Later},
    {"undo rebuilt from files whose spec cannot be used",
     [](TestDatabase& db) {
         if (ov_err_is_error(db.add_object_spec(new OvObjectSpec(kUnusableSpec))) ||
             !ov_test_add_named(db, "C", "Add C") || !touch_journal(db))
             return false;
         refuse_unusable(db);
         return true;
     },
     [](TestDatabase& db) { return db.undo(); },
     [](TestDatabase& db, const std::string&) {
         db.m_applySpec = nullptr;
         return db.commit("After");
     },
     Raises::Later},
};

// Replaces every whole occurrence of the one text by the other.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// How the operation of the case fails with memory plentiful, on a file of its own: its value,
// and its text as it reads for the file given. Found once for each case in a process.
std::pair<int, std::string> raised_with_memory(const MemoryCase& c, const std::string& file)
{
    static const std::string kFile = "\x01";
    static std::map<const MemoryCase*, std::pair<int, std::string>> found;
    auto it = found.find(&c);
    if (it == found.end()) {
        const std::string own = file + ".plentiful.ovf";
        TestDatabase db;
        if (!open_two_steps(db, own) || !c.before(db))
            return {OvErrC_ok, "set-up failed: " + ov_err_get_message()};
        const int rc = c.operation(db);
        it =
            found.emplace(&c, std::make_pair(rc, replaced(ov_err_get_details(), own, kFile))).first;
    }
    return {it->second.first, replaced(it->second.second, kFile, file)};
}

// What fails where the allocation at the step fails in the operation of the case, one line
// each; null once the operation has no such step.
std::optional<std::string> fault_at_step(const MemoryCase& c, size_t step, const std::string& file)
{
    const auto [raised, raisedText] = c.raises == Raises::Never
                                          ? std::make_pair(int(OvErrC_ok), std::string())
                                          : raised_with_memory(c, file);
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
    // An error raised goes on whole, or without its text where memory was short even for that.
    const bool outOfMemory = ov_err_get_message() == "The system has run out of memory.";
    const bool itsOwn =
        rc == raised && (ov_err_get_details() == raisedText || ov_err_get_details().empty());
    if (threw)
        faults += at + "threw\n";
    else if (ov_err_is_error(rc) && !itsOwn && (!outOfMemory || c.raises == Raises::First))
        faults += at + "failed with " + std::to_string(rc) + " \"" + ov_err_get_message() +
                  "\" (\"" + ov_err_get_details() + "\") at " + ov_err_get_location() + "\n";
    else if (c.raises == Raises::First && !ov_err_is_error(rc))
        faults += at + "succeeded\n";
    if (ov_err_is_error(c.after(db, file)))
        faults += at + "failed with memory back: " + ov_err_get_message() + "\n";
    const std::string memory = joined(ov_test_node_names(db));
    const std::string files = names_in_files(file);
    if (memory != files)
        faults += at + "memory holds " + memory + "and the files " + files + "\n";
    return faults;
}

// One run of the program that runs the database under an address-space limit.
struct LimitedRun {
    std::string m_from; // the first operation limited
    size_t m_above = 0; // the bytes each may take above its start
    std::string m_file;
    std::string m_told;
    std::string m_said; // on its standard error
    int m_status = -1;
};

// The operations of a run, in order, and the bytes above their start each is given in turn: from
// none, where the first allocation that needs more fails, to enough for all of a small file.
const char* const kLimitedOperations[] = {"open", "commit", "undo", "redo", "save"};
const size_t kBytesAbove[] = {0,         4 << 10,   16 << 10,   32 << 10, 64 << 10,
                              128 << 10, 512 << 10, 4200 << 10, 8 << 20};
constexpr size_t kRunsAtOnce = 8;

std::string read_text(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

// Runs the program for each run, a few at once, each telling into files of its own.
void run_limited(std::vector<LimitedRun>& runs)
{
    for (size_t first = 0; first < runs.size(); first += kRunsAtOnce) {
        std::vector<std::function<void()>> children;
        std::vector<std::vector<std::string>> arguments;
        const size_t end = std::min(runs.size(), first + kRunsAtOnce);
        for (size_t i = first; i < end; ++i)
            arguments.push_back({OV_MEMORY_LIMIT_PROGRAM, runs[i].m_file, runs[i].m_from,
                                 std::to_string(runs[i].m_above), runs[i].m_file + ".told",
                                 runs[i].m_file + ".said"});
        for (std::vector<std::string>& argument : arguments)
            children.push_back([&argument] {
                std::vector<char*> argv;
                for (size_t k = 0; k < 4; ++k)
                    argv.push_back(argument[k].data());
                argv.push_back(nullptr);
                const int told = ::open(argument[4].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                const int said = ::open(argument[5].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (told < 0 || said < 0 || ::dup2(told, 1) < 0 || ::dup2(said, 2) < 0)
                    ::_exit(126);
                ::execv(argv[0], argv.data());
                ::_exit(127);
            });
        const std::vector<int> statuses = ov_test_run_children(children);
        for (size_t i = first; i < end; ++i) {
            runs[i].m_status = statuses[i - first];
            runs[i].m_told = read_text(runs[i].m_file + ".told");
            runs[i].m_said = read_text(runs[i].m_file + ".said");
        }
    }
}

// What is wrong with a run: an end other than a normal one, an operation that neither
// succeeded nor ran out of memory, or files that reopen other than as the run last held them.
std::string faults_of(const LimitedRun& run)
{
    const std::string at =
        std::string(run.m_from) + " on, " + std::to_string(run.m_above) + " bytes above: ";
    if (run.m_status != 0)
        return at +
               (run.m_status < 0 ? "ended by a signal (held up, or aborted)"
                                 : "exited with " + std::to_string(run.m_status)) +
               ":\n" + run.m_told + run.m_said.substr(0, 2000) + "\n";
    std::string faults;
    std::string names = "A B "; // as made, where the open failed
    std::istringstream lines(run.m_told);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("names ", 0) == 0) {
            names = line.substr(6);
            continue;
        }
        const size_t space = line.find(' ');
        const std::string outcome = space == std::string::npos ? line : line.substr(space + 1);
        if (line != "not opened" && outcome != "ok" && outcome != "out of memory" &&
            outcome != "not read again")
            faults += at + line + "\n";
    }
    const std::string files = names_in_files(run.m_file);
    if (files != names)
        faults += at + "the run held " + names + "and the files reopen " + files + "\n";
    return faults;
}

constexpr size_t kStepsInAChild = 100;
constexpr char kSweepEnded[] = "ended\n";

// Adds to faults what a child of a sweep told; answers whether the sweep ended there.
bool add_told(const std::string& told, std::string& faults)
{
    const size_t end = told.rfind(kSweepEnded);
    const bool ended = end != std::string::npos && end + std::strlen(kSweepEnded) == told.size();
    faults += ended ? told.substr(0, end) : told;
    return ended;
}

} // namespace

// A failed allocation at each step of a commit, an undo, a redo and a save in turn: the operation
// never throws, hangs or ends the program; it succeeds or fails with "The system has run out of
// memory."; one that refuses or fails on its own account (a file closed or opened read-only, a
// journal removed, a specification that cannot be used) fails with its own error, its text whole
// or left out, or with memory's where memory ran out before it; and what memory holds is what the
// files reopen after a crash (after a failed commit, once it is made again with memory back). A
// child process takes each run of steps, so that none that hangs holds up the tests.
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
            ended = add_told(told, faults);
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ("", faults);
    }
}

constexpr char kAgainNotReached[] = "again not reached";
// The steps after the first failure at which the second fails: the first few, where the failure
// is taken back and told, then ever further apart, into the rebuild from the files; 24 is where
// a commit or a save passes its failure on, 48 where an undo that failed early did.
const size_t kSecondSteps[] = {0, 1, 2, 4, 8, 16, 24, 32, 48, 64, 128, 256, 512};

// An operation run where memory runs out twice, on a database holding "A" saved and "B" in the
// journal: made ready for it, and put back as it was after it and the next commit.
struct TwiceCase {
    const char* name;
    std::function<bool(TestDatabase&)> before;
    std::function<int(TestDatabase&)> operation;
    std::function<bool(TestDatabase&)> put_back;
};

bool remove_c(TestDatabase& db)
{
    const OvDBObject* c = ov_test_find_named(db, "C");
    return !c || !ov_err_is_error(db.delete_object(c->get_id(), "Delete C"));
}

const TwiceCase kTwiceCases[] = {
    {"undo", [](TestDatabase&) { return true; }, [](TestDatabase& db) { return db.undo(); },
     [](TestDatabase& db) {
         return joined(ov_test_node_names(db)) == "A B " || !ov_err_is_error(db.redo());
     }},
    {"redo", [](TestDatabase&) { return true; }, [](TestDatabase& db) { return db.redo(); },
     [](TestDatabase& db) {
         return joined(ov_test_node_names(db)) == "A " || !ov_err_is_error(db.undo());
     }},
    {"commit", [](TestDatabase& db) { return ov_test_add_named(db, "C", "") != nullptr; },
     [](TestDatabase& db) { return db.commit("Add C"); }, remove_c},
    {"save", [](TestDatabase& db) { return ov_test_add_named(db, "C", "Add C") != nullptr; },
     [](TestDatabase& db) { return db.save(); }, remove_c},
};

// What fails where the allocation at the step fails in the operation of the case, and then the
// one at the step again after it, in what undoes the failure; null once the operation has no
// such first step, "again not reached" once the second does not come. The database is then put
// back as it was.
std::optional<std::string> fault_at_steps(const TwiceCase& c, TestDatabase& db,
                                          const std::string& file, size_t step, size_t again)
{
    if (!c.before(db))
        return "set-up failed: " + ov_err_get_message() + "\n";
    bool threw = false;
    bool failed = false;
    bool failedAgain = false;
    {
        const OvTestAllocFail fail(step, again);
        try {
            (void)c.operation(db);
        } catch (...) {
            threw = true;
        }
        failed = fail.failed();
        failedAgain = fail.failed_again();
    }
    const std::string at = "steps " + std::to_string(step) + ", " + std::to_string(again) + ": ";
    std::string faults;
    if (threw)
        faults += at + "threw\n";
    // The failure's message is not asked for: where the report too runs out, the failure is its
    // value alone. With memory back, the next change reads again what the failure left unlike
    // the files, and commits what a failed commit left.
    if (ov_err_is_error(db.commit("After")))
        return faults + at + "the next commit failed: " + ov_err_get_message() + "\n";
    const std::string memory = joined(ov_test_node_names(db));
    const std::string files = names_in_files(file);
    if (memory != files)
        faults += at + "memory holds " + memory + "and the files " + files + "\n";
    if (!c.put_back(db))
        return faults + at + "not put back: " + ov_err_get_message() + "\n";
    if (!failed)
        return std::nullopt;
    if (!failedAgain)
        return std::string(kAgainNotReached);
    return faults;
}

// The program's own run of an open, a commit, an undo, a redo and a save of a small file, with
// an address-space limit and the heap full from one of them on, at a sweep of bytes above what
// each then uses: every run ends normally, every operation succeeds or fails with memory's
// error, and the files reopen as the run last held them. A run held up ends itself, as a
// signal. The program is built without the sanitizers, which cannot run under such a limit.
TEST_F(DatabaseMemory, UnderAnAddressSpaceLimitEveryOperationEndsAndTheFilesAgree)
{
    const QTemporaryDir dir(ov_test_memory_dir_template());
    std::vector<LimitedRun> runs;
    for (const char* from : kLimitedOperations)
        for (const size_t above : kBytesAbove) {
            LimitedRun& run = runs.emplace_back();
            run.m_from = from;
            run.m_above = above;
            run.m_file =
                QDir(dir.path()).filePath(QString::number(runs.size())).toStdString() + ".ovf";
        }
    run_limited(runs);
    std::string faults;
    std::map<std::string, int> outOfMemory;
    for (const LimitedRun& run : runs) {
        faults += faults_of(run);
        std::istringstream lines(run.m_told);
        for (std::string line; std::getline(lines, line);)
            if (line.size() > 14 && line.compare(line.size() - 14, 14, " out of memory") == 0)
                ++outOfMemory[line.substr(0, line.size() - 14)];
    }
    EXPECT_EQ("", faults);
    // The sweep reaches each operation's own allocations, and ends where all of them succeed.
    for (const char* operation : kLimitedOperations)
        EXPECT_LT(0, outOfMemory[operation]) << operation;
    EXPECT_EQ("open ok\ncommit ok\nundo ok\nredo ok\nsave ok\nnames A B C \n", runs.back().m_told);
}

// A failed allocation at each step of an undo, a redo, a commit and a save, and then again at
// each step of what undoes that failure (reading the index again, taking the step's status back,
// putting back what a rebuild replaced, telling the failure and passing it on): the operation
// never throws; with memory back the next commit succeeds, reading from the files first what
// the failure left unlike them; and memory is then what the files reopen after a crash. A child
// takes each first step, with every second one after it.
TEST_F(DatabaseMemory, AStepWhoseTakingBackRunsOutOfMemoryTooIsReadAgainBeforeTheNextChange)
{
    for (const TwiceCase& c : kTwiceCases) {
        SCOPED_TRACE(c.name);
        const bool redo = std::string(c.name) == "redo";
        std::string faults;
        bool ended = false;
        for (size_t step = 0; !ended && step < 100 * kStepsInAChild; ++step) {
            const std::string told = ov_test_child_answer([&] {
                ov_exec_make_workers();
                const QTemporaryDir dir(ov_test_memory_dir_template());
                const std::string file = QDir(dir.path()).filePath("f.ovf").toStdString();
                TestDatabase db;
                if (!open_two_steps(db, file) || (redo && ov_err_is_error(db.undo())))
                    return "set-up failed: " + ov_err_get_message() + "\n";
                std::string found;
                for (const size_t again : kSecondSteps) {
                    const std::optional<std::string> fault =
                        fault_at_steps(c, db, file, step, again);
                    if (!fault)
                        return found + kSweepEnded;
                    m_error->clear();
                    if (*fault == kAgainNotReached)
                        return found;
                    found += *fault;
                }
                return found;
            });
            ended = add_told(told, faults);
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ("", faults);
    }
}

// An undo rebuilt from files that hold a specification the program cannot use: the rebuild's
// last step fails, and every change is refused until the files can be read again. The refusal
// names what stopped the read (the specification's failure) and the file, not memory; where the
// read again runs out of memory, it is memory's refusal; once the files read, changes go on.
TEST_F(DatabaseMemory, ARereadThatFailsForAnotherReasonThanMemoryRefusesWithThatReason)
{
    TestDatabase db;
    ASSERT_TRUE(open_two_steps(db, m_file)) << details();
    ASSERT_EQ(OvErrC_ok, db.add_object_spec(new OvObjectSpec(kUnusableSpec))) << details();
    ASSERT_NE(nullptr, ov_test_add_named(db, "C", "Add C")) << details();
    ASSERT_TRUE(touch_journal(db));
    refuse_unusable(db);
    const std::string cause = "The spec Unusable cannot be bound to object ";
    EXPECT_TRUE(ov_err_is_error(db.undo()));
    EXPECT_EQ(0u, details().rfind(cause, 0)) << details();

    const int refused = db.commit("After");
    EXPECT_EQ(OvErrC_InvalidObjectSpec, OvErrDetails::value_code(refused));
    const std::string message = ov_err_get_message();
    EXPECT_EQ(0u,
              message.rfind(
                  "An undo or redo of " + m_file + " could not read the file again: " + cause, 0))
        << message;
    EXPECT_NE(std::string::npos,
              message.find(". Nothing more changes until it can. Close the file and open it "
                           "again."))
        << message;

    {
        const OvTestAllocFail fail(0);
        EXPECT_TRUE(ov_err_is_error(db.commit("After")));
        EXPECT_TRUE(fail.failed());
    }
    EXPECT_EQ("An undo or redo of " + m_file +
                  " ran out of memory, and the file could not be read again since: nothing more "
                  "changes until it can. Free some memory and try again, or close the file and "
                  "open it again.",
              ov_err_get_message());

    db.m_applySpec = nullptr;
    EXPECT_EQ(OvErrC_ok, db.commit("After")) << details();
    ASSERT_NE(nullptr, ov_test_add_named(db, "D", "Add D")) << details();
    const std::string names = joined(ov_test_node_names(db));
    EXPECT_NE(std::string::npos, names.find("D ")) << names;
    EXPECT_EQ(names, names_in_files(m_file));
}

// The step of a save after which an allocation fails, and the allocation after it that does.
const char* g_failAfterStep = nullptr;
size_t g_failAt = 0;
std::unique_ptr<OvTestAllocFail> g_failing;

void fail_after_step(const char* step)
{
    if (!g_failing && g_failAfterStep && std::strcmp(step, g_failAfterStep) == 0)
        g_failing = std::make_unique<OvTestAllocFail>(g_failAt);
}

// What is wrong where the allocation at the step after the save's step fails in a create, or in
// a save that begins the journal anew; null once the save has no such allocation. With the
// history that begins at the save, an undo of a change made after it is checked against the
// files.
std::optional<std::string> fault_noting_places(bool created, const char* step, size_t at,
                                               const std::string& file)
{
    TestDatabase db;
    const auto save = [&] {
        g_failAfterStep = step;
        g_failAt = at;
        OvDatabase::set_save_step_hook(&fail_after_step);
        const int rc = created ? db.create(file, false, std::string(), false) : db.save();
        OvDatabase::set_save_step_hook(nullptr);
        const bool failed = g_failing && g_failing->failed();
        g_failing.reset();
        return std::make_pair(rc, failed);
    };
    if (!created &&
        (!open_two_steps(db, file) || std::remove((file + OvDB_PartialSuffix).c_str()) != 0))
        return "set-up failed: " + ov_err_get_message();
    const auto [rc, failed] = save();
    if (!failed)
        return std::nullopt;
    if (ov_err_is_error(rc))
        return "the save failed: " + ov_err_get_message();
    if ((created && (ov_err_is_error(db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec))) ||
                     !ov_test_add_named(db, "A", "Add A"))) ||
        !ov_test_add_named(db, "C", "Add C") || ov_err_is_error(db.undo()))
        return "the change after it failed: " + ov_err_get_message();
    const std::string memory = joined(ov_test_node_names(db));
    const std::string files = names_in_files(file);
    if (memory != (created ? "A " : "A B ") || files != memory)
        return "memory holds " + memory + "and the files " + files;
    return std::string();
}

// A create, and a save that begins the journal anew, where memory runs out while each object's
// place is noted for the history that begins at the save (as the check finds the first block,
// and at each step of the history taking them): the save succeeds, as the file is written and
// only the cheap undo is lost, and an undo of the next change then rebuilds from the files.
TEST_F(DatabaseMemory, ASaveThatRunsOutNotingPlacesSucceedsWithTheHistoryCleared)
{
    const char* const kNotingSteps[] = {"first place found", "marked saved"};
    for (const bool created : {true, false})
        for (const char* step : kNotingSteps) {
            SCOPED_TRACE(std::string(created ? "create, " : "restarting save, ") + step);
            std::string faults;
            bool ended = false;
            size_t injected = 0;
            // The check's first place alone: its next allocations are the check's own.
            const size_t last = step == kNotingSteps[0] ? 0 : 1000;
            for (size_t at = 0; !ended && at <= last; ++at) {
                const QTemporaryDir dir(ov_test_memory_dir_template());
                const std::optional<std::string> fault = fault_noting_places(
                    created, step, at, QDir(dir.path()).filePath("f.ovf").toStdString());
                ended = !fault;
                injected += fault ? 1 : 0;
                if (fault && !fault->empty())
                    faults += "at " + std::to_string(at) + ": " + *fault + "\n";
                m_error->clear();
            }
            EXPECT_LT(0u, injected) << "no allocation after the step";
            EXPECT_TRUE(ended || last == 0) << "more allocations after the step than " << last;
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

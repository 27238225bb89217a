// A run of the database under an address-space limit, for the tests of what it does where the
// system runs out of memory: ovdb_memory_limit <file> <first operation limited> <bytes>. It
// makes a small file (one step saved, one in the journal), then opens it, adds a node and
// commits, undoes, redoes and saves, each operation in turn whatever the one before answered.
// From the operation named on, each runs with the heap full and the limit that many bytes above
// what the process then uses. It tells on standard output, a line each, how each ended:
// "<operation> ok", "<operation> out of memory", "<operation> not read again" (refused while
// what a failed undo or redo left cannot be read again from the files), "<operation> failed:
// <message>" or "<operation> threw". With memory back, it commits what is still to be committed
// and tells the names its database holds ("names A B C "), or "not opened". It ends itself with
// SIGALRM when held up far longer than any run takes.
//
// The test runs it as a program of its own, built without the sanitizers: AddressSanitizer
// reserves terabytes of address space at its start, and its operator new ends the program where
// the program's own throws.

#include "ovdbconstants.h"
#include "overrdetails.h"
#include "overror.h"
#include "ovexecutor.h"
#include "ovmemoryroom.h"
#include "ovobjectspec.h"
#include "ovtestdatabase.h"
#include "ovtestfiles.h"

#include <QCoreApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Orvalin;

constexpr unsigned kHeldUpSeconds = 60;
// How an open that ran out of memory begins its message.
constexpr char kOpenOutOfMemory[] = "There is not enough memory to open the file ";
// How a change refused after a failed undo or redo whose files could not be read again begins.
constexpr char kNotReadAgain[] = "An undo or redo of ";

// The process's address space now, from the kernel's count.
rlim_t address_space_in_use()
{
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    if (std::fscanf(statm, "%lu", &pages) != 1)
        pages = 0;
    std::fclose(statm);
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

bool set_limit(rlim_t limit)
{
    const rlimit value{limit, RLIM_INFINITY};
    return ::setrlimit(RLIMIT_AS, &value) == 0;
}

// Where the blocks a ballast takes are kept: room made at the start, so that keeping them needs
// no memory while the heap is full.
std::vector<void*>& ballast_blocks()
{
    static std::vector<void*> blocks = [] {
        std::vector<void*> room;
        room.reserve(size_t(1) << 20);
        return room;
    }();
    return blocks;
}

// The free memory of the heap, taken up while the limit allows no more address space, so that
// an operation finds the heap full, as it is in a program at its limit: blocks of each size in
// turn, down to the smallest, until none is left.
class Ballast
{
public:
    Ballast()
    {
        std::vector<void*>& blocks = ballast_blocks();
        for (size_t size = size_t(1) << 20; size >= 16; size /= 2)
            while (blocks.size() < blocks.capacity()) {
                void* block = std::malloc(size);
                if (!block)
                    break;
                blocks.push_back(block);
            }
    }
    ~Ballast()
    {
        for (void* block : ballast_blocks())
            std::free(block);
        ballast_blocks().clear();
    }
    Ballast(const Ballast&) = delete;
    Ballast& operator=(const Ballast&) = delete;
};

const char* const kOperations[] = {"open", "commit", "undo", "redo", "save"};

// The operations that run limited, from the one named on, and the bytes each may take above
// what the process uses as it starts.
struct Limit {
    std::string m_from;
    rlim_t m_above;

    bool applies_to(const char* operation) const
    {
        for (const char* name : kOperations) {
            if (name == m_from)
                return true;
            if (std::strcmp(name, operation) == 0)
                return false;
        }
        return false;
    }
};

// Runs the operation, when limited with a full heap and the bytes above what the process uses
// as it starts; what it answered is told with memory back.
void run(const Limit& limit, const char* name, const std::function<int()>& operation)
{
    int rc = OvErrC_ok;
    bool threw = false;
    std::optional<Ballast> ballast;
    if (limit.applies_to(name)) {
        set_limit(address_space_in_use());
        ballast.emplace();
        set_limit(address_space_in_use() + limit.m_above);
    }
    try {
        rc = operation();
    } catch (...) {
        threw = true;
    }
    set_limit(RLIM_INFINITY);
    ballast.reset();
    OvMemoryRoom::keep(); // as the failed operation's memory, freed, gives room again
    std::cout << name;
    if (threw)
        std::cout << " threw\n";
    else if (!ov_err_is_error(rc))
        std::cout << " ok\n";
    else if (ov_err_get_message() == "The system has run out of memory." ||
             ov_err_get_message().rfind(kOpenOutOfMemory, 0) == 0)
        std::cout << " out of memory\n";
    else if (ov_err_get_message().rfind(kNotReadAgain, 0) == 0)
        std::cout << " not read again\n";
    else
        std::cout << " failed: " << ov_err_get_message() << " at " << ov_err_get_location() << "\n";
    std::cout.flush();
}

// The file, made by a process of its own that leaves as a crash would, so that its journal stays.
bool make_file(const std::string& file)
{
    std::cout.flush();
    const pid_t pid = ::fork();
    if (pid == 0) {
        TestDatabase db;
        const bool made =
            !ov_err_is_error(db.create(file, false, std::string(), false)) &&
            !ov_err_is_error(db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec))) &&
            ov_test_add_named(db, "A", "Add A") && !ov_err_is_error(db.save()) &&
            ov_test_add_named(db, "B", "Add B");
        ::_exit(made ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

int run_all(const std::string& file, const Limit& limit)
{
    if (!make_file(file)) {
        std::cout << "set-up failed\n";
        return 1;
    }
    TestDatabase db;
    bool opened = false;
    run(limit, "open", [&] {
        const int rc =
            db.open_file(file, false, std::string(), true, true, false, std::string(), false);
        opened = !ov_err_is_error(rc);
        return rc;
    });
    if (!opened) {
        std::cout << "not opened\n";
        return 0;
    }
    // The node is made as a window command makes it; the commit is what runs short.
    if (!ov_test_add_named(db, "C", std::string())) {
        std::cout << "set-up failed: " << ov_err_get_message() << "\n";
        return 1;
    }
    run(limit, "commit", [&] { return db.commit("Add C"); });
    run(limit, "undo", [&] { return db.undo(); });
    run(limit, "redo", [&] { return db.redo(); });
    run(limit, "save", [&] { return db.save(); });
    if (ov_err_is_error(db.commit("Add C again"))) {
        std::cout << "commit with memory back failed: " << ov_err_get_message() << "\n";
        return 1;
    }
    std::cout << "names ";
    for (const std::string& name : ov_test_node_names(db))
        std::cout << name << " ";
    std::cout << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ::alarm(kHeldUpSeconds);
    if (argc != 4) {
        std::cerr << "usage: " << argv[0]
                  << " <file> <first operation limited> <bytes above the use at its start>\n";
        return 2;
    }
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    OvError::instance()->set_action(OvErrAction_Return, kOvErrAllSeverities);
    ov_exec_make_workers(); // as the program does at its start
    ballast_blocks();
    return run_all(argv[1], Limit{argv[2], std::strtoull(argv[3], nullptr, 10)});
}

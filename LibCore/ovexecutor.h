#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Orvalin {

class OvErrDetails;

// Work beside the caller's thread: every task runs on a worker of the toolkit's thread pool that
// belongs to this executor alone, and no other code starts threads, spins or yields. Locks and
// waits are std::mutex and std::condition_variable, held for short sections; the database
// object's own background loop keeps the thread classes it is built on (OvThread, OvMutex).
//
// What may run on a worker:
// - reading objects, specifications and the text of a file without changing them, while the
//   caller waits for the task or holds the objects unchanged until it does;
// - of the virtual calls, only those of the reading classes' own: the known forms' reading and
//   writing of an object's values (OvKnownForm, OvObject::read_known_entry, has_known_form), the
//   checker's questions of an object (its variables, children and OvDBObject::get_title), and
//   the query's computing of cells on a concurrent copy (OvQuery::concurrent_copy);
// - system calls on a file the task was given (a sync, a close).
// Nothing on a worker makes or deletes a stored object, stamps the change counter, reaches the
// process's error handlers or touches a widget.
//
// Every task runs in an error scope of its own (OvErrThreadScope): what it raises, or any
// exception it throws, is kept as its outcome and reaches the caller on the caller's thread, once,
// as that operation's error. Where no worker is free a task runs on the caller's thread, in a
// scope all the same, so that a walk answers alike on one core and on many.

// What a task raised or threw: the first record raised in its scope (the newest one left on its
// stack where there is one, which carries the locations it was passed through) or the exception.
class OvExecOutcome
{
public:
    OvExecOutcome();
    ~OvExecOutcome();
    OvExecOutcome(OvExecOutcome&& other) noexcept;
    OvExecOutcome& operator=(OvExecOutcome&& other) noexcept;

    // Runs task in an error scope of its own, on the calling thread, and keeps what it raised or
    // threw; a task that raised nothing and threw nothing leaves the outcome as it was.
    void run(const std::function<void()>& task);

    bool failed() const { return m_thrown || m_raised; }

    // On the caller's thread: throws again what the task threw, or reports what it raised to
    // the calling thread's error service (its handlers, echo and action, as any raise there),
    // and answers that error's value; OvErrC_ok when the task failed in no way. Once: the
    // outcome is empty afterwards.
    [[nodiscard]] int report();

private:
    std::exception_ptr m_thrown;
    std::unique_ptr<OvErrDetails> m_raised;
};

// Tasks on workers beside their caller, each in an error scope of its own. Ends once every task
// it started has ended.
//
// A task no worker has begun by the time its caller waits for it is the caller's: the caller
// runs it itself, and the worker that begins it later finds it done. No wait is for a worker
// that cannot start, whatever keeps it from starting (the system could not make its thread).
class OvExecTasks
{
public:
    OvExecTasks();
    ~OvExecTasks();
    OvExecTasks(const OvExecTasks&) = delete;
    OvExecTasks& operator=(const OvExecTasks&) = delete;

    // Starts task on a free worker, its outcome numbered in the order of starting; false when
    // no worker is free, or no memory is left to hand it one, and the caller then does the
    // task's share itself. Nothing is started, and nothing changed, where it answers false.
    bool start(std::function<void()> task);
    // The tasks started so far, also those already waited for.
    size_t started() const { return m_started; }

    // Waits for every task started, running on the caller's thread those no worker has begun;
    // the first failing task's outcome, in the order of starting (empty when none failed). The
    // others' are dropped: one operation has one error.
    [[nodiscard]] OvExecOutcome wait();

private:
    struct Shared;
    struct Task;
    std::shared_ptr<Shared> m_shared;
    std::vector<std::shared_ptr<Task>> m_tasks; // those not yet waited for
    size_t m_started = 0;
};

// How a take treats a part that nobody has begun.
enum class OvExecUnbegun {
    kCallersOwn, // the caller does the part in a way of its own, and no worker will map it
    kMapHere,    // the caller maps it itself, as a worker would
};

// The claiming and waits of OvExecMapInOrder, apart from its results: part p's result lies in
// slot p % ahead.
class OvExecPartsInOrder
{
public:
    static constexpr size_t kNoSlot = static_cast<size_t>(-1);

    OvExecPartsInOrder(size_t parts, unsigned workers, size_t ahead,
                       std::function<void(size_t part, size_t slot)> map);
    // Stops the workers once the parts they are mapping are mapped.
    ~OvExecPartsInOrder();
    OvExecPartsInOrder(const OvExecPartsInOrder&) = delete;
    OvExecPartsInOrder& operator=(const OvExecPartsInOrder&) = delete;

    // The slot of the part's result; kNoSlot for a part that is the caller's own, or whose map
    // failed (failure then holds the outcome).
    size_t take(size_t part, OvExecUnbegun unbegun, OvExecOutcome& failure);

private:
    enum State : unsigned char { kUnbegun, kMapping, kMapped, kFailed, kCallers };

    void work();
    bool claim(size_t& part);
    void map(std::unique_lock<std::mutex>& lock, size_t part);

    const size_t m_ahead;
    const std::function<void(size_t part, size_t slot)> m_map;
    std::mutex m_guard;
    std::condition_variable m_changed;
    // Under the lock: each part's State, whether a part is being mapped in each slot, the first
    // part a worker may claim, the part the caller holds (those before it are passed), whether
    // the caller has begun, and the end.
    std::vector<State> m_state;
    std::vector<bool> m_mapping;
    size_t m_next = 0;
    size_t m_held = 0;
    bool m_taking = false;
    bool m_stop = false;
    std::vector<OvExecOutcome> m_outcomes; // each slot's, the mapper's while it maps
    OvExecTasks m_tasks;                   // last: ended first, while what the tasks use lasts
};

// Maps the parts of a file in order: map(part, result) runs on the workers, each part once, the
// workers claiming the parts in order, while the caller takes each part's result in the parts'
// order. A worker maps a part only while it lies within ahead parts of the one the caller holds,
// so the results are a ring of ahead, made on the caller's thread from resultArgs (room a worker
// fills without growing the heap of its own thread). The caller may pass parts over; what a
// worker mapped of them is dropped.
//
// Where the caller comes to a part that nobody has begun, the part is its own, or it maps the
// part itself (OvExecUnbegun); while it waits for a part a worker maps, it maps the next part
// nobody has begun, so that it does the share of a worker the pool had not free. Each mapping
// runs in an error scope of its own: a part whose map raised or threw gives the caller no result
// but that outcome, which it reports, on its own thread, as the operation's error, or drops
// where it does the part again its own way.
template <class Result> class OvExecMapInOrder
{
public:
    using Map = std::function<void(size_t part, Result& result)>;

    template <class... ResultArgs>
    OvExecMapInOrder(size_t parts, unsigned workers, size_t ahead, Map map,
                     const ResultArgs&... resultArgs)
        : m_map(std::move(map)), m_order(parts, workers, ahead, [this](size_t part, size_t slot) {
              m_map(part, m_results[slot]);
          })
    {
        // The workers map nothing before the caller's first take.
        for (size_t i = 0; i < std::max<size_t>(ahead, 1); ++i)
            m_results.emplace_back(resultArgs...);
    }

    // On the caller's thread, each part at most once, in the parts' order: the part's result,
    // which stays as it is until the next take; null where the part is the caller's own or its
    // map failed, and failure then holds what it raised or threw. A part past the last is the
    // caller's own.
    Result* take(size_t part, OvExecOutcome& failure,
                 OvExecUnbegun unbegun = OvExecUnbegun::kCallersOwn)
    {
        const size_t slot = m_order.take(part, unbegun, failure);
        return slot == OvExecPartsInOrder::kNoSlot ? nullptr : &m_results[slot];
    }

private:
    Map m_map;
    std::deque<Result> m_results;
    OvExecPartsInOrder m_order; // last: its workers end first
};

// The workers a task may take beside its caller: one for each further core, up to most; none on
// a machine of one core.
unsigned ov_exec_workers(unsigned most);

// Makes the executor's workers, which it keeps from then on: a program does so at its start,
// while memory is plentiful, since the toolkit's start of a thread is not safe where it runs out.
// Otherwise the first task makes them.
void ov_exec_make_workers();

// Makes ready what a thread keeps of its own: the first use of a thread_local object that has a
// destructor registers that destructor with the C library, which ends the program where it finds
// no memory for it. setup runs on each worker as ov_exec_make_workers makes them, and on the
// thread that calls it. A library registers its setup as it is loaded; false when there are too
// many.
bool ov_exec_add_thread_setup(void (*setup)());

// Tests only: while on, every task handed to the pool is held and never begun, as the pool holds
// the task of a worker whose thread the system could not make; off hands those held to the pool,
// where they begin late, and returns once the pool has run them.
void ov_exec_test_hold_starts(bool on);

// Runs task on a worker and lets it end there, nobody waiting: it waits for a free worker, if need
// be, without holding up the caller. What it raises or throws is dropped: it must not fail in a
// way anyone needs to hear of (a close of a file whose name is gone).
void ov_exec_let_run(std::function<void()> task);

// A walk over many items split into ranges that run at once, one on the caller's thread and each
// other on a worker: a walk over a million objects mostly waits on each one's memory, and the
// waits of several threads overlap.

// The ranges for count items and up to threads further threads, each of at least minLength
// items; one when there are fewer.
size_t ov_walk_range_count(int count, int minLength, unsigned threads);
// The first item of the range; ov_walk_range_begin(count, ranges, ranges) is count.
int ov_walk_range_begin(int count, size_t ranges, size_t range);

// Calls walk(range, begin, end) for each range of count items and returns once every call has.
// A range no worker takes is walked on the caller's thread. The first failing range's outcome,
// in the ranges' order, as one walk in order would fail first.
[[nodiscard]] OvExecOutcome
ov_walk_ranges(int count, size_t ranges,
               const std::function<void(size_t range, int begin, int end)>& walk);

} // namespace Orvalin

#include "ovexecutor.h"
#include "overrdetails.h"
#include "overror.h"
#include "overrthreadscope.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

namespace Orvalin {

namespace {

// The pool's workers and the tasks they run are the parent's alone: a child a fork made has no
// worker, though its copy of the parent's pool says it has. The child makes a pool of its own on
// its first task and leaves the copy, which it cannot end, as it is.
std::atomic<QThreadPool*> g_pool{nullptr};
std::atomic<QThreadPool*> g_forsaken{nullptr}; // kept where the leak checker sees it

void forget_pool_after_fork()
{
    QThreadPool* pool = g_pool.exchange(nullptr);
    if (pool)
        g_forsaken.store(pool);
}

// A task as the pool runs it. Handed over through m_handed, which a sanitizer of threads sees,
// since the pool's own hand-over lies in the toolkit's code.
class Runnable : public QRunnable
{
public:
    explicit Runnable(std::function<void()> task) : m_task(std::move(task)) { setAutoDelete(true); }
    void hand_over() { m_handed.store(true, std::memory_order_release); }
    void run() override
    {
        // Set before the pool was given the task, so that this reads it set.
        (void)m_handed.load(std::memory_order_acquire);
        m_task();
    }

private:
    std::function<void()> m_task;
    std::atomic<bool> m_handed{false};
};

constexpr std::chrono::seconds kWorkersSettleLimit{2};       // far past any thread's start
constexpr std::chrono::microseconds kWorkersSettlePoll{200}; // a small share of a start

// The setups ov_exec_add_thread_setup registers: a few, one for each library with thread_local
// objects, registered while the program is loaded.
constexpr size_t kMaxThreadSetups = 16;
std::atomic<void (*)()> g_threadSetups[kMaxThreadSetups];
std::atomic<size_t> g_threadSetupCount{0};

void run_thread_setups()
{
    const size_t count = std::min(g_threadSetupCount.load(), kMaxThreadSetups);
    for (size_t i = 0; i < count; ++i)
        if (void (*setup)() = g_threadSetups[i].load())
            setup();
}

// Makes each of the pool's workers at once, a task holding each until all are asked for, so that
// no two of them go to one worker. A worker whose thread the system could not make stays counted
// by the pool, which then has one fewer.
void make_workers(QThreadPool& pool)
{
    struct Gate {
        std::mutex guard;
        std::condition_variable opened;
        bool open = false;
    };
    struct Opening {
        ~Opening()
        {
            {
                const std::lock_guard<std::mutex> lock(m_gate->guard);
                m_gate->open = true;
            }
            m_gate->opened.notify_all();
        }
        std::shared_ptr<Gate> m_gate;
    };
    {
        const Opening opening{std::make_shared<Gate>()};
        for (int i = 0; i < pool.maxThreadCount(); ++i) {
            auto held = std::make_unique<Runnable>([gate = opening.m_gate] {
                run_thread_setups();
                std::unique_lock<std::mutex> lock(gate->guard);
                gate->opened.wait(lock, [&gate] { return gate->open; });
            });
            held->hand_over();
            if (!pool.tryStart(held.get()))
                break;
            (void)held.release(); // the pool's
        }
    }
    // Until every worker is back waiting for work: a process forked meanwhile would copy the
    // heap's lock half taken by a worker still starting, and hang at its first allocation. A
    // worker whose thread never started stays counted as active, so the wait is bounded.
    const auto deadline = std::chrono::steady_clock::now() + kWorkersSettleLimit;
    while (pool.activeThreadCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(kWorkersSettlePoll);
}

QThreadPool& pool()
{
    static std::once_flag forked;
    std::call_once(forked, [] { ::pthread_atfork(nullptr, nullptr, forget_pool_after_fork); });
    QThreadPool* made = g_pool.load(std::memory_order_acquire);
    if (made)
        return *made;
    static std::mutex making;
    const std::lock_guard<std::mutex> lock(making);
    made = g_pool.load();
    if (!made) {
        // Room for the workers of several operations at once, each of which takes at most one
        // for each further core: the reading of a file beside its part reader, a save's check
        // beside the sync of what it checks.
        made = new QThreadPool;
        made->setMaxThreadCount(2 * std::max(QThread::idealThreadCount(), 1));
        // The workers are made at once and kept: the toolkit's start of a thread can fail, or
        // end the program, where memory is short, and the pool never starts one after this.
        made->setExpiryTimeout(-1);
        g_pool.store(made, std::memory_order_release);
        make_workers(*made);
    }
    return *made;
}

// Tasks a test holds back from the pool, as the pool holds those of workers it could not start.
std::atomic<bool> g_holding{false};
std::mutex g_heldGuard;
std::vector<Runnable*> g_held;

// Hands the runnable to the pool, which owns it once this answers true.
bool try_start(Runnable* runnable)
{
    runnable->hand_over();
    if (g_holding.load()) {
        const std::lock_guard<std::mutex> lock(g_heldGuard);
        g_held.push_back(runnable);
        return true;
    }
    return pool().tryStart(runnable);
}

} // namespace

OvExecOutcome::OvExecOutcome() = default;
OvExecOutcome::~OvExecOutcome() = default;
OvExecOutcome::OvExecOutcome(OvExecOutcome&& other) noexcept = default;
OvExecOutcome& OvExecOutcome::operator=(OvExecOutcome&& other) noexcept = default;

void OvExecOutcome::run(const std::function<void()>& task)
{
    try {
        const OvErrThreadScope scope;
        try {
            task();
        } catch (...) {
            m_thrown = std::current_exception();
        }
        if (!m_thrown && scope.error())
            m_raised = std::make_unique<OvErrDetails>(*scope.error());
    } catch (...) {
        // The scope itself could not be made: out of memory.
        m_thrown = std::current_exception();
    }
}

int OvExecOutcome::report()
{
    if (m_thrown) {
        const std::exception_ptr thrown = std::exchange(m_thrown, nullptr);
        std::rethrow_exception(thrown);
    }
    if (!m_raised)
        return OvErrC_ok;
    const std::unique_ptr<OvErrDetails> raised = std::move(m_raised);
    return OvError::instance()->report(*raised);
}

struct OvExecTasks::Shared {
    std::mutex guard;
    std::condition_variable ended;
};

// A task started, shared by the tasks and the runnable the pool holds, which may begin it after
// the tasks have ended.
struct OvExecTasks::Task {
    enum State : unsigned char { kUnbegun, kRunning, kEnded };

    explicit Task(std::function<void()> work) : m_work(std::move(work)) {}

    // Whoever begins the task first runs it, on the thread it is on; false for the other.
    bool begin(Shared& shared)
    {
        const std::lock_guard<std::mutex> lock(shared.guard);
        if (m_state != kUnbegun)
            return false;
        m_state = kRunning;
        return true;
    }
    void run(Shared& shared)
    {
        m_outcome.run(m_work);
        const std::lock_guard<std::mutex> lock(shared.guard);
        m_state = kEnded;
        shared.ended.notify_all();
    }

    const std::function<void()> m_work;
    OvExecOutcome m_outcome;
    State m_state = kUnbegun; // under the shared lock
};

OvExecTasks::OvExecTasks() : m_shared(std::make_shared<Shared>()) {}

OvExecTasks::~OvExecTasks()
{
    (void)wait();
}

bool OvExecTasks::start(std::function<void()> task)
{
    try {
        m_tasks.reserve(m_tasks.size() + 1);
        auto started = std::make_shared<Task>(std::move(task));
        auto runnable = std::make_unique<Runnable>([shared = m_shared, started] {
            if (started->begin(*shared))
                started->run(*shared);
        });
        if (!try_start(runnable.get()))
            return false;
        (void)runnable.release(); // the pool's
        m_tasks.push_back(std::move(started));
    } catch (const std::bad_alloc&) {
        return false;
    }
    ++m_started;
    return true;
}

OvExecOutcome OvExecTasks::wait()
{
    for (const std::shared_ptr<Task>& task : m_tasks)
        if (task->begin(*m_shared))
            task->run(*m_shared);
    {
        std::unique_lock<std::mutex> lock(m_shared->guard);
        m_shared->ended.wait(lock, [this] {
            return std::all_of(
                m_tasks.begin(), m_tasks.end(),
                [](const std::shared_ptr<Task>& task) { return task->m_state == Task::kEnded; });
        });
    }
    OvExecOutcome first;
    for (const std::shared_ptr<Task>& task : m_tasks)
        if (!first.failed() && task->m_outcome.failed())
            first = std::move(task->m_outcome);
    m_tasks.clear();
    return first;
}

OvExecPartsInOrder::OvExecPartsInOrder(size_t parts, unsigned workers, size_t ahead,
                                       std::function<void(size_t part, size_t slot)> map)
    : m_ahead(std::max<size_t>(ahead, 1)), m_map(std::move(map)), m_state(parts, kUnbegun),
      m_mapping(m_ahead, false), m_outcomes(m_ahead)
{
    // The caller does the share of a worker the pool has not free.
    for (unsigned i = 0; i < workers && m_tasks.start([this] { work(); }); ++i) {
    }
}

OvExecPartsInOrder::~OvExecPartsInOrder()
{
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_stop = true;
    }
    m_changed.notify_all();
    // Every part's outcome is kept in its slot: the tasks' own are empty.
    (void)m_tasks.wait();
}

size_t OvExecPartsInOrder::take(size_t part, OvExecUnbegun unbegun, OvExecOutcome& failure)
{
    // The end of the last part, where a reading asks once more, lies in no part.
    if (part >= m_state.size())
        return kNoSlot;
    std::unique_lock<std::mutex> lock(m_guard);
    m_taking = true;
    m_held = part;
    if (m_state[part] == kUnbegun && unbegun == OvExecUnbegun::kCallersOwn)
        m_state[part] = kCallers;
    // The window has moved on: a worker that waited for it claims a part.
    m_changed.notify_all();
    const bool here = m_state[part] == kUnbegun;
    if (here)
        m_state[part] = kMapping;
    // Mapped here once no worker maps a part in its slot, one the caller passed over; and while
    // the caller waits, it maps the next part nobody has begun.
    const auto waited = [&] {
        return here ? !m_mapping[part % m_ahead] : m_state[part] != kMapping;
    };
    while (!waited()) {
        size_t later = 0;
        if (claim(later))
            map(lock, later);
        else
            m_changed.wait(lock);
    }
    if (here)
        map(lock, part);
    const size_t slot = part % m_ahead;
    if (m_state[part] == kMapped)
        return slot;
    if (m_state[part] == kFailed)
        failure = std::move(m_outcomes[slot]);
    return kNoSlot;
}

void OvExecPartsInOrder::work()
{
    std::unique_lock<std::mutex> lock(m_guard);
    while (!m_stop) {
        size_t part = 0;
        if (claim(part))
            map(lock, part);
        else if (m_next < m_state.size())
            m_changed.wait(lock);
        else
            return; // every part is claimed
    }
}

// Under the lock: the next part nobody has begun, where it lies within the window of the part the
// caller holds and no part is being mapped in its slot (one the caller passed over).
bool OvExecPartsInOrder::claim(size_t& part)
{
    m_next = std::max(m_next, m_held);
    while (m_next < m_state.size() && m_state[m_next] != kUnbegun)
        ++m_next;
    if (!m_taking || m_next >= m_state.size() || m_next >= m_held + m_ahead ||
        m_mapping[m_next % m_ahead])
        return false;
    part = m_next++;
    m_state[part] = kMapping;
    return true;
}

// The part is claimed; the slot is the mapper's until it has mapped it.
void OvExecPartsInOrder::map(std::unique_lock<std::mutex>& lock, size_t part)
{
    const size_t slot = part % m_ahead;
    m_mapping[slot] = true;
    lock.unlock();
    OvExecOutcome& outcome = m_outcomes[slot];
    outcome = OvExecOutcome(); // a failure of a part the caller passed over
    outcome.run([this, part, slot] { m_map(part, slot); });
    lock.lock();
    m_state[part] = outcome.failed() ? kFailed : kMapped;
    m_mapping[slot] = false;
    m_changed.notify_all();
}

unsigned ov_exec_workers(unsigned most)
{
    const int cores = QThread::idealThreadCount();
    return cores < 2 ? 0 : std::min(static_cast<unsigned>(cores) - 1, most);
}

void ov_exec_let_run(std::function<void()> task)
{
    auto runnable =
        std::make_unique<Runnable>([task = std::move(task)] { OvExecOutcome().run(task); });
    if (g_holding.load()) {
        if (try_start(runnable.get()))
            (void)runnable.release(); // held
        return;
    }
    runnable->hand_over();
    pool().start(runnable.release());
}

void ov_exec_make_workers()
{
    run_thread_setups();
    (void)pool();
}

bool ov_exec_add_thread_setup(void (*setup)())
{
    const size_t at = g_threadSetupCount.fetch_add(1);
    Q_ASSERT(at < kMaxThreadSetups);
    if (at >= kMaxThreadSetups)
        return false;
    g_threadSetups[at].store(setup);
    return true;
}

void ov_exec_test_hold_starts(bool on)
{
    g_holding.store(on);
    if (on)
        return;
    std::vector<Runnable*> held;
    {
        const std::lock_guard<std::mutex> lock(g_heldGuard);
        held.swap(g_held);
    }
    for (Runnable* runnable : held)
        pool().start(runnable);
    pool().waitForDone();
}

size_t ov_walk_range_count(int count, int minLength, unsigned threads)
{
    const size_t fitting = static_cast<size_t>(std::max(count, 0) / std::max(minLength, 1));
    return std::clamp<size_t>(fitting, 1, size_t{threads} + 1);
}

int ov_walk_range_begin(int count, size_t ranges, size_t range)
{
    return static_cast<int>(static_cast<std::int64_t>(count) * static_cast<std::int64_t>(range) /
                            static_cast<std::int64_t>(ranges));
}

OvExecOutcome ov_walk_ranges(int count, size_t ranges,
                             const std::function<void(size_t range, int begin, int end)>& walk)
{
    std::vector<OvExecOutcome> outcomes(ranges);
    const auto walk_range = [&](size_t range) {
        outcomes[range].run([&] {
            walk(range, ov_walk_range_begin(count, ranges, range),
                 ov_walk_range_begin(count, ranges, range + 1));
        });
    };
    OvExecTasks tasks;
    size_t started = 1;
    while (started < ranges && tasks.start([&walk_range, started] { walk_range(started); }))
        ++started;
    if (ranges > 0)
        walk_range(0);
    for (size_t range = started; range < ranges; ++range)
        walk_range(range);
    // A task's own outcome is empty unless it could not begin its range (no memory for its
    // scope): each range keeps its outcome in its place.
    OvExecOutcome unwalked = tasks.wait();
    for (OvExecOutcome& outcome : outcomes)
        if (outcome.failed())
            return std::move(outcome);
    return unwalked;
}

} // namespace Orvalin

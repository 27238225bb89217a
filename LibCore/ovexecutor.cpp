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
#include <condition_variable>
#include <cstdint>
#include <mutex>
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
        g_pool.store(made, std::memory_order_release);
    }
    return *made;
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
    size_t running = 0;
};

OvExecTasks::OvExecTasks() : m_shared(std::make_shared<Shared>()) {}

OvExecTasks::~OvExecTasks()
{
    (void)wait();
}

bool OvExecTasks::start(std::function<void()> task)
{
    m_outcomes.push_back(std::make_unique<OvExecOutcome>());
    auto* runnable = new Runnable(
        [shared = m_shared, outcome = m_outcomes.back().get(), task = std::move(task)] {
            outcome->run(task);
            const std::lock_guard<std::mutex> lock(shared->guard);
            --shared->running;
            shared->ended.notify_all();
        });
    {
        const std::lock_guard<std::mutex> lock(m_shared->guard);
        ++m_shared->running;
    }
    runnable->hand_over();
    if (!pool().tryStart(runnable)) {
        delete runnable;
        m_outcomes.pop_back();
        const std::lock_guard<std::mutex> lock(m_shared->guard);
        --m_shared->running;
        return false;
    }
    ++m_started;
    return true;
}

OvExecOutcome OvExecTasks::wait()
{
    {
        std::unique_lock<std::mutex> lock(m_shared->guard);
        m_shared->ended.wait(lock, [this] { return m_shared->running == 0; });
    }
    OvExecOutcome first;
    for (std::unique_ptr<OvExecOutcome>& outcome : m_outcomes)
        if (!first.failed() && outcome->failed())
            first = std::move(*outcome);
    m_outcomes.clear();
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
    auto* runnable = new Runnable([task = std::move(task)] { OvExecOutcome().run(task); });
    runnable->hand_over();
    pool().start(runnable);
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
    // The tasks' own outcomes are empty: each range keeps its outcome in its place.
    (void)tasks.wait();
    for (OvExecOutcome& outcome : outcomes)
        if (outcome.failed())
            return std::move(outcome);
    return OvExecOutcome();
}

} // namespace Orvalin

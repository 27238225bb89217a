/*
 * Cuts a file's text into parts that end at entry boundaries and hands them over in file order.
 * Without a task, next makes each part itself through produce; with one, run queues parts ahead
 * and next takes them. Both threads share the queue, the spare buffers and the flags under
 * m_guard, while m_producing lets one of them at a time use the file with the guard released.
 */
#include "ovdbpartreader.h"
#include "ovdatabase_p.h"
#include "overrfunctions.h"
#include "ovfilewindow.h"

#include <utility>

namespace Orvalin {

OvDBPartReader::OvDBPartReader(OvFileWindow& file, bool onThread) : m_file(file)
{
    if (onThread)
        m_tasks.start([this] { run(); });
}

OvDBPartReader::~OvDBPartReader()
{
    {
        // Setting the flag under the guard keeps the worker from missing it between testing its
        // wait condition and going to sleep.
        const std::lock_guard<std::mutex> lock(m_guard);
        m_stop = true;
    }
    m_changed.notify_all();
    // What the worker raised is dropped: a reading that ends before its last part has failed
    // already, or needs no more.
    (void)m_tasks.wait();
}

bool OvDBPartReader::produce(Part& part)
{
    if (m_ended)
        return false;
    if (m_takeFailed) {
        m_failed = true;
        return false;
    }
    for (;;) {
        std::string_view text = m_file.text();
        size_t end = text.size();
        if (!m_file.at_end()) {
            bool cut = true;
            // With 100 characters in the window and whole entries up to 80, the part is those 80
            // and the other 20 begin the next one. An end of 0 gives no part yet, so more is read
            // and the search repeats.
            end = ov_db_whole_entries_end(text, cut);
            if (!cut) {
                if (!m_file.read_rest()) {
                    m_failed = true;
                    return false;
                }
                text = m_file.text();
                end = text.size();
            } else if (end == 0) {
                if (!m_file.read_more()) {
                    m_failed = true;
                    return false;
                }
                continue;
            }
        }
        part.text.assign(text.data(), end);
        part.offset = m_file.offset();
        // A failed read of what follows the part fails the part after it, once this one is read.
        if (end == text.size() && m_file.at_end())
            m_ended = true;
        else if (!m_file.take(end))
            m_takeFailed = true;
        return true;
    }
}

bool OvDBPartReader::produce_held(std::unique_lock<std::mutex>& lock, Part& part)
{
    m_producing = true;
    lock.unlock();
    bool made = false;
    try {
        made = produce(part);
    } catch (...) {
        lock.lock();
        m_producing = false;
        m_done = true; // nobody produces past a part that was lost
        m_changed.notify_all();
        throw;
    }
    lock.lock();
    m_producing = false;
    m_done = !made || m_ended;
    m_changed.notify_all();
    return made;
}

void OvDBPartReader::run()
{
    try {
        std::unique_lock<std::mutex> lock(m_guard);
        m_workerBegan = true;
        for (;;) {
            m_changed.wait(lock, [this] {
                return m_stop || m_done || (!m_producing && m_ready.size() < kReadyParts);
            });
            if (m_stop || m_done)
                return;
            Part part;
            if (!m_spare.empty()) {
                part = std::move(m_spare.back());
                m_spare.pop_back();
            }
            // The guard stays held from the return of produce_held to the push, so next cannot see
            // production idle with a finished part still unqueued and make a later part first.
            if (produce_held(lock, part))
                m_ready.push_back(std::move(part));
        }
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(m_guard);
            m_done = true;
        }
        m_changed.notify_all();
        throw; // the task's outcome, which next gives the reading
    }
}

bool OvDBPartReader::next(std::string_view& text, std::int64_t& offset)
{
    if (m_tasks.started() == 0) {
        if (!produce(m_taken))
            return false;
    } else {
        std::unique_lock<std::mutex> lock(m_guard);
        // The buffer goes back for reuse, so the text given out by the previous call is no longer
        // valid.
        m_spare.push_back(std::move(m_taken));
        m_changed.wait(lock, [this] { return !m_ready.empty() || m_done || !m_producing; });
        // The queue is tested before m_done, which is already set when the last part is queued.
        if (!m_ready.empty()) {
            m_taken = std::move(m_ready.front());
            m_ready.pop_front();
            lock.unlock();
            m_changed.notify_all();
        } else if (m_done) {
            const bool workerBegan = m_workerBegan;
            lock.unlock();
            // A task that failed before it began (no memory for its scope) lost no part: the
            // reading produced them all.
            OvExecOutcome outcome = m_tasks.wait();
            if (workerBegan && ov_err_is_error(outcome.report()))
                m_failed = true;
            return false;
        } else {
            // Nobody is producing, so the caller makes the part instead of waiting for a worker
            // that may not have begun. The buffer returned above is still there: a worker that
            // took it would have left a queued part or m_done.
            m_taken = std::move(m_spare.back());
            m_spare.pop_back();
            if (!produce_held(lock, m_taken))
                return false;
        }
    }
    text = m_taken.text;
    offset = m_taken.offset;
    return true;
}

} // namespace Orvalin

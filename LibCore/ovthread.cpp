#include "ovthread.h"
#include "ovdebug.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovindent.h"
#include "ovmutex.h"
#include "ovmutexlocker.h"

#include <QDeadlineTimer>

#include <atomic>
#include <iostream>

namespace Orvalin {

namespace {

// Longer than the database's 10 s wait, so a body that only polls its stop request still ends
// by itself before it is terminated.
constexpr int kStopWaitMs = 15000;
// A wake can come just before the body starts waiting and be lost; it is repeated this often.
constexpr unsigned long kWakeIntervalMs = 50;

constexpr int kPriorityTimeCritical = 1;
constexpr int kPriorityLowest = 2;
constexpr int kPriorityIdle = 3;

std::atomic<int> s_nextId{1};

QThread::Priority priority_of(int index)
{
    switch (index) {
    case kPriorityTimeCritical:
        return QThread::TimeCriticalPriority;
    case kPriorityLowest:
        return QThread::LowestPriority;
    case kPriorityIdle:
        return QThread::IdlePriority;
    default:
        return QThread::InheritPriority;
    }
}

} // namespace

struct OvThread::Impl {
    // m_result and m_stopRequested are shared with the running body, under m_mutex.
    int m_result = OvErrC_ok;
    bool m_stopRequested = false;
    mutable OvMutex m_mutex;
    int m_id = 0;
    Function m_function = nullptr;
    void* m_userData = nullptr;

    void set_stop_requested(bool requested)
    {
        OvMutexLocker locker(&m_mutex);
        m_stopRequested = requested;
    }
};

OvThread::OvThread() : QThread(nullptr), m_impl(std::make_unique<Impl>())
{
    clear_state();
}

OvThread::~OvThread()
{
    stop();
}

void OvThread::clear_state()
{
    stop();
    m_impl->set_stop_requested(false);
    m_impl->m_function = nullptr;
    m_impl->m_userData = nullptr;
    {
        OvMutexLocker locker(&m_impl->m_mutex);
        m_impl->m_result = OvErrC_ok;
    }
    m_impl->m_id = s_nextId++;
}

int OvThread::start(int priority)
{
    OvDebug::instance()->set_thread_id_function(&OvThread::current_id);
    m_impl->set_stop_requested(false);
    QThread::start(priority_of(priority));
    return OvErrC_ok;
}

int OvThread::start_function(void* userData, Function function, int priority)
{
    m_impl->m_function = function;
    m_impl->m_userData = userData;
    const int rc = start(priority);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void OvThread::run()
{
    int result = OvErrC_ok;
    try {
        result = body();
    } catch (const OvErrDetails& e) {
        // An error thrown out of the body ends the thread with its value instead of the process.
        result = e.get_value();
    }
    OvMutexLocker locker(&m_impl->m_mutex);
    m_impl->m_stopRequested = false;
    m_impl->m_result = result;
}

int OvThread::body()
{
    if (!m_impl->m_function)
        return OvErrC_ok;
    try {
        const int rc = m_impl->m_function(m_impl->m_userData);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

void OvThread::wake() {}

bool OvThread::is_running() const
{
    return isRunning();
}

int OvThread::wait_finish()
{
    if (isRunning())
        wait();
    return OvErrC_ok;
}

int OvThread::stop()
{
    if (QThread::currentThread() == this) {
        // The body cannot wait for its own end: it is asked to stop and returns by itself.
        request_stop();
        return OvErrC_ok;
    }
    if (isRunning()) {
        request_stop();
        const QDeadlineTimer deadline(kStopWaitMs);
        wake();
        while (!wait(kWakeIntervalMs) && !deadline.hasExpired())
            wake();
        if (isRunning()) {
            std::cerr << "OvThread " << m_impl->m_id << " did not stop within " << kStopWaitMs
                      << " ms; terminating it." << std::endl;
            terminate();
            wait();
        }
    }
    m_impl->set_stop_requested(false);
    return OvErrC_ok;
}

void OvThread::request_stop()
{
    m_impl->set_stop_requested(true);
}

bool OvThread::stop_requested() const
{
    OvMutexLocker locker(&m_impl->m_mutex);
    return m_impl->m_stopRequested;
}

int OvThread::get_result() const
{
    OvMutexLocker locker(&m_impl->m_mutex);
    return m_impl->m_result;
}

int OvThread::get_id() const
{
    return m_impl->m_id;
}

std::ostream& OvThread::dump(std::ostream& out, int indent) const
{
    const std::string pad = ov_indent_text(indent);
    return out << pad << "OvThread\n" << pad << " ID: " << m_impl->m_id << '\n';
}

void OvThread::enable_termination()
{
    QThread::setTerminationEnabled(true);
}

long OvThread::current_id()
{
    const OvThread* thread = dynamic_cast<const OvThread*>(QThread::currentThread());
    return thread ? thread->m_impl->m_id : 0;
}

} // namespace Orvalin

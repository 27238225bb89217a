#pragma once

#include <QThread>

#include <iosfwd>
#include <memory>

namespace Orvalin {

// A toolkit thread with a sequential id (1, 2, ... in construction order), a stop request, the
// result of its last run and an overridable body. The default body calls a function given to
// start_function.
//
// A body that waits for work overrides wake() so that stop() can end the wait; a derived class
// whose body uses the derived class's members stops the thread in its own destructor.
class OvThread : public QThread
{
public:
    using Function = int (*)(void* userData);

    OvThread();
    OvThread(const OvThread&) = delete;
    OvThread& operator=(const OvThread&) = delete;
    // Stops the thread as stop() does.
    ~OvThread() override;

    // Stops a running thread, forgets the function, the user data and the stop request, sets the
    // result to OvErrC_ok and takes the next id.
    void clear_state();

    // Priority 1 time-critical, 2 lowest, 3 idle, any other the starting thread's.
    int start(int priority);
    int start_function(void* userData, Function function, int priority);

    bool is_running() const;
    // Waits without a time limit for a running thread to end.
    int wait_finish();
    // Asks a running thread to stop, wakes it and waits for it (for a bounded time); only a
    // thread that will not end is terminated, with a message on the standard error stream.
    // Called by the body itself, it only asks.
    int stop();
    void request_stop();
    bool stop_requested() const;
    // The value the last run of the body answered; read it after wait_finish.
    int get_result() const;
    int get_id() const;

    // What the thread runs; its value becomes the result.
    virtual int body();
    // Ends whatever wait the body is in; the default body never waits, so it does nothing.
    virtual void wake();

    virtual std::ostream& dump(std::ostream& out, int indent) const;

    // Lets the calling thread be terminated.
    static void enable_termination();
    // The id of the OvThread the caller runs on; 0 for any other thread (the main thread).
    static long current_id();

protected:
    void run() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvalin

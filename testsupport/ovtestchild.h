#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace Orvalin {

// The exit status of a child that stopped where a test told it to, as a crash would.
constexpr int kTestChildStopped = 42;

namespace ov_test_child_detail {

// What this process has buffered is written once, before a child could write it again.
inline void flush_streams()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}

// A child process running fn, which leaves with _exit: 0 when fn returned, 1 when it threw.
inline pid_t start(const std::function<void()>& fn)
{
    flush_streams();
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            fn();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    return pid;
}

// A waited child's exit status, or -1 with the signal that ended it.
inline int status_of(int status, int* signal)
{
    if (!WIFEXITED(status)) {
        if (signal && WIFSIGNALED(status))
            *signal = WTERMSIG(status);
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace ov_test_child_detail

// Runs fn in a child process, as a separate run of the program that may die anywhere, and
// answers its exit status: 0 when fn returned, -1 when the child did not exit normally (then
// *signal, when given, is the signal that ended it, 0 for none). The child leaves with _exit,
// so nothing of the parent's (buffers, handlers) runs twice.
inline int ov_test_run_child(const std::function<void()>& fn, int* signal = nullptr)
{
    if (signal)
        *signal = 0;
    const pid_t pid = ov_test_child_detail::start(fn);
    if (pid < 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return ov_test_child_detail::status_of(status, signal);
}

// Runs each fn in a child process of its own, all at the same time, as programs that run at
// once, and answers their exit statuses in order, each as ov_test_run_child answers it. Until
// the last has ended, watch (when given) is called again and again in this process.
inline std::vector<int> ov_test_run_children(const std::vector<std::function<void()>>& fns,
                                             const std::function<void()>& watch = nullptr)
{
    std::vector<pid_t> running;
    for (const std::function<void()>& fn : fns)
        running.push_back(ov_test_child_detail::start(fn));
    std::vector<int> statuses(fns.size(), -1);
    for (size_t left = fns.size(); left > 0;) {
        if (watch)
            watch();
        left = 0;
        for (size_t i = 0; i < running.size(); ++i) {
            if (running[i] <= 0)
                continue;
            int status = 0;
            const pid_t ended = ::waitpid(running[i], &status, watch ? WNOHANG : 0);
            if (ended == 0 || (ended < 0 && errno == EINTR)) {
                ++left;
                continue;
            }
            if (ended == running[i])
                statuses[i] = ov_test_child_detail::status_of(status, nullptr);
            running[i] = -1;
        }
    }
    return statuses;
}

// Far longer than any call a test makes through ov_test_child_answer takes: a child still running
// then waits for something that never comes.
constexpr unsigned kTestHeldUpSeconds = 60;

// Runs fn in a child process and answers the text it answered (short: it passes through a
// pipe), "held up" when the child was still running after kTestHeldUpSeconds, and "ended" when
// it ended otherwise. So a call that would wait for ever, as an open of a named pipe does, fails
// its test instead of holding up the run.
inline std::string ov_test_child_answer(const std::function<std::string()>& fn)
{
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return "ended";
    int signal = 0;
    const int status = ov_test_run_child(
        [&] {
            ::close(answer[0]);
            ::alarm(kTestHeldUpSeconds);
            const std::string text = fn();
            if (::write(answer[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                ::_exit(1);
        },
        &signal);
    ::close(answer[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    ::close(answer[0]);
    if (signal == SIGALRM)
        return "held up";
    return status == 0 ? text : "ended";
}

// A child process that lives while a test looks at it, until the object goes and kills it (as a
// crash would). It is a run of this program that has done what fn does (and holds what fn took),
// or a run of another program.
class OvTestLiveChild
{
public:
    // Answers once fn has returned in the child.
    explicit OvTestLiveChild(const std::function<void()>& fn) { start(fn, {}); }
    // Answers once the child runs the program (a path) with the arguments.
    explicit OvTestLiveChild(const std::vector<std::string>& program) { start(nullptr, program); }
    ~OvTestLiveChild()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    OvTestLiveChild(const OvTestLiveChild&) = delete;
    OvTestLiveChild& operator=(const OvTestLiveChild&) = delete;

    // True when the child lives as asked: fn returned, or the program started.
    bool ready() const { return m_ready; }
    pid_t pid() const { return m_pid; }

private:
    static constexpr char kDone = 1;
    static constexpr char kFailed = 0;

    void start(const std::function<void()>& fn, const std::vector<std::string>& program)
    {
        // The child's end closes when it starts another program, so the parent hears nothing.
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        ov_test_child_detail::flush_streams();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            char said = kFailed;
            if (fn) {
                try {
                    fn();
                    said = kDone;
                } catch (...) {
                }
            } else {
                std::vector<char*> argv;
                for (const std::string& arg : program)
                    argv.push_back(const_cast<char*>(arg.c_str()));
                argv.push_back(nullptr);
                ::execv(argv[0], argv.data());
            }
            if (::write(ready[1], &said, 1) != 1 || said != kDone)
                ::_exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char heard = kFailed;
        ssize_t got = -1;
        while (m_pid > 0 && (got = ::read(ready[0], &heard, 1)) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        m_ready = fn ? got == 1 && heard == kDone : got == 0;
    }

    pid_t m_pid = -1;
    bool m_ready = false;
};

} // namespace Orvalin

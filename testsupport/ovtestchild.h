#pragma once

#include <cstdio>
#include <functional>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

namespace Orvalin {

// The exit status of a child that stopped where a test told it to, as a crash would.
constexpr int kTestChildStopped = 42;

// Runs fn in a child process, as a separate run of the program that may die anywhere, and
// answers its exit status: 0 when fn returned, -1 when the child did not exit normally (then
// *signal, when given, is the signal that ended it, 0 for none). The child leaves with _exit,
// so nothing of the parent's (buffers, handlers) runs twice.
inline int ov_test_run_child(const std::function<void()>& fn, int* signal = nullptr)
{
    if (signal)
        *signal = 0;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            fn();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    if (pid < 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    if (!WIFEXITED(status)) {
        if (signal && WIFSIGNALED(status))
            *signal = WTERMSIG(status);
        return -1;
    }
    return WEXITSTATUS(status);
}

} // namespace Orvalin

#pragma once

#include "ovdurablewrite.h"
#include "ovtestchild.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Orvalin {

// A change the file helpers made on disk, as their hook told it.
struct OvTestDiskStep {
    OvDiskStep step;
    std::string path;
    size_t size; // of a write's bytes
};

inline const char* ov_test_disk_step_name(OvDiskStep step)
{
    switch (step) {
    case OvDiskStep::Create:
        return "create";
    case OvDiskStep::Write:
        return "write";
    case OvDiskStep::Sync:
        return "sync";
    case OvDiskStep::Rename:
        return "rename";
    case OvDiskStep::Link:
        return "link";
    case OvDiskStep::Delete:
        return "delete";
    }
    return "";
}

// Records every disk step of this process while it lives.
class OvTestDiskStepRecorder
{
public:
    OvTestDiskStepRecorder()
    {
        s_steps = &m_steps;
        ov_file_set_disk_step_hook(&record);
    }
    ~OvTestDiskStepRecorder()
    {
        ov_file_set_disk_step_hook(nullptr);
        s_steps = nullptr;
    }
    OvTestDiskStepRecorder(const OvTestDiskStepRecorder&) = delete;
    OvTestDiskStepRecorder& operator=(const OvTestDiskStepRecorder&) = delete;

    const std::vector<OvTestDiskStep>& steps() const { return m_steps; }

private:
    static void record(OvDiskStep step, const std::string& path, std::string_view data)
    {
        s_steps->push_back({step, path, data.size()});
    }

    std::vector<OvTestDiskStep> m_steps;
    static inline std::vector<OvTestDiskStep>* s_steps = nullptr;
};

// While it lives, every write of this process to a file whose name ends with the suffix fails
// as on a full disk, with the system's own ENOSPC: the descriptor written to is made one of
// /dev/full just before the write. What the file held before stays.
class OvTestDiskFull
{
public:
    explicit OvTestDiskFull(std::string suffix)
    {
        s_suffix = std::move(suffix);
        s_failed = 0;
        ov_file_set_disk_step_hook(&fill);
    }
    ~OvTestDiskFull()
    {
        ov_file_set_disk_step_hook(nullptr);
        s_suffix.clear();
    }
    OvTestDiskFull(const OvTestDiskFull&) = delete;
    OvTestDiskFull& operator=(const OvTestDiskFull&) = delete;

    // How many writes it made fail.
    static int failed() { return s_failed; }

private:
    static void fill(OvDiskStep step, const std::string& path, std::string_view)
    {
        if (step != OvDiskStep::Write || path.size() < s_suffix.size() ||
            path.compare(path.size() - s_suffix.size(), s_suffix.size(), s_suffix) != 0)
            return;
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real)
            return;
        const std::string target(real);
        std::free(real);
        DIR* fds = ::opendir("/proc/self/fd");
        if (!fds)
            return;
        const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        while (const dirent* entry = ::readdir(fds)) {
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            char named[PATH_MAX];
            const ssize_t length = ::readlink(link.c_str(), named, sizeof named);
            if (full >= 0 && length > 0 && std::string(named, size_t(length)) == target &&
                ::dup3(full, std::atoi(entry->d_name), O_CLOEXEC) >= 0)
                ++s_failed;
        }
        ::closedir(fds);
        if (full >= 0)
            ::close(full);
    }

    static inline std::string s_suffix;
    static inline int s_failed = 0;
};

// Where a run is killed: just before its disk step number step (counted from 1, as a recorder
// lists them), once the first written bytes of that step are on disk when it is a write (a
// write cut short); with step 0, once the run is over.
struct OvTestKillPoint {
    size_t step = 0;
    size_t written = 0;
};

// Runs fn in a child process that kills itself with SIGKILL at the point, as a crash or a
// power cut leaves the files: nothing is closed, no buffer of the program is flushed. True when
// the child died there; false when fn failed (threw) or ended before the step.
inline bool ov_test_kill_child_at(const OvTestKillPoint& point, const std::function<void()>& fn)
{
    static size_t s_stepsLeft = 0;
    static size_t s_written = 0;
    struct Killer {
        static void at_step(OvDiskStep step, const std::string& path, std::string_view data)
        {
            if (--s_stepsLeft > 0)
                return;
            if (step == OvDiskStep::Write && s_written > 0)
                std::ofstream(path, std::ios::binary | std::ios::app) << data.substr(0, s_written);
            std::raise(SIGKILL);
        }
    };
    int signal = 0;
    ov_test_run_child(
        [&] {
            s_stepsLeft = point.step;
            s_written = point.written;
            if (point.step > 0)
                ov_file_set_disk_step_hook(&Killer::at_step);
            fn();
            if (point.step == 0)
                std::raise(SIGKILL);
        },
        &signal);
    return signal == SIGKILL;
}

} // namespace Orvalin

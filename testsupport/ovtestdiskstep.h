#pragma once

#include "ovdurablewrite.h"
#include "ovtestchild.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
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

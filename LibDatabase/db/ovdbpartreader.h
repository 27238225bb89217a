#pragma once

#include "ovexecutor.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Orvalin {

class OvFileWindow;

// The parts in which a file's entries are read, each of whole top-level entries, as the window's
// text from where it stands is cut: where an entry lacks the plain shape the database writes, the
// rest of the file is one part, which the entry reader takes whole. On a worker the parts are read
// from the file and cut a part or two ahead of the reading that takes them, so that the copying
// from the file and the search for the last whole entry leave the reading's own thread.
class OvDBPartReader
{
public:
    // Parts read on the worker are held ready up to this many.
    static constexpr size_t kReadyParts = 2;

    // The window is the reader's until it ends; without a worker (none asked for, or none
    // free), each part is read and cut when it is asked for. Where the reading asks for a part
    // while nobody produces one (the worker has not begun, or never will), it produces the part
    // itself: it waits only for a part being produced.
    OvDBPartReader(OvFileWindow& file, bool onThread);
    // Stops the worker, however far it read.
    ~OvDBPartReader();
    OvDBPartReader(const OvDBPartReader&) = delete;
    OvDBPartReader& operator=(const OvDBPartReader&) = delete;

    // The next part and where in the file it begins; false once every part was taken, or when a
    // read failed (failed() then holds). The text stays as it is until the next call. What the
    // worker raised or threw is reported or thrown here, once the parts it read before are
    // taken.
    bool next(std::string_view& text, std::int64_t& offset);
    bool failed() const { return m_failed; }

private:
    struct Part {
        std::string text;
        std::int64_t offset = 0;
    };

    // Reads and cuts the next part into part; false after the last or on a failed read.
    bool produce(Part& part);
    // Produces into part, holding the file as its producer: the lock is open while it reads
    // and held again once it has, the end then noted. Under the lock.
    bool produce_held(std::unique_lock<std::mutex>& lock, Part& part);
    void run();

    OvFileWindow& m_file;
    // The producing side's own state, read by the taking side once the producing ended.
    bool m_ended = false;      // the last part was produced
    bool m_takeFailed = false; // the read after the last part produced failed
    bool m_failed = false;

    std::mutex m_guard;
    std::condition_variable m_changed;
    std::deque<Part> m_ready;
    std::vector<Part> m_spare; // taken parts whose room the next parts reuse
    Part m_taken;
    bool m_done = false;        // nobody produces more: m_ready holds all there is
    bool m_producing = false;   // a part is being produced, on the worker or by the reading
    bool m_workerBegan = false; // its outcome is then the reading's
    bool m_stop = false;
    OvExecTasks m_tasks; // last: ended first, while what the task uses still lasts
};

} // namespace Orvalin

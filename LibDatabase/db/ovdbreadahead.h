#pragma once

#include "ovdbaheadthreads.h"
#include "ovdbobject.h"
#include "ovobject.h"
#include "ovserialisationentry.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <forward_list>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Orvalin {

// Reads the blocks of a part of a file on workers too, while the reading takes the part's
// blocks in order: the workers take the slices in order just ahead of the reading, each slice read
// by one of them, so that the reading makes objects from what they read while they read on, and
// reads a slice itself only where it comes to one before any thread did. The threads
// read only blocks of a class's known form, into their values (OvObject::read_known_entry);
// where the reading comes to a slice a thread has read, it makes each object from its values
// instead of reading its block. The values read from a block depend on its text alone, and every
// object is made on the reading's thread, so the reading gets what it would have read itself.
// Without threads (a machine of one core), or for a part of one slice, the reading reads
// everything.
class OvDBReadAhead
{
public:
    // Bytes of a part that one of the two reads at a time.
    static constexpr size_t kSlice = 64 * 1024;

    // Tells, on the threads, whether the values read from a block store what an object the
    // reading holds stores: that object's id, or OvDBObject::kNoId where it cannot tell. Called
    // while nothing changes the objects it looks at.
    using Match = std::function<int(const OvKnownForm& form, const OvKnownForm::Room& values)>;

    // Blocks of entries whose tag begins with objectTag are read ahead, a slice of the given
    // bytes at a time, by the given number of threads, started with the first part of two slices.
    // With a match, each block read ahead is also matched there.
    explicit OvDBReadAhead(std::string_view objectTag, size_t slice = kSlice,
                           unsigned threads = ov_exec_workers(kDBReadAheadMaxThreads),
                           Match match = Match());
    ~OvDBReadAhead();
    OvDBReadAhead(const OvDBReadAhead&) = delete;
    OvDBReadAhead& operator=(const OvDBReadAhead&) = delete;

    // The time of one part, which outlives it: the threads read ahead in it until the part ends,
    // and what they read and nobody took then goes.
    class Part
    {
    public:
        // With aheadFirst the threads read the whole part before the reading begins, as far
        // quicker threads would.
        Part(OvDBReadAhead& ahead, std::string_view text, bool aheadFirst = false);
        ~Part();
        Part(const Part&) = delete;
        Part& operator=(const Part&) = delete;

        // The object of the block that begins at offset at of the part, made from the values
        // read ahead, with the block's entry and length; null when none were, and the block is
        // then read as any other. Asked at each block in the part's order. With sameId, a block
        // the match found the same as a held object gives no object: its entry, its length and
        // in *sameId the object's id, which is OvDBObject::kNoId otherwise.
        OvObject* take(size_t at, OvSrlEntryView& entry, size_t& length, int* sameId = nullptr);

    private:
        OvDBReadAhead& m_ahead;
    };

    // OvObject::read_entry_object over the text of the part, taking the object read ahead where
    // there is one; without a part, or without object, as read_entry_object alone. With sameId,
    // a block the match found the same as a held object is passed over without an object, its
    // id in *sameId, which is OvDBObject::kNoId for every other entry.
    static int read_entry_object(Part* part, OvSrlText& in, OvSrlEntryView& entry,
                                 std::forward_list<std::string>& owned, std::string_view objectTag,
                                 OvObject** object, int* sameId = nullptr);

private:
    enum Owner { kFree, kReading, kAhead };
    static constexpr size_t kCacheLine = 64;
    static constexpr size_t kSmallBlock = 256; // bytes: a record of a few short values
    struct Read {
        size_t m_at = 0;
        size_t m_length = 0;
        OvSrlEntryView m_entry;
        const OvKnownForm* m_form = nullptr;
        OvKnownForm::Room m_values;
        int m_sameId = OvDBObject::kNoId; // what the match found
    };
    // A line of the cache each, so that threads filling neighbouring slices do not share one.
    struct alignas(kCacheLine) Slice {
        std::atomic<int> m_owner{kFree};
        bool m_done = false;      // by its thread, under the lock
        std::vector<Read> m_read; // its thread's until done; kept from part to part
        bool m_taken = false;     // the reading's: whether it has waited for the slice
        size_t m_next = 0;        // the reading's: the first read not yet passed
    };

    void begin_part(std::string_view text, bool aheadFirst);
    void end_part();
    OvObject* take(size_t at, OvSrlEntryView& entry, size_t& length, int* sameId);
    // The threads' own.
    void run();
    void read_slices();
    void read_slice(Slice& slice, size_t begin, size_t end);
    size_t next_block(size_t from) const;

    std::string m_marker; // a line feed and the first characters of a block's entry line
    size_t m_slice;
    unsigned m_wanted; // the threads to start
    Match m_match;
    std::mutex m_guard;
    std::condition_variable m_changed;
    // Under the lock: the part's serial number, how many threads have left it, how many are
    // within a part, and the end of the threads.
    unsigned m_serial = 0;
    unsigned m_left = 0;
    unsigned m_inPart = 0;
    bool m_quit = false;
    std::atomic<bool> m_stop{false};
    // The next slice a thread claims; those from it on are not yet claimed by any.
    std::atomic<size_t> m_aheadNext{0};
    // Set while the lock is held and no thread is within the part.
    std::string_view m_text;
    std::unique_ptr<Slice[]> m_slices;
    size_t m_sliceRoom = 0;
    size_t m_sliceCount = 0; // the part's, 0 when nothing is read ahead
    OvExecTasks m_tasks;     // last: ended first, while what the tasks use still lasts
};

} // namespace Orvalin

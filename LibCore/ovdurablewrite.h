#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace Orvalin {

// Checks the written temporary (by its path) before it replaces the target; a refusal says why
// in failure.
using OvDurableVerify = std::function<bool(const std::string& tempPath, std::string* failure)>;

// The step of a durable write or append that failed: making the temporary (or opening the file
// appended to), writing to it (with setting its mode and closing it), syncing it or its
// directory, the caller's check, or the rename.
enum class OvWriteFailure { None, Create, Write, Sync, Rename, Check };

// What a durable write or append answers: success, or the step that failed and a text saying
// why that names the file, so that a caller chooses its error by the step, never by the text.
struct OvWriteResult {
    OvWriteFailure m_failure = OvWriteFailure::None;
    std::string m_text;

    explicit operator bool() const { return m_failure == OvWriteFailure::None; }
};

// A change that the file helpers (these and the deletes, renames and links of fileutils.h) make
// on disk: making a file, writing bytes to it, syncing it or its directory, giving a file a name
// by a rename or a link, deleting one.
enum class OvDiskStep { Create, Write, Sync, Rename, Link, Delete };

// Told of every such change just before it is made: the file or directory it changes (the name
// a rename or a link gives) and, for a write, the bytes written. A test installs one to stop the
// process at a chosen change, as a crash would, or to make a write only in part first; none is
// installed otherwise.
using OvDiskStepHook = void (*)(OvDiskStep step, const std::string& path, std::string_view data);
void ov_file_set_disk_step_hook(OvDiskStepHook hook);
// Tells the installed hook of a change.
void ov_file_disk_step(OvDiskStep step, const std::string& path, std::string_view data = {});

// The mode of a written file when the caller gives none: a replaced file keeps its own, a new
// one gets 0666 less the umask, as any program's new file does.
inline constexpr int OvFile_UsualMode = -1;

// The file that a write to path replaces: path with its symbolic links followed, as far as the
// last one even when its target does not exist yet; path itself when it is no link, and also
// for a loop of links (a write then replaces the link, having nothing to write through).
std::string ov_file_write_target(const std::string& path);

// Replaces a file so that at every instant the path holds either the old complete file or the new
// one: the data goes to a temporary beside the target, is fsynced (and meanwhile, optionally,
// verified: the check reads the written data, which the sync does not change), renamed over the
// target, and the directory is fsynced. A path that is a symbolic link keeps the link: its
// target is replaced, from a temporary in the target's directory. Raises nothing (the error
// handlers use it too); on failure leaves the target as it was and removes the temporary. The
// temporary gets a unique name unless tempPath names it (a file of that name is replaced), for
// callers whose leftovers others must recognise and that alone write the target (under its
// lock): two writers of one named temporary would rename each other's half-written file into
// place. A mode (such as 0600 for a file that must stay private whatever the umask) is given to
// the file exactly, from the moment the temporary is made.
OvWriteResult ov_file_write_durable(const std::string& path, const std::string& data,
                                    const OvDurableVerify& verify = nullptr,
                                    const std::string& tempPath = std::string(),
                                    int mode = OvFile_UsualMode);

// Takes one piece of a durable write's data, in order; false when it could not be written.
using OvDurableSink = std::function<bool(std::string_view piece)>;
// Gives a durable write's data to the sink piece by piece; false stops the write.
using OvDurableProducer = std::function<bool(const OvDurableSink& sink)>;

// The same with data that produce makes piece by piece as it is written, so that it need never
// be whole in memory. A producer that stops fails the write at its Write step.
OvWriteResult ov_file_write_durable(const std::string& path, const OvDurableProducer& produce,
                                    const OvDurableVerify& verify = nullptr,
                                    const std::string& tempPath = std::string(),
                                    int mode = OvFile_UsualMode);

// Makes a rename or link of the path durable: fsyncs the directory that holds it.
OvWriteResult ov_directory_sync(const std::string& path);

// A side file (journal, index, base copy, backup, lock, clipboard) is never more open than the
// file it belongs to: it has no permission that file lacks, save reading and writing by its
// owner, without which the program could not go on with its own side files. The bits a side
// file of mainFile may have; all of them when mainFile cannot be looked at (not made yet).
int ov_side_file_mode_limit(const std::string& mainFile);

// Takes from an existing side file of mainFile every permission the rule above denies it, and
// gives it none. Only the file's owner can change its mode: for others it stays as it is, and so
// does a file that is not there.
void ov_side_file_limit_mode(const std::string& path, const std::string& mainFile);

// What the program knows of a file that it alone writes, by appending (a journal, an index): the
// file it read or wrote last, told by its identity, and that file's length since. An append or a
// cut given it goes on with that file alone.
struct OvKnownFile {
    bool m_known = false; // nothing read or written yet: the name may be made anew
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::int64_t m_size = 0;
    // The last append or cut found the name no longer holding a file the program may write:
    // gone, another file in its place, one with another name too, or one changed by another
    // hand; nothing was written through it.
    bool m_lost = false;

    // The file as fstat tells it, with its length.
    void take(const struct stat& info, std::int64_t size);
    // Why the file as fstat tells it is not the one known; empty when it is (or none is known).
    std::string differs(const struct stat& info) const;
};

// Appends to a file and makes the data durable before answering (journals and indexes). A new
// file gets 0666 less the umask; given the file it belongs to (sideOf), it is a side file of
// that file, created and kept within the rule above, and no other name may share it. No link
// is followed: a link, a pipe, a device or a folder at path, and a side file that another user
// owns, are refused at the Create step with a text naming the file and what it is. Given what
// is known of the file (known), the append goes only to that file, as long as it was left: a
// name that no longer holds it is refused, and known marked lost; on success known holds the
// file as the append left it.
OvWriteResult ov_file_append_durable(const std::string& path, const std::string& data,
                                     const std::string& sideOf = std::string(),
                                     OvKnownFile* known = nullptr);

// Cuts an existing file back to its first size bytes and makes that durable before answering:
// what an interrupted append left is taken off before the next append follows it. Given what is
// known of it, only that file is cut, as an append checks it.
OvWriteResult ov_file_truncate_durable(const std::string& path, std::int64_t size,
                                       OvKnownFile* known = nullptr);

} // namespace Orvalin

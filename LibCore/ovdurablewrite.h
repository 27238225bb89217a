#pragma once

#include <functional>
#include <string>

namespace Orvalin {

// Checks the written temporary (by its path) before it replaces the target.
using OvDurableVerify = std::function<bool(const std::string& tempPath, std::string* failure)>;

// The mode of a written file when the caller gives none: a replaced file keeps its own, a new
// one gets 0666 less the umask, as any program's new file does.
inline constexpr int OvFile_UsualMode = -1;

// The file that a write to path replaces: path with its symbolic links followed, as far as the
// last one even when its target does not exist yet; path itself when it is no link, and also
// for a loop of links (a write then replaces the link, having nothing to write through).
std::string ov_file_write_target(const std::string& path);

// Replaces a file so that at every instant the path holds either the old complete file or the new
// one: the data goes to a temporary beside the target, is flushed and fsynced, optionally
// verified, renamed over the target, and the directory is fsynced. A path that is a symbolic
// link keeps the link: its target is replaced, from a temporary in the target's directory.
// Raises nothing (the error handlers use it too); on failure answers false, leaves the target
// as it was, removes the temporary and says why in failure. The temporary gets a unique name
// unless tempPath names it (a file of that name is replaced), for callers whose leftovers others
// must recognise. A mode (such as 0600 for a file that must stay private whatever the umask)
// is given to the file exactly, from the moment the temporary is made.
bool ov_file_write_durable(const std::string& path, const std::string& data, std::string* failure,
                           const OvDurableVerify& verify = nullptr,
                           const std::string& tempPath = std::string(),
                           int mode = OvFile_UsualMode);

// Makes a rename or link of the path durable: fsyncs the directory that holds it.
bool ov_directory_sync(const std::string& path, std::string* failure);

// Appends to a file and makes the data durable before answering (journals and indexes). A new
// file gets 0666 less the umask.
bool ov_file_append_durable(const std::string& path, const std::string& data, std::string* failure);

} // namespace Orvalin

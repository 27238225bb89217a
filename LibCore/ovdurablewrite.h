#pragma once

#include <functional>
#include <string>

namespace Orvalin {

// Checks the written temporary (by its path) before it replaces the target.
using OvDurableVerify = std::function<bool(const std::string& tempPath, std::string* failure)>;

// Replaces a file so that at every instant the path holds either the old complete file or the new
// one: the data goes to a temporary beside the target, is flushed and fsynced, optionally
// verified, renamed over the target, and the directory is fsynced. Raises nothing (the error
// handlers use it too); on failure answers false, leaves the target as it was, removes the
// temporary and says why in failure. The temporary gets a unique name unless tempPath names
// it (a file of that name is replaced), for callers whose leftovers others must recognise.
bool ov_file_write_durable(const std::string& path, const std::string& data,
                           std::string* failure, const OvDurableVerify& verify = nullptr,
                           const std::string& tempPath = std::string());

// Makes a rename or link of the path durable: fsyncs the directory that holds it.
bool ov_directory_sync(const std::string& path, std::string* failure);

// Appends to a file and makes the data durable before answering (journals and indexes).
bool ov_file_append_durable(const std::string& path, const std::string& data,
                            std::string* failure);

} // namespace Orvalin

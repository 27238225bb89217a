#pragma once

#include <memory>
#include <string>

class QLockFile;

namespace Orvalin {

// The lock beside a database file ("<name>.lock") that a writable opening holds for as long as
// it has the file, so that no second opening, in this process or another, writes it too. The
// holder keeps the toolkit's lock file, which names its process, program and machine, and holds
// the system's lock on it for as long as it lives.
//
// A lock that no live run of the program holds is taken over: one left by a session that ended
// without closing, also when it was killed while it wrote the lock (empty, cut short), one that
// cannot be read, one naming a process that is gone or a process of another program, or one
// from before this machine last started. A lock held by a live run of the program refuses, and
// so does one naming another machine, whose processes cannot be looked at from here. A stale
// lock is moved aside before it is removed, so a lock that another opening took meanwhile is
// never removed in its place.
class OvDBFileLock
{
public:
    OvDBFileLock();
    ~OvDBFileLock();
    OvDBFileLock(const OvDBFileLock&) = delete;
    OvDBFileLock& operator=(const OvDBFileLock&) = delete;

    // Takes lockFile, the lock of completeFile, releasing any lock held before; a lock that is
    // held elsewhere is refused with "The file %s is open elsewhere." naming completeFile
    // (OvErrC_DatabaseOpenElsewhere, severity 1), a lock that cannot be made with "Could not
    // create the lock file %s" (OvErrC_FileCreate). The lock is a side file of completeFile: a
    // link, a pipe, a device or a folder at its name is refused as OvDBFileNames refuses one.
    int take(const std::string& completeFile, const std::string& lockFile);
    // Removes the lock file; nothing when none is held.
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace Orvalin

#include "ovdbfilelock.h"
#include "fileutils.h"
#include "ovdbfilenames.h"
#include "ovdurablewrite.h"
#include "overrcodes.h"
#include "overrfunctions.h"
#include "textutils.h"

#include <QByteArray>
#include <QList>
#include <QLockFile>
#include <QSysInfo>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvalin {

namespace {

// What the toolkit writes into a lock, one a line: process id, program, host name, machine id
// and boot id. A lock holding less was cut short.
enum LockLine { kPidLine, kProgramLine, kHostLine, kMachineLine, kBootLine, kLockLines };
// More than any lock holds: the rest of a longer file is not looked at.
constexpr size_t kMaxLockSize = 4096;
constexpr const char* kDeletedSuffix = " (deleted)"; // a running program whose file was replaced
constexpr const char* kAsideSuffix = ".stale-";

// A file descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

private:
    int m_fd;
};

// The file name of the program a process runs; empty when it cannot be told.
QByteArray program_of(qint64 pid)
{
    char link[PATH_MAX];
    const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = ::readlink(exe.c_str(), link, sizeof link);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof link)
        return QByteArray();
    QByteArray path(link, static_cast<int>(length));
    if (path.endsWith(kDeletedSuffix))
        path.chop(static_cast<int>(qstrlen(kDeletedSuffix)));
    return path.mid(path.lastIndexOf('/') + 1);
}

// Whether the contents name a process that may be a live run of the program holding the lock.
// Only a complete lock names anything; a machine other than this one may hold anything.
bool names_live_holder(const QByteArray& contents)
{
    if (!contents.endsWith('\n'))
        return false;
    const QList<QByteArray> lines = contents.split('\n');
    if (lines.size() <= kLockLines)
        return false;
    bool isNumber = false;
    const qint64 pid = lines[kPidLine].toLongLong(&isNumber);
    if (!isNumber || pid <= 0 || pid > INT_MAX)
        return false;
    const QByteArray& machine = lines[kMachineLine];
    const QByteArray ourMachine = QSysInfo::machineUniqueId();
    const bool sameHost = !machine.isEmpty() && !ourMachine.isEmpty()
                              ? machine == ourMachine
                              : lines[kHostLine].isEmpty() ||
                                    lines[kHostLine] == QSysInfo::machineHostName().toUtf8();
    if (!sameHost)
        return true;
    const QByteArray& boot = lines[kBootLine];
    const QByteArray ourBoot = QSysInfo::bootUniqueId();
    if (!boot.isEmpty() && !ourBoot.isEmpty() && boot != ourBoot)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return false;
    const QByteArray program = program_of(pid);
    return program.isEmpty() || program == lines[kProgramLine];
}

enum class Holder { Live, Stale, Gone };

// What was found at the lock's name: who holds it, and which file it was.
struct Judged {
    Holder m_holder = Holder::Gone;
    struct stat m_file = {};
};

// A live holder keeps the system's lock on the file, which tells even when the contents are
// gone; a lock that is free must also name no live run of the program, the one sign left where
// the file system keeps no such locks. The descriptor stays open on the judged file, so that
// its system lock, once had, is kept until the lock is taken over.
Judged judge(const std::string& lockFile, int& fd)
{
    Judged judged;
    fd = ::open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // One that cannot be opened names nothing.
        if (errno != ENOENT && ::lstat(lockFile.c_str(), &judged.m_file) == 0)
            judged.m_holder = Holder::Stale;
        return judged;
    }
    if (::fstat(fd, &judged.m_file) != 0 ||
        (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)) {
        judged.m_holder = Holder::Live;
        return judged;
    }
    // A plain buffer: behind an empty byte array's data the compiler sees too little room.
    std::array<char, kMaxLockSize> buffer;
    const ssize_t length = ::read(fd, buffer.data(), buffer.size());
    const QByteArray contents(buffer.data(), length < 0 ? 0 : static_cast<int>(length));
    judged.m_holder = names_live_holder(contents) ? Holder::Live : Holder::Stale;
    return judged;
}

// Removes the stale lock. It is moved aside first and removed only when it is still the file
// judged: a lock another opening made meanwhile is put back.
bool remove_stale(const std::string& lockFile, const struct stat& judged)
{
    const std::string aside = lockFile + kAsideSuffix + std::to_string(::getpid());
    if (::rename(lockFile.c_str(), aside.c_str()) != 0)
        return errno == ENOENT;
    struct stat moved = {};
    const bool same = ::lstat(aside.c_str(), &moved) == 0 && judged.st_dev == moved.st_dev &&
                      judged.st_ino == moved.st_ino;
    if (!same)
        ::link(aside.c_str(), lockFile.c_str());
    ::unlink(aside.c_str());
    return same;
}

} // namespace

OvDBFileLock::OvDBFileLock() = default;

OvDBFileLock::~OvDBFileLock() = default;

int OvDBFileLock::take(const std::string& completeFile, const std::string& lockFile)
{
    release();
    // The toolkit reads a lock it cannot make: a pipe there would hold it up for ever.
    if (ov_err_is_error(OvDBFileNames::check_side_file(completeFile, lockFile, false)))
        return ov_err_pass(OV_HERE, nullptr);
    auto taken = std::make_unique<QLockFile>(ov_to_qstring(lockFile));
    // Held for a whole session: its age says nothing of whether its holder lives.
    taken->setStaleLockTime(0);
    bool locked = taken->tryLock(0);
    if (!locked && taken->error() == QLockFile::LockFailedError) {
        int fd = -1;
        const Judged judged = judge(lockFile, fd);
        const Descriptor judgedFile(fd);
        // Once: a lock that is taken again meanwhile is another opening's.
        if (judged.m_holder == Holder::Gone ||
            (judged.m_holder == Holder::Stale && remove_stale(lockFile, judged.m_file)))
            locked = taken->tryLock(0);
    }
    if (!locked) {
        if (taken->error() == QLockFile::LockFailedError)
            return ov_err_message(OvErrC_DatabaseOpenElsewhere, OV_HERE,
                                  "The file %s is open elsewhere.", completeFile.c_str());
        return ov_err_message(OvErrC_FileCreate, OV_HERE, "Could not create the lock file %s",
                              lockFile.c_str());
    }
    ov_side_file_limit_mode(lockFile, completeFile);
    m_lock = std::move(taken);
    return OvErrC_ok;
}

void OvDBFileLock::release()
{
    m_lock.reset();
}

} // namespace Orvalin

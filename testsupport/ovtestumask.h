#pragma once

#include <string>
#include <sys/stat.h>

namespace Orvalin {

// Sets the process's umask for as long as it lives (the umask is the whole process's).
class OvScopedUmask
{
public:
    explicit OvScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~OvScopedUmask() { ::umask(m_previous); }
    OvScopedUmask(const OvScopedUmask&) = delete;
    OvScopedUmask& operator=(const OvScopedUmask&) = delete;

private:
    mode_t m_previous;
};

// The permission bits of a file (its target, for a link); 0 when there is none.
inline mode_t ov_test_mode_of(const std::string& file)
{
    struct stat info = {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace Orvalin

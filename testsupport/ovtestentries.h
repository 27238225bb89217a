#pragma once

#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Orvalin {

// The entries other than a regular file that a test puts at a file's name.
enum class OvTestEntry { Pipe, Folder, Socket };

// What ov_file_not_regular says of each.
inline const char* ov_test_entry_is(OvTestEntry kind)
{
    switch (kind) {
    case OvTestEntry::Pipe:
        return "is a named pipe";
    case OvTestEntry::Folder:
        return "is a folder";
    case OvTestEntry::Socket:
        return "is a socket";
    }
    return "";
}

// Makes the entry at path; false when it cannot be made. A socket stays bound after its
// descriptor is closed: its name is what is tested.
inline bool ov_test_make_entry(OvTestEntry kind, const std::string& path)
{
    switch (kind) {
    case OvTestEntry::Pipe:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case OvTestEntry::Folder:
        return ::mkdir(path.c_str(), 0700) == 0;
    case OvTestEntry::Socket: {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path)
            return false;
        std::strcpy(address.sun_path, path.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound =
            fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    }
    return false;
}

// Removes what ov_test_make_entry made.
inline void ov_test_remove_entry(const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        ::rmdir(path.c_str());
}

} // namespace Orvalin

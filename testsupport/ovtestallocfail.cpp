#include "ovtestallocfail.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>

namespace {

// Per thread: the allocations left before the one that fails, -1 for none; those from then
// before a second one fails, -1 for none; and how many failed.
thread_local long t_left = -1;
thread_local long t_again = -1;
thread_local int t_failures = 0;

// The toolkit's own allocations are left out: its objects are not safe against a failed
// allocation in their constructors, and the program ends there whatever the caller does.
bool in_toolkit(const void* caller)
{
    Dl_info info = {};
    return ::dladdr(caller, &info) != 0 && info.dli_fname &&
           std::strstr(info.dli_fname, "libQt5") != nullptr;
}

void* allocate(std::size_t size, const void* caller)
{
    if (t_left >= 0 && !in_toolkit(caller) && t_left-- == 0) {
        ++t_failures;
        t_left = t_again;
        t_again = -1;
        throw std::bad_alloc();
    }
    for (;;) {
        if (void* memory = std::malloc(size ? size : 1))
            return memory;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* allocate_nothrow(std::size_t size, const void* caller) noexcept
{
    try {
        return allocate(size, caller);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size)
{
    return allocate(size, __builtin_return_address(0));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate_nothrow(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate_nothrow(size, __builtin_return_address(0));
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace Orvalin {

OvTestAllocFail::OvTestAllocFail(size_t count) : OvTestAllocFail(count, kNever) {}

OvTestAllocFail::OvTestAllocFail(size_t count, size_t again)
{
    t_failures = 0;
    t_left = static_cast<long>(count);
    t_again = again == kNever ? -1 : static_cast<long>(again);
}

OvTestAllocFail::~OvTestAllocFail()
{
    t_left = -1;
    t_again = -1;
}

bool OvTestAllocFail::failed() const
{
    return t_failures > 0;
}

bool OvTestAllocFail::failed_again() const
{
    return t_failures > 1;
}

} // namespace Orvalin

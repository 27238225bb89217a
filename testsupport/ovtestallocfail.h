#pragma once

#include <cstddef>

namespace Orvalin {

// A failed allocation at a step the test chooses: the program that links OvTestAllocFail has
// operator new counted on each thread, and on the thread that asks, the allocation it names
// throws std::bad_alloc, once. Other threads allocate as ever, and so does the toolkit itself:
// its objects are not safe against a failed allocation while they are made, and the program ends
// there, so that only the allocations of the project's code and the standard library count.
class OvTestAllocFail
{
public:
    static constexpr size_t kNever = static_cast<size_t>(-1);

    // The count-th allocation on this thread from now (0: the next one) fails.
    explicit OvTestAllocFail(size_t count);
    // The same, and then the again-th allocation after the one that failed, as where memory
    // stays short while the failure is undone.
    OvTestAllocFail(size_t count, size_t again);
    // Allocations succeed again on this thread.
    ~OvTestAllocFail();
    OvTestAllocFail(const OvTestAllocFail&) = delete;
    OvTestAllocFail& operator=(const OvTestAllocFail&) = delete;

    // Whether the chosen allocation came and failed: a sweep that fails the count-th allocation
    // for each count in turn is done once a count is not reached.
    bool failed() const;
    // Whether the second allocation came and failed too.
    bool failed_again() const;
};

} // namespace Orvalin

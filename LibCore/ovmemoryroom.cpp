#include "ovmemoryroom.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace Orvalin {

namespace {

// Each room frees one block, so that a failure whose undoing needs a room of its own still
// finds one for its report; each enough for an error's message, location and details and the
// echo of its report, and small enough to come from the heap, where what it frees is at hand.
constexpr size_t kBlockBytes = size_t(64) << 10;
constexpr size_t kBlocks = 4;

std::array<std::atomic<void*>, kBlocks> s_blocks{};

// Taken as the program starts, while memory is plentiful.
const bool kBlocksTaken = [] {
    OvMemoryRoom::keep();
    return true;
}();

} // namespace

OvMemoryRoom::OvMemoryRoom()
{
    for (auto block = s_blocks.rbegin(); block != s_blocks.rend(); ++block)
        if (void* taken = block->exchange(nullptr)) {
            std::free(taken);
            return;
        }
}

OvMemoryRoom::~OvMemoryRoom()
{
    keep();
}

void OvMemoryRoom::keep()
{
    for (std::atomic<void*>& block : s_blocks) {
        if (block.load())
            continue;
        void* taken = std::malloc(kBlockBytes);
        if (!taken)
            return;
        void* none = nullptr;
        if (!block.compare_exchange_strong(none, taken))
            std::free(taken);
    }
}

} // namespace Orvalin

// Built without the sanitizers, whose heap replaces glibc's: the readying works on glibc's heap.

#include "ovheapahead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace Orvalin;

namespace {

constexpr size_t kReadied = 64 * 1024 * 1024;
constexpr unsigned kThreads = 3;
constexpr size_t kBlocks = 20000;
constexpr size_t kBlockBytes = 200; // objects of the size a file holds by the million

// Blocks whose bytes tell them apart, made as a reading makes its objects.
class Blocks
{
public:
    explicit Blocks(unsigned char seed)
    {
        for (size_t i = 0; i < kBlocks; ++i) {
            m_blocks.emplace_back(new unsigned char[kBlockBytes]);
            std::memset(m_blocks.back().get(), static_cast<unsigned char>(seed + i), kBlockBytes);
        }
        m_seed = seed;
    }
    bool intact() const
    {
        for (size_t i = 0; i < m_blocks.size(); ++i)
            for (size_t b = 0; b < kBlockBytes; ++b)
                if (m_blocks[i][b] != static_cast<unsigned char>(m_seed + i))
                    return false;
        return true;
    }

private:
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    unsigned char m_seed = 0;
};

// How many of the pages of the bytes from begin are in memory.
size_t resident_pages(const char* begin, size_t bytes)
{
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const auto at = reinterpret_cast<std::uintptr_t>(begin) / page * page;
    const size_t pages = (reinterpret_cast<std::uintptr_t>(begin) + bytes - at + page - 1) / page;
    std::vector<unsigned char> in(pages);
    if (::mincore(reinterpret_cast<void*>(at), pages * page, in.data()) != 0)
        return 0;
    size_t resident = 0;
    for (unsigned char flags : in)
        resident += flags & 1U;
    return resident;
}

bool system_readies_pages()
{
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    void* probe = ::mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    constexpr int kPopulateWrite = 23;
    const bool ok = probe != MAP_FAILED && ::madvise(probe, page, kPopulateWrite) == 0;
    if (probe != MAP_FAILED)
        ::munmap(probe, page);
    return ok;
}

} // namespace

TEST(HeapAhead, ReadiesTheHeapsNextBytesInMemoryAndWritesNothingItHolds)
{
    if (!system_readies_pages())
        GTEST_SKIP() << "this system cannot map pages ahead";
    const Blocks before(7);
    OvHeapAhead heap(kReadied, kThreads);
    ASSERT_GE(heap.get_readied(), kReadied / 2);
    // Objects made while the threads ready the pages keep what they were given.
    const Blocks during(91);
    heap.wait();
    const char* next = static_cast<const char*>(::sbrk(0)) - heap.get_readied();
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(heap.get_readied() / page, resident_pages(next, heap.get_readied()));
    EXPECT_TRUE(before.intact());
    EXPECT_TRUE(during.intact());
    // The heap hands the readied bytes out as any other.
    const Blocks after(200);
    EXPECT_TRUE(after.intact());
}

TEST(HeapAhead, ReadiesNothingForFewBytesWithoutThreadsOrWithinAnother)
{
    EXPECT_EQ(0U, OvHeapAhead(OvHeapAhead::kMinBytes - 1, kThreads).get_readied());
    EXPECT_EQ(0U, OvHeapAhead(kReadied, 0).get_readied());
    {
        OvHeapAhead outer(kReadied, kThreads);
        EXPECT_EQ(0U, OvHeapAhead(kReadied, kThreads).get_readied());
    }
    // The end is free again once the outer one is gone, and grows beyond what it left.
    if (system_readies_pages()) {
        EXPECT_GE(OvHeapAhead(2 * kReadied, kThreads).get_readied(), kReadied);
    }
}

TEST(HeapAhead, AnEndBeforeTheThreadsAreDoneLeavesTheHeapWhole)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const Blocks before(static_cast<unsigned char>(round));
        {
            OvHeapAhead heap(kReadied, kThreads);
        }
        const Blocks after(static_cast<unsigned char>(round + 50));
        EXPECT_TRUE(before.intact());
        EXPECT_TRUE(after.intact());
    }
}

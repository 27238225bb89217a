// Reading one block of many entries: the entries a member takes, and those no member takes,
// which stay for the next write. Both are reported with their fitted complexity, which is
// linear when reading makes one pass over the entries.

#include "ovobject.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

// A stored class with one member that takes every entry of its tag.
class BenchRecord : public OvObject
{
public:
    static constexpr const char* kName = "BenchRecord";

    BenchRecord() { register_class(); }
    void register_class() override { register_as(kName, &BenchRecord::create); }
    static int create(OvObject** out, const OvObject* from)
    {
        return ov_create_or_copy<BenchRecord>(out, from, kName);
    }
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
    {
        return serialise_string_vector(in, out, prefix, "w", m_words);
    }

    std::vector<std::string> m_words;
};

const int kRecordRegistered = OvObject::register_creator(BenchRecord::kName, &BenchRecord::create);

std::string block_of(int64_t entries, const char* tag)
{
    std::string text = std::string("{") + BenchRecord::kName + "\n";
    for (int64_t i = 0; i < entries; ++i)
        text += std::string("!") + tag + "!" + std::to_string(i) + "\n";
    return text + "}\n";
}

void read_block(benchmark::State& state, const char* tag)
{
    const std::string text = block_of(state.range(0), tag);
    for (auto _ : state) {
        BenchRecord record;
        record.read_from_string(text);
        benchmark::DoNotOptimize(record.m_words.size());
    }
    state.SetComplexityN(state.range(0));
}

void BM_ReadBlockOfTakenEntries(benchmark::State& state)
{
    read_block(state, "w");
}

void BM_ReadBlockOfUnconsumedEntries(benchmark::State& state)
{
    read_block(state, "unknown");
}

} // namespace

BENCHMARK(BM_ReadBlockOfTakenEntries)->RangeMultiplier(4)->Range(4096, 262144)->Complexity();
BENCHMARK(BM_ReadBlockOfUnconsumedEntries)->RangeMultiplier(4)->Range(4096, 262144)->Complexity();

BENCHMARK_MAIN();

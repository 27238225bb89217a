// Filling and copying pointer arrays, each beside a std::vector doing the same, so the ratio of
// the two holds on any machine and a growth that is not linear shows as a ratio that climbs with
// the size.

#include "ovptrarray.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Orvalin;

namespace {

struct Item {
    int value = 0;
};

void BM_PtrArrayAppend(benchmark::State& state)
{
    Item item;
    for (auto _ : state) {
        OvPtrArray<Item> array(false);
        benchmark::DoNotOptimize(&array);
        for (int64_t i = 0; i < state.range(0); ++i)
            array.add(&item);
        benchmark::DoNotOptimize(array.length());
    }
    state.SetComplexityN(state.range(0));
}

void BM_VectorAppendBaseline(benchmark::State& state)
{
    Item item;
    for (auto _ : state) {
        std::vector<Item*> array;
        // The array escapes, so the compiler can neither drop nor shortcut the appends.
        benchmark::DoNotOptimize(&array);
        for (int64_t i = 0; i < state.range(0); ++i)
            array.push_back(&item);
        benchmark::DoNotOptimize(array.size());
    }
    state.SetComplexityN(state.range(0));
}

void BM_PtrArrayManagedCopy(benchmark::State& state)
{
    OvPtrArray<Item> source(true);
    for (int64_t i = 0; i < state.range(0); ++i)
        source.add(new Item);
    for (auto _ : state) {
        OvPtrArray<Item> copy(true);
        copy = source;
        benchmark::DoNotOptimize(copy.length());
    }
    state.SetComplexityN(state.range(0));
}

void BM_VectorManagedCopyBaseline(benchmark::State& state)
{
    std::vector<Item*> source;
    for (int64_t i = 0; i < state.range(0); ++i)
        source.push_back(new Item);
    for (auto _ : state) {
        std::vector<Item*> copy;
        copy.reserve(source.size());
        for (const Item* item : source)
            copy.push_back(new Item(*item));
        benchmark::DoNotOptimize(copy.size());
        for (Item* item : copy)
            delete item;
    }
    for (Item* item : source)
        delete item;
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_PtrArrayAppend)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity();
BENCHMARK(BM_VectorAppendBaseline)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity();
BENCHMARK(BM_PtrArrayManagedCopy)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();
BENCHMARK(BM_VectorManagedCopyBaseline)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

BENCHMARK_MAIN();

#pragma once

// What the finance benchmarks share: the file of the run, its read-and-split baseline and the
// counters every figure carries beside it.

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace Orvalin {

// The two shapes of file, by their count of accounts: the transactions spread over 50 accounts,
// about 2,000 a list, or over two, each holding half of them as a household's main account does.
constexpr int kOvBenchSpreadAccounts = 50;
constexpr int kOvBenchOneLargeAccounts = 2;

// The saved file of the run of that shape, made on first use.
const std::string& ov_bench_finance_path(int accounts);
// Every figure's counters: the baseline of the file of that shape, the figure over it, and the
// process's peak memory.
void ov_bench_finance_report(benchmark::State& state, double totalMs, int runs, int accounts);
// A failed step ends its benchmark and makes the program fail.
void ov_bench_finance_fail(benchmark::State& state, const char* why);

using OvBenchFinanceFunction = void (*)(benchmark::State&);
// Registers each benchmark by its name, timed by hand in milliseconds; on both shapes of file
// (the count of accounts as its argument, state.range(0)) or on the spread one alone.
void ov_bench_finance_register(
    std::initializer_list<std::pair<const char*, OvBenchFinanceFunction>> benchmarks,
    bool bothShapes = false);

// Called first in main: the program's start in a process of its own, which WindowStart times,
// when the arguments ask for it; its exit status then. Nothing otherwise.
std::optional<int> ov_bench_finance_start_child(int argc, char** argv);

// The benchmarks of the main and statement windows, registered after the model's.
void ov_bench_register_finance_windows();

} // namespace Orvalin

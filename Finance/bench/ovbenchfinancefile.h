#pragma once

// What the finance benchmarks share: the file of the run, its read-and-split baseline and the
// counters every figure carries beside it.

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace Orvalin {

// The saved file of the run, made on first use.
const std::string& ov_bench_finance_path();
// Every figure's counters: the baseline, the figure over it, and the process's peak memory.
void ov_bench_finance_report(benchmark::State& state, double totalMs, int runs);
// A failed step ends its benchmark and makes the program fail.
void ov_bench_finance_fail(benchmark::State& state, const char* why);

using OvBenchFinanceFunction = void (*)(benchmark::State&);
// Registers each benchmark by its name, timed by hand in milliseconds.
void ov_bench_finance_register(
    std::initializer_list<std::pair<const char*, OvBenchFinanceFunction>> benchmarks);

// Called first in main: the program's start in a process of its own, which WindowStart times,
// when the arguments ask for it; its exit status then. Nothing otherwise.
std::optional<int> ov_bench_finance_start_child(int argc, char** argv);

// The benchmarks of the main and statement windows, registered after the model's.
void ov_bench_register_finance_windows();

} // namespace Orvalin

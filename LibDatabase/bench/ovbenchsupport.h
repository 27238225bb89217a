#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace Orvalin {

// A fixed pseudo-random sequence, so that every run builds the same file.
class OvBenchSequence
{
public:
    unsigned next(unsigned bound)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(m_state >> 33) % bound;
    }

private:
    unsigned long long m_state = 27;
};

// The whole file into text, which keeps its memory when it is large enough already.
inline void ov_bench_read_into(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    text.resize(static_cast<size_t>(file.tellg()));
    file.seekg(0);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string ov_bench_read_whole(const std::string& path)
{
    std::string text;
    ov_bench_read_into(path, text);
    return text;
}

// What a plain-text program does at least: the whole file into memory, then its lines found.
// The best of three runs, in milliseconds: the baseline every figure of a file is set against,
// so that the ratios hold on any machine. The runs share their buffers, so the best one is not
// charged for mapping fresh memory: that cost varied tenfold with the state of the heap.
inline double ov_bench_read_and_split_ms(const std::string& path)
{
    std::string text;
    std::vector<std::string_view> lines;
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        ov_bench_read_into(path, text);
        lines.clear();
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            lines.emplace_back(text.data() + at, end - at);
            at = end + 1;
        }
        benchmark::DoNotOptimize(lines.data());
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        best = run == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// Times the body's run for a benchmark of manual time, and adds its milliseconds to the total
// kept for the ratio to the baseline.
template <class Body> void ov_bench_timed(benchmark::State& state, double& totalMs, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    body();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    totalMs += ms;
    state.SetIterationTime(ms / 1000);
}

// The process's peak memory so far.
inline double ov_bench_peak_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

// A line of /proc/self/status, in MiB ("VmRSS", "VmHWM"); 0 where there is none.
inline double ov_bench_status_mib(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stod(line.substr(field.size() + 1)) / 1024;
    return 0;
}

// The bytes of memory the process holds now, once the heap has given back what it keeps free:
// the difference of two is the heap taken between them, to a few pages.
inline double ov_bench_heap_bytes()
{
    malloc_trim(0);
    return ov_bench_status_mib("VmRSS") * 1024 * 1024;
}

// The most memory the body's run held beyond what was held before it, in MiB: the heap gives
// back what it keeps free and the peak is set back to the present first (Linux), so that
// nothing before the run counts and the run's own growth is not hidden in freed pages.
template <class Body> double ov_bench_peak_during_mib(Body body)
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = ov_bench_status_mib("VmRSS");
    body();
    return ov_bench_status_mib("VmHWM") - before;
}

} // namespace Orvalin

// What the script budget's checks cost a script that runs well within it: a loop of 3 million
// small calls and a loop of 3 million passes without a call, each run under the budget (the
// checkpoints, the agent and the engine's checks) beside the same program in a bare engine; and
// the same for statements of two calls and a for-in over a long text.

#include "ovscriptbudget.h"

#include <QCoreApplication>
#include <QScriptEngine>

#include <benchmark/benchmark.h>

using namespace Orvalin;

namespace {

const char* const kCalls = "function f(a) { return a + 1; }\n"
                           "var x = 0; for (var i = 0; i < 3000000; i++) x = f(x); x";
const char* const kLoop = "var x = 0; for (var i = 0; i < 3000000; i++) { x = x + i; } x";
const char* const kLoopOfDeclarations =
    "var x = 0; for (var i = 0; i < 3000000; i++) { var y = i; x = x + y; } x";
// A statement of two calls, the first of which is checked after; and a for-in over a text long
// enough to be listed where the budget can stop it.
const char* const kTwoCalls = "function f(a) { return a + 1; }\n"
                              "var x = 0; for (var i = 0; i < 1000000; i++) x = f(x) + f(0); x";
const char* const kForInText =
    "var s = new Array(200001).join('x'), c = 0; for (var k in s) c++; c";

void run_bare(benchmark::State& state, const char* program)
{
    for (auto _ : state) {
        QScriptEngine engine;
        benchmark::DoNotOptimize(engine.evaluate(QString::fromLatin1(program)).toNumber());
    }
}

void run_budgeted(benchmark::State& state, const char* program)
{
    OvScriptBudget::set_time_budget(1 << 30);
    for (auto _ : state) {
        QScriptEngine engine;
        QScriptValue value;
        if (OvScriptBudget::evaluate(engine, QString::fromLatin1(program), &value) !=
            OvScriptBudget::Finished)
            state.SkipWithError("the budget stopped the program");
        benchmark::DoNotOptimize(value.toNumber());
    }
}

} // namespace

BENCHMARK_CAPTURE(run_bare, calls, kCalls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_budgeted, calls, kCalls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_bare, loop, kLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_budgeted, loop, kLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_bare, loop_of_declarations, kLoopOfDeclarations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_budgeted, loop_of_declarations, kLoopOfDeclarations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_bare, two_calls, kTwoCalls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_budgeted, two_calls, kTwoCalls)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_bare, for_in_text, kForInText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_budgeted, for_in_text, kForInText)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

// What the script budget's checks cost a script that runs well within it: a loop of 3 million
// small calls and a loop of 3 million passes without a call, each run under the budget (the
// checkpoints, the agent and the engine's checks) beside the same program in a bare engine; and
// the same for statements of two calls, a for-in over a long text and over arrays (one short
// enough to be left alone) and over a String object; and a for-in over an array and a String
// object, each of a million elements, on a budget of 1 s, which the budget refuses, beside the
// same loop in a bare engine.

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
const char* const kForInArray =
    "var a = new Array(200001).join('x').split(''), c = 0; for (var k in a) c++; c";
const char* const kForInShortArray =
    "var a = new Array(60001).join('x').split(''), c = 0; for (var k in a) c++; c";
const char* const kForInMillion =
    "var a = new Array(1000001).join('x').split(''), c = 0; for (var k in a) c++; c";
const char* const kForInStringObject =
    "var s = new String(new Array(200001).join('x')), c = 0; for (var k in s) c++; c";
const char* const kForInStringObjectMillion =
    "var s = new String(new Array(1000001).join('x')), c = 0; for (var k in s) c++; c";

void run_bare(benchmark::State& state, const char* program)
{
    for (auto _ : state) {
        QScriptEngine engine;
        benchmark::DoNotOptimize(engine.evaluate(QString::fromLatin1(program)).toNumber());
    }
}

// Under a budget of so many milliseconds, which the program must end as expected.
void run_budgeted(benchmark::State& state, const char* program, int budgetMs = 1 << 30,
                  OvScriptBudget::Outcome expected = OvScriptBudget::Finished)
{
    OvScriptBudget::set_time_budget(budgetMs);
    for (auto _ : state) {
        QScriptEngine engine;
        QScriptValue value;
        if (OvScriptBudget::evaluate(engine, QString::fromLatin1(program), &value) != expected)
            state.SkipWithError("the budget ended the program otherwise");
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
BENCHMARK_CAPTURE(run_bare, for_in_array, kForInArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_budgeted, for_in_array, kForInArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_bare, for_in_short_array, kForInShortArray)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_budgeted, for_in_short_array, kForInShortArray)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_bare, for_in_million, kForInMillion)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_budgeted, for_in_million, kForInMillion, 1000, OvScriptBudget::TimedOut)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(run_bare, for_in_string_object, kForInStringObject)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_budgeted, for_in_string_object, kForInStringObject)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_bare, for_in_string_object_million, kForInStringObjectMillion)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(run_budgeted, for_in_string_object_million, kForInStringObjectMillion, 1000,
                  OvScriptBudget::TimedOut)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

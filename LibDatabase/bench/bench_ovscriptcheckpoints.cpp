// The reading that places a script's checkpoints, on texts a hostile file could hold beside a
// plain program of the same size: a slash where an operand may start is a regular expression
// only if it closes on its line, and a line of unclosed classes or escaped slashes holds one
// such slash after another. Each figure is for a text of the given number of characters; the
// plain program is the baseline of the same run.

#include "ovscriptbudget.h"
#include "ovscriptcheckpoints.h"

#include <QCoreApplication>
#include <QScriptEngine>

#include <benchmark/benchmark.h>

using namespace Orvalin;

namespace {

// "x = " and the piece again and again, to the size asked.
QString repeated(const char* piece, int characters)
{
    const QString unit = QString::fromLatin1(piece);
    return QStringLiteral("x = ") + unit.repeated(characters / unit.size());
}

void read(benchmark::State& state, const QString& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ov_script_with_checkpoints(text));
    state.SetItemsProcessed(state.iterations() * text.size());
}

// Lines of ordinary code: functions, divisions, regular expressions, strings and comments.
void BM_ReadPlainProgram(benchmark::State& state)
{
    read(state, repeated("function f(a) { return a / 2 + /[a-z]+\\/x/g.test('s') ? [a] : {b: a}; "
                         "} // c\n",
                         static_cast<int>(state.range(0))));
}

// As many brackets opened and never closed, which the reading holds as it holds classes, with no
// slash in them: what the worst text costs besides its slashes.
void BM_ReadOpenBrackets(benchmark::State& state)
{
    read(state, repeated("[", static_cast<int>(state.range(0))));
}

// The worst text the old reading met: every slash of a class that never closes read to the
// line's end.
void BM_ReadUnclosedClasses(benchmark::State& state)
{
    read(state, repeated("/[", static_cast<int>(state.range(0))));
}

void BM_ReadEscapedSlashes(benchmark::State& state)
{
    read(state, repeated("/\\", static_cast<int>(state.range(0))));
}

// The same text made by a script and read by its eval, beside the engine's own eval of it, which
// refuses it.
QString eval_of_unclosed_classes(int characters)
{
    return QStringLiteral("try { eval(new Array(%1).join('/[')) } catch (e) { e.name }")
        .arg(characters / 2);
}

void BM_EvalUnclosedClassesBareEngine(benchmark::State& state)
{
    const QString program = eval_of_unclosed_classes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QScriptEngine engine;
        benchmark::DoNotOptimize(engine.evaluate(program));
    }
}

void BM_EvalUnclosedClassesWithBudget(benchmark::State& state)
{
    const QString program = eval_of_unclosed_classes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QScriptEngine engine;
        QScriptValue value;
        if (OvScriptBudget::evaluate(engine, program, &value) != OvScriptBudget::Finished ||
            value.toString() != QLatin1String("SyntaxError"))
            state.SkipWithError("the eval did not end as the engine's does");
    }
}

constexpr int kQuarterMegabyte = 1 << 18;
constexpr int kMegabyte = 1 << 20;

} // namespace

BENCHMARK(BM_ReadPlainProgram)
    ->Arg(kQuarterMegabyte)
    ->Arg(kMegabyte)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOpenBrackets)
    ->Arg(kQuarterMegabyte)
    ->Arg(kMegabyte)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadUnclosedClasses)
    ->Arg(kQuarterMegabyte)
    ->Arg(kMegabyte)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEscapedSlashes)
    ->Arg(kQuarterMegabyte)
    ->Arg(kMegabyte)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvalUnclosedClassesBareEngine)->Arg(kMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvalUnclosedClassesWithBudget)->Arg(kMegabyte)->Unit(benchmark::kMillisecond);

// The engine needs an application object.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

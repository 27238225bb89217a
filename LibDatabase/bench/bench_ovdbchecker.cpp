// The consistency checker over a large file, as the finished program runs it every 20 seconds:
// the check of a clean database that nothing changed, the full check after the specifications
// were applied again, and the checks while one finding remains, which re-examine every object
// changed since the last clean check.

#include "ovdatabase.h"
#include "ovdbchecker.h"
#include "ovdbcontainer.h"
#include "ovobjectspec.h"
#include "ovvariable.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Orvalin;

namespace {

constexpr int kObjects = 100000;
const char* const kItemTag = "Item"; // a tag "TopLevel" does not list: the own spec governs
const char* const kAccountText = "$<Name> = promptField();\n"
                                 "$<Kind> = init(\"cash\");\n"
                                 "$<Note> = init();\n"
                                 "$[Entry] = ${Default}[];\n";

class BenchDatabase : public OvDatabase
{
public:
    BenchDatabase() : OvDBObject(), OvDatabase("Bench") { add_container(&m_items); }

private:
    OvDBContainer<OvDBObject> m_items{"T"};
};

// Built once; every object fits its specification.
BenchDatabase& database()
{
    static BenchDatabase* db = [] {
        auto* made = new BenchDatabase;
        made->open(std::string(), false, false, std::string(), false, false, false, std::string(),
                   false, false);
        auto* account = new OvObjectSpec("Account");
        account->set_text(kAccountText);
        made->add_object_spec(account);
        made->resolve_spec(account);
        for (int i = 0; i < kObjects; ++i) {
            auto* object = new OvDBObject;
            made->add_object(object, made, "T", kItemTag, account->get_id(), std::string());
            object->set_variable("Name", "Account " + std::to_string(i), false);
        }
        return made;
    }();
    return *db;
}

// One object with a variable its specification does not declare, or none.
void set_finding(bool present)
{
    OvDBObject* object = database().item_at(database().get_item_count() / 2);
    OvVariable* stray = object->find_variable("Stray", false);
    if (present && !stray)
        object->add_variable(new OvVariable("Stray", "x", true));
    else if (!present && stray)
        object->remove_variable(object->get_variable_count(false) - 1);
    object->mark_updated();
}

void BM_CheckCleanAndUnchanged(benchmark::State& state)
{
    OvDBChecker& checker = *database().get_checker();
    set_finding(false);
    checker.check_if_due(1, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(checker.check_if_due(1, true));
        state.counters["items"] = checker.get_item_count();
    }
}

void BM_CheckEverythingAfterTheSpecsWereApplied(benchmark::State& state)
{
    OvDBChecker& checker = *database().get_checker();
    set_finding(false);
    for (auto _ : state) {
        checker.reset_schedule();
        benchmark::DoNotOptimize(checker.check_if_due(1, true));
        state.counters["items"] = checker.get_item_count();
    }
}

// The finding appeared after a clean check: only what changed since is examined again.
void BM_CheckWithOneFindingSinceACleanCheck(benchmark::State& state)
{
    OvDBChecker& checker = *database().get_checker();
    set_finding(false);
    checker.check_if_due(1, true);
    set_finding(true);
    checker.check_if_due(1, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(checker.check_if_due(1, true));
        state.counters["items"] = checker.get_item_count();
    }
    set_finding(false);
}

// The finding was there when the file was opened: every check examines every object.
void BM_CheckWithOneFindingSinceLoading(benchmark::State& state)
{
    OvDBChecker& checker = *database().get_checker();
    set_finding(true);
    checker.reset_schedule();
    checker.check_if_due(1, true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(checker.check_if_due(1, true));
        state.counters["items"] = checker.get_item_count();
    }
    set_finding(false);
}

BENCHMARK(BM_CheckCleanAndUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckEverythingAfterTheSpecsWereApplied)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckWithOneFindingSinceACleanCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckWithOneFindingSinceLoading)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The query engine over a file of years of transactions: the run (two conditions and a monthly
// field over ten years), then the total row, the group rows and the sort of its result.

#include "ovdatabase.h"
#include "ovdate.h"
#include "ovdbconstants.h"
#include "ovdbcontainer.h"
#include "ovobjectspec.h"
#include "ovquery.h"
#include "ovquerycondnum.h"
#include "ovquerycondtext.h"
#include "ovqueryfield.h"
#include "ovqueryresult.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Orvalin;

namespace {

constexpr int kTransactions = 100000;
constexpr int kAmountRange = 1000; // amounts 0 to 999
constexpr int kSelectedFrom = 900; // the amount condition passes one in ten
constexpr int kCategories = 50;    // labels "Cat<n>:<id>" form this many groups
constexpr int kFirstYear = 2010;
constexpr int kLastYear = 2020; // ten years of monthly columns
constexpr int kUtc = 0;

class BenchDatabase : public OvDatabase
{
public:
    BenchDatabase() : OvDBObject(), OvDatabase("Bench") { add_container(&m_transactions); }

private:
    OvDBContainer<OvDBObject> m_transactions{"T"};
};

// Built once: the database is read by every benchmark and changed by none.
BenchDatabase& database()
{
    static BenchDatabase* db = [] {
        auto* made = new BenchDatabase;
        made->open(std::string(), false, false, std::string(), false, false, false, std::string(),
                   false, false);
        made->add_object_spec(new OvObjectSpec(OvDB_DefaultSpec));
        for (int i = 0; i < kTransactions; ++i) {
            auto* object = new OvDBObject;
            made->add_object(object, made, "T", "", OvDBObject::kNoId, std::string());
            object->set_variable("Kind", i % 2 == 0 ? "E" : "I", false);
            object->set_variable("Amount", std::to_string(i * 7 % kAmountRange), false);
            object->set_variable(
                "Label", "Cat" + std::to_string(i % kCategories) + ":" + std::to_string(i), false);
        }
        return made;
    }();
    return *db;
}

std::string year_start(int year)
{
    return OvDate(year, 0, 0, 0, 0, 0, kUtc).format("");
}

OvQuery& query()
{
    static OvQuery* made = [] {
        auto* q = new OvQuery;
        q->add_condition(new OvQueryCondText("T", "Kind", "E"));
        q->add_condition(
            new OvQueryCondNum("T", "Amount", "", OvQueryCondNum::AtLeast, kSelectedFrom));
        q->add_field(new OvQueryField("Label", "T", "Label"));
        q->add_field(new OvQueryField("%b-%Y", "T", "Amount", "Format=%.2f",
                                      OvQueryField::DateRange, year_start(kFirstYear),
                                      year_start(kLastYear), "1 month"));
        return q;
    }();
    return *made;
}

const OvQueryResult& result()
{
    static OvQueryResult* made = [] {
        auto* table = new OvQueryResult;
        query().run(&database(), *table);
        return table;
    }();
    return *made;
}

void BM_RunQuery(benchmark::State& state)
{
    database();
    for (auto _ : state) {
        OvQueryResult table;
        benchmark::DoNotOptimize(query().run(&database(), table));
        state.counters["rows"] = table.get_row_count();
        state.counters["cells"] = table.get_cell_count();
    }
}

// Times one operation on a fresh copy of the result; copying and freeing tables is not timed.
template <class Operation> void time_on_result(benchmark::State& state, Operation operation)
{
    std::unique_ptr<OvQueryResult> table;
    for (auto _ : state) {
        state.PauseTiming();
        table = std::make_unique<OvQueryResult>(result());
        state.ResumeTiming();
        operation(*table);
    }
}

void BM_TotalRow(benchmark::State& state)
{
    time_on_result(state, [](OvQueryResult& table) {
        table.add_total_row({"Total"}, "%.2f", false, true, 0);
    });
}

void BM_GroupRows(benchmark::State& state)
{
    time_on_result(
        state, [](OvQueryResult& table) { table.accumulate(OvQueryResult::Aggregate, 1, "%.2f"); });
}

void BM_SortRows(benchmark::State& state)
{
    time_on_result(state, [](OvQueryResult& table) { table.sort_rows(0); });
}

BENCHMARK(BM_RunQuery)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TotalRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

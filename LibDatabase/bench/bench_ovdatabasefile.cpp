// The database stream over a file of years of transactions: writing it whole, reading it into a
// fresh database, and replaying a journal of single-object commits.

#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovdbcontainer.h"
#include "ovobjectspec.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

using namespace Orvalin;

namespace {

constexpr int kObjects = 20000;  // a finance file of many years
constexpr int kVariables = 4;    // description, organisation, date, amount
constexpr int kValueLength = 24; // a typical stored text

class BenchDatabase : public OvDatabase
{
public:
    BenchDatabase() : OvDBObject(), OvDatabase("Bench") { add_container(&m_items); }

private:
    OvDBContainer<OvDBObject> m_items{"T"};
};

void open_with_default_spec(BenchDatabase& db)
{
    db.open(std::string(), false, false, std::string(), false, false, false, std::string(), false,
            false);
    db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec));
}

void fill(BenchDatabase& db)
{
    open_with_default_spec(db);
    for (int i = 0; i < kObjects; ++i) {
        auto* object = new OvDBObject;
        db.add_object(object, &db, "T", std::string(), OvDBObject::kNoId, std::string());
        for (int v = 0; v < kVariables; ++v)
            object->set_variable("V" + std::to_string(v),
                                 std::string(kValueLength, static_cast<char>('a' + v)), false);
    }
}

const std::string& complete_stream()
{
    static const std::string text = [] {
        BenchDatabase db;
        fill(db);
        std::ostringstream out;
        out << db;
        return out.str();
    }();
    return text;
}

void BM_WriteCompleteStream(benchmark::State& state)
{
    BenchDatabase db;
    fill(db);
    for (auto _ : state) {
        std::ostringstream out;
        db.write_objects(out, 0, true, std::string());
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_WriteCompleteStream)->Unit(benchmark::kMillisecond);

void BM_ReadCompleteStream(benchmark::State& state)
{
    const std::string& text = complete_stream();
    for (auto _ : state) {
        BenchDatabase db;
        std::istringstream in(text);
        db.read_objects(in, false, true);
        benchmark::DoNotOptimize(db.get_item_count());
    }
}
BENCHMARK(BM_ReadCompleteStream)->Unit(benchmark::kMillisecond);

// A journal in which every object was committed on its own, read in journal mode.
void BM_ReplayJournalOfSingleCommits(benchmark::State& state)
{
    BenchDatabase source;
    fill(source);
    std::ostringstream journal;
    journal << OvDB_Magic << "\n";
    for (int i = 1; i < source.get_item_count(); ++i) {
        std::string block;
        source.item_at(i)->to_string(block);
        journal << "!Transaction!" << i - 1 << ":Edit\n@O:\n" << block;
    }
    const std::string text = journal.str();
    for (auto _ : state) {
        BenchDatabase db;
        std::istringstream in(text);
        db.read_objects(in, true, false);
        benchmark::DoNotOptimize(db.get_item_count());
    }
}
BENCHMARK(BM_ReplayJournalOfSingleCommits)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

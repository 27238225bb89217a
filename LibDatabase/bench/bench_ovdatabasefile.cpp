// The database stream over a file of years of transactions: writing it whole, reading it into a
// fresh database, replaying a journal of single-object commits, and the file itself: a complete
// save with its read-back check, and opening the saved file.

#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "ovdbcontainer.h"
#include "ovobjectspec.h"

#include <QTemporaryDir>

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
    OvDatabase* create_database(const std::string&) override { return new BenchDatabase; }

private:
    OvDBContainer<OvDBObject> m_items{"T"};
};

void open_with_default_spec(BenchDatabase& db)
{
    db.open(std::string(), false, false, std::string(), false, false, false, std::string(), false,
            false);
    db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec));
}

void add_objects(BenchDatabase& db)
{
    for (int i = 0; i < kObjects; ++i) {
        auto* object = new OvDBObject;
        db.add_object(object, &db, "T", std::string(), OvDBObject::kNoId, std::string());
        for (int v = 0; v < kVariables; ++v)
            object->set_variable("V" + std::to_string(v),
                                 std::string(kValueLength, static_cast<char>('a' + v)), false);
    }
}

void fill(BenchDatabase& db)
{
    open_with_default_spec(db);
    add_objects(db);
}

// A saved file of that size, opened for writing in db.
void create_file(BenchDatabase& db, const std::string& file)
{
    db.create(file, false, std::string(), false);
    db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec));
    add_objects(db);
    db.commit("Fill");
    db.save();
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

// A save after one edit: the journal flush, the new file, its read-back check and the rename.
void BM_SaveAfterOneEdit(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/bench.ovf";
    BenchDatabase db;
    create_file(db, file);
    OvDBObject* edited = db.item_at(db.get_item_count() - 1);
    int n = 0;
    for (auto _ : state) {
        edited->set_variable("V0", std::to_string(++n), false);
        db.commit("Edit");
        benchmark::DoNotOptimize(db.save());
    }
}
BENCHMARK(BM_SaveAfterOneEdit)->Unit(benchmark::kMillisecond);

void BM_OpenSavedFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/bench.ovf";
    {
        BenchDatabase db;
        create_file(db, file);
        db.close();
    }
    for (auto _ : state) {
        BenchDatabase db;
        db.open_read_only(file, true, false, std::string(), false);
        benchmark::DoNotOptimize(db.get_item_count());
    }
}
BENCHMARK(BM_OpenSavedFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

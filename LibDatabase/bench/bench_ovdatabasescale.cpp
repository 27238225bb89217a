// The object database at the size of a finance file of many years: filling it, opening it (also
// with a journal to replay), one committed edit, one undo and one redo, and the verified save.
// Every figure comes with a baseline taken in the same run, reading the same complete file into
// memory and splitting it into lines, so that the ratios hold on any machine; each also shows
// the process's peak memory so far (run one size per process for that size's peak). An open
// tells its heap per record, a save its peak against the open database's memory.
//
//   bench_LibDatabase_scale [--sizes=10000,100000,1000000] [Google Benchmark options]

#include "ovbenchsupport.h"
#include "ovdatabase.h"
#include "ovdate.h"
#include "ovdbconstants.h"
#include "ovdbcontainer.h"
#include "ovobjectspec.h"
#include "ovsrlvalue.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

constexpr int kAccounts = 50;
constexpr int kBudgets = 30;
constexpr int kYears = 10;
constexpr int kReplayedCommits = 1000;
constexpr const char* kRecordTag = "T";
constexpr const char* kAccountTag = "A";
constexpr const char* kBudgetTag = "B";

// Shaped like a transaction: a date, an amount, two account and two budget ids, states and a
// description, then the stored-object part under a prefix, as the finance records are written.
class BenchRecord : public OvDBObject
{
public:
    static constexpr const char* kName = "BenchRecord";

    BenchRecord() { register_class(); }
    BenchRecord(const BenchRecord& other) = default;
    BenchRecord& operator=(const BenchRecord& other) = default;
    bool is_equal(const OvDBObject& other) const override { return is_equal_as(*this, other); }
    bool is_equal_complete() const override { return is_equal_complete_as(*this); }
    bool operator==(const BenchRecord& other) const
    {
        return OvDBObject::operator==(other) && m_amount == other.m_amount &&
               m_account == other.m_account && m_toAccount == other.m_toAccount &&
               m_budget == other.m_budget && m_toBudget == other.m_toBudget &&
               m_cleared == other.m_cleared && m_reconciled == other.m_reconciled &&
               m_number == other.m_number && m_description == other.m_description &&
               m_payee == other.m_payee && m_memo == other.m_memo &&
               m_currency == other.m_currency && m_date == other.m_date;
    }

    void register_class() override { register_as(kName, &BenchRecord::create); }
    static int create(OvObject** out, const OvObject* from)
    {
        return ov_create_or_copy<BenchRecord>(out, from, kName);
    }

    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
    {
        OvSrlValue<OvDate> date(m_date);
        OvSrlValue<double> amount(m_amount);
        OvSrlValue<int> account(m_account);
        OvSrlValue<int> toAccount(m_toAccount);
        OvSrlValue<int> budget(m_budget);
        OvSrlValue<int> toBudget(m_toBudget);
        OvSrlValue<int> cleared(m_cleared);
        OvSrlValue<int> reconciled(m_reconciled);
        OvSrlValue<int> number(m_number);
        if (ov_err_is_error(serialise_value(in, out, prefix, "dt", date)) ||
            ov_err_is_error(serialise_value(in, out, prefix, "am", amount)) ||
            ov_err_is_error(serialise_value(in, out, prefix, "ac", account)) ||
            ov_err_is_error(serialise_value(in, out, prefix, "ta", toAccount)) ||
            ov_err_is_error(serialise_value(in, out, prefix, "bu", budget)) ||
            ov_err_is_error(serialise_value(in, out, prefix, "tb", toBudget)) ||
            ov_err_is_error(serialise_value(in, out, prefix, "cl", cleared)) ||
            ov_err_is_error(serialise_value(in, out, prefix, "rc", reconciled)) ||
            ov_err_is_error(serialise_value(in, out, prefix, "nu", number)) ||
            ov_err_is_error(serialise_string(in, out, prefix, "de", m_description)) ||
            ov_err_is_error(serialise_string(in, out, prefix, "py", m_payee)) ||
            ov_err_is_error(serialise_string(in, out, prefix, "me", m_memo)) ||
            ov_err_is_error(serialise_string(in, out, prefix, "cu", m_currency)))
            return ov_err_pass(OV_HERE, nullptr);
        return OvDBObject::serialise(in, out, "D");
    }

    OvDate m_date;
    double m_amount = 0;
    int m_account = 0;
    int m_toAccount = 0;
    int m_budget = 0;
    int m_toBudget = 0;
    int m_cleared = 0;
    int m_reconciled = 0;
    int m_number = 0;
    std::string m_description;
    std::string m_payee;
    std::string m_memo;
    std::string m_currency;
};

const int kBenchRecordRegistered =
    OvObject::register_creator(BenchRecord::kName, &BenchRecord::create);

class BenchDatabase : public OvDatabase
{
public:
    BenchDatabase() : OvDBObject(), OvDatabase("BenchScale")
    {
        add_container(&m_accounts);
        add_container(&m_budgets);
        add_container(&m_records);
    }
    OvDatabase* create_database(const std::string&) override { return new BenchDatabase; }

    int record_count() const { return m_records.get_index().length(); }
    OvDBObject* record_at(int i) const { return m_records.get_index()[i]; }

private:
    OvDBContainer<OvDBObject> m_accounts{kAccountTag};
    OvDBContainer<OvDBObject> m_budgets{kBudgetTag};
    OvDBContainer<OvDBObject> m_records{kRecordTag};
};

// Into an unnamed database, or into a new file of the given name.
void fill(BenchDatabase& db, int records, const std::string& file = std::string())
{
    if (file.empty())
        db.open(std::string(), false, false, std::string(), false, false, false, std::string(),
                false, false);
    else
        db.create(file, true, std::string(), false);
    db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec));
    std::vector<int> accounts;
    std::vector<int> budgets;
    for (int i = 0; i < kAccounts + kBudgets; ++i) {
        auto* holder = new OvDBObject;
        const bool account = i < kAccounts;
        db.add_object(holder, &db, account ? kAccountTag : kBudgetTag, std::string(),
                      OvDBObject::kNoId, std::string());
        holder->set_variable("Name", (account ? "Account " : "Budget ") + std::to_string(i), false);
        (account ? accounts : budgets).push_back(holder->get_id());
    }
    OvBenchSequence random;
    for (int i = 0; i < records; ++i) {
        auto* record = new BenchRecord;
        record->m_date = OvDate(2016 + random.next(kYears), 0, random.next(365), 12, 0, 0, 0);
        record->m_amount = static_cast<double>(random.next(1000000)) / 100;
        record->m_account = accounts[random.next(kAccounts)];
        record->m_toAccount = accounts[random.next(kAccounts)];
        record->m_budget = budgets[random.next(kBudgets)];
        record->m_toBudget = budgets[random.next(kBudgets)];
        record->m_cleared = random.next(2);
        record->m_reconciled = random.next(2);
        record->m_number = 100000 + i;
        record->m_description =
            "Payment " + std::to_string(i) + " to the grocery shop on the corner of the street";
        record->m_payee = "Corner Shop Ltd";
        record->m_memo = "Groceries and household things for the week, paid by debit card";
        record->m_currency = "EUR";
        db.add_object(record, &db, kRecordTag, std::string(), OvDBObject::kNoId, std::string());
    }
}

void copy_file(const std::string& from, const std::string& to)
{
    std::ofstream copy(to, std::ios::binary | std::ios::trunc);
    copy << ov_bench_read_whole(from);
}

// The complete file of each size, with and without a journal of single-record commits, made once
// per run in a temporary directory.
struct SizeFiles {
    std::string complete;    // saved, no journal beside it
    std::string withJournal; // the same, then kReplayedCommits commits in its journal
    double baselineMs = 0;
    long long bytes = 0;
};

QTemporaryDir& files_dir()
{
    static QTemporaryDir dir;
    return dir;
}

void edit_record(BenchDatabase& db, int index, double amount)
{
    auto* record = static_cast<BenchRecord*>(db.record_at(index % db.record_count()));
    db.begin_edit(record->get_id(), 0);
    record->m_amount = amount;
    db.commit_edit(record->get_id(), "Edit");
}

const SizeFiles& files_of(int records)
{
    static std::map<int, SizeFiles> made;
    const auto it = made.find(records);
    if (it != made.end())
        return it->second;
    SizeFiles& files = made[records];
    const std::string base = files_dir().path().toStdString() + "/scale" + std::to_string(records);
    files.complete = base + ".ovf";
    files.withJournal = base + "-journal.ovf";
    {
        BenchDatabase db;
        fill(db, records, files.complete);
        db.save();
        db.close();
    }
    copy_file(files.complete, files.withJournal);
    {
        BenchDatabase db;
        db.open_file(files.withJournal, false, std::string(), true, true, false, std::string(),
                     false);
        for (int i = 0; i < kReplayedCommits; ++i) {
            auto* record = static_cast<BenchRecord*>(db.record_at((i * 7919) % db.record_count()));
            record->begin_edit(0);
            record->m_amount = i;
            record->commit_edit();
            db.commit("Edit " + std::to_string(i));
        }
        // Dropped without a close, as a session that ended before its save leaves the journal.
    }
    files.baselineMs = ov_bench_read_and_split_ms(files.complete);
    files.bytes = static_cast<long long>(ov_bench_read_whole(files.complete).size());
    return files;
}

void report(benchmark::State& state, const SizeFiles& files, double totalMs, int iterations)
{
    state.counters["baseline_ms"] = files.baselineMs;
    state.counters["x_baseline"] = iterations > 0 ? totalMs / iterations / files.baselineMs : 0;
    state.counters["bytes_per_record"] =
        static_cast<double>(files.bytes) / static_cast<double>(state.range(0));
    state.counters["peak_MiB"] = ov_bench_peak_mib();
}

void BM_Fill(benchmark::State& state)
{
    const SizeFiles& files = files_of(static_cast<int>(state.range(0)));
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        BenchDatabase db;
        ov_bench_timed(state, total, [&] { fill(db, static_cast<int>(state.range(0))); });
        ++runs;
    }
    report(state, files, total, runs);
}

// Opens the size's complete file, or the one with a journal to replay, read-only so that no
// run changes what the next one reads.
void bench_open(benchmark::State& state, bool withJournal)
{
    const SizeFiles& files = files_of(static_cast<int>(state.range(0)));
    const std::string& file = withJournal ? files.withJournal : files.complete;
    double total = 0;
    int runs = 0;
    double heap = 0;
    for (auto _ : state) {
        BenchDatabase db;
        const double before = ov_bench_heap_bytes();
        ov_bench_timed(state, total,
                       [&] { db.open_read_only(file, true, withJournal, std::string(), false); });
        heap = ov_bench_heap_bytes() - before;
        benchmark::DoNotOptimize(db.record_count());
        ++runs;
    }
    report(state, files, total, runs);
    state.counters["heap_per_record"] = heap / static_cast<double>(state.range(0));
}

void BM_Open(benchmark::State& state)
{
    bench_open(state, false);
}

void BM_OpenWithJournal(benchmark::State& state)
{
    bench_open(state, true);
}

// A copy of the complete file opened for writing, so that its journal and saves are its own.
std::unique_ptr<BenchDatabase> open_copy(const SizeFiles& files, const std::string& name,
                                         double* heapMib = nullptr)
{
    const std::string path = files_dir().path().toStdString() + "/" + name + ".ovf";
    copy_file(files.complete, path);
    auto db = std::make_unique<BenchDatabase>();
    const double before = ov_bench_heap_bytes();
    db->open_file(path, false, std::string(), false, true, true, std::string(), false);
    if (heapMib)
        *heapMib = (ov_bench_heap_bytes() - before) / (1024 * 1024);
    return db;
}

void BM_EditCommitted(benchmark::State& state)
{
    const SizeFiles& files = files_of(static_cast<int>(state.range(0)));
    std::unique_ptr<BenchDatabase> db = open_copy(files, "edit");
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        ov_bench_timed(state, total, [&] { edit_record(*db, runs * 7919, runs); });
        ++runs;
    }
    report(state, files, total, runs);
    db->close();
}

// Undo (or redo) of a step made in this session, the other direction untimed in between.
void undo_or_redo(benchmark::State& state, bool undo)
{
    const SizeFiles& files = files_of(static_cast<int>(state.range(0)));
    std::unique_ptr<BenchDatabase> db = open_copy(files, undo ? "undo" : "redo");
    edit_record(*db, 4242, -1);
    if (!undo)
        db->undo();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        ov_bench_timed(state, total, [&] { undo ? db->undo() : db->redo(); });
        undo ? db->redo() : db->undo();
        ++runs;
    }
    report(state, files, total, runs);
    db->close();
}

void BM_Undo(benchmark::State& state)
{
    undo_or_redo(state, true);
}

void BM_Redo(benchmark::State& state)
{
    undo_or_redo(state, false);
}

// A save after one committed edit: the journal flush, the new file, its read-back check, the
// backups and the rename. Its memory is told against the open database's: what the save holds
// at its peak beyond the database, and the database itself.
void BM_Save(benchmark::State& state)
{
    const SizeFiles& files = files_of(static_cast<int>(state.range(0)));
    double databaseMib = 0;
    std::unique_ptr<BenchDatabase> db = open_copy(files, "save", &databaseMib);
    double total = 0;
    double extraMib = 0;
    int runs = 0;
    for (auto _ : state) {
        edit_record(*db, runs * 7919, runs);
        extraMib = std::max(extraMib, ov_bench_peak_during_mib([&] {
                                ov_bench_timed(state, total, [&] { db->save(); });
                            }));
        ++runs;
    }
    report(state, files, total, runs);
    state.counters["database_MiB"] = databaseMib;
    state.counters["peak_x_database"] =
        databaseMib > 0 ? (databaseMib + extraMib) / databaseMib : 0;
    db->close();
}

std::vector<int> sizes_from(int& argc, char** argv)
{
    std::vector<int> sizes;
    const char* const flag = "--sizes=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], flag, std::strlen(flag)) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        std::istringstream list(argv[i] + std::strlen(flag));
        for (std::string item; std::getline(list, item, ',');)
            sizes.push_back(std::stoi(item));
    }
    argc = kept;
    if (sizes.empty())
        sizes = {10000, 100000};
    return sizes;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<int> sizes = sizes_from(argc, argv);
    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {"Fill", BM_Fill},
        {"Open", BM_Open},
        {"OpenWithJournal", BM_OpenWithJournal},
        {"EditCommitted", BM_EditCommitted},
        {"Undo", BM_Undo},
        {"Redo", BM_Redo},
        {"Save", BM_Save},
    };
    for (const int size : sizes)
        for (const auto& [name, function] : benchmarks)
            benchmark::RegisterBenchmark(name, function)
                ->Arg(size)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

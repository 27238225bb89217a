// The finance model on a file of ten years: opening it, the balances the account and budget lists
// show, and the monthly and daily summaries of all accounts, each alone and the first three
// together; then one refresh of the main window, with its default summary and with the Summary
// tab on "Daily"; then one Save and one Undo of the file after a committed change; last the heap an
// open leaves per transaction, and a save's peak memory against the open database's. Every figure
// comes with the read-and-split baseline of the same file, taken in the same run, so that the
// ratios hold on any machine.
//
//   bench_Finance [--transactions=100000] [--years=10] [Google Benchmark options]
//
// With --make-file=PATH it only writes the file of that many transactions over --accounts=N
// (2 by default), and with --main-account the first account is on every side an account takes,
// as a household's one main account; the real-window benchmark opens such files. Without
// --make-file, --main-account gives the file of two accounts that shape.

#include "financedb.h"
#include "financemainqt.h"
#include "ovbenchfinancefile.h"
#include "ovbenchsupport.h"
#include "ovdatesettings.h"
#include "ovqueryresult.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Orvalin;

namespace {

constexpr int kBudgets = 30;
constexpr int kDefaultYears = 10;
constexpr int kFirstYear = 2014;
constexpr int kDaysPerYear = 365;
constexpr int kHoursPerDay = 24;
constexpr int kMinutesPerHour = 60;
constexpr int kDefaultTransactions = 100000;
constexpr int kNoonSeconds = 12 * 60 * 60;
constexpr int kOrganisations = 200;
constexpr unsigned kMaxCents = 50000; // amounts from 0.01 to 500.00
const char* const kTransactionsFlag = "--transactions=";
const char* const kYearsFlag = "--years=";
const char* const kMakeFileFlag = "--make-file=";
const char* const kAccountsFlag = "--accounts=";
const char* const kMainAccountFlag = "--main-account";

const Transaction::Type kTypes[] = {Transaction::Expense, Transaction::Income,
                                    Transaction::AccountTransfer, Transaction::BudgetTransfer};
// A side stays New, or a statement has cleared or locked it.
const Transaction::State kStates[] = {Transaction::New, Transaction::Cleared, Transaction::Locked};

int g_transactions = kDefaultTransactions;
int g_years = kDefaultYears;
int g_fileAccounts = kOvBenchOneLargeAccounts;
bool g_mainAccount = false;
const char* g_makeFile = nullptr;
// Noon of the first of January after the years, so that the daily summary spans them.
std::time_t g_now = 0;
bool g_failed = false; // so that a run that checks the benchmark sees a failure

std::time_t fixed_now()
{
    return g_now;
}

template <class T, size_t N> const T& pick(OvBenchSequence& random, const T (&items)[N])
{
    return items[random.next(N)];
}

int pick(OvBenchSequence& random, const std::vector<int>& ids)
{
    return ids[random.next(static_cast<unsigned>(ids.size()))];
}

// Another id of the list than the one given, as a transfer's other account.
int pick_other(OvBenchSequence& random, const std::vector<int>& ids, int other)
{
    const auto at = static_cast<size_t>(std::find(ids.begin(), ids.end(), other) - ids.begin());
    const size_t picked = random.next(static_cast<unsigned>(ids.size() - 1));
    return ids[picked < at ? picked : picked + 1];
}

// With mainAccount the first account is on every side an account takes, a transfer's other
// side aside.
void fill(FinanceDB& db, int transactions, int accountCount, bool mainAccount = false)
{
    std::vector<int> accounts;
    std::vector<int> budgets;
    for (int i = 0; i < accountCount; ++i) {
        Account* account = nullptr;
        db.create_account(account);
        account->set_name("Account " + std::to_string(i));
        accounts.push_back(account->get_id());
    }
    for (int i = 0; i < kBudgets; ++i) {
        Budget* budget = nullptr;
        db.create_budget(budget);
        budget->set_name("Budget " + std::to_string(i));
        budgets.push_back(budget->get_id());
    }
    OvBenchSequence random;
    const auto account = [&] { return mainAccount ? accounts.front() : pick(random, accounts); };
    for (int i = 0; i < transactions; ++i) {
        Transaction* t = nullptr;
        const Transaction::Type type = pick(random, kTypes);
        db.create_transaction(t, type);
        std::vector<int> sides;
        if (type == Transaction::Expense || type == Transaction::AccountTransfer) {
            t->set_from_account(account());
            sides.push_back(t->get_from_account());
        }
        if (type == Transaction::AccountTransfer) {
            t->set_to_account(pick_other(random, accounts, t->get_from_account()));
            sides.push_back(t->get_to_account());
        } else if (type == Transaction::Income) {
            t->set_to_account(account());
            sides.push_back(t->get_to_account());
        }
        if (type == Transaction::Expense || type == Transaction::BudgetTransfer) {
            t->set_from_budget(pick(random, budgets));
            sides.push_back(t->get_from_budget());
        }
        if (type == Transaction::Income || type == Transaction::BudgetTransfer) {
            t->set_to_budget(pick(random, budgets));
            sides.push_back(t->get_to_budget());
        }
        t->set_time(
            OvDate(kFirstYear + static_cast<int>(random.next(static_cast<unsigned>(g_years))), 0,
                   static_cast<int>(random.next(kDaysPerYear)),
                   static_cast<int>(random.next(kHoursPerDay)),
                   static_cast<int>(random.next(kMinutesPerHour)), 0, 0));
        t->set_amount(static_cast<double>(1 + random.next(kMaxCents)) / 100);
        t->set_description("Payment " + std::to_string(i));
        t->set_organisation("Shop " + std::to_string(random.next(kOrganisations)));
        for (const int id : sides)
            t->set_state(id, pick(random, kStates), true);
    }
}

QTemporaryDir& files_dir()
{
    static QTemporaryDir dir;
    return dir;
}

// The saved file and its baseline, made once per run.
struct BenchFile {
    std::string path;
    double baselineMs = 0;
    double bytesPerTransaction = 0;
};

const BenchFile& bench_file(int accounts = kOvBenchSpreadAccounts)
{
    static std::map<int, BenchFile> files;
    auto [found, isNew] = files.try_emplace(accounts);
    if (isNew) {
        BenchFile& made = found->second;
        made.path = files_dir().path().toStdString() + "/finance" + std::to_string(accounts) +
                    FinanceDB::kExtension;
        // The database that writes the file is gone before the baseline is read: with its
        // records still in memory, the read took eight times as long.
        {
            FinanceDB db;
            db.create(made.path, true, std::string(), false);
            fill(db, g_transactions, accounts,
                 g_mainAccount && accounts == kOvBenchOneLargeAccounts);
            db.save();
            db.close();
        }
        made.baselineMs = ov_bench_read_and_split_ms(made.path);
        made.bytesPerTransaction =
            static_cast<double>(ov_bench_read_whole(made.path).size()) / g_transactions;
    }
    return found->second;
}

// The file opened once, for the benchmarks that read it.
FinanceDB& opened()
{
    static const std::unique_ptr<FinanceDB> db = [] {
        auto made = std::make_unique<FinanceDB>();
        made->open_read_only(bench_file().path, false, false, std::string(), false);
        return made;
    }();
    return *db;
}

// Ends the benchmark at a failure, which the run's exit status then tells.
bool stopped_by(benchmark::State& state, int rc)
{
    if (!ov_err_is_error(rc))
        return false;
    g_failed = true;
    state.SkipWithError("the operation failed");
    return true;
}

void report(benchmark::State& state, double totalMs, int runs,
            int accounts = kOvBenchSpreadAccounts)
{
    const BenchFile& file = bench_file(accounts);
    state.counters["baseline_ms"] = file.baselineMs;
    state.counters["x_baseline"] = runs > 0 ? totalMs / runs / file.baselineMs : 0;
    state.counters["bytes_per_transaction"] = file.bytesPerTransaction;
    state.counters["peak_MiB"] = ov_bench_peak_mib();
}

int open_file(FinanceDB& db)
{
    return db.open_read_only(bench_file().path, false, false, std::string(), false);
}

// What the account and budget lists ask for: every record's balance over all states and over
// the Cleared and Locked ones, all time.
void list_balances(const FinanceDB& db)
{
    std::unordered_map<int, double> accounts;
    std::unordered_map<int, double> budgets;
    for (const int state : {Transaction::New, Transaction::Cleared}) {
        db.get_all_balances(state, accounts, budgets);
        benchmark::DoNotOptimize(accounts.size() + budgets.size());
    }
}

int summary(FinanceDB& db, const std::string& breakdown, OvQueryResult& result)
{
    return db.build_summary(true, OvDBObject::kNoId, "Total", breakdown, &result);
}

// Runs the body once per iteration under the manual clock, on a new database made and dropped
// outside the time (fresh) or on the opened file; a failure ends the benchmark.
template <class Body> void run(benchmark::State& state, bool fresh, Body body)
{
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const std::unique_ptr<FinanceDB> own = fresh ? std::make_unique<FinanceDB>() : nullptr;
        FinanceDB& db = fresh ? *own : opened();
        int rc = OvErrC_ok;
        ov_bench_timed(state, total, [&] { rc = body(db); });
        if (stopped_by(state, rc))
            return;
        ++runs;
    }
    report(state, total, runs);
}

void BM_ReadAndSplit(benchmark::State& state)
{
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const double ms = ov_bench_read_and_split_ms(bench_file().path);
        total += ms;
        state.SetIterationTime(ms / 1000);
        ++runs;
    }
    report(state, total, runs);
}

void BM_Open(benchmark::State& state)
{
    run(state, true, open_file);
}

void BM_ListBalances(benchmark::State& state)
{
    run(state, false, [](FinanceDB& db) {
        list_balances(db);
        return OvErrC_ok;
    });
}

void bench_summary(benchmark::State& state, const std::string& breakdown)
{
    OvQueryResult result;
    run(state, false, [&](FinanceDB& db) { return summary(db, breakdown, result); });
    state.counters["columns"] = result.get_field_count() - 1;
}

void BM_MonthlySummary(benchmark::State& state)
{
    bench_summary(state, "Monthly by month");
}

void BM_DailySummary(benchmark::State& state)
{
    bench_summary(state, "Daily");
}

// The daily summary with what the window adds to it: the TOTAL row always, and with Cumulative
// and Aggregate the running sums and the group rows.
void bench_daily_totals(benchmark::State& state, bool runningSums)
{
    constexpr int kFirstPeriodColumn = 1;
    const std::string format = "%.2f";
    OvQueryResult result;
    run(state, false, [&](FinanceDB& db) {
        int rc = summary(db, "Daily", result);
        if (!ov_err_is_error(rc) && runningSums)
            rc = result.accumulate(OvQueryResult::Cumulative, kFirstPeriodColumn, format);
        if (!ov_err_is_error(rc))
            rc = result.add_total_row({"TOTAL"}, format, false, true, db.get_id());
        if (!ov_err_is_error(rc) && runningSums)
            rc = result.accumulate(OvQueryResult::Aggregate, kFirstPeriodColumn, format);
        return rc;
    });
    state.counters["rows"] = result.get_row_count();
}

void BM_DailySummaryTotal(benchmark::State& state)
{
    bench_daily_totals(state, false);
}

void BM_DailySummaryCumulative(benchmark::State& state)
{
    bench_daily_totals(state, true);
}

// What the main window does with a file: open it, fill the lists, show the monthly summary.
void BM_OpenBalancesMonthly(benchmark::State& state)
{
    OvQueryResult result;
    run(state, true, [&](FinanceDB& db) {
        const int rc = open_file(db);
        if (ov_err_is_error(rc))
            return rc;
        list_balances(db);
        return summary(db, "Monthly by month", result);
    });
}

// One refresh of the main window on the file: the three lists, the action states and the
// summary, either the default one (the Transactions tab) or all accounts by day.
void bench_refresh(benchmark::State& state, bool daily)
{
    FinanceMainQt window(&opened());
    if (daily) {
        window.findChild<QTabWidget*>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
        window.findChild<QComboBox*>(QStringLiteral("breakdownCombo"))
            ->setCurrentText(QStringLiteral("Daily"));
    }
    run(state, false, [&](FinanceDB&) { return window.refresh(); });
}

void BM_WindowRefresh(benchmark::State& state)
{
    bench_refresh(state, false);
}

void BM_WindowRefreshDaily(benchmark::State& state)
{
    bench_refresh(state, true);
}

// A writable opening of a copy of the file, for the benchmarks that change it.
FinanceDB& edited()
{
    static const std::unique_ptr<FinanceDB> db = [] {
        const QString copy = files_dir().path() + QStringLiteral("/edited") + FinanceDB::kExtension;
        auto made = std::make_unique<FinanceDB>();
        if (!QFile::copy(QString::fromStdString(bench_file().path), copy) ||
            ov_err_is_error(made->open_file(copy.toStdString(), false, std::string(), false, false,
                                            false, std::string(), false)))
            g_failed = true;
        return made;
    }();
    return *db;
}

// One change as the window makes it: a new account, committed as one undo step.
int commit_change(FinanceDB& db)
{
    Account* account = nullptr;
    const int rc = db.create_account(account);
    if (ov_err_is_error(rc))
        return rc;
    account->set_name("Account " + std::to_string(db.get_account_count()));
    return db.commit("New Account");
}

// Commits a change outside the (manual) time, then times the body on the writable file.
template <class Body> void run_after_change(benchmark::State& state, Body body)
{
    FinanceDB& db = edited();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        int rc = db.is_loaded() ? commit_change(db) : OvErrC_DatabaseNotLoaded;
        if (!ov_err_is_error(rc))
            ov_bench_timed(state, total, [&] { rc = body(db); });
        if (stopped_by(state, rc))
            return;
        ++runs;
    }
    report(state, total, runs);
}

// The save writes the whole file and reads it back before it takes the name.
void BM_Save(benchmark::State& state)
{
    run_after_change(state, [](FinanceDB& db) { return db.save(); });
}

// Undo takes the committed change back.
void BM_Undo(benchmark::State& state)
{
    run_after_change(state, [](FinanceDB& db) {
        const int before = db.get_account_count();
        const int rc = db.undo();
        // An undo that answers success without taking the change back would time nothing.
        if (!ov_err_is_error(rc) && db.get_account_count() != before - 1)
            return static_cast<int>(OvErrC_InvalidState);
        return rc;
    });
}

// The heap an open leaves, per transaction, beside the open's time.
void BM_OpenHeap(benchmark::State& state)
{
    double total = 0;
    double heap = 0;
    int runs = 0;
    for (auto _ : state) {
        FinanceDB db;
        const double before = ov_bench_heap_bytes();
        int rc = OvErrC_ok;
        ov_bench_timed(state, total, [&] { rc = open_file(db); });
        heap = ov_bench_heap_bytes() - before;
        if (stopped_by(state, rc))
            return;
        ++runs;
    }
    report(state, total, runs);
    state.counters["heap_per_transaction"] = heap / g_transactions;
}

// A save of a copy of its own after one change, its memory against the open database's: what
// the save holds at its peak beyond the database, and the database itself. Its time is the
// save's alone, to set beside the open's.
void BM_SaveMemory(benchmark::State& state)
{
    const QString copy = files_dir().path() + QStringLiteral("/memory") + FinanceDB::kExtension;
    QFile::remove(copy);
    FinanceDB db;
    const double before = ov_bench_heap_bytes();
    const bool copied = QFile::copy(QString::fromStdString(bench_file().path), copy);
    if (stopped_by(state,
                   copied ? db.open_file(copy.toStdString(), false, std::string(), false, false,
                                         false, std::string(), false)
                          : ov_err_error(OvErrC_FileCreate, OV_HERE, "Could not copy the file.")))
        return;
    const double databaseMib = (ov_bench_heap_bytes() - before) / (1024 * 1024);
    double total = 0;
    double extraMib = 0;
    int runs = 0;
    for (auto _ : state) {
        int rc = commit_change(db);
        if (!ov_err_is_error(rc))
            extraMib = std::max(extraMib, ov_bench_peak_during_mib([&] {
                                    ov_bench_timed(state, total, [&] { rc = db.save(); });
                                }));
        if (stopped_by(state, rc))
            return;
        ++runs;
    }
    report(state, total, runs);
    state.counters["database_MiB"] = databaseMib;
    state.counters["peak_x_database"] =
        databaseMib > 0 ? (databaseMib + extraMib) / databaseMib : 0;
    db.close();
}

// Takes the program's own flags out of the arguments, leaving Google Benchmark's.
void take_flags(int& argc, char** argv)
{
    const std::pair<const char*, int*> flags[] = {{kTransactionsFlag, &g_transactions},
                                                  {kYearsFlag, &g_years},
                                                  {kAccountsFlag, &g_fileAccounts}};
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        bool taken = false;
        for (const auto& [flag, value] : flags)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) {
                *value = std::atoi(argv[i] + std::strlen(flag));
                taken = true;
            }
        if (std::strncmp(argv[i], kMakeFileFlag, std::strlen(kMakeFileFlag)) == 0) {
            g_makeFile = argv[i] + std::strlen(kMakeFileFlag);
            taken = true;
        } else if (std::strcmp(argv[i], kMainAccountFlag) == 0) {
            g_mainAccount = taken = true;
        }
        if (!taken)
            argv[kept++] = argv[i];
    }
    argc = kept;
}

// The file --make-file asks for; the exit status.
int make_file()
{
    if (g_fileAccounts < 2) {
        std::fprintf(stderr, "--accounts must be 2 or more (a transfer takes two)\n");
        return EXIT_FAILURE;
    }
    FinanceDB db;
    if (ov_err_is_error(db.create(g_makeFile, true, std::string(), false)))
        return EXIT_FAILURE;
    fill(db, g_transactions, g_fileAccounts, g_mainAccount);
    const bool saved = !ov_err_is_error(db.save());
    db.close();
    return saved ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace

namespace Orvalin {

const std::string& ov_bench_finance_path(int accounts)
{
    return bench_file(accounts).path;
}

void ov_bench_finance_report(benchmark::State& state, double totalMs, int runs, int accounts)
{
    report(state, totalMs, runs, accounts);
}

void ov_bench_finance_fail(benchmark::State& state, const char* why)
{
    g_failed = true;
    state.SkipWithError(why);
}

void ov_bench_finance_register(
    std::initializer_list<std::pair<const char*, OvBenchFinanceFunction>> benchmarks,
    bool bothShapes)
{
    for (const auto& [name, function] : benchmarks) {
        benchmark::internal::Benchmark* registered = benchmark::RegisterBenchmark(name, function)
                                                         ->UseManualTime()
                                                         ->Unit(benchmark::kMillisecond);
        if (bothShapes)
            registered->ArgName("accounts")
                ->Arg(kOvBenchSpreadAccounts)
                ->Arg(kOvBenchOneLargeAccounts);
    }
}

} // namespace Orvalin

int main(int argc, char** argv)
{
    if (const std::optional<int> status = ov_bench_finance_start_child(argc, argv))
        return *status;
    take_flags(argc, argv);
    if (g_makeFile != nullptr)
        return make_file();
    // The window benchmarks need the toolkit; the test run sets the offscreen platform.
    QApplication app(argc, argv);
    OvDateSettings::instance()->set_time_zone(0);
    g_now = OvDate(kFirstYear + g_years, 0, 0, 0, 0, 0, 0).to_time_t() + kNoonSeconds;
    OvDate::set_clock(&fixed_now);
    ov_bench_finance_register({
        {"ReadAndSplit", BM_ReadAndSplit},
        {"Open", BM_Open},
        {"ListBalances", BM_ListBalances},
        {"MonthlySummary", BM_MonthlySummary},
        {"DailySummary", BM_DailySummary},
        {"DailySummaryTotal", BM_DailySummaryTotal},
        {"DailySummaryCumulative", BM_DailySummaryCumulative},
        {"OpenBalancesMonthly", BM_OpenBalancesMonthly},
        {"WindowRefresh", BM_WindowRefresh},
        {"WindowRefreshDaily", BM_WindowRefreshDaily},
        {"Save", BM_Save},
        {"Undo", BM_Undo},
        {"OpenHeap", BM_OpenHeap},
        {"SaveMemory", BM_SaveMemory},
    });
    ov_bench_register_finance_windows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? EXIT_FAILURE : EXIT_SUCCESS;
}

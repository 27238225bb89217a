// The main and statement windows on the file of the run, timed as the user waits: from the input
// (a click, a key, a command) until the window has done its work for it, painting included. Each
// window opens a writable copy of the file; the figures carry the read-and-split baseline of the
// file, taken in the same run.

#include "appfinance.h"
#include "balanceqt.h"
#include "financedb.h"
#include "financemainqt.h"
#include "financemoney.h"
#include "ovbenchfinancefile.h"
#include "ovbenchsupport.h"
#include "ovdate.h"
#include "ovparam.h"
#include "ovparamcmdline.h"
#include "ovparamfile.h"
#include "ovparamvaluegroup.h"
#include "ovqtapp.h"
#include "textutils.h"
#include "transaction.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Orvalin {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSummaryTab = 1;
constexpr int kTransactionsTab = 0;
constexpr const char* kNewAmount = "12.34";
constexpr const char* kNewDetails = "Groceries";
constexpr const char* kDateFormat = "%d-%b-%Y";
constexpr const char* kStartFlag = "--start-window";
constexpr const char* kDrawnLine = "drawn after ";
// The large pages of the heap, which ./run.sh gives the program it starts.
constexpr const char* kRunTunables = "glibc.malloc.hugetlb=1";
constexpr int kStartGuardMs = 15 * 60 * 1000; // only a hung start waits this long

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Whatever the input caused that is still queued: layouts, deferred deletes and the paint
// events of the widgets that changed.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Outside a running event loop the deletes of closed windows wait for an explicit call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTemporaryDir& copies_dir()
{
    static QTemporaryDir dir;
    return dir;
}

template <class Child> Child* own_child(QWidget& window, const char* name)
{
    for (Child* child : window.findChildren<Child*>(QLatin1String(name))) {
        QObject* owner = child->parent();
        while (owner != nullptr &&
               (!owner->isWidgetType() || !static_cast<QWidget*>(owner)->isWindow()))
            owner = owner->parent();
        if (owner == &window)
            return child;
    }
    return nullptr;
}

// A writable copy of the file of the run, opened in a shown main window.
class OpenWindow
{
public:
    explicit OpenWindow(const benchmark::State& state, bool opened = true)
        : m_accounts(static_cast<int>(state.range(0)))
    {
        static int copies = 0;
        m_path = copies_dir().path() + QStringLiteral("/window%1").arg(++copies) +
                 QString::fromLatin1(FinanceDB::kExtension);
        if (!QFile::copy(QString::fromStdString(ov_bench_finance_path(m_accounts)), m_path))
            return;
        m_window = std::make_unique<FinanceMainQt>(&m_db);
        if (opened)
            open();
    }
    ~OpenWindow()
    {
        m_window.reset();
        m_db.close();
        QFile::remove(m_path);
    }
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;

    // Opens the file as the program does at its start, then shows and fills the window; the
    // time of the open alone, or a negative time after a failure.
    double open()
    {
        m_openMs = -1;
        const Clock::time_point start = Clock::now();
        if (ov_err_is_error(m_window->open_file(m_path.toStdString(), true, false)))
            return -1;
        const double openMs = ms_since(start);
        if (ov_err_is_error(m_window->show()) || ov_err_is_error(m_window->refresh()))
            return -1;
        settle();
        return m_openMs = openMs;
    }

    bool ok() const { return m_window != nullptr && m_openMs >= 0 && m_db.is_loaded(); }
    double open_ms() const { return m_openMs; }
    int accounts() const { return m_accounts; }
    FinanceMainQt& window() { return *m_window; }
    FinanceDB& db() { return m_db; }

    template <class Child> Child* child(const char* name)
    {
        return own_child<Child>(*m_window, name);
    }
    QTreeWidget* list(const char* name) { return child<QTreeWidget>(name); }
    QAction* action(const char* name) { return child<QAction>(name); }

    // Selects the account list's row as a click does; false when the list has no such row.
    bool select_account_row(int row)
    {
        QTreeWidget* accounts = list("accountList");
        if (accounts == nullptr || row >= accounts->topLevelItemCount())
            return false;
        accounts->setCurrentItem(accounts->topLevelItem(row));
        return true;
    }

private:
    int m_accounts;
    QString m_path;
    FinanceDB m_db;
    std::unique_ptr<FinanceMainQt> m_window;
    double m_openMs = -1;
};

// Runs one timed step per iteration, with untimed preparation before it; a step that fails ends
// the benchmark.
void run_steps(benchmark::State& state, OpenWindow& open, const std::function<bool()>& prepare,
               const std::function<bool()>& step)
{
    if (!open.ok()) {
        ov_bench_finance_fail(state, "the window could not open the file");
        return;
    }
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        if (!prepare()) {
            ov_bench_finance_fail(state, "the preparation failed");
            return;
        }
        bool done = false;
        ov_bench_timed(state, total, [&] {
            done = step();
            settle();
        });
        if (!done) {
            ov_bench_finance_fail(state, "the step failed");
            return;
        }
        ++runs;
    }
    ov_bench_finance_report(state, total, runs, open.accounts());
}

bool nothing()
{
    return true;
}

// Start: the file opened, the window shown and its lists, summary and graph filled and drawn;
// beside the whole, the open alone.
void BM_WindowOpen(benchmark::State& state)
{
    double total = 0;
    double openTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        OpenWindow open(state, false);
        const Clock::time_point start = Clock::now();
        const double openMs = open.open();
        const double ms = ms_since(start);
        if (!open.ok()) {
            ov_bench_finance_fail(state, "the window could not open the file");
            return;
        }
        total += ms;
        openTotal += openMs;
        state.SetIterationTime(ms / 1000);
        ++runs;
    }
    ov_bench_finance_report(state, total, runs, static_cast<int>(state.range(0)));
    state.counters["open_ms"] = runs > 0 ? openTotal / runs : 0;
    state.counters["after_open_ms"] = runs > 0 ? (total - openTotal) / runs : 0;
}

// Ends the process once the program's event loop runs with its start done, the window filled and
// drawn, and says on its output how long that took from its main. The start processes events of
// its own while it shows its status messages; a check that comes then waits for the next.
void end_when_drawn(Clock::time_point start)
{
    QTimer::singleShot(0, [start] {
        if (QThread::currentThread()->loopLevel() == 0) {
            end_when_drawn(start);
            return;
        }
        // A question or an error at the start waits for a user whom the benchmark does not have.
        if (QApplication::activeModalWidget() != nullptr)
            std::_Exit(EXIT_FAILURE);
        settle();
        std::printf("%s%.3f\n", kDrawnLine, ms_since(start));
        std::fflush(stdout);
        // Like a user who looked and went: the file stays as its start left it, lock included.
        std::_Exit(EXIT_SUCCESS);
    });
}

// What a program started by spawn said on its output, and how it ended.
struct Spawned {
    QByteArray said;
    bool ended = false; // by itself, within kStartGuardMs
    int status = -1;    // its wait status; 0 for a normal exit with code 0
};

// Runs the program until it ends, as a shell starts it: spawned, where QProcess forks this
// process, whose copy of every page table of the earlier benchmarks' memory cost the start
// 15-30 ms that a user's shell does not. Its output is read until it closes.
Spawned spawn(const QString& program, const QStringList& arguments,
              const QProcessEnvironment& environment)
{
    Spawned spawned;
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return spawned;
    const auto texts = [](const QStringList& list) {
        std::vector<QByteArray> bytes;
        for (const QString& text : list)
            bytes.push_back(text.toLocal8Bit());
        return bytes;
    };
    std::vector<QByteArray> argumentBytes = texts(QStringList(program) + arguments);
    std::vector<QByteArray> environmentBytes = texts(environment.toStringList());
    const auto pointers = [](std::vector<QByteArray>& bytes) {
        std::vector<char*> list;
        for (QByteArray& text : bytes)
            list.push_back(text.data());
        list.push_back(nullptr);
        return list;
    };
    std::vector<char*> argv = pointers(argumentBytes);
    std::vector<char*> envp = pointers(environmentBytes);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (started != 0) {
        ::close(output[0]);
        return spawned;
    }
    const Clock::time_point start = Clock::now();
    char buffer[4096];
    for (;;) {
        const int left = kStartGuardMs - static_cast<int>(ms_since(start));
        pollfd ready{output[0], POLLIN, 0};
        if (left <= 0 || ::poll(&ready, 1, left) <= 0)
            break;
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got <= 0) {
            spawned.ended = got == 0;
            break;
        }
        spawned.said.append(buffer, static_cast<int>(got));
    }
    ::close(output[0]);
    if (!spawned.ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid)
        spawned.status = status;
    return spawned;
}

// Start as the user has it: the program in a process of its own, as ./run.sh starts it, from the
// command until its window has opened the file and is filled and drawn. Every start opens its own
// copy, in a folder that also holds its settings.
void BM_WindowStart(benchmark::State& state)
{
    const auto accounts = static_cast<int>(state.range(0));
    double total = 0;
    double inProcessTotal = 0;
    int runs = 0;
    for (auto _ : state) {
        QDir dir(copies_dir().path() + QStringLiteral("/start%1").arg(runs));
        const QString path =
            dir.filePath(QStringLiteral("start")) + QString::fromLatin1(FinanceDB::kExtension);
        if (!dir.mkpath(QStringLiteral(".")) ||
            !QFile::copy(QString::fromStdString(ov_bench_finance_path(accounts)), path)) {
            ov_bench_finance_fail(state, "the file could not be copied");
            return;
        }
        // On disk before the start, as the user's file is: else the start shares the disk with
        // the writing back of the copy.
        ::sync();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString tunables = environment.value(QStringLiteral("GLIBC_TUNABLES"));
        environment.insert(QStringLiteral("GLIBC_TUNABLES"),
                           (tunables.isEmpty() ? QString() : tunables + QLatin1Char(':')) +
                               QLatin1String(kRunTunables));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
        const Clock::time_point start = Clock::now();
        const Spawned program = spawn(QCoreApplication::applicationFilePath(),
                                      {QLatin1String(kStartFlag), path}, environment);
        const double ms = ms_since(start);
        const int drawn = program.said.indexOf(kDrawnLine);
        if (!program.ended || program.status != 0 || drawn < 0) {
            ov_bench_finance_fail(state, "the program did not start on the file");
            return;
        }
        dir.removeRecursively();
        total += ms;
        inProcessTotal += program.said.mid(drawn + std::strlen(kDrawnLine)).trimmed().toDouble();
        state.SetIterationTime(ms / 1000);
        ++runs;
    }
    ov_bench_finance_report(state, total, runs, accounts);
    state.counters["from_main_ms"] = runs > 0 ? inProcessTotal / runs : 0;
}

// A click on an account until its transactions, balances, summary and graph are drawn; the
// first two accounts by turns.
void BM_WindowSelectAccount(benchmark::State& state)
{
    OpenWindow open(state);
    int row = 0;
    run_steps(state, open, nothing, [&] {
        row = 1 - row;
        return open.select_account_row(row);
    });
}

// A click on the first account the first time it is listed, as a user's first choice after
// another: each window opens anew and does its work after the start, lists the second account,
// then the click on the first is timed.
void BM_WindowSelectOtherAccount(benchmark::State& state)
{
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        OpenWindow open(state);
        if (!open.ok()) {
            ov_bench_finance_fail(state, "the window could not open the file");
            return;
        }
        // The parts of the work after the start, each a pass of the event loop.
        for (int pass = 0; pass < 100; ++pass)
            settle();
        if (!open.select_account_row(1)) {
            ov_bench_finance_fail(state, "the file has no second account");
            return;
        }
        settle();
        const Clock::time_point start = Clock::now();
        const bool done = open.select_account_row(0);
        settle();
        const double ms = ms_since(start);
        if (!done) {
            ov_bench_finance_fail(state, "the step failed");
            return;
        }
        total += ms;
        state.SetIterationTime(ms / 1000);
        ++runs;
    }
    ov_bench_finance_report(state, total, runs, static_cast<int>(state.range(0)));
}

// Presses OK in the next modal dialog that shows, after typing the amount (and for a new
// transaction the details, today's date and the last budget), or Yes in a question; the time of
// the press is kept, so that the step is timed from the key and not from the dialog's showing.
class DialogPress : public QObject
{
public:
    // The fields a new transaction's dialog is given; an edit's changes only the amount.
    explicit DialogPress(const char* amount = kNewAmount, bool newTransaction = true)
        : m_amount(amount), m_new(newTransaction)
    {
        qApp->installEventFilter(this);
    }
    ~DialogPress() override { qApp->removeEventFilter(this); }
    DialogPress(const DialogPress&) = delete;
    DialogPress& operator=(const DialogPress&) = delete;

    Clock::time_point pressed() const { return m_pressed; }
    bool ran() const { return m_ran; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || dialog == nullptr || !dialog->isModal())
            return QObject::eventFilter(watched, event);
        QPointer<QDialog> shown(dialog);
        if (m_ran && shown != m_dialog) {
            // A refusal's message box: the step fails, but does not wait for a user.
            QTimer::singleShot(0, this, [shown] {
                if (shown)
                    shown->done(QDialog::Rejected);
            });
        } else if (!m_ran) {
            m_ran = true;
            m_dialog = shown;
            QTimer::singleShot(0, this, [this, shown] { press(shown); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void press(const QPointer<QDialog>& shown)
    {
        if (!shown)
            return;
        if (auto* question = qobject_cast<QMessageBox*>(shown.data())) {
            m_pressed = Clock::now();
            if (QAbstractButton* yes = question->button(QMessageBox::Yes))
                yes->click();
            if (shown && shown->isVisible())
                shown->done(QDialog::Rejected);
            return;
        }
        const auto type = [&](const char* name, const QString& text) {
            if (auto* field = shown->findChild<QLineEdit*>(QLatin1String(name)))
                field->setText(text);
        };
        if (m_new) {
            type("detailsField", QString::fromLatin1(kNewDetails));
            type("dateField", ov_to_qstring(OvDate::now().format(kDateFormat)));
            if (auto* budget = shown->findChild<QComboBox*>(QStringLiteral("budgetCombo")))
                budget->setCurrentIndex(budget->count() - 1);
        }
        type("amountField", QString::fromLatin1(m_amount));
        auto* ok = shown->findChild<QPushButton*>(QStringLiteral("okButton"));
        m_pressed = Clock::now();
        if (ok != nullptr)
            ok->click();
        if (shown && shown->isVisible())
            shown->done(QDialog::Rejected);
    }

    const char* m_amount;
    bool m_new;
    Clock::time_point m_pressed;
    QPointer<QDialog> m_dialog;
    bool m_ran = false;
};

// The window on the file with its first account selected and shown; false, the benchmark failed,
// when it could not open.
bool opened_on_first_account(benchmark::State& state, OpenWindow& open)
{
    if (!open.ok() || !open.select_account_row(0)) {
        ov_bench_finance_fail(state, "the window could not open the file");
        return false;
    }
    settle();
    return true;
}

// New Expense on the selected account, OK pressed until the lists and the Balance field show
// the new transaction.
void BM_WindowNewTransaction(benchmark::State& state)
{
    OpenWindow open(state);
    if (!opened_on_first_account(state, open))
        return;
    QAction* expense = open.action("actionTransactionExpense");
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const int before = open.db().get_transaction_count();
        DialogPress press;
        expense->trigger();
        settle();
        const double ms = ms_since(press.pressed());
        if (!press.ran() || open.db().get_transaction_count() != before + 1) {
            ov_bench_finance_fail(state, "the new transaction was not committed");
            return;
        }
        total += ms;
        state.SetIterationTime(ms / 1000);
        ++runs;
    }
    ov_bench_finance_report(state, total, runs, open.accounts());
}

// Watches for the next modal dialog and cancels it once its Details field has words to complete.
class WordsWatch : public QObject
{
public:
    WordsWatch() { qApp->installEventFilter(this); }
    ~WordsWatch() override { qApp->removeEventFilter(this); }
    WordsWatch(const WordsWatch&) = delete;
    WordsWatch& operator=(const WordsWatch&) = delete;

    Clock::time_point ready() const { return m_ready; }
    bool ran() const { return m_ran; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog != nullptr && dialog->isModal() && !m_ran) {
            m_ran = true;
            QPointer<QDialog> shown(dialog);
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this, shown, poll] {
                auto* field =
                    shown ? shown->findChild<QLineEdit*>(QStringLiteral("detailsField")) : nullptr;
                if (shown && (field == nullptr || field->completer() == nullptr ||
                              field->completer()->model()->rowCount() == 0))
                    return;
                m_ready = Clock::now();
                poll->stop();
                if (shown)
                    shown->done(QDialog::Rejected);
            });
            poll->start(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Clock::time_point m_ready;
    bool m_ran = false;
};

// New Expense on the selected account until its dialog has the file's descriptions to complete
// the Details field with; the words are counted before, as the window does after each change.
void BM_WindowExpenseWords(benchmark::State& state)
{
    OpenWindow open(state);
    if (!opened_on_first_account(state, open))
        return;
    (void)open.db().word_index();
    QAction* expense = open.action("actionTransactionExpense");
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        WordsWatch watch;
        const Clock::time_point start = Clock::now();
        expense->trigger();
        settle();
        if (!watch.ran()) {
            ov_bench_finance_fail(state, "the dialog did not show");
            return;
        }
        const double ms = std::chrono::duration<double, std::milli>(watch.ready() - start).count();
        total += ms;
        state.SetIterationTime(ms / 1000);
        ++runs;
    }
    ov_bench_finance_report(state, total, runs, open.accounts());
}

// The row of the transaction list that shows the transaction, or null.
QTreeWidgetItem* row_of(QTreeWidget* list, int id)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->data(0, Qt::UserRole).toInt() == id)
            return list->topLevelItem(row);
    return nullptr;
}

// Selects the transaction's row as a click does; false when the list does not show it.
bool select_transaction(OpenWindow& open, int id)
{
    QTreeWidget* list = open.list("transactionList");
    QTreeWidgetItem* row = list == nullptr ? nullptr : row_of(list, id);
    if (row == nullptr)
        return false;
    list->setCurrentItem(row);
    settle();
    return true;
}

// The oldest transaction of the first account that the list shows with every side open: an
// edit of it moves the running balance of every later row. A cleared side's amount cannot be
// edited.
int oldest_open(OpenWindow& open)
{
    QTreeWidget* list = open.list("transactionList");
    const int account = open.db().get_account_at(0)->get_id();
    for (int row = 0; list != nullptr && row < list->topLevelItemCount(); ++row) {
        const int id = list->topLevelItem(row)->data(0, Qt::UserRole).toInt();
        const Transaction* t = open.db().get_transaction(id);
        if (t == nullptr || !t->is_account_new(account))
            continue;
        const int sides[] = {t->get_from_account(), t->get_to_account(), t->get_from_budget(),
                             t->get_to_budget()};
        if (std::all_of(std::begin(sides), std::end(sides), [&](int side) {
                return side < 0 || t->get_state(side) == Transaction::New;
            }))
            return id;
    }
    return -1;
}

// A press in the dialog of a command that shows one, timed from the press until the window
// shows what it did; false when the transaction count did not move as expected.
bool timed_press(benchmark::State& state, double& total, DialogPress& press, QAction* command,
                 const std::function<bool()>& done)
{
    command->trigger();
    settle();
    const double ms = ms_since(press.pressed());
    if (!press.ran() || !done())
        return false;
    total += ms;
    state.SetIterationTime(ms / 1000);
    return true;
}

// Edit on the oldest open transaction of the selected account, its amount changed and OK
// pressed, until the lists and the Balance field show the new amount. With saveFirst, each edit
// follows a save (Ctrl+S, untimed), as a user who saves after each booking has it.
void bench_edit(benchmark::State& state, bool saveFirst)
{
    OpenWindow open(state);
    const int id = open.ok() && open.select_account_row(0) ? (settle(), oldest_open(open)) : -1;
    QAction* save = open.action("actionFileSave");
    if (id < 0 || save == nullptr || !select_transaction(open, id)) {
        ov_bench_finance_fail(state, "the window could not open the file");
        return;
    }
    QAction* edit = open.action("actionEdit");
    const char* const amounts[] = {"43.21", kNewAmount};
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        if (saveFirst) {
            save->trigger();
            settle();
            if (open.db().is_modified()) {
                ov_bench_finance_fail(state, "the file was not saved");
                return;
            }
        }
        const char* amount = amounts[runs % 2];
        DialogPress press(amount, false);
        if (!timed_press(state, total, press, edit, [&] {
                const Transaction* t = open.db().get_transaction(id);
                return t != nullptr && ov_money_to_text(t->get_amount()) == amount;
            })) {
            ov_bench_finance_fail(state, "the edit was not committed");
            return;
        }
        ++runs;
    }
    ov_bench_finance_report(state, total, runs, open.accounts());
}

void BM_WindowEdit(benchmark::State& state)
{
    bench_edit(state, false);
}

void BM_WindowEditAfterSave(benchmark::State& state)
{
    bench_edit(state, true);
}

// Delete on a transaction of the selected account, Yes pressed, until the window shows it gone;
// the transaction is made, committed and selected before, untimed.
void BM_WindowDelete(benchmark::State& state)
{
    OpenWindow open(state);
    if (!open.ok() || !open.select_account_row(0)) {
        ov_bench_finance_fail(state, "the window could not open the file");
        return;
    }
    settle();
    FinanceDB& db = open.db();
    QAction* remove = open.action("actionDelete");
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        Transaction* t = nullptr;
        if (ov_err_is_error(db.create_transaction(t, Transaction::Expense))) {
            ov_bench_finance_fail(state, "the transaction could not be made");
            return;
        }
        t->set_from_account(db.get_account_at(0)->get_id());
        t->set_amount(1);
        const int id = t->get_id();
        if (ov_err_is_error(db.commit("New Expense")) || ov_err_is_error(open.window().refresh()) ||
            (settle(), !select_transaction(open, id))) {
            ov_bench_finance_fail(state, "the transaction could not be committed");
            return;
        }
        DialogPress press;
        if (!timed_press(state, total, press, remove,
                         [&] { return db.get_transaction(id) == nullptr; })) {
            ov_bench_finance_fail(state, "the transaction was not deleted");
            return;
        }
        ++runs;
    }
    ov_bench_finance_report(state, total, runs, open.accounts());
}

// In the main window, Clear on the newest listed transaction of the selected account, then
// Un-Clear, by turns, until the list shows its new state.
void BM_WindowClear(benchmark::State& state)
{
    OpenWindow open(state);
    QTreeWidget* list = open.list("transactionList");
    int id = -1;
    if (open.ok() && open.select_account_row(0)) {
        settle();
        for (int row = list->topLevelItemCount() - 1; row >= 0 && id < 0; --row) {
            const int listed = list->topLevelItem(row)->data(0, Qt::UserRole).toInt();
            const Transaction* t = open.db().get_transaction(listed);
            if (t != nullptr && t->is_account_new(open.db().get_account_at(0)->get_id()))
                id = listed;
        }
    }
    if (id < 0 || !select_transaction(open, id)) {
        ov_bench_finance_fail(state, "no open transaction to clear");
        return;
    }
    QAction* clear = open.action("actionClear");
    QAction* unclear = open.action("actionUnClear");
    bool clearing = false;
    run_steps(
        state, open,
        [&] {
            clearing = !clearing;
            return select_transaction(open, id);
        },
        [&] {
            (clearing ? clear : unclear)->trigger();
            const Transaction* t = open.db().get_transaction(id);
            return t != nullptr &&
                   t->is_account_cleared(open.db().get_account_at(0)->get_id()) == clearing;
        });
}

// Undo or Redo of a committed new transaction until the window shows it gone or back; the other
// command restores the state, untimed.
void bench_undo_redo(benchmark::State& state, bool undo)
{
    OpenWindow open(state);
    if (!open.ok() || !open.select_account_row(0)) {
        ov_bench_finance_fail(state, "the window could not open the file");
        return;
    }
    Transaction* t = nullptr;
    FinanceDB& db = open.db();
    if (ov_err_is_error(db.create_transaction(t, Transaction::Expense))) {
        ov_bench_finance_fail(state, "the transaction could not be made");
        return;
    }
    t->set_from_account(db.get_account_at(0)->get_id());
    t->set_amount(1);
    if (ov_err_is_error(db.commit("New Expense")) || ov_err_is_error(open.window().refresh())) {
        ov_bench_finance_fail(state, "the transaction could not be committed");
        return;
    }
    settle();
    QAction* undoAction = open.action("actionUndo");
    QAction* redoAction = open.action("actionRedo");
    const int committed = db.get_transaction_count();
    run_steps(
        state, open,
        [&] {
            // The state before the step: the transaction committed for Undo, undone for Redo.
            const int before = undo ? committed : committed - 1;
            if (db.get_transaction_count() != before)
                (undo ? redoAction : undoAction)->trigger();
            settle();
            return db.get_transaction_count() == before;
        },
        [&] {
            (undo ? undoAction : redoAction)->trigger();
            return db.get_transaction_count() == (undo ? committed - 1 : committed);
        });
    if (undo)
        redoAction->trigger();
}

void BM_WindowUndo(benchmark::State& state)
{
    bench_undo_redo(state, true);
}

void BM_WindowRedo(benchmark::State& state)
{
    bench_undo_redo(state, false);
}

// A click on the Summary tab with its breakdown chosen until the table and the graph are drawn.
// Untimed before it: an amount changed by a cent and committed, as a booking does, so that the
// summary has something to show anew, and the Transactions tab shown again.
void bench_summary_tab(benchmark::State& state, const char* breakdown)
{
    OpenWindow open(state);
    auto* tabs = open.child<QTabWidget>("tabWidget");
    auto* combo = open.child<QComboBox>("breakdownCombo");
    if (tabs == nullptr || combo == nullptr) {
        ov_bench_finance_fail(state, "the window has no summary tab");
        return;
    }
    combo->setCurrentText(QString::fromLatin1(breakdown));
    constexpr double kCent = 0.01;
    double change = kCent;
    run_steps(
        state, open,
        [&] {
            FinanceDB& db = open.db();
            Transaction* t = db.get_transaction_at(0);
            change = -change;
            if (t == nullptr || ov_err_is_error(t->set_amount(t->get_amount() + change)) ||
                ov_err_is_error(db.commit("Edit Transaction")))
                return false;
            tabs->setCurrentIndex(kTransactionsTab);
            const bool refreshed = !ov_err_is_error(open.window().refresh());
            settle();
            return refreshed;
        },
        [&] {
            tabs->setCurrentIndex(kSummaryTab);
            return tabs->currentIndex() == kSummaryTab;
        });
}

void BM_WindowSummaryDaily(benchmark::State& state)
{
    bench_summary_tab(state, "Daily");
}

void BM_WindowSummaryMonthly(benchmark::State& state)
{
    bench_summary_tab(state, "Monthly by month");
}

// Records when the status bar first paints a message.
class MessageDrawn : public QObject
{
public:
    MessageDrawn(QStatusBar* bar, QString text) : m_bar(bar), m_text(std::move(text))
    {
        bar->installEventFilter(this);
    }
    ~MessageDrawn() override { m_bar->removeEventFilter(this); }
    MessageDrawn(const MessageDrawn&) = delete;
    MessageDrawn& operator=(const MessageDrawn&) = delete;

    bool seen() const { return m_seen; }
    Clock::time_point when() const { return m_when; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && m_bar->currentMessage() == m_text) {
            m_seen = true;
            m_when = Clock::now();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QStatusBar* m_bar;
    QString m_text;
    bool m_seen = false;
    Clock::time_point m_when;
};

// Ctrl+S after a committed change until the events it left are done; "Saving..." must be drawn
// first, then "Saved" (saved_drawn_ms: when it was).
void BM_WindowSave(benchmark::State& state)
{
    OpenWindow open(state);
    FinanceDB& db = open.db();
    QAction* save = open.action("actionFileSave");
    double total = 0;
    double savingTotal = 0;
    double savedTotal = 0;
    int runs = 0;
    if (!open.ok() || save == nullptr) {
        ov_bench_finance_fail(state, "the window could not open the file");
        return;
    }
    for (auto _ : state) {
        Account* account = nullptr;
        if (ov_err_is_error(db.create_account(account))) {
            ov_bench_finance_fail(state, "the change could not be made");
            return;
        }
        account->set_name("Saved " + std::to_string(runs));
        if (ov_err_is_error(db.commit("New Account")) || ov_err_is_error(open.window().refresh())) {
            ov_bench_finance_fail(state, "the change could not be committed");
            return;
        }
        settle();
        MessageDrawn saving(open.window().statusBar(), QStringLiteral("Saving..."));
        MessageDrawn saved(open.window().statusBar(), QStringLiteral("Saved"));
        const Clock::time_point start = Clock::now();
        save->trigger();
        settle();
        const double ms = ms_since(start);
        if (!saving.seen() || !saved.seen() || db.is_modified() ||
            open.window().statusBar()->currentMessage() != QLatin1String("Saved")) {
            ov_bench_finance_fail(state, "the save was not shown");
            return;
        }
        total += ms;
        savingTotal += std::chrono::duration<double, std::milli>(saving.when() - start).count();
        savedTotal += std::chrono::duration<double, std::milli>(saved.when() - start).count();
        state.SetIterationTime(ms / 1000);
        ++runs;
    }
    ov_bench_finance_report(state, total, runs, open.accounts());
    state.counters["saving_drawn_ms"] = runs > 0 ? savingTotal / runs : 0;
    state.counters["saved_drawn_ms"] = runs > 0 ? savedTotal / runs : 0;
}

// The Statement command on the selected account until its window shows both lists; the
// statement window is closed again, and deleted, before the next one, untimed.
void BM_StatementOpen(benchmark::State& state)
{
    OpenWindow open(state);
    QAction* statement = open.action("actionStatement");
    run_steps(
        state, open,
        [&] {
            auto* shown = open.window().findChild<BalanceQt*>();
            if (shown != nullptr && shown->isVisible())
                shown->close();
            settle();
            return open.select_account_row(0);
        },
        [&] {
            statement->trigger();
            auto* shown = open.window().findChild<BalanceQt*>();
            return shown != nullptr && shown->isVisible();
        });
}

// In the statement window, Clear on the newest open transaction, then Un-Clear, by turns, until
// both windows show it moved.
void BM_StatementClear(benchmark::State& state)
{
    OpenWindow open(state);
    if (!open.ok() || !open.select_account_row(0)) {
        ov_bench_finance_fail(state, "the window could not open the file");
        return;
    }
    open.action("actionStatement")->trigger();
    settle();
    BalanceQt* statement = open.window().findChild<BalanceQt*>();
    if (statement == nullptr) {
        ov_bench_finance_fail(state, "no statement window");
        return;
    }
    auto* pending = own_child<QTreeWidget>(*statement, "transactionList");
    auto* cleared = own_child<QTreeWidget>(*statement, "clearedList");
    QAction* clear = own_child<QAction>(*statement, "actionClear");
    QAction* unclear = own_child<QAction>(*statement, "actionUnClear");
    bool clearing = false;
    run_steps(
        state, open,
        [&] {
            clearing = !clearing;
            QTreeWidget* from = clearing ? pending : cleared;
            // The last row is a transaction in either order: the carried-over row is first or
            // last, so a row next to the end is taken when it is last.
            for (int row = from->topLevelItemCount() - 1; row >= 0; --row) {
                QTreeWidgetItem* item = from->topLevelItem(row);
                if (item->data(0, Qt::UserRole).toInt() >= 0) {
                    from->setCurrentItem(item);
                    settle();
                    return true;
                }
            }
            return false;
        },
        [&] {
            (clearing ? clear : unclear)->trigger();
            return true;
        });
    statement->close();
}

} // namespace

std::optional<int> ov_bench_finance_start_child(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], kStartFlag) != 0)
        return std::nullopt;
    const Clock::time_point start = Clock::now();
    char* programArgs[] = {argv[0], argv[2], nullptr};
    int programArgc = 2;
    // The application object is destroyed before the toolkit's, which it refers to.
    OvQtApp qtApp(programArgc, programArgs);
    AppFinance app(programArgc, programArgs, &qtApp);
    end_when_drawn(start);
    // Returns only when the start failed; the drawn window ends the process.
    ov_finance_run(app);
    return EXIT_FAILURE;
}

void ov_bench_register_finance_windows()
{
    // The windows and dialogs keep their geometry and columns in a settings store of the run.
    QStandardPaths::setTestModeEnabled(true);
    auto* param = new OvParam(0, nullptr, "bench_Finance", "1.0", "", "", "", "", "", "");
    const OvParamValueGroup group("", "Run the program", "");
    OvParamCmdLine cmdLine;
    cmdLine.add_value_group(group);
    param->set_cmd_line(cmdLine);
    OvParamFile user(copies_dir().path().toStdString() + "/user.cfg", true);
    user.add_value_group(group);
    param->add_file(user);
    OvParam::replace_instance(param);
    param->process(nullptr);
    ov_bench_finance_register(
        {
            {"WindowOpen", BM_WindowOpen},
            {"WindowStart", BM_WindowStart},
            {"WindowSelectAccount", BM_WindowSelectAccount},
            {"WindowSelectOtherAccount", BM_WindowSelectOtherAccount},
            {"WindowNewTransaction", BM_WindowNewTransaction},
            {"WindowExpenseWords", BM_WindowExpenseWords},
            {"WindowEdit", BM_WindowEdit},
            {"WindowEditAfterSave", BM_WindowEditAfterSave},
            {"WindowDelete", BM_WindowDelete},
            {"WindowClear", BM_WindowClear},
            {"WindowUndo", BM_WindowUndo},
            {"WindowRedo", BM_WindowRedo},
            {"WindowSummaryDaily", BM_WindowSummaryDaily},
            {"WindowSummaryMonthly", BM_WindowSummaryMonthly},
            {"WindowSave", BM_WindowSave},
            {"StatementOpen", BM_StatementOpen},
            {"StatementClear", BM_StatementClear},
        },
        true);
}

} // namespace Orvalin

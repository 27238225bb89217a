#include "ovtestdiskstep.h"
#include "ovtestfaults.h"
#include "ovtestfinancefile.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace Orvalin {

namespace {

constexpr int kOwner = 3; // the window that edits

using Texts = std::vector<std::string>;

bool ends_with(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int transaction_id(const FinanceDB& db, const std::string& description)
{
    for (int i = 0; i < db.get_transaction_count(); ++i)
        if (db.get_transaction_at(i)->get_description() == description)
            return db.get_transaction_at(i)->get_id();
    return OvDBObject::kNoId;
}

// A user's session on the file, as the windows make its changes: transactions added, edited,
// cleared and deleted, an account added, undo of an added and of an edited record, a save
// between them. Each step commits under its own label.
class FinanceKill : public FinanceFilesFixture
{
protected:
    // An action on the open file; none for the open itself.
    struct Action {
        const char* what;
        std::function<int(FinanceDB&)> act;
    };

    void SetUp() override
    {
        FinanceFilesFixture::SetUp();
        ASSERT_TRUE(m_kills.isValid());
        m_seed = path("seed.ovf");
        ASSERT_NO_FATAL_FAILURE(make_finance_file(m_seed));
    }

    int add(FinanceDB& db, char type, double amount, const char* first, const char* second,
            const std::string& description)
    {
        const auto id_of = [&db, type](const char* name, bool firstSide) {
            const bool account = type == Transaction::AccountTransfer ||
                                 (type != Transaction::BudgetTransfer && firstSide);
            return account ? db.find_account_id(name) : db.find_budget_id(name);
        };
        if (!add_transaction(type, amount, id_of(first, true), id_of(second, false),
                             date(2013, 3, 12, 8), description, "Kiosk", &db))
            return OvErrC_Error;
        return db.commit("New Transaction");
    }

    static int edit(FinanceDB& db, const std::string& description,
                    const std::function<void(Transaction&, FinanceDB&)>& change)
    {
        const int id = transaction_id(db, description);
        int rc = db.begin_edit(id, kOwner);
        if (ov_err_is_error(rc))
            return rc;
        change(*db.get_transaction(id), db);
        return db.commit_edit(id, "Edit Transaction");
    }

    static int remove(FinanceDB& db, const std::string& description)
    {
        return db.delete_object(transaction_id(db, description), "Delete Transaction");
    }

    std::vector<Action> session()
    {
        return {
            {"open", nullptr},
            {"add coffee",
             [this](FinanceDB& db) { return add(db, 'E', 3.2, "Bank", "Food", "Coffee"); }},
            {"add refund",
             [this](FinanceDB& db) { return add(db, 'I', 45, "Bank", "Food", "Refund"); }},
            {"edit lunch",
             [](FinanceDB& db) {
                 return edit(db, "Lunch", [](Transaction& t, FinanceDB& in) {
                     t.set_amount(13.5);
                     t.set_description("Lunch out");
                     t.set_state(in.find_budget_id("Food"), Transaction::Cleared, false);
                 });
             }},
            {"delete shift", [](FinanceDB& db) { return remove(db, "Shift"); }},
            {"add transfer",
             [this](FinanceDB& db) { return add(db, 'A', 100, "Bank", "Card", "Top up"); }},
            {"undo add transfer", [](FinanceDB& db) { return db.undo(); }},
            {"save", [](FinanceDB& db) { return db.save(); }},
            {"add account",
             [](FinanceDB& db) {
                 Account* account = nullptr;
                 if (ov_err_is_error(db.create_account(account)))
                     return ov_err_pass(OV_HERE, nullptr);
                 account->set_name("Savings");
                 return db.commit("New Account");
             }},
            {"edit refund",
             [](FinanceDB& db) {
                 return edit(db, "Refund", [](Transaction& t, FinanceDB&) { t.set_amount(50); });
             }},
            {"undo edit refund", [](FinanceDB& db) { return db.undo(); }},
            {"delete coffee", [](FinanceDB& db) { return remove(db, "Coffee"); }},
        };
    }

    // The first count actions in a child killed at the point, its database never closed.
    static bool kill_child(const OvTestKillPoint& point, const std::vector<Action>& actions,
                           size_t count, const std::string& file)
    {
        return ov_test_kill_child_at(point, [&] {
            // Never deleted: the kill finds it open.
            auto* db = new FinanceDB;
            if (!run(actions, count, *db, file))
                ::_exit(1);
        });
    }

    // A copy of the seed file in a directory of its own.
    std::string fresh_file(const std::string& dirName) const
    {
        const std::string dir = m_kills.path().toStdString() + "/" + dirName;
        QDir().mkpath(QString::fromStdString(dir));
        const std::string file = dir + "/a.ovf";
        ov_test_write_file(file, ov_test_read_file(m_seed));
        return file;
    }

    // The first count actions of the session on the file; false at the first that fails.
    static bool run(const std::vector<Action>& actions, size_t count, FinanceDB& db,
                    const std::string& file, std::vector<size_t>* stepsBefore = nullptr,
                    const OvTestDiskStepRecorder* recorder = nullptr,
                    std::vector<Texts>* states = nullptr)
    {
        for (size_t i = 0; i < count; ++i) {
            if (stepsBefore)
                stepsBefore->push_back(recorder->steps().size());
            const int rc = actions[i].act ? actions[i].act(db) : ov_test_open_as_program(db, file);
            if (ov_err_is_error(rc))
                return false;
            if (states)
                states->push_back(ov_test_live_texts(db));
        }
        return true;
    }

    // What the file holds after a kill: it opens for writing, with one of the states the kill
    // may leave; a change made then survives a second kill, and nothing else comes with it; it
    // saves and reopens as saved. Answers the first fault found, with what it told.
    std::string recover(const std::string& file, const std::set<Texts>& allowed, std::string& told)
    {
        m_echo.str("");
        const auto fault = [&](const char* kind) {
            told = m_echo.str();
            return std::string(kind);
        };
        Texts after;
        {
            FinanceDB db;
            if (ov_err_is_error(ov_test_open_as_program(db, file)))
                return fault("the file does not open for writing");
            const Texts recovered = ov_test_live_texts(db);
            if (allowed.count(recovered) == 0) {
                m_echo << describe(recovered) << "\nand not one of:";
                for (const Texts& state : allowed)
                    m_echo << "\n" << describe(state);
                return fault("the records are not those before or after the step killed");
            }
            if (ov_err_is_error(add(db, 'E', 7, "Bank", "Food", "After the kill")))
                return fault("a change after the recovery fails");
            after = ov_test_live_texts(db);
            // Dropped without closing, as a second crash leaves it.
        }
        {
            FinanceDB db;
            if (ov_err_is_error(ov_test_open_as_program(db, file)))
                return fault("the file does not open after a second kill");
            if (ov_test_live_texts(db) != after) {
                m_echo << describe(ov_test_live_texts(db)) << "\nand not:\n" << describe(after);
                return fault("after a second kill the change made since the first is lost or "
                             "not alone");
            }
            if (ov_err_is_error(db.save()) || ov_err_is_error(db.close()))
                return fault("the recovered file does not save");
        }
        FinanceDB db;
        if (ov_err_is_error(ov_test_open_as_program(db, file)))
            return fault("the saved file does not open");
        if (ov_test_live_texts(db) != after)
            return fault("the saved file holds other records");
        if (ov_err_is_error(db.close()))
            return fault("the saved file does not close");
        return std::string();
    }

    // One line per record: what a reader of a failure needs to tell states apart.
    static std::string describe(const Texts& texts)
    {
        std::string lines;
        for (const std::string& text : texts) {
            const size_t first = text.find('\n');
            const size_t second = text.find('\n', first + 1);
            const size_t id = text.find("+I!");
            lines +=
                "  " + text.substr(1, first - 1) + " " + text.substr(first + 1, second - first - 1);
            if (id != std::string::npos)
                lines += " id " + text.substr(id + 3, text.find('\n', id) - id - 3);
            lines += "\n";
        }
        return lines;
    }

    std::string m_seed;
    QTemporaryDir m_kills{ov_test_memory_dir_template()};
};

// Where a kill is tried: before each disk step but a sync (a kill leaves what was written, synced
// or not), and inside each append to the journal (half of it, all but its line end).
struct KillCase {
    std::string what;
    OvTestKillPoint point;
    size_t actions; // run by the child
    size_t action;  // in progress at the kill
};

std::vector<KillCase> kill_cases(const std::vector<OvTestDiskStep>& steps,
                                 const std::vector<size_t>& stepsBefore, size_t actions)
{
    std::vector<KillCase> cases;
    for (size_t k = 0; k < steps.size(); ++k) {
        const OvTestDiskStep& step = steps[k];
        const size_t action =
            std::upper_bound(stepsBefore.begin(), stepsBefore.end(), k) - stepsBefore.begin() - 1;
        const std::string what = "step " + std::to_string(k + 1) + " (" +
                                 ov_test_disk_step_name(step.step) + " " +
                                 QDir(QString::fromStdString(step.path)).dirName().toStdString() +
                                 ") of action " + std::to_string(action);
        if (step.step != OvDiskStep::Sync)
            cases.push_back({what, {k + 1, 0}, actions, action});
        if (step.step != OvDiskStep::Write || !ends_with(step.path, OvDB_PartialSuffix))
            continue;
        for (const size_t written : std::set<size_t>{step.size / 2, step.size - 1})
            if (written > 0 && written < step.size)
                cases.push_back({what + ", " + std::to_string(written) + " of " +
                                     std::to_string(step.size) + " bytes written",
                                 {k + 1, written},
                                 actions,
                                 action});
    }
    return cases;
}

TEST_F(FinanceKill, KillAtEveryDiskStepKeepsEveryCommittedChangeAndNoUndoneOne)
{
    const std::vector<Action> actions = session();
    // The reference run: its disk steps, where each action began, the state after each.
    std::vector<OvTestDiskStep> steps;
    std::vector<size_t> stepsBefore;
    std::vector<Texts> states;
    {
        const std::string file = fresh_file("reference");
        FinanceDB db;
        OvTestDiskStepRecorder recorder;
        ASSERT_TRUE(run(actions, actions.size(), db, file, &stepsBefore, &recorder, &states))
            << m_echo.str();
        steps = recorder.steps();
    }
    ASSERT_GT(steps.size(), actions.size());

    OvTestFaults faults;
    int n = 0;
    const std::vector<KillCase> cases = kill_cases(steps, stepsBefore, actions.size());
    RecordProperty("kills", static_cast<int>(cases.size()));
    for (const KillCase& c : cases) {
        const std::string what = c.what + ": " + actions[c.action].what;
        const std::string file = fresh_file("kill" + std::to_string(++n));
        ASSERT_TRUE(kill_child(c.point, actions, c.actions, file)) << what;
        std::set<Texts> allowed = {states[c.action]};
        if (c.action > 0)
            allowed.insert(states[c.action - 1]);
        std::string told;
        const std::string fault = recover(file, allowed, told);
        if (!fault.empty())
            faults.add(fault, what, told);
    }
    faults.report();
}

// A kill once the whole session is done, and one after the open, also as it leaves the lock
// when it falls inside the lock's own write: empty, or cut short.
TEST_F(FinanceKill, KillBetweenStepsLeavesTheFileAsTheLastStepDid)
{
    const std::vector<Action> actions = session();
    std::vector<Texts> states;
    {
        FinanceDB db;
        ASSERT_TRUE(
            run(actions, actions.size(), db, fresh_file("reference"), nullptr, nullptr, &states))
            << m_echo.str();
    }
    enum class Lock { AsLeft, Empty, Half };
    struct Case {
        const char* what;
        size_t actions;
        Lock lock;
    };
    const Case cases[] = {
        {"after the whole session", actions.size(), Lock::AsLeft},
        {"after the open", 1, Lock::AsLeft},
        {"after the open, lock left empty", 1, Lock::Empty},
        {"after the open, lock cut short", 1, Lock::Half},
    };
    OvTestFaults faults;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = fresh_file("between" + std::to_string(++n));
        ASSERT_TRUE(kill_child({}, actions, c.actions, file));
        const std::string lock = file + OvDB_LockSuffix;
        const std::string held = ov_test_read_file(lock);
        ASSERT_FALSE(held.empty());
        if (c.lock == Lock::Empty)
            ov_test_write_file(lock, std::string());
        if (c.lock == Lock::Half)
            ov_test_write_file(lock, held.substr(0, held.size() / 2));
        std::string told;
        const std::string fault = recover(file, {states[c.actions - 1]}, told);
        if (!fault.empty())
            faults.add(fault, c.what, told);
    }
    faults.report();
}

} // namespace

} // namespace Orvalin

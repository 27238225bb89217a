/*
 * Checks how a transaction's four sides, an account and a budget at both the from and the to end,
 * keep a state and a clear time, and what follows for editing, deleting, moving and sorting; text
 * matching and state names are covered too. Transactions come from setters, often through
 * expense(), or from entries handed to read(), which sets up combinations of sides and states
 * directly. Time comes from one shared clock that at() moves, so a test sets it before the step
 * whose time it checks. In the entries a state is a number: 0 is New, 10 Cleared and 20 Locked.
 */
#include "ovtestfinance.h"
#include "transaction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <vector>

namespace Orvalin {
namespace {

// set_state() and get_state() take an id without saying whether it is an account's or a budget's,
// so the four ids all differ. With a shared number, a change meant for one side could reach
// another.
constexpr int kAccount = 3;
constexpr int kOtherAccount = 4;
constexpr int kBudget = 8;
constexpr int kOtherBudget = 9;
constexpr int kHour = 3600;

class TransactionState : public FinanceFixture
{
protected:
    // An expense from kAccount, charged to kBudget.
    static Transaction expense()
    {
        Transaction t(Transaction::Expense);
        t.set_from_account(kAccount);
        t.set_from_budget(kBudget);
        return t;
    }

    // now, moved on by that many seconds from the fixture's fixed now.
    static OvDate at(int seconds)
    {
        // Counts from kFixedNow and not from the current setting, so calls do not add up and a
        // later call can move the clock back. The clock stays where it was put until it is set
        // again.
        set_now(kFixedNow + seconds);
        return OvDate::now();
    }

    // A date's stored form.
    static std::string stored(const OvDate& date)
    {
        std::ostringstream out;
        out << date;
        return out.str();
    }

    // A transaction read from the given entries.
    static Transaction read(const std::string& body)
    {
        // Entries left out keep the value a new transaction has. Every entry in body must bring
        // its own line end, or the closing brace added here would join the last value instead of
        // standing on its own line.
        Transaction t;
        EXPECT_EQ(t.read_from_string("{Transaction\n" + body + "}\n"), OvErrC_ok);
        return t;
    }
};

// The clear time depends on the state a side comes from as well as the one it gets. Clearing at 0,
// going back to New at 1800 and clearing at 3600 leaves 0, as the first time is kept; clearing at
// 0 and again at 3600 with nothing between leaves 3600.
TEST_F(TransactionState, SetStateMovesASideThroughItsStatesWithItsClearTime)
{
    struct Step {
        // Measured from the fixed now, not from the step before: steps of kHour / 2 and kHour end
        // at 3600 seconds, not at 5400.
        int secondsLater;
        int state;
        bool force;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int state;
        int clearedAt; // seconds after the fixed now; -1 for never cleared
    };
    const Case kCases[] = {
        {"clearing records now", {{0, Transaction::Cleared, true}}, Transaction::Cleared, 0},
        {"un-clearing keeps the clear time",
         {{0, Transaction::Cleared, true}, {kHour, Transaction::New, false}},
         Transaction::New,
         0},
        {"clearing again an hour later keeps the first clear time",
         {{0, Transaction::Cleared, true},
          {kHour / 2, Transaction::New, false},
          {kHour, Transaction::Cleared, true}},
         Transaction::Cleared,
         0},
        {"clearing a cleared side moves its clear time to now",
         {{0, Transaction::Cleared, true}, {kHour, Transaction::Cleared, true}},
         Transaction::Cleared,
         kHour},
        {"locking keeps the clear time",
         {{0, Transaction::Cleared, true}, {kHour, Transaction::Locked, false}},
         Transaction::Locked,
         0},
        {"a locked side ignores an unforced change",
         {{0, Transaction::Cleared, true},
          {10, Transaction::Locked, false},
          {kHour, Transaction::New, false}},
         Transaction::Locked,
         0},
        {"a forced locked side clears without a new clear time",
         {{0, Transaction::Cleared, true},
          {10, Transaction::Locked, false},
          {kHour, Transaction::Cleared, true}},
         Transaction::Cleared,
         0},
        {"a new side locks without a clear time",
         {{0, Transaction::Locked, false}},
         Transaction::Locked,
         -1},
        {"any other state is kept without a clear time", {{0, 5, false}}, 5, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Worked out before the transaction is made, because at() moves the clock; each step below
        // then sets the clock for itself. The maximum date is what a side that was never cleared
        // answers.
        const OvDate clearedAt = c.clearedAt >= 0 ? at(c.clearedAt) : OvDate::max_date();
        Transaction t = expense();
        for (const Step& step : c.steps) {
            at(step.secondsLater);
            // The stamp must rise with each step, also where a locked side ignores the change. It
            // cannot follow the clock alone: in the case expecting kHour the expense is made with
            // the clock at 3600, its first step comes at 0, and the stamp must still be greater.
            const OvUpdateStamp before = t.get_last_update();
            EXPECT_EQ(t.set_state(kAccount, step.state, step.force), OvErrC_ok);
            EXPECT_GT(t.get_last_update(), before);
        }
        EXPECT_EQ(t.get_state(kAccount), c.state);
        EXPECT_EQ(t.get_clear_time(kAccount), clearedAt);
        // The budget side is another id.
        EXPECT_EQ(t.get_state(kBudget), Transaction::New);
        EXPECT_TRUE(t.get_clear_time(kBudget).is_max());
    }
}

TEST_F(TransactionState, SetStateForAnIdNoSideHoldsOnlyStamps)
{
    // An expense leaves its to sides unused, and those hold -1. Passing -1 must not reach them, or
    // the text would show a cleared side that belongs to no account or budget.
    for (int id : {kOtherAccount, -1}) {
        SCOPED_TRACE(id);
        Transaction t = expense();
        const std::string before = ov_test_text(t);
        const OvUpdateStamp stamp = t.get_last_update();
        EXPECT_EQ(t.set_state(id, Transaction::Cleared, true), OvErrC_ok);
        EXPECT_GT(t.get_last_update(), stamp);
        // The stamp has risen by now, so this also needs the stamp to stay out of the text.
        EXPECT_EQ(ov_test_text(t), before);
    }
}

TEST_F(TransactionState, NoIdIsHeldByTheUnusedSides)
{
    // Without from entries the from sides hold -1. The methods below are given that same -1 and
    // must answer as for an id nobody holds, not match the unused sides by plain comparison.
    const Transaction income = read("!ta!4\n!tb!9\n");
    EXPECT_EQ(income.get_from_account(), -1);
    EXPECT_FALSE(income.is_account_new(-1));
    EXPECT_FALSE(income.is_budget_new(-1));
    EXPECT_TRUE(income.get_clear_time(-1).is_max());
    Transaction moved(income);
    // Were -1 treated as an id here, the move would give the income a from account it never had.
    moved.move_account(-1, kAccount);
    moved.move_budget(-1, kBudget);
    EXPECT_EQ(moved.get_from_account(), -1);
    EXPECT_EQ(moved.get_from_budget(), -1);
}

TEST_F(TransactionState, ATransferWithinOneAccountConcernsBothSides)
{
    Transaction t(Transaction::AccountTransfer);
    t.set_from_account(kAccount);
    t.set_to_account(kAccount);
    // One call with one id has to clear both sides. The two edit checks below show it, since each
    // looks at its own side.
    t.set_state(kAccount, Transaction::Cleared, true);
    EXPECT_FALSE(t.can_edit_from_account());
    EXPECT_FALSE(t.can_edit_to_account());
    EXPECT_TRUE(t.is_account_cleared(kAccount));
    EXPECT_FALSE(t.is_account_new(kAccount));

    // Sides in different states: the from side answers.
    const Transaction mixed = read("!fa!3\n!ta!3\n!fs!10\n!ts!20\n");
    EXPECT_EQ(mixed.get_state(kAccount), Transaction::Cleared);
    EXPECT_TRUE(mixed.is_account_cleared(kAccount));
    EXPECT_FALSE(mixed.is_account_new(kAccount));
}

TEST_F(TransactionState, NewAndClearedTestsLookAtTheirOwnKindOfSide)
{
    // set_state() finds a side by its id alone, while the is_account and is_budget tests look at
    // one kind of side. An account id asked about as a budget therefore answers false although its
    // side is new, and clearing the budget leaves the account side new.
    Transaction t = expense();
    EXPECT_TRUE(t.is_account_new(kAccount));
    EXPECT_FALSE(t.is_account_cleared(kAccount));
    EXPECT_FALSE(t.is_account_new(kBudget));
    EXPECT_TRUE(t.is_budget_new(kBudget));
    EXPECT_FALSE(t.is_budget_new(kAccount));
    t.set_state(kBudget, Transaction::Cleared, true);
    EXPECT_TRUE(t.is_budget_cleared(kBudget));
    EXPECT_FALSE(t.is_budget_new(kBudget));
    EXPECT_TRUE(t.is_account_new(kAccount));
}

// The from side is looked at first, and if it holds the old id its state decides: a cleared from
// side ends the move even where a new to side holds the same id. A move that finds nothing to
// change still returns ok but leaves the stamp alone, unlike set_state(), which stamps in any
// case.
TEST_F(TransactionState, MovingTakesTheFirstNewSideHoldingTheOldId)
{
    struct Case {
        const char* what;
        const char* sides; // the side entries, F, T, FS and TS standing for the kind's tags
        int newFrom;
        int newTo;
        bool stamped;
    };
    // The old id is 3, the new one 5.
    const Case kCases[] = {
        {"a new from side moves", "!F!3\n!T!4\n", 5, 4, true},
        {"a cleared from side stops the move", "!F!3\n!T!3\n!FS!10\n", 3, 3, false},
        {"a new to side moves", "!F!4\n!T!3\n", 4, 5, true},
        {"a locked to side stays", "!F!4\n!T!3\n!TS!20\n", 4, 3, false},
        {"nothing holds the old id", "!F!4\n!T!6\n", 4, 6, false},
    };
    struct Kind {
        const char* name;
        // The order must match the placeholders array below: from id, to id, from state, to state.
        const char* tags[4];
        std::function<int(Transaction&, int, int)> move;
        std::function<int(const Transaction&)> from;
        std::function<int(const Transaction&)> to;
    };
    const Kind kKinds[] = {
        {"account",
         {"fa", "ta", "fs", "ts"},
         [](Transaction& t, int o, int n) { return t.move_account(o, n); },
         [](const Transaction& t) { return t.get_from_account(); },
         [](const Transaction& t) { return t.get_to_account(); }},
        {"budget",
         {"fb", "tb", "fc", "tc"},
         [](Transaction& t, int o, int n) { return t.move_budget(o, n); },
         [](const Transaction& t) { return t.get_from_budget(); },
         [](const Transaction& t) { return t.get_to_budget(); }},
    };
    for (const Kind& kind : kKinds) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
            std::string body = c.sides;
            const char* placeholders[] = {"!F!", "!T!", "!FS!", "!TS!"};
            // Each placeholder is searched for with both its marks, so "!F!" does not match
            // "!FS!", and one the case does not use is skipped. For budgets the entries "!F!3",
            // "!T!3" and "!FS!10" turn into "!fb!3", "!tb!3" and "!fc!10".
            for (int i = 0; i < 4; ++i) {
                const size_t pos = body.find(placeholders[i]);
                if (pos != std::string::npos)
                    body.replace(pos, std::string(placeholders[i]).size(),
                                 std::string("!") + kind.tags[i] + "!");
            }
            Transaction t = read(body);
            const OvUpdateStamp before = t.get_last_update();
            EXPECT_EQ(kind.move(t, 3, 5), OvErrC_ok);
            EXPECT_EQ(kind.from(t), c.newFrom);
            EXPECT_EQ(kind.to(t), c.newTo);
            EXPECT_EQ(t.get_last_update() > before, c.stamped);
        }
    }
}

TEST_F(TransactionState, MovingToTheSameIdStillStamps)
{
    // The side is new and holds the old id, so the move counts as made and stamps, although the
    // value stays the same.
    Transaction t = expense();
    const OvUpdateStamp before = t.get_last_update();
    t.move_account(kAccount, kAccount);
    EXPECT_GT(t.get_last_update(), before);
    EXPECT_EQ(t.get_from_account(), kAccount);
}

// The account sides alone decide; budget sides may be cleared or locked and the transaction can
// still be deleted. A locked account side gives the same message as a cleared one.
TEST_F(TransactionState, DeletingIsRefusedOnceAnAccountSideIsNotNew)
{
    struct Case {
        const char* what;
        const char* states;
        bool allowed;
    };
    const Case kCases[] = {
        {"all new", "", true},
        {"a locked budget side does not keep it", "!fc!20\n!tc!10\n", true},
        {"a cleared from account", "!fs!10\n", false},
        {"a locked to account", "!ts!20\n", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Transaction t = read(std::string("!fa!3\n!ta!4\n!fb!8\n!tb!9\n") + c.states);
        // Starts with a text in it to show that can_delete() empties the reason when it allows the
        // deletion, so an old reason does not linger.
        std::string reason = "left over";
        EXPECT_EQ(t.can_delete(reason), c.allowed);
        EXPECT_EQ(reason, c.allowed ? "" : "You cannot delete a transaction that is cleared.");
    }
}

// The time and the amount need all four sides to be New, each id needs just its own side to be
// New, and the description and organisation stay editable in every case. With "!fs!10" the from
// account, the time and the amount are closed while the other three ids stay open.
TEST_F(TransactionState, FieldsAreEditableWhileTheirSidesAreNew)
{
    struct Case {
        const char* states;
        bool time;
        bool fromAccount;
        bool toAccount;
        bool fromBudget;
        bool toBudget;
    };
    const Case kCases[] = {
        {"", true, true, true, true, true},           {"!fs!10\n", false, false, true, true, true},
        {"!ts!20\n", false, true, false, true, true}, {"!fc!10\n", false, true, true, false, true},
        {"!tc!20\n", false, true, true, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.states);
        // An income: the from sides are unused, and still answer by their state.
        const Transaction t = read(std::string("!ta!4\n!tb!9\n!ty!73\n") + c.states);
        EXPECT_TRUE(t.can_edit_description());
        EXPECT_TRUE(t.can_edit_organisation());
        EXPECT_EQ(t.can_edit_time(), c.time);
        EXPECT_EQ(t.can_edit_amount(), c.time);
        EXPECT_EQ(t.can_edit_from_account(), c.fromAccount);
        EXPECT_EQ(t.can_edit_to_account(), c.toAccount);
        EXPECT_EQ(t.can_edit_from_budget(), c.fromBudget);
        EXPECT_EQ(t.can_edit_to_budget(), c.toBudget);
    }
}

TEST_F(TransactionState, TextMatchesTextsAmountOrDate)
{
    Transaction dated = expense();
    dated.set_description("Grocery Store");
    dated.set_organisation("Market");
    dated.set_amount(12.5);
    // Month and day count from 0 here, so 11 and 24 mean the 25th of December.
    dated.set_time(date(2013, 11, 24, 7, 5)); // Wed 25-Dec-2013
    Transaction undated = expense();
    undated.set_description("Rent");

    struct Case {
        const char* text;
        bool dated;
        bool undated;
    };
    // A match may be part of a word and ignores case: "ren" finds "Rent" and "MARKET" finds
    // "Market". An amount of 12.5 is found as 12.5 and as 12.50, but not as 12.51. The empty text
    // matches both transactions.
    const Case kCases[] = {
        {"", true, true},      {"grocery", true, false}, {"MARKET", true, false},
        {"12.5", true, false}, {"12.50", true, false},   {"12.51", false, false},
        {"dec", true, false},  {"jan", false, false},    {"ren", false, true},
        {"0", true, false}, // only in the date: an amount of 0 is never matched
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dated.matches_text(c.text), c.dated);
        EXPECT_EQ(undated.matches_text(c.text), c.undated);
    }
}

TEST_F(TransactionState, StateNamesAreExact)
{
    struct NameCase {
        int state;
        const char* name;
    };
    // A number that is none of the three states gives an empty name, whether it lies between them
    // or outside.
    const NameCase kNames[] = {{0, "New"}, {10, "Cleared"}, {20, "Locked"},
                               {5, ""},    {-10, ""},       {30, ""}};
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(Transaction::state_to_name(c.state), c.name);
    }
    struct StateCase {
        const char* name;
        int state;
    };
    // Case counts, and a name that is not known falls back to 0, which is New. State 5 therefore
    // does not survive a trip through its name: it becomes the empty text and then 0.
    const StateCase kStates[] = {{"Cleared", 10}, {"Locked", 20}, {"New", 0},
                                 {"cleared", 0},  {"LOCKED", 0},  {"", 0}};
    for (const StateCase& c : kStates) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Transaction::name_to_state(c.name), c.state);
    }
}

TEST_F(TransactionState, TimeOrderKeepsEqualTimesInTheirOrder)
{
    std::vector<Transaction> all(4);
    all[0].set_time(date(2013, 3, 1));
    all[1].set_time(date(2013, 1, 1));
    all[2].set_time(date(2013, 3, 1)); // equal to the first
    OvDate zoned = date(2013, 1, 1);
    zoned.set_zone(3600); // the same instant shown elsewhere: equal too
    all[3].set_time(zoned);
    // Sorting pointers lets transactions with equal times be told apart by address. The vector is
    // not resized after this, so the pointers stay valid.
    std::vector<const Transaction*> sorted;
    for (const Transaction& t : all)
        sorted.push_back(&t);
    // stable_sort keeps the order of two elements when the comparison is false both ways, so
    // earlier_time() has to be strict: equal times must not count as earlier.
    std::stable_sort(sorted.begin(), sorted.end(), &Transaction::earlier_time);
    const std::vector<const Transaction*> expected = {&all[1], &all[3], &all[0], &all[2]};
    EXPECT_EQ(sorted, expected);
}

TEST_F(TransactionState, ClearTimeOrderSortsByTheSideHoldingTheId)
{
    // Both times are read up front to serve as entry values later. This leaves the clock an hour
    // on, so each clearing below sets it again first.
    const OvDate early = at(0);
    const OvDate late = at(kHour);
    std::vector<Transaction> all;
    // 0: cleared late; 1: never cleared; 2: not holding the id; 3: cleared early;
    // 4: on both sides, the to side (early) wins over the from side (late); 5: equal to 3.
    Transaction t = expense();
    at(kHour);
    t.set_state(kAccount, Transaction::Cleared, true);
    all.push_back(t);
    all.push_back(expense());
    Transaction other(Transaction::Income);
    other.set_to_account(kOtherAccount);
    other.set_to_budget(kOtherBudget);
    all.push_back(other);
    at(0);
    t = expense();
    t.set_state(kAccount, Transaction::Cleared, true);
    all.push_back(t);
    all.push_back(read("!fa!3\n!ta!3\n!fs!10\n!ts!10\n!fromTime!" + stored(late) + "\n!toTime!" +
                       stored(early) + "\n"));
    all.push_back(all[3]);
    // get_clear_time() answers with the from side's late time, while the order below goes by the
    // to side's early one. The two look at the sides in a different order, so one cannot stand in
    // for the other.
    ASSERT_EQ(all[4].get_clear_time(kAccount), late); // the first side holding the id

    // Filled once the vector is complete, because a push_back() can move the elements and leave
    // earlier pointers dangling.
    std::vector<const Transaction*> sorted;
    for (const Transaction& each : all)
        sorted.push_back(&each);
    std::stable_sort(sorted.begin(), sorted.end(), Transaction::EarlierClearTime(kAccount));
    // The transaction that does not hold the id comes first, then the early ones in their old
    // order 3, 4, 5, then the late 0. The never cleared 1 is last, since its clear time is the
    // maximum date.
    const std::vector<const Transaction*> expected = {&all[2], &all[3], &all[4],
                                                      &all[5], &all[0], &all[1]};
    EXPECT_EQ(sorted, expected);
}

TEST_F(TransactionState, WithNoIdTheClearTimeOrderKeepsEveryOrder)
{
    at(0);
    Transaction cleared = expense();
    cleared.set_state(kAccount, Transaction::Cleared, true);
    // The unused to-account side carries a clear time: it still holds no id.
    const Transaction unused =
        read("!fa!4\n!fb!8\n!tb!9\n!toTime!" + stored(date(2000, 0, 1)) + "\n");
    const std::vector<const Transaction*> all = {&cleared, &unused, &cleared};
    // Tried on all nine pairs, an element against itself included. If -1 were matched with the
    // unused to-account sides, the transaction carrying a clear time in 2000 would sort before the
    // other, whose side has the maximum date, and that pair would answer true.
    const Transaction::EarlierClearTime order(-1);
    for (const Transaction* a : all)
        for (const Transaction* b : all)
            EXPECT_FALSE(order(a, b));
}

} // namespace
} // namespace Orvalin

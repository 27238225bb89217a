/*
 * Checks the cache that evaluates value expressions and remembers one pair of expression and
 * result per index. evaluate answers from the pair while the expression at that index is
 * unchanged, and otherwise evaluates and replaces it. An expression that fails yields its own text
 * as the result. As the cache shows its pairs through its dump, several tests compare that text
 * after a series of calls on one cache.
 */
#include "ovdbscriptcache.h"
#include "ovtestscriptbudget.h"

#include <gtest/gtest.h>

#include <sstream>

namespace Orvalin {

namespace {

constexpr int kShortBudgetMs = 300; // long enough to tell a run from a remembered answer

std::string dump_of(const OvDBScriptCache& cache)
{
    std::ostringstream out;
    out << cache;
    return out.str();
}

} // namespace

TEST(ScriptCache, EmptyExpressionReachesItsIndexWithoutEvaluating)
{
    OvDBScriptCache cache;
    // Asking for index 3 of an empty cache fills it up to that index, so the dump shows four empty
    // pairs, 0 to 3.
    EXPECT_EQ(cache.evaluate("", 3), "");
    EXPECT_EQ(dump_of(cache), "OvDBScriptCache\n cache[0]:  = \n cache[1]:  = \n"
                              " cache[2]:  = \n cache[3]:  = \n");
}

TEST(ScriptCache, EachIndexRemembersItsOwnExpression)
{
    struct Case {
        const char* expression;
        int index;
        const char* result;
    };
    // The cases share one cache, so their order matters: index 0 holds 1+2, then 1+3, and ends
    // with 1/2, which is what the dump shows. An expression works with or without its $=( ) mark.
    const Case kCases[] = {
        {"1+2", 0, "3"},
        {"1+2", 0, "3"},
        {"1+3", 0, "4"},
        {"1+2", 1, "3"},
        {"$=(2*3)", 2, "6"},
        {"$=('a'+'b')", 2, "ab"},
        {"$=(1/2)", 0, "0.5"},
        {"$=('\xE2\x82\xAC' + 'x')", 1,
         "\xE2\x82\xAC"
         "x"},
    };
    OvDBScriptCache cache;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.expression) + " at " + std::to_string(c.index));
        EXPECT_EQ(cache.evaluate(c.expression, c.index), c.result);
    }
    EXPECT_EQ(dump_of(cache), "OvDBScriptCache\n cache[0]: $=(1/2) = 0.5\n"
                              " cache[1]: $=('\xE2\x82\xAC' + 'x') = \xE2\x82\xAC"
                              "x\n"
                              " cache[2]: $=('a'+'b') = ab\n");
}

TEST(ScriptCache, UnchangedExpressionIsNotEvaluatedAgain)
{
    OvDBScriptCache cache;
    const std::string first = cache.evaluate("$=(Math.random())", 0);
    EXPECT_EQ(cache.evaluate("$=(Math.random())", 0), first);
    // Math.random() stays below 1, so the changed expression gives at least 1 and cannot equal the
    // first answer by chance.
    EXPECT_NE(cache.evaluate("$=(Math.random() + 1)", 0), first);
}

TEST(ScriptCache, FailingExpressionYieldsItsOwnText)
{
    OvDBScriptCache cache;
    // A missing bracket, an unknown name and a thrown value all end alike, with the mark still in
    // the answer.
    EXPECT_EQ(cache.evaluate("$=(1+2", 0), "$=(1+2");
    EXPECT_EQ(cache.evaluate("$=(noSuchName)", 0), "$=(noSuchName)");
    EXPECT_EQ(cache.evaluate("$=((function(){ throw 'x'; })())", 0),
              "$=((function(){ throw 'x'; })())");
}

// A value expression comes from a file as a script does: the toolkit's output and collector
// functions are not there, under their names or on the global object.
TEST(ScriptCache, ToolkitGlobalsAreUndefinedInAnExpression)
{
    for (const char* name : {"print", "gc", "version"}) {
        SCOPED_TRACE(name);
        OvDBScriptCache cache;
        // typeof does not throw for an unknown name, so an absent function reads as "undefined"
        // both by name and as a property of the global object.
        const std::string expression =
            std::string("$=(typeof ") + name + " + ' ' + typeof this." + name + ")";
        EXPECT_EQ(cache.evaluate(expression, 0), "undefined undefined");
    }
}

TEST(ScriptCache, OneFailingExpressionLeavesTheOthers)
{
    OvDBScriptCache cache;
    EXPECT_EQ(cache.evaluate("$=(1+1)", 0), "2");
    EXPECT_EQ(cache.evaluate("$=(missing * 2)", 1), "$=(missing * 2)");
    EXPECT_EQ(cache.evaluate("$=('x' + 'y')", 2), "xy");
    EXPECT_EQ(dump_of(cache), "OvDBScriptCache\n cache[0]: $=(1+1) = 2\n"
                              " cache[1]: $=(missing * 2) = $=(missing * 2)\n"
                              " cache[2]: $=('x' + 'y') = xy\n");
}

TEST(ScriptCache, RunawayExpressionIsStoppedAndNotRunAgain)
{
    OvShortScriptBudget budget(kShortBudgetMs);
    const std::string runaway = "$=((function(){ while (true) {} })())";
    OvDBScriptCache cache;
    // The failure is remembered by the expression's text and not just by its index: the same text
    // is asked for again at index 2 below and must not run.
    EXPECT_EQ(cache.evaluate(runaway, 0), runaway);
    EXPECT_EQ(cache.evaluate("$=(5)", 1), "5");

    // Running it again would read the budget's clock until the budget is spent; the cache
    // answers without running it.
    const int readings = budget.readings();
    EXPECT_EQ(cache.evaluate(runaway, 2), runaway);
    EXPECT_LT(budget.readings() - readings, kShortBudgetMs / OvShortScriptBudget::kStepMs);
    EXPECT_EQ(cache.evaluate("$=(6)", 3), "6");
}

TEST(ScriptCache, EqualWhenPairsAreEqual)
{
    OvDBScriptCache a;
    a.evaluate("1+1", 0);
    a.evaluate("'q'", 1);
    OvDBScriptCache b;
    b.evaluate("1+1", 0);
    b.evaluate("'q'", 1);
    EXPECT_TRUE(a == b);

    OvDBScriptCache copy(a);
    EXPECT_TRUE(copy == a);
    // An empty expression still adds a third pair, which is enough to make the copy unequal.
    copy.evaluate("", 2);
    EXPECT_FALSE(copy == a);

    OvDBScriptCache assigned;
    assigned = copy;
    EXPECT_TRUE(assigned == copy);
    const OvDBScriptCache& self = assigned;
    // Assigning a cache to itself must leave its pairs as they were.
    assigned = self;
    EXPECT_TRUE(assigned == copy);

    assigned.clear();
    EXPECT_TRUE(assigned == OvDBScriptCache());
}

} // namespace Orvalin

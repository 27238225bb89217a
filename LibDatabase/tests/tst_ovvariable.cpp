/*
 * Checks a variable of an object: its value, its cached and filled-in flags, its script memo, and
 * the declaration record it can share with the object type. A variable starts with a record of its
 * own and joins another through share_spec_data; from then on it sees changes made to the
 * declaration, while a write to declaration data through the variable first gives it a private
 * copy. Value operations leave the shared record alone. The tests follow these rules through
 * copying, evaluation, writing and reading, and destruction of either holder.
 */
#include "ovdbscriptcache.h"
#include "ovtesterror.h"
#include "ovtesttext.h"
#include "ovvariable.h"

#include <gtest/gtest.h>

#include <sstream>

namespace Orvalin {

namespace {

// The declaration of an object type and two objects' variables bound to it.
struct BoundPair {
    // After tag and definition the flags are derived, prompt, system value and auto, so this
    // declaration is derived only.
    OvVarSpec declaration{"Total", "$=(1+1)", true, false, false, false};
    OvVariable first{"Total", "", false};
    OvVariable second{"Total", "", false};

    BoundPair()
    {
        first.share_spec_data(declaration);
        second.share_spec_data(declaration);
    }

    // Call this after writing through first: it checks that neither the declaration nor second saw
    // the write, and that second is still bound to the declaration.
    void expect_declaration_intact() const
    {
        EXPECT_EQ("Total", declaration.get_tag());
        EXPECT_EQ("$=(1+1)", declaration.get_spec());
        EXPECT_TRUE(declaration.is_derived());
        EXPECT_FALSE(declaration.is_prompt());
        EXPECT_EQ("$=(1+1)", second.get_spec());
        EXPECT_TRUE(second.is_derived());
        EXPECT_TRUE(second.shares_spec_data(declaration));
    }
};

using VariableErrors = OvErrorFixture;

} // namespace

TEST(Variable, NewVariableIsCachedAndACopyIsNot)
{
    const OvVariable made("Name", "Bob", true);
    EXPECT_EQ("Name", made.get_tag());
    EXPECT_EQ("", made.get_spec());
    EXPECT_EQ("Bob", made.get_value());
    EXPECT_TRUE(made.is_cached());
    EXPECT_TRUE(made.is_initialised());
    EXPECT_FALSE(made.is_derived() || made.is_prompt() || made.is_auto() || made.is_sys_value() ||
                 made.is_private());

    const OvVariable copy(made);
    EXPECT_FALSE(copy.is_cached());
    EXPECT_EQ("Bob", copy.get_value());
    EXPECT_TRUE(copy.is_initialised());
    // Equality ignores the cached flag, as the two differ in it here.
    EXPECT_TRUE(copy == made);
    EXPECT_FALSE(copy.shares_spec_data(made));
}

TEST(Variable, AssignmentKeepsTheTargetsCachedFlag)
{
    const OvVariable source("A", "1", false);
    OvVariable uncached(source);
    uncached = source;
    EXPECT_FALSE(uncached.is_cached());

    OvVariable cached("B", "2", true);
    OvVariable notCached(cached);
    // The source is a copy and so not cached, but the target stays cached: assignment brings over
    // the contents and leaves this flag as it was.
    cached = notCached;
    EXPECT_TRUE(cached.is_cached());
    EXPECT_TRUE(cached == notCached);
}

TEST(Variable, StateFollowsEachOperation)
{
    // Each row gives the flags and the filled-in state at the start, then what apply_spec_value
    // leaves behind and whether mark_initialised reports a change.
    struct Case {
        const char* name;
        bool derived, prompt, sysValue;
        bool filledIn;
        const char* valueAfterApply;
        bool filledInAfterApply;
        bool marked;
    };
    const Case kCases[] = {
        {"initial value, filled in", false, false, false, true, "user", true, false},
        {"initial value, not filled in", false, false, false, false, "def", false, false},
        {"derived, filled in", true, false, false, true, "def", false, false},
        {"prompt", false, true, false, false, "def", false, true},
        {"system value", false, false, true, true, "user", true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OvVariable v("T", "user", c.filledIn);
        v.set_spec("def");
        v.set_derived(c.derived);
        v.set_prompt(c.prompt);
        v.set_sys_value(c.sysValue);
        // A filled-in initial value or system value survives this call. Otherwise the definition
        // replaces the value: the derived row goes from "user" to "def" and loses its filled-in
        // state.
        v.apply_spec_value();
        EXPECT_EQ(c.valueAfterApply, v.get_value());
        EXPECT_EQ(c.filledInAfterApply, v.is_initialised());
        EXPECT_TRUE(v.is_cached());
        // Only the prompt row is marked here; a plain value that was not filled in stays that way.
        EXPECT_EQ(c.marked, v.mark_initialised());
        EXPECT_EQ(c.marked || c.filledInAfterApply, v.is_initialised());

        v.reset_derived();
        // Derived and system values are emptied and no longer cached, so they have to be obtained
        // again. The prompt row keeps "def" and stays cached.
        const bool forgets = c.derived || c.sysValue;
        EXPECT_EQ(forgets ? "" : c.valueAfterApply, v.get_value());
        EXPECT_EQ(!forgets, v.is_cached());
    }
}

TEST(Variable, DerivedPromptFromAFileIsNotMarkedFilledIn)
{
    OvVarSpec stored;
    // The setters never leave both flags on, but reading a block takes them as stored, which is
    // the way to reach this combination. Derived then decides, and the variable cannot be marked
    // as filled in.
    ASSERT_EQ(OvErrC_ok,
              stored.read_from_string("{OvVarSpec\n!t!X\n!d!1\n!p!1\n}\n")); // both flags stored
    OvVariable v("X", "", false);
    v.share_spec_data(stored);
    ASSERT_TRUE(v.is_derived() && v.is_prompt());
    EXPECT_FALSE(v.mark_initialised());
    EXPECT_FALSE(v.is_initialised());
}

TEST(Variable, SetValueFillsInAndCaches)
{
    OvVariable v("T", "", false);
    // With false, clear drops the value and its state but keeps the declaration, which is why the
    // tag is still there.
    v.clear(false);
    EXPECT_FALSE(v.is_cached());
    EXPECT_EQ("T", v.get_tag());
    // The second argument sets only the filled-in state; the value counts as cached either way.
    v.set_value("7", false);
    EXPECT_TRUE(v.is_cached());
    EXPECT_FALSE(v.is_initialised());
    v.set_value("8", true);
    EXPECT_EQ("8", v.get_value());
    EXPECT_TRUE(v.is_initialised());
}

TEST(Variable, EvaluatesEmbeddedExpressionsThroughItsOwnCache)
{
    OvVariable v("Sum", "", false);
    // The temporary declaration dies at the end of this statement, but its record lives on because
    // v now holds it too.
    v.share_spec_data(OvVarSpec("Sum", "$=(2*21)", true, false, false, false));
    v.apply_spec_value();
    // Applying the definition copies its text unevaluated; the caller evaluates it and stores the
    // result, here "42", with set_value.
    EXPECT_EQ("$=(2*21)", v.get_value());
    const std::string result = v.get_script_cache()->evaluate(v.get_value(), 0);
    EXPECT_EQ("42", result);
    v.set_value(result, true);

    // The memo travels with copies and counts in comparisons, but is never written.
    const OvVariable copy(v);
    EXPECT_TRUE(copy == v);
    OvVariable fresh("Sum", "42", true);
    fresh.share_spec_data(v);
    // Value, filled-in flag and declaration all match, so the empty memo of fresh is what makes
    // them unequal.
    EXPECT_FALSE(fresh == v);
    OvVariable noMemo(v);
    noMemo.get_script_cache()->clear();
    EXPECT_EQ(ov_test_text_of(noMemo), ov_test_text_of(v));

    v.clear(false);
    EXPECT_EQ("", v.get_value());
    EXPECT_FALSE(v.is_initialised());
    fresh.clear(false);
    // v had memoised an evaluation and fresh had not, so equal caches show that clear empties the
    // memo too.
    EXPECT_TRUE(*v.get_script_cache() == *fresh.get_script_cache());
}

TEST(Variable, BlockRoundTripRestoresValueFlagAndDeclaration)
{
    OvVariable v("Acc:Cash", "line one\nline two", true);
    v.set_spec("$<Other>");
    v.set_auto(true);
    v.set_sys_value(true);
    v.set_private(true);
    // Fills the memo so that the comparison further down can show it is not restored from the
    // text.
    v.get_script_cache()->evaluate("$=(1)", 0);

    OvObject* read = nullptr;
    ASSERT_EQ(OvErrC_ok, OvObject::create_from_string(ov_test_text_of(v), &read));
    // The object made from the text belongs to the caller; the owner deletes it even when a later
    // assertion ends the test early.
    std::unique_ptr<OvObject> owner(read);
    const OvVariable* back = dynamic_cast<const OvVariable*>(read);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ("line one\nline two", back->get_value());
    EXPECT_TRUE(back->is_initialised());
    EXPECT_TRUE(back->is_cached());
    EXPECT_EQ("Acc:Cash", back->get_tag());
    EXPECT_EQ("$<Other>", back->get_spec());
    EXPECT_TRUE(back->is_auto() && back->is_sys_value() && back->is_private());
    EXPECT_FALSE(back->is_derived() || back->is_prompt());
    // Only the script memo differs: a variable read back starts with an empty one.
    EXPECT_FALSE(*back == v);
    v.get_script_cache()->clear();
    EXPECT_TRUE(*back == v);
}

TEST(Variable, OwnEntriesTakeThePrefixAndDeclarationEntriesVS)
{
    OvVariable v("T", "val", true);
    std::ostringstream out;
    ASSERT_EQ(OvErrC_ok, v.serialise(nullptr, &out, "P"));
    // The given prefix P applies to the value and the filled-in flag only. Declaration entries use
    // VS whatever the prefix, which keeps the two groups apart. The first VS+p is the prompt flag
    // and the last one the private flag; the cached flag is not written.
    EXPECT_EQ("!P+v!val\n!P+i!1\n!VS+t!T\n!VS+s!\n!VS+d!0\n!VS+p!0\n!VS+a!0\n!VS+y!0\n!VS+p!0\n",
              out.str());
}

TEST_F(VariableErrors, CreateRefusesAnotherClass)
{
    return_on_all();
    // OvVarSpec is the base class of OvVariable, so the source is related but still no variable,
    // and the cast inside create fails. The output pointer must stay null.
    const OvVarSpec notAVariable("X");
    OvObject* made = nullptr;
    EXPECT_TRUE(ov_err_is_error(OvVariable::create(&made, &notAVariable)));
    EXPECT_EQ(nullptr, made);
    EXPECT_NE(std::string::npos, m_echo.str().find("Dynamic cast to OvVariable failed."));
}

TEST(Variable, DumpShowsStateCacheAndDeclaration)
{
    const OvVariable v("T", "7", true);
    std::ostringstream out;
    v.dump(out, 0);
    // A find result of 0 means the dump begins with this text; what follows the tag line is left
    // open.
    EXPECT_EQ(0u, out.str().find("OvVariable\n"
                                 " value:         7\n"
                                 " isCached:      1\n"
                                 " isInitialised: 1\n"
                                 " scriptCache\n"
                                 "    OvDBScriptCache\n"
                                 " Base Class\n"
                                 "    OvVarSpec\n"
                                 "     tag:            T\n"));
}

// Writes through one object's variable never reach the declaration shared by the type.
TEST(VariableSharing, DeclarationChangesReachEveryBoundVariable)
{
    BoundPair pair;
    // The declaration is a plain OvVarSpec and writes into the shared record in place, so both
    // variables see the change without being bound again.
    pair.declaration.set_spec("$=(2+2)");
    pair.declaration.set_private(true);
    EXPECT_EQ("$=(2+2)", pair.first.get_spec());
    EXPECT_EQ("$=(2+2)", pair.second.get_spec());
    EXPECT_TRUE(pair.first.is_private() && pair.second.is_private());
}

TEST(VariableSharing, WritesThroughAVariableTakeAPrivateCopy)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, as none of the lambdas captures anything.
        void (*write)(OvVariable&);
    };
    const Case kCases[] = {
        {"setter", [](OvVariable& v) { v.set_spec("mine"); }},
        {"flag setter", [](OvVariable& v) { v.set_prompt(true); }},
        {"tag", [](OvVariable& v) { EXPECT_EQ(OvErrC_ok, v.set_tag("Mine")); }},
        {"append", [](OvVariable& v) { v.append_spec("more"); }},
        {"assignment", [](OvVariable& v) { v = OvVariable("Mine", "x", true); }},
        {"clearing", [](OvVariable& v) { v.clear(true); }},
        {"reading a block",
         [](OvVariable& v) {
             // Reading replaces declaration data as well, so it has to detach from the shared
             // record before the entries are stored.
             EXPECT_EQ(OvErrC_ok, v.read_from_string(
                                      "{OvVariable\n!v!1\n!VS+t!Mine\n!VS+s!mine\n!VS+d!0\n}\n"));
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new pair, because the write ends the sharing.
        BoundPair pair;
        c.write(pair.first);
        EXPECT_FALSE(pair.first.shares_spec_data(pair.declaration));
        pair.expect_declaration_intact();
        // Binding again follows the declaration once more.
        pair.first.share_spec_data(pair.declaration);
        EXPECT_EQ("$=(1+1)", pair.first.get_spec());
    }
}

TEST(VariableSharing, ValuesAndStateNeverTouchTheDeclaration)
{
    BoundPair pair;
    pair.first.set_value("2", true);
    pair.first.apply_spec_value();
    pair.first.mark_initialised();
    pair.first.reset_derived();
    // Passing true here would clear the declaration data as well and so end the sharing.
    pair.first.clear(false);
    EXPECT_TRUE(pair.first.shares_spec_data(pair.declaration));
    pair.expect_declaration_intact();
}

TEST(VariableSharing, AVariableAloneWritesItsOwnRecord)
{
    OvVariable v("T", "", false);
    v.set_prompt(true);
    OvVariable follower("F", "", false);
    follower.share_spec_data(v);
    // Sharing with itself must not release the record it is holding, and binding to v again must
    // change nothing.
    follower.share_spec_data(follower);
    follower.share_spec_data(v);
    EXPECT_TRUE(follower.is_prompt());
    // The tag is part of the shared record, so the follower's own "F" is gone.
    EXPECT_EQ("T", follower.get_tag());
}

TEST(VariableSharing, DestroyingEitherHolderLeavesTheOtherIntact)
{
    auto declaration = std::make_unique<OvVarSpec>("D", "def");
    OvVariable v("D", "", false);
    v.share_spec_data(*declaration);
    // The record belongs to its holders together, so the variable can still read it after the
    // declaration is destroyed.
    declaration.reset();
    EXPECT_EQ("def", v.get_spec());

    OvVarSpec kept("K", "def");
    {
        OvVariable gone("K", "", false);
        gone.share_spec_data(kept);
    }
    EXPECT_EQ("def", kept.get_spec());
}

} // namespace Orvalin

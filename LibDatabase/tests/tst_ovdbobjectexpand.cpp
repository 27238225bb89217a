/*
 * Checks how texts are expanded: $<name> references give way to variable values and $=(...)
 * expressions to their results. The tests go from parsing one reference, through substitution in a
 * text, to variables whose own values are computed that way. Names are looked up in an object and
 * then its parent, and a reference that cannot be resolved stays in the text and turns the answer
 * into OvErrC_okNotFinished. Fixed bounds end references that would otherwise expand for ever.
 */
#include "ovdbobject.h"
#include "ovdbscriptcache.h"
#include "ovobjectspec.h"
#include "ovtestdbrecord.h"
#include "ovtesterror.h"
#include "ovvariable.h"
#include "ovvarspec.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvalin {

namespace {

// These must agree with the limits that substitute_variables applies, because expected results
// below are computed from them.
constexpr size_t kMaxTextLength = 1 << 20; // the bound on one substituted text
constexpr int kMaxSteps = 10000;           // the bound on one substitution's references
constexpr int kMaxExpressions = 100;       // the bound on one substitution's expressions

// The flag is set through the returned pointer, which refers to the variable the object holds.
// Later writes through that pointer are therefore seen by lookups.
OvVariable* add_auto(OvDBObject& object, const std::string& tag, const std::string& value)
{
    OvVariable* variable = object.add_variable(ov_test_variable(tag, value, true));
    variable->set_auto(true);
    return variable;
}

std::string repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

// An object whose Name is Smith, under a parent whose Rate is 12 and Town Leeds.
class DBObjectExpand : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        m_parent.add_variable(ov_test_variable("Rate", "12", true));
        m_parent.add_variable(ov_test_variable("Town", "Leeds", true));
        // The counter sits on the parent, so a test that asks m_object for it also exercises the
        // climb to the parent.
        m_counter = add_auto(m_parent, "Counter", "0009");
        m_object.set_parent(&m_parent, "T", "", nullptr);
        m_object.add_variable(ov_test_variable("Name", "Smith", true));
        // A variable named like a modifier checks that $<%u> is read as a name when nothing
        // follows the modifier.
        m_object.add_variable(ov_test_variable("%u", "pct", true));
        m_object.add_variable(ov_test_variable("Alias", "$<Name>", true));
        // Pending exists but is uninitialised, so a reference to it stays unresolved just like one
        // to a missing name.
        m_object.add_variable(ov_test_variable("Pending", "", false));
    }

    // Declared before m_object so that it is destroyed after it, since m_object refers to it as
    // its parent.
    OvDBObject m_parent;
    OvDBObject m_object;
    OvVariable* m_counter = nullptr;
};

TEST(DBObjectEmbedded, ReferencesAreParsedWithTheirModifiers)
{
    struct Case {
        const char* text;
        int pos;
        const char* name;
        char modifier;
        int levels;
        int end;
    };
    // The end is the index of the last character consumed, not the one after it: "$<Name>" ends at
    // 6, its closing bracket. An unclosed reference runs to the end of the text, so "$<%u%lX" also
    // ends at 6, on the X. Modifiers and ^ may come in either order, the last modifier wins, and a
    // blank stands for none.
    const Case cases[] = {
        {"$<Name>", 0, "Name", ' ', 0, 6},
        {"ab$<%u^^Tag:x>z", 2, "Tag:x", 'u', 2, 13},
        {"$<^%uName>", 0, "Name", 'u', 1, 9},
        {"$<%u%lX", 0, "X", 'l', 0, 6},
        {"$<%u>", 0, "%u", ' ', 0, 4},
        {"$<%>", 0, "%", ' ', 0, 3},
        {"$<", 0, "", ' ', 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The outputs start with junk so that a parser that left one untouched would fail.
        std::string name = "stale";
        char modifier = 'x';
        int levels = 7;
        EXPECT_EQ(OvDBObject::parse_embedded_variable(c.text, c.pos, name, modifier, levels),
                  c.end);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(modifier, c.modifier);
        EXPECT_EQ(levels, c.levels);
        std::string plain;
        EXPECT_EQ(OvDBObject::embedded_variable_end(c.text, c.pos, plain), c.end);
        EXPECT_EQ(plain, c.name);
    }
    // The search starts at the given position, so starting at 1 skips the reference at 0 and finds
    // the one at 4. When there is none, the answer is the text's length.
    EXPECT_EQ(OvDBObject::find_embedded_variable("ab$<x>", 0), 2);
    EXPECT_EQ(OvDBObject::find_embedded_variable("$<a>$<b>", 1), 4);
    EXPECT_EQ(OvDBObject::find_embedded_variable("ab", 0), 2);
    EXPECT_EQ(OvDBObject::find_embedded_variable("", 0), 0);
}

TEST_F(DBObjectExpand, TextsAreExpanded)
{
    struct Case {
        const char* text;
        const char* expanded;
        int answer;
    };
    // One ^ starts the lookup at the parent, so ^Name fails although Name exists on the object.
    // Expressions wait until every reference is resolved, which is why $=(1+1) stays beside
    // $<Missing>. Results are scanned again: '$=' + '(5)' yields $=(5), which then yields 5. A
    // failed or unclosed expression stays as text yet still counts as finished.
    const Case cases[] = {
        {"$<Name>", "Smith", OvErrC_okFinished},
        {"$<%uName>", "SMITH", OvErrC_okFinished},
        {"$<%lName>", "smith", OvErrC_okFinished},
        {"$<%xName>", "Smith", OvErrC_okFinished},
        {"$<%u%lName>", "smith", OvErrC_okFinished},
        {"$<^%uTown> and $<%u^Town>", "LEEDS and LEEDS", OvErrC_okFinished},
        {"$<Rate>", "12", OvErrC_okFinished},
        {"$<^Rate>", "12", OvErrC_okFinished},
        {"$<^Name>", "$<^Name>", OvErrC_okNotFinished},
        {"$<^^Rate>", "$<^^Rate>", OvErrC_okNotFinished},
        {"$<Missing> and $=(1+1)", "$<Missing> and $=(1+1)", OvErrC_okNotFinished},
        {"$<Pending>, $<Name>", "$<Pending>, Smith", OvErrC_okNotFinished},
        {"$<Name>$<", "Smith$<", OvErrC_okNotFinished},
        {"x $<Name", "x Smith", OvErrC_okFinished},
        {"$<%u>", "pct", OvErrC_okFinished},
        {"$<Alias>!", "Smith!", OvErrC_okFinished},
        {"Total $=(1+2) and $=((2*3)+1)", "Total 3 and 7", OvErrC_okFinished},
        {"$=($<Rate>*2)", "24", OvErrC_okFinished},
        {"$=('$=' + '(5)')", "5", OvErrC_okFinished},
        {"$=(1+", "$=(1+", OvErrC_okFinished},
        {"$=(nope()) then $=(2+2)", "$=(nope()) then 4", OvErrC_okFinished},
        {"no references", "no references", OvErrC_okFinished},
        {"", "", OvErrC_okFinished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(m_object.substitute_variables(text, false, nullptr), c.answer);
        EXPECT_EQ(text, c.expanded);
    }
    EXPECT_EQ(m_counter->get_value(), "0009");
}

TEST_F(DBObjectExpand, SelfReferenceEndsAtTheStepBound)
{
    m_object.add_variable(ov_test_variable("Y", "a$<Y>", true));
    std::string text = "$<Y>";
    EXPECT_EQ(m_object.substitute_variables(text, false, nullptr), OvErrC_okFinished);
    // Each step adds one a and puts the reference back, so 10000 steps leave 10000 letters and the
    // reference that was not followed.
    EXPECT_EQ(text, std::string(kMaxSteps, 'a') + "$<Y>");
}

TEST_F(DBObjectExpand, GrowingSelfReferenceStopsAtTheLengthBound)
{
    const std::string filler(300000, 'x');
    m_object.add_variable(ov_test_variable("Big", filler + "$<Big>", true));
    std::string text = "$<Big>";
    EXPECT_EQ(m_object.substitute_variables(text, false, nullptr), OvErrC_okFinished);
    EXPECT_LE(text.size(), kMaxTextLength);
    // Three fillers make 900000 characters, within the bound of 1048576; a fourth would make
    // 1200000, so the last reference is left standing.
    EXPECT_EQ(text, filler + filler + filler + "$<Big>");
}

TEST_F(DBObjectExpand, CycleOfValuesStillToComputeEnds)
{
    m_object.add_variable(ov_test_variable("X", "$<Y>", true));
    m_object.add_variable(ov_test_variable("Y", "$<X>", true));
    // A copy's variables hold no computed value yet, so each reference computes the other.
    OvDBObject copy(m_object);
    ASSERT_FALSE(copy.find_variable("X", false)->is_cached());
    std::string text = "$<X>";
    EXPECT_EQ(copy.substitute_variables(text, false, nullptr), OvErrC_okFinished);
    // Only the presence of some reference is checked, so the test does not depend on where the
    // cycle is cut.
    EXPECT_NE(text.find("$<"), std::string::npos);
    EXPECT_NE(copy.get_variable_text("Y", false, false).find("$<"), std::string::npos);
}

TEST_F(DBObjectExpand, FailedExpressionTakesOneEvaluationAndLaterOnesStillRun)
{
    OvDBScriptCache cache;
    std::string text = "$=(nope()) and $=(nope()) and $=(2+2)";
    EXPECT_EQ(m_object.substitute_variables(text, false, &cache), OvErrC_okFinished);
    EXPECT_EQ(text, "$=(nope()) and $=(nope()) and 4");

    // The cache built by hand holds the three evaluations numbered 0, 1 and 2. A match means that
    // each failed expression used one number and was not tried again.
    OvDBScriptCache expected;
    expected.evaluate("$=(nope())", 0);
    expected.evaluate("$=(nope())", 1);
    expected.evaluate("$=(2+2)", 2);
    EXPECT_TRUE(cache == expected);
}

TEST_F(DBObjectExpand, ExpressionsStopAtTheirBound)
{
    std::string text = repeat("$=(1)", kMaxExpressions + 5);
    EXPECT_EQ(m_object.substitute_variables(text, false, nullptr), OvErrC_okFinished);
    // Of the 105 expressions the first 100 become 1 and the last five stay as written.
    EXPECT_EQ(text, std::string(kMaxExpressions, '1') + repeat("$=(1)", 5));
}

TEST_F(DBObjectExpand, AutoVariablesCountUpToTheirWidth)
{
    struct Case {
        const char* value;
        bool increment;
        const char* next;
    };
    // The count keeps the width of the old value, padding with zeros: 0009 becomes 0010, and 7x is
    // read as 7 and becomes 08. It grows when the digits need it, as 99 does, and text without a
    // number counts from zero. The largest signed 64-bit value stays put instead of overflowing.
    const Case cases[] = {
        {"0009", true, "0010"},
        {"99", true, "100"},
        {"-05", true, "-04"},
        {"7x", true, "08"},
        {"abc", true, "001"},
        {"", true, "1"},
        {"9223372036854775807", true, "9223372036854775807"},
        {"0009", false, "0009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        m_counter->set_value(c.value, true);
        // Read after the value is set, so that only the count itself can move the stamp.
        const OvUpdateStamp before = m_parent.get_last_update();
        // The caller gets the value from before the count; the next one is left in the counter.
        EXPECT_EQ(m_object.get_variable_text("Counter", true, c.increment), c.value);
        EXPECT_EQ(m_counter->get_value(), c.next);
        EXPECT_TRUE(m_counter->is_initialised());
        // A count taken is stored, so the object that holds the counter is stamped.
        EXPECT_EQ(m_parent.get_last_update() > before, c.increment);
    }
    // With the second argument false the parent is not searched, so the reference comes back as
    // text.
    EXPECT_EQ(m_object.get_variable_text("Counter", false, true), "$<Counter>");
}

TEST_F(DBObjectExpand, OnlyAVariableComputedForTheFirstTimeCountsUp)
{
    OvObjectSpec spec("Numbered");
    spec.add_var_spec(new OvVarSpec("Number", "No. $<Counter>"));
    // The extra flag makes Preview show the next number without using it up: Number takes 0009 and
    // moves the counter to 0010, which Preview then only reads.
    spec.add_var_spec(new OvVarSpec("Preview", "$<Counter>", true));
    ASSERT_EQ(m_object.apply_object_spec(&spec), OvErrC_ok);
    EXPECT_EQ(m_object.find_variable("Number", false)->get_value(), "No. 0009");
    EXPECT_EQ(m_object.find_variable("Preview", false)->get_value(), "0010");
    EXPECT_EQ(m_counter->get_value(), "0010");

    // Updating again must neither renumber Number nor move the counter.
    ASSERT_EQ(m_object.update_variables(), OvErrC_ok);
    EXPECT_EQ(m_object.find_variable("Number", false)->get_value(), "No. 0009");
    EXPECT_EQ(m_counter->get_value(), "0010");
}

TEST_F(DBObjectExpand, EvaluatingFillsInOnlyWhenEverythingResolved)
{
    OvVariable* done = m_object.add_variable(ov_test_variable("Done", "$<Name> $=(1+1)", false));
    OvVariable* open = m_object.add_variable(ov_test_variable("Open", "$<Name> $<Pending>", false));
    EXPECT_EQ(m_object.evaluate_variable(done), OvErrC_okFinished);
    EXPECT_EQ(done->get_value(), "Smith 2");
    EXPECT_TRUE(done->is_initialised());
    EXPECT_EQ(m_object.evaluate_variable(open), OvErrC_okNotFinished);
    // The part that could be resolved is kept as the value, but the variable stays uninitialised.
    EXPECT_EQ(open->get_value(), "Smith $<Pending>");
    EXPECT_FALSE(open->is_initialised());
}

TEST_F(DBObjectExpand, PromptVariablesAreDeclaredForWhatIsMissing)
{
    const int before = m_object.get_variable_count(false);
    // Name and ^Town are found, a#b is not accepted as a name, and the unclosed New at the end
    // repeats an earlier one. That leaves New and Far, hence two more variables, both declared on
    // this object even though ^^Far points above it.
    EXPECT_EQ(m_object.add_prompt_variables("$<Name> $<%uNew> $<^Town> $<^^Far> $<a#b> $<New"),
              OvErrC_ok);
    EXPECT_EQ(m_object.get_variable_count(false), before + 2);
    for (const char* tag : {"New", "Far"}) {
        SCOPED_TRACE(tag);
        const OvVariable* variable = m_object.find_variable(tag, false);
        ASSERT_NE(variable, nullptr);
        EXPECT_TRUE(variable->is_prompt());
        EXPECT_FALSE(variable->is_initialised());
        EXPECT_EQ(variable->get_value(), "");
    }
    EXPECT_EQ(m_object.find_variable("a#b", false), nullptr);
    EXPECT_TRUE(m_object.get_trigger_update_vars());
}

} // namespace Orvalin

/*
 * Tests how a database object sets, copies, computes and validates its variables, both its own and
 * those it reaches through its parent. The fixture links a plain parent holding "Rate" to a child
 * holding "Name", and the child overrides the virtual hooks to record the calls it gets. The later
 * tests build a specification, apply it, which already computes the variables once, and call
 * update_variables for each further pass. The flag that says whether a variable is filled in
 * decides most outcomes, so the tests check it beside the value.
 */
#include "ovdbobject.h"
#include "ovobjectspec.h"
#include "ovtestdbrecord.h"
#include "ovtesterror.h"
#include "ovvariable.h"
#include "ovvarspec.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

namespace {

// A record that supplies system values, keeps one value of its own, refuses a value, and
// remembers what it was told.
class HookRecord : public OvDBObject
{
public:
    // The prefix tells a supplied value from a computed one: "Balance" gives "sys Balance", and
    // "Category" with "Food" gives "sys Category/Food".
    std::string get_sys_value(const std::string& name, const std::string& assoc) const override
    {
        return "sys " + name + (assoc.empty() ? "" : "/" + assoc);
    }
    using OvDBObject::get_sys_value;
    // Notes "Rate|=13" for a plain tag and "Category|Food=x" for an associative one, so a test can
    // see how the tag was split.
    void variable_changed(const std::string& name, const std::string& assoc,
                          const std::string& value) override
    {
        m_told.push_back(name + "|" + assoc + "=" + value);
    }
    using OvDBObject::variable_changed;
    bool has_own_value(const std::string& tag) const override { return m_own.count(tag) > 0; }
    // The override hides the other forms of this name, so the using declaration after it brings
    // them back. The tests call the form that takes a whole tag, which splits it and arrives here.
    bool validate_value(const std::string& name, const std::string& assoc, const std::string& value,
                        std::string& message) const override
    {
        // Noted before the decision, so a refused value is in the list as well.
        m_asked.push_back(name + "|" + assoc + "=" + value);
        if (value != m_refused)
            return true;
        message = "refused " + name;
        return false;
    }
    using OvDBObject::validate_value;

    std::vector<std::string> m_told;
    // Mutable because validate_value is const but has to record its calls.
    mutable std::vector<std::string> m_asked;
    std::set<std::string> m_own;
    // No test stores this text as a value, so everything is accepted until a test changes it.
    std::string m_refused = "never";
};

OvVarSpec* declaration(const std::string& tag, const std::string& text, bool derived = false,
                       bool prompt = false, bool sysValue = false, bool isAuto = false)
{
    return new OvVarSpec(tag, text, derived, prompt, sysValue, isAuto);
}

// Looks only in the object itself, so a parent's value cannot pass for its own. The fallback text
// is static because a reference to it is returned.
const std::string& value_of(const OvDBObject& object, const std::string& tag)
{
    static const std::string missing = "<missing>";
    const OvVariable* variable = object.find_variable(tag, false);
    return variable ? variable->get_value() : missing;
}

// A missing variable also gives false, so a false result alone does not show that the variable
// exists.
bool initialised(const OvDBObject& object, const std::string& tag)
{
    const OvVariable* variable = object.find_variable(tag, false);
    return variable && variable->is_initialised();
}

} // namespace

class DBObjectVariables : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        m_parent.add_variable(ov_test_variable("Rate", "12", true));
        m_object.set_parent(&m_parent, "T", "", nullptr);
        m_object.add_variable(ov_test_variable("Name", "Smith", true));
    }

    // Declared before m_object so that it is destroyed after it, since the child is linked to this
    // parent.
    OvDBObject m_parent;
    HookRecord m_object;
};

TEST_F(DBObjectVariables, SettingThroughTheParentChangesItsVariableAndStampsBoth)
{
    const OvUpdateStamp parentBefore = m_parent.get_last_update();
    const OvUpdateStamp objectBefore = m_object.get_last_update();

    // With the last argument true, "Rate" is found in the parent and changed there, and the child
    // gets no copy. The child's hook is still told, its stamp moves too, and the parent is marked
    // for another computing pass.
    EXPECT_EQ(m_object.set_variable("Rate", "13", true), OvErrC_ok);
    EXPECT_EQ(value_of(m_parent, "Rate"), "13");
    EXPECT_EQ(m_object.find_variable("Rate", false), nullptr);
    EXPECT_GT(m_parent.get_last_update(), parentBefore);
    EXPECT_GT(m_object.get_last_update(), objectBefore);
    EXPECT_TRUE(m_parent.get_trigger_update_vars());
    EXPECT_EQ(m_object.m_told, std::vector<std::string>{"Rate|=13"});
}

TEST_F(DBObjectVariables, SettingWithoutTheParentFlagAddsAnOwnVariable)
{
    const OvUpdateStamp parentBefore = m_parent.get_last_update();

    // With false the parent is not considered, so a new, filled-in variable is added to the child
    // and the parent keeps both its value and its stamp.
    EXPECT_EQ(m_object.set_variable("Rate", "20", false), OvErrC_ok);
    EXPECT_EQ(value_of(m_object, "Rate"), "20");
    EXPECT_TRUE(initialised(m_object, "Rate"));
    EXPECT_EQ(value_of(m_parent, "Rate"), "12");
    EXPECT_EQ(m_parent.get_last_update(), parentBefore);
    // The own variable now hides the parent's.
    EXPECT_EQ(m_object.find_variable("Rate", true)->get_value(), "20");

    // The colon splits the tag, so the hook gets "Category" and "Food" separately.
    EXPECT_EQ(m_object.set_variable("Category:Food", "x", false), OvErrC_ok);
    EXPECT_EQ(m_object.m_told.back(), "Category|Food=x");
}

TEST_F(DBObjectVariables, SettingATagTheStoredFormCannotCarryIsRefused)
{
    return_on_all();
    // Both tags must be refused without a trace: the count stays the same and the hook is not
    // called.
    const int count = m_object.get_variable_count(false);
    EXPECT_TRUE(ov_err_is_error(m_object.set_variable("a#b", "1", false)));
    EXPECT_TRUE(ov_err_is_error(m_object.set_variable("two\nlines", "1", false)));
    EXPECT_EQ(m_object.get_variable_count(false), count);
    EXPECT_TRUE(m_object.m_told.empty());
}

TEST_F(DBObjectVariables, CopyingVariablesFillsWhatIsMissingOrNotFilledIn)
{
    OvDBObject source;
    source.add_variable(ov_test_variable("Name", "Jones", true));
    source.add_variable(ov_test_variable("Note", "from source", true));
    source.add_variable(ov_test_variable("Open", "filled", true));
    m_object.add_variable(ov_test_variable("Open", "", false));

    // The last argument false protects values that are filled in. "Name" keeps "Smith", "Note" is
    // missing and gets added, and "Open" exists but is not filled in, so it takes the source's
    // value and flag.
    EXPECT_EQ(m_object.copy_variables(&source, false, false, false), OvErrC_ok);
    EXPECT_EQ(value_of(m_object, "Name"), "Smith");
    EXPECT_EQ(value_of(m_object, "Note"), "from source");
    EXPECT_EQ(value_of(m_object, "Open"), "filled");
    EXPECT_TRUE(initialised(m_object, "Open"));

    // With true, filled-in values are replaced as well.
    EXPECT_EQ(m_object.copy_variables(&source, false, false, true), OvErrC_ok);
    EXPECT_EQ(value_of(m_object, "Name"), "Jones");
}

TEST_F(DBObjectVariables, CopyingVariablesFromTheSourcesParentsReachesOurParent)
{
    OvDBObject sourceParent;
    sourceParent.add_variable(ov_test_variable("Rate", "15", true));
    OvDBObject source;
    source.set_parent(&sourceParent, "T", "", nullptr);

    // The second argument decides whether the source's parents are read. The source has no
    // variables of its own, so this first call copies nothing.
    EXPECT_EQ(m_object.copy_variables(&source, false, true, true), OvErrC_ok);
    EXPECT_EQ(value_of(m_parent, "Rate"), "12");
    // Now "Rate" is read from the source's parent, and the third argument lets it reach m_parent's
    // variable instead of adding one to the child.
    EXPECT_EQ(m_object.copy_variables(&source, true, true, true), OvErrC_ok);
    EXPECT_EQ(value_of(m_parent, "Rate"), "15");
    EXPECT_EQ(m_object.find_variable("Rate", false), nullptr);
}

TEST_F(DBObjectVariables, CopyingValuesCreatesNothingAndStampsWhatChanged)
{
    m_object.add_variable(ov_test_variable("Open", "", false));
    m_parent.add_variable(ov_test_variable("Limit", "", false));
    OvDBObject source;
    // Not filled in although it has a value, to show that the flag is copied and not simply set.
    source.add_variable(ov_test_variable("Open", "now", false));
    source.add_variable(ov_test_variable("Limit", "100", true));
    source.add_variable(ov_test_variable("Name", "Jones", true));
    source.add_variable(ov_test_variable("Extra", "x", true));
    const OvUpdateStamp parentBefore = m_parent.get_last_update();
    const OvUpdateStamp objectBefore = m_object.get_last_update();

    // Unlike copy_variables, this never adds a variable, so "Extra" is dropped. With the parent
    // excluded, "Limit" is left alone too, and the parent's stamp does not move.
    EXPECT_EQ(m_object.copy_variable_values(&source, false, false, false), OvErrC_ok);
    EXPECT_EQ(value_of(m_object, "Open"), "now");
    EXPECT_FALSE(initialised(m_object, "Open")); // the source's flag comes along
    EXPECT_EQ(value_of(m_object, "Name"), "Smith");
    EXPECT_EQ(m_object.find_variable("Extra", false), nullptr);
    EXPECT_GT(m_object.get_last_update(), objectBefore);
    EXPECT_EQ(value_of(m_parent, "Limit"), "");
    EXPECT_EQ(m_parent.get_last_update(), parentBefore);

    // The third argument now lets "Limit" reach the parent, and the fourth lets the filled-in
    // "Name" be replaced.
    EXPECT_EQ(m_object.copy_variable_values(&source, false, true, true), OvErrC_ok);
    EXPECT_EQ(value_of(m_object, "Name"), "Jones");
    EXPECT_EQ(value_of(m_parent, "Limit"), "100");
    EXPECT_TRUE(initialised(m_parent, "Limit"));
    EXPECT_GT(m_parent.get_last_update(), parentBefore);

    // A copy that changes nothing must not move the stamp.
    const OvUpdateStamp unchanged = m_object.get_last_update();
    OvDBObject empty;
    EXPECT_EQ(m_object.copy_variable_values(&empty, false, false, true), OvErrC_ok);
    EXPECT_EQ(m_object.get_last_update(), unchanged);
}

TEST_F(DBObjectVariables, AssociativeEntriesAreCountedAndFoundInOrder)
{
    // "Categoryx" and the bare "Category" start with the same letters but have no colon after the
    // name, so only two of the four count as entries.
    m_object.add_variable(ov_test_variable("Category:Food", "1", true));
    m_object.add_variable(ov_test_variable("Categoryx", "2", true));
    m_object.add_variable(ov_test_variable("Category:Rent", "3", true));
    m_object.add_variable(ov_test_variable("Category", "4", true));

    EXPECT_EQ(m_object.count_assoc_variables("Category"), 2);
    EXPECT_EQ(m_object.get_assoc_variable("Category", 0)->get_tag(), "Category:Food");
    EXPECT_EQ(m_object.get_assoc_variable("Category", 1)->get_tag(), "Category:Rent");
    // An index outside 0 to 1 gives null on either side.
    EXPECT_EQ(m_object.get_assoc_variable("Category", 2), nullptr);
    EXPECT_EQ(m_object.get_assoc_variable("Category", -1), nullptr);
    EXPECT_EQ(m_object.count_assoc_variables("Name"), 0);
    EXPECT_FALSE(m_object.is_variable_derived("Name"));
    m_object.add_variable(ov_test_variable("Total", "", false, true));
    EXPECT_TRUE(m_object.is_variable_derived("Total"));
    EXPECT_FALSE(m_object.is_variable_derived("Rate")); // the parent's is not asked
}

TEST_F(DBObjectVariables, PlainVariableKeepsItsFirstValueWhileDerivedFollows)
{
    OvObjectSpec spec("Account");
    spec.add_var_spec(declaration("Start", "$<Rate>"));
    spec.add_var_spec(declaration("Current", "$<Rate>", true));
    OvDBObject object;
    object.set_parent(&m_parent, "T", "", nullptr);
    // An empty "Rate" that is not filled in makes the reference unresolvable for the first pass.
    m_parent.find_variable("Rate", false)->set_value("", false);

    ASSERT_EQ(object.apply_object_spec(&spec), OvErrC_ok);
    // The unresolved text stays as the value and the variable stays not filled in, which is what
    // lets a later pass try again. The pass still clears the trigger flag.
    EXPECT_EQ(value_of(object, "Start"), "$<Rate>");
    EXPECT_FALSE(initialised(object, "Start"));
    EXPECT_FALSE(object.get_trigger_update_vars());

    m_parent.find_variable("Rate", false)->set_value("12", true);
    ASSERT_EQ(object.update_variables(), OvErrC_ok);
    EXPECT_EQ(value_of(object, "Start"), "12");
    EXPECT_TRUE(initialised(object, "Start"));
    EXPECT_EQ(value_of(object, "Current"), "12");

    // "Start" was filled in with 12 and is fixed from then on, while the derived "Current" is
    // computed again and follows to 14.
    m_parent.find_variable("Rate", false)->set_value("14", true);
    ASSERT_EQ(object.update_variables(), OvErrC_ok);
    EXPECT_EQ(value_of(object, "Start"), "12");
    EXPECT_EQ(value_of(object, "Current"), "14");
}

TEST_F(DBObjectVariables, SweepsComputeVariablesInAnyOrder)
{
    OvObjectSpec spec("Chain");
    // Declared in reverse order of need, so a single sweep from top to bottom could not finish.
    // "First" becomes "12", then "Second" becomes "12-Smith", then "Third" becomes "12-Smith!".
    spec.add_var_spec(declaration("Third", "$<Second>!", true));
    spec.add_var_spec(declaration("Second", "$<First>-$<Name>", true));
    spec.add_var_spec(declaration("First", "$<Rate>", true));
    ASSERT_EQ(m_object.apply_object_spec(&spec), OvErrC_ok);
    EXPECT_EQ(value_of(m_object, "Third"), "12-Smith!");
    EXPECT_EQ(m_object.get_spec_id(), spec.get_id());
}

TEST_F(DBObjectVariables, PromptVariablesWaitForTheUser)
{
    OvObjectSpec spec("Prompted");
    // "Name" is filled in and could be used at once, but the prompt flag keeps the text unresolved
    // and the variable not filled in.
    spec.add_var_spec(declaration("Payee", "$<Name>", false, true));
    ASSERT_EQ(m_object.apply_object_spec(&spec), OvErrC_ok);
    EXPECT_EQ(value_of(m_object, "Payee"), "$<Name>");
    EXPECT_FALSE(initialised(m_object, "Payee"));
}

TEST_F(DBObjectVariables, SystemValuesComeFromTheObjectOnceFilledIn)
{
    OvObjectSpec spec("System");
    spec.add_var_spec(declaration("Balance", "", false, false, true));
    spec.add_var_spec(declaration("Label", "$<Name>", false, false, true));
    ASSERT_EQ(m_object.apply_object_spec(&spec), OvErrC_ok);
    // Not filled in yet, they are computed first and the object is told.
    EXPECT_EQ(value_of(m_object, "Label"), "Smith");
    EXPECT_EQ(m_object.m_told, (std::vector<std::string>{"Balance|=", "Label|=Smith"}));

    // Both variables are now filled in, so this pass asks get_sys_value and replaces even the
    // computed "Smith".
    ASSERT_EQ(m_object.update_variables(), OvErrC_ok);
    EXPECT_EQ(value_of(m_object, "Balance"), "sys Balance");
    EXPECT_EQ(value_of(m_object, "Label"), "sys Label");
    EXPECT_TRUE(initialised(m_object, "Label"));
}

TEST_F(DBObjectVariables, SystemValueReadBackIsFilledInAtOnce)
{
    OvObjectSpec spec("System");
    spec.add_var_spec(declaration("Balance", "$<Name>", false, false, true));
    // A filled-in system value is never stored, so an object read from text lacks it.
    ASSERT_EQ(m_object.read_from_string(ov_test_text(m_object)), OvErrC_ok);
    ASSERT_EQ(m_object.apply_object_spec(&spec), OvErrC_ok);
    // The value is the supplied one, not the "Smith" that the declaration would compute, and the
    // change hook is not called. The serialised flag is off again once the specification has been
    // applied.
    EXPECT_EQ(value_of(m_object, "Balance"), "sys Balance");
    EXPECT_TRUE(m_object.m_told.empty());
    EXPECT_FALSE(m_object.get_object_serialised());
}

TEST_F(DBObjectVariables, OwnValuesAreLeftAlone)
{
    // has_own_value now answers true for "Kept", so the pass skips it although its declaration is
    // derived. Otherwise it would become "Smith"; here neither the value nor the flag changes.
    m_object.m_own.insert("Kept");
    m_object.add_variable(ov_test_variable("Kept", "mine", false));
    OvObjectSpec spec("Own");
    spec.add_var_spec(declaration("Kept", "$<Name>", true));
    ASSERT_EQ(m_object.apply_object_spec(&spec), OvErrC_ok);
    EXPECT_EQ(value_of(m_object, "Kept"), "mine");
    EXPECT_FALSE(initialised(m_object, "Kept"));
}

TEST_F(DBObjectVariables, PassWithoutVariablesOnlyClearsTheTrigger)
{
    OvDBObject object;
    // Set by hand so that the check below shows the pass clearing it even with nothing to compute.
    object.trigger_update_vars();
    EXPECT_EQ(object.update_variables(), OvErrC_ok);
    EXPECT_FALSE(object.get_trigger_update_vars());
    EXPECT_EQ(object.get_variable_count(false), 0);
}

TEST_F(DBObjectVariables, ValidationSplitsTagsAndStopsAtTheFirstRefusal)
{
    std::string message;
    // The whole tag goes in, and the override gets the name and the associative part.
    EXPECT_TRUE(m_object.validate_value("Category:Food", "1", message));
    EXPECT_EQ(m_object.m_asked, std::vector<std::string>{"Category|Food=1"});

    m_object.m_asked.clear();
    // A derived variable without a value yet: asking for its text computes it.
    OvVariable* total = m_object.add_variable(ov_test_variable("Total", "", false, true));
    total->set_spec("$<Name>");
    total->reset_derived();
    // Added last, so its absence from the list shows that checking stopped early.
    m_object.add_variable(ov_test_variable("After", "z", true));
    // Both "Name" and "Total" would have this value. "Name" comes first, so it is refused and the
    // other two are not asked.
    m_object.m_refused = "Smith";
    EXPECT_FALSE(m_object.validate_all_values(message));
    EXPECT_EQ(message, "refused Name");
    EXPECT_EQ(m_object.m_asked, std::vector<std::string>{"Name|=Smith"});

    m_object.m_refused = "never";
    m_object.m_asked.clear();
    // Cleared because the refusal left its text here; the last check then shows that an accepted
    // run writes none.
    message.clear();
    EXPECT_TRUE(m_object.validate_all_values(message));
    // Variables are asked in the order they were added, and "Total" arrives with its computed
    // text, "Smith", not with an empty value.
    EXPECT_EQ(m_object.m_asked,
              (std::vector<std::string>{"Name|=Smith", "Total|=Smith", "After|=z"}));
    EXPECT_TRUE(message.empty());
}

} // namespace Orvalin

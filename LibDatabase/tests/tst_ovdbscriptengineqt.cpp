/*
 * Checks what a running script can reach and do through the functions offered to it, with real
 * objects in a test database. The usual pattern is that run_script runs a program on an object,
 * the program leaves its answer in that object's "out" variable through OvSet, and the test reads
 * it with value_of. Failures are read from the script instead. A run hook notes the name and
 * context object of each run, which shows where nested calls ran and in what order. The last tests
 * check the date functions on an object outside a database.
 */
#include "ovdatetestsupport.h"
#include "ovdbactionmanager.h"
#include "ovdbscript.h"
#include "ovscriptbudget.h"
#include "ovtestdatabase.h"
#include "ovtestscriptbudget.h"
#include "ovtestscriptnode.h"
#include "ovvariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kShortBudgetMs = 200; // ends a runaway test quickly

// Runs the program on the object as a script of its own; the script keeps the outcome.
std::unique_ptr<OvDBScript> run_script(OvDBObject* object, const std::string& program)
{
    auto script = std::make_unique<OvDBScript>("test", program, "");
    // The run is expected to answer OvErrC_ok whatever the program does; what went wrong in it is
    // read from the returned script.
    EXPECT_EQ(script->run(object), OvErrC_ok);
    return script;
}

// The object's own variable's value; "<none>" when it has no such variable.
std::string value_of(const OvDBObject& object, const std::string& tag)
{
    const OvVariable* variable = object.find_variable(tag, false);
    return variable ? variable->get_value() : "<none>";
}

// The object takes the new script and no test deletes it. The returned pointer is for reading the
// outcome later, while the object still holds the script.
OvDBScript* add_script(OvDBObject& object, const std::string& name, const std::string& program)
{
    auto* script = new OvDBScript(name, program, "");
    object.add_script(script);
    return script;
}

// Records what OvGuiCall hands on.
class RecordingActionManager : public OvDBActionManager
{
public:
    int action(const std::string& caller, const std::array<std::string, kTextCount>& texts) override
    {
        m_callers.push_back(caller);
        m_texts.push_back(texts);
        return OvErrC_ok;
    }
    std::ostream& dump(std::ostream& out, int) const override { return out; }

    // The two lists grow together: entry i of both belongs to the same call.
    std::vector<std::string> m_callers;
    std::vector<std::array<std::string, kTextCount>> m_texts;
};

} // namespace

// Keeps a list of the runs, filled by the hook from SetUp on. A test that looks at a second round
// of calls clears the list first.
class ScriptEngine : public ScriptNodeFixture
{
protected:
    void SetUp() override
    {
        ScriptNodeFixture::SetUp();
        // The hook holds a pointer to this fixture and is shared by all scripts, so TearDown has
        // to remove it before the fixture goes.
        OvDBScript::set_run_hook([this](const OvDBScript& script, OvDBObject* context) {
            m_runs.push_back({script.get_name(), context});
        });
    }
    void TearDown() override
    {
        OvDBScript::set_run_hook(nullptr);
        // The manager is a local variable of its test and is already gone here, so the database
        // must drop its pointer before it is torn down itself.
        m_db.set_action_manager(nullptr);
        DatabaseFixture::TearDown();
    }

    // The contexts of the runs of the named script, in order.
    std::vector<OvDBObject*> runs_of(const std::string& name) const
    {
        std::vector<OvDBObject*> contexts;
        for (const Run& run : m_runs)
            if (run.name == name)
                contexts.push_back(run.context);
        return contexts;
    }

    // Adds a node bound to the named spec directly under the database. The answer is null when the
    // spec is not found or the node is refused, so the callers assert on it before use.
    TestNode* add_spec_node(const std::string& specName)
    {
        const OvObjectSpec* spec = m_db.find_object_spec(specName);
        auto* node = new TestNode;
        return spec && !ov_err_is_error(m_db.add_object(node, &m_db, TestDatabase::kItemTag, "",
                                                        spec->get_id(), ""))
                   ? node
                   : nullptr;
    }

    // The context is compared by address and not owned. It is null for a script that runs without
    // an object.
    struct Run {
        std::string name;
        OvDBObject* context;
    };
    std::vector<Run> m_runs;
};

TEST_F(ScriptEngine, OffersOnlyTheLanguageAndTheTenFunctions)
{
    // Called as a plain function, so this is the global object, while names stays local to the
    // function; declared at the top level it would appear in the list itself. getOwnPropertyNames
    // also gives the names that a for-in loop would pass over.
    const auto script = run_script(m_node, "(function () {\n"
                                           "    var names = Object.getOwnPropertyNames(this);\n"
                                           "    OvSet('out', names.sort().join(','));\n"
                                           "})();");
    EXPECT_EQ(script->get_error_text(), "");
    // The set keeps its names in byte order, which for these plain ASCII names is also the order
    // of the script's sort(), so the joined texts can be compared.
    std::set<std::string> expected = {
        "Math", "NaN", "undefined", "Infinity", "JSON", "Object", "Function", "Array", "Boolean",
        "String", "Number", "Date", "RegExp", "Error", "EvalError", "RangeError", "ReferenceError",
        "SyntaxError", "TypeError", "URIError", "eval", "parseInt", "parseFloat", "isNaN",
        "isFinite", "escape", "unescape", "decodeURI", "decodeURIComponent", "encodeURI",
        "encodeURIComponent",
        // and the script functions
        "OvGet", "OvSet", "OvSetSpec", "OvGuiCall", "OvCallSelf", "OvCallParent", "OvCallChild",
        "OvCallAll", "OvDateCompare", "OvDateEval"};
    std::string joined;
    for (const std::string& name : expected)
        joined += (joined.empty() ? "" : ",") + name;
    EXPECT_EQ(value_of(*m_node, kScriptOut), joined);
}

TEST_F(ScriptEngine, ToolkitAndExtensionObjectsAreUnreachable)
{
    const char* const kAbsent[] = {
        "importExtension", "print", "gc",       "version", "qsTr", "Qt",
        "QObject",         "QFile", "QProcess", "require", "load", "readline"};
    for (const char* name : kAbsent) {
        SCOPED_TRACE(name);
        // Looks the name up both as a variable and as a property of the global object. typeof does
        // not throw for an unknown name, so an absent one gives "undefined" twice.
        const std::string expr = std::string("typeof ") + name + " + ' ' + typeof this." + name;
        run_script(m_node, "OvSet('out', " + expr + ")");
        EXPECT_EQ(value_of(*m_node, kScriptOut), "undefined undefined");
    }
    // Nor is the context object or the engine: the top level's this is the bare global object.
    run_script(m_node, "OvSet('out', String(this.engine) + String(this.context) + "
                       "String(Object.getPrototypeOf(this) === Object.prototype))");
    EXPECT_EQ(value_of(*m_node, kScriptOut), "undefinedundefinedtrue");
}

TEST_F(ScriptEngine, GlobalsOfOneRunAreNotSeenByAnother)
{
    // Called first from inside the run that declares the variable and so while that run is still
    // going on: even a nested run has globals of its own.
    add_script(*m_node, "look", "OvSet('out', typeof leaked)");
    run_script(m_node, "var leaked = 1;\nOvCallSelf('look')");
    EXPECT_EQ(value_of(*m_node, kScriptOut), "undefined");
    run_script(m_node, "OvSet('out', typeof leaked)");
    EXPECT_EQ(value_of(*m_node, kScriptOut), "undefined");
}

TEST_F(ScriptEngine, FailuresOfTheFunctionsAreScriptErrorsWithTheirLine)
{
    struct Case {
        const char* program;
        int line;
        const char* error;
    };
    // Lines count from 0, so a failing call on the third line gives 2. A missing argument turns
    // into the text "undefined" and is looked up under that name. The last case shows that a
    // script can catch these errors like its own, which leaves no outcome.
    const Case kCases[] = {
        {"OvGet('missing')", 0, "Error: Unknown variable missing"},
        {"var a = 1;\nvar b = 2;\nOvGet('missing');", 2, "Error: Unknown variable missing"},
        {"\nOvSet('nothing', 'x')", 1, "Error: Unknown variable nothing"},
        {"OvGet()", 0, "Error: Unknown variable undefined"},
        {"OvCallSelf('absent')", 0, "Error: Could not find script absent"},
        {"OvCallChild('absent', 'Item')", 0, "Error: Could not find child Item"},
        {"try { OvGet('missing'); } catch (e) {}\n'caught'", -1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.program);
        const auto script = run_script(m_node, c.program);
        EXPECT_EQ(script->get_error_line(), c.line);
        EXPECT_EQ(script->get_error_text(), c.error);
    }
    // Failures of the functions stay with the script and are not counted by the program's error
    // handler.
    EXPECT_EQ(m_error->get_error_count(), 0);
}

TEST_F(ScriptEngine, GetReadsTheOwnValueAsStored)
{
    TestNode* child = add_node(m_node);
    ASSERT_NE(child, nullptr);
    m_node->set_variable("name", "Parent \xE2\x82\xAC", false);
    child->set_variable(kScriptOut, "", false);
    // The text holds a reference to a variable that the parent has, so a resolved value would show
    // the parent's name. OvGet must give the text as stored, with the reference still in it.
    child->set_variable("text", "$<name> and more", false);

    auto script = run_script(child, "OvSet('out', OvGet('text') + '|' + typeof OvGet('text'))");
    EXPECT_EQ(script->get_error_text(), "");
    EXPECT_EQ(value_of(*child, kScriptOut), "$<name> and more|string");

    // The parent's variables are not searched.
    script = run_script(child, "OvSet('out', OvGet('name'))");
    EXPECT_EQ(script->get_error_text(), "Error: Unknown variable name");
    script = run_script(m_node, "OvSet('out', OvGet('name') + '!')");
    EXPECT_EQ(value_of(*m_node, kScriptOut), "Parent \xE2\x82\xAC!");
}

TEST_F(ScriptEngine, SetFillsInAnExistingVariableOnly)
{
    m_node->set_variable("amount", "1", false);
    m_node->find_variable("amount", false)->set_value("1", false);
    // Taken before the script runs, so that OvSet has to give the object a later stamp.
    const OvUpdateStamp before = m_node->get_last_update();

    // The inner call runs first: it stores the number as "12.5" and answers its first argument,
    // "amount", which the outer call then writes to "out".
    auto script = run_script(m_node, "OvSet('out', OvSet('amount', 12.5))");
    EXPECT_EQ(script->get_error_text(), "");
    EXPECT_EQ(value_of(*m_node, "amount"), "12.5");
    EXPECT_TRUE(m_node->find_variable("amount", false)->is_initialised());
    EXPECT_EQ(value_of(*m_node, kScriptOut), "amount"); // the first argument comes back
    EXPECT_GT(m_node->get_last_update(), before);

    // A missing value is not refused: its string form "undefined" is stored.
    run_script(m_node, "OvSet('amount')");
    EXPECT_EQ(value_of(*m_node, "amount"), "undefined");

    // OvSet does not create variables, so a misspelt name fails and leaves nothing behind.
    script = run_script(m_node, "OvSet('created', 'x')");
    EXPECT_EQ(script->get_error_text(), "Error: Unknown variable created");
    EXPECT_EQ(m_node->find_variable("created", false), nullptr);
}

TEST_F(ScriptEngine, SetSpecMovesToADerivedSpecOnly)
{
    ASSERT_NE(add_spec("Account"), nullptr);
    OvObjectSpec* savings = add_spec("Savings", {"Account"});
    OvObjectSpec* closed = add_spec("Closed", {"Account"});
    OvObjectSpec* templ = add_spec("Template", {"Account"});
    ASSERT_NE(add_spec("Other"), nullptr);
    ASSERT_TRUE(savings && closed && templ);
    // Closed and Template both derive from Account, so what bars them is that one is defunct and
    // the other serves as a base only.
    closed->set_defunct(true);
    templ->set_base_only(true);
    TestNode* account = add_spec_node("Account");
    ASSERT_NE(account, nullptr);
    const int accountSpec = account->get_spec_id();

    struct Case {
        const char* name;
        const char* error;
    };
    // Other exists but does not derive from Account, Nowhere does not exist, and savings differs
    // from a permitted name only in its case. After a refusal the object must still have its old
    // spec.
    const Case kRefused[] = {
        {"Other", "Error: Cannot set the spec to Other."},
        {"Closed", "Error: Cannot set the spec to Closed."},
        {"Template", "Error: Cannot set the spec to Template."},
        {"Nowhere", "Error: Cannot set the spec to Nowhere."},
        {"savings", "Error: Cannot set the spec to savings."},
    };
    for (const Case& c : kRefused) {
        SCOPED_TRACE(c.name);
        const auto script = run_script(account, std::string("OvSetSpec('") + c.name + "')");
        EXPECT_EQ(script->get_error_text(), c.error);
        EXPECT_EQ(account->get_spec_id(), accountSpec);
    }

    // A derived spec is accepted, and the object is bound to it at once. The rule is then applied
    // from the new spec, so there is no way back to Account.
    auto script = run_script(account, "OvSetSpec('Savings')");
    EXPECT_EQ(script->get_error_text(), "");
    EXPECT_EQ(account->get_spec_id(), savings->get_id());
    // Now governed by Savings, which nothing inherits: only its own name is allowed.
    script = run_script(account, "OvSetSpec('Account')");
    EXPECT_EQ(script->get_error_text(), "Error: Cannot set the spec to Account.");
    script = run_script(account, "OvSetSpec('Savings')");
    EXPECT_EQ(script->get_error_text(), "");
    EXPECT_EQ(account->get_spec_id(), savings->get_id());
}

TEST_F(ScriptEngine, SetSpecNeedsADatabaseAndASpec)
{
    // This object has neither a database nor a spec; the missing database is what gets reported.
    OvDBObject loose;
    auto script = run_script(&loose, "OvSetSpec('Default')");
    EXPECT_EQ(script->get_error_text(), "Error: Could not locate the overall database.");

    // In the database's tree, but never bound to a specification.
    OvDBObject unbound;
    unbound.set_parent(&m_db, TestDatabase::kItemTag, "", &m_db);
    script = run_script(&unbound, "OvSetSpec('Default')");
    EXPECT_EQ(script->get_error_text(), "Error: Object does not have an object spec");
}

TEST_F(ScriptEngine, ProgramErrorInsideAFunctionReachesTheScriptAsAScriptError)
{
    // An object that refuses specifications answers binding with an error of severity 3,
    // thrown as an exception, which must not cross the script engine.
    struct RefusingNode : TestNode {
        bool uses_object_specs() const override { return false; }
    } node;
    // The id is put in place directly, as this node would refuse it by the normal way. With an id
    // present, the call gets as far as the binding that fails.
    ASSERT_EQ(ov_test_set_spec_id(node, m_default->get_id()), OvErrC_ok);
    node.set_parent(&m_db, TestDatabase::kItemTag, "", &m_db);
    const auto script = run_script(&node, "try { OvSetSpec('Default'); } catch (e) {\n"
                                          "    throw new Error('caught ' + e.message);\n}");
    // The throw inside the catch block stands on the program's second line, hence 1. The script
    // receives the message of the program's error, and the program's error handler keeps its code
    // as well.
    EXPECT_EQ(script->get_error_line(), 1);
    EXPECT_EQ(script->get_error_text(), "Error: caught This object does not use object specs.");
    EXPECT_EQ(m_error->get_code(), OvErrC_InvalidObjectSpec);
}

TEST_F(ScriptEngine, GuiCallHandsFiveTextsToTheActionManager)
{
    // Without an action manager the call does nothing but answer its first argument, and it is no
    // error.
    auto script = run_script(m_node, "OvSet('out', OvGuiCall('open', 'x'))");
    EXPECT_EQ(script->get_error_text(), "");
    EXPECT_EQ(value_of(*m_node, kScriptOut), "open");

    RecordingActionManager manager;
    m_db.set_action_manager(&manager);
    // The first call passes three arguments, so the number arrives as text and the other two
    // places are filled with empty texts.
    run_script(m_node, "OvGuiCall('open', 'A', 3)\nOvGuiCall()");
    using Texts = std::array<std::string, OvDBActionManager::kTextCount>;
    ASSERT_EQ(manager.m_texts.size(), 2u);
    EXPECT_EQ(manager.m_texts[0], (Texts{"open", "A", "3", "", ""}));
    // Only the first text keeps the string form of a missing argument.
    EXPECT_EQ(manager.m_texts[1], (Texts{"undefined", "", "", "", ""}));
    EXPECT_EQ(manager.m_callers, (std::vector<std::string>{"", ""}));
}

TEST_F(ScriptEngine, CallSelfAndParentRunThereAndGoOnAfterAFailure)
{
    TestNode* child = add_node(m_node);
    ASSERT_NE(child, nullptr);
    child->set_variable(kScriptOut, "", false);
    add_script(*m_node, "mark", "OvSet('out', 'marked')");
    OvDBScript* broken = add_script(*child, "broken", "\nthrow new Error('inside')");

    // The failure of a script that was called stays on that script, so the caller goes on to its
    // last line. A script that is not found is different: that error belongs to the caller, as the
    // next calls show.
    auto script = run_script(child, "OvCallSelf('broken');\nOvCallParent('mark');\n"
                                    "OvSet('out', 'went on')");
    EXPECT_EQ(script->get_error_text(), "");
    EXPECT_EQ(broken->get_error_line(), 1);
    EXPECT_EQ(broken->get_error_text(), "Error: inside");
    EXPECT_EQ(value_of(*m_node, kScriptOut), "marked");
    EXPECT_EQ(value_of(*child, kScriptOut), "went on");
    // The script ran with the parent as its context, not with the child that called it, so its
    // OvSet wrote to the parent's "out".
    EXPECT_EQ(runs_of("mark"), (std::vector<OvDBObject*>{m_node}));

    script = run_script(child, "OvCallParent('absent')");
    EXPECT_EQ(script->get_error_text(), "Error: Could not find script absent");
    OvDBObject loose;
    script = run_script(&loose, "OvCallParent('mark')");
    EXPECT_EQ(script->get_error_text(), "Error: Object does not have a parent.");
}

TEST_F(ScriptEngine, CallSelfFindsTheSpecificationsScript)
{
    OvObjectSpec* spec = add_spec("Scripted");
    ASSERT_NE(spec, nullptr);
    // Writes its answer before it fails, so that one run shows both which object it worked on and
    // where its error is kept.
    OvDBScript* fromSpec = add_script(*spec, "calc", "OvSet('out', 'by spec'); OvGet('none')");
    TestNode* node = add_spec_node("Scripted");
    ASSERT_NE(node, nullptr);
    node->set_variable(kScriptOut, "", false);

    // The node has no script of that name, so the one of its spec is used, but with the node as
    // the context.
    run_script(node, "OvCallSelf('calc')");
    EXPECT_EQ(value_of(*node, kScriptOut), "by spec");
    EXPECT_EQ(runs_of("calc"), (std::vector<OvDBObject*>{node}));
    // The run is recorded on the script found, the specification's.
    EXPECT_EQ(fromSpec->get_error_text(), "Error: Unknown variable none");
}

TEST_F(ScriptEngine, CallChildRunsOnTheFirstOrEveryMember)
{
    TestNode* first = add_node(m_node, "Item");
    TestNode* second = add_node(m_node, "Item");
    TestNode* third = add_node(m_node, "Item");
    TestNode* other = add_node(m_node, "Other");
    ASSERT_TRUE(first && second && third && other);
    // The first Item has no such script at this point, and the child under the other tag has one
    // that must not run.
    add_script(*second, "mark", "");
    add_script(*third, "mark", "");
    add_script(*other, "mark", "");

    // With 1 as the third argument the call goes to all children under the tag and passes over
    // those without the script.
    auto script = run_script(m_node, "OvCallChild('mark', 'Item', 1)");
    EXPECT_EQ(script->get_error_text(), "");
    EXPECT_EQ(runs_of("mark"), (std::vector<OvDBObject*>{second, third}));

    m_runs.clear();
    // Without the third argument only the first child counts. It lacks the script, and the call
    // fails instead of trying the second.
    script = run_script(m_node, "OvCallChild('mark', 'Item')");
    EXPECT_EQ(script->get_error_text(), "Error: Could not find script mark");
    EXPECT_TRUE(runs_of("mark").empty());

    add_script(*first, "mark", "");
    // The third argument is used as a whole number, so 0.9 becomes 0 and only the first child
    // runs.
    script = run_script(m_node, "OvCallChild('mark', 'Item', 0.9)");
    EXPECT_EQ(script->get_error_text(), "");
    EXPECT_EQ(runs_of("mark"), (std::vector<OvDBObject*>{first}));

    // When all members are asked for, having none is no error. The text 'x' in the next call
    // counts as 0, so there a first child is needed and its absence is reported.
    script = run_script(m_node, "OvCallChild('mark', 'None', 1)");
    EXPECT_EQ(script->get_error_text(), "");
    script = run_script(m_node, "OvCallChild('mark', 'None', 'x')");
    EXPECT_EQ(script->get_error_text(), "Error: Could not find child None");
}

TEST_F(ScriptEngine, CallAllRunsOnItemsButNeverSpecsOrDeletedObjects)
{
    OvObjectSpec* unused = add_spec("Unused");
    ASSERT_NE(unused, nullptr);
    add_script(*unused, "tick", "");
    TestNode* a = add_node();
    TestNode* b = add_node();
    TestNode* c = add_node();
    TestNode* gone = add_node();
    ASSERT_TRUE(a && b && c && gone);
    add_script(*b, "tick", "");
    add_script(*c, "tick", "");
    add_script(*gone, "tick", "");
    // Deleted after it was given the script, so a run on it would show in the list.
    ASSERT_EQ(m_db.delete_object(gone->get_id(), ""), OvErrC_ok);

    // Without a second argument the call stops after the first object that has the script. That is
    // b, since a, which comes before it, has none; with 1 it goes on to c.
    run_script(a, "OvCallAll('tick')");
    EXPECT_EQ(runs_of("tick"), (std::vector<OvDBObject*>{b}));
    m_runs.clear();
    run_script(a, "OvCallAll('tick', 1)");
    EXPECT_EQ(runs_of("tick"), (std::vector<OvDBObject*>{b, c}));

    // A script of the database object is found from every item, tombstones left out.
    add_script(m_db, "everywhere", "");
    m_runs.clear();
    run_script(a, "OvCallAll('everywhere', 1)");
    const std::vector<OvDBObject*> everywhere = runs_of("everywhere");
    // The order matters too: the database itself comes first, then its items in the order they
    // were added. The spec and the deleted node are missing.
    const std::vector<OvDBObject*> live = {&m_db, m_node, a, b, c};
    EXPECT_EQ(everywhere, live);

    // An object outside a database has nothing to go through, and the call passes without an
    // error.
    OvDBObject loose;
    const auto script = run_script(&loose, "OvCallAll('tick', 1)");
    EXPECT_EQ(script->get_error_text(), "");
}

TEST_F(ScriptEngine, NestingStopsAtTheBoundWithAnErrorInTheCaller)
{
    // Each run calls itself until the bound refuses the next one. The error is raised in the
    // deepest run, which writes it to "out" and throws it again; that failure stays on the nested
    // script, so the runs above it go on and do not write "out" again.
    add_script(*m_node, "again",
               "try { OvCallSelf('again'); } catch (e) { OvSet('out', String(e)); throw e; }");
    const auto script = run_script(m_node, "OvCallSelf('again')");
    // The outermost caller goes on whatever the nested runs did.
    EXPECT_EQ(script->get_error_text(), "");
    EXPECT_EQ(value_of(*m_node, kScriptOut), "Error: Script nesting too deep");
    // The test's own script and 31 nested runs of "again".
    EXPECT_EQ(static_cast<int>(runs_of("again").size()), kOvScriptMaxDepth - 1);
    // The count of nested runs has to be back at zero, or later scripts would reach the bound too
    // early.
    EXPECT_FALSE(OvScriptBudget::is_nested());
    EXPECT_EQ(m_error->get_error_count(), 0);
}

TEST_F(ScriptEngine, MutualRecursionThroughParentAndChildIsBounded)
{
    TestNode* child = add_node(m_node, "Item");
    ASSERT_NE(child, nullptr);
    add_script(*m_node, "down", "OvCallChild('up', 'Item')");
    add_script(*child, "up", "OvCallParent('down')");
    // The bound counts runs across objects and scripts. With the test's own script as the first of
    // 32, down and up take turns for the other 31, which makes 16 runs of down and 15 of up.
    run_script(m_node, "OvCallSelf('down')");
    EXPECT_EQ(runs_of("down").size() + runs_of("up").size(),
              static_cast<size_t>(kOvScriptMaxDepth - 1));
    EXPECT_FALSE(OvScriptBudget::is_nested());
}

TEST_F(ScriptEngine, RunawayOfCallsIsStoppedBeforeItsNextSet)
{
    const OvShortScriptBudget budget(kShortBudgetMs);
    // f(40) would make 2^41 - 1 calls, far beyond the budget, yet it is never more than 41 calls
    // deep, so it is the time that stops it and not the depth.
    add_script(*m_node, "fan",
               "function f(n) { if (n > 0) { f(n - 1); f(n - 1); } }\nf(40);\n"
               "OvSet('out', 'went on')");
    auto script = run_script(m_node, "OvCallSelf('fan');\nOvSet('out', 'after')");
    EXPECT_EQ(script->get_error_text(), OvScriptBudget::kTimeLimitText);
    // Neither OvSet ran: once the time is up the caller is stopped as well, unlike after an
    // ordinary failure in a nested script.
    EXPECT_EQ(value_of(*m_node, kScriptOut), "");
    EXPECT_EQ(m_error->get_error_count(), 0);
}

TEST_F(ScriptEngine, RunThatOutlivesItsBudgetInALongCallSetsNothingAfterIt)
{
    // A nested run stands for a call the engine cannot interrupt: the budget runs out in it.
    OvShortScriptBudget budget(kShortBudgetMs);
    // Takes the place of the fixture's hook, so this test has no list of runs. It moves the
    // budget's clock on by the whole budget as "slow" runs.
    OvDBScript::set_run_hook([&budget](const OvDBScript& script, OvDBObject*) {
        if (script.get_name() == "slow")
            budget.advance(kShortBudgetMs);
    });
    // The program itself is trivial and would end at once, so the time limit recorded on it comes
    // from the clock that the hook moved.
    OvDBScript* slow = add_script(*m_node, "slow", "6 * 7");
    auto script = run_script(m_node, "OvCallSelf('slow');\nOvSet('out', 'went on')");
    EXPECT_EQ(slow->get_error_text(), OvScriptBudget::kTimeLimitText);
    EXPECT_EQ(script->get_error_text(), OvScriptBudget::kTimeLimitText);
    EXPECT_EQ(value_of(*m_node, kScriptOut), "");
    EXPECT_EQ(m_error->get_error_count(), 0);
}

TEST_F(ScriptEngine, RunawayLoopIsStoppedAlsoWhenNested)
{
    const OvShortScriptBudget budget(kShortBudgetMs);
    auto script = run_script(m_node, "var n = 0;\nwhile (true) { n++; }");
    EXPECT_EQ(script->get_error_text(), OvScriptBudget::kTimeLimitText);

    OvDBScript* loop = add_script(*m_node, "loop", "while (true) {}");
    script = run_script(m_node, "OvCallSelf('loop');\nOvSet('out', 'went on')");
    EXPECT_EQ(loop->get_error_text(), OvScriptBudget::kTimeLimitText);
    EXPECT_EQ(script->get_error_text(), OvScriptBudget::kTimeLimitText);
    EXPECT_EQ(value_of(*m_node, kScriptOut), "");

    // Once the shared budget is spent no further nested run starts.
    TestNode* other = add_node();
    ASSERT_NE(other, nullptr);
    add_script(*other, "loop", "");
    m_runs.clear();
    // The call reaches m_node first, whose endless loop uses up the budget. The empty script of
    // the other node would show in the list if it were started after that.
    script = run_script(m_node, "OvCallAll('loop', 1)");
    EXPECT_EQ(script->get_error_text(), OvScriptBudget::kTimeLimitText);
    EXPECT_EQ(runs_of("loop"), (std::vector<OvDBObject*>{m_node}));
    EXPECT_EQ(m_error->get_error_count(), 0);

    // The next outermost run has a budget of its own.
    script = run_script(m_node, "OvSet('out', 'fresh')");
    EXPECT_EQ(script->get_error_text(), "");
    EXPECT_EQ(value_of(*m_node, kScriptOut), "fresh");
}

TEST_F(ScriptEngine, FunctionsDoNothingWithoutAContextObject)
{
    // With no object to work on, the functions answer their first argument and OvDateCompare
    // answers false, even for two equal texts. The program throws a different word for each check,
    // so an empty error text means that all three held.
    const auto script = run_script(nullptr, "if (OvGet('x') !== 'x') throw 'get';\n"
                                            "if (OvCallAll('y') !== 'y') throw 'all';\n"
                                            "if (OvDateCompare('1', '==', '1') !== false) "
                                            "throw 'compare';");
    EXPECT_EQ(script->get_error_text(), "");
}

// Runs the date functions on an object that is in no database, as they need nothing from one
// beyond a context object.
class ScriptDates : public OvDateFixture
{
protected:
    void SetUp() override
    {
        OvDateFixture::SetUp();
        m_object.set_variable(kScriptOut, "", false);
    }

    // The answer is turned into text before it is stored, so true arrives as "true". A failure of
    // the script is reported with the program that caused it.
    std::string answer(const std::string& program)
    {
        const auto script = run_script(&m_object, "OvSet('out', String(" + program + "))");
        EXPECT_EQ(script->get_error_text(), "") << program;
        return value_of(m_object, kScriptOut);
    }

    OvDBObject m_object;
};

TEST_F(ScriptDates, CompareTestsTheOperator)
{
    struct Case {
        const char* a;
        const char* op;
        const char* b;
        const char* result;
    };
    // "!=" and "=" are not among the operators and give false, even where the dates would fit.
    // April has 30 days, so 31/04/2013 is no date; two texts that are no dates compare as equal,
    // while one such text is not less than a real date.
    const Case kCases[] = {
        {"25-Dec-2013 14:30", "<", "26-Dec-2013", "true"},
        {"25-Dec-2013 14:30", "<=", "25-Dec-2013 14:30", "true"},
        {"25-Dec-2013 14:30", ">", "26-Dec-2013", "false"},
        {"tomorrow", ">", "today", "true"},
        {"tomorrow", ">=", "tomorrow", "true"},
        {"25-Dec-2013 14:30", "==", "25-Dec-2013 14:30", "true"},
        {"25-Dec-2013 14:30", "==", "25-Dec-2013 14:31", "false"},
        {"25-Dec-2013", "!=", "26-Dec-2013", "false"},
        {"25-Dec-2013", "=", "25-Dec-2013", "false"},
        {"not a date", "==", "31/04/2013", "true"},
        {"not a date", "<", "25-Dec-2013", "false"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.op + " " + c.b);
        EXPECT_EQ(
            answer(std::string("OvDateCompare('") + c.a + "', '" + c.op + "', '" + c.b + "')"),
            c.result);
    }
    // The table cannot tell a boolean from the text "true", because answer turns both into text,
    // so the type is asked for separately.
    EXPECT_EQ(answer("typeof OvDateCompare('today', '==', 'today')"), "boolean");
    EXPECT_EQ(answer("OvDateCompare()"), "false");
}

TEST_F(ScriptDates, EvalNormalisesADateExpression)
{
    struct Case {
        const char* text;
        const char* result;
    };
    // A date comes back in one full form with weekday, seconds and zone. The fixture's now lies on
    // 25-Dec-2013: 12:00AM sets the time to midnight and +1d gives the 26th. A text that is no
    // date gives an empty text, not an error.
    const Case kCases[] = {
        {"25-Dec-2013 14:30", "Wed 25-Dec-2013 14:30:00 GMT"},
        {"now 12:00AM +1d", "Thu 26-Dec-2013 00:00:00 GMT"},
        {"31/04/2013", ""},
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(answer(std::string("OvDateEval('") + c.text + "')"), c.result);
    }
    // A missing argument ends like a text that is no date.
    EXPECT_EQ(answer("OvDateEval()"), "");
}

} // namespace Orvalin

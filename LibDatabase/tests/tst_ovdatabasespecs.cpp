/*
 * Tests how object specifications are resolved from their text and then applied to the objects of
 * a database. Resolving parses a definition, merges what it inherits and turns the names in its
 * child definitions into ids. Applying makes the two built-in specifications if they are missing
 * and binds objects and their members to those ids. The tests therefore add specifications,
 * resolve them, add nodes and apply, in that order. The fixture's own database is already opened
 * and applied when a test starts, so "Default" and "TopLevel" exist from the beginning.
 */
#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "overrdetails.h"
#include "overror.h"
#include "ovobjectspec.h"
#include "ovobjectspecchild.h"
#include "ovtestdatabase.h"
#include "ovvariable.h"
#include "ovvarspec.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

namespace {

// Mistakes in a definition and objects that lost their specification are reported at this level.
constexpr int kSeverityMessage = 1;
// Reported when there is no specification at all to bind an object to.
constexpr int kSeverityError = 3;
constexpr int kDeepestChain = 32; // the most levels of inheritance a resolution follows

// Top-level objects hang under a tag "TopLevel" does not list, so only their own
// specification governs them.
const char* const kItemTag = "Item";

using SpecTexts = std::vector<std::pair<std::string, std::string>>; // name, definition text

// An open database whose opening resolved, generated and applied the specifications as a
// loaded file's does.
class SpecDatabase : public OvErrorFixture
{
protected:
    // The open asserts, and googletest skips the test body after a fatal failure in SetUp(), so no
    // test runs on a database that did not open.
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        open(m_db);
    }

    // Static and given the database, so that a test can open further ones beside m_db.
    static void open(TestDatabase& db)
    {
        // Has to be set before the open, which is what does the work the flag asks for.
        db.m_fullPostLoad = true;
        ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db));
    }

    // Added, not resolved.
    static OvObjectSpec* add_spec(TestDatabase& db, const std::string& name,
                                  const std::string& text)
    {
        // The text is set before the specification is added, so it enters the database with its
        // definition. Null is returned when adding fails.
        auto* spec = new OvObjectSpec(name);
        spec->set_text(text);
        return ov_err_is_error(db.add_object_spec(spec)) ? nullptr : spec;
    }
    OvObjectSpec* add_spec(const std::string& name, const std::string& text)
    {
        return add_spec(m_db, name, text);
    }
    // Adds in the order given, which tests rely on: resolving all and listing descendants both
    // follow it. The function returns void because ASSERT_NE needs that, and a failure ends this
    // function only, not the test that called it.
    void add_specs(TestDatabase& db, const SpecTexts& specs)
    {
        for (const auto& spec : specs)
            ASSERT_NE(nullptr, add_spec(db, spec.first, spec.second)) << spec.first;
    }

    // With no parent the node hangs under the database itself. The holder's tag depends on that
    // choice, while memberTag is what a child definition such as $[Entry] is matched against.
    OvDBObject* add_node(OvDBObject* parent, const std::string& memberTag, int specId)
    {
        auto* node = new TestNode;
        OvDBObject* holder = parent ? parent : static_cast<OvDBObject*>(&m_db);
        const std::string tag = parent ? TestNode::kChildTag : TestDatabase::kItemTag;
        return ov_err_is_error(m_db.add_object(node, holder, tag, memberTag, specId, "")) ? nullptr
                                                                                          : node;
    }

    // Looked up on each call and not kept, because a specification that is deleted and generated
    // again need not have its former id. An unknown name gives kNoId.
    int spec_id(const std::string& name) const
    {
        const OvObjectSpec* spec = m_db.find_object_spec(name);
        return spec ? spec->get_id() : OvDBObject::kNoId;
    }

    std::string message() const { return m_error->get_details(OvErrAspect_Message); }
    std::string details() const { return m_error->get_details(OvErrAspect_Details); }

    TestDatabase m_db;
};

TEST_F(SpecDatabase, OpeningGeneratesDefaultAndTopLevelAndBindsTheDatabaseObject)
{
    // The order is part of what is tested: "Default" comes first, and "TopLevel" refers to it.
    ASSERT_EQ(2, m_db.get_object_spec_count());
    const OvObjectSpec* defaultSpec = m_db.get_object_spec_at(0);
    const OvObjectSpec* topLevel = m_db.get_object_spec_at(1);
    EXPECT_EQ(OvDB_DefaultSpec, defaultSpec->get_name());
    EXPECT_EQ("# Default objects can also have default objects as children\n"
              "$[Object] = ${Default}[];\n",
              defaultSpec->get_text());
    EXPECT_EQ(OvDB_TopLevelSpec, topLevel->get_name());
    EXPECT_EQ("# Allow Default objects at the top level of the database\n"
              "$[Object] = ${Default}[];\n",
              topLevel->get_text());
    // The database is an object with a specification too, and "TopLevel" is the one it is bound
    // to.
    EXPECT_EQ(topLevel->get_id(), m_db.get_spec_id());
    // Both texts hold the same line. The brackets at its end make the child an array, and as no
    // separate default is written, the default id equals the specification id.
    for (const OvObjectSpec* spec : {defaultSpec, topLevel}) {
        ASSERT_EQ(1, spec->get_child_count());
        const OvObjectSpecChild* child = spec->get_child(0);
        EXPECT_EQ(OvDB_DefaultMemberTag, child->get_member_tag());
        EXPECT_EQ(defaultSpec->get_id(), child->get_spec_id());
        EXPECT_EQ(defaultSpec->get_id(), child->get_default_spec_id());
        EXPECT_TRUE(child->is_array());
        EXPECT_FALSE(child->is_mandatory());
    }

    // Applying again generates nothing more; without "TopLevel" only it is made again.
    ASSERT_EQ(OvErrC_ok, m_db.apply_specs());
    EXPECT_EQ(2, m_db.get_object_spec_count());
    // From here on "TopLevel" is found by name or position, not through the earlier pointer, whose
    // object is deleted.
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(topLevel->get_id(), "Delete objectspec"));
    ASSERT_EQ(OvErrC_ok, m_db.apply_specs());
    ASSERT_EQ(2, m_db.get_object_spec_count());
    // The same pointer as before shows that "Default" was kept and not generated anew.
    EXPECT_EQ(defaultSpec, m_db.get_object_spec_at(0));
    EXPECT_EQ(spec_id(OvDB_TopLevelSpec), m_db.get_spec_id());
    EXPECT_EQ(OvDB_TopLevelSpec, m_db.get_object_spec_at(1)->get_name());
}

TEST_F(SpecDatabase, ResolutionMergesTheWholeInheritanceChain)
{
    // Each level adds one variable and only "Base" has a child definition, so whatever "Leaf"
    // shows of A, B or "Note" has to come through inheritance.
    add_specs(m_db, {{"Base", "$<A> = init(\"a\");\n$[Note] = ${Default}[];\n"},
                     {"Mid", "inherits Base;\n$<B> = init(\"b\");\n"},
                     {"Leaf", "inherits Mid;\n$<C> = promptField();\n"}});
    OvObjectSpec* leaf = m_db.find_object_spec("Leaf");
    int line = 0;
    // Only "Leaf" is resolved here, and the test never resolves its bases itself. The line starts
    // at 0, so the -1 expected for success has to be written by the call.
    ASSERT_EQ(OvErrC_ok, m_db.resolve_spec(leaf, &line));
    EXPECT_EQ(-1, line);
    ASSERT_EQ(3, leaf->get_var_spec_count());
    for (const char* tag : {"A", "B", "C"})
        EXPECT_NE(nullptr, leaf->find_var_spec(tag)) << tag;
    // The list holds indirect bases too, nearest first, although the text of "Leaf" names only
    // "Mid".
    ASSERT_EQ(2, leaf->get_inherit_count());
    EXPECT_EQ("Mid", leaf->get_inherit(0));
    EXPECT_EQ("Base", leaf->get_inherit(1));
    ASSERT_NE(nullptr, leaf->find_child("Note"));
    EXPECT_EQ(spec_id(OvDB_DefaultSpec), leaf->find_child("Note")->get_spec_id());
    // The base is the first argument and the derived specification the second.
    EXPECT_TRUE(m_db.is_spec_based_on(spec_id("Base"), leaf->get_id()));

    // Every resolution starts again from the text: nothing doubles.
    ASSERT_EQ(OvErrC_ok, m_db.resolve_spec(leaf));
    EXPECT_EQ(3, leaf->get_var_spec_count());
    EXPECT_EQ(1, leaf->get_child_count());
    EXPECT_EQ(2, leaf->get_inherit_count());
}

// One set of definitions whose inheritance never ends, the name to resolve and the full message
// expected.
struct CycleCase {
    const char* name;
    SpecTexts specs;
    const char* resolved;
    const char* message;
};

TEST_F(SpecDatabase, InheritanceCycleFailsWithAMessageNamingTheSpecification)
{
    const CycleCase cases[] = {
        {"itself",
         {{"Loop", "inherits Loop;"}},
         "Loop",
         "Spec Inheritance Error: Loop The inherited spec names form a cycle: Loop -> Loop."},
        {"two specs",
         {{"A", "inherits B;"}, {"B", "inherits A;"}},
         "A",
         "Spec Inheritance Error: A The inherited spec names form a cycle: A -> B -> A."},
        {"reached through a third",
         {{"X", "inherits A;"}, {"A", "inherits B;"}, {"B", "inherits A;"}},
         "X",
         "Spec Inheritance Error: X The inherited spec names form a cycle: A -> B -> A."},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, since the names A and B occur in two of them with their
        // own definitions.
        TestDatabase db;
        open(db);
        add_specs(db, c.specs);
        // The message begins with the specification asked for, but the chain holds just the loop:
        // resolving X, which inherits A, reports "A -> B -> A" without X.
        const int rc = db.resolve_spec(db.find_object_spec(c.resolved));
        EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
        EXPECT_EQ(OvErrC_FileLineInvalid, OvErrDetails::value_code(rc));
        EXPECT_EQ(c.message, message());
    }
}

// One definition text with the outcome of resolving it. Lines count from 1, and -1 means that no
// line is reported.
struct ChildCase {
    const char* text;
    bool ok;
    int line;
    const char* message;
    const char* childSpec; // the ids the child definition is bound to, by name
    const char* defaultSpec;
};

TEST_F(SpecDatabase, MissingNamesFailWithTheLineOfTheChildDefinition)
{
    const ChildCase cases[] = {
        {"$[Part] = ${Default}[];", true, -1, "", "Default", "Default"},
        {"$[Part] = ${Default = TopLevel}[];", true, -1, "", "Default", "TopLevel"},
        {"inherits Nope;", false, -1,
         "Spec Inheritance Error: Kid Could not find inherited spec name Nope.", nullptr, nullptr},
        {"\n$[Part] = ${Nope}[];", false, 2,
         "Child Spec Error: Kid:2 Could not find child spec name Nope.", nullptr, nullptr},
        {"$[Part] = ${Default = Nope}[];", false, 1,
         "Child Default Spec Error: Kid:1 Could not find child spec name Nope.", "Default",
         nullptr},
    };
    // One specification serves all cases, and each round replaces its text.
    OvObjectSpec* kid = add_spec("Kid", "");
    ASSERT_NE(nullptr, kid);
    for (const ChildCase& c : cases) {
        SCOPED_TRACE(c.text);
        kid->set_text(c.text);
        int line = 0;
        const int rc = m_db.resolve_spec(kid, &line);
        // A failed "inherits" reports -1 like a success does, so the line alone does not tell
        // whether resolving worked.
        EXPECT_EQ(line, c.line);
        if (c.ok) {
            EXPECT_EQ(OvErrC_ok, rc);
        } else {
            EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
            EXPECT_EQ(OvErrC_FileLineInvalid, OvErrDetails::value_code(rc));
            EXPECT_EQ(c.message, message());
        }
        // The text with the unknown base leaves no child definition to look at.
        if (kid->get_child_count() == 0)
            continue;
        const OvObjectSpecChild* child = kid->get_child(0);
        // A null name here stands for kNoId, which is what a child definition holds when its name
        // was not found.
        EXPECT_EQ(c.childSpec ? spec_id(c.childSpec) : OvDBObject::kNoId, child->get_spec_id());
        // A null name here means that the default id is not checked.
        if (c.defaultSpec) {
            EXPECT_EQ(spec_id(c.defaultSpec), child->get_default_spec_id());
        }
    }
}

TEST_F(SpecDatabase, ResolvingAllStopsAtTheFirstFailureUnlessOnlySeriousOnesCount)
{
    // "Broken" is added first so that it is reached first; the other way round "Good" would be
    // resolved before any failure.
    add_specs(m_db, {{"Broken", "inherits Nope;"}, {"Good", "$[Part] = ${Default}[];"}});
    OvObjectSpec* good = m_db.find_object_spec("Good");
    // With true the call goes past the broken specification and returns ok, yet the failure is
    // still reported, as the message below shows.
    EXPECT_EQ(OvErrC_ok, m_db.resolve_specs(true));
    EXPECT_EQ(spec_id(OvDB_DefaultSpec), good->get_child(0)->get_spec_id());
    EXPECT_EQ("Spec Inheritance Error: Broken Could not find inherited spec name Nope.", message());

    // Undoes the binding the first call made. If the second call got as far as "Good", the id
    // would be set again.
    good->get_child(0)->set_spec_id(OvObjectSpecChild::kUnresolved);
    const int rc = m_db.resolve_specs(false);
    EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
    EXPECT_EQ(OvObjectSpecChild::kUnresolved, good->get_child(0)->get_spec_id());

    // Opening passes its flag on: only the lenient load goes past the broken specification.
    EXPECT_TRUE(ov_err_is_error(m_db.post_load(false)));
    EXPECT_EQ(OvErrC_ok, m_db.post_load(true));
}

TEST_F(SpecDatabase, LongChainResolvesOnceEachAndADeeperOneIsRefused)
{
    // Resolved the plain way, each level would resolve its bases again: 2^32 parses.
    for (int i = 0; i <= kDeepestChain; ++i) {
        // C0 inherits nothing and every later one inherits the one before, so C32 stands on 32
        // others. Each brings a variable of its own, which lets the last check count the levels
        // merged.
        const std::string base = i > 0 ? "inherits C" + std::to_string(i - 1) + ";\n" : "";
        ASSERT_NE(nullptr, add_spec("C" + std::to_string(i),
                                    base + "$<V" + std::to_string(i) + "> = init();\n"));
    }
    OvObjectSpec* top = m_db.find_object_spec("C" + std::to_string(kDeepestChain));
    // The longest chain accepted: C31 down to C0 are 32 specifications. C32 would make it 33.
    ASSERT_EQ(OvErrC_ok,
              m_db.resolve_spec(m_db.find_object_spec("C" + std::to_string(kDeepestChain - 1))));
    const int rc = m_db.resolve_spec(top);
    EXPECT_EQ(kSeverityMessage, OvErrDetails::value_severity(rc));
    // The numbers are written out here, so this text has to follow a change of kDeepestChain.
    EXPECT_EQ("Spec Inheritance Error: C32 Inherited specs are nested more than 32 deep.",
              message());
    // Resolving all in order follows no chain far, and still counts the levels.
    EXPECT_EQ(OvErrC_ok, m_db.resolve_specs(true));
    EXPECT_EQ("Spec Inheritance Error: C32 Inherited specs are nested more than 32 deep.",
              message());
    EXPECT_TRUE(ov_err_is_error(m_db.resolve_specs(false)));
    // C31 holds V0 to V31, 32 variables, so its whole chain was merged and the refusal of C32 took
    // nothing from it.
    EXPECT_EQ(kDeepestChain,
              m_db.find_object_spec("C" + std::to_string(kDeepestChain - 1))->get_var_spec_count());
}

TEST_F(SpecDatabase, ApplicationBindsEveryObjectAndTheMemberChildrenItsSpecNames)
{
    // "Split" reaches "Entry" through "SubEntry", "Other" is related to none of them, and
    // "Account" asks that its "Entry" members be based on "Entry".
    add_specs(m_db, {{"Entry", "$<Amount> = init(\"0\");"},
                     {"SubEntry", "inherits Entry;"},
                     {"Split", "inherits SubEntry;"},
                     {"Other", ""},
                     {"Account", "$<Name> = promptField();\n$[Entry] = ${Entry}[];"}});
    ASSERT_EQ(OvErrC_ok, m_db.resolve_specs(false));
    OvDBObject* account = add_node(nullptr, kItemTag, spec_id("Account"));
    ASSERT_NE(nullptr, account);
    // The five members cover the possible cases: no specification, one derived directly, one
    // derived at two removes, an unrelated one, and an unrelated one under a tag "Account" does
    // not mention.
    OvDBObject* plain = add_node(account, "Entry", OvDBObject::kNoId);
    OvDBObject* derived = add_node(account, "Entry", spec_id("SubEntry"));
    OvDBObject* deeper = add_node(account, "Entry", spec_id("Split"));
    OvDBObject* unrelated = add_node(account, "Entry", spec_id("Other"));
    OvDBObject* elsewhere = add_node(account, "Misc", spec_id("Other"));
    // Under the database's "Object" tag "TopLevel" asks for "Default".
    OvDBObject* topLevel = add_node(nullptr, "", spec_id("Other"));
    ASSERT_NE(nullptr, topLevel);
    EXPECT_EQ(OvDB_DefaultMemberTag, topLevel->get_member_tag());
    for (const OvDBObject* node : {plain, derived, deeper, unrelated, elsewhere})
        ASSERT_NE(nullptr, node);
    // Added without a specification, a node gets "Default" at once, before anything is applied.
    EXPECT_EQ(spec_id(OvDB_DefaultSpec), plain->get_spec_id());

    ASSERT_EQ(OvErrC_ok, m_db.apply_specs());
    // "Default" and "Other" are not based on "Entry", so those two members are rebound to it. The
    // derived ones keep their more special specification, and the one under "Misc" is left as it
    // was because no child definition covers it.
    EXPECT_EQ(spec_id("Entry"), plain->get_spec_id());
    EXPECT_EQ(spec_id("SubEntry"), derived->get_spec_id());
    EXPECT_EQ(spec_id("Split"), deeper->get_spec_id());
    EXPECT_EQ(spec_id("Entry"), unrelated->get_spec_id());
    EXPECT_EQ(spec_id("Other"), elsewhere->get_spec_id());
    EXPECT_EQ(spec_id(OvDB_DefaultSpec), topLevel->get_spec_id());
    // Binding also gives the object the variables its specification defines, here with the value
    // from init("0").
    ASSERT_NE(nullptr, plain->find_variable("Amount", false));
    EXPECT_EQ("0", plain->find_variable("Amount", false)->get_value());
    EXPECT_NE(nullptr, account->find_variable("Name", false));
    // The qualified call takes OvDBObject's own version of get_last_update(). Applying has to
    // count as a change of structure, as of the database object's last update.
    EXPECT_EQ(m_db.OvDBObject::get_last_update(), m_db.get_last_structure_change());
}

// Members whose specification is already based on the child definition's are left as they
// are; from the first that is not, each that is not is bound to it, in their order.
TEST_F(SpecDatabase, OnlyMembersNotBasedOnTheChildDefinitionAreBoundToIt)
{
    add_specs(m_db, {{"Entry", "$<Amount> = init(\"0\");"},
                     {"SubEntry", "inherits Entry;"},
                     {"Other", ""},
                     {"Account", "$[Entry] = ${Entry}[];"}});
    ASSERT_EQ(OvErrC_ok, m_db.resolve_specs(false));
    OvDBObject* account = add_node(nullptr, kItemTag, spec_id("Account"));
    ASSERT_NE(nullptr, account);
    // Members 2 and 4 do not fit, and member 3 between them does. That shows whether the ones
    // after the first misfit are still judged one by one.
    const char* const kMemberSpecs[] = {"SubEntry", "SubEntry", "Other", "SubEntry", "Other"};
    std::vector<OvDBObject*> members;
    for (const char* name : kMemberSpecs) {
        members.push_back(add_node(account, "Entry", spec_id(name)));
        ASSERT_NE(nullptr, members.back());
    }
    std::vector<std::pair<int, int>> bound; // object id, specification id, of the nodes
    // Records each binding of a test node and passes it on. Other objects, such as the database
    // itself, are left out of the record.
    m_db.m_applySpec = [this, &bound](OvDBObject* object, int specId) {
        if (dynamic_cast<TestNode*>(object))
            bound.emplace_back(object->get_id(), specId);
        // Names the base class so that its work is done directly and the call does not come back
        // to this hook.
        return m_db.OvDatabase::apply_spec(object, specId);
    };
    ASSERT_EQ(OvErrC_ok, m_db.apply_specs());
    // The hook refers to a local vector, and m_db outlives the test body, so it has to be removed
    // before the vector goes.
    m_db.m_applySpec = nullptr;

    const int entry = spec_id("Entry");
    const int sub = spec_id("SubEntry");
    // First the account is bound, and its child definition then binds members 2 and 4 to "Entry".
    // After that each member has its own turn, 0 to 4, with the id it now holds, which is why 2
    // and 4 appear twice.
    const std::vector<std::pair<int, int>> expected = {
        {account->get_id(), spec_id("Account")},
        {members[2]->get_id(), entry},
        {members[4]->get_id(), entry},
        {members[0]->get_id(), sub},
        {members[1]->get_id(), sub},
        {members[2]->get_id(), entry},
        {members[3]->get_id(), sub},
        {members[4]->get_id(), entry},
    };
    EXPECT_EQ(expected, bound);
    for (int i : {0, 1, 3})
        EXPECT_EQ(sub, members[size_t(i)]->get_spec_id()) << i;
    for (int i : {2, 4}) {
        EXPECT_EQ(entry, members[size_t(i)]->get_spec_id()) << i;
        EXPECT_NE(nullptr, members[size_t(i)]->find_variable("Amount", false)) << i;
    }
}

TEST_F(SpecDatabase, ObjectWhoseSpecIsGoneIsBoundToDefaultAndToldOnce)
{
    OvObjectSpec* gone = add_spec("Gone", "$<Name> = promptField();");
    ASSERT_NE(nullptr, gone);
    // Kept apart because the specification is deleted before its id is needed for the expected
    // text.
    const int goneId = gone->get_id();
    std::vector<OvDBObject*> nodes;
    for (int i = 0; i < 3; ++i)
        nodes.push_back(add_node(nullptr, kItemTag, goneId));
    // delete_object() removes the specification without applying the rest, so the three nodes
    // still carry an id that leads nowhere.
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(goneId, "Delete objectspec"));

    // Counted before applying, so that three lost bindings can be seen to add one report and not
    // three.
    const int errors = m_error->get_error_count();
    ASSERT_EQ(OvErrC_ok, m_db.apply_specs());
    for (const OvDBObject* node : nodes)
        EXPECT_EQ(spec_id(OvDB_DefaultSpec), node->get_spec_id());
    EXPECT_EQ(errors + 1, m_error->get_error_count());
    // The first object is named and the others are counted: of three nodes, 3 - 1 = 2 are "other
    // objects".
    EXPECT_EQ("Object " + std::to_string(nodes[0]->get_id()) + " has lost its object spec (ID " +
                  std::to_string(goneId) +
                  ") and is bound to \"Default\", as are 2 other objects whose spec is gone.",
              message());
    EXPECT_EQ(kSeverityMessage, m_error->get_severity());

    // One object bound on its own is told at once; deleting a spec through the database
    // applies them all again.
    OvObjectSpec* lone = add_spec("Lone", "");
    OvDBObject* node = add_node(nullptr, kItemTag, lone->get_id());
    const int loneId = lone->get_id();
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(loneId, "Delete objectspec"));
    // With kNoId no specification is asked for, so the id the object already holds is looked up,
    // found missing and named in the message.
    ASSERT_EQ(OvErrC_ok, m_db.apply_spec(node, OvDBObject::kNoId));
    EXPECT_EQ("Object " + std::to_string(node->get_id()) + " has lost its object spec (ID " +
                  std::to_string(loneId) + ") and is bound to \"Default\".",
              message());

    OvObjectSpec* used = add_spec("Used", "");
    OvDBObject* user = add_node(nullptr, kItemTag, used->get_id());
    // No call to apply_specs() follows here, so the node's move to "Default" is the work of
    // delete_spec() itself.
    ASSERT_EQ(OvErrC_ok, m_db.delete_spec(used->get_id()));
    EXPECT_EQ(nullptr, m_db.find_object_spec("Used"));
    EXPECT_EQ(spec_id(OvDB_DefaultSpec), user->get_spec_id());
}

TEST_F(SpecDatabase, WithoutAnySpecificationAnObjectCannotBeBoundUntilTheyAreGenerated)
{
    return_on_all();
    OvDBObject* node = add_node(nullptr, kItemTag, OvDBObject::kNoId);
    ASSERT_NE(nullptr, node);
    // Both built-in specifications are removed, so there is not even a "Default" to fall back on.
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(spec_id(OvDB_TopLevelSpec), "Delete objectspec"));
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(spec_id(OvDB_DefaultSpec), "Delete objectspec"));
    ASSERT_EQ(0, m_db.get_object_spec_count());

    const int rc = m_db.apply_spec(node, OvDBObject::kNoId);
    EXPECT_EQ(kSeverityError, OvErrDetails::value_severity(rc));
    EXPECT_EQ(OvErrC_Error, OvErrDetails::value_code(rc));
    EXPECT_EQ("Could not find the object spec for ID " + std::to_string(node->get_id()), details());

    // Applying to the whole database generates both again before it binds, so the node that could
    // not be bound a moment ago now gets "Default".
    ASSERT_EQ(OvErrC_ok, m_db.apply_specs());
    EXPECT_EQ(2, m_db.get_object_spec_count());
    EXPECT_EQ(spec_id(OvDB_DefaultSpec), node->get_spec_id());
}

// A name to start from, the two flags and the names expected, in the order they are listed.
struct DerivedCase {
    const char* name;
    bool withBaseOnly;
    bool withDefunct;
    std::vector<std::string> names;
};

TEST_F(SpecDatabase, DerivedSpecNamesListEveryDescendantOnce)
{
    // "Base" is marked baseOnly and "Old" defunct, the two marks the flags decide about. "Twice"
    // names its base two times and must still be listed once.
    add_specs(m_db, {{"Base", "baseOnly;"},
                     {"Mid", "inherits Base;"},
                     {"Leaf", "inherits Mid;"},
                     {"Old", "inherits Base;\ndefunct;"},
                     {"Twice", "inherits Base;\ninherits Base;"},
                     {"Apart", ""}});
    ASSERT_EQ(OvErrC_ok, m_db.resolve_specs(false));
    // A baseOnly start is left out unless its flag is set, while a defunct one is listed when it
    // is asked for by name, as the fourth row shows. An unknown name gives an empty list.
    const DerivedCase cases[] = {
        {"Base", false, false, {"Mid", "Leaf", "Twice"}},
        {"Base", true, false, {"Base", "Mid", "Leaf", "Twice"}},
        {"Base", false, true, {"Mid", "Leaf", "Old", "Twice"}},
        {"Old", false, false, {"Old"}},
        {"Mid", false, false, {"Mid", "Leaf"}},
        {"Nope", true, true, {}},
    };
    for (const DerivedCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.withBaseOnly ? " baseOnly" : "") +
                     (c.withDefunct ? " defunct" : ""));
        OvPtrArray<std::string> names(true);
        // Put in beforehand to show that the call empties the list before filling it.
        names.add(new std::string("left over"));
        m_db.get_derived_spec_names(c.name, names, c.withBaseOnly, c.withDefunct);
        // The strings are copied out, since comparing the pointers would compare addresses and not
        // names.
        std::vector<std::string> listed;
        for (int i = 0; i < names.length(); ++i)
            listed.push_back(*names[i]);
        EXPECT_EQ(c.names, listed);
    }
}

TEST_F(SpecDatabase, CancellingASpecEditRestoresAndResolvesIt)
{
    OvObjectSpec* account =
        add_spec("Account", "$<Name> = promptField();\n$[Entry] = ${Default}[];");
    // Resolved before the edit, so that the checks after the cancel have a variable and a bound
    // child to find again.
    ASSERT_EQ(OvErrC_ok, m_db.resolve_spec(account));
    const std::string text = account->get_text();
    ASSERT_EQ(OvErrC_ok, account->begin_edit(OvDBObject::kNoId));
    account->set_text("$<Other> = init();");

    // Has to do three things: release the lock, put the old text back and resolve it again.
    // Without the last the variables and the child's specification id would not match the restored
    // text.
    ASSERT_EQ(OvErrC_ok, m_db.cancel_spec_edit(account->get_id()));
    EXPECT_FALSE(account->is_locked());
    EXPECT_EQ(text, account->get_text());
    EXPECT_NE(nullptr, account->find_var_spec("Name"));
    EXPECT_EQ(nullptr, account->find_var_spec("Other"));
    ASSERT_EQ(1, account->get_child_count());
    EXPECT_EQ(spec_id(OvDB_DefaultSpec), account->get_child(0)->get_spec_id());

    // Another object's edit is cancelled before it is found to be no specification.
    return_on_all();
    OvDBObject* node = add_node(nullptr, kItemTag, OvDBObject::kNoId);
    ASSERT_EQ(OvErrC_ok, node->begin_edit(OvDBObject::kNoId));
    const int rc = m_db.cancel_spec_edit(node->get_id());
    // The call reports a failure although it has done part of its work: the node's lock is gone
    // afterwards.
    EXPECT_EQ(OvErrC_NullPointer, OvErrDetails::value_code(rc));
    EXPECT_EQ("Could not locate object spec " + std::to_string(node->get_id()), details());
    EXPECT_FALSE(node->is_locked());
}

} // namespace

} // namespace Orvalin

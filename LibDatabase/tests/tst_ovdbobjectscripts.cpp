/*
 * Tests how a database object finds and runs scripts, and how a parent finds its children by
 * member tag across several containers. The script tests share a fixture that opens a database,
 * gives it a specification, and adds one object with a specification of its own. A run hook notes
 * each script that runs together with its context object, and the trigger tests compare those
 * notes with what they expect. The setup order matters: the specifications must exist before the
 * object is added, because the object is added with a specification id.
 */
#include "ovdatabase.h"
#include "ovdbcontainer.h"
#include "ovdbobject.h"
#include "ovdbscript.h"
#include "ovobjectspec.h"
#include "ovscriptbudget.h"
#include "ovtestdbrecord.h"
#include "ovtesterror.h"
#include "ovtestscriptbudget.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kShortBudgetMs = 100; // enough for any sound trigger, short for a runaway one

// A database with a top-level container of its own, as the finance database has.
class ScriptDatabase : public OvDatabase
{
public:
    static constexpr const char* kItemTag = "T";

    // OvDBObject is a virtual base, so this most derived class has to initialise it itself. The
    // container is registered in the body because m_items is constructed only after the bases.
    ScriptDatabase() : OvDBObject(), OvDatabase(std::string()) { add_container(&m_items); }

private:
    OvDBContainer<OvDBObject> m_items{kItemTag};
};

// Which script ran on which object, in order.
struct TriggerRun {
    const OvDBScript* script;
    const OvDBObject* context;
    // Compares addresses, not names, so two scripts that are both called "on_edit" on different
    // holders count as different.
    bool operator==(const TriggerRun& other) const
    {
        return script == other.script && context == other.context;
    }
};

// The holder is handed the new script and no test deletes it. The returned pointer serves to
// compare with lookup results.
OvDBScript* add_script(OvDBObject& holder, const std::string& name,
                       const std::string& text = std::string())
{
    auto* script = new OvDBScript(name, text);
    holder.add_script(script);
    return script;
}

// Keeps the list order, so a comparison checks the search order as well as the content.
std::vector<std::string> names_of(const OvPtrArray<OvDBScript>& scripts)
{
    std::vector<std::string> names;
    for (int i = 0; i < scripts.length(); ++i)
        names.push_back(scripts[i]->get_name());
    return names;
}

} // namespace

TEST(DBObjectMembers, MembersAreFoundAndCountedAcrossContainers)
{
    OvDBObject parent;
    OvDBContainer<OvDBObject> accounts("A");
    OvDBContainer<OvDBObject> budgets("B");
    // Without containers the search gives null and the count is zero; neither is an error.
    EXPECT_EQ(parent.find_member("Owner"), nullptr);
    EXPECT_EQ(parent.count_members("Owner"), 0);
    parent.add_container(&accounts);
    parent.add_container(&budgets);
    EXPECT_EQ(parent.find_container("B"), &budgets);
    EXPECT_EQ(parent.find_container("C"), nullptr);

    OvDBObject plain;
    OvDBObject firstOwner;
    OvDBObject secondOwner;
    OvDBObject other;
    struct Child {
        OvDBObject* object;
        OvDBContainer<OvDBObject>* container;
        const char* memberTag;
    };
    // The containers alternate so that insertion order and container order differ: firstOwner is
    // added before secondOwner, yet "A" is searched before "B", so secondOwner is found first.
    const Child children[] = {{&plain, &accounts, ""},
                              {&firstOwner, &budgets, "Owner"},
                              {&secondOwner, &accounts, "Owner"},
                              {&other, &budgets, "Other"}};
    int id = 1;
    for (const Child& child : children) {
        // Each child gets a distinct id, 1 to 4, and its parent link with the member tag before it
        // enters the container.
        child.object->set_id(id++);
        child.object->set_parent(&parent, child.container->get_tag(), child.memberTag, nullptr);
        ASSERT_EQ(child.container->add(child.object), OvErrC_ok);
    }
    // Listed in container order: "A" holds plain and secondOwner, "B" firstOwner and other.
    EXPECT_EQ(parent.find_member("Owner"), &secondOwner);
    EXPECT_EQ(parent.count_members("Owner"), 2);
    EXPECT_EQ(parent.count_members("Other"), 1);
    // Member tags are matched with case.
    EXPECT_EQ(parent.count_members("owner"), 0);
    // The list is created with true but must be unmanaged after the search, since the objects it
    // then points to are locals of this test and must not be deleted by a list.
    OvPtrArray<OvDBObject> owners(true);
    parent.find_members("Owner", owners);
    ASSERT_EQ(owners.length(), 2);
    EXPECT_EQ(owners[0], &secondOwner);
    EXPECT_EQ(owners[1], &firstOwner);
    EXPECT_FALSE(owners.is_managed());
}

// Holds one object in an open database, both with specifications, so the four places a script can
// live are all present.
class DBObjectScripts : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        // The hook is static and captures this fixture, so TearDown must remove it before the
        // fixture is destroyed.
        OvDBScript::set_run_hook([this](const OvDBScript& script, OvDBObject* context) {
            m_runs.push_back({&script, context});
        });
        // A failed ASSERT in SetUp keeps the test body from running on a half-built fixture.
        ASSERT_EQ(m_db.open(std::string(), false, false, std::string(), false, false, false,
                            std::string(), false, false),
                  OvErrC_ok);
        m_spec = add_spec("Record");
        m_dbSpec = add_spec("Database");
        ASSERT_EQ(m_db.apply_object_spec(m_dbSpec), OvErrC_ok);
        m_object = new OvDBObject;
        ASSERT_EQ(
            m_db.add_object(m_object, &m_db, ScriptDatabase::kItemTag, "", m_spec->get_id(), ""),
            OvErrC_ok);
        ASSERT_EQ(m_object->get_database(), &m_db);
    }
    void TearDown() override
    {
        OvDBScript::set_run_hook(nullptr);
        OvErrorFixture::TearDown();
    }

    // Returns null if the database refuses the specification, otherwise the pointer that was
    // handed over.
    OvObjectSpec* add_spec(const std::string& name)
    {
        auto* spec = new OvObjectSpec(name);
        return ov_err_is_error(m_db.add_object_spec(spec)) ? nullptr : spec;
    }

    // Gives the database as a plain OvDBObject, so that it can be a script holder, a trigger
    // target or a table entry like any other object.
    OvDBObject& database_object() { return m_db; }

    ScriptDatabase m_db;
    OvObjectSpec* m_spec = nullptr;
    OvObjectSpec* m_dbSpec = nullptr;
    OvDBObject* m_object = nullptr;
    std::vector<TriggerRun> m_runs;
};

TEST_F(DBObjectScripts, LookupGoesFromTheObjectToItsSpecToTheDatabase)
{
    // Three names are placed twice, each in two neighbouring places of the search, so every step
    // shows that the nearer script wins: "shared" on the object, "fromSpec" on its specification,
    // "fromDatabase" on the database.
    OvDBScript* own = add_script(*m_object, "shared");
    OvDBScript* spec = add_script(*m_spec, "fromSpec");
    add_script(*m_spec, "shared");
    OvDBScript* database = add_script(database_object(), "fromDatabase");
    add_script(database_object(), "fromSpec");
    OvDBScript* databaseSpec = add_script(*m_dbSpec, "fromDatabaseSpec");
    add_script(*m_dbSpec, "fromDatabase");

    const std::pair<const char*, const OvDBScript*> cases[] = {
        {"shared", own},
        {"fromSpec", spec},
        {"fromDatabase", database},
        {"fromDatabaseSpec", databaseSpec},
        {"FromSpec", nullptr},
        {"missing", nullptr},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(m_object->find_script(name), expected);
        // The same lookup through a pointer to const must agree.
        EXPECT_EQ(static_cast<const OvDBObject*>(m_object)->find_script(name), expected);
    }
    // The database object searches its own scripts and then its specification's.
    EXPECT_EQ(database_object().find_script("fromDatabase"), database);
    EXPECT_EQ(database_object().find_script("fromDatabaseSpec"), databaseSpec);
    // The search never goes down from the database into the objects it holds.
    EXPECT_EQ(database_object().find_script("shared"), nullptr);
}

TEST_F(DBObjectScripts, ObjectOutsideADatabaseFindsOnlyItsOwnScripts)
{
    add_script(*m_spec, "fromSpec");
    add_script(database_object(), "fromDatabase");
    // This object is never added to the database, so it has neither a specification nor a database
    // to continue the search in.
    OvDBObject loose;
    OvDBScript* own = add_script(loose, "own");
    EXPECT_EQ(loose.find_script("own"), own);
    EXPECT_EQ(loose.find_script("fromSpec"), nullptr);
    EXPECT_EQ(loose.find_script("fromDatabase"), nullptr);
}

TEST_F(DBObjectScripts, UserScriptsLeaveOutTriggers)
{
    add_script(*m_object, "on_create");
    add_script(*m_object, "report");
    add_script(*m_object, "on_edit");
    add_script(*m_object, "run_on_later");
    add_script(*m_spec, "on_recalculate");
    add_script(*m_spec, "specReport");
    add_script(database_object(), "on_edit");
    add_script(database_object(), "databaseReport");
    add_script(*m_dbSpec, "on_create");
    add_script(*m_dbSpec, "databaseTool");

    // The expected names follow the lookup order. A leading "on_" drops a script of the object,
    // its specification or the database, while "run_on_later" stays because the letters are not at
    // the start. The database specification's scripts are listed whole, so its "on_create"
    // appears.
    OvPtrArray<OvDBScript> scripts(true);
    ASSERT_EQ(m_object->find_user_scripts(scripts), OvErrC_ok);
    EXPECT_EQ(names_of(scripts),
              (std::vector<std::string>{"report", "run_on_later", "specReport", "databaseReport",
                                        "on_create", "databaseTool"}));
    EXPECT_FALSE(scripts.is_managed());

    return_on_all();
    // A second call with the already filled list returns an error and leaves its six entries as
    // they were.
    EXPECT_TRUE(ov_err_is_error(m_object->find_user_scripts(scripts)));
    EXPECT_EQ(scripts.length(), 6);
}

TEST_F(DBObjectScripts, TriggersRunOnTheObjectTheyAreFor)
{
    OvDBScript* create = add_script(*m_object, "on_create", "var created = 1;");
    OvDBScript* edit = add_script(*m_spec, "on_edit", "var edited = 1;");
    OvDBScript* recalculate = add_script(database_object(), "on_recalculate", "var r = 1;");
    OvDBObject* sibling = new OvDBObject;
    ASSERT_EQ(m_db.add_object(sibling, &m_db, ScriptDatabase::kItemTag, "", m_spec->get_id(), ""),
              OvErrC_ok);

    struct Case {
        OvDBObject* object;
        const char* event;
        const OvDBScript* script; // null: nothing runs
    };
    // An event "edit" runs the script "on_edit" that the lookup finds. The sibling shares the
    // specification but not m_object's own "on_create", and the database does not see m_spec, so
    // those cases run nothing. Event names are matched with case.
    const Case cases[] = {
        {m_object, "create", create},
        {m_object, "edit", edit},
        {m_object, "recalculate", recalculate},
        {sibling, "create", nullptr},
        {sibling, "edit", edit},
        {&database_object(), "recalculate", recalculate},
        {&database_object(), "edit", nullptr},
        {m_object, "Create", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        m_runs.clear();
        // Having no script for an event is a success, too.
        EXPECT_EQ(c.object->run_trigger(c.event), OvErrC_ok);
        // The context must be the object the trigger was called on, even when the script is held
        // by its specification or the database, and there must be exactly one run.
        if (c.script)
            EXPECT_EQ(m_runs, (std::vector<TriggerRun>{{c.script, c.object}}));
        else
            EXPECT_TRUE(m_runs.empty());
    }
    EXPECT_TRUE(create->get_error_text().empty());
}

TEST_F(DBObjectScripts, FailingTriggerKeepsItsErrorAndTheCallSucceeds)
{
    // Must stay alive through both calls, since the endless loop below ends only when the time
    // limit is reached.
    const OvShortScriptBudget budget(kShortBudgetMs);
    OvDBScript* thrown = add_script(*m_object, "on_edit", "throw new Error('bad value');");
    OvDBScript* endless = add_script(*m_object, "on_recalculate", "for (;;) {}");

    EXPECT_EQ(m_object->run_trigger("edit"), OvErrC_ok);
    // Only part of the text is matched, as the stored error may hold more than the thrown message.
    EXPECT_NE(thrown->get_error_text().find("bad value"), std::string::npos);
    EXPECT_EQ(m_object->run_trigger("recalculate"), OvErrC_ok);
    EXPECT_EQ(endless->get_error_text(), OvScriptBudget::kTimeLimitText);
    // A failed trigger is visible only in its script's error text: the caller gets OvErrC_ok and
    // no error is reported.
    EXPECT_EQ(m_error->get_error_count(), 0);
}

} // namespace Orvalin

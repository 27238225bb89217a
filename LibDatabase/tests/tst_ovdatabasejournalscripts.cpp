#include "ovdatabase.h"
#include "ovdbscript.h"
#include "ovobjectspec.h"
#include "ovtestdatabase.h"
#include "ovtestfiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

namespace {

// A script as a user sees it: its name and its text.
using Scripts = std::vector<std::pair<std::string, std::string>>;

Scripts scripts_of(const OvDBObject& object)
{
    Scripts scripts;
    for (int i = 0; i < object.get_script_count(); ++i)
        scripts.emplace_back(object.get_script(i)->get_name(), object.get_script(i)->get_script());
    return scripts;
}

const char* const kStep = "Script";
const char* const kSpecName = "Scripted";
const std::string kSpecText = "@Script Shared \"2 + 2;\";\n";

OvDBObject* node_of(const OvDatabase& db)
{
    return ov_test_find_named(db, "Node");
}

// The script editor's way with the node's own scripts: the list changes in place, the node is
// stamped, and the window commits the change as one step.
int change_node(OvDatabase& db, const std::function<void(OvDBObject&)>& change)
{
    OvDBObject* node = node_of(db);
    if (!node)
        return OvErrC_Error;
    change(*node);
    node->mark_updated();
    return db.commit(kStep);
}

int add_script(OvDatabase& db)
{
    return change_node(
        db, [](OvDBObject& node) { node.add_script(new OvDBScript("Added", "3;", "A")); });
}

int edit_script(OvDatabase& db)
{
    return change_node(db, [](OvDBObject& node) { node.get_script(0)->set_script("5;"); });
}

int delete_script(OvDatabase& db)
{
    return change_node(db, [](OvDBObject& node) { node.remove_script(0); });
}

// The definition editor's way with a specification's scripts: its text is edited by id and
// built again.
int change_spec(OvDatabase& db, const std::string& text)
{
    OvObjectSpec* spec = db.find_object_spec(kSpecName);
    if (!spec)
        return OvErrC_Error;
    const int id = spec->get_id();
    int rc = db.begin_edit(id, -1);
    if (ov_err_is_error(rc))
        return rc;
    spec->set_text(text);
    rc = db.resolve_specs(false);
    if (ov_err_is_error(rc)) {
        db.cancel_edit(id);
        return rc;
    }
    return db.commit_edit(id, kStep);
}

int add_spec_script(OvDatabase& db)
{
    return change_spec(db, kSpecText + "@Script Added \"3;\";\n");
}

int edit_spec_script(OvDatabase& db)
{
    return change_spec(db, "@Script Shared \"5;\";\n");
}

int delete_spec_script(OvDatabase& db)
{
    return change_spec(db, std::string());
}

Scripts node_scripts(const OvDatabase& db)
{
    const OvDBObject* node = node_of(db);
    return node ? scripts_of(*node) : Scripts{{"no node", ""}};
}

Scripts spec_scripts(const OvDatabase& db)
{
    const OvObjectSpec* spec = db.find_object_spec(kSpecName);
    return spec ? scripts_of(*spec) : Scripts{{"no spec", ""}};
}

// How the file came to be before the session that changes the script.
enum class Before {
    Reopened,     // made, saved and closed by an earlier session, then opened
    CreatedSaved, // created in this session and saved after its first commit
    SavedTwice,   // opened, then saved before and after a commit, so a base copy exists
};

struct Case {
    const char* name;
    int (*change)(OvDatabase&); // commits the change as the step kStep
    bool undo;                  // the change's step is undone before the session ends
    Scripts (*shown)(const OvDatabase&);
    Scripts expected;
};

class JournalScripts : public DatabaseFilesFixture
{
protected:
    // The session's database holds the node "Node" with the script "Total" in its saved file.
    void start(Before before)
    {
        m_db = std::make_unique<TestDatabase>();
        if (before == Before::CreatedSaved) {
            ASSERT_NO_FATAL_FAILURE(make_node_file(*m_db));
            return;
        }
        {
            TestDatabase earlier;
            ASSERT_NO_FATAL_FAILURE(make_node_file(earlier));
            ASSERT_EQ(OvErrC_ok, earlier.close()) << m_echo.str();
        }
        ASSERT_EQ(OvErrC_ok, open(*m_db)) << m_echo.str();
        if (before == Before::SavedTwice) {
            ASSERT_EQ(OvErrC_ok, m_db->save()) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, node()->set_variable("Name", "Node", false));
            ASSERT_EQ(OvErrC_ok, m_db->commit("Touch Node")) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, m_db->save()) << m_echo.str();
        }
    }

    // The node "Node" with the script "Total", and the specification "Scripted" with the script
    // "Shared".
    void make_node_file(TestDatabase& db)
    {
        db.m_fullPostLoad = true;
        ASSERT_EQ(OvErrC_ok, db.create(m_file, false, std::string(), false)) << m_echo.str();
        auto* spec = new OvObjectSpec(kSpecName);
        spec->set_text(kSpecText);
        ASSERT_EQ(OvErrC_ok, db.add_object_spec(spec));
        TestNode* node = ov_test_add_named(db, "Node", std::string());
        ASSERT_NE(nullptr, node) << m_echo.str();
        node->add_script(new OvDBScript("Total", "1 + 1;", "T"));
        ASSERT_EQ(OvErrC_ok, db.resolve_specs(false)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.apply_specs()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.commit("Add Node")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
    }

    // As the database manager opens a file whose journal the user chose to load.
    int open(TestDatabase& db)
    {
        db.m_fullPostLoad = true;
        return db.open_file(m_file, false, std::string(), true, true, false, std::string(), false);
    }

    // The program ends without a complete save or a close, then the file is opened again.
    int crash_and_reopen()
    {
        m_db = std::make_unique<TestDatabase>();
        return open(*m_db);
    }

    OvDBObject* node() const { return node_of(*m_db); }

    std::unique_ptr<TestDatabase> m_db;
};

// Every committed change of a script reaches the journal, and the reopen that replays it
// shows what the session showed, whichever way the file's journal began.
TEST_F(JournalScripts, CommittedScriptChangesSurviveAReopenThatReplaysTheJournal)
{
    const Scripts total = {{"Total", "1 + 1;"}};
    const Scripts shared = {{"Shared", "2 + 2;"}};
    const Case cases[] = {
        {"add", add_script, false, node_scripts, {{"Total", "1 + 1;"}, {"Added", "3;"}}},
        {"edit", edit_script, false, node_scripts, {{"Total", "5;"}}},
        {"delete", delete_script, false, node_scripts, {}},
        {"undone add", add_script, true, node_scripts, total},
        {"undone edit", edit_script, true, node_scripts, total},
        {"undone delete", delete_script, true, node_scripts, total},
        {"spec add", add_spec_script, false, spec_scripts, {{"Shared", "2 + 2;"}, {"Added", "3;"}}},
        {"spec edit", edit_spec_script, false, spec_scripts, {{"Shared", "5;"}}},
        {"spec delete", delete_spec_script, false, spec_scripts, {}},
        {"undone spec add", add_spec_script, true, spec_scripts, shared},
    };
    const std::pair<const char*, Before> befores[] = {
        {"reopened file", Before::Reopened},
        {"file created in the session", Before::CreatedSaved},
        {"file with a base copy", Before::SavedTwice},
    };
    int file = 0;
    for (const auto& [beforeName, before] : befores) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + beforeName);
            m_file = path("case" + std::to_string(++file) + ".ovf");
            ASSERT_NO_FATAL_FAILURE(start(before));
            ASSERT_EQ(total, node_scripts(*m_db));
            ASSERT_EQ(shared, spec_scripts(*m_db));
            ASSERT_EQ(OvErrC_ok, c.change(*m_db)) << m_echo.str();
            if (c.undo) {
                ASSERT_EQ(OvErrC_ok, m_db->undo()) << m_echo.str();
            }
            EXPECT_EQ(c.expected, c.shown(*m_db));

            ASSERT_EQ(OvErrC_ok, crash_and_reopen()) << m_echo.str();
            EXPECT_EQ(c.expected, c.shown(*m_db));
            // What the reopen restored is saved like any other change.
            ASSERT_EQ(OvErrC_ok, m_db->save()) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, m_db->close()) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, open(*m_db)) << m_echo.str();
            EXPECT_EQ(c.expected, c.shown(*m_db));
            ASSERT_EQ(OvErrC_ok, m_db->close()) << m_echo.str();
        }
    }
}

} // namespace

} // namespace Orvalin

/*
 * Tests how OvDBManagerQt turns an object's variables into form items and how its search fills a
 * query view. The ObjectForm tests build items from one node with five kinds of variable, singly
 * or as a whole form, and compare them with hand-made items or with the labels of the laid-out
 * grid. Other nodes in the same database supply further values for the completions. The
 * ObjectSearch tests run patterns over a small set of named nodes and read the names back from the
 * view, with a dialog driver answering the prompt that an empty pattern brings up.
 */
#include "ovdbconstants.h"
#include "ovdbmanagerqt.h"
#include "ovformitemqt.h"
#include "ovformqt.h"
#include "ovobjectspec.h"
#include "ovquerycell.h"
#include "ovqueryresultqt.h"
#include "ovtestdatabase.h"
#include "ovtestdbmanager.h"
#include "ovtestdbrecord.h"
#include "ovtestdialogdriver.h"
#include "ovvariable.h"
#include "textutils.h"

#include <QGridLayout>
#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

// The expected items are built with these separators and then compared whole with the ones the
// forms make.
const char* const kSeparators = ",.-;:/";

// A node that supplies the value of some tags itself and computes its system values.
class FormNode : public TestNode
{
public:
    // A tag put into m_own counts as supplied by the object itself, which the tests expect to make
    // its form item read-only.
    bool has_own_value(const std::string& tag) const override { return m_own.count(tag) > 0; }
    // The text is built from the arguments, so a test can tell it from a stored value: "Kind" with
    // an empty assoc gives "sys Kind". Overriding one overload hides the others of that name,
    // hence the using declaration after it.
    std::string get_sys_value(const std::string& name, const std::string& assoc) const override
    {
        return "sys " + name + assoc;
    }
    using TestNode::get_sys_value;

    // Filled directly by the fixture, and empty for a new node, so by default no tag counts as an
    // own value.
    std::set<std::string> m_own;
};

OvVariable* private_variable(const std::string& tag, const std::string& value)
{
    OvVariable* variable = ov_test_variable(tag, value, true);
    variable->set_private(true);
    return variable;
}

// A derived variable computes its value from its definition.
OvVariable* derived_variable(const std::string& tag, const std::string& definition)
{
    // The value stays empty here because the fourth argument makes the variable derived; what it
    // shows comes from the definition set next.
    OvVariable* variable = ov_test_variable(tag, std::string(), false, true);
    variable->set_spec(definition);
    return variable;
}

// The labels of the form's rows, in order.
std::vector<std::string> row_labels(OvFormQt& form)
{
    // The checks in this function are EXPECT rather than ASSERT, because an ASSERT can't be used
    // in a function that returns a value. If the layout is no grid, the result is an empty list.
    std::vector<std::string> labels;
    // The rows are read from the grid, so the layout has to be built before it is looked at.
    EXPECT_EQ(OvErrC_ok, form.build_layout());
    auto* grid = qobject_cast<QGridLayout*>(form.layout());
    if (!grid)
        return labels;
    // itemAtPosition gives null for an empty cell and the widget there may be no label. Such rows
    // are skipped, so the result can be shorter than rowCount().
    for (int row = 0; row < grid->rowCount(); ++row)
        if (QLayoutItem* cell = grid->itemAtPosition(row, 0))
            if (auto* label = qobject_cast<QLabel*>(cell->widget()))
                labels.push_back(ov_from_qstring(label->text()));
    return labels;
}

// A new item as the forms make it: no blank choice, not unique, completing from the values.
OvFormItemQt expected_item(const std::string& tag, const std::string& value,
                           const std::vector<std::string>& completions, bool readonly)
{
    OvFormItemQt item(tag, value, false, false);
    item.set_completions(completions, kSeparators);
    item.set_readonly(readonly);
    return item;
}

// Two nodes whose "Colour" values give the completions; the first also has a derived, a private,
// a system-value and an own-value variable.
class ObjectForm : public DatabaseFixture
{
protected:
    // The order in which the variables are added matters: the tests expect the form's rows in this
    // order, for example "Colour", "Shade", "Total".
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        m_node = add(new FormNode);
        m_node->add_variable(ov_test_variable("Colour", "red", true));
        m_node->add_variable(derived_variable("Shade", "dark"));
        m_node->add_variable(private_variable("Secret", "hush"));
        // The fifth argument makes this a system value. Its stored text is empty, so what the form
        // shows for it has to come from get_sys_value.
        m_node->add_variable(ov_test_variable("Kind", std::string(), true, false, true));
        m_node->add_variable(ov_test_variable("Total", "7", true));
        // "Total" is an ordinary stored variable with the value "7"; this entry is what sets it
        // apart from "Colour".
        m_node->m_own.insert("Total");
        FormNode* other = add(new FormNode);
        // The blanks around "blue" are deliberate: the completion is expected without them.
        other->add_variable(ov_test_variable("Colour", " blue ", true));
        FormNode* third = add(new FormNode);
        // This repeats the first node's value, so the completions must show "red" once although
        // two nodes have it.
        third->add_variable(ov_test_variable("Colour", "red", true));
    }

    // Adds the node at the top level of the database, before it has any variables, and returns it
    // so that the caller can add them.
    FormNode* add(FormNode* node)
    {
        EXPECT_EQ(OvErrC_ok, m_db.add_object(node, &m_db, TestDatabase::kItemTag, std::string(),
                                             OvDBObject::kNoId, std::string()))
            << m_echo.str();
        return node;
    }

    // Adds to the shared m_form, so calls within one test build on each other. The defaults ask
    // for a plain text field without choices and leave private variables out.
    int add_item(const std::string& tag, int kind = OvFormItemQt::kTextField,
                 const std::string& choices = std::string(), bool showPrivate = false)
    {
        return OvDBManagerQt::add_object_form_item(&m_db, m_node, false, tag, showPrivate, &m_form,
                                                   kind, choices);
    }

    FormNode* m_node = nullptr;
    OvFormQt m_form;
};

// The three nodes hold "red", " blue " and "red", which must come out as the two completions "red"
// and "blue": trimmed, without the repeat, in order of first appearance.
TEST_F(ObjectForm, AnItemCompletesFromTheVariablesValuesAcrossTheDatabase)
{
    ASSERT_EQ(OvErrC_ok, add_item("Colour")) << m_echo.str();
    const OvFormItemQt* item = m_form.find_item("Colour");
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(expected_item("Colour", "red", {"red", "blue"}, false), *item);
    EXPECT_FALSE(item->get_checkbox());
    EXPECT_EQ(0, item->get_choice_count());
}

// An unknown tag is no error: the call answers OvErrC_ok and adds neither an item nor a row.
TEST_F(ObjectForm, ATagTheObjectDoesNotHaveLeavesTheFormAsItWas)
{
    ASSERT_EQ(OvErrC_ok, add_item("Colour")) << m_echo.str();
    EXPECT_EQ(OvErrC_ok, add_item("Weight")) << m_echo.str();
    EXPECT_EQ(nullptr, m_form.find_item("Weight"));
    EXPECT_EQ(std::vector<std::string>{"Colour"}, row_labels(m_form));
}

// The refused first call also answers OvErrC_ok, so the missing item is the one sign that the
// variable was held back.
TEST_F(ObjectForm, APrivateVariableShowsOnlyWhenAskedFor)
{
    ASSERT_EQ(OvErrC_ok, add_item("Secret")) << m_echo.str();
    EXPECT_EQ(nullptr, m_form.find_item("Secret"));
    ASSERT_EQ(OvErrC_ok, add_item("Secret", OvFormItemQt::kTextField, "", true)) << m_echo.str();
    ASSERT_NE(nullptr, m_form.find_item("Secret"));
    EXPECT_EQ("hush", m_form.find_item("Secret")->get_value());
}

struct ChoicesCase {
    const char* choices;
    std::vector<std::string> expected;
};

// A comma ends a choice, and text after the last comma is one more choice. So "a,b," and "a,b"
// both give two, and an empty string gives none.
TEST_F(ObjectForm, ChoicesAreSplitAtEveryCommaWithoutATrailingEmptyOne)
{
    const ChoicesCase cases[] = {
        {"a,b,", {"a", "b"}},
        {"a,b", {"a", "b"}},
        {"one", {"one"}},
        {"", {}},
    };
    for (const ChoicesCase& c : cases) {
        // Each case needs a fresh form, because an item that is already there keeps the choices it
        // has.
        OvFormQt form;
        ASSERT_EQ(OvErrC_ok,
                  OvDBManagerQt::add_object_form_item(&m_db, m_node, false, "Colour", false, &form,
                                                      OvFormItemQt::kTextField, c.choices))
            << m_echo.str();
        const OvFormItemQt* item = form.find_item("Colour");
        ASSERT_NE(nullptr, item);
        std::vector<std::string> choices;
        for (int i = 0; i < item->get_choice_count(); ++i)
            choices.push_back(item->get_choice(i));
        EXPECT_EQ(c.expected, choices) << c.choices;
    }
}

// The second call must update the item in place. The same pointer is still found, it shows
// "green", and the count stays at 2 instead of growing to 4.
TEST_F(ObjectForm, AnItemAddedAgainTakesTheNewValueAndKeepsItsChoices)
{
    ASSERT_EQ(OvErrC_ok, add_item("Colour", OvFormItemQt::kComboBox, "red,green,")) << m_echo.str();
    OvFormItemQt* item = m_form.find_item("Colour");
    ASSERT_EQ(OvErrC_ok, m_node->set_variable("Colour", "green", false));
    ASSERT_EQ(OvErrC_ok, add_item("Colour", OvFormItemQt::kComboBox, "red,green,")) << m_echo.str();
    EXPECT_EQ(item, m_form.find_item("Colour"));
    EXPECT_EQ("green", item->get_value());
    EXPECT_EQ(2, item->get_choice_count());
}

// One row of the table below: the tag and the requested kind go in, the two flags are what the
// item must report.
struct KindCase {
    const char* tag;
    int kind;
    bool checkbox;
    bool readonly;
};

// A text field is asked for in the first, fourth and fifth cases, yet the last two come out
// read-only. There the variable overrides the kind that the caller requested.
TEST_F(ObjectForm, KindAndVariableDecideCheckBoxAndReadOnly)
{
    const KindCase cases[] = {
        {"Colour", OvFormItemQt::kTextField, false, false},
        {"Colour", OvFormItemQt::kCheckBox, true, false},
        {"Colour", OvFormItemQt::kReadOnly, false, true},
        {"Shade", OvFormItemQt::kTextField, false, true}, // derived
        {"Total", OvFormItemQt::kTextField, false, true}, // the object's own value
    };
    for (const KindCase& c : cases) {
        OvFormQt form;
        ASSERT_EQ(OvErrC_ok, OvDBManagerQt::add_object_form_item(&m_db, m_node, false, c.tag, false,
                                                                 &form, c.kind, ""))
            << m_echo.str();
        const OvFormItemQt* item = form.find_item(c.tag);
        ASSERT_NE(nullptr, item) << c.tag;
        EXPECT_EQ(c.checkbox, item->get_checkbox()) << c.tag << " " << c.kind;
        EXPECT_EQ(c.readonly, item->get_readonly()) << c.tag << " " << c.kind;
    }
}

// The stored value of "Shade" is empty, so "dark" can only have come from working out the
// definition.
TEST_F(ObjectForm, TheItemOfADerivedVariableShowsTheComputedValue)
{
    ASSERT_EQ(OvErrC_ok, add_item("Shade")) << m_echo.str();
    ASSERT_NE(nullptr, m_form.find_item("Shade"));
    EXPECT_EQ("dark", m_form.find_item("Shade")->get_value());
}

// The two switches work independently: one adds "Kind", the other "Secret". An added row takes its
// place in the order of the variables instead of going to the end.
TEST_F(ObjectForm, TheWholeFormLeavesOutSystemAndPrivateValuesUnlessAskedFor)
{
    struct Case {
        bool showSystem;
        bool showPrivate;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {false, false, {"Colour", "Shade", "Total"}},
        {true, false, {"Colour", "Shade", "Kind", "Total"}},
        {false, true, {"Colour", "Shade", "Secret", "Total"}},
        {true, true, {"Colour", "Shade", "Secret", "Kind", "Total"}},
    };
    for (const Case& c : cases) {
        OvFormQt form;
        ASSERT_EQ(OvErrC_ok, OvDBManagerQt::fill_object_form(&m_db, m_node, false, c.showSystem,
                                                             c.showPrivate, &form))
            << m_echo.str();
        // On a failure the two flags are printed as digits, for example "10" for system values
        // without private ones.
        EXPECT_EQ(c.labels, row_labels(form)) << c.showSystem << c.showPrivate;
    }
}

// System values are switched on here so that "Kind" gets an item as well. Each computed or own
// value is its variable's sole completion, as no other node has that tag.
TEST_F(ObjectForm, TheWholeFormMakesItemsAsTheSingleItemDoes)
{
    ASSERT_EQ(OvErrC_ok,
              OvDBManagerQt::fill_object_form(&m_db, m_node, false, true, false, &m_form))
        << m_echo.str();
    EXPECT_EQ(expected_item("Colour", "red", {"red", "blue"}, false), *m_form.find_item("Colour"));
    EXPECT_EQ(expected_item("Shade", "dark", {"dark"}, true), *m_form.find_item("Shade"));
    EXPECT_EQ(expected_item("Total", "7", {"7"}, true), *m_form.find_item("Total"));
    // A system value gets no completions.
    EXPECT_EQ(OvFormItemQt("Kind", "sys Kind", false, false), *m_form.find_item("Kind"));
}

// The item pointer taken after the first fill must still be the one found after the second, so
// existing items are changed in place and "Weight" is appended as a new row.
TEST_F(ObjectForm, FillingTwiceUpdatesTheValuesAndAddsOnlyNewItems)
{
    ASSERT_EQ(OvErrC_ok,
              OvDBManagerQt::fill_object_form(&m_db, m_node, false, false, false, &m_form))
        << m_echo.str();
    OvFormItemQt* colour = m_form.find_item("Colour");
    ASSERT_EQ(OvErrC_ok, m_node->set_variable("Colour", "green", false));
    m_node->add_variable(ov_test_variable("Weight", "3", true));
    ASSERT_EQ(OvErrC_ok,
              OvDBManagerQt::fill_object_form(&m_db, m_node, false, false, false, &m_form))
        << m_echo.str();
    EXPECT_EQ(colour, m_form.find_item("Colour"));
    EXPECT_EQ("green", colour->get_value());
    EXPECT_EQ((std::vector<std::string>{"Colour", "Shade", "Total", "Weight"}), row_labels(m_form));
}

// The third argument makes the form follow the parent chain. Both nodes have a "Colour", and the
// child's "pink" must win over the parent's "red" with a single row for the tag.
TEST_F(ObjectForm, AlongTheParentChainTheObjectsOwnValueIsShown)
{
    FormNode* child = new FormNode;
    ASSERT_EQ(OvErrC_ok, m_db.add_object(child, m_node, TestNode::kChildTag, std::string(),
                                         OvDBObject::kNoId, std::string()))
        << m_echo.str();
    child->add_variable(ov_test_variable("Colour", "pink", true));
    ASSERT_EQ(OvErrC_ok, OvDBManagerQt::fill_object_form(&m_db, child, true, false, false, &m_form))
        << m_echo.str();
    ASSERT_NE(nullptr, m_form.find_item("Colour"));
    EXPECT_EQ("pink", m_form.find_item("Colour")->get_value());
    // The parent's variables follow.
    EXPECT_EQ((std::vector<std::string>{"Colour", "Shade", "Total"}), row_labels(m_form));
}

// A window on a loaded database whose top-level nodes carry a "Name" and a "Note".
class ObjectSearch : public DBManagerFixture
{
protected:
    // The database must be open before the specification and the nodes go in. The notes are chosen
    // so that some nodes match by their note alone, such as "apple" through "taxi".
    void SetUp() override
    {
        DBManagerFixture::SetUp();
        m_window = &make_window();
        TestDatabase& db = database_of(*m_window);
        ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(db)) << m_echo.str();
        // The default specification is put in before the nodes are added.
        ASSERT_EQ(OvErrC_ok, db.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
        const std::vector<std::pair<std::string, std::string>> nodes = {
            {"box", "plain"}, {"apple", "taxi"}, {"Xylo", "big"}, {"bax", ""}, {"pear", "b(x"}};
        for (const auto& [name, note] : nodes) {
            TestNode* node = ov_test_add_named(db, name, std::string());
            ASSERT_NE(nullptr, node) << m_echo.str();
            ASSERT_EQ(OvErrC_ok, node->set_variable("Note", note, false)) << m_echo.str();
        }
    }

    // The names the view shows, sorted.
    std::vector<std::string> found() const
    {
        // Sorting makes the result independent of the order in which the search lists its hits, so
        // the expected lists below are alphabetical.
        std::vector<std::string> names;
        for (int row = 0; row < m_view.get_row_count(); ++row)
            names.push_back(m_view.get_cell(0, row)->get_value());
        std::sort(names.begin(), names.end());
        return names;
    }

    TestManager* m_window = nullptr;
    // Shared by the searches of one test, so a later search has to replace the rows of an earlier
    // one.
    OvQueryResultQt m_view;
};

// "box" and "plain" are joined to "box plain ", which is why "x p" can match across the two
// values. "b(x" has an unclosed group and finds nothing, while the escaped form finds the note of
// "pear".
TEST_F(ObjectSearch, FindsEveryObjectWhoseJoinedValuesMatch)
{
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // In the name or the note; case-sensitive, so "Xylo" has none.
        {"x", {"apple", "bax", "box", "pear"}},
        {"X", {"Xylo"}},
        // A full stop is any character.
        {"b.x", {"bax", "box", "pear"}},
        {"b\\(x", {"pear"}},
        // Values are joined, each followed by a blank.
        {"box plain ", {"box"}},
        {"x p", {"box"}},
        // No valid expression finds nothing.
        {"b(x", {}},
    };
    for (const Case& c : cases) {
        // The search takes the pattern as a variable it can write to, so the literal is copied
        // into a string first.
        std::string pattern = c.pattern;
        ASSERT_EQ(OvErrC_ok, m_window->search("T", pattern, "Name", &m_view)) << m_echo.str();
        EXPECT_EQ(c.names, found()) << c.pattern;
        // The table widget is checked besides the cells, so that rows left over from the previous
        // case would show up.
        EXPECT_EQ(static_cast<int>(c.names.size()), m_view.get_table()->rowCount()) << c.pattern;
        ASSERT_EQ(1, m_view.get_field_count());
    }
}

// The text typed into the prompt must be used for the search and also written back to the caller's
// string. "pp" occurs in "apple" alone.
TEST_F(ObjectSearch, AnEmptyPatternIsAskedForAndGivenBack)
{
    OvTestDialogDriver driver;
    driver.arm("Search", {"OK"}, "pp");
    std::string pattern;
    ASSERT_EQ(OvErrC_ok, m_window->search("T", pattern, "Name", &m_view)) << m_echo.str();
    EXPECT_EQ("pp", pattern);
    EXPECT_EQ(std::vector<std::string>{"apple"}, found());
    ASSERT_EQ(1u, driver.seen().size());
}

// The first search fills the view with four hits. The cancelled second one must leave both those
// rows and the empty pattern as they were, and answer OvErrC_okCancel.
TEST_F(ObjectSearch, ACancelledPromptLeavesTheViewUnchanged)
{
    std::string pattern = "x";
    ASSERT_EQ(OvErrC_ok, m_window->search("T", pattern, "Name", &m_view)) << m_echo.str();
    OvTestDialogDriver driver;
    driver.arm("Search", {"Cancel"});
    // The prompt comes up for an empty pattern, so the old one is cleared first.
    pattern.clear();
    EXPECT_EQ(OvErrC_okCancel, m_window->search("T", pattern, "Name", &m_view));
    EXPECT_TRUE(pattern.empty());
    EXPECT_EQ((std::vector<std::string>{"apple", "bax", "box", "pear"}), found());
    EXPECT_EQ(4, m_view.get_table()->rowCount());
}

} // namespace

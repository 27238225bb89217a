/*
 * Checks how a child object is created under parents that allow no kind of child, one kind or
 * several. The tests call create_child() on a creator bound to the fixture's database and then
 * read the recorded spare calls to see which member and spec were asked for. Where a dialog is
 * expected, a driver is armed first, since the dialog is answered while create_child() is still
 * running.
 */
#include "ovdbobjcreateqt.h"
#include "ovtestdbtools.h"
#include "ovtestdialogdriver.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvalin;

namespace {

const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("Cancel");
const QString kCreateTitle = QStringLiteral("Create Child");

class ObjectCreateTest : public DbToolsFixture
{
protected:
    OvDBObjCreateQt m_creator{&m_db};
};

TEST_F(ObjectCreateTest, ParentWithoutChildKindsIsRefused)
{
    TestNode* plain = add("Plain", "Plain");
    ASSERT_TRUE(plain);
    // Has no spec and is never added to the database, unlike the node above, whose spec exists but
    // allows no children.
    TestNode loose;
    struct Case {
        const char* name;
        OvDBObject* parent;
        QString text;
        int rc;
    };
    // Both parents are refused with a message, yet the codes differ: a spec without children
    // answers as a cancel, a missing spec as ok.
    const Case kCases[] = {
        {"no children", plain,
         QStringLiteral("This object type (Plain object spec) does not allow children."),
         OvErrC_okCancel},
        {"no spec", &loose, QStringLiteral("This object has no spec, and cannot create children."),
         OvErrC_ok},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OvTestDialogDriver driver;
        driver.arm(kCreateTitle, {kOk});
        // Starts as a real object, so the null found afterwards proves that create_child() cleared
        // it.
        OvDBObject* child = plain;
        EXPECT_EQ(c.rc, m_creator.create_child(c.parent, &child));
        EXPECT_EQ(nullptr, child);
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(c.text, driver.seen()[0].text);
    }
    EXPECT_TRUE(m_db.m_spareCalls.empty());
}

TEST_F(ObjectCreateTest, OneKindIsTakenWithoutAsking)
{
    TestNode* parent = add("One", "One");
    ASSERT_TRUE(parent);
    OvDBObject* child = nullptr;
    ASSERT_EQ(OvErrC_ok, m_creator.create_child(parent, &child)) << m_echo.str();
    ASSERT_EQ(1u, m_db.m_spareCalls.size());
    const SpareCall& call = m_db.m_spareCalls[0];
    EXPECT_EQ(parent->get_id(), call.parentId);
    EXPECT_EQ("Note", call.memberTag);
    EXPECT_EQ(spec_id("Plain"), call.specId);
    EXPECT_TRUE(call.childCleared);
    ASSERT_TRUE(child);
    EXPECT_EQ(parent, child->get_parent());
    // A null result pointer is allowed: the child is still created, which the second recorded call
    // shows.
    EXPECT_EQ(OvErrC_ok, m_creator.create_child(parent, nullptr)) << m_echo.str();
    EXPECT_EQ(2u, m_db.m_spareCalls.size());
}

TEST_F(ObjectCreateTest, SeveralKindsAreOfferedAndCancelCreatesNothing)
{
    TestNode* parent = add("Many", "Many");
    ASSERT_TRUE(parent);
    struct Case {
        QStringList presses;
        QString input;
        int rc;
        const char* memberTag;
        const char* spec;
    };
    // The text picked decides both values: "Item (Leaf)" leads to member "Item" with spec "Leaf".
    // "Note" carries no spec in brackets and leads to "Plain".
    const Case kCases[] = {
        {{kCancel}, QStringLiteral("Item (Mid)"), OvErrC_okCancel, nullptr, nullptr},
        {{kOk}, QStringLiteral("Item (Leaf)"), OvErrC_ok, "Item", "Leaf"},
        {{kOk}, QStringLiteral("Note"), OvErrC_ok, "Note", "Plain"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input.toStdString());
        // The rows share the database, so the calls of the row before are dropped to keep the
        // counts below at one or none.
        m_db.m_spareCalls.clear();
        ItemListSpy spy;
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Child Object"), c.presses, c.input);
        OvDBObject* child = nullptr;
        EXPECT_EQ(c.rc, m_creator.create_child(parent, &child)) << m_echo.str();
        ASSERT_EQ(1u, spy.m_shown.size());
        EXPECT_EQ((QStringList{"Item (Base)", "Item (Mid)", "Item (Leaf)", "Note"}),
                  spy.m_shown[0].items);
        // A null member tag marks the cancelled row, where neither a call nor a child may result.
        if (!c.memberTag) {
            EXPECT_TRUE(m_db.m_spareCalls.empty());
            EXPECT_EQ(nullptr, child);
            continue;
        }
        ASSERT_EQ(1u, m_db.m_spareCalls.size());
        EXPECT_EQ(c.memberTag, m_db.m_spareCalls[0].memberTag);
        EXPECT_EQ(spec_id(c.spec), m_db.m_spareCalls[0].specId);
        EXPECT_NE(nullptr, child);
    }
}

TEST_F(ObjectCreateTest, ChoicesAreThoseOfTheClipboard)
{
    TestNode* parent = add("Many", "Many");
    ASSERT_TRUE(parent);
    OvPtrArray<OvChildChoice> choices;
    m_creator.get_child_choices(parent, &choices);
    ASSERT_EQ(4, choices.length());
    // Index 2 is the third choice, the same place that "Item (Leaf)" has in the dialog's list
    // above.
    EXPECT_EQ("Leaf", choices[2]->m_specName);
    EXPECT_EQ("Item", choices[2]->m_memberTag);
}

TEST_F(ObjectCreateTest, CopiesShareTheDatabaseAndDumpTheClassName)
{
    OvDBObjCreateQt copy(m_creator);
    EXPECT_TRUE(copy == m_creator);
    // A creator on another database is unequal until the assignment gives it the same one.
    ToolsDatabase other;
    OvDBObjCreateQt elsewhere(&other);
    EXPECT_FALSE(elsewhere == m_creator);
    elsewhere = m_creator;
    EXPECT_TRUE(elsewhere == m_creator);
    std::ostringstream dumped;
    dumped << copy;
    EXPECT_EQ("OvDBObjCreateQt\n", dumped.str());
}

} // namespace

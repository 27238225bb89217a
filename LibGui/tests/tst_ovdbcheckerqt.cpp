/*
 * Drives the database checker's window against a small real database and reads back what its
 * widgets show. The fixture opens the database and declares one spec, make_findings() plants three
 * known problems, and run_check() must then list them one to a row and explain the first. The
 * tests find widgets by object name and emit their signals directly, so no mouse input is needed.
 * Expected detail text is not spelled out but rendered from the checker's own short message.
 */
#include "ovdbchecker.h"
#include "ovdbcheckerqt.h"
#include "ovdbcheckitem.h"
#include "ovhtmlrenderer.h"
#include "ovmarkuppage.h"
#include "ovtestdatabase.h"
#include "ovteststore.h"
#include "ovvariable.h"
#include "textutils.h"

#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvalin;

namespace {

// A node whose title is its name, as the finance records show theirs.
class NamedNode : public TestNode
{
public:
    std::string get_title() const override
    {
        // A node that lacks the variable gets an empty title instead of a null dereference.
        const OvVariable* name = find_variable("Name", false);
        return name ? name->get_value() : std::string();
    }
};

// An open database whose "Account"s need a name and may hold "Entry" children.
class CheckerWindowTest : public OvSettingsFixture
{
protected:
    void SetUp() override
    {
        OvSettingsFixture::SetUp();
        m_db.m_fullPostLoad = true;
        ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(m_db));
        // The spec is handed to the database; nothing in this fixture deletes it.
        auto* account = new OvObjectSpec("Account");
        // Name is prompted for and has no value of its own, so an account added without one counts
        // as unfilled. Entry is the one child tag listed, so a child under another tag is not
        // valid.
        account->set_text("$<Name> = promptField();\n$[Entry] = ${Default}[];\n");
        ASSERT_EQ(OvErrC_ok, m_db.add_object_spec(account));
        ASSERT_EQ(OvErrC_ok, m_db.resolve_spec(account));
        // Kept as an id because add_object() takes the spec by its number.
        m_accountSpec = account->get_id();
    }
    void TearDown() override
    {
        // Its geometry is stored while the test's directories and error service still stand.
        m_window.hide();
        // The base goes last, the reverse of SetUp(). As a member, m_window is destroyed only
        // after this returns, which would be too late for storing anything.
        OvSettingsFixture::TearDown();
    }

    // Adds a node under parent, or at the top of the database when parent is null; the tag follows
    // the same choice. On failure it records a test failure with the echoed errors and returns
    // null, so a caller asserts on the result before using it.
    NamedNode* add(const std::string& name, OvDBObject* parent, const std::string& memberTag,
                   int specId)
    {
        auto* node = new NamedNode;
        OvDBObject* holder = parent ? parent : static_cast<OvDBObject*>(&m_db);
        const std::string tag = parent ? TestNode::kChildTag : TestDatabase::kItemTag;
        // The node is added before its variable is set. An empty name sets no variable at all,
        // which is how the unfilled account comes about.
        if (ov_err_is_error(m_db.add_object(node, holder, tag, memberTag, specId, "")) ||
            (!name.empty() && ov_err_is_error(node->set_variable("Name", name, false)))) {
            ADD_FAILURE() << m_echo.str();
            return nullptr;
        }
        return node;
    }

    // An account without a name, holding a stray child that carries an undeclared variable
    // under a tag the account does not list: one finding about the account, two about the
    // stray.
    void make_findings()
    {
        m_account = add("", nullptr, "", m_accountSpec);
        ASSERT_TRUE(m_account);
        // kNoId gives the stray no spec, so nothing declares the Colour that is set on it below.
        m_stray = add("Stray", m_account, "Bogus", OvDBObject::kNoId);
        ASSERT_TRUE(m_stray);
        ASSERT_EQ(OvErrC_ok, m_stray->set_variable("Colour", "red", false));
    }

    // findChild() matches both type and object name and gives null when either differs, so the
    // names used here are part of what the window has to keep.
    QTreeWidget* list() { return m_window.findChild<QTreeWidget*>("issueList"); }
    QTextBrowser* details() { return m_window.findChild<QTextBrowser*>("issueDetails"); }
    QPushButton* button(const char* name) { return m_window.findChild<QPushButton*>(name); }

    // Reads the list back as pairs of object and issue in display order. On the way it checks that
    // each row carries its own index, counted from 0, in the user role.
    std::vector<std::pair<std::string, std::string>> rows()
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list()->topLevelItem(i);
            EXPECT_EQ(i, row->data(0, Qt::UserRole).toInt());
            out.emplace_back(ov_from_qstring(row->text(0)), ov_from_qstring(row->text(1)));
        }
        return out;
    }

    // The text the details show for a short message.
    static QString rendered(const std::string& shortMessage)
    {
        // The message goes to HTML and then through a QTextDocument, so that a comparison with the
        // browser is plain text against plain text.
        OvMarkupPage page(false);
        page.add_text(shortMessage);
        std::string html;
        EXPECT_EQ(OvErrC_ok, OvHtmlRenderer::to_html(&page, html));
        QTextDocument document;
        document.setHtml(ov_to_qstring(html));
        return document.toPlainText();
    }

    // The index is the checker's. It agrees with the list's rows right after a fill, but no longer
    // once the checker has run again without one.
    std::string short_message(int index)
    {
        return m_db.get_checker()->get_item(index)->get_short_message();
    }

    // Declared before m_window, which is given its address: members are destroyed in reverse
    // order, so the window goes before the database.
    TestDatabase m_db;
    int m_accountSpec = -1;
    NamedNode* m_account = nullptr;
    NamedNode* m_stray = nullptr;
    // Without a parent widget the window is top-level, and the fixture alone owns it.
    OvDBCheckerQt m_window{nullptr, &m_db};
};

TEST_F(CheckerWindowTest, RunCheckListsTheFindingsAndExplainsTheFirst)
{
    make_findings();
    ASSERT_EQ(OvErrC_ok, m_window.run_check()) << m_echo.str();
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_EQ(QStringLiteral("Databse Check"), m_window.windowTitle());
    EXPECT_FALSE(m_window.windowIcon().isNull());
    // A pixmap that cannot be loaded has size 0 by 0, so this also proves that the image resource
    // is there.
    EXPECT_EQ(QSize(64, 64), QPixmap(QStringLiteral(":/images/ovdbfix.png")).size());
    EXPECT_EQ(QStringLiteral("Object"), list()->headerItem()->text(0));
    EXPECT_EQ(QStringLiteral("Issue"), list()->headerItem()->text(1));
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ((Rows{{"", "Unfilled variables"},
                    {"Stray", "Extra variables"},
                    {"Stray", "Not valid child"}}),
              rows());
    // run_check() selects the first row by itself; nothing is clicked here.
    const QList<QTreeWidgetItem*> selected = list()->selectedItems();
    ASSERT_EQ(1, selected.size());
    EXPECT_EQ(list()->topLevelItem(0), selected[0]);
    EXPECT_EQ(rendered(short_message(0)), details()->toPlainText());
    EXPECT_FALSE(details()->toPlainText().isEmpty());
}

TEST_F(CheckerWindowTest, SelectingARowExplainsItsFinding)
{
    make_findings();
    ASSERT_EQ(OvErrC_ok, m_window.run_check()) << m_echo.str();
    list()->setCurrentItem(list()->topLevelItem(2));
    EXPECT_EQ(rendered(short_message(2)), details()->toPlainText());
    // Rows 1 and 2 are both about the stray, so the details follow the finding and not the object.
    EXPECT_NE(rendered(short_message(1)), details()->toPlainText());
}

TEST_F(CheckerWindowTest, RecheckClearsTheSelectionAndTheDetails)
{
    make_findings();
    ASSERT_EQ(OvErrC_ok, m_window.run_check()) << m_echo.str();
    emit button("recheckButton")->pressed();
    // The same three findings are listed again, but a recheck selects none of them, unlike
    // run_check() and fill_issues().
    EXPECT_EQ(3, list()->topLevelItemCount());
    EXPECT_TRUE(list()->selectedItems().isEmpty());
    EXPECT_TRUE(details()->toPlainText().isEmpty());
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(CheckerWindowTest, ButtonsAndActivationNameTheObjectNotTheRow)
{
    make_findings();
    ASSERT_EQ(OvErrC_ok, m_window.run_check()) << m_echo.str();
    QSignalSpy selects(&m_window, &OvDBCheckerQt::select_id);
    QSignalSpy edits(&m_window, &OvDBCheckerQt::edit_id);
    // Row 1 is the stray's first finding; both signals must carry the stray's id and not the 1.
    list()->setCurrentItem(list()->topLevelItem(1));
    emit button("goButton")->pressed();
    emit button("editButton")->pressed();
    ASSERT_EQ(1, selects.size());
    EXPECT_EQ(m_stray->get_id(), selects[0][0].toInt());
    ASSERT_EQ(1, edits.size());
    EXPECT_EQ(m_stray->get_id(), edits[0][0].toInt());

    // Activation acts on the item passed with the signal: row 1 was made current above, yet the
    // account of row 0 is named.
    emit list()->itemActivated(list()->topLevelItem(0), 0);
    ASSERT_EQ(2, edits.size());
    EXPECT_EQ(m_account->get_id(), edits[1][0].toInt());
}

TEST_F(CheckerWindowTest, WithoutFindingsTheListIsEmptyAndTheButtonsDoNothing)
{
    ASSERT_EQ(OvErrC_ok, m_window.run_check()) << m_echo.str();
    EXPECT_EQ(0, list()->topLevelItemCount());
    EXPECT_TRUE(details()->toPlainText().isEmpty());
    QSignalSpy selects(&m_window, &OvDBCheckerQt::select_id);
    QSignalSpy edits(&m_window, &OvDBCheckerQt::edit_id);
    emit button("goButton")->pressed();
    emit button("editButton")->pressed();
    // With no row there is no id to send, so the signals must stay silent instead of carrying a
    // placeholder.
    EXPECT_EQ(0, selects.size());
    EXPECT_EQ(0, edits.size());
}

TEST_F(CheckerWindowTest, RefillFollowsNewFindings)
{
    make_findings();
    ASSERT_EQ(OvErrC_ok, m_window.run_check()) << m_echo.str();
    // The account gets its name: its finding goes, and the stray's move up.
    ASSERT_EQ(OvErrC_ok, m_account->set_variable("Name", "Savings", false));
    // The checker runs again without the window: its items go from three to two while the window
    // still lists three.
    ASSERT_EQ(OvErrC_ok, m_db.get_checker()->check_if_due(0, true)) << m_echo.str();
    ASSERT_EQ(2, m_db.get_checker()->get_item_count());

    // Until the refill the rows, the details and the buttons keep to the findings shown.
    QSignalSpy edits(&m_window, &OvDBCheckerQt::edit_id);
    EXPECT_EQ(3, list()->topLevelItemCount());
    emit button("editButton")->pressed();
    ASSERT_EQ(1, edits.size());
    // The checker's item 0 is about the stray by now, so naming the account shows that the window
    // works from what it kept at the last fill.
    EXPECT_EQ(m_account->get_id(), edits[0][0].toInt());

    ASSERT_EQ(OvErrC_ok, m_window.fill_issues()) << m_echo.str();
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ((Rows{{"Stray", "Extra variables"}, {"Stray", "Not valid child"}}), rows());
    // A refill selects the first row again, which is now the stray's.
    EXPECT_EQ(list()->topLevelItem(0), list()->selectedItems().value(0));
    EXPECT_EQ(rendered(short_message(0)), details()->toPlainText());
    emit button("editButton")->pressed();
    ASSERT_EQ(2, edits.size());
    EXPECT_EQ(m_stray->get_id(), edits[1][0].toInt());
}

TEST_F(CheckerWindowTest, CloseHidesTheWindowAndStoresItsGeometry)
{
    ASSERT_EQ(OvErrC_ok, m_window.run_check()) << m_echo.str();
    emit button("closeButton")->pressed();
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_TRUE(shown_errors().empty());
    // The width is stored as decimal text. Hiding a window leaves width() as it was, so the two
    // can be compared after the close.
    EXPECT_EQ(std::to_string(m_window.width()), get("OvDBCheckerQt.width"));
}

TEST_F(CheckerWindowTest, CopiesCompareAndDumpTheSelection)
{
    make_findings();
    ASSERT_EQ(OvErrC_ok, m_window.run_check()) << m_echo.str();
    OvDBCheckerQt copy(m_window);
    EXPECT_TRUE(copy == m_window);
    copy.reset(true);
    EXPECT_FALSE(copy == m_window);

    std::ostringstream dumped;
    dumped << m_window;
    // The dump is taken from m_window after the copy was reset and still lists an entry, so the
    // two windows do not share their selection.
    EXPECT_EQ("OvDBCheckerQt\n"
              " Selected: \n"
              "    OvIdList\n"
              "     id[0]: 0,-1\n"
              " Base Class\n"
              "    OvDialogQt\n",
              dumped.str());
}

} // namespace

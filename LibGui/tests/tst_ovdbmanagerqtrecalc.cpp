/*
 * Tests the recalculation of the database window and what hangs on it: the notification list, the
 * tree that shows it, the tools a notification opens, the status texts, and the timer ticks that
 * may arrive meanwhile. The fixture opens a new file, and most tests then call start(), which runs
 * the first recalculation, so their counts go on from one. Tests put work into a run through the
 * window's m_pre and m_post hooks and read its counters and recorded selections afterwards. Later
 * tests cover setting a variable's value and the copying, comparing and printing of a window.
 */
#include "ovdbchecker.h"
#include "ovdbcheckerqt.h"
#include "ovdbscript.h"
#include "overrdetails.h"
#include "overrhandler.h"
#include "ovnotifyitem.h"
#include "ovobjectspec.h"
#include "ovquery.h"
#include "ovspeclistqt.h"
#include "ovtestdbmanager.h"
#include "ovtestdialogdriver.h"
#include "ovtestscriptbudget.h"

#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string_view>
#include <utility>

using namespace Orvalin;

namespace {

// The notifications as (id, priority, message), in list order.
using Shown = std::vector<std::tuple<int, double, std::string>>;

// Copies the values out of the list, so a result taken before a recalculation can still be
// compared after the list has been rebuilt.
Shown shown_of(const OvDBManagerQt& window)
{
    Shown shown;
    const OvPtrArray<OvNotifyItem>& list = window.get_notifications();
    for (int i = 0; i < list.length(); ++i)
        shown.emplace_back(list[i]->get_object_id(), list[i]->get_priority(),
                           list[i]->get_message());
    return shown;
}

// The text names no number of findings, so one finding and three give the same expected entry.
const std::tuple<int, double, std::string> kIntegrity{kOvNotifyIntegrity, 100.0,
                                                      "Database needs integrity check"};
const std::tuple<int, double, std::string> kSpecErrors{kOvNotifyBuild, 100.0, "Object spec errors"};

// A window with a file open, its tools at hand.
class DBManagerRecalc : public DBManagerFixture
{
protected:
    // The database belongs to the window made here, and m_fullPostLoad has to be set before
    // create_file for it to affect the new file.
    void SetUp() override
    {
        DBManagerFixture::SetUp();
        m_window = &make_window();
        m_db = &database_of(*m_window);
        // The new file gets its "Default" and "TopLevel", as the application's do.
        m_db->m_fullPostLoad = true;
        ASSERT_EQ(OvErrC_ok, m_window->create_file(m_file, true)) << m_echo.str();
    }

    // The start-up of the window on the file open: shown, recalculated, the builds done.
    void start()
    {
        ASSERT_EQ(OvErrC_ok, m_window->startup(std::string(), false, 0, std::string()))
            << m_echo.str();
        ASSERT_EQ(1, m_window->m_preRecalcs);
    }

    // A specification whose script "failing" failed on its last run.
    void add_failing_spec_script(const std::string& name)
    {
        // This only adds the text that declares the script. The script is there to be run once the
        // specification has been built, so a test calls start() and then run_spec_script.
        add_spec(name, "@Script failing \"throw 'broken';\";\n");
    }
    // Needs a built specification with exactly one script. The script's exception does not make
    // run() fail: the call answers OvErrC_ok and the error is kept in the script's error text,
    // where the recalculation finds it.
    void run_spec_script(const std::string& name)
    {
        OvObjectSpec* spec = m_db->find_object_spec(name);
        ASSERT_TRUE(spec && spec->get_script_count() == 1) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, spec->get_script(0)->run(spec));
        ASSERT_FALSE(spec->get_script(0)->get_error_text().empty());
    }

    // Adds the specification without building it, so faulty text is accepted here and shows up in
    // a later recalculation.
    OvObjectSpec* add_spec(const std::string& name, const std::string& text)
    {
        auto* spec = new OvObjectSpec(name);
        spec->set_text(text);
        EXPECT_EQ(OvErrC_ok, m_db->add_object_spec(spec)) << m_echo.str();
        return spec;
    }

    // "Account"s must have a "Name": each one added with an empty name is a finding.
    TestNode* add_account(const std::string& name)
    {
        // The specification is made and resolved on the first call, and later calls find it by
        // name, so all accounts in a test share it.
        OvObjectSpec* account = m_db->find_object_spec("Account");
        if (!account) {
            account = add_spec("Account", "$<Name> = promptField();\n");
            EXPECT_EQ(OvErrC_ok, m_db->resolve_spec(account)) << m_echo.str();
        }
        auto* node = new TestNode;
        EXPECT_EQ(OvErrC_ok, m_db->add_object(node, m_db, TestDatabase::kItemTag, std::string(),
                                              account->get_id(), std::string()))
            << m_echo.str();
        // With an empty name the variable is left unset, and that is what the integrity check
        // reports.
        if (!name.empty()) {
            EXPECT_EQ(OvErrC_ok, node->set_variable("Name", name, false));
        }
        EXPECT_EQ(OvErrC_ok, m_db->commit("Add " + name)) << m_echo.str();
        return node;
    }
    void add_unnamed_accounts(int count)
    {
        for (int i = 0; i < count; ++i)
            add_account(std::string());
    }

    // A node whose own script failed on its last run.
    TestNode* add_failing_script(const std::string& name)
    {
        // Here the script belongs to the node itself rather than to a specification, which decides
        // what activating its notification opens.
        TestNode* node = ov_test_add_named(*m_db, name, "Add " + name);
        auto* script = new OvDBScript("bad " + name, "throw 'broken';");
        EXPECT_EQ(OvErrC_ok, node->add_script(script));
        EXPECT_EQ(OvErrC_ok, script->run(node));
        EXPECT_FALSE(script->get_error_text().empty());
        return node;
    }

    // The tree item of the notification with the id, after a fill.
    static QTreeWidgetItem* item_of(QTreeWidget& tree, int id)
    {
        // The tree keeps each notification's id in the user data of column 0. The result is null
        // if no top-level item has the id, so callers that use the item directly rely on the
        // notification being there.
        for (int i = 0; i < tree.topLevelItemCount(); ++i)
            if (tree.topLevelItem(i)->data(0, Qt::UserRole).toInt() == id)
                return tree.topLevelItem(i);
        return nullptr;
    }

    TestManager* m_window = nullptr;
    TestDatabase* m_db = nullptr;
};

// One start must give exactly one refresh and end with the closing status text, with nothing in
// the list.
TEST_F(DBManagerRecalc, ACleanDatabaseGivesNoNotification)
{
    add_account("A");
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_TRUE(shown_of(*m_window).empty());
    EXPECT_EQ(1, m_window->m_refreshes);
    EXPECT_EQ("Recalculated", m_window->statusBar()->currentMessage().toStdString());
}

TEST_F(DBManagerRecalc, ManyFindingsGiveOneIntegrityNotification)
{
    ASSERT_NO_FATAL_FAILURE(add_unnamed_accounts(3));
    ASSERT_NO_FATAL_FAILURE(start());
    // The checker may list more findings than there are accounts, so this is a lower bound; what
    // must be exact is the single notification.
    EXPECT_GE(m_db->get_checker()->get_item_count(), 3);
    EXPECT_EQ(Shown{kIntegrity}, shown_of(*m_window));
}

// The post hook adds its entries out of order, and they must come out as 100, 200, 300. The
// integrity entry precedes "first", which has the same priority. The errors also have priority 100
// yet stand at the end, so they are not sorted in with the rest.
TEST_F(DBManagerRecalc, NotificationsComeByPriorityAndTheErrorsAfterThem)
{
    ASSERT_NO_FATAL_FAILURE(add_unnamed_accounts(1));
    add_failing_spec_script("Holder");
    // The build stops here, after "Holder" was built.
    add_spec("Broken", "$<Name> = ;\n");
    ASSERT_NO_FATAL_FAILURE(start());
    // The script can be run only now, because the start has built "Holder".
    ASSERT_NO_FATAL_FAILURE(run_spec_script("Holder"));
    // A second failing script, on an object. The expected list has one script entry and it names
    // "failing", so the specification's script is the one reported and this one adds no entry.
    add_failing_script("Later");
    // An entry made before the work begins must be missing from the result, since the list is
    // emptied after this hook has run.
    m_window->m_pre = [this] {
        m_window->add_notification("lost", 7, 1.0);
        return static_cast<int>(OvErrC_ok);
    };
    m_window->m_post = [this] {
        m_window->add_notification("third", 3, 300.0);
        m_window->add_notification("first", 1, 100.0);
        m_window->add_notification(new OvNotifyItem("second", 2, 200.0));
        return static_cast<int>(OvErrC_ok);
    };
    ASSERT_EQ(OvErrC_ok, m_window->recalc()) << m_echo.str();
    const Shown expected = {
        kIntegrity,           {1, 100.0, "first"},
        {2, 200.0, "second"}, {3, 300.0, "third"},
        kSpecErrors,          {kOvNotifyScript, 100.0, "Script errors in failing"},
    };
    EXPECT_EQ(expected, shown_of(*m_window));
}

// Query errors use the same id and priority as specification errors and differ only in the
// message.
TEST_F(DBManagerRecalc, AFailingQueryGivesTheQueryErrors)
{
    OvQuery* query = m_db->create_query();
    query->set_name("Broken");
    query->set_text("Field: Title=C, From=T;\n");
    ASSERT_EQ(OvErrC_ok, m_db->add_query(query));
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ((Shown{{kOvNotifyBuild, 100.0, "Query errors"}}), shown_of(*m_window));
}

// The text is corrected while the schema window is open, so the old error must stay listed until
// the window is hidden and the next recalculation builds again.
TEST_F(DBManagerRecalc, WithTheSchemaWindowShownNothingIsBuilt)
{
    OvObjectSpec* broken = add_spec("Broken", "$<Name> = ;\n");
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(Shown{kSpecErrors}, shown_of(*m_window));
    // Drops the error that the failed build left in the shared error object, so that it does not
    // carry over into the steps that follow.
    OvError::instance()->clear();

    broken->set_text("$<Name> = init(\"\");\n");
    {
        // The driver lives for this block alone, so its "No" answers the question asked on opening
        // the window and the recalculations below run without it.
        OvTestDialogDriver driver;
        driver.arm("Spec Edit", {"No"});
        ASSERT_EQ(OvErrC_ok, m_window->edit_specs()) << m_echo.str();
    }
    ASSERT_TRUE(m_window->get_spec_list()->isVisible());
    ASSERT_EQ(OvErrC_ok, m_window->recalc()) << m_echo.str();
    EXPECT_EQ(Shown{kSpecErrors}, shown_of(*m_window));

    // Once the window is hidden the build runs with the corrected text, and the error goes.
    m_window->get_spec_list()->hide();
    ASSERT_EQ(OvErrC_ok, m_window->recalc()) << m_echo.str();
    EXPECT_TRUE(shown_of(*m_window).empty());
}

TEST_F(DBManagerRecalc, ASuspendedRecalculationLeavesTheList)
{
    m_window->m_post = [this] {
        m_window->add_notification("kept", 4, 100.0);
        return static_cast<int>(OvErrC_ok);
    };
    ASSERT_NO_FATAL_FAILURE(start());
    const Shown before = shown_of(*m_window);
    ASSERT_EQ(1u, before.size());
    // Without the hook a full run would empty the list, so finding "kept" afterwards shows that
    // the list was not rebuilt.
    m_window->m_post = nullptr;
    // While suspended, recalc() still answers OvErrC_ok and sets its status text, but stops before
    // the pre hook, so the count stays at 1.
    m_window->set_recalc_suspended(true);
    ASSERT_EQ(OvErrC_ok, m_window->recalc());
    EXPECT_EQ(before, shown_of(*m_window));
    EXPECT_EQ(1, m_window->m_preRecalcs);
    EXPECT_EQ("Recalculating...", m_window->statusBar()->currentMessage().toStdString());
}

// When the post hook fails, the error is returned and the refresh and the closing status text are
// left out, so the status bar still says that the work is going on.
TEST_F(DBManagerRecalc, AFailingHookEndsTheRecalculationWhereItStands)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_window->m_post = [] { return ov_err_warning(OvErrC_Error, OV_HERE, "Post broke."); };
    const int refreshes = m_window->m_refreshes;
    EXPECT_TRUE(ov_err_is_error(m_window->recalc()));
    EXPECT_EQ(refreshes, m_window->m_refreshes);
    EXPECT_EQ("Recalculating...", m_window->statusBar()->currentMessage().toStdString());

    // A timer shows it through the error handlers.
    m_window->timer_expired();
    ASSERT_EQ(1u, m_handler.errors().size());
    EXPECT_EQ("Post broke.", m_handler.errors()[0].get_details(OvErrAspect_Details));
}

// The endless loop must be cut off by the time budget while the edit itself still succeeds. The
// error stays with the script, and the next recalculation turns it into a notification.
TEST_F(DBManagerRecalc, ARunawayScriptEndsAsAScriptErrorNotification)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TestNode* node = add_account("Runaway");
    ASSERT_EQ(OvErrC_ok, node->add_script(new OvDBScript("on_edit", "while (true) {}")));
    {
        // The short limit holds for this block, which has to enclose the edit because that is what
        // runs "on_edit".
        const OvShortScriptBudget budget(50);
        ASSERT_EQ(OvErrC_ok, m_db->begin_edit(node->get_id(), -1)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, m_db->commit_edit(node->get_id(), "Edit Runaway")) << m_echo.str();
        // At least one reading shows that the budget was consulted while the script ran.
        EXPECT_GT(budget.readings(), 0);
    }
    EXPECT_EQ(OvScriptBudget::kTimeLimitText, node->get_script(0)->get_error_text());
    ASSERT_EQ(OvErrC_ok, m_window->recalc()) << m_echo.str();
    EXPECT_EQ((Shown{{kOvNotifyScript, 100.0, "Script errors in on_edit"}}), shown_of(*m_window));
}

// Selecting the script entry again must not select the object a second time, whereas an ordinary
// entry passes its id on with each selection. That gives the node's id once and then 5 twice.
TEST_F(DBManagerRecalc, SelectingTheScriptErrorTwiceSelectsItsObjectOnce)
{
    TestNode* node = add_failing_script("A");
    // The hook stays in place, so the entry with id 5 is made again by the later recalculation and
    // can be selected again after the refill.
    m_window->m_post = [this] {
        m_window->add_notification("about 5", 5, 100.0);
        return static_cast<int>(OvErrC_ok);
    };
    ASSERT_NO_FATAL_FAILURE(start());
    QTreeWidget tree;
    ASSERT_EQ(OvErrC_ok, m_window->fill_notifications(&tree));
    QTreeWidgetItem* script = item_of(tree, kOvNotifyScript);
    QTreeWidgetItem* ordinary = item_of(tree, 5);
    ASSERT_TRUE(script && ordinary);
    m_window->notify_selected(script, 0);
    m_window->notify_selected(script, 0);
    EXPECT_EQ(std::vector<int>{node->get_id()}, m_window->m_selected);
    m_window->notify_selected(ordinary, 0);
    m_window->notify_selected(ordinary, 0);
    EXPECT_EQ((std::vector<int>{node->get_id(), 5, 5}), m_window->m_selected);
    // A null item, as comes with no current row, is ignored and does not clear the remembered
    // selection.
    m_window->notify_selected(nullptr, 0);
    EXPECT_EQ(3u, m_window->m_selected.size());

    // The selection survives a recalculation and a refill.
    ASSERT_EQ(OvErrC_ok, m_window->recalc());
    ASSERT_EQ(OvErrC_ok, m_window->fill_notifications(&tree));
    ASSERT_EQ(1, tree.selectedItems().size());
    EXPECT_EQ(5, tree.selectedItems()[0]->data(0, Qt::UserRole).toInt());
}

// The fill rebuilds the items and restores the selection without the tree's selection signal;
// otherwise each refill would look like a choice made by the user.
TEST_F(DBManagerRecalc, FillingTheTreeSendsNoSignalAndAnEmptyListHidesIt)
{
    m_window->m_post = [this] {
        m_window->add_notification("about 5", 5, 100.0);
        m_window->add_notification("about 6", 6, 100.0);
        return static_cast<int>(OvErrC_ok);
    };
    ASSERT_NO_FATAL_FAILURE(start());
    QTreeWidget tree;
    QSignalSpy selections(&tree, &QTreeWidget::itemSelectionChanged);
    ASSERT_EQ(OvErrC_ok, m_window->fill_notifications(&tree));
    EXPECT_FALSE(tree.isHidden());
    ASSERT_EQ(2, tree.topLevelItemCount());
    EXPECT_EQ("about 6", tree.topLevelItem(1)->text(0).toStdString());
    // Called directly instead of through the tree, so the window remembers id 6 while the tree
    // itself has sent nothing. The next fill must then mark the second item.
    m_window->notify_selected(tree.topLevelItem(1), 0);
    ASSERT_EQ(OvErrC_ok, m_window->fill_notifications(&tree));
    EXPECT_TRUE(tree.topLevelItem(1)->isSelected());
    EXPECT_EQ(0, selections.count());

    // With the hook gone the next run finds nothing to report, and filling with an empty list both
    // clears the tree and hides it.
    m_window->m_post = nullptr;
    ASSERT_EQ(OvErrC_ok, m_window->recalc());
    ASSERT_EQ(OvErrC_ok, m_window->fill_notifications(&tree));
    EXPECT_TRUE(tree.isHidden());
    EXPECT_EQ(0, tree.topLevelItemCount());
}

// The id decides where an activation goes: integrity opens the checker, a build error opens the
// schema window, and an id without a tool of its own is passed on as an object id.
TEST_F(DBManagerRecalc, ActivatingANotificationOpensTheToolThatFixesIt)
{
    ASSERT_NO_FATAL_FAILURE(add_unnamed_accounts(1));
    add_spec("Broken", "$<Name> = ;\n");
    m_window->m_post = [this] {
        m_window->add_notification("about 5", 5, 100.0);
        return static_cast<int>(OvErrC_ok);
    };
    ASSERT_NO_FATAL_FAILURE(start());
    OvError::instance()->clear();
    QTreeWidget tree;
    ASSERT_EQ(OvErrC_ok, m_window->fill_notifications(&tree));

    m_window->notify_activated(item_of(tree, kOvNotifyIntegrity), 0);
    EXPECT_TRUE(m_window->get_checker()->isVisible());
    {
        // Opening the schema window asks a question, so a driver has to be ready before the
        // activation.
        OvTestDialogDriver driver;
        driver.arm("Spec Edit", {"No"});
        m_window->notify_activated(item_of(tree, kOvNotifyBuild), 0);
    }
    EXPECT_TRUE(m_window->get_spec_list()->isVisible());
    m_window->notify_activated(item_of(tree, 5), 0);
    EXPECT_EQ(std::vector<int>{5}, m_window->m_activated);
    EXPECT_TRUE(m_handler.errors().empty());
}

// The object must be selected first and its script then opened in the editor. Accepting the dialog
// marks the database as modified and leaves the script without its error text.
TEST_F(DBManagerRecalc, AnObjectsScriptErrorOpensTheEditorAndOKStampsTheObject)
{
    TestNode* node = add_failing_script("A");
    // Saving first gives an unmodified database, without which the later check for a change would
    // prove nothing.
    ASSERT_EQ(OvErrC_ok, m_window->save()) << m_echo.str();
    ASSERT_FALSE(m_window->is_modified());
    ASSERT_NO_FATAL_FAILURE(start());
    QTreeWidget tree;
    ASSERT_EQ(OvErrC_ok, m_window->fill_notifications(&tree));
    {
        OvTestDialogDriver driver;
        driver.arm("Dialog", {"OK"});
        m_window->notify_activated(item_of(tree, kOvNotifyScript), 0);
    }
    EXPECT_EQ(std::vector<int>{node->get_id()}, m_window->m_selected);
    EXPECT_TRUE(m_window->is_modified());
    EXPECT_TRUE(node->get_script(0)->get_error_text().empty());
    EXPECT_FALSE(m_window->get_spec_list()->isVisible());
    EXPECT_TRUE(m_handler.errors().empty());
}

// The selection comes before the editor, so when it fails the activation ends there and its error
// goes to the handlers.
TEST_F(DBManagerRecalc, AFailedSelectionLeavesTheScriptEditorShut)
{
    add_failing_script("A");
    m_window->m_select = [](int) {
        return ov_err_warning(OvErrC_Error, OV_HERE, "Could not show it.");
    };
    ASSERT_NO_FATAL_FAILURE(start());
    QTreeWidget tree;
    ASSERT_EQ(OvErrC_ok, m_window->fill_notifications(&tree));
    // No dialog is expected: the driver fails the test on the editor.
    OvTestDialogDriver driver;
    m_window->notify_activated(item_of(tree, kOvNotifyScript), 0);
    ASSERT_EQ(1u, m_handler.errors().size());
    EXPECT_EQ("Could not show it.", m_handler.errors()[0].get_details(OvErrAspect_Details));
}

// The failing script belongs to a specification, so there is no object to select and the schema
// window opens instead of the script editor.
TEST_F(DBManagerRecalc, ASpecificationsScriptErrorOpensTheSchemaWindowOnIt)
{
    add_failing_spec_script("Holder");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(run_spec_script("Holder"));
    ASSERT_EQ(OvErrC_ok, m_window->recalc());
    QTreeWidget tree;
    ASSERT_EQ(OvErrC_ok, m_window->fill_notifications(&tree));
    m_window->notify_activated(item_of(tree, kOvNotifyScript), 0);
    EXPECT_TRUE(m_window->get_spec_list()->isVisible());
    EXPECT_TRUE(m_window->m_selected.empty());
    // Its build is due again once the schema window is closed.
    m_window->get_spec_list()->hide();
    ASSERT_EQ(OvErrC_ok, m_window->recalc());
    EXPECT_TRUE(shown_of(*m_window).empty());
    EXPECT_TRUE(m_handler.errors().empty());
}

// The check is run by hand just once, with no findings. The two rows that appear later must
// therefore come from the recalculation refilling the open window.
TEST_F(DBManagerRecalc, AVisibleCheckerWindowIsRefilledByEachRecalculation)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(OvErrC_ok, m_window->get_checker()->run_check()) << m_echo.str();
    auto* issues = m_window->get_checker()->findChild<QTreeWidget*>("issueList");
    ASSERT_NE(nullptr, issues);
    EXPECT_EQ(0, issues->topLevelItemCount());
    ASSERT_NO_FATAL_FAILURE(add_unnamed_accounts(2));
    ASSERT_EQ(OvErrC_ok, m_window->recalc()) << m_echo.str();
    EXPECT_EQ(2, issues->topLevelItemCount());
}

// The count rises from 1 to 2 with a file open and must stay at 2 after closing, although the call
// still answers OvErrC_ok.
TEST_F(DBManagerRecalc, RecalcIfLoadedRecalculatesOnlyWithAFile)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(OvErrC_ok, m_window->recalc_if_loaded());
    EXPECT_EQ(2, m_window->m_preRecalcs);
    ASSERT_EQ(OvErrC_ok, m_window->close_file(true));
    ASSERT_EQ(OvErrC_ok, m_window->recalc_if_loaded());
    EXPECT_EQ(2, m_window->m_preRecalcs);
}

TEST_F(DBManagerRecalc, AppliedSpecificationsAreRecalculated)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The count is read right after the signal, with no event loop in between, so the
    // recalculation has to run within the emit.
    emit m_window->get_spec_list()->specs_applied();
    EXPECT_EQ(2, m_window->m_preRecalcs);
}

// Counts a widget's paints, and the status texts the bar was painted with.
class PaintCount : public QObject
{
public:
    // Watches the widget through an event filter. The widget must outlive this object, because the
    // destructor takes the filter off again.
    explicit PaintCount(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintCount() override { m_widget->removeEventFilter(this); }
    PaintCount(const PaintCount&) = delete;
    PaintCount& operator=(const PaintCount&) = delete;

    int m_paints = 0;
    std::vector<std::string> m_texts;

protected:
    // The filter sees a paint before the widget does and returns false, so the widget still draws
    // itself and what is being measured does not change.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++m_paints;
            // The message is read at the moment of the paint, so a text that is set but replaced
            // before any paint never gets into the list.
            if (auto* bar = qobject_cast<QStatusBar*>(m_widget))
                m_texts.push_back(bar->currentMessage().toStdString());
        }
        return false;
    }

private:
    QWidget* m_widget;
};

// Shows the window with a content of its own, which it answers.
QWidget* show_window(QMainWindow& window)
{
    // The window takes ownership of its central widget, so callers use the returned pointer
    // without deleting it.
    auto* content = new QWidget;
    window.setCentralWidget(content);
    window.statusBar(); // made before the show, as a program's is
    window.resize(400, 300);
    window.show();
    // Paint events come to a window once it is exposed, so counting before that would miss them.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    return content;
}

// Where a save begins its work.
std::function<void()> g_saveBegins;

// Before its long work a save or a recalculation draws its status text, and nothing else: the
// rest of a window that shows a list of 100,000 rows is drawn already.
TEST_F(DBManagerRecalc, TheStatusTextIsDrawnBeforeTheWorkWithoutRedrawingTheWindow)
{
    struct Case {
        const char* text;
        std::function<int(TestManager&)> run;
    };
    const Case cases[] = {
        {"Saving...", [](TestManager& window) { return window.save(); }},
        {"Recalculating...", [](TestManager& window) { return window.recalc(); }},
    };
    QWidget* content = show_window(*m_window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_NE(nullptr, ov_test_add_named(*m_db, c.text, "Add")) << m_echo.str();
        // Delivers the paints still outstanding, so that the counters made next start with a
        // window that is fully drawn.
        QCoreApplication::processEvents();
        PaintCount window(content);
        PaintCount bar(m_window->statusBar());
        // Holds the texts painted by the time the work starts. For a save the "flushed" step fills
        // it, for a recalculation the pre hook does.
        std::vector<std::string> drawnBefore;
        g_saveBegins = [&] { drawnBefore = bar.m_texts; };
        OvDatabase::set_save_step_hook([](const char* step) {
            if (std::string_view(step) == "flushed")
                g_saveBegins();
        });
        m_window->m_pre = [&] {
            drawnBefore = bar.m_texts;
            return OvErrC_ok;
        };
        const int rc = c.run(*m_window);
        // Taken off before the result is checked, because a failing ASSERT returns at once and
        // would leave a hook that leads to locals which no longer exist.
        OvDatabase::set_save_step_hook(nullptr);
        ASSERT_EQ(OvErrC_ok, rc) << m_echo.str();
        // One entry means that the bar was painted exactly once before the work, already with the
        // new text.
        EXPECT_EQ(std::vector<std::string>{c.text}, drawnBefore);
        EXPECT_EQ(0, window.m_paints);
    }
}

// "Saved" is drawn as the save ends: a paint left to the event loop waits behind the window's
// refresh and the work it leaves for idle turns.
TEST_F(DBManagerRecalc, SavedIsDrawnBeforeTheSaveReturns)
{
    show_window(*m_window);
    ASSERT_NE(nullptr, ov_test_add_named(*m_db, "A", "Add A")) << m_echo.str();
    QCoreApplication::processEvents();
    // No events are processed between the save and the check, so the paints counted here happened
    // inside save() itself.
    PaintCount bar(m_window->statusBar());
    ASSERT_EQ(OvErrC_ok, m_window->save()) << m_echo.str();
    ASSERT_FALSE(bar.m_texts.empty());
    EXPECT_EQ("Saved", bar.m_texts.back());
}

// A tick without a request must do nothing. With one it recalculates and uses the request up, so
// asking for it afterwards gives false.
TEST_F(DBManagerRecalc, TheRequestTimerRecalculatesOnlyOnRequest)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_window->recalc_timer_expired();
    EXPECT_EQ(1, m_window->m_preRecalcs);
    m_db->request_recalculate();
    m_window->recalc_timer_expired();
    EXPECT_EQ(2, m_window->m_preRecalcs);
    EXPECT_FALSE(m_db->take_recalculate_request());
}

// timer_expired() recalculates even without a request, so a tick that was let through during the
// work would show as one run too many.
TEST_F(DBManagerRecalc, ATickDuringARecalculationOrASaveDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The flush before the work delivers the pending tick.
    QTimer::singleShot(0, m_window, &OvDBManagerQt::timer_expired);
    ASSERT_EQ(OvErrC_ok, m_window->recalc());
    EXPECT_EQ(2, m_window->m_preRecalcs);
    QTimer::singleShot(0, m_window, &OvDBManagerQt::timer_expired);
    ASSERT_EQ(OvErrC_ok, m_window->save()) << m_echo.str();
    EXPECT_EQ(2, m_window->m_preRecalcs);
    // Gives a tick that might still be queued the chance to run; the count staying at 2 shows that
    // none was merely put off.
    QCoreApplication::processEvents();
    EXPECT_EQ(2, m_window->m_preRecalcs);

    // A request that comes while the window is busy waits for the next tick.
    m_db->request_recalculate();
    // The tick now comes from inside the running recalculation. It must neither start another one
    // nor use up the request, so the count is 3 after this run and 4 after the next tick.
    m_window->m_pre = [this] {
        m_window->recalc_timer_expired();
        return static_cast<int>(OvErrC_ok);
    };
    m_window->timer_expired();
    EXPECT_EQ(3, m_window->m_preRecalcs);
    m_window->m_pre = nullptr;
    m_window->recalc_timer_expired();
    EXPECT_EQ(4, m_window->m_preRecalcs);
}

// A handler that lets a tick arrive while the error of a recalculation is being shown.
class TickingHandler : public OvErrHandler
{
public:
    explicit TickingHandler(OvDBManagerQt* window)
        : OvErrHandler(false, true, false), m_window(window)
    {
    }
    // Calls back into the window while it is still reporting the error, then passes the error's
    // own value on as the result.
    int handle(OvErrDetails& details) override
    {
        m_window->timer_expired();
        return details.get_value();
    }

private:
    OvDBManagerQt* m_window;
};

// The start and the outer tick make two runs. The tick sent by the handler must not add a third,
// which would fail in the same way and bring the handler up again.
TEST_F(DBManagerRecalc, ATickWhileTheErrorOfARecalculationIsShownDoesNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_window->m_pre = [] { return ov_err_warning(OvErrC_Error, OV_HERE, "Pre broke."); };
    TickingHandler ticking(m_window);
    // Declared after the handler it installs, so it is destroyed first and the handler is never
    // left registered once it is gone.
    const OvErrHandlerScope scope(&ticking);
    m_window->timer_expired();
    EXPECT_EQ(2, m_window->m_preRecalcs);
    EXPECT_EQ(1u, m_handler.errors().size());
}

// A node that refuses the value "bad" for any variable.
class PickyNode : public TestNode
{
public:
    // The message is written on a refusal alone, so an empty message after a successful set must
    // come from the caller of this check.
    bool validate_value(const std::string& /*name*/, const std::string& /*assoc*/,
                        const std::string& value, std::string& message) const override
    {
        if (value != "bad")
            return true;
        message = "Not that one.";
        return false;
    }
};

// A refused value answers OvErrC_InvalidValue, puts the object's reason in place of the old
// message and leaves the variable as it was. A success empties the message.
TEST_F(DBManagerRecalc, SetVariableValueSetsOnlyWhatTheObjectAccepts)
{
    auto* node = new PickyNode;
    ASSERT_NE(nullptr, ov_test_add_named(*m_db, "Picky", "Add Picky", node));
    std::string message = "old";
    EXPECT_EQ(OvErrC_InvalidValue,
              OvDBManagerQt::set_variable_value("Name", "bad", node, false, message));
    EXPECT_EQ("Not that one.", message);
    EXPECT_EQ("Picky", ov_test_name_of(*node));
    EXPECT_EQ(OvErrC_ok, OvDBManagerQt::set_variable_value("Name", "Good", node, false, message));
    EXPECT_TRUE(message.empty());
    EXPECT_EQ("Good", ov_test_name_of(*node));
    // A variable the object does not have is not made.
    EXPECT_EQ(OvErrC_ok, OvDBManagerQt::set_variable_value("Other", "x", node, false, message));
    EXPECT_EQ(nullptr, node->find_variable("Other", false));
}

// A copy shares the database but has its own notification items: the contents are equal while the
// pointers differ. It also counts as a further window, and the original stays the first one.
TEST_F(DBManagerRecalc, CopiesCompareTheirNotificationsRecentFilesAndSpecificationFiles)
{
    m_window->m_post = [this] {
        m_window->add_notification("about 5", 5, 100.0);
        return static_cast<int>(OvErrC_ok);
    };
    ASSERT_NO_FATAL_FAILURE(start());
    // The notifications are still in the list after closing, and the comparisons below depend on
    // that, since they read its first entry.
    ASSERT_EQ(OvErrC_ok, m_window->close_file(true));
    m_window->set_spec_file_import(path("in.ovo"));
    m_window->set_spec_file_export(path("out.ovo"));

    const OvDBManagerQt copy(*m_window);
    EXPECT_EQ(2, m_window->window_count());
    EXPECT_EQ(m_window, copy.first_window());
    EXPECT_TRUE(copy == *m_window);
    EXPECT_EQ(std::vector<std::string>{m_file}, copy.get_recent_files());
    EXPECT_EQ(m_window->get_database(), copy.get_database());
    EXPECT_EQ(shown_of(*m_window), shown_of(copy));
    EXPECT_NE(m_window->get_notifications()[0], copy.get_notifications()[0]);

    // Made on the same database but with none of the other settings, so it must compare unequal
    // until it is assigned.
    TestManager other(m_db);
    EXPECT_FALSE(other == *m_window);
    // Set to differ from the source, so that the assignment has to overwrite it with false.
    other.set_start_hidden(true);
    other = *m_window;
    EXPECT_FALSE(other.get_start_hidden());
    EXPECT_TRUE(other == *m_window);
    // Changing this one path is enough to make the two windows unequal again.
    other.set_spec_file_export(path("elsewhere.ovo"));
    EXPECT_FALSE(other == *m_window);

    std::ostringstream out;
    // The printed text must match to the blank, including the column the values start in and the
    // indented base class, so a new printed field has to be added to the expected text too.
    out << *m_window;
    EXPECT_EQ("    OvDBManagerQt\n"
              "     startHidden:    0\n"
              "     recordRecent:   1\n"
              "     loadRecent:     1\n"
              "     recentFile[0]:  " +
                  m_file +
                  "\n"
                  "     specFileImport: " +
                  path("in.ovo") +
                  "\n"
                  "     specFileExport: " +
                  path("out.ovo") +
                  "\n"
                  "     Base Class\n"
                  "        OvMainWindowQt\n",
              out.str());
}

} // namespace

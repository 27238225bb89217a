/*
 * Exercises the window that lists object specs and queries: filling, deleting, building, applying,
 * exporting, importing and closing. A test changes the schema in the fixture's database, triggers
 * a window action by its object name, and reads the list, the details and the results pane back.
 * Dialogs are answered by a driver that is armed before the trigger and asked afterwards what it
 * saw. The window does not follow changes made straight in the database, so tests refill the list
 * where they need it current. The recorded step labels show which database steps an action made.
 */
#include "ovspeclistqt.h"
#include "ovtestdialogdriver.h"
#include "ovtestfiles.h"
#include "ovtestschema.h"
#include "textutils.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvalin;

namespace {

const QString kOk = QStringLiteral("OK");
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");
const QString kCancel = QStringLiteral("Cancel");
const QString kDeleteTitle = QStringLiteral("Delete Spec");
const QString kApplyTitle = QStringLiteral("Apply Specs");

class SpecList : public SchemaFixture
{
protected:
    QListWidget* list() { return field<QListWidget>(&m_window, "specList"); }
    QString results() { return field<QTextBrowser>(&m_window, "resultsText")->toPlainText(); }
    QString details() { return field<QPlainTextEdit>(&m_window, "specDetails")->toPlainText(); }
    QAction* action(const char* name) { return field<QAction>(&m_window, name); }

    // The entries as the list shows them, with their ids.
    std::vector<std::pair<std::string, int>> entries()
    {
        std::vector<std::pair<std::string, int>> shown;
        for (int i = 0; i < list()->count(); ++i)
            shown.emplace_back(ov_from_qstring(list()->item(i)->text()),
                               list()->item(i)->data(Qt::UserRole).toInt());
        return shown;
    }
    std::vector<std::string> selected_texts()
    {
        std::vector<std::string> texts;
        for (const QListWidgetItem* item : list()->selectedItems())
            texts.push_back(ov_from_qstring(item->text()));
        return texts;
    }
    // Selects the entries of these texts, in this order, as a user's clicks would.
    void select(const std::vector<std::string>& texts)
    {
        // setSelected adds to the selection, and the order of texts matters: the details pane and
        // the delete question follow it.
        list()->clearSelection();
        for (const std::string& text : texts) {
            const QList<QListWidgetItem*> found =
                list()->findItems(ov_to_qstring(text), Qt::MatchExactly);
            ASSERT_EQ(1, found.size()) << text;
            found[0]->setSelected(true);
        }
    }
    int spec_id(const std::string& name) const { return m_db.find_object_spec(name)->get_id(); }
    int query_id(const std::string& name) const { return m_db.find_query(name)->get_id(); }

    // Points into the database of the base fixture, which is built before this member and
    // destroyed after it.
    OvSpecListQt m_window{&m_db};
};

// Specs carry the prefix OS: and come before the queries with Q:, and both groups are sorted by
// name. The id stored with an entry is what ties it to its object.
TEST_F(SpecList, ListsTheSpecificationsThenTheQueriesByNameWithTheirIds)
{
    ASSERT_EQ(OvErrC_ok, m_window.fill_list()) << m_echo.str();
    const std::vector<std::pair<std::string, int>> expected = {
        {"OS: Account", spec_id("Account")},   {"OS: Default", spec_id("Default")},
        {"OS: Loose", spec_id("Loose")},       {"OS: Saving", spec_id("Saving")},
        {"OS: TopLevel", spec_id("TopLevel")}, {"Q: Monthly", query_id("Monthly")},
        {"Q: Yearly", query_id("Yearly")},
    };
    EXPECT_EQ(expected, entries());
    select({"OS: Loose"});
    EXPECT_EQ(ov_to_qstring(m_db.find_object_spec("Loose")->get_text()), details());
    // Yearly stands below Loose in the list, so showing its text proves that the order of
    // selection counts, not the row.
    select({"Q: Yearly", "OS: Loose"});
    EXPECT_EQ(ov_to_qstring(kGoodQueryText), details()); // the first selected
    // A refill selects the same entries again.
    ASSERT_NE(nullptr, add_spec("Added", ""));
    ASSERT_EQ(OvErrC_ok, m_window.fill_list()) << m_echo.str();
    // After the refill the selection is reported in list order, so Loose now comes first. With the
    // added spec the seven entries become eight.
    EXPECT_EQ((std::vector<std::string>{"OS: Loose", "Q: Yearly"}), selected_texts());
    EXPECT_EQ(8, list()->count());
}

// One entry that cannot be deleted refuses the whole selection. Monthly is free to go, yet it
// survives when selected with Account, which Saving refers to; with TopLevel and Default both
// refusing, the message names TopLevel, the first selected.
TEST_F(SpecList, ADeleteThatIsRefusedDeletesNothingAndDoesNotRefill)
{
    TestNode* node = ov_test_add_named(m_db, "Node", "Add Node");
    ASSERT_TRUE(node);
    ASSERT_EQ(OvErrC_ok, m_db.apply_spec(node, spec_id("Loose"))) << m_echo.str();
    struct Case {
        std::vector<std::string> selection;
        QString text;
    };
    const Case kCases[] = {
        {{"OS: Loose"}, QStringLiteral("Object spec \"Loose\" is in use and cannot be deleted")},
        {{"Q: Monthly", "OS: Account"},
         QStringLiteral("Object spec \"Account\" is referenced in \"Saving\" and cannot be "
                        "deleted.")},
        {{"OS: Default"},
         QStringLiteral("Cannot delete... All databases must have a \"Default\" object spec.")},
        {{"OS: TopLevel", "OS: Default"},
         QStringLiteral("Cannot delete... All databases must have a \"TopLevel\" object spec.")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text.toStdString());
        ASSERT_EQ(OvErrC_ok, m_window.fill_list()) << m_echo.str();
        select(c.selection);
        const std::vector<std::pair<std::string, int>> before = entries();
        const size_t steps = labels().size();
        ASSERT_NE(nullptr, add_query("Unlisted", kGoodQueryText)); // a refill would show it
        OvTestDialogDriver driver;
        // Armed before the trigger, because trigger() comes back only after the dialog has been
        // answered.
        driver.arm(kDeleteTitle, {kOk});
        action("actionDelete")->trigger();
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(c.text.toStdString(), driver.seen()[0].text.toStdString());
        EXPECT_EQ(before, entries());
        EXPECT_EQ(1u, labels_since(steps).size()); // only the query added here
        EXPECT_EQ(OvErrC_ok, m_db.delete_query(query_id("Unlisted")));
    }
    EXPECT_TRUE(m_db.find_query("Monthly"));
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(SpecList, DeleteAsksForTheSelectedNamesAndDeletesEachAsItsOwnStep)
{
    ASSERT_EQ(OvErrC_ok, m_window.fill_list()) << m_echo.str();
    struct Case {
        QString answer;
        bool deleted;
    };
    // No comes first, so that both objects are still there when Yes deletes them.
    for (const Case& c : {Case{kNo, false}, Case{kYes, true}}) {
        SCOPED_TRACE(c.answer.toStdString());
        select({"Q: Yearly", "OS: Loose"});
        const size_t steps = labels().size();
        OvTestDialogDriver driver;
        driver.arm(kDeleteTitle, {c.answer});
        action("actionDelete")->trigger();
        ASSERT_EQ(1u, driver.seen().size());
        // Names appear without their OS: or Q: prefix, in the order of selection.
        EXPECT_EQ(QStringLiteral("Are you sure you want to delete \"Yearly\", \"Loose\"?"),
                  driver.seen()[0].text);
        EXPECT_EQ(!c.deleted, m_db.find_query("Yearly") != nullptr);
        EXPECT_EQ(!c.deleted, m_db.find_object_spec("Loose") != nullptr);
        const std::vector<std::string> recorded = labels_since(steps);
        if (c.deleted) {
            // At least two steps, one for each selected object and in the order of selection;
            // further steps may follow and are not checked.
            ASSERT_LE(2u, recorded.size());
            EXPECT_EQ("Delete query", recorded[0]);
            EXPECT_EQ("Delete objectspec", recorded[1]);
        } else {
            EXPECT_TRUE(recorded.empty());
        }
    }
    // The test does not refill here, so this list shows that a confirmed delete does so itself.
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"OS: Account", spec_id("Account")},
                                                        {"OS: Default", spec_id("Default")},
                                                        {"OS: Saving", spec_id("Saving")},
                                                        {"OS: TopLevel", spec_id("TopLevel")},
                                                        {"Q: Monthly", query_id("Monthly")}}),
              entries());
    EXPECT_TRUE(details().isEmpty()); // the deleted ids name nothing now
    EXPECT_TRUE(shown_errors().empty());
}

// Broken sorts before Later, and the build has to stop there. Later's fields are cleared
// beforehand and work as a marker: a count of 0 after the build means it was not reached, and 1
// after Broken is gone means it was parsed.
TEST_F(SpecList, BuildAllStopsAtTheFirstFailureAndSelectsOnlyIt)
{
    OvQuery* bad = add_query("Broken", kQueryErrorOnLine3);
    OvQuery* later = add_query("Later", kGoodQueryText);
    ASSERT_TRUE(bad && later);
    later->clear_fields(); // a parse fills them again
    int line = -1;
    // A copy is parsed to learn the expected message and line, which leaves the query in the
    // database as it was.
    ASSERT_TRUE(ov_err_is_error(OvQuery(*bad).parse(false, &line)));
    const std::string message = ov_err_get_message();
    m_error->clear(); // adding the query parsed it too
    EXPECT_EQ(3, line);
    ASSERT_EQ(OvErrC_ok, m_window.fill_list()) << m_echo.str();
    select({"OS: Account", "Q: Monthly"});
    action("actionBuildAll")->trigger();
    EXPECT_EQ(ov_to_qstring(message), results());
    EXPECT_EQ((std::vector<std::string>{"Q: Broken"}), selected_texts());
    EXPECT_EQ(0, later->get_field_count()); // never parsed
    EXPECT_EQ(0, m_error->get_error_count()) << m_error->get_details(OvErrAspect_Details);
    EXPECT_TRUE(shown_errors().empty());

    ASSERT_EQ(OvErrC_ok, m_db.delete_query(bad->get_id()));
    action("actionBuildAll")->trigger();
    EXPECT_EQ(QStringLiteral("Passed"), results());
    EXPECT_EQ(1, later->get_field_count());
}

TEST_F(SpecList, ApplyWithABuildErrorShowsTheMessageAndSignalsNothing)
{
    ASSERT_TRUE(add_query("Broken", kQueryErrorOnLine1));
    QSignalSpy applied(&m_window, &OvSpecListQt::specs_applied);
    {
        OvTestDialogDriver driver;
        driver.arm(kApplyTitle, {kOk});
        action("actionApplyChanges")->trigger();
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(QStringLiteral("There were build error - See \"Results\""),
                  driver.seen()[0].text);
    }
    EXPECT_EQ(0, applied.count());
    // The test has not filled the list itself, so finding the new query selected shows that
    // applying also listed it.
    EXPECT_EQ((std::vector<std::string>{"Q: Broken"}), selected_texts());
    EXPECT_TRUE(shown_errors().empty());

    ASSERT_EQ(OvErrC_ok, m_db.delete_query(m_db.find_query("Broken")->get_id()));
    // Taken after the delete, which may move the stamp too, so the later value comes from the
    // apply.
    const OvUpdateStamp stamp = m_db.get_last_update();
    action("actionApplyChanges")->trigger();
    EXPECT_EQ(1, applied.count());
    EXPECT_EQ(QStringLiteral("Applied"), results());
    EXPECT_LT(stamp, m_db.get_last_update());
}

// Cancel keeps the window open, No hides it without a signal, and Yes hides it with one
// specs_applied signal. Yes has to be the last case, because the close after the loop relies on
// nothing being pending.
TEST_F(SpecList, ClosingWithPendingChangesAsksWhetherToApply)
{
    struct Case {
        QString answer;
        bool visibleAfter;
        int emitted;
    };
    const Case kCases[] = {{kCancel, true, 0}, {kNo, false, 0}, {kYes, false, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.answer.toStdString());
        ASSERT_EQ(OvErrC_ok, m_window.show_specs(spec_id("Account"))) << m_echo.str();
        ASSERT_TRUE(m_window.isVisible());
        list()->clearSelection();
        action("actionEdit")->trigger(); // nothing selected: changes are pending all the same
        QSignalSpy applied(&m_window, &OvSpecListQt::specs_applied);
        OvTestDialogDriver driver;
        driver.arm(kApplyTitle, {c.answer});
        // close() answers false even where the window disappears: the close is refused and the
        // window hides itself instead, so the same object can be shown again.
        EXPECT_FALSE(m_window.close());
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(QStringLiteral("Do you want to apply the spec changes?"), driver.seen()[0].text);
        EXPECT_EQ(c.visibleAfter, m_window.isVisible());
        EXPECT_EQ(c.emitted, applied.count());
    }
    // Applied: nothing is pending, so the next close only hides.
    ASSERT_EQ(OvErrC_ok, m_window.show_specs(spec_id("Account")));
    OvTestDialogDriver driver; // any question would fail the test
    action("actionClose")->trigger();
    EXPECT_FALSE(m_window.isVisible());
    for (const OvErrDetails& e : shown_errors())
        ADD_FAILURE() << e.get_details(OvErrAspect_Details);
}

// Exports the schema with a good Monthly, breaks that query, and imports the file over it. The
// import must restore the exported text in one step, so that a single undo brings the broken text
// back.
TEST_F(SpecList, ExportAndImportCarryTheSchemaAndUndoTakesAnImportBack)
{
    const std::string file = path("schema.ovo");
    {
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Export Spec"), {QStringLiteral("Save")}, ov_to_qstring(file));
        action("actionExport")->trigger();
    }
    ASSERT_NE(std::string::npos, ov_test_read_file(file).find("Monthly")) << m_echo.str();
    OvQuery* monthly = m_db.find_query("Monthly");
    ASSERT_EQ(OvErrC_ok, m_db.begin_edit(monthly->get_id(), -1));
    monthly->set_text(kQueryErrorOnLine1);
    ASSERT_EQ(OvErrC_ok, m_db.commit_edit(monthly->get_id(), "Change")) << m_echo.str();
    {
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Import Spec"), {QStringLiteral("Open")}, ov_to_qstring(file));
        action("actionImport")->trigger();
    }
    // Looked up again by name, since the import need not keep the object that monthly points to.
    EXPECT_EQ(kGoodQueryText, m_db.find_query("Monthly")->get_text()) << m_echo.str();
    EXPECT_EQ("Import spec file", labels().back());
    ASSERT_EQ(OvErrC_ok, m_db.undo()) << m_echo.str();
    EXPECT_EQ(kQueryErrorOnLine1, m_db.find_query("Monthly")->get_text());
    EXPECT_TRUE(shown_errors().empty());
}

// The editor works on a spec that is already in the database: Ctrl+N adds it first, and cancelling
// deletes it again, which gives two steps rather than none.
TEST_F(SpecList, CtrlNOpensTheSpecEditor)
{
    ASSERT_EQ(OvErrC_ok, m_window.show_specs(spec_id("Account"))) << m_echo.str();
    // A shortcut is delivered only in an active window, so the window is made active and the list
    // focused before the key is sent.
    QApplication::setActiveWindow(&m_window);
    list()->setFocus();
    const size_t steps = labels().size();
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Edit Object Spec"), {kCancel});
    QTest::keyClick(list(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(1u, driver.seen().size());
    EXPECT_EQ((std::vector<std::string>{"Add objectspec", "Delete objectspec"}),
              labels_since(steps));
}

TEST_F(SpecList, ShowSpecsWithAnIdSelectsItAndListsItsFailedScripts)
{
    OvObjectSpec* account = m_db.find_object_spec("Account");
    auto* script = new OvDBScript("Check", "var a = 1;\nthrow 'Broken';", "");
    ASSERT_EQ(OvErrC_ok, account->add_script(script));
    // The script throws, and the run leaves its error text and line in the script object, where
    // the expected report below takes them from.
    script->run(nullptr);
    ASSERT_FALSE(script->get_error_text().empty());
    ASSERT_EQ(OvErrC_ok, m_window.show_specs(account->get_id())) << m_echo.str();
    const std::string line = "\nAccount: Script Check line " +
                             std::to_string(script->get_error_line()) + ": " +
                             script->get_error_text();
    EXPECT_EQ(ov_to_qstring(line), results());
    EXPECT_EQ((std::vector<std::string>{"OS: Account"}), selected_texts());
    ASSERT_EQ(OvErrC_ok, m_window.show_specs(account->get_id()));
    // The results pane is added to, not replaced, so showing the same spec twice reports the
    // failure twice.
    EXPECT_EQ(ov_to_qstring(line + line), results());
}

// Equality compares the window's state: a fresh window differs from one that has shown Loose,
// becomes equal by assignment, and differs again after reset(true).
TEST_F(SpecList, CopiesCarryTheStateAndTheDumpShowsIt)
{
    ASSERT_EQ(OvErrC_ok, m_window.show_specs(spec_id("Loose"))) << m_echo.str();
    OvSpecListQt copy(m_window);
    EXPECT_TRUE(copy == m_window);
    OvSpecListQt other(&m_db);
    EXPECT_FALSE(other == m_window);
    other = m_window;
    EXPECT_TRUE(other == m_window);
    other.reset(true);
    EXPECT_FALSE(other == m_window);
    std::ostringstream dump;
    dump << m_window;
    EXPECT_EQ(0u, dump.str().find("OvSpecListQt"));
    for (const char* member : {"selected", "scrollSelected", "latestCompile", "needApply",
                               "lastExport", "OvMainWindowQt"})
        EXPECT_NE(std::string::npos, dump.str().find(member)) << member;
    m_window.hide();
}

} // namespace

/*
 * Checks the script editor dialog and what it leaves in the database. Some tests build the dialog
 * directly, load it and read its fields; others call edit_script, which opens the dialog and
 * waits, so a dialog driver is armed first to fill the fields and press a button. The fixture
 * provides a saved database in which a node has two scripts of its own and a specification has one
 * shared script. The editable flag chooses between the node's own scripts and those of its
 * specification, and an index of -1 stands for a new script.
 */
#include "ovdbscript.h"
#include "ovscripteditqt.h"
#include "ovtestdialogdriver.h"
#include "ovtestfiles.h"
#include "ovtestschema.h"
#include "textutils.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScriptEngine>
#include <QScriptSyntaxCheckResult>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

const QString kOk = QStringLiteral("OK");
const QString kCancel = QStringLiteral("Cancel");
const QString kClose = QStringLiteral("Close");
const QString kBuild = QStringLiteral("Build");
const char* const kNoScript = "Could not locate the numbered script.";
const std::string kBadSyntax = "var = ;";
// Throws on its third line (counted from 0: line 2).
const std::string kThrowing = "var a = 1;\nvar b = 2;\nthrow 'Gone wrong';\n";

// Index 0 of the node is "Total", which has no error, and index 1 is "Failing", which holds a
// recorded one. Tests refer to the scripts by these indexes, so the order in which they are added
// matters.
class ScriptEdit : public SchemaFixture
{
protected:
    void SetUp() override
    {
        SchemaFixture::SetUp();
        m_node = ov_test_add_named(m_db, "Node", "Add Node");
        ASSERT_TRUE(m_node) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, m_node->add_script(new OvDBScript("Total", "1 + 1;", "T")));
        auto* failing = new OvDBScript("Failing", kThrowing, "F");
        // The script is run once before it is added, so its error text and line are already
        // recorded when an editor loads it.
        failing->run(m_node);
        ASSERT_FALSE(failing->get_error_text().empty());
        ASSERT_EQ(OvErrC_ok, m_node->add_script(failing));
        // Script operations do not stamp: unstamped, the scripts would reach the saved file
        // but not the journal, and every rebuild from the journal (an undo) would drop them.
        m_node->mark_updated();
        m_spec = m_db.find_object_spec("Account");
        ASSERT_EQ(OvErrC_ok, m_spec->add_script(new OvDBScript("Shared", "2 + 2;", "S")));
        // Applying the specification binds the node to it; the read-only script is reached through
        // this link.
        ASSERT_EQ(OvErrC_ok, m_db.apply_spec(m_node, m_spec->get_id())) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, m_db.commit("Scripts")) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, m_db.save()) << m_echo.str();
        // The fixture ends committed, saved and unmodified, so a modified database later in a test
        // comes from that test's own edit.
        ASSERT_FALSE(m_db.is_modified());
    }

    static QTextBrowser* error_text(QWidget* dialog)
    {
        return field<QTextBrowser>(dialog, "errorText");
    }
    static QPlainTextEdit* script_field(QWidget* dialog)
    {
        return field<QPlainTextEdit>(dialog, "scriptField");
    }
    static QStringList buttons(QWidget* dialog)
    {
        QStringList texts;
        for (QAbstractButton* button : field<QDialogButtonBox>(dialog, "buttonBox")->buttons())
            texts << button->text().remove(QLatin1Char('&'));
        // The order of buttons in a dialog button box depends on the platform, so the texts are
        // sorted, and mnemonic marks are removed, before tests compare them.
        texts.sort();
        return texts;
    }
    static QAbstractButton* build_button(QWidget* dialog)
    {
        // Here the text is compared as it stands, without removing a mnemonic mark. If no button
        // matches, the test is marked as failed and the caller gets null.
        for (QAbstractButton* button : field<QDialogButtonBox>(dialog, "buttonBox")->buttons())
            if (button->text() == kBuild)
                return button;
        ADD_FAILURE() << "no Build button";
        return nullptr;
    }

    TestNode* m_node = nullptr;
    OvObjectSpec* m_spec = nullptr;
};

TEST_F(ScriptEdit, TheLastRunsErrorShowsAsLineAndTextAndNoErrorHidesTheField)
{
    OvDBScript* failing = m_node->get_script(1);
    OvScriptEditQt withError(&m_db, m_node, failing, true);
    ASSERT_EQ(OvErrC_ok, withError.load());
    // The dialog is never shown, so isVisible would be false in both cases. isHidden tells whether
    // the field itself was hidden.
    EXPECT_FALSE(error_text(&withError)->isHidden());
    EXPECT_EQ(ov_to_qstring(ov_format("Line 2, %s", failing->get_error_text().c_str())),
              error_text(&withError)->toPlainText());
    EXPECT_EQ(2, failing->get_error_line());

    OvScriptEditQt clean(&m_db, m_node, m_node->get_script(0), true);
    ASSERT_EQ(OvErrC_ok, clean.load());
    EXPECT_TRUE(error_text(&clean)->isHidden());
    EXPECT_EQ(QStringLiteral("1 + 1;"), script_field(&clean)->toPlainText());
    EXPECT_EQ(QStringLiteral("Total"), field<QLineEdit>(&clean, "nameField")->text());
    EXPECT_EQ(QStringLiteral("T"), field<QLineEdit>(&clean, "shortcutField")->text());
    // The expected texts are in sorted order, as the helper returns them, and not in the order on
    // screen.
    EXPECT_EQ((QStringList{kBuild, kCancel, QStringLiteral("Help"), kOk}), buttons(&clean));
}

TEST_F(ScriptEdit, BuildShowsOnlyTheSyntaxMessageAndHidesTheFieldForAGoodText)
{
    OvDBScript* failing = m_node->get_script(1);
    OvScriptEditQt editor(&m_db, m_node, failing, true);
    ASSERT_EQ(OvErrC_ok, editor.load());
    script_field(&editor)->setPlainText(ov_to_qstring(kBadSyntax));
    build_button(&editor)->click();
    EXPECT_FALSE(error_text(&editor)->isHidden());
    // The expected text comes from the same script engine, so the test does not depend on its
    // wording. It has no line prefix, unlike a recorded run error.
    EXPECT_EQ(QScriptEngine::checkSyntax(ov_to_qstring(kBadSyntax)).errorMessage(),
              error_text(&editor)->toPlainText());
    // A good text hides it, though the script still holds its recorded run error.
    script_field(&editor)->setPlainText(QStringLiteral("var fine = 1;"));
    build_button(&editor)->click();
    EXPECT_TRUE(error_text(&editor)->isHidden());
    // Build checks the text in the field only; the script object keeps both its old text and its
    // recorded error.
    EXPECT_EQ(kThrowing, failing->get_script()); // nothing stored
    EXPECT_FALSE(failing->get_error_text().empty());
}

TEST_F(ScriptEdit, OkStoresTheFieldsAndClearsTheErrorEvenWithABadSyntax)
{
    OvDBScript* failing = m_node->get_script(1);
    OvScriptEditQt editor(&m_db, m_node, failing, true);
    ASSERT_EQ(OvErrC_ok, editor.load());
    field<QLineEdit>(&editor, "nameField")->setText(QStringLiteral("Renamed"));
    field<QLineEdit>(&editor, "shortcutField")->setText(QStringLiteral("R"));
    script_field(&editor)->setPlainText(ov_to_qstring(kBadSyntax));
    // The slot is called directly, since the dialog was never run.
    editor.on_buttonBox_accepted();
    EXPECT_EQ(QDialog::Accepted, editor.result());
    EXPECT_EQ("Renamed", failing->get_name());
    EXPECT_EQ("R", failing->get_shortcut());
    // A syntax error does not hold back OK: the text is stored as typed.
    EXPECT_EQ(kBadSyntax, failing->get_script());
    EXPECT_TRUE(failing->get_error_text().empty());
    // The old error belonged to the old text, so it is dropped with it; -1 means that no line is
    // recorded.
    EXPECT_EQ(-1, failing->get_error_line());
}

TEST_F(ScriptEdit, AReadOnlyScriptHasDisabledFieldsAndCloseStoresNothing)
{
    OvTestDialogDriver driver;
    // The dialog exists only while edit_script runs, so the step copies what it sees into these
    // variables for the checks afterwards.
    QStringList shownButtons;
    bool fieldsDisabled = false;
    QString checked;
    driver.arm(QStringLiteral("Dialog"),
               [&](QDialog* dialog) {
                   shownButtons = buttons(dialog);
                   fieldsDisabled = !field<QLineEdit>(dialog, "nameField")->isEnabled() &&
                                    !field<QLineEdit>(dialog, "shortcutField")->isEnabled() &&
                                    !script_field(dialog)->isEnabled();
                   // A disabled field refuses typing but still accepts text from code. The bad
                   // text shows that Build works on a read-only script, and gives Close a change
                   // that it must throw away.
                   script_field(dialog)->setPlainText(ov_to_qstring(kBadSyntax));
                   build_button(dialog)->click();
                   checked = error_text(dialog)->toPlainText();
               },
               {kClose});
    const std::string before = ov_test_text(*m_spec);
    // With editable false the index counts the specification's scripts, so 0 is "Shared" and not
    // the node's own "Total".
    EXPECT_EQ(OvErrC_ok, OvScriptEditQt::edit_script(&m_db, m_node, 0, false)) << m_echo.str();
    EXPECT_EQ((QStringList{kBuild, kClose, QStringLiteral("Help")}), shownButtons);
    EXPECT_TRUE(fieldsDisabled);
    EXPECT_FALSE(checked.isEmpty());
    // The whole specification is compared as text, so a change outside the script would be noticed
    // too.
    EXPECT_EQ(before, ov_test_text(*m_spec));
    EXPECT_EQ("2 + 2;", m_spec->get_script(0)->get_script());
    EXPECT_FALSE(m_db.is_modified());
}

TEST_F(ScriptEdit, ANewScriptIsAppendedOnOkAndItsOwnerStampedButNotOnCancel)
{
    const int scripts = m_node->get_script_count();
    const size_t steps = labels().size();
    {
        OvTestDialogDriver driver;
        // The text is typed before Cancel is pressed, so there is a real edit to discard.
        driver.arm(
            QStringLiteral("Dialog"),
            [](QDialog* dialog) { script_field(dialog)->setPlainText(QStringLiteral("3;")); },
            {kCancel});
        EXPECT_EQ(OvErrC_ok, OvScriptEditQt::edit_script(&m_db, m_node, -1, true));
    }
    EXPECT_EQ(scripts, m_node->get_script_count());
    EXPECT_FALSE(m_db.is_modified());
    // A commit without changes must add no step. Had cancelling stamped the node, a step named
    // "Nothing" would appear here.
    EXPECT_EQ(OvErrC_ok, m_db.commit("Nothing")) << m_echo.str();
    EXPECT_EQ(steps, labels().size());

    {
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Dialog"),
                   [](QDialog* dialog) {
                       field<QLineEdit>(dialog, "nameField")->setText(QStringLiteral("Added"));
                       field<QLineEdit>(dialog, "shortcutField")->setText(QStringLiteral("A"));
                       script_field(dialog)->setPlainText(QStringLiteral("3;"));
                   },
                   {kOk});
        EXPECT_EQ(OvErrC_ok, OvScriptEditQt::edit_script(&m_db, m_node, -1, true)) << m_echo.str();
    }
    ASSERT_EQ(scripts + 1, m_node->get_script_count());
    // The old count is the index of the appended script: with two scripts before, the new one is
    // number 2.
    const OvDBScript* added = m_node->get_script(scripts);
    EXPECT_EQ("Added", added->get_name());
    EXPECT_EQ("A", added->get_shortcut());
    EXPECT_EQ("3;", added->get_script());
    // The owner has to be stamped by the edit; the commit below finds its change through that.
    EXPECT_TRUE(m_db.is_modified());
    EXPECT_EQ(OvErrC_ok, m_db.commit("Script")) << m_echo.str();
    EXPECT_EQ((std::vector<std::string>{"Script"}), labels_since(steps));
    // The step's batch in the journal holds the object with the new script.
    const std::string journal = ov_test_read_file(m_file + OvDB_PartialSuffix);
    // The search starts at the last transaction mark, so the texts must stand in the newest batch
    // and an earlier match does not count.
    const size_t step = journal.rfind("!Transaction!");
    ASSERT_NE(std::string::npos, step);
    EXPECT_NE(std::string::npos, journal.find("!name!Added", step));
    EXPECT_NE(std::string::npos, journal.find("!script!3;", step));
}

// What the editor stored and the window committed is what the file shows when it is opened
// again with its journal, without a complete save in between.
TEST_F(ScriptEdit, CommittedEditsAreWhatAnOpenWithTheJournalShows)
{
    struct Case {
        const char* name;
        int index; // -1 adds a script
        bool undo; // the step is undone before the file is opened again
    };
    const Case kCases[] = {
        {"added", -1, false},
        {"edited", 0, false},
        {"added, then undone", -1, true},
        {"edited, then undone", 0, true},
    };
    // Each script becomes one text, such as "Total: 1 + 1;", so comparing two lists covers names,
    // contents, order and number. A missing node gives an empty list.
    const auto scripts_of = [](const OvDatabase& db) {
        std::vector<std::string> scripts;
        const OvDBObject* node = ov_test_find_named(db, "Node");
        for (int i = 0; node && i < node->get_script_count(); ++i)
            scripts.push_back(node->get_script(i)->get_name() + ": " +
                              node->get_script(i)->get_script());
        return scripts;
    };
    const std::vector<std::string> saved = scripts_of(m_db);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The node is looked up again for each case, because an undo rebuilds objects from the
        // journal and a pointer from the round before may no longer be valid.
        OvDBObject* node = ov_test_find_named(m_db, "Node");
        ASSERT_TRUE(node);
        {
            OvTestDialogDriver driver;
            driver.arm(QStringLiteral("Dialog"),
                       [](QDialog* dialog) {
                           field<QLineEdit>(dialog, "nameField")->setText(QStringLiteral("Kept"));
                           script_field(dialog)->setPlainText(QStringLiteral("7;"));
                       },
                       {kOk});
            // Index -1 appends "Kept: 7;" as a third script, while index 0 turns "Total: 1 + 1;"
            // into "Kept: 7;" and leaves two.
            ASSERT_EQ(OvErrC_ok, OvScriptEditQt::edit_script(&m_db, node, c.index, true))
                << m_echo.str();
        }
        ASSERT_EQ(OvErrC_ok, m_db.commit("Script")) << m_echo.str();
        if (c.undo) {
            ASSERT_EQ(OvErrC_ok, m_db.undo()) << m_echo.str();
            EXPECT_EQ(saved, scripts_of(m_db));
        } else {
            // Without this check, an edit that stored nothing would pass, since both openings
            // would then agree on the old scripts.
            EXPECT_NE(saved, scripts_of(m_db));
        }

        // This opening keeps the file's lock: the other reads it as a viewer does.
        TestDatabase reopened;
        reopened.m_fullPostLoad = true;
        ASSERT_EQ(OvErrC_ok, reopened.open_read_only(m_file, true, true, std::string(), false))
            << m_echo.str();
        // Nothing was saved in full since the fixture, so the second opening can know of the step,
        // or of its undo, only through the journal.
        EXPECT_EQ(scripts_of(m_db), scripts_of(reopened));
        ASSERT_EQ(OvErrC_ok, reopened.close()) << m_echo.str();
        if (!c.undo) {
            // The cases that were not undone are undone here, so that each case starts from the
            // saved scripts. The assertion below stops the test if that fails.
            ASSERT_EQ(OvErrC_ok, m_db.undo()) << m_echo.str();
        }
        ASSERT_EQ(saved, scripts_of(m_db));
    }
}

TEST_F(ScriptEdit, AnExistingScriptIsEditedAsACopyAndStoredBackOnOk)
{
    OvDBScript* stored = m_node->get_script(0);
    OvTestDialogDriver driver;
    bool untouchedWhileOpen = false;
    driver.arm(QStringLiteral("Dialog"),
               [&](QDialog* dialog) {
                   script_field(dialog)->setPlainText(QStringLiteral("5;"));
                   // Read while the dialog is open and its text already changed: the stored script
                   // must still have its old content, or Cancel would have nothing to return to.
                   untouchedWhileOpen = stored->get_script() == "1 + 1;";
               },
               {kOk});
    EXPECT_EQ(OvErrC_ok, OvScriptEditQt::edit_script(&m_db, m_node, 0, true)) << m_echo.str();
    EXPECT_TRUE(untouchedWhileOpen);
    // The edit is written into the existing script object, so pointers to it stay valid and its
    // index does not change.
    EXPECT_EQ(stored, m_node->get_script(0));
    EXPECT_EQ("5;", stored->get_script());
    EXPECT_EQ("Total", stored->get_name());
    EXPECT_TRUE(m_db.is_modified());
}

TEST_F(ScriptEdit, AMissingScriptOrSpecificationOpensNothing)
{
    TestNode loose; // bound to no specification
    struct Case {
        const char* name;
        OvDBObject* object;
        int index;
        bool editable;
        std::string message;
    };
    // Index 7 is beyond both the node's two scripts and the specification's one. The last case
    // uses an index that would be valid, so only the missing specification can stop it.
    const Case kCases[] = {
        {"own script", m_node, 7, true, kNoScript},
        {"spec script", m_node, 7, false, kNoScript},
        {"no spec", &loose, 0, false, "Could not locate the object spec."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OvTestDialogDriver driver; // any dialog would fail the test
        EXPECT_TRUE(
            ov_err_is_error(OvScriptEditQt::edit_script(&m_db, c.object, c.index, c.editable)));
        // The return value tells only that there was an error; the details tell which of the two
        // lookups failed.
        EXPECT_EQ(c.message, m_error->get_details(OvErrAspect_Details));
    }
    EXPECT_FALSE(m_db.is_modified());
}

TEST_F(ScriptEdit, CopiesAreEqualAndTheDumpNamesTheClass)
{
    OvScriptEditQt editor(&m_db, m_node, m_node->get_script(0), true);
    OvScriptEditQt copy(editor);
    EXPECT_TRUE(copy == editor);
    // The original was never loaded, so the text below can only come from the script that the copy
    // refers to, shown in the copy's own fields.
    ASSERT_EQ(OvErrC_ok, copy.load()); // a form of its own
    EXPECT_EQ(QStringLiteral("1 + 1;"), script_field(&copy)->toPlainText());
    std::ostringstream dump;
    dump << editor;
    // Position 0 means that the dump begins with the class name; the base class may follow
    // anywhere after it.
    EXPECT_EQ(0u, dump.str().find("OvScriptEditQt"));
    EXPECT_NE(std::string::npos, dump.str().find("OvDialogQt"));
}

} // namespace

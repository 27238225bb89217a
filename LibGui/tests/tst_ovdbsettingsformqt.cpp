/*
 * Tests a settings page that shows a database's file name and edits its backup count and comment.
 * Values go from the database to the fields through set_database() and load(), and back through
 * apply() or the OK button of the dialog that holds the page. The fixture starts from a saved file
 * with 5 backups and the comment "first", the state that refused and cancelled edits are compared
 * with. Applying changes the open database only; a later save() or commit() brings the values to
 * the file.
 */
#include "ovdbsettingsformqt.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovsettingsqt.h"
#include "ovtestdatabase.h"
#include "ovtestdialogdriver.h"
#include "ovteststore.h"
#include "textutils.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Orvalin;

namespace {

// A page on a named database file, and the settings dialog it is a tab of.
class DBSettingsPage : public OvSettingsFixture
{
protected:
    void SetUp() override
    {
        OvSettingsFixture::SetUp();
        return_on_all();
        m_file = path("a.ovf");
        ASSERT_EQ(OvErrC_ok, m_db.create(m_file, false, std::string(), false)) << m_echo.str();
        m_db.set_backup_count(5);
        m_db.set_comment("first");
        // Saving after the two setters leaves is_modified() false, so a test can tell by that flag
        // whether the page wrote to the database.
        ASSERT_EQ(OvErrC_ok, m_db.save()) << m_echo.str();
    }
    void TearDown() override
    {
        // Undoes SetUp() in reverse: the database is closed before the base fixture takes down its
        // own part.
        m_db.close();
        OvSettingsFixture::TearDown();
    }

    // The page's fields are reached by object name, so these names must match those in the form.
    // findChild() gives null for a name it doesn't find, and the tests use the result directly.
    static QLineEdit* backups(QWidget* page)
    {
        return page->findChild<QLineEdit*>(QStringLiteral("backupsField"));
    }
    static QLineEdit* comment(QWidget* page)
    {
        return page->findChild<QLineEdit*>(QStringLiteral("commentField"));
    }
    static QLabel* file_name(QWidget* page)
    {
        return page->findChild<QLabel*>(QStringLiteral("filenameField"));
    }

    // A page for the database, loaded as the dialog loads it.
    void load(OvDBSettingsFormQt& page)
    {
        // The database has to be set first, because load() fills the fields from it.
        ASSERT_EQ(OvErrC_ok, page.set_database(&m_db));
        ASSERT_EQ(OvErrC_ok, page.load());
    }

    // Runs the settings dialog with the page as its "File Settings" tab, typing the values
    // given (none when null) and pressing the buttons.
    void run_dialog(const char* count, const char* text, const QStringList& presses)
    {
        OvSettingsQt settings;
        // The dialog is the page's parent and deletes it, so the page needs no delete here and is
        // still alive when the driver's function uses it.
        auto* page = new OvDBSettingsFormQt(&settings);
        ASSERT_EQ(OvErrC_ok, page->set_database(&m_db));
        settings.add_page(page, "File Settings");
        OvTestDialogDriver driver;
        // Armed before run(), which returns only once the dialog has closed. The function types
        // the values first and the buttons are pressed after it; it may capture by reference
        // because everything it uses outlives run().
        driver.arm(
            QStringLiteral("Preferences"),
            [&](QDialog*) {
                if (count)
                    backups(page)->setText(QString::fromLatin1(count));
                if (text)
                    comment(page)->setText(QString::fromUtf8(text));
            },
            presses);
        EXPECT_EQ(OvErrC_ok, settings.run());
    }

    // Apply answered the page's refusal and left the database as it was.
    void expect_refused(int value)
    {
        // Relies on the state SetUp() saved: with other stored values, or with unsaved changes,
        // the last three checks would fail even for a proper refusal.
        EXPECT_TRUE(ov_err_is_error(value));
        EXPECT_EQ(OvErrSeverity_Message, OvErrDetails::value_severity(value));
        EXPECT_EQ("Backups to Retain takes a whole number from 0 to 99.",
                  m_error->get_details(OvErrAspect_Details));
        EXPECT_EQ(5, m_db.get_backup_count());
        EXPECT_EQ("first", m_db.get_comment());
        EXPECT_FALSE(m_db.is_modified());
    }

    TestDatabase m_db;
    // Full path of the saved file, kept to compare with the label and to open the file a second
    // time.
    std::string m_file;
};

} // namespace

TEST_F(DBSettingsPage, FormHoldsTheFileNameTheBackupCountAndTheComment)
{
    OvDBSettingsFormQt page;
    EXPECT_EQ(QStringLiteral("OvDBSettingsFormQt"), page.objectName());
    EXPECT_EQ(QSize(501, 156), page.size());
    EXPECT_EQ(QStringLiteral("Form"), page.windowTitle());
    EXPECT_STREQ("Orvalin::OvDBSettingsFormQt", page.metaObject()->className());
    // The cast by name answers only to the class name with its namespace, so this also pins the
    // name in the meta-object.
    EXPECT_EQ(&page, page.qt_metacast("Orvalin::OvDBSettingsFormQt"));
    auto* grid = page.findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    ASSERT_NE(nullptr, grid);
    struct Cell {
        const char* name;
        int row, column, rowSpan, columnSpan;
        const char* text;
    };
    // The label "label_2" spans columns 0 and 1, which is why the fields stand in column 2 and
    // column 1 holds no widget of its own.
    const Cell cells[] = {
        {"label", 0, 0, 1, 1, "File Name"},           {"filenameField", 0, 2, 1, 1, "TextLabel"},
        {"label_2", 1, 0, 1, 2, "Backups to Retain"}, {"backupsField", 1, 2, 1, 1, ""},
        {"label_3", 2, 0, 1, 1, "Comment"},           {"commentField", 2, 2, 1, 1, ""},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.name);
        auto* widget = page.findChild<QWidget*>(QString::fromLatin1(cell.name));
        ASSERT_NE(nullptr, widget);
        // No cell has the position -1, so a value that isn't filled in fails the comparison.
        int row = -1, column = -1, rowSpan = -1, columnSpan = -1;
        grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(cell.row, row);
        EXPECT_EQ(cell.column, column);
        EXPECT_EQ(cell.rowSpan, rowSpan);
        EXPECT_EQ(cell.columnSpan, columnSpan);
        // The cast gives null for the line edits, so the text of a row is compared for labels
        // only.
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(QString::fromLatin1(cell.text), label->text());
        }
    }
    EXPECT_EQ(QStringLiteral("The system can automatically keep backups of this file.   How "
                             "many do you want to keep?"),
              backups(&page)->toolTip());
    EXPECT_EQ(QStringLiteral("You can store any old random comment in here."),
              comment(&page)->toolTip());
    // Row 3, below the three rows of fields, holds a spacer and no widget.
    ASSERT_NE(nullptr, grid->itemAtPosition(3, 1));
    EXPECT_NE(nullptr, grid->itemAtPosition(3, 1)->spacerItem());
}

TEST_F(DBSettingsPage, LoadShowsTheDatabasesValues)
{
    OvDBSettingsFormQt page;
    load(page);
    EXPECT_EQ(ov_to_qstring(m_file), file_name(&page)->text());
    EXPECT_EQ(QStringLiteral("5"), backups(&page)->text());
    EXPECT_EQ(QStringLiteral("first"), comment(&page)->text());
}

TEST_F(DBSettingsPage, NeverSavedDatabaseShowsItsCurrentFileName)
{
    // Neither created nor opened, so there is no saved file behind it, and the label has to show
    // whatever name the database itself reports.
    TestDatabase unsaved;
    OvDBSettingsFormQt page;
    ASSERT_EQ(OvErrC_ok, page.set_database(&unsaved));
    ASSERT_EQ(OvErrC_ok, page.load());
    EXPECT_EQ(ov_to_qstring(unsaved.get_complete_file()), file_name(&page)->text());
}

TEST_F(DBSettingsPage, BackupsTakeWholeNumbersZeroToNinetyNineOnly)
{
    // Leading zeros are fine, so "07" is stored as 7, but signs, blanks, separators and a third
    // digit as in "100" are refused. The last row is a decimal digit in Unicode that isn't one of
    // 0 to 9.
    const struct {
        const char* typed;
        int stored; // -1: refused at Apply, nothing applied
    } cases[] = {
        {"0", 0},    {"3", 3},    {"99", 99},  {"07", 7},        {"", -1},   {"100", -1},
        {"abc", -1}, {"2.5", -1}, {"-1", -1},  {"-3", -1},       {"+5", -1}, {" 3", -1},
        {"3 ", -1},  {"1,0", -1}, {"3\n", -1}, {"\xd9\xa3", -1}, // an Arabic-Indic three
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        OvDBSettingsFormQt page;
        load(page);
        // load() has put "5" into the field, and typed keys would be added to it: "3" would not
        // arrive as "3".
        backups(&page)->clear();
        const QString typed = QString::fromUtf8(c.typed);
        // Typed on the keys where they have the characters: nothing typed is dropped, so Apply
        // sees it whole.
        const bool onKeys =
            QRegularExpression(QStringLiteral("\\A[ -~]*\\z")).match(typed).hasMatch();
        if (onKeys) {
            QTest::keyClicks(backups(&page), typed);
            EXPECT_EQ(typed, backups(&page)->text());
        } else {
            backups(&page)->setText(typed);
        }
        // Changed along with every count, so a refused count also shows that the comment was held
        // back: both values are applied or neither.
        comment(&page)->setText(QStringLiteral("changed"));
        const int value = page.apply();
        if (c.stored >= 0) {
            ASSERT_EQ(OvErrC_ok, value) << m_echo.str();
            EXPECT_EQ(c.stored, m_db.get_backup_count());
            EXPECT_EQ("changed", m_db.get_comment());
            // An accepted row puts the starting values back and saves them, since the next row may
            // be a refused one that expects 5, "first" and no changes. Refused rows need no such
            // step.
            m_db.set_backup_count(5);
            m_db.set_comment("first");
            ASSERT_EQ(OvErrC_ok, m_db.save()) << m_echo.str();
            continue;
        }
        expect_refused(value);
    }
}

TEST_F(DBSettingsPage, ApplyStoresTheCountAndTheCommentAsTyped)
{
    const struct {
        const char* count;
        const char* comment;
        // The rows build on each other without a reset. The second one finds "a comment" from the
        // first and replaces it with an empty text, and the third shows that blanks at both ends
        // are kept.
        int stored;
    } cases[] = {{"3", "a comment", 3}, {"0", "", 0}, {"99", "  spaced  ", 99}, {"07", "x", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        OvDBSettingsFormQt page;
        load(page);
        backups(&page)->setText(QString::fromLatin1(c.count));
        comment(&page)->setText(QString::fromLatin1(c.comment));
        ASSERT_EQ(OvErrC_ok, page.apply()) << m_echo.str();
        EXPECT_EQ(c.stored, m_db.get_backup_count());
        EXPECT_EQ(c.comment, m_db.get_comment());
        EXPECT_EQ(m_file, m_db.get_complete_file());
    }
}

TEST_F(DBSettingsPage, ApplyWithoutChangesWritesTheSameValuesAndMarksTheDatabaseChanged)
{
    ASSERT_FALSE(m_db.is_modified());
    OvDBSettingsFormQt page;
    load(page);
    ASSERT_EQ(OvErrC_ok, page.apply());
    EXPECT_EQ(5, m_db.get_backup_count());
    EXPECT_EQ("first", m_db.get_comment());
    // apply() doesn't compare the fields with the stored values: writing 5 and "first" over
    // themselves still counts as a change.
    EXPECT_TRUE(m_db.is_modified());
}

TEST_F(DBSettingsPage, EmptyCountIsRefusedAndChangesNothing)
{
    OvDBSettingsFormQt page;
    load(page);
    backups(&page)->clear();
    comment(&page)->setText(QStringLiteral("changed"));
    const int value = page.apply();
    expect_refused(value);
}

TEST_F(DBSettingsPage, DialogOkStoresTheValuesWithoutACommit)
{
    // Taken before the dialog runs, to show that OK modifies the database but leaves the undo
    // state alone.
    const bool couldUndo = m_db.can_undo();
    run_dialog("3", "kept with the file", {"OK"});
    EXPECT_EQ(3, m_db.get_backup_count());
    EXPECT_EQ("kept with the file", m_db.get_comment());
    EXPECT_TRUE(m_db.is_modified());
    EXPECT_EQ(couldUndo, m_db.can_undo());
}

TEST_F(DBSettingsPage, DialogCancelChangesNothing)
{
    // Both values are typed before Cancel is pressed, so it is the dialog's cancel that keeps them
    // from the database.
    run_dialog("3", "not kept", {"Cancel"});
    EXPECT_EQ(5, m_db.get_backup_count());
    EXPECT_EQ("first", m_db.get_comment());
    EXPECT_FALSE(m_db.is_modified());
}

TEST_F(DBSettingsPage, DialogOkWithAnEmptyCountStaysOpenAndTellsTheUser)
{
    OvSettingsQt settings;
    auto* page = new OvDBSettingsFormQt(&settings);
    ASSERT_EQ(OvErrC_ok, page->set_database(&m_db));
    settings.add_page(page, "File Settings");
    OvTestDialogDriver driver;
    // Two presses are needed: OK is refused and leaves the dialog open, and Cancel then closes it
    // so that run() can return.
    driver.arm(QStringLiteral("Preferences"), [&](QDialog*) { backups(page)->clear(); },
               {"OK", "Cancel"});
    EXPECT_EQ(OvErrC_ok, settings.run());
    ASSERT_EQ(1u, driver.seen().size());
    // One flag for each press: still open after OK, closed after Cancel.
    EXPECT_EQ((std::vector<bool>{true, false}), driver.seen()[0].openAfter);
    ASSERT_EQ(1u, shown_errors().size());
    EXPECT_EQ("Backups to Retain takes a whole number from 0 to 99.",
              shown_errors()[0].get_details(OvErrAspect_Details));
    EXPECT_EQ(5, m_db.get_backup_count());
    EXPECT_FALSE(m_db.is_modified());
}

TEST_F(DBSettingsPage, ValuesReachTheFileWithTheNextSaveOrCommit)
{
    const struct {
        const char* name;
        bool save;
    } ways[] = {{"save", true}, {"commit", false}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string text = std::string("by ") + way.name;
        // Count and text differ between the two ways, 3 with "by save" and 4 with "by commit".
        // Otherwise the second round could pass on what the first had already written.
        const int count = way.save ? 3 : 4;
        // The temporary strings live until the whole call has returned, so the pointers stay valid
        // while the dialog runs.
        run_dialog(std::to_string(count).c_str(), text.c_str(), {"OK"});
        if (way.save) {
            ASSERT_EQ(OvErrC_ok, m_db.save()) << m_echo.str();
        } else {
            ASSERT_EQ(OvErrC_ok, m_db.commit("Something else")) << m_echo.str();
        }

        // What a start after a crash reads: the file, and the journal of the commits since.
        TestDatabase reopened;
        ASSERT_EQ(OvErrC_ok, reopened.open_read_only(m_file, true, true, std::string(), false))
            << m_echo.str();
        EXPECT_EQ(count, reopened.get_backup_count());
        EXPECT_EQ(text, reopened.get_comment());
    }
}

TEST_F(DBSettingsPage, FileNameCannotBeEdited)
{
    OvDBSettingsFormQt page;
    load(page);
    QLabel* label = file_name(&page);
    EXPECT_FALSE(label->textInteractionFlags() & Qt::TextEditable);
    EXPECT_EQ(nullptr, page.findChild<QLineEdit*>(QStringLiteral("filenameField")));
    // Even a label changed by code has no effect, as apply() takes the file name from nowhere on
    // the page.
    label->setText(QStringLiteral("/elsewhere.ovf"));
    ASSERT_EQ(OvErrC_ok, page.apply());
    EXPECT_EQ(m_file, m_db.get_complete_file());
}

TEST_F(DBSettingsPage, DumpWritesTheClassNameOnly)
{
    OvDBSettingsFormQt page;
    load(page);
    std::ostringstream dumped;
    dumped << page;
    std::ostringstream header;
    // The expected text comes from the dump class itself, so the test holds whatever a header
    // looks like and fails as soon as the page writes a value after it.
    OvDump("OvDBSettingsFormQt", header, 0).flush();
    EXPECT_EQ(header.str(), dumped.str());
}

TEST_F(DBSettingsPage, CopyKeepsTheDatabase)
{
    OvDBSettingsFormQt page;
    load(page);
    OvDBSettingsFormQt copy(page);
    EXPECT_TRUE(copy == page);
    // The copy has fields of its own and fills them from the database it took over from the first
    // page.
    ASSERT_EQ(OvErrC_ok, copy.load());
    EXPECT_EQ(QStringLiteral("5"), backups(&copy)->text());
    // After the reset the pages are no longer equal, and the assignment below brings the database
    // back.
    copy.reset(false);
    EXPECT_FALSE(copy == page);
    copy = page;
    EXPECT_TRUE(copy == page);
}

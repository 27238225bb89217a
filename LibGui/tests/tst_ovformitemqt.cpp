/*
 * Builds form items into a one-row grid and checks which widget each setting gives, what text it
 * shows and which changes it reports. An item is configured first, then built; building again
 * refreshes the same widgets from the stored value or replaces a field whose kind has changed. A
 * ChangeLog records the reports as pairs of label and value, and is often attached before the
 * build to prove that filling a field reports nothing. The browse tests at the end answer a modal
 * file dialog from a timer that is queued before the click.
 */
#include "overrcodes.h"
#include "ovformitemqt.h"
#include "ovlineeditqt.h"
#include "ovtestcompletions.h"
#include "ovtestform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Orvalin;

namespace {

// A form's row on a window of its own.
struct Row {
    // Has to stay above grid, whose initialiser passes it as parent; it owns the layout and the
    // widgets placed on it.
    QWidget host;
    QGridLayout* grid = new QGridLayout(&host);

    // Building always uses row 0, with the label in column 0, the field in column 1 and the browse
    // button in column 2.
    int build(OvFormItemQt& item) { return item.build_widgets(&host, grid, 0); }
    QWidget* label() { return widget_at(grid, 0, 0); }
    QWidget* field() { return widget_at(grid, 0, 1); }
    QWidget* button() { return widget_at(grid, 0, 2); }
    // Null when the field is of another class, which is how the tests check the kind of widget.
    template <class W> W* field_as() { return qobject_cast<W*>(field()); }
};

TEST(FormItemLabel, ShowsUnderscoresAsBlanksAndReportsTheStoredLabel)
{
    OvFormItemQt item("Backup_Count", "3", false, false);
    Row row;
    ASSERT_EQ(row.build(item), OvErrC_ok);
    auto* label = qobject_cast<QLabel*>(row.label());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QString("Backup Count"));

    ChangeLog log(&item);
    auto* edit = row.field_as<OvLineEditQt>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QString("3"));
    edit->setText("4");
    // The report carries the label as stored, with its underscore, and not the text on the screen.
    EXPECT_EQ(log.changes, (Changes{{"Backup_Count", "4"}}));

    item.set_label("Keep_Days");
    row.build(item);
    // A second build changes the text of the label it made before and adds no new one.
    EXPECT_EQ(row.label(), label);
    EXPECT_EQ(label->text(), QString("Keep Days"));
}

struct CheckCase {
    const char* value;
    bool checked;
};

// A value counts as checked when its leading integer is not zero: " 3x" reads as 3 and "-1" as -1,
// while "abc" and the empty text read as 0.
const CheckCase kCheckCases[] = {
    {"1", true}, {"0", false}, {"", false},   {"abc", false},
    {"2", true}, {"-1", true}, {" 3x", true},
};

TEST(FormItemCheckBox, ReadsTheValueAsAnIntegerAndReportsOneOrEmpty)
{
    for (const CheckCase& c : kCheckCases) {
        SCOPED_TRACE(std::string("'") + c.value + "'");
        OvFormItemQt item("Auto_Save", c.value, false, false);
        item.set_checkbox(true);
        ChangeLog log(&item);
        Row row;
        row.build(item);
        auto* box = row.field_as<QCheckBox>();
        ASSERT_TRUE(box);
        EXPECT_EQ(box->isChecked(), c.checked);
        EXPECT_TRUE(log.changes.empty());

        // Two toggles bring the box back to its start and show both reports, whose order depends
        // on that start: a checked box reports the empty text first, then "1".
        box->setChecked(!c.checked);
        box->setChecked(c.checked);
        const Changes expected = c.checked ? Changes{{"Auto_Save", ""}, {"Auto_Save", "1"}}
                                           : Changes{{"Auto_Save", "1"}, {"Auto_Save", ""}};
        EXPECT_EQ(log.changes, expected);
    }
}

struct ComboCase {
    const char* name;
    Texts choices;
    const char* value;
    int current;
};

// A later match overrides an earlier one, so "a" among a, b, a selects index 2; "z" matches none
// and leaves index 0.
const ComboCase kComboCases[] = {
    {"no equal entry keeps the first", {"a", "b"}, "z", 0},
    {"the equal entry", {"a", "b", "c"}, "b", 1},
    {"the last of equal entries", {"a", "b", "a"}, "a", 2},
};

TEST(FormItemCombo, MakesTheLastEqualEntryCurrent)
{
    for (const ComboCase& c : kComboCases) {
        SCOPED_TRACE(c.name);
        OvFormItemQt item("Kind", c.value, false, false);
        for (const std::string& choice : c.choices)
            item.add_choice(choice);
        ChangeLog log(&item);
        Row row;
        row.build(item);
        auto* combo = row.field_as<QComboBox>();
        ASSERT_TRUE(combo);
        EXPECT_FALSE(combo->isEditable());
        EXPECT_EQ(combo->count(), static_cast<int>(c.choices.size()));
        EXPECT_EQ(combo->currentIndex(), c.current);
        // Selecting the entry that fits the value is part of building and must not look like a
        // change by the user.
        EXPECT_TRUE(log.changes.empty());

        // Has to differ from the current index, because setting the same one again emits no
        // signal.
        const int other = c.current == 0 ? 1 : 0;
        combo->setCurrentIndex(other);
        EXPECT_EQ(log.changes, (Changes{{"Kind", c.choices[other]}}));
        combo->clear();
        EXPECT_EQ(log.changes.size(), 1u); // an emptied box selects -1, which reports nothing
    }
}

// The blank and unique options go to the item's constructor; added lists the calls to
// add_choice(), choices what the item then holds.
struct ChoiceCase {
    const char* name;
    bool blank;
    bool unique;
    Texts added;
    Texts choices;
};

// The blank option puts an empty entry in front before anything is added. In the last case the
// added empty text is therefore a duplicate and is dropped, as is the second "a".
const ChoiceCase kChoiceCases[] = {
    {"blank first", true, false, {"a"}, {"", "a"}},
    {"unique", false, true, {"a", "b", "a"}, {"a", "b"}},
    {"repeats kept", false, false, {"a", "a"}, {"a", "a"}},
    {"blank and unique", true, true, {"a", "", "a"}, {"", "a"}},
};

TEST(FormItemChoices, HonourTheBlankAndUniqueOptions)
{
    for (const ChoiceCase& c : kChoiceCases) {
        SCOPED_TRACE(c.name);
        OvFormItemQt item("Kind", "", c.blank, c.unique);
        for (const std::string& text : c.added)
            item.add_choice(text);
        Texts choices;
        for (int i = 0; i < item.get_choice_count(); ++i)
            choices.push_back(item.get_choice(i));
        EXPECT_EQ(choices, c.choices);
        // An index just outside either end gives the empty text and no error.
        EXPECT_EQ(item.get_choice(-1), "");
        EXPECT_EQ(item.get_choice(item.get_choice_count()), "");
    }
}

TEST(FormItemChoices, SortInByteOrder)
{
    OvFormItemQt item("Kind", "", false, false);
    // Byte order puts the empty text first and capitals before small letters, so "B" precedes "a";
    // equal entries are both kept.
    for (const char* text : {"b", "B", "a", "b", ""})
        item.add_choice(text);
    ASSERT_EQ(item.sort_choices(), OvErrC_ok);
    Texts choices;
    for (int i = 0; i < item.get_choice_count(); ++i)
        choices.push_back(item.get_choice(i));
    EXPECT_EQ(choices, (Texts{"", "B", "a", "b", "b"}));
}

struct KindCase {
    bool readonly;
    bool checkbox;
    bool choices;
    const char* widgetClass;
};

// Each row sets the later options too where it can, so the order of precedence shows: read-only
// beats the check box, which beats the choices, and plain text is what remains.
const KindCase kKindCases[] = {
    {true, true, true, "QLabel"},
    {true, false, false, "QLabel"},
    {false, true, true, "QCheckBox"},
    {false, false, true, "QComboBox"},
    {false, false, false, "Orvalin::OvLineEditQt"},
};

TEST(FormItemKind, ReadOnlyThenCheckBoxThenChoicesThenText)
{
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.widgetClass);
        OvFormItemQt item("Field", "1", false, false);
        item.set_readonly(c.readonly);
        item.set_checkbox(c.checkbox);
        if (c.choices)
            item.add_choice("1");
        Row row;
        row.build(item);
        ASSERT_TRUE(row.field());
        // The class name from the meta object includes the namespace for the library's own widget.
        EXPECT_STREQ(row.field()->metaObject()->className(), c.widgetClass);
        // Searches children at every depth, so a field made and then not used would be counted as
        // well.
        EXPECT_EQ(row.host.findChildren<QWidget*>().size(), 2); // the label and the field
    }
}

TEST(FormItemKind, ChangeReplacesTheOldField)
{
    OvFormItemQt item("Field", "v", false, false);
    Row row;
    row.build(item);
    // Turns null when the widget is deleted. No event loop runs before the check below, so the old
    // field has to be deleted during the build itself.
    QPointer<QWidget> edit = row.field();
    ASSERT_TRUE(qobject_cast<OvLineEditQt*>(edit));

    item.set_readonly(true);
    row.build(item);
    EXPECT_TRUE(edit.isNull());
    auto* text = row.field_as<QLabel>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QString("v"));
    // A label takes no input, so the item reports that it could not set the focus.
    EXPECT_FALSE(item.set_focus());
}

TEST(FormItemRebuild, RefreshesFromTheValueWithoutReporting)
{
    OvFormItemQt item("Name", "first", false, false);
    ChangeLog log(&item);
    Row row;
    row.build(item);
    QWidget* edit = row.field();

    item.set_value("second");
    ASSERT_EQ(row.build(item), OvErrC_ok);
    // The same widget stays in place, and the new text reaches it without a report.
    EXPECT_EQ(row.field(), edit);
    EXPECT_EQ(row.field_as<OvLineEditQt>()->text(), QString("second"));
    EXPECT_TRUE(log.changes.empty());
}

TEST(FormItemRebuild, LeavesTheFieldWithFocusAlone)
{
    OvFormItemQt item("Name", "first", false, false);
    Row row;
    row.build(item);
    row.host.show();
    // A widget has the focus only in a shown and active window, so both steps come before
    // set_focus().
    QApplication::setActiveWindow(&row.host);
    ASSERT_TRUE(item.set_focus());
    auto* edit = row.field_as<OvLineEditQt>();
    ASSERT_TRUE(edit->hasFocus());

    edit->setText("typed");
    // The rebuild would normally show this value; with the focus in the field, the text being
    // typed wins.
    item.set_value("stored");
    row.build(item);
    EXPECT_EQ(edit->text(), QString("typed"));
}

TEST(FormItemCompletion, TheTextFieldCompletesWithTheItemsChoices)
{
    OvFormItemQt item("Tags", "", false, false);
    item.set_completions({"Food", "Drink"}, ",.-;:/");
    Row row;
    row.build(item);
    auto* edit = row.field_as<OvLineEditQt>();
    ASSERT_TRUE(edit);
    // "Rent/ " stays in front of each choice, and both are listed although only "D" was typed
    // after it.
    edit->setText("Rent/ D");
    EXPECT_EQ(completion_list(*edit->get_completer()), (Texts{"Rent/ Food", "Rent/ Drink"}));
}

TEST(FormItemCopy, ComparesEqualWhateverTheChoiceOptions)
{
    OvFormItemQt item("Kind", "b", true, true);
    item.add_choice("a");
    item.set_browse_type(1);
    item.set_field_height(30);
    OvFormItemQt copy(item);
    EXPECT_TRUE(copy == item);
    // The blank entry from the constructor and the added "a".
    EXPECT_EQ(copy.get_choice_count(), 2);

    copy.add_choice("a"); // the copy does not take the unique option
    EXPECT_EQ(copy.get_choice_count(), 3);
    // The choices take part in the comparison, unlike the options that govern how they are added.
    EXPECT_FALSE(copy == item);
}

TEST(FormItemDump, NamesEachMember)
{
    OvFormItemQt item("Kind", "b", false, false);
    item.add_choice("a");
    std::ostringstream out;
    out << item;
    // Label, value and choice come from the test; the other lines show the defaults, such as a
    // field width of 100 and a height of -1.
    EXPECT_EQ(out.str(), "OvFormItemQt\n"
                         " label:       Kind\n"
                         " value:       b\n"
                         " choice[0]:   a\n"
                         " checkbox:    0\n"
                         " readonly:    0\n"
                         " fieldWidth:  100\n"
                         " fieldHeight: -1\n"
                         " browseType:  0\n");
}

// What the next modal dialog showed; it is answered as soon as its own event loop runs.
struct DialogSeen {
    bool opened = false;
    QString caption;
};

// Call this before the action that opens the dialog, since that action blocks until the dialog is
// closed. An empty pick cancels. The context and seen must live until the timer has fired or the
// context is gone.
void answer_next_dialog(QObject* context, DialogSeen& seen, const QString& pick)
{
    QTimer::singleShot(0, context, [&seen, pick] {
        // Null when no modal dialog is open, in which case seen keeps saying that none was opened.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen.opened = true;
        seen.caption = dialog->windowTitle();
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (files && !pick.isEmpty()) {
            files->selectFile(pick);
            // Called through the QDialog pointer, because QFileDialog makes accept() protected.
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

class FormItemBrowse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The file dialog keeps its history in the user's settings; keep it out of the home.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        m_file = m_dir.filePath("picked.txt");
        // The file has to exist for the dialog to have something to select.
        std::ofstream(m_file.toStdString()) << "x\n";
    }

    QTemporaryDir m_dir;
    QString m_file;
};

// The flag pick is what the test answers; button and opens are what it expects of the item.
struct BrowseCase {
    const char* name;
    int browseType;
    bool readonly;
    bool pick;
    bool button;
    bool opens;
    const char* text; // the field's text afterwards; null for a read-only item
};

// The picked case has a null text as well, because its expected text is the path of the temporary
// file and is compared separately. On a read-only item the dialog opens and a file is picked, yet
// nothing changes and nothing is reported.
const BrowseCase kBrowseCases[] = {
    {"no browse type", 0, false, false, false, false, "old"},
    {"a file type, cancelled", 1, false, false, true, true, "old"},
    {"a file type, picked", 1, false, true, true, true, nullptr},
    {"a file type on a read-only item", 1, true, true, true, true, nullptr},
    {"another type stays inert", 2, false, true, true, false, "old"},
};

TEST_F(FormItemBrowse, ButtonAtColumnTwoOpensTheFileDialogForFilesOnly)
{
    for (const BrowseCase& c : kBrowseCases) {
        SCOPED_TRACE(c.name);
        OvFormItemQt item("Backup_File", "old", false, false);
        item.set_browse_type(c.browseType);
        item.set_readonly(c.readonly);
        ChangeLog log(&item);
        Row row;
        row.build(item);
        auto* button = qobject_cast<QPushButton*>(row.button());
        ASSERT_EQ(button != nullptr, c.button);
        // Without a button there is nothing to click, so the rest of the case is skipped.
        if (!button)
            continue;
        EXPECT_EQ(button->text(), QString("..."));
        // Building again has to keep the one button and not put a second in its place.
        row.build(item);
        EXPECT_EQ(row.button(), button);

        // If the click opens no dialog, the timer is still pending at the end of the case;
        // destroying its context drops it.
        QObject context;
        DialogSeen seen;
        answer_next_dialog(&context, seen, c.pick ? m_file : QString());
        button->click();
        EXPECT_EQ(seen.opened, c.opens);
        if (c.opens) {
            // The caption is the stored label with its underscore, unlike the text of the label
            // beside the field.
            EXPECT_EQ(seen.caption, QString("Backup_File"));
        }

        // A pick counts only when the dialog opened and the item may be edited; then the path
        // appears in the field and is reported exactly once.
        const bool picked = c.opens && c.pick && !c.readonly;
        if (picked) {
            EXPECT_EQ(row.field_as<OvLineEditQt>()->text(), m_file);
            EXPECT_EQ(log.changes, (Changes{{"Backup_File", ov_from_qstring(m_file)}}));
        } else {
            EXPECT_TRUE(log.changes.empty());
        }
        if (c.text) {
            EXPECT_EQ(row.field_as<OvLineEditQt>()->text(), QString(c.text));
        }
    }
}

} // namespace

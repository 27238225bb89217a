/*
 * Builds forms from label and value items, lays them out and checks the widgets, change signals,
 * copies and dump text that result. A form is filled with add_item, then build_layout turns the
 * items into grid rows, with each editable field found in column 1 of its item's row. The lifetime
 * tests check that the form owns its items and their widgets, so the other tests hand items over
 * and never delete them.
 */
#include "overrcodes.h"
#include "ovformitemqt.h"
#include "ovformqt.h"
#include "ovlineeditqt.h"
#include "ovtestform.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace Orvalin;

namespace {

OvFormItemQt* text_item(const std::string& label, const std::string& value = std::string())
{
    return new OvFormItemQt(label, value, false, false);
}

// Gives null while the form has no layout or one of another kind, which is how a test can tell
// that build_layout has made the grid.
QGridLayout* grid_of(OvFormQt& form)
{
    return qobject_cast<QGridLayout*>(form.layout());
}

TEST(FormChanges, ArriveAsOneSignalWithTheStoredLabel)
{
    OvFormQt form;
    form.add_item(text_item("Backup_Count", "3"));
    OvFormItemQt* check = text_item("Auto_Save", "0");
    check->set_checkbox(true);
    form.add_item(check);
    // The log is attached before the build, so a signal sent while the widgets are being filled
    // would show up in the empty check below.
    ChangeLog log(&form);
    ASSERT_EQ(form.build_layout(), OvErrC_ok);
    EXPECT_TRUE(log.changes.empty());

    QGridLayout* grid = grid_of(form);
    ASSERT_TRUE(grid);
    // Rows follow the order of adding, so row 0 is the text field and row 1 the check box, which
    // reports "1" when checked.
    qobject_cast<OvLineEditQt*>(widget_at(grid, 0, 1))->setText("4");
    qobject_cast<QCheckBox*>(widget_at(grid, 1, 1))->setChecked(true);
    EXPECT_EQ(log.changes, (Changes{{"Backup_Count", "4"}, {"Auto_Save", "1"}}));
}

TEST(FormLayout, RowsAddedAfterABuildAppearAtTheNextBuild)
{
    OvFormQt form;
    form.add_item(text_item("First", "1"));
    ASSERT_EQ(form.build_layout(), OvErrC_ok);
    QGridLayout* grid = grid_of(form);
    QWidget* firstField = widget_at(grid, 0, 1);
    ASSERT_TRUE(firstField);

    form.add_item(text_item("Second", "2"));
    // Adding an item to a form that is already built makes no widget until the next build_layout.
    EXPECT_EQ(widget_at(grid, 1, 1), nullptr);

    ASSERT_EQ(form.build_layout(), OvErrC_ok);
    // The second build must keep the grid and the first field rather than recreate them, hence the
    // comparison of pointers.
    EXPECT_EQ(grid_of(form), grid);
    EXPECT_EQ(widget_at(grid, 0, 1), firstField);
    auto* second = qobject_cast<OvLineEditQt*>(widget_at(grid, 1, 1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text(), QString("2"));
}

TEST(FormLayout, AnEmptyFormLaysOutToAnEmptyGrid)
{
    OvFormQt form;
    ASSERT_EQ(form.build_layout(), OvErrC_ok);
    ASSERT_TRUE(grid_of(form));
    EXPECT_EQ(grid_of(form)->count(), 0);
    form.set_focus();
    EXPECT_EQ(form.focusWidget(), nullptr);
}

TEST(FormWidth, ReachesOnlyTheItemsAddedAfterwards)
{
    OvFormQt form;
    OvFormItemQt* before = text_item("Before");
    // The 40 is there to be overwritten: add_item gives the item the form's current width, 100 at
    // the start.
    before->set_field_width(40);
    form.add_item(before);
    EXPECT_EQ(before->get_field_width(), 100);

    form.set_field_width(250);
    OvFormItemQt* after = text_item("After");
    form.add_item(after);
    EXPECT_EQ(form.get_field_width(), 250);
    EXPECT_EQ(before->get_field_width(), 100);
    EXPECT_EQ(after->get_field_width(), 250);
}

TEST(FormFind, AnswersTheFirstItemWithTheLabel)
{
    OvFormQt form;
    OvFormItemQt* first = text_item("Name", "1");
    form.add_item(first);
    form.add_item(text_item("Name", "2"));
    // With duplicate labels the earlier item wins, and case matters, so "name" finds nothing.
    EXPECT_EQ(form.find_item("Name"), first);
    EXPECT_EQ(form.find_item("name"), nullptr);
    EXPECT_EQ(form.find_item("Other"), nullptr);
}

TEST(FormLifetime, DestructionDeletesEveryWidgetAndItemOnce)
{
    auto* form = new OvFormQt;
    form->add_item(text_item("Text"));
    OvFormItemQt* check = text_item("Check");
    check->set_checkbox(true);
    form->add_item(check);
    OvFormItemQt* combo = text_item("Combo");
    combo->add_choice("a");
    form->add_item(combo);
    OvFormItemQt* shown = text_item("Shown");
    shown->set_readonly(true);
    shown->set_browse_type(OvFormItemQt::kBrowseFile);
    form->add_item(shown);
    ASSERT_EQ(form->build_layout(), OvErrC_ok);

    // Each watched object starts at 0, so one that is never deleted fails the check just as one
    // reported twice does. The map is declared before the form is deleted because the handlers
    // write to it by reference.
    std::map<const QObject*, int> destroyed;
    auto watch = [&destroyed](QObject* object) {
        destroyed[object] = 0;
        QObject::connect(object, &QObject::destroyed,
                         [&destroyed](QObject* gone) { ++destroyed[gone]; });
    };
    const QList<QWidget*> widgets =
        form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_EQ(widgets.size(), 9); // four labels, four fields, one button
    for (QWidget* widget : widgets)
        watch(widget);
    for (OvFormItemQt* item : {check, combo, shown})
        watch(item);

    delete form;
    // Nine widgets and three items make 12. The "Text" item is not watched, as no pointer to it
    // was kept.
    EXPECT_EQ(destroyed.size(), 12u);
    for (const auto& [object, count] : destroyed)
        EXPECT_EQ(count, 1);
}

TEST(FormLifetime, ClearItemsDeletesTheirWidgets)
{
    OvFormQt form;
    form.add_item(text_item("Text"));
    form.build_layout();
    // A QPointer turns null when its object is destroyed. No event loop runs here, so the field
    // must be deleted within clear_items itself.
    QPointer<QWidget> field = widget_at(grid_of(form), 0, 1);
    ASSERT_TRUE(field);
    form.clear_items();
    EXPECT_TRUE(field.isNull());
    EXPECT_EQ(form.find_item("Text"), nullptr);
}

TEST(FormCopy, CopiesItemsWithoutWidgetsOrReports)
{
    QWidget parent;
    // The parent deletes this form. The copy lives on the stack after the parent, so it goes first
    // and is not deleted twice.
    auto* form = new OvFormQt(&parent);
    form->set_field_width(70);
    form->add_item(text_item("Name", "v"));
    form->build_layout();

    OvFormQt copy(*form);
    EXPECT_EQ(copy.parentWidget(), &parent);
    // Only the original has been built at this point, so equality does not depend on widgets.
    EXPECT_TRUE(copy == *form);
    ChangeLog log(&copy);
    ASSERT_EQ(copy.build_layout(), OvErrC_ok);
    // Neither a value set on the copied item nor text typed into its field may reach the log.
    copy.find_item("Name")->set_value("w");
    qobject_cast<OvLineEditQt*>(widget_at(grid_of(copy), 0, 1))->setText("typed");
    EXPECT_TRUE(log.changes.empty());
    EXPECT_FALSE(copy == *form);
}

TEST(FormDump, ListsTheItemsOneLevelDeeper)
{
    OvFormQt form;
    form.add_item(text_item("Name", "v"));
    std::ostringstream out;
    out << form;
    EXPECT_EQ(out.str(), "OvFormQt\n"
                         " Items\n"
                         "    OvFormItemQt\n"
                         "     label:       Name\n"
                         "     value:       v\n"
                         "     checkbox:    0\n"
                         "     readonly:    0\n"
                         "     fieldWidth:  100\n"
                         "     fieldHeight: -1\n"
                         "     browseType:  0\n"
                         " fieldWidth:    100\n");
}

} // namespace

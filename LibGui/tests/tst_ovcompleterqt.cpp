#include "ovcompleterqt.h"
#include "ovtestcompletions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvalin;

namespace {

struct Choices {
    Texts choices;
    const char* separators;
};

// The inline list shows as the candidates for a word typed after a separator, behind the prefix.
Texts inline_list(OvCompleterQt& completer, char separator)
{
    const std::string prefix = std::string("p") + separator;
    completer.update_completions(prefix + "w");
    Texts words;
    for (const std::string& candidate : completion_list(completer))
        words.push_back(candidate.substr(prefix.size()));
    return words;
}

struct ChoicesCase {
    const char* name;
    std::vector<Choices> calls;
    Texts start;
    Texts inlineWords; // checked in word mode only
};

const ChoicesCase kChoicesCases[] = {
    {"words of each choice after the whole choice",
     {{{"Food, Drink", "Rent"}, ","}},
     {"Food, Drink", "Food", "Drink", "Rent"},
     {"Food", "Drink", "Rent"}},
    {"trimmed, empty pieces dropped", {{{" a;;b "}, ",.-;:/"}}, {"a;;b", "a", "b"}, {"a", "b"}},
    {"duplicates and blanks skipped",
     {{{"a, b", "b,,a", " \t", ""}, ","}},
     {"a, b", "a", "b", "b,,a"},
     {"a", "b"}},
    {"a second call adds in word mode", {{{"a"}, ","}, {{"b", "a"}, ","}}, {"a", "b"}, {"a", "b"}},
    {"whole-field mode keeps the choices exactly",
     {{{" x ", "", "x", "x"}, ""}},
     {" x ", "", "x", "x"},
     {}},
    {"whole-field mode replaces", {{{"a", "b"}, ""}, {{"c", " c"}, ""}}, {"c", " c"}, {}},
};

TEST(CompleterChoices, BuildStartAndInlineLists)
{
    for (const ChoicesCase& c : kChoicesCases) {
        SCOPED_TRACE(c.name);
        OvCompleterQt completer;
        for (const Choices& call : c.calls)
            completer.set_choices(call.choices, call.separators);
        EXPECT_EQ(completion_list(completer), c.start);
        const std::string separators = c.calls.back().separators;
        if (!separators.empty()) {
            EXPECT_EQ(inline_list(completer, separators[0]), c.inlineWords);
        }
    }
}

struct UpdateCase {
    const char* separators;
    const char* before; // typed first, or null
    const char* text;
    Texts list;
    bool afterSeparator;
    int offered; // candidates the toolkit shows for the text
};

const UpdateCase kUpdateCases[] = {
    {",", nullptr, "", {}, false, 0},
    {",", nullptr, "abc,", {}, true, 0},
    {",", nullptr, "abc, d", {"abc, Food", "abc, Drink"}, true, 0},
    {",", nullptr, "abc, D", {"abc, Food", "abc, Drink"}, true, 1},
    {",", nullptr, "Fo", {"Food", "Drink"}, false, 1},
    {",", nullptr, "Drink", {"Food", "Drink"}, false, 1},
    {",", "abc, D", "abc, Food", {"abc, Food", "abc, Drink"}, false, 1},
    {",", nullptr, "abc, de ", {"abc, dFood", "abc, dDrink"}, true, 0},
    {",.-;:/", nullptr, "a.b/ D", {"a.b/ Food", "a.b/ Drink"}, true, 1},
    {"", nullptr, "Dr", {"Food", "Drink"}, false, 1},
};

TEST(CompleterUpdate, OffersCandidatesForTheWordBeingTyped)
{
    for (const UpdateCase& c : kUpdateCases) {
        SCOPED_TRACE(std::string("'") + c.text + "' separators '" + c.separators + "'");
        OvCompleterQt completer;
        completer.set_choices({"Food", "Drink"}, c.separators);
        if (c.before)
            completer.update_completions(c.before);
        EXPECT_EQ(completer.update_completions(c.text), c.afterSeparator);
        EXPECT_EQ(completion_list(completer), c.list);
        completer.setCompletionPrefix(ov_to_qstring(c.text));
        EXPECT_EQ(completer.completionCount(), c.offered);
    }
}

TEST(CompleterCompare, IgnoresTheCompletionList)
{
    OvCompleterQt a;
    OvCompleterQt b;
    a.set_choices({"Food", "Drink"}, ",");
    b.set_choices({"Food", "Drink"}, ",");
    a.update_completions("x, F");
    EXPECT_NE(completion_list(a), completion_list(b));
    EXPECT_TRUE(a == b);

    b.set_choices({"Rent"}, ",");
    EXPECT_FALSE(a == b);
}

TEST(CompleterCopy, CompletesLikeTheOriginal)
{
    OvCompleterQt original;
    original.set_choices({"Food", "Drink"}, ",");
    original.update_completions("x, F");

    OvCompleterQt copy(original);
    EXPECT_TRUE(copy == original);
    EXPECT_EQ(completion_list(copy), completion_list(original));
    EXPECT_TRUE(copy.update_completions("y, D"));
    EXPECT_EQ(completion_list(copy), (Texts{"y, Food", "y, Drink"}));
}

TEST(CompleterAssign, CopiesChoicesButNotTheCompletionList)
{
    OvCompleterQt source;
    source.set_choices({"Food"}, ",");
    OvCompleterQt target;
    target.set_model_list({"kept"});
    target = source;
    EXPECT_TRUE(target == source);
    EXPECT_EQ(completion_list(target), Texts{"kept"});

    target.reset();
    EXPECT_FALSE(target == source);
    EXPECT_TRUE(target == OvCompleterQt());
    EXPECT_EQ(completion_list(target), Texts{"kept"});
}

TEST(CompleterDump, NamesEachMember)
{
    OvCompleterQt completer;
    completer.set_choices({"a,b"}, ",");
    std::ostringstream out;
    out << completer;
    EXPECT_EQ(out.str(), "OvCompleterQt\n"
                         " separators:       ,\n"
                         " startChoices[0]:  a,b\n"
                         " startChoices[1]:  a\n"
                         " startChoices[2]:  b\n"
                         " inlineChoices[0]: a\n"
                         " inlineChoices[1]: b\n");
}

// A form of two fields, one above the other.
struct TwoFields {
    QWidget form;
    QLineEdit* first = new QLineEdit(&form);
    QLineEdit* next = new QLineEdit(&form);

    TwoFields()
    {
        auto* layout = new QVBoxLayout(&form);
        layout->addWidget(first);
        layout->addWidget(next);
    }
};

} // namespace

TEST(CompleterPopup, OpensClearOfTheWidgetItKeepsClear)
{
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept);
        TwoFields fields;
        QWidget& form = fields.form;
        QLineEdit* first = fields.first;
        QLineEdit* next = fields.next;
        OvCompleterQt completer;
        Texts choices;
        for (int i = 0; i < 20; ++i)
            choices.push_back("Alpha " + std::to_string(i));
        completer.set_choices(choices, std::string());
        first->setCompleter(&completer);
        if (kept)
            completer.set_popup_clear_of(next);
        form.show();
        first->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(first, QStringLiteral("Al"));
        QWidget* popup = completer.popup();
        ASSERT_TRUE(popup->isVisible());
        const QRect nextField(next->mapToGlobal(QPoint(0, 0)), next->size());
        // The toolkit puts it over the next field; kept clear, it opens below that.
        EXPECT_EQ(!kept, popup->geometry().intersects(nextField));
        if (kept) {
            EXPECT_GT(popup->geometry().top(), nextField.bottom());
        }
        popup->hide();
    }
}

TEST(CompleterPopup, ItsWindowIsMadeWithTheChoicesBeforeAnythingIsTyped)
{
    OvCompleterQt completer;
    completer.set_choices({"Alpha", "Beta"}, std::string());
    EXPECT_TRUE(completer.popup()->testAttribute(Qt::WA_WState_Created));
}

// A large file's word list is taken as it is, not copied, and completes as a copied one does.
TEST(CompleterChoices, AListOfTextsIsSharedAndCompletesTheField)
{
    QStringList words;
    for (int i = 0; i < 1000; ++i)
        words.append(QStringLiteral("Payment %1").arg(i));
    OvCompleterQt completer;
    completer.set_choices({"Old"}, ",");
    completer.set_choices(words);
    auto* model = qobject_cast<QStringListModel*>(completer.model());
    ASSERT_NE(nullptr, model);
    EXPECT_TRUE(model->stringList().isSharedWith(words));
    // As set_choices without separators: the separators of before are gone.
    OvCompleterQt copied;
    std::vector<std::string> strings;
    for (const QString& word : words)
        strings.push_back(word.toStdString());
    copied.set_choices(strings, std::string());
    EXPECT_TRUE(completer == copied);
    QLineEdit field;
    field.setCompleter(&completer);
    field.show();
    field.setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(&field, QStringLiteral("Payment 99"));
    EXPECT_EQ(11, completer.completionCount());
    EXPECT_EQ(QStringLiteral("Payment 99"), completer.currentCompletion());
    completer.popup()->hide();
}

namespace {

// Keys as the window system gives them: to the shown popup, if any, else to the focus.
void type_into_window(QWidget& form, const char* keys)
{
    for (const char* key = keys; *key != '\0'; ++key)
        QTest::keyClick(form.windowHandle(), *key);
}

// The form shown in the active window, its first field completed and given the focus.
struct CompletedForm : TwoFields {
    OvCompleterQt completer;

    CompletedForm()
    {
        completer.set_choices({"Alpha", "Alpine"}, std::string());
        first->setCompleter(&completer);
        form.show();
        form.activateWindow();
    }

    bool focus_first()
    {
        const bool active = QTest::qWaitForWindowActive(&form);
        first->setFocus(Qt::OtherFocusReason);
        return active;
    }
};

} // namespace

// Keys typed ahead are handed to the focus widget directly: the Tab among them moves the focus on
// while the popup that the earlier keys opened is still shown, and whose activation by the window
// system may come before the Tab or after it. The popup goes then, and the keys typed after it go
// to where the focus went, which keeps it.
TEST(CompleterPopup, GoesWhenTheFocusMovesOnAndLeavesTheKeysToTheNextField)
{
    for (const bool activatedFirst : {false, true}) {
        SCOPED_TRACE(activatedFirst);
        CompletedForm fields;
        ASSERT_TRUE(fields.focus_first());
        for (const char* key : {"A", "l", "\t", "1"}) {
            QTest::keyClick(fields.form.focusWidget(), *key);
            if (activatedFirst)
                QCoreApplication::processEvents();
        }
        EXPECT_EQ(fields.next, fields.form.focusWidget());
        type_into_window(fields.form, "23");
        EXPECT_FALSE(fields.completer.popup()->isVisible());
        EXPECT_EQ(QStringLiteral("Al"), fields.first->text());
        EXPECT_EQ(QStringLiteral("123"), fields.next->text());
        EXPECT_EQ(fields.next, fields.form.focusWidget());
        EXPECT_EQ(&fields.form, QApplication::activeWindow());
    }
}

// A completion that comes once the focus has moved on shows nothing and takes no key.
TEST(CompleterPopup, ShowsNothingForAFieldWithoutTheFocus)
{
    CompletedForm fields;
    ASSERT_TRUE(fields.focus_first());
    QTest::keyClick(fields.first, 'A');
    fields.completer.popup()->hide();
    fields.next->setFocus(Qt::TabFocusReason);
    fields.completer.complete();
    EXPECT_FALSE(fields.completer.popup()->isVisible());
    type_into_window(fields.form, "12");
    EXPECT_EQ(QStringLiteral("A"), fields.first->text());
    EXPECT_EQ(QStringLiteral("12"), fields.next->text());
    EXPECT_EQ(fields.next, fields.form.focusWidget());
    EXPECT_EQ(&fields.form, QApplication::activeWindow());
}

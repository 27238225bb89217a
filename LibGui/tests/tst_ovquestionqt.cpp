/*
 * Checks the yes/no question box: its parent, texts and default button, and that a key answers it
 * at the moment it is pressed. The box blocks its caller until it is answered, so a dialog driver
 * is armed beforehand with a step that runs while the box is open. The step inspects the box and
 * then clicks or types, and the test compares the returned answer. The last test builds a message
 * box of its own to try the key handling with another button.
 */
#include "ovquestionqt.h"
#include "ovtestdialogdriver.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace Orvalin;

namespace {

const char* const kTitle = "Balance Account";
const char* const kText = "Are you sure you want to balance this account?";

// Asks once, the box answered by the test's own step.
bool ask(QWidget* parent, std::function<void(QDialog*)> step)
{
    // The driver must be armed before the question is asked, as the call returns only once the box
    // is closed. The empty list names no button to press, so the step itself has to close the box.
    OvTestDialogDriver driver;
    driver.arm(QString::fromLatin1(kTitle), std::move(step), {});
    return ov_ask_yes_no(parent, kTitle, kText);
}

} // namespace

TEST(QuestionQt, TheBoxStandsOverItsParentWithYesTheDefault)
{
    QWidget window;
    // The cast gives both list entries the same pointer type; with a bare nullptr the type of the
    // list could not be deduced.
    for (QWidget* parent : {&window, static_cast<QWidget*>(nullptr)}) {
        SCOPED_TRACE(parent ? "with a parent" : "without a parent");
        QMessageBox* seen = nullptr;
        const bool yes = ask(parent, [&](QDialog* dialog) {
            seen = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(nullptr, seen);
            EXPECT_EQ(parent, seen->parentWidget());
            EXPECT_EQ(QMessageBox::Question, seen->icon());
            EXPECT_EQ(QString::fromLatin1(kText), seen->text());
            EXPECT_EQ(QStringList({"&Yes", "&No"}),
                      QStringList({seen->button(QMessageBox::Yes)->text(),
                                   seen->button(QMessageBox::No)->text()}));
            // The two calls return different pointer types, so one is cast to the common base
            // class for the comparison.
            EXPECT_EQ(seen->button(QMessageBox::Yes),
                      static_cast<QAbstractButton*>(seen->defaultButton()));
            // Clicking whatever the default button is, and getting true back, shows that the
            // default means yes.
            seen->defaultButton()->click();
        });
        // The box is gone by now, so the pointer is only compared and not followed. It is set only
        // if the step has run.
        EXPECT_NE(nullptr, seen);
        EXPECT_TRUE(yes);
    }
}

TEST(QuestionQt, YAndNAloneOrWithAltAnswerOnTheKeyPressAndEscapeAndReturnToo)
{
    QWidget window;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool yes;
    } cases[] = {
        {Qt::Key_Y, Qt::NoModifier, true},       {Qt::Key_Y, Qt::AltModifier, true},
        {Qt::Key_N, Qt::NoModifier, false},      {Qt::Key_N, Qt::AltModifier, false},
        {Qt::Key_Escape, Qt::NoModifier, false}, {Qt::Key_Return, Qt::NoModifier, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(static_cast<int>(c.modifiers) | c.key).toString().toStdString());
        bool closed = false;
        const bool yes = ask(&window, [&](QDialog* dialog) {
            // Qt matches shortcuts only in the active window, so the box is activated before the
            // key is sent.
            dialog->activateWindow();
            QApplication::setActiveWindow(dialog);
            QTest::keyClick(dialog, c.key, c.modifiers);
            // The key answers at once: no button is held drawn pressed on a timer first.
            closed = !dialog->isVisible();
        });
        // The flag was read inside the step, directly after the key; out here the box would be
        // closed in any case.
        EXPECT_TRUE(closed);
        EXPECT_EQ(c.yes, yes);
    }
}

TEST(QuestionQt, AShortcutSetWithoutModifierClicksItsButtonOnTheKeyPress)
{
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::AltModifier)}) {
        SCOPED_TRACE(modifiers ? "with Alt" : "alone");
        // NoButton leaves the box without standard buttons, so it has just the two added below.
        QMessageBox box(QMessageBox::Question, QString::fromLatin1(kTitle),
                        QString::fromLatin1(kText), QMessageBox::NoButton, nullptr);
        box.addButton(QStringLiteral("&Yes"), QMessageBox::AcceptRole);
        // Q is neither Y nor N, so the answer has to come from this button's own shortcut.
        QPushButton* quit = box.addButton(QStringLiteral("&Quit"), QMessageBox::RejectRole);
        // The letter alone, or with Alt, as the shortcut.
        quit->setShortcut(QKeySequence(static_cast<int>(modifiers) | Qt::Key_Q));
        // The call comes once the buttons and the shortcut are in place and before the box runs.
        ov_answer_keys_at_once(&box);
        bool closed = false;
        OvTestDialogDriver driver;
        driver.arm(QString::fromLatin1(kTitle),
                   [&](QDialog* dialog) {
                       dialog->activateWindow();
                       QApplication::setActiveWindow(dialog);
                       QTest::keyClick(dialog, Qt::Key_Q, modifiers);
                       closed = !dialog->isVisible();
                   },
                   {});
        box.exec();
        EXPECT_TRUE(closed);
        // The clicked button is compared, not just the closing, because a box can also close
        // without this button.
        EXPECT_EQ(static_cast<QAbstractButton*>(quit), box.clickedButton());
    }
}

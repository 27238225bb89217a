/*
 * Checks a line edit and the completer that goes with it: which keys also reach the parent, when
 * the candidates are rebuilt, what a copy takes over and what a dump prints. Key events go
 * directly into the field, and a recording parent notes what arrives. The completion tests set
 * choices and a separator first, then change the text and read the resulting list.
 */
#include "ovlineeditqt.h"
#include "ovtestcompletions.h"

#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvalin;

namespace {

// A parent that notes every key event it receives, as it arrives.
class KeyRecorder : public QWidget
{
public:
    // The pointer serves only to tell whether the very same event arrived; it is valid no longer
    // than the event itself.
    struct Seen {
        const QKeyEvent* event;
        bool accepted;
    };
    std::vector<Seen> seen;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Noted before the base class runs, because QWidget::keyPressEvent ignores the event and
        // would hide the state it came in.
        seen.push_back({event, event->isAccepted()});
        QWidget::keyPressEvent(event);
    }
};

struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool reachesParent;
};

// Control with Return or Enter is what counts: Shift or the keypad flag changes nothing, and
// neither Control with another key nor Return alone gets through.
const KeyCase kKeyCases[] = {
    {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, true},
    {"Ctrl+Enter", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, true},
    {"Ctrl+Shift+Return", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, true},
    {"Return", Qt::Key_Return, Qt::NoModifier, false},
    {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, false},
    {"Enter", Qt::Key_Enter, Qt::KeypadModifier, false},
    {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, false},
};

TEST(LineEditKeys, ControlReturnAlsoReachesTheParentMarkedIgnored)
{
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        KeyRecorder parent;
        OvLineEditQt* edit = new OvLineEditQt(&parent);
        edit->setText("x");
        int returns = 0;
        QObject::connect(edit, &QLineEdit::returnPressed, [&returns] { ++returns; });
        // A new QKeyEvent starts out accepted, so the parent sees it as ignored only if that was
        // changed on the way through the field.
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        // Straight to the field: the toolkit's own passing on of ignored keys stays out of it.
        static_cast<QObject*>(edit)->event(&event);
        if (c.reachesParent) {
            EXPECT_EQ(returns, 1); // the field handled the key first
            ASSERT_EQ(parent.seen.size(), 1u);
            EXPECT_EQ(parent.seen[0].event, &event);
            EXPECT_FALSE(parent.seen[0].accepted);
        } else {
            EXPECT_TRUE(parent.seen.empty());
        }
    }
}

TEST(LineEditCompletion, EveryNewTextRebuildsTheCandidates)
{
    OvLineEditQt edit;
    edit.get_completer()->set_choices({"Food", "Drink"}, ",");
    edit.setText("abc, D");
    // The text up to the separator is kept and each choice is put behind it. The "D" already typed
    // does not narrow this list, so "Food" stays in.
    EXPECT_EQ(completion_list(*edit.get_completer()), (Texts{"abc, Food", "abc, Drink"}));
    EXPECT_EQ(edit.completer(), edit.get_completer());
    edit.setText("");
    EXPECT_TRUE(completion_list(*edit.get_completer()).empty());
}

TEST(LineEditCopy, CopiesParentAndCompleterButNotText)
{
    QWidget parent;
    OvLineEditQt* original = new OvLineEditQt(&parent);
    original->get_completer()->set_choices({"Food"}, ",");
    original->setText("typed");

    // The copy becomes a child of the same parent although it lives on the stack. It is declared
    // after the parent and so destroyed first, which takes it off the parent's list of children
    // before those are deleted.
    OvLineEditQt copy(*original);
    EXPECT_EQ(copy.parentWidget(), &parent);
    EXPECT_TRUE(copy == *original);
    // The two compare equal although one holds "typed" and the other nothing, so the text is no
    // part of the comparison.
    EXPECT_TRUE(copy.text().isEmpty());
    EXPECT_EQ(copy.completer(), copy.get_completer());
    copy.setText("x, F");
    EXPECT_EQ(completion_list(*copy.get_completer()), Texts{"x, Food"});

    OvLineEditQt other;
    EXPECT_FALSE(other == *original);
    other = *original;
    EXPECT_TRUE(other == *original);
    // Assigning through a second name tests self-assignment, which must not lose the choices.
    OvLineEditQt& same = other;
    other = same;
    EXPECT_TRUE(other == *original);
    EXPECT_TRUE(other.text().isEmpty());
}

TEST(LineEditDump, ShowsTheCompleterOneLevelDeeper)
{
    OvLineEditQt edit;
    edit.get_completer()->set_choices({"a"}, ",");
    std::ostringstream out;
    out << edit;
    EXPECT_EQ(out.str(), "OvLineEditQt\n"
                         "    OvCompleterQt\n"
                         "     separators:       ,\n"
                         "     startChoices[0]:  a\n"
                         "     inlineChoices[0]: a\n");
}

} // namespace

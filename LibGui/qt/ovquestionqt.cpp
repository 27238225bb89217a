#include "ovquestionqt.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcutEvent>

namespace Orvalin {

namespace {

// Clicks a button of the box on its shortcut, where the box and the button would first draw it
// pressed: the letter alone reaches the box as a key press, the letter with its modifier (or a
// shortcut set without one) reaches the button as a shortcut event.
class OvAnswerKeys : public QObject
{
public:
    explicit OvAnswerKeys(QMessageBox* box) : QObject(box), m_box(box)
    {
        box->installEventFilter(this);
        for (QAbstractButton* button : box->buttons())
            button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut) {
            auto* button = qobject_cast<QAbstractButton*>(watched);
            if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous() ||
                !button->isEnabled())
                return false;
            button->click();
            return true;
        }
        if (event->type() != QEvent::KeyPress || watched != m_box)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier) ||
            !key->key())
            return false;
        for (QAbstractButton* button : m_box->buttons()) {
            const QKeySequence shortcut = button->shortcut();
            if (!shortcut.isEmpty() && button->isEnabled() &&
                key->key() == static_cast<int>(shortcut[0] & ~Qt::KeyboardModifierMask)) {
                button->click();
                return true;
            }
        }
        return false;
    }

private:
    QMessageBox* m_box;
};

} // namespace

void ov_answer_keys_at_once(QMessageBox* box)
{
    new OvAnswerKeys(box);
}

QMessageBox::StandardButton ov_ask(QWidget* parent, const QString& title, const QString& text,
                                   QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    // Without a default given, the first button of the accept role is the default, as the
    // box's own question() makes it.
    for (uint mask = QMessageBox::FirstButton; mask <= QMessageBox::LastButton; mask <<= 1) {
        const auto standard = static_cast<QMessageBox::StandardButton>(int(buttons & mask));
        if (!standard)
            continue;
        QPushButton* button = box.addButton(standard);
        if (!box.defaultButton() && (defaultButton == QMessageBox::NoButton
                                         ? box.buttonRole(button) == QMessageBox::AcceptRole
                                         : standard == defaultButton))
            box.setDefaultButton(button);
    }
    ov_answer_keys_at_once(&box);
    if (box.exec() == -1)
        return QMessageBox::Cancel;
    return box.standardButton(box.clickedButton());
}

// The standard buttons' texts "&Yes" and "&No" give Alt with the letter; the box itself presses
// a button on its letter alone.
bool ov_ask_yes_no(QWidget* parent, const char* title, const char* text)
{
    return ov_ask(parent, QString::fromLatin1(title), QString::fromLatin1(text),
                  QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

} // namespace Orvalin

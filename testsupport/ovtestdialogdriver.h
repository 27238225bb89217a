#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace Orvalin {

// Answers modal dialogs for a test. Armed before the click that opens one, it waits for a modal
// dialog with the expected window title, types the input given (a text or an item of an input
// dialog, a file of Qt's own file dialog), then makes the presses in order: a button by its text,
// or "<Escape>". A dialog nobody expects fails the test and is closed, so a test never hangs.
class OvTestDialogDriver : public QObject
{
public:
    static constexpr const char* kEscape = "<Escape>";

    // What the driver saw of one dialog it answered.
    struct Seen {
        QString title;
        QString text;
        std::vector<bool> openAfter; // whether the dialog was still open after each press
    };

    OvTestDialogDriver() { qApp->installEventFilter(this); }
    ~OvTestDialogDriver() override
    {
        qApp->removeEventFilter(this);
        EXPECT_TRUE(m_expected.empty())
            << "a dialog armed for did not show: " << m_expected.front().title.toStdString();
    }
    OvTestDialogDriver(const OvTestDialogDriver&) = delete;
    OvTestDialogDriver& operator=(const OvTestDialogDriver&) = delete;

    void arm(const QString& title, const QStringList& presses, const QString& input = QString())
    {
        m_expected.push_back({title, presses, input, {}});
    }
    // As arm, with a step of the test's own (typing into the dialog's fields, say) before the
    // presses; a dialog that opens in turn is answered by what is armed after this one.
    void arm(const QString& title, std::function<void(QDialog*)> action, const QStringList& presses)
    {
        m_expected.push_back({title, presses, QString(), std::move(action)});
    }

    const std::vector<Seen>& seen() const { return m_seen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isModal()) {
            QPointer<QDialog> shown(dialog);
            // Once shown, the dialog's own event loop runs and takes the presses.
            QTimer::singleShot(0, this, [this, shown] {
                if (shown)
                    answer(shown);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Expected {
        QString title;
        QStringList presses;
        QString input;
        std::function<void(QDialog*)> action;
    };

    static QAbstractButton* button_by_text(QDialog* dialog, const QString& text)
    {
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->text().remove(QLatin1Char('&')) == text)
                return button;
        }
        return nullptr;
    }

    static QString text_of(QDialog* dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            return box->text();
        return QString();
    }

    static void type_input(QDialog* dialog, const QString& input)
    {
        if (auto* inputDialog = qobject_cast<QInputDialog*>(dialog))
            inputDialog->setTextValue(input);
        else if (auto* fileDialog = qobject_cast<QFileDialog*>(dialog))
            fileDialog->selectFile(input);
    }

    void answer(QDialog* dialog)
    {
        Seen seen{dialog->windowTitle(), text_of(dialog), {}};
        if (m_expected.empty() || m_expected.front().title != seen.title) {
            ADD_FAILURE() << "unexpected dialog: " << seen.title.toStdString() << ": "
                          << seen.text.toStdString();
            dialog->done(QDialog::Rejected);
            m_seen.push_back(seen);
            return;
        }
        const Expected expected = m_expected.front();
        m_expected.pop_front();
        QPointer<QDialog> guard(dialog);
        if (!expected.input.isNull())
            type_input(dialog, expected.input);
        if (expected.action)
            expected.action(dialog);
        for (const QString& press : expected.presses) {
            if (!guard) {
                ADD_FAILURE() << "dialog closed before " << press.toStdString();
                break;
            }
            if (press == QLatin1String(kEscape)) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(dialog, &key);
            } else if (QAbstractButton* button = button_by_text(dialog, press)) {
                button->click();
            } else {
                ADD_FAILURE() << "no button " << press.toStdString() << " in "
                              << seen.title.toStdString();
            }
            seen.openAfter.push_back(guard && guard->isVisible());
        }
        if (guard && guard->isVisible()) {
            ADD_FAILURE() << "dialog left open: " << seen.title.toStdString();
            guard->done(QDialog::Rejected);
        }
        m_seen.push_back(seen);
    }

    std::deque<Expected> m_expected;
    std::vector<Seen> m_seen;
};

} // namespace Orvalin

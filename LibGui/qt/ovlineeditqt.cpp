/*
 * Keeps a line edit's completer in step with what is typed: each constructor connects textChanged
 * to text_changed, which hands the new text to the completer held as a member.
 */
#include "ovlineeditqt.h"
#include "ovdump.h"
#include "textutils.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <ostream>

namespace Orvalin {

OvLineEditQt::OvLineEditQt(QWidget* parent) : QLineEdit(parent)
{
    install_completer();
}

OvLineEditQt::OvLineEditQt(const OvLineEditQt& other) : QLineEdit(other.parentWidget())
{
    // Only the contents are taken over; install_completer then connects this field and points it
    // at its own member.
    m_completer = other.m_completer;
    install_completer();
}

OvLineEditQt::~OvLineEditQt()
{
    // The completer is a member and goes before the base part; the base must not keep it.
    setCompleter(nullptr);
}

void OvLineEditQt::install_completer()
{
    connect(this, &QLineEdit::textChanged, this, &OvLineEditQt::text_changed);
    setCompleter(&m_completer);
}

OvLineEditQt& OvLineEditQt::operator=(const OvLineEditQt& other)
{
    // The connection and the completer pointer already belong to this object, so nothing is
    // installed again.
    if (this != &other)
        m_completer = other.m_completer;
    return *this;
}

bool OvLineEditQt::operator==(const OvLineEditQt& other) const
{
    return m_completer == other.m_completer;
}

OvCompleterQt* OvLineEditQt::get_completer()
{
    return &m_completer;
}

void OvLineEditQt::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || !(event->modifiers() & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QLineEdit::keyPressEvent(event);
    // The field has used the key by now. sendEvent delivers this same event before it returns, so
    // the parent's accept or ignore is what remains on it.
    event->ignore();
    if (parent() && QCoreApplication::instance())
        QCoreApplication::sendEvent(parent(), event);
}

void OvLineEditQt::text_changed(const QString& text)
{
    m_completer.update_completions(ov_from_qstring(text));
}

std::ostream& OvLineEditQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvLineEditQt", out, indent);
    return m_completer.dump(dump.flush(), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const OvLineEditQt& edit)
{
    return edit.dump(out, 0);
}

} // namespace Orvalin

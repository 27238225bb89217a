#pragma once

#include "ovcompleterqt.h"

#include <QLineEdit>

#include <iosfwd>

class QKeyEvent;

namespace Orvalin {

// The one-line text field of the generated forms: its own word completer is rebuilt for every
// new text, and Control+Return or Control+Enter also reaches the parent, so a dialog can act on
// it while the field keeps the key.
class OvLineEditQt : public QLineEdit
{
    Q_OBJECT

public:
    explicit OvLineEditQt(QWidget* parent = nullptr);
    // Same parent and completer contents; the text is not copied.
    OvLineEditQt(const OvLineEditQt& other);
    ~OvLineEditQt() override;

    // Copies the completer's contents; the text is not copied.
    OvLineEditQt& operator=(const OvLineEditQt& other);
    bool operator==(const OvLineEditQt& other) const;
    bool operator!=(const OvLineEditQt& other) const { return !(*this == other); }

    OvCompleterQt* get_completer();

    virtual std::ostream& dump(std::ostream& out, int indent) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void text_changed(const QString& text);

private:
    void install_completer();

    OvCompleterQt m_completer;
};

std::ostream& operator<<(std::ostream& out, const OvLineEditQt& edit);

} // namespace Orvalin

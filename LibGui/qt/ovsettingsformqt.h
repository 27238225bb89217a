#pragma once

#include <QWidget>

#include <iosfwd>

namespace Orvalin {

// The base of a page of the settings dialog: it fills its widgets from the values it edits
// (load, once, before the dialog is shown) and writes them back when the user confirms with OK
// (apply). Both answer OvErrC_ok or a failure, which keeps the dialog from being shown or
// closed.
class OvSettingsFormQt : public QWidget
{
public:
    explicit OvSettingsFormQt(QWidget* parent = nullptr);
    // The same parent; nothing else is copied.
    OvSettingsFormQt(const OvSettingsFormQt& other);
    ~OvSettingsFormQt() override;

    OvSettingsFormQt& operator=(const OvSettingsFormQt& other);
    bool operator==(const OvSettingsFormQt& other) const;

    void reset(bool all);

    virtual std::ostream& dump(std::ostream& out, int indent) const;
    virtual int load();
    virtual int apply();
};

std::ostream& operator<<(std::ostream& out, const OvSettingsFormQt& form);

} // namespace Orvalin

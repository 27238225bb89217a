#pragma once

#include <QDialog>

#include <iosfwd>

namespace Orvalin {

// The base of every dialog: its geometry is restored under its settings name (its object name,
// else its class name) just before it is shown or run, and stored whenever it is closed or
// hidden, as for the main windows.
class OvDialogQt : public QDialog
{
    Q_OBJECT

public:
    explicit OvDialogQt(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // The same parent; nothing else is copied.
    OvDialogQt(const OvDialogQt& other);
    ~OvDialogQt() override;

    OvDialogQt& operator=(const OvDialogQt& other);
    bool operator==(const OvDialogQt& other) const;

    void reset(bool all);

    virtual std::ostream& dump(std::ostream& out, int indent) const;
    // Shows the dialog without blocking; answers OvErrC_ok, or the failure of restoring the
    // geometry, when the dialog stays hidden.
    virtual int show();
    // Runs the dialog modally: 1 when it was accepted, 0 when it was rejected or closed, or the
    // failure of restoring the geometry (never 1), when it is not shown. Compare with 1. Keys
    // typed before the window manager gives it the focus are its own (OvHeldKeysQt).
    int exec() override;

protected:
    // Both store the geometry, in effect at once and written to the user file a moment later,
    // once the window behind is drawn again; a failure is shown through the delayed handler pass.
    // Closing through the window frame does not reject: a running exec ends with the result the
    // dialog already had. A derived dialog that overrides closeEvent calls this one first.
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

std::ostream& operator<<(std::ostream& out, const OvDialogQt& dialog);

} // namespace Orvalin

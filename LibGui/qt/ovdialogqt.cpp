/*
 * Puts the restoring and saving of a dialog's geometry around Qt's own showing, running, closing
 * and hiding. It keeps no state of its own, which is why assignment changes nothing and comparison
 * answers true.
 */
#include "ovdialogqt.h"

#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovheldkeysqt.h"
#include "ovmainwindowqt.h"

#include <ostream>
#include <string>

namespace Orvalin {

OvDialogQt::OvDialogQt(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

OvDialogQt::OvDialogQt(const OvDialogQt& other) : QDialog(other.parentWidget()) {}

OvDialogQt::~OvDialogQt() = default;

OvDialogQt& OvDialogQt::operator=(const OvDialogQt& /*other*/)
{
    // Assignment leaves the title, text and buttons of this dialog as they are.
    return *this;
}

bool OvDialogQt::operator==(const OvDialogQt& /*other*/) const
{
    return true;
}

void OvDialogQt::reset(bool /*all*/) {}

std::ostream& OvDialogQt::dump(std::ostream& out, int indent) const
{
    // Four spaces a level, so an indent of 2 gives eight; it must not be negative.
    return out << std::string(4 * indent, ' ') << "OvDialogQt" << std::endl;
}

int OvDialogQt::show()
{
    try {
        if (ov_err_is_error(OvMainWindowQt::restore_geometry(this)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    // Calling show() here would enter this same method again, so visibility is set directly.
    setVisible(true);
    return OvErrC_ok;
}

int OvDialogQt::exec()
{
    try {
        if (ov_err_is_error(OvMainWindowQt::restore_geometry(this)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    // Must be a named local: it has to live until QDialog::exec returns, and its destructor then
    // ends its work.
    const OvHeldKeysQt held(this);
    return QDialog::exec();
}

void OvDialogQt::closeEvent(QCloseEvent* /*event*/)
{
    OvMainWindowQt::save_geometry_from_event(this, OV_HERE, true);
}

void OvDialogQt::hideEvent(QHideEvent* /*event*/)
{
    OvMainWindowQt::save_geometry_from_event(this, OV_HERE, true);
}

std::ostream& operator<<(std::ostream& out, const OvDialogQt& dialog)
{
    return dialog.dump(out, 0);
}

} // namespace Orvalin

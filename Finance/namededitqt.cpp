#include "namededitqt.h"

#include "textutils.h"

#include <QLineEdit>
#include <QMessageBox>

namespace Orvalin {

namespace {

const char* const kNoName = "You will need to fill in a name.";

} // namespace

NamedEditQt::NamedEditQt(QWidget* parent) : OvDialogQt(parent) {}

NamedEditQt::NamedEditQt(const NamedEditQt& other) : OvDialogQt(other) {}

NamedEditQt::~NamedEditQt() = default;

NamedEditQt& NamedEditQt::operator=(const NamedEditQt& other)
{
    if (this != &other)
        OvDialogQt::operator=(other);
    return *this;
}

int NamedEditQt::load()
{
    name_field()->setText(ov_to_qstring(record_name()));
    return OvErrC_ok;
}

void NamedEditQt::on_okButton_pressed()
{
    // A nameless record would show as an empty row nobody can tell from another.
    if (name_field()->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, windowTitle(), QLatin1String(kNoName), QMessageBox::Ok);
        name_field()->setFocus();
        return;
    }
    set_record_name(ov_from_qstring(name_field()->text()));
    done(QDialog::Accepted);
}

void NamedEditQt::on_cancelButton_pressed()
{
    done(QDialog::Rejected);
}

} // namespace Orvalin

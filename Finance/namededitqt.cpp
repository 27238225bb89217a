#include "namededitqt.h"

#include "textutils.h"

#include <QLineEdit>

namespace Orvalin {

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
    set_record_name(ov_from_qstring(name_field()->text()));
    done(QDialog::Accepted);
}

void NamedEditQt::on_cancelButton_pressed()
{
    done(QDialog::Rejected);
}

} // namespace Orvalin

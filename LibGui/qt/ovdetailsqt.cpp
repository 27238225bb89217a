/*
 * Fills a generated form with a title and a text and turns the two outcomes of its button box into
 * the dialog's result. The base class does the showing, copying and comparing, so two of these
 * dialogs with different texts compare equal.
 */
#include "ovdetailsqt.h"

#include "ovdump.h"
#include "textutils.h"
#include "ui_ovdetailsqt.h"

namespace Orvalin {

OvDetailsQt::OvDetailsQt(const std::string& title, const std::string& text, bool withCancel,
                         QWidget* parent)
    : OvDialogQt(parent), m_ui(std::make_unique<Ui::OvDetailsQt>())
{
    // Must come first: it creates the widgets used below and connects the on_buttonBox_ slots by
    // their names, so renaming the box or a slot breaks the link without a compile error.
    m_ui->setupUi(this);
    reset(false);
    setWindowTitle(ov_to_qstring(title));
    m_ui->textField->setText(ov_to_qstring(text));
    if (withCancel)
        m_ui->buttonBox->addButton(QDialogButtonBox::Cancel);
}

OvDetailsQt::OvDetailsQt(const OvDetailsQt& other)
    : OvDetailsQt(std::string(), std::string(), false, other.parentWidget())
{
}

OvDetailsQt::~OvDetailsQt() = default;

OvDetailsQt& OvDetailsQt::operator=(const OvDetailsQt& other)
{
    OvDialogQt::operator=(other);
    return *this;
}

bool OvDetailsQt::operator==(const OvDetailsQt& other) const
{
    return OvDialogQt::operator==(other);
}

void OvDetailsQt::reset(bool /*all*/) {}

std::ostream& OvDetailsQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvDetailsQt", out, indent);
    return OvDialogQt::dump(dump.section("Base Class"), indent + 1);
}

void OvDetailsQt::on_buttonBox_accepted()
{
    done(QDialog::Accepted);
}

void OvDetailsQt::on_buttonBox_rejected()
{
    done(QDialog::Rejected);
}

std::ostream& operator<<(std::ostream& out, const OvDetailsQt& details)
{
    return details.dump(out, 0);
}

} // namespace Orvalin

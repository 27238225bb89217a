/*
 * Builds the about dialog from the texts of the application object. The constructor sets up the
 * form, makes room for an attribution if there is one, and lets fill copy the texts into the
 * widgets and hide what has no text. The button slots read the application object again when
 * pressed, so the dialog holds no texts of its own beyond its widgets. That is also why copying,
 * assigning and comparing look at nothing but the base class or the parent.
 */
#include "ovaboutboxqt.h"

#include "ovapplication.h"
#include "ovdetailsqt.h"
#include "ovresourcesqt.h"
#include "textutils.h"
#include "ui_ovaboutboxqt.h"

#include <QDesktopServices>
#include <QIcon>
#include <QPixmap>
#include <QUrl>

#include <ostream>
#include <string>

namespace Orvalin {

namespace {

constexpr int kAttributionMinHeight = 100;
constexpr int kAttributionMaxHeight = 10000; // as high as the dialog lets it grow

} // namespace

OvAboutBoxQt::OvAboutBoxQt(QWidget* parent)
    : OvDialogQt(parent), m_ui(std::make_unique<Ui::OvAboutBoxQt>())
{
    // Comes before setupUi, so that the resources are there when the form and fill load their
    // images.
    ov_init_gui_resources();
    // Also connects the slots named on_<object>_<signal> to the form's buttons. Renaming a button
    // or a slot breaks that link without a compile error.
    m_ui->setupUi(this);
    // The form keeps the area low; fill hides it when there is nothing to show.
    if (!OvApplication::instance()->get_attribution().empty()) {
        m_ui->attributionLabel->setMinimumHeight(kAttributionMinHeight);
        m_ui->attributionLabel->setMaximumHeight(kAttributionMaxHeight);
    }
    reset(false);
    fill();
}

// Delegates to the main constructor, so the new box owns a form of its own instead of sharing
// widgets.
OvAboutBoxQt::OvAboutBoxQt(const OvAboutBoxQt& other) : OvAboutBoxQt(other.parentWidget()) {}

// Defined here, where the form class is complete; the unique_ptr in the header sees just a forward
// declaration and could not delete it.
OvAboutBoxQt::~OvAboutBoxQt() = default;

OvAboutBoxQt& OvAboutBoxQt::operator=(const OvAboutBoxQt& other)
{
    OvDialogQt::operator=(other);
    return *this;
}

// Boxes show the same application object, so there is nothing in which two could differ.
bool OvAboutBoxQt::operator==(const OvAboutBoxQt& /*other*/) const
{
    return true;
}

void OvAboutBoxQt::reset(bool /*all*/) {}

void OvAboutBoxQt::fill()
{
    const OvApplication& app = *OvApplication::instance();
    m_ui->programLabel->setText(ov_to_qstring(app.get_title() + " " + app.get_release()));
    m_ui->tagLabel->setText(ov_to_qstring(app.get_tag()));
    m_ui->dateLabel->setText(ov_to_qstring(app.get_date()));
    m_ui->descriptionLabel->setText(ov_to_qstring(app.get_description()));
    m_ui->copyrightLabel->setText(ov_to_qstring(app.get_copyright()));
    setWindowTitle(ov_to_qstring("About " + app.get_application()));
    if (app.get_logo().empty()) {
        m_ui->imageArea->hide();
    } else {
        const QString logo = ov_to_qstring(app.get_logo());
        // One logo text serves both as window icon and as picture.
        setWindowIcon(QIcon(logo));
        m_ui->imageArea->setPixmap(QPixmap(logo));
    }
    if (app.get_attribution().empty())
        m_ui->attributionLabel->hide();
    else
        m_ui->attributionLabel->setPlainText(ov_to_qstring(app.get_attribution()));
    // Hiding the buttons keeps their slots from being used with an empty address, which would open
    // a mail to nobody or an empty URL.
    m_ui->emailButton->setVisible(!app.get_email().empty());
    m_ui->webButton->setVisible(!app.get_web().empty());
}

std::ostream& OvAboutBoxQt::dump(std::ostream& out, int indent) const
{
    const std::string pad(4 * indent, ' ');
    out << pad << "OvAboutBoxQt" << std::endl << pad << " Base Class" << std::endl;
    return OvDialogQt::dump(out, indent + 1);
}

void OvAboutBoxQt::on_creditsButton_pressed()
{
    // A local object is enough, because exec returns after the dialog has been closed.
    OvDetailsQt credits("Credits", OvApplication::instance()->get_authors(), false, this);
    credits.exec();
}

void OvAboutBoxQt::on_emailButton_pressed()
{
    // The address and subject are the application's own texts: nothing to encode.
    const std::string link = "mailto:" + OvApplication::instance()->get_email() + "?subject=Query";
    QDesktopServices::openUrl(QUrl(ov_to_qstring(link)));
}

void OvAboutBoxQt::on_webButton_pressed()
{
    QDesktopServices::openUrl(QUrl(ov_to_qstring(OvApplication::instance()->get_web())));
}

void OvAboutBoxQt::on_closeButton_clicked() {}

std::ostream& operator<<(std::ostream& out, const OvAboutBoxQt& aboutBox)
{
    return aboutBox.dump(out, 0);
}

} // namespace Orvalin

#pragma once

#include "ovdialogqt.h"

#include <iosfwd>
#include <memory>

namespace Ui {
class OvAboutBoxQt;
}

namespace Orvalin {

// The application's about dialog. Everything it shows comes from the application object when
// it is built: the logo, title and release, build tag and date, description, copyright and an
// optional attribution. Credits shows the authors in a details dialog, Email and Web open the
// contact address and the web address on the desktop; each is left out when its text is
// empty. Its geometry is stored under "OvAboutBoxQt".
class OvAboutBoxQt : public OvDialogQt
{
    Q_OBJECT

public:
    explicit OvAboutBoxQt(QWidget* parent = nullptr);
    // A new about box with the same parent, built and filled afresh.
    OvAboutBoxQt(const OvAboutBoxQt& other);
    ~OvAboutBoxQt() override;

    OvAboutBoxQt& operator=(const OvAboutBoxQt& other);
    bool operator==(const OvAboutBoxQt& other) const;

    void reset(bool all);
    // Fills the widgets from the application object.
    void fill();

    std::ostream& dump(std::ostream& out, int indent) const override;

private slots:
    void on_creditsButton_pressed();
    void on_emailButton_pressed();
    void on_webButton_pressed();
    // Closing is the button's connection to close(), which stores the geometry.
    void on_closeButton_clicked();

private:
    std::unique_ptr<Ui::OvAboutBoxQt> m_ui;
};

std::ostream& operator<<(std::ostream& out, const OvAboutBoxQt& aboutBox);

} // namespace Orvalin

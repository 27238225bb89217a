#pragma once

#include "ovdialogqt.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Ui {
class OvDetailsQt;
}

namespace Orvalin {

// A dialog that shows one block of text under a title, with OK and, when asked for, Cancel.
// A text that looks like rich text is shown formatted, any other keeps its line breaks and
// spaces. Its geometry is stored under "OvDetailsQt" unless it is given another name first.
class OvDetailsQt : public OvDialogQt
{
    Q_OBJECT

public:
    OvDetailsQt(const std::string& title, const std::string& text, bool withCancel,
                QWidget* parent = nullptr);
    // The same parent, no title and no text.
    OvDetailsQt(const OvDetailsQt& other);
    ~OvDetailsQt() override;

    OvDetailsQt& operator=(const OvDetailsQt& other);
    bool operator==(const OvDetailsQt& other) const;

    void reset(bool all);

    std::ostream& dump(std::ostream& out, int indent) const override;

private slots:
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

private:
    std::unique_ptr<Ui::OvDetailsQt> m_ui;
};

std::ostream& operator<<(std::ostream& out, const OvDetailsQt& details);

} // namespace Orvalin

#include "ovquestionqt.h"

#include <QMessageBox>

namespace Orvalin {

// The standard buttons' texts "&Yes" and "&No" give Alt with the letter; the box itself presses
// a button on its letter alone.
bool ov_ask_yes_no(QWidget* parent, const char* title, const char* text)
{
    return QMessageBox::question(parent, QString::fromLatin1(title), QString::fromLatin1(text),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

} // namespace Orvalin

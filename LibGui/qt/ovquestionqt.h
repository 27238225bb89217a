#pragma once

#include <QMessageBox>

class QWidget;

namespace Orvalin {

// Asks a question with the buttons Yes and No in a box over the parent window (none when null),
// Yes the default. The letters Y and N press the buttons, alone or with Alt, as in every question
// box of the program; Escape and the box's close button answer No. The title and the text are
// Latin-1. True when Yes was pressed.
bool ov_ask_yes_no(QWidget* parent, const char* title, const char* text);

// Asks a question with standard buttons in a box over the parent window (none when null), as
// QMessageBox::question does, its keys answering at once (ov_answer_keys_at_once). Answers the
// button pressed.
QMessageBox::StandardButton ov_ask(QWidget* parent, const QString& title, const QString& text,
                                   QMessageBox::StandardButtons buttons,
                                   QMessageBox::StandardButton defaultButton);

// Makes a button's shortcut key, with or without its modifier, click the button of the box on
// the key press: the box's own answer to it shows the button pressed for a while before it
// clicks, a wait on every question answered by key. Call it once the box has all its buttons.
void ov_answer_keys_at_once(QMessageBox* box);

} // namespace Orvalin

#pragma once

class QWidget;

namespace Orvalin {

// Asks a question with the buttons Yes and No in a box over the parent window (none when null),
// Yes the default. The letters Y and N press the buttons, alone or with Alt, as in every question
// box of the program; Escape and the box's close button answer No. The title and the text are
// Latin-1. True when Yes was pressed.
bool ov_ask_yes_no(QWidget* parent, const char* title, const char* text);

} // namespace Orvalin

#pragma once

#include <QString>

namespace Orvalin {

// The script engine checks its time budget only at the back edge of a loop, so a script made of
// calls alone (a recursion with no loop in it) would never be stopped. This gives every function
// body a check of its own: right after the opening brace of each block that follows a
// parenthesised head (function bodies, getters and setters, the blocks of if, for, while, with
// and catch; switch bodies excepted) it inserts an empty loop, which the engine checks whenever
// it is reached. Nothing else in the text changes: strings, comments and regular expressions are
// kept as they are, and no line break is added, so line numbers in errors stay true.
QString ov_script_with_checkpoints(const QString& program);

// The empty loop inserted; also what starts a body built from text at run time.
extern const char* const kOvScriptCheckpoint;

} // namespace Orvalin

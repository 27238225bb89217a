#pragma once

#include <QString>

class QScriptEngine;

namespace Orvalin {

// The engine compiles a regular expression by recursion on the nesting of its groups, with no
// bound of its own for plain groups: a pattern nested some 17,000 deep overflows the stack of the
// thread it runs on (8 MB), 2,000 deep one of 1 MB. A pattern nested deeper than this is refused
// with a SyntaxError the script sees, however it is made. At the limit the compiler takes about
// half a megabyte of stack.
constexpr int kOvScriptMaxRegExpDepth = 1000;

extern const char* const kOvScriptRegExpTooDeepText;

// The deepest nesting of groups in a pattern (the text between the slashes of a literal, or the
// pattern given to RegExp), read as the engine reads it: an escaped character is no group, and
// nor is a parenthesis inside a class, which ends at its first unescaped bracket ("[]" is an empty
// class, "[^]" any character).
int ov_regexp_depth(const QStringRef& pattern);

// An expression that throws the SyntaxError of a pattern nested too deeply; it stands in the
// text of a program for a literal nested deeper than the limit, so that the literal is refused
// where it is evaluated, as the engine refuses a literal that is no valid pattern.
extern const char* const kOvScriptRegExpRefusal;

// Puts guards before every route by which a script compiles a pattern given as text: RegExp,
// called or constructed, RegExp.prototype.compile, String.prototype.match and search. split and
// replace take a text as it is, not as a pattern, and need none. Each guard makes the pattern a
// text once, refuses it when it is nested too deeply, and otherwise hands it to the engine's own
// function, which keeps its name and length, and has no prototype (RegExp keeps its own,
// read-only). RegExp keeps the properties of the last match ($1, lastMatch, input ...), read from
// and written to the engine's own: through accessors, where the engine has values. A native
// function cannot be given another class of object, and a value copied in could not follow the
// matches made without a guard (those of literals). The guards, RegExp aside, refuse to construct,
// as the engine's functions do, with a TypeError whose message does not name the expression.
// Literals are checked by ov_script_with_checkpoints.
void ov_script_guard_regexp_depth(QScriptEngine& engine);

} // namespace Orvalin

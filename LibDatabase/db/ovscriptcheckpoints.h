#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace Orvalin {

// The script engine checks its time budget only at the back edge of a loop, so a script made of
// calls alone (a recursion with no loop in it) would never be stopped. This gives every place
// where a run can go on without passing a loop a check of its own: right after the opening
// brace of every function body (declarations, expressions, getters and setters) and of every
// catch and finally block it inserts an empty loop, which the engine checks whenever it is
// reached; so it does in the block of a while or for loop whose first statement gives the
// engine no place to check (none, a block, a function or a var or const declaration). A call of
// a built-in method gives the engine no hook either: where a call of a statement (not a
// construction, which the engine reports) is followed by another with no statement between
// them, the first is wrapped in a call of "".kOvScriptCheck (a string's, which no name the
// script declares can change), which answers its argument; the condition of a loop, a for
// loop's test and its step, which run again after the body, and the test of a switch's case
// begin with a call of it when they call anything; and the object of a for-in is wrapped in a
// call of it with a second argument, 1, whose answer the loop goes through in its place, and the
// last argument of new Function(...) in one with a second argument, 2, which answers the
// argument and tells the budget the line that argument ends on. No line
// break is added, so line numbers in errors stay true, and a program is valid exactly when it was.
// The other changes: a direct call of eval is marked (kOvScriptDirectEval); every U+FEFF is
// dropped, as the engine drops them before it reads a text (left in, a function compiled later from
// the text as it was can crash the engine); and a regular expression literal nested deeper than
// kOvScriptMaxRegExpDepth, which would overflow the engine's stack, becomes
// kOvScriptRegExpRefusal, which throws its SyntaxError where the literal is evaluated.
//
// The program is read as the engine's lexer and parser read it: white space is tab, vertical
// tab, form feed, space and every Unicode space separator; line terminators are LF, CR, U+2028
// and U+2029; comments are //, /* */, <!-- anywhere and --> first on a line; strings with their
// escapes and line continuations; regular expressions with their classes and flags, told from
// a division by the token before, as the grammar does (a brace closing a block, an object
// literal or a function; a parenthesis closing the head of if, while, for or with or an
// expression; keywords after which an expression starts; postfix increments; the semicolons a
// line break inserts). Where the text is not a valid program the engine refuses it whole, and
// the reading only keeps going as well as it can.
QString ov_script_with_checkpoints(const QString& program);

// The arguments of the Function constructor (parameters first, the body last) with their
// checkpoints. The engine joins them into one program, "(function(p1,p2) { body\n})", in which a
// parameter text may end the parameter list and begin a body of its own; that whole program is
// read, and each checkpoint goes back into the argument it falls in, the one of the outer body
// at the start of the body. The constructor given these builds the same program with its
// checkpoints.
QStringList ov_script_function_with_checkpoints(const QStringList& arguments);

// A program as written beside the same with its checkpoints, read once: from which part of the
// first a part of the second came. Function.prototype.toString shows a function's text as written
// by it.
class OvScriptWrittenText
{
public:
    OvScriptWrittenText(const QString& program, const QString& withCheckpoints);

    // The part of the program as written from which the characters from start to end of the
    // text with checkpoints came, from the first one to the last, neither of which the reading
    // put in; a null string when either is one the reading put in, or withCheckpoints is not
    // the program with its checkpoints.
    QString part(int start, int end) const;
    // The place in the program as written of a place in the text with checkpoints: a start or an
    // end, which inside text the reading put in goes to after it or before it; -1 when
    // withCheckpoints is not the program with its checkpoints.
    int written_at(int at, bool isEnd) const;
    // The program as written, without byte order marks; null when no match.
    const QString& code() const { return m_code; }

private:
    struct Change {
        int start; // in the program, as the reader's edits
        int end;
        int length;       // of the text put in their place
        int checkedStart; // of that text in the text with checkpoints
    };
    QString m_code; // the program without byte order marks; null when no match
    std::vector<Change> m_edits;
};

// A block that handles an exception, by the line its first statement is on, counted from 1: a
// catch block (rethrowLine -1) or a finally block, with the line on which the engine throws
// again an exception that reached it, which is the line of the last code of the try or catch
// block before it, not the line that threw. The program is read as it is given, checkpoints
// and all; OvScriptThrowLines needs these.
struct OvScriptHandlerLine {
    int line;
    int rethrowLine;
};
std::vector<OvScriptHandlerLine> ov_script_handler_lines(const QString& program);

// The empty loop inserted.
extern const char* const kOvScriptCheckpoint;
// The property of every string that answers its argument, called between built-in calls: the
// budget puts a function in place under it, whose call of a native one is a hook. Its name, as
// kOvScriptDirectEval's, ends in a part each process draws anew, which no script can know.
extern const char* const kOvScriptCheck;
// A direct call of eval, eval(...) or (eval)(...) (the name alone in grouping parentheses),
// becomes eval[0 && eval() || "kOvScriptDirectEval"](...), a call of this property, which every
// function has: the engine's eval runs a text in the caller's scopes only when called by its
// name, and the eval put in place learns it so.
extern const char* const kOvScriptDirectEval;

} // namespace Orvalin

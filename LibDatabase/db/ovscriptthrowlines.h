#pragma once

#include <QHash>
#include <QScriptValue>
#include <QString>

#include <vector>

namespace Orvalin {

struct OvScriptHandlerLine;

// With an agent attached the engine no longer names the line of an uncaught exception: this
// follows the agent's events to name it as the engine does without one, the line of the
// instruction that threw it last:
// - a throw, or an error of the code the statement runs: the statement's line, or the error's
//   own line where the engine gave it one at this throw;
// - a finally block throwing again what its try or catch block let through: the line of the last
//   code of that block, as the program's text gives it;
// - a syntax error of a text given to eval or Function: the line of the call, which in a
//   statement that spans lines need not be the statement's.
// Code that the Function constructor builds is compiled again as a program of its own, whose
// statements report, so what it throws is named as elsewhere; only a function the constructor
// builds that cannot be declared so reports no statements, and a value it throws that is no
// error object is named by the line of the statement that called into it.
// Nor does the engine give the line of a call made with new: for new Function(...) written so,
// the line its last argument ends on, which the engine names a syntax error by, is given by a
// check around that argument (ov_script_with_checkpoints); one made through another name is
// named by the line its statement began on.
class OvScriptThrowLines
{
public:
    void script_loaded(qint64 script, const QString& program);
    void script_unloaded(qint64 script);
    void context_pushed();
    void context_popped();
    void position(qint64 script, int line);
    void caught(qint64 script, const QScriptValue& exception);
    // A native function called from that line begins a text of its own (eval's, Function's).
    void called_from(int line);
    // The line of this throw, counted from 1; -1 when none is known.
    int thrown(qint64 script, const QScriptValue& exception);

private:
    // A finally block entered by an exception, which it throws again at the rethrow line.
    struct Pending {
        qint64 script;
        int depth; // of the context it runs in
        QScriptValue exception;
        int rethrowLine;
    };

    const std::vector<OvScriptHandlerLine>& handlers_of(qint64 script);
    void enter_handler(qint64 script, int line);

    QHash<qint64, QString> m_programs; // of the scripts loaded, read when one handles an exception
    QHash<qint64, std::vector<OvScriptHandlerLine>> m_handlers;
    std::vector<Pending> m_pending;
    std::vector<QScriptValue> m_caught; // the exceptions caught lately, the newest last
    qint64 m_entering = 0;              // a script that caught an exception: its handler begins
    QScriptValue m_entered;             // with the exception
    qint64 m_notRun = 0;                // a script loaded that has run no statement yet
    int m_line = -1;                    // of the statement that runs
    int m_depth = 0;                    // of the contexts pushed
    QScriptValue m_thrown; // the exception thrown last, while it goes on through native calls
    int m_thrownLine = -1;
};

} // namespace Orvalin

#include "ovscriptthrowlines.h"

#include "ovscriptcheckpoints.h"

#include <algorithm>

namespace Orvalin {

namespace {

// Bounds on what is kept of exceptions caught: a finally block left by a break keeps its entry.
constexpr size_t kCaughtKept = 16;
constexpr size_t kPendingKept = 64;

template <typename T> void keep_newest(std::vector<T>& list, size_t most)
{
    if (list.size() > most)
        list.erase(list.begin(), list.end() - static_cast<std::ptrdiff_t>(most));
}

} // namespace

void OvScriptThrowLines::script_loaded(qint64 script, const QString& program)
{
    m_programs.insert(script, program);
    m_notRun = script;
}

void OvScriptThrowLines::script_unloaded(qint64 script)
{
    m_programs.remove(script);
    m_handlers.remove(script);
}

const std::vector<OvScriptHandlerLine>& OvScriptThrowLines::handlers_of(qint64 script)
{
    auto found = m_handlers.find(script);
    if (found == m_handlers.end())
        found = m_handlers.insert(script, ov_script_handler_lines(m_programs.value(script)));
    return *found;
}

void OvScriptThrowLines::context_pushed()
{
    ++m_depth;
}

// A finally block left with its context (by a return) throws nothing again.
void OvScriptThrowLines::context_popped()
{
    --m_depth;
    m_pending.erase(
        std::remove_if(m_pending.begin(), m_pending.end(),
                       [this](const Pending& pending) { return pending.depth > m_depth; }),
        m_pending.end());
}

// At the first statement of the block that handles the exception caught, its checkpoint. Where
// a catch block begins on the same line, which of them it is stays unknown.
void OvScriptThrowLines::enter_handler(qint64 script, int line)
{
    int rethrowLine = 0;
    for (const OvScriptHandlerLine& handler : handlers_of(script)) {
        if (handler.line != line)
            continue;
        if (handler.rethrowLine < 0 || (rethrowLine > 0 && rethrowLine != handler.rethrowLine))
            rethrowLine = -1;
        else if (rethrowLine == 0)
            rethrowLine = handler.rethrowLine;
    }
    if (rethrowLine > 0) {
        m_pending.push_back({script, m_depth, m_entered, rethrowLine});
        keep_newest(m_pending, kPendingKept);
    }
}

void OvScriptThrowLines::position(qint64 script, int line)
{
    // At every statement: what is known to be empty is not emptied again.
    if (m_entering != 0) {
        if (m_entering == script)
            enter_handler(script, line);
        m_entering = 0;
        m_entered = QScriptValue();
    }
    if (m_notRun == script)
        m_notRun = 0;
    m_line = line;
    if (m_thrown.isValid())
        m_thrown = QScriptValue();
}

void OvScriptThrowLines::called_from(int line)
{
    if (line > 0)
        m_line = line;
}

void OvScriptThrowLines::caught(qint64 script, const QScriptValue& exception)
{
    m_entering = script;
    m_entered = exception;
    m_caught.push_back(exception);
    keep_newest(m_caught, kCaughtKept);
    m_thrown = QScriptValue();
}

int OvScriptThrowLines::thrown(qint64 script, const QScriptValue& exception)
{
    // Passing back through a native call it is thrown again, from the frame that made the call.
    if (m_thrown.isValid() && m_thrown.strictlyEquals(exception))
        return m_thrownLine;
    m_thrown = exception;
    m_thrownLine = m_line;
    for (auto pending = m_pending.rbegin(); pending != m_pending.rend(); ++pending) {
        if (pending->script == script && pending->depth == m_depth &&
            pending->exception.strictlyEquals(exception)) {
            m_thrownLine = pending->rethrowLine;
            m_pending.erase(std::next(pending).base());
            return m_thrownLine;
        }
    }
    // An error object gets the line of the code that made it at its first throw. One made by a
    // text that did not compile (eval's, whose script has run nothing, or Function's, made in
    // another) has the line in that text.
    const bool rethrown =
        std::any_of(m_caught.begin(), m_caught.end(), [&exception](const QScriptValue& caught) {
            return caught.strictlyEquals(exception);
        });
    const bool ownError = exception.isError() && script != m_notRun &&
                          static_cast<qint64>(exception.property("sourceId").toNumber()) == script;
    const int ownLine = exception.property("lineNumber").toInt32();
    if (!rethrown && ownError && ownLine > 0)
        m_thrownLine = ownLine;
    return m_thrownLine;
}

} // namespace Orvalin

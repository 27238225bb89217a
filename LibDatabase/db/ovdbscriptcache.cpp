/*
 * Evaluates script expressions and remembers one expression with its result per position. An
 * unchanged expression is answered from its pair; another is run and replaces the pair, unless an
 * enclosing run or the nesting limit cut it short. The set of timed-out expressions serves all
 * positions, so none of them spends a full budget on the same text again.
 */
#include "ovdbscriptcache.h"

#include "ovdbscriptengineqt.h"
#include "ovdump.h"
#include "ovscriptbudget.h"
#include "textutils.h"

#include <QScriptEngine>

#include <ostream>

namespace Orvalin {

OvDBScriptCache::OvDBScriptCache() = default;

OvDBScriptCache::OvDBScriptCache(const OvDBScriptCache& other) = default;

OvDBScriptCache& OvDBScriptCache::operator=(const OvDBScriptCache& other) = default;

OvDBScriptCache::~OvDBScriptCache() = default;

bool OvDBScriptCache::operator==(const OvDBScriptCache& other) const
{
    return m_cache == other.m_cache;
}

void OvDBScriptCache::clear()
{
    m_cache.clear();
    m_timedOut.clear();
}

std::string OvDBScriptCache::evaluate(const std::string& expression, int index)
{
    if (index < 0)
        return expression;
    // Position 3 in an empty cache makes four pairs, the other three staying empty until used.
    if (m_cache.size() <= static_cast<size_t>(index))
        m_cache.resize(static_cast<size_t>(index) + 1);
    // The reference holds during the evaluation: the plain engine has no function that reaches
    // this cache and could resize it.
    std::pair<std::string, std::string>& pair = m_cache[static_cast<size_t>(index)];
    if (pair.first == expression)
        return pair.second;

    std::string result = expression;
    if (m_timedOut.count(expression) == 0) {
        const bool nested = OvScriptBudget::is_nested();
        QScriptEngine engine;
        ov_script_remove_toolkit_globals(engine);
        QScriptValue value;
        switch (OvScriptBudget::evaluate(engine, ov_to_qstring(expression), &value)) {
        case OvScriptBudget::Finished:
            // After an exception the result stays the expression's own text and is remembered
            // below, so a failing expression is not run again while unchanged.
            if (!engine.hasUncaughtException())
                result = ov_from_qstring(value.toString());
            break;
        case OvScriptBudget::TimedOut:
            if (!nested) {
                m_timedOut.insert(expression);
                break;
            }
            // Cut short by the budget of an enclosing run: not this expression's fault, so it
            // is evaluated again next time.
            return result;
        // Depends on how deep the caller already is, so the pair stays as it was and the next call
        // tries again.
        case OvScriptBudget::TooDeep:
            return result;
        }
    }
    pair.first = expression;
    pair.second = result;
    return result;
}

std::ostream& OvDBScriptCache::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvDBScriptCache", out, indent);
    for (size_t i = 0; i < m_cache.size(); ++i)
        dump.entry("m_cache", m_cache[i].first + " = " + m_cache[i].second, static_cast<int>(i));
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvDBScriptCache& cache)
{
    return cache.dump(out, 0);
}

} // namespace Orvalin

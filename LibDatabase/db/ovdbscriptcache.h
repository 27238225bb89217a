#pragma once

#include <iosfwd>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

// A variable's memo of its embedded script expressions ("$=(...)"): for each position the last
// expression and its result, so an unchanged expression is not evaluated again. Lives in memory
// only; a variable read from a file starts with an empty cache.
class OvDBScriptCache
{
public:
    OvDBScriptCache();
    OvDBScriptCache(const OvDBScriptCache& other);
    OvDBScriptCache& operator=(const OvDBScriptCache& other);
    virtual ~OvDBScriptCache();

    // Equal pairs in equal order.
    bool operator==(const OvDBScriptCache& other) const;

    void clear();

    // The result of the expression at the position: remembered while the expression there is
    // unchanged, else evaluated in a plain script engine (the language's built-ins, without the
    // toolkit's additions that scripts from files may not have). An expression that fails, or that
    // runs past the time budget, yields its own text.
    std::string evaluate(const std::string& expression, int index);

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    // (expression, result) per position.
    std::vector<std::pair<std::string, std::string>> m_cache;
    // Expressions that used a whole budget of their own: they would only run out of it again.
    std::set<std::string> m_timedOut;
};

std::ostream& operator<<(std::ostream& out, const OvDBScriptCache& cache);

} // namespace Orvalin

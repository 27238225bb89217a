#pragma once

#include <iosfwd>
#include <string>

namespace Orvalin {

// Whole-text matching of the program's 8-bit texts against the toolkit's patterns. It holds no
// data: every operation is static.
class OvRegExp
{
public:
    OvRegExp() = default;
    OvRegExp(const OvRegExp& other) = default;
    OvRegExp& operator=(const OvRegExp& other) = default;
    virtual ~OvRegExp();

    bool operator==(const OvRegExp&) const { return true; }

    virtual std::ostream& dump(std::ostream& out, int indent) const;

    // The whole text must match: a regular expression, case-sensitive; with wildcard a
    // wildcard pattern that ignores case.
    static bool match(const std::string& pattern, const std::string& text, bool wildcard);
    // The whole text against a case-sensitive wildcard pattern.
    static bool match_wildcard(const std::string& pattern, const std::string& text);
};

std::ostream& operator<<(std::ostream& out, const OvRegExp& regExp);

} // namespace Orvalin

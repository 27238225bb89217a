/*
 * Converts both texts to Qt strings and runs QRegExp over them; the public matchers differ only in
 * pattern syntax and case sensitivity.
 */
#include "ovregexp.h"

#include "ovindent.h"
#include "textutils.h"

#include <QRegExp>

#include <ostream>

namespace Orvalin {

namespace {

bool exact_match(const std::string& pattern, const std::string& text, Qt::CaseSensitivity cs,
                 QRegExp::PatternSyntax syntax)
{
    const QRegExp expression(ov_to_qstring(pattern), cs, syntax);
    // exactMatch needs the whole text: the expression ab does not match abc, so patterns need no
    // anchors.
    return expression.exactMatch(ov_to_qstring(text));
}

} // namespace

OvRegExp::~OvRegExp() = default;

std::ostream& OvRegExp::dump(std::ostream& out, int indent) const
{
    return out << ov_indent_text(indent) << "OvRegExp\n";
}

bool OvRegExp::match(const std::string& pattern, const std::string& text, bool wildcard)
{
    // The flag changes the case rule along with the syntax: a* matches Abc here but not in
    // match_wildcard.
    if (wildcard)
        return exact_match(pattern, text, Qt::CaseInsensitive, QRegExp::Wildcard);
    return exact_match(pattern, text, Qt::CaseSensitive, QRegExp::RegExp);
}

bool OvRegExp::match_wildcard(const std::string& pattern, const std::string& text)
{
    return exact_match(pattern, text, Qt::CaseSensitive, QRegExp::Wildcard);
}

std::ostream& operator<<(std::ostream& out, const OvRegExp& regExp)
{
    return regExp.dump(out, 0);
}

} // namespace Orvalin

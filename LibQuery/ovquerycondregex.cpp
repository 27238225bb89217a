/*
 * Applies a stored pattern to a field's value; keeping, resetting and serialising the pattern is
 * left to the base template.
 */
#include "ovquerycondregex.h"

#include "ovregexp.h"

namespace Orvalin {

namespace {

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQueryCondRegex::kName, &OvQueryCondRegex::create);

} // namespace

// The base takes the qualifiers before the pattern; both are strings, so a wrong order would still
// compile.
OvQueryCondRegex::OvQueryCondRegex(const std::string& objectText, const std::string& field,
                                   const std::string& pattern, const std::string& qualifierText)
    : OvQueryCondValue(objectText, field, qualifierText, pattern)
{
}

bool OvQueryCondRegex::match(const std::string& value, OvDatabase*) const
{
    return OvRegExp::match(get_text(), value, false);
}

} // namespace Orvalin

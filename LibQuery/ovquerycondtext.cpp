/*
 * Accepts a value only when it equals the stored text; the base template keeps that text.
 */
#include "ovquerycondtext.h"

namespace Orvalin {

namespace {

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQueryCondText::kName, &OvQueryCondText::create);

} // namespace

// Text and qualifiers change places on the way to the base constructor.
OvQueryCondText::OvQueryCondText(const std::string& objectText, const std::string& field,
                                 const std::string& text, const std::string& qualifierText)
    : OvQueryCondValue(objectText, field, qualifierText, text)
{
}

bool OvQueryCondText::match(const std::string& value, OvDatabase*) const
{
    return value == get_text();
}

} // namespace Orvalin

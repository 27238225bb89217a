/*
 * Gives a text run its reset, comparison, cloning and debug dump. The style belongs to the base
 * class, and these methods call it and then deal with the text and the preformatted flag.
 */
#include "ovmarkuptextelement.h"
#include "ovindent.h"

namespace Orvalin {

OvMarkupTextElement::OvMarkupTextElement(const std::string& text, bool preformatted)
    : OvMarkupElement(true), m_text(text), m_preformatted(preformatted)
{
}

void OvMarkupTextElement::reset(bool useBaseStyle)
{
    // The flag concerns the base part only; text and preformatted are cleared either way.
    OvMarkupElement::reset(useBaseStyle);
    m_text.clear();
    m_preformatted = false;
}

bool OvMarkupTextElement::operator==(const OvMarkupTextElement& other) const
{
    return OvMarkupElement::operator==(other) && m_text == other.m_text &&
           m_preformatted == other.m_preformatted;
}

OvMarkupElement* OvMarkupTextElement::clone() const
{
    return new OvMarkupTextElement(*this);
}

bool OvMarkupTextElement::equals(const OvMarkupElement& other) const
{
    // The class must match too, so an empty run does not equal a plain element of the same style.
    return same_class_and_equal(*this, other);
}

void OvMarkupTextElement::print(FILE* file, int indent) const
{
    const std::string prefix = ov_indent_text(indent, kOvPrintMaxIndent);
    fprintf(file, "%sOvMarkupTextElement Object:\n", prefix.c_str());
    fprintf(file, "%s text         = %s\n", prefix.c_str(), m_text.c_str());
    fprintf(file, "%s preformatted = %d\n", prefix.c_str(), m_preformatted);
    OvMarkupElement::print(file, indent + 1);
}

} // namespace Orvalin

/*
 * Gives report elements their shared style handling: resetting, comparing, copying and printing.
 * Construction goes through reset(), which clears the fields and, if asked, lets the markup
 * settings apply the base style. The operator == compares the five style fields, while equals()
 * also requires both elements to be of the same class.
 */
#include "ovmarkupelement.h"
#include "ovindent.h"
#include "ovmarkupsettings.h"

namespace Orvalin {

OvMarkupElement::OvMarkupElement(bool useBaseStyle)
{
    reset(useBaseStyle);
}

OvMarkupElement::~OvMarkupElement() = default;

// Clears first, so a field that apply_base_style() does not set ends up empty or false and keeps
// no earlier value.
void OvMarkupElement::reset(bool useBaseStyle)
{
    m_foreground.clear();
    m_background.clear();
    m_bold = false;
    m_italics = false;
    m_link.clear();
    if (useBaseStyle)
        OvMarkupSettings::instance()->apply_base_style(*this);
}

bool OvMarkupElement::operator==(const OvMarkupElement& other) const
{
    return m_foreground == other.m_foreground && m_background == other.m_background &&
           m_bold == other.m_bold && m_italics == other.m_italics && m_link == other.m_link;
}

// Copies as an OvMarkupElement, so a derived class has to override this, or its copy would lose
// everything but the style.
OvMarkupElement* OvMarkupElement::clone() const
{
    return new OvMarkupElement(*this);
}

bool OvMarkupElement::equals(const OvMarkupElement& other) const
{
    return same_class_and_equal(*this, other);
}

void OvMarkupElement::print(FILE* file, int indent) const
{
    const std::string indentText = ov_indent_text(indent, kOvPrintMaxIndent);
    const char* prefix = indentText.c_str();
    fprintf(file, "%sOvMarkupElement Object:\n", prefix);
    fprintf(file, "%s Foreground = %s\n", prefix, m_foreground.c_str());
    fprintf(file, "%s Background = %s\n", prefix, m_background.c_str());
    fprintf(file, "%s Bold       = %d\n", prefix, m_bold);
    fprintf(file, "%s Italics    = %d\n", prefix, m_italics);
}

} // namespace Orvalin

/*
 * Holds an ordered list of elements together with a header level and an indent level, and owns the
 * elements. Unlike a page, its copy constructor and assignment carry the style too, so clone needs
 * nothing beyond the copy constructor. The levels are stored as given, without a range check;
 * is_heading decides whether the header level counts as a heading.
 */
#include "ovmarkupparagraph.h"
#include "ovindent.h"
#include "ovmarkupelementlist_p.h"
#include "ovmarkuptextelement.h"

namespace Orvalin {

struct OvMarkupParagraph::Impl {
    OvMarkupElementList m_elements;
    int m_headerLevel = 0;
    int m_indentLevel = 0;
};

OvMarkupParagraph::OvMarkupParagraph() : OvMarkupElement(true), m_impl(std::make_unique<Impl>()) {}

OvMarkupParagraph::OvMarkupParagraph(const std::string& text, int headerLevel, int indentLevel)
    : OvMarkupParagraph()
{
    m_impl->m_headerLevel = headerLevel;
    m_impl->m_indentLevel = indentLevel;
    // The delegated constructor has already made the Impl, so the element can be added here.
    add_element(new OvMarkupTextElement(text, false));
}

OvMarkupParagraph::OvMarkupParagraph(const OvMarkupParagraph& other)
    : OvMarkupElement(other), m_impl(std::make_unique<Impl>(*other.m_impl))
{
}

OvMarkupParagraph& OvMarkupParagraph::operator=(const OvMarkupParagraph& other)
{
    if (this != &other) {
        OvMarkupElement::operator=(other);
        *m_impl = *other.m_impl;
    }
    return *this;
}

OvMarkupParagraph::~OvMarkupParagraph() = default;

void OvMarkupParagraph::reset(bool useBaseStyle)
{
    m_impl->m_elements.clear();
    m_impl->m_headerLevel = 0;
    m_impl->m_indentLevel = 0;
    // Without the flag the style is kept, so a paragraph can be refilled under the same
    // formatting.
    if (useBaseStyle)
        OvMarkupElement::reset(true);
}

bool OvMarkupParagraph::operator==(const OvMarkupParagraph& other) const
{
    return OvMarkupElement::operator==(other) &&
           m_impl->m_headerLevel == other.m_impl->m_headerLevel &&
           m_impl->m_indentLevel == other.m_impl->m_indentLevel &&
           m_impl->m_elements == other.m_impl->m_elements;
}

OvMarkupElement* OvMarkupParagraph::clone() const
{
    return new OvMarkupParagraph(*this);
}

bool OvMarkupParagraph::equals(const OvMarkupElement& other) const
{
    return same_class_and_equal(*this, other);
}

void OvMarkupParagraph::add_element(OvMarkupElement* element)
{
    m_impl->m_elements.add(element);
}

int OvMarkupParagraph::get_element_count() const
{
    return m_impl->m_elements.length();
}

OvMarkupElement* OvMarkupParagraph::get_element(int index) const
{
    // The paragraph still owns the element: callers must not delete the pointer, and must not use
    // it after a reset.
    return m_impl->m_elements.get(index);
}

int OvMarkupParagraph::get_header_level() const
{
    return m_impl->m_headerLevel;
}

void OvMarkupParagraph::set_header_level(int level)
{
    m_impl->m_headerLevel = level;
}

bool OvMarkupParagraph::is_heading() const
{
    // Levels 1 and 7 are still headings; 0, 8 and negative levels make a plain paragraph.
    return m_impl->m_headerLevel >= 1 && m_impl->m_headerLevel <= kOvMarkupHeadingLevels;
}

int OvMarkupParagraph::get_indent_level() const
{
    return m_impl->m_indentLevel;
}

void OvMarkupParagraph::print(FILE* file, int indent) const
{
    const std::string prefix = ov_indent_text(indent, kOvPrintMaxIndent);
    fprintf(file, "%sOvMarkupParagraph Object:\n", prefix.c_str());
    fprintf(file, "%s Header Level = %d\n", prefix.c_str(), m_impl->m_headerLevel);
    // The elements, and then the style, are printed one indent deeper than the paragraph's own
    // lines.
    m_impl->m_elements.print(file, indent + 1);
    OvMarkupElement::print(file, indent + 1);
}

} // namespace Orvalin

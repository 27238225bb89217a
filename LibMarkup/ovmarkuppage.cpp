/*
 * Keeps a document's title and its ordered elements behind an Impl pointer, while the page's own
 * style lives in the element part. The copy constructor, assignment and == deal with the content
 * alone; clone and equals add the style. A reset can refill the page from the current page style,
 * which arrives through the same assignment and so does not bring a style with it.
 */
#include "ovmarkuppage.h"
#include "overrcodes.h"
#include "ovindent.h"
#include "ovmarkupelementlist_p.h"
#include "ovmarkupparagraph.h"
#include "ovmarkupsettings.h"
#include "textutils.h"

namespace Orvalin {

struct OvMarkupPage::Impl {
    std::string m_title;
    OvMarkupElementList m_elements;
};

OvMarkupPage::OvMarkupPage(bool useBaseStyle)
    : OvMarkupElement(useBaseStyle), m_impl(std::make_unique<Impl>())
{
}

OvMarkupPage::OvMarkupPage(const OvMarkupPage& other) : OvMarkupPage(true)
{
    *this = other;
}

OvMarkupPage& OvMarkupPage::operator=(const OvMarkupPage& other)
{
    // The element part is not assigned, which is what lets apply_page_style fill a page without
    // changing its style.
    if (this != &other)
        *m_impl = *other.m_impl;
    return *this;
}

OvMarkupPage::~OvMarkupPage() = default;

void OvMarkupPage::reset(bool usePageStyle, bool resetStyle)
{
    if (resetStyle)
        OvMarkupElement::reset(true);
    // The old content goes first, so the page stays empty when no page style is asked for or none
    // is current.
    m_impl->m_title.clear();
    m_impl->m_elements.clear();
    if (usePageStyle)
        OvMarkupSettings::instance()->apply_page_style(*this);
}

bool OvMarkupPage::operator==(const OvMarkupPage& other) const
{
    return m_impl->m_title == other.m_impl->m_title &&
           m_impl->m_elements == other.m_impl->m_elements;
}

OvMarkupElement* OvMarkupPage::clone() const
{
    // A whole copy keeps the page's own style too, unlike the copy constructor.
    OvMarkupPage* copy = new OvMarkupPage(*this);
    // Qualified, because the page's own assignment would copy the content again and not the style.
    copy->OvMarkupElement::operator=(*this);
    return copy;
}

bool OvMarkupPage::equals(const OvMarkupElement& other) const
{
    // The page's operator== skips the style, so it is compared separately.
    return same_class_and_equal(*this, other) && OvMarkupElement::operator==(other);
}

const std::string& OvMarkupPage::get_title() const
{
    return m_impl->m_title;
}

void OvMarkupPage::set_title(const std::string& title)
{
    m_impl->m_title = title;
}

void OvMarkupPage::add_element(OvMarkupElement* element)
{
    m_impl->m_elements.add(element);
}

void OvMarkupPage::insert_element(int index, OvMarkupElement* element)
{
    OvMarkupElementList& elements = m_impl->m_elements;
    // With two elements, index 2 appends, 1 inserts between them and -1 is turned into 0.
    if (index >= elements.length())
        elements.add(element);
    else
        elements.insert(element, index < 0 ? 0 : index);
}

int OvMarkupPage::add_text(const std::string& text)
{
    const int length = static_cast<int>(text.size());
    std::string line;
    // An empty text adds no paragraph. The loop ends once the returned position is the last index
    // or beyond.
    for (int start = 0; start < length;) {
        const int end = ov_extract_to_char(text, line, '\n', start);
        add_element(new OvMarkupParagraph(line, 0, 0));
        start = end + 1;
    }
    return OvErrC_ok;
}

int OvMarkupPage::get_element_count() const
{
    return m_impl->m_elements.length();
}

OvMarkupElement* OvMarkupPage::get_element(int index) const
{
    return m_impl->m_elements.get(index);
}

void OvMarkupPage::print(FILE* file, int indent) const
{
    const std::string prefix = ov_indent_text(indent, kOvPrintMaxIndent);
    fprintf(file, "%sOvMarkupPage Object:\n", prefix.c_str());
    fprintf(file, "%s Title  %s\n", prefix.c_str(), m_impl->m_title.c_str());
    m_impl->m_elements.print(file, indent + 1);
    OvMarkupElement::print(file, indent + 1);
}

} // namespace Orvalin

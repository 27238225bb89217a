/*
 * Turns a page into output by walking its elements and calling virtual hooks that a concrete
 * renderer overrides. render starts from the stored page, while render_page accepts one directly;
 * from there paragraphs go to render_paragraph and other elements to render_element. Returned
 * codes are checked after each step, so the first error ends the walk, and a thrown OvErrDetails
 * passes through ov_err_rethrow on its way up. For a page with a paragraph of two text runs and
 * then a table, the hooks run as begin_page, begin_paragraph, render_text twice, end_paragraph,
 * render_table, end_page.
 */
#include "ovmarkuprenderer.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovindent.h"
#include "ovmarkupimage.h"
#include "ovmarkuppage.h"
#include "ovmarkupparagraph.h"
#include "ovmarkuptable.h"
#include "ovmarkuptextelement.h"

#include <ostream>

namespace Orvalin {

struct OvMarkupRenderer::Impl {
    // Borrowed, so it is not deleted here, and copies of a renderer share the same page. Null is
    // accepted until render is called.
    const OvMarkupPage* m_page = nullptr;
};

OvMarkupRenderer::OvMarkupRenderer(const OvMarkupPage* page) : m_impl(std::make_unique<Impl>())
{
    m_impl->m_page = page;
}

OvMarkupRenderer::OvMarkupRenderer(const OvMarkupRenderer& other)
    : m_impl(std::make_unique<Impl>(*other.m_impl))
{
}

OvMarkupRenderer& OvMarkupRenderer::operator=(const OvMarkupRenderer& other)
{
    *m_impl = *other.m_impl;
    return *this;
}

OvMarkupRenderer::~OvMarkupRenderer() = default;

const OvMarkupPage* OvMarkupRenderer::get_page() const
{
    return m_impl->m_page;
}

void OvMarkupRenderer::print(FILE* file, int indent) const
{
    const std::string prefix = ov_indent_text(indent, kOvPrintMaxIndent);
    fprintf(file, "%sOvMarkupRenderer Object:\n", prefix.c_str());
    // Without a page only the heading line is printed.
    if (m_impl->m_page)
        m_impl->m_page->print(file, indent + 1);
}

int OvMarkupRenderer::begin_page(const OvMarkupPage&, std::ostream&)
{
    return OvErrC_ok;
}

int OvMarkupRenderer::end_page(const OvMarkupPage&, std::ostream&)
{
    return OvErrC_ok;
}

int OvMarkupRenderer::begin_paragraph(const OvMarkupParagraph&, std::ostream&)
{
    return OvErrC_ok;
}

int OvMarkupRenderer::end_paragraph(const OvMarkupParagraph&, std::ostream&)
{
    return OvErrC_ok;
}

int OvMarkupRenderer::render_text(const OvMarkupTextElement&, std::ostream&)
{
    return OvErrC_ok;
}

int OvMarkupRenderer::render_table(const OvMarkupTable&, std::ostream&)
{
    return OvErrC_ok;
}

int OvMarkupRenderer::render_image(const OvMarkupImage&, std::ostream&)
{
    return OvErrC_ok;
}

int OvMarkupRenderer::render_error(const OvErrDetails& error, std::ostream& out)
{
    try {
        // The message takes the normal walk through a temporary page, so it comes out through the
        // same hooks as any report. The stored page is not used and may be null.
        OvMarkupPage page(true);
        page.add_element(new OvMarkupParagraph(error.get_details(OvErrAspect_Message), 0, 0));
        int rc = render_page(page, out);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvMarkupRenderer::render(std::ostream& out)
{
    if (!m_impl->m_page)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "There is no page to render.");
    try {
        int rc = render_page(*m_impl->m_page, out);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvMarkupRenderer::render_page(const OvMarkupPage& page, std::ostream& out)
{
    try {
        int rc = begin_page(page, out);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        for (int i = 0; i < page.get_element_count(); ++i) {
            const OvMarkupElement* element = page.get_element(i);
            if (!element)
                continue;
            // Paragraphs are picked out here because render_element does not handle them; one
            // nested inside another paragraph therefore renders nothing. A text run placed
            // directly on the page is rendered without begin_paragraph and end_paragraph around
            // it.
            const auto* paragraph = dynamic_cast<const OvMarkupParagraph*>(element);
            rc = paragraph ? render_paragraph(*paragraph, out) : render_element(element, out);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        }
        // Reached only when the elements before it succeeded. After an error end_page is not
        // called, so an override must not count on it to release what begin_page set up.
        rc = end_page(page, out);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvMarkupRenderer::render_paragraph(const OvMarkupParagraph& paragraph, std::ostream& out)
{
    try {
        int rc = begin_paragraph(paragraph, out);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        for (int i = 0; i < paragraph.get_element_count(); ++i) {
            rc = render_element(paragraph.get_element(i), out);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        }
        rc = end_paragraph(paragraph, out);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvMarkupRenderer::render_element(const OvMarkupElement* element, std::ostream& out)
{
    try {
        int rc = OvErrC_ok;
        // A dynamic_cast of null gives null, so a null element matches no branch and rc stays
        // OvErrC_ok, as it does for a class not listed here.
        if (const auto* text = dynamic_cast<const OvMarkupTextElement*>(element))
            rc = render_text(*text, out);
        else if (const auto* image = dynamic_cast<const OvMarkupImage*>(element))
            rc = render_image(*image, out);
        else if (const auto* table = dynamic_cast<const OvMarkupTable*>(element))
            rc = render_table(*table, out);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

std::ostream& operator<<(std::ostream& out, OvMarkupRenderer& renderer)
{
    // Hooks write straight to the stream, so output produced before a failure remains in it.
    renderer.render(out);
    return out;
}

} // namespace Orvalin

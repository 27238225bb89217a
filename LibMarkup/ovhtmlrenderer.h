#pragma once

#include "ovmarkuprenderer.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

class OvMarkupElement;

// The text with '&', '<' and '>' written as entities, for text between tags.
std::string ov_html_escape(const std::string& text);
// Also '"' as an entity, for a value between double quotes in a tag.
std::string ov_html_escape_attribute(const std::string& text);

// Writes a report page as one plain, line-oriented HTML document. Every text that comes from the
// page is escaped, since it may come from the user's file.
class OvHtmlRenderer : public OvMarkupRenderer
{
public:
    explicit OvHtmlRenderer(const OvMarkupPage* page);
    OvHtmlRenderer(const OvHtmlRenderer& other);

    // The page as HTML; on a failure html holds what was written up to it.
    static int to_html(const OvMarkupPage* page, std::string& html);

    void print(FILE* file, int indent) const override;

    int begin_page(const OvMarkupPage& page, std::ostream& out) override;
    int end_page(const OvMarkupPage& page, std::ostream& out) override;
    int begin_paragraph(const OvMarkupParagraph& paragraph, std::ostream& out) override;
    int end_paragraph(const OvMarkupParagraph& paragraph, std::ostream& out) override;
    int render_text(const OvMarkupTextElement& text, std::ostream& out) override;
    int render_table(const OvMarkupTable& table, std::ostream& out) override;
    int render_image(const OvMarkupImage& image, std::ostream& out) override;

    // The tags of an element's link, colours, bold and italics, and their closing tags in
    // reverse order.
    int open_style(const OvMarkupElement& element, std::ostream& out);
    int close_style(const OvMarkupElement& element, std::ostream& out);
};

} // namespace Orvalin

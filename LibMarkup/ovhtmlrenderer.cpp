/*
 * Turns a markup page into HTML. to_html() makes a renderer and calls the inherited render(); the
 * begin, end and render methods here each write one piece to the stream they are given. Page texts
 * and attribute values pass through the escape functions, and open_style() and close_style() wrap
 * paragraphs and texts in their style tags. No state is kept between an opening and a closing
 * call: each works out its tags from the element, which therefore must not change in between.
 */
#include "ovhtmlrenderer.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovindent.h"
#include "ovmarkupimage.h"
#include "ovmarkuppage.h"
#include "ovmarkupparagraph.h"
#include "ovmarkuptable.h"
#include "ovmarkuptextelement.h"

#include <ostream>
#include <sstream>

namespace Orvalin {

namespace {

const char* const kResourcePrefix = ":image"; // names of images compiled into the program
const char* const kResourceScheme = "qrc";    // turns such a name into a resource address

// Goes through the text byte by byte and copies whatever it does not replace, so UTF-8 sequences
// stay whole. Escape a text once only: a second pass would also replace the '&' of the entities
// written by the first.
std::string escaped(const std::string& text, bool inAttribute)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"' && inAttribute)
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// Every line the renderer ends reaches the stream at once.
std::ostream& newline(std::ostream& out)
{
    return out << std::endl;
}

// The value of a double-quoted attribute, written with its name and a leading blank.
void attribute(std::ostream& out, const char* name, const std::string& value)
{
    // Escaping happens here, so callers hand over the raw value; one escaped beforehand would come
    // out escaped twice.
    out << ' ' << name << "=\"" << ov_html_escape_attribute(value) << '"';
}

// Asked by both open_style() and close_style(), so that a font tag is closed exactly when one was
// opened.
bool has_colour(const OvMarkupElement& element)
{
    return !element.get_foreground().empty() || !element.get_background().empty();
}

// Writes nothing when times is zero or negative.
void repeat(std::ostream& out, const char* tag, int times)
{
    for (int i = 0; i < times; ++i)
        out << tag;
}

} // namespace

std::string ov_html_escape(const std::string& text)
{
    return escaped(text, false);
}

std::string ov_html_escape_attribute(const std::string& text)
{
    return escaped(text, true);
}

OvHtmlRenderer::OvHtmlRenderer(const OvMarkupPage* page) : OvMarkupRenderer(page) {}

OvHtmlRenderer::OvHtmlRenderer(const OvHtmlRenderer& other) = default;

int OvHtmlRenderer::to_html(const OvMarkupPage* page, std::string& html)
{
    // Declared outside the try block so that the catch can still read what was written. A failure
    // comes either as an error code from render() or as a thrown OvErrDetails, and both ways copy
    // the stream into html before the error is passed on.
    std::ostringstream out;
    try {
        OvHtmlRenderer renderer(page);
        int rc = renderer.render(out);
        html = out.str();
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        html = out.str();
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

void OvHtmlRenderer::print(FILE* file, int indent) const
{
    const std::string prefix = ov_indent_text(indent, kOvPrintMaxIndent);
    fprintf(file, "%sOvHtmlRenderer Object:\n", prefix.c_str());
    fprintf(file, "%s Base Class\n", prefix.c_str());
    OvMarkupRenderer::print(file, indent + 1);
}

int OvHtmlRenderer::begin_page(const OvMarkupPage& page, std::ostream& out)
{
    newline(out << "<html lang=\"en\">");
    newline(out << "<head>");
    newline(out << "<title>" << ov_html_escape(page.get_title()) << "</title>");
    newline(out << "</head>");
    // The tag stays open here, as the page's colours may follow as attributes; its closing bracket
    // also ends the line.
    out << "<body";
    if (!page.get_background().empty())
        attribute(out, "bgcolor", page.get_background());
    if (!page.get_foreground().empty())
        attribute(out, "text", page.get_foreground());
    newline(out << ">");
    return OvErrC_ok;
}

int OvHtmlRenderer::end_page(const OvMarkupPage&, std::ostream& out)
{
    newline(out << "</body>");
    newline(out << "</html>");
    return OvErrC_ok;
}

// Opens link, font, bold and italics in that order, each only if the element has it; an element
// without any style writes nothing. A bold text with a foreground colour gets a font tag and then
// a b tag, and close_style() ends the b before the font.
int OvHtmlRenderer::open_style(const OvMarkupElement& element, std::ostream& out)
{
    if (!element.get_link().empty()) {
        out << "<a";
        attribute(out, "href", element.get_link());
        out << ">";
    }
    if (has_colour(element)) {
        // The blank after the tag name and the one before each attribute make two blanks.
        out << "<font ";
        if (!element.get_foreground().empty())
            attribute(out, "color", element.get_foreground());
        if (!element.get_background().empty())
            attribute(out, "bgcolor", element.get_background());
        out << ">";
    }
    if (element.get_bold())
        out << "<b>";
    if (element.get_italics())
        out << "<i>";
    return OvErrC_ok;
}

// Repeats the conditions of open_style() from last to first. A tag added to one of the two needs
// its counterpart at the mirrored place in the other, or the tags no longer nest.
int OvHtmlRenderer::close_style(const OvMarkupElement& element, std::ostream& out)
{
    if (element.get_italics())
        out << "</i>";
    if (element.get_bold())
        out << "</b>";
    if (has_colour(element))
        out << "</font>";
    if (!element.get_link().empty())
        out << "</a>";
    return OvErrC_ok;
}

// From the outside in: the heading or p tag, one UL per indent level, then the style tags. A plain
// paragraph at indent level 2 thus starts with a p tag and two UL tags.
int OvHtmlRenderer::begin_paragraph(const OvMarkupParagraph& paragraph, std::ostream& out)
{
    if (paragraph.is_heading())
        out << "<h" << paragraph.get_header_level() << ">";
    else
        out << "<p>";
    // No list items are written; the lists serve for the indent that browsers give their content.
    repeat(out, "<UL>", paragraph.get_indent_level());
    int rc = open_style(paragraph, out);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvHtmlRenderer::end_paragraph(const OvMarkupParagraph& paragraph, std::ostream& out)
{
    // The style tags were opened last in begin_paragraph(), so they have to be closed before the
    // lists and the heading or p tag.
    int rc = close_style(paragraph, out);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    repeat(out, "</UL>", paragraph.get_indent_level());
    if (paragraph.is_heading())
        out << "</h" << paragraph.get_header_level() << ">";
    else
        out << "</p>";
    // begin_paragraph() and render_text() end no line themselves, so this one closes the line for
    // the paragraph and its texts.
    newline(out);
    return OvErrC_ok;
}

// The pre tag lies outside the style tags, so it is opened first and closed last. Line breaks
// within the text are written as they are, and browsers keep them only inside pre.
int OvHtmlRenderer::render_text(const OvMarkupTextElement& text, std::ostream& out)
{
    if (text.get_preformatted())
        out << "<pre>";
    int rc = open_style(text, out);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    out << ov_html_escape(text.get_text());
    rc = close_style(text, out);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    if (text.get_preformatted())
        out << "</pre>";
    return OvErrC_ok;
}

// The title count sets the width of the whole table: each row gets as many cells as there are
// titles, and a table without titles gets rows without cells.
int OvHtmlRenderer::render_table(const OvMarkupTable& table, std::ostream& out)
{
    newline(out << "<table border cellpadding=5>");
    newline(out << "<tr>");
    for (int column = 0; column < table.get_title_count(); ++column)
        newline(out << "<th>" << ov_html_escape(table.get_title(column)) << "</th>");
    newline(out << "</tr>");
    for (int row = 0; row < table.get_row_count(); ++row) {
        newline(out << "<tr>");
        // get_cell() takes the column first and the row second.
        for (int column = 0; column < table.get_title_count(); ++column)
            newline(out << "<td>" << ov_html_escape(table.get_cell(column, row)) << "</td>");
        newline(out << "</tr>");
    }
    newline(out << "</table>");
    return OvErrC_ok;
}

int OvHtmlRenderer::render_image(const OvMarkupImage& image, std::ostream& out)
{
    std::string source = image.get_image_name();
    // An image without a name is no error; it leaves no trace in the output.
    if (source.empty())
        return OvErrC_ok;
    // Only a prefix at the very start counts. The name brings its own colon, so ":image/a.png"
    // becomes "qrc:image/a.png"; any other name is used as it stands.
    if (source.rfind(kResourcePrefix, 0) == 0)
        source = kResourceScheme + source;
    out << "<img";
    attribute(out, "src", source);
    newline(out << ">");
    return OvErrC_ok;
}

} // namespace Orvalin

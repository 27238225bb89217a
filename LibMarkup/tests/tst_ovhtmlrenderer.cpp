/*
 * Checks the HTML that OvHtmlRenderer writes, mostly against exact strings, so a changed space,
 * line break or attribute order fails a test. Tests build elements on the heap, hand them to a
 * page and compare either the whole document or only its body, using the fixture's helpers. One
 * test loads the document into a QTextDocument instead, to check what a reader gets to see. The
 * fixture's base installs fresh markup settings around each test, so no selected style carries
 * over from one to the next.
 */
#include "overrfunctions.h"
#include "ovhtmlrenderer.h"
#include "ovmarkupimage.h"
#include "ovmarkuppage.h"
#include "ovmarkupparagraph.h"
#include "ovmarkuptable.h"
#include "ovmarkuptextelement.h"
#include "ovtestmarkup.h"

#include <QTextDocument>

#include <sstream>
#include <string>

using namespace Orvalin;

namespace {

class HtmlRenderer : public OvMarkupFixture
{
protected:
    // The whole document of a page.
    static std::string html_of(const OvMarkupPage& page)
    {
        std::string html;
        // The fatal ASSERT form needs a function returning void, so a failure here is only
        // recorded and the caller's comparison still runs.
        EXPECT_EQ(OvErrC_ok, OvHtmlRenderer::to_html(&page, html));
        return html;
    }

    // The body lines of a page holding only the element.
    static std::string body_of(OvMarkupElement* element)
    {
        // The page takes the element over and deletes it on return, so callers pass a heap object
        // and must not use it afterwards.
        OvMarkupPage page(false);
        page.add_element(element);
        const std::string html = html_of(page);
        const std::string open = "<body>\n";
        // Matches only a body tag without attributes, which holds because this page gets no
        // colours. The result runs from the first body line through the line break before the
        // closing tag, and is an empty string when the element renders nothing.
        const size_t start = html.find(open) + open.size();
        return html.substr(start, html.rfind("</body>") - start);
    }

    static OvMarkupTextElement* run(const std::string& text, bool preformatted = false)
    {
        return new OvMarkupTextElement(text, preformatted);
    }
};

} // namespace

TEST_F(HtmlRenderer, EmptyPageIsSevenLines)
{
    OvMarkupPage page(false);
    page.set_title("Check");
    EXPECT_EQ("<html lang=\"en\">\n<head>\n<title>Check</title>\n</head>\n<body>\n</body>\n"
              "</html>\n",
              html_of(page));
}

TEST_F(HtmlRenderer, PageWithEveryKindOfElement)
{
    OvMarkupPage page(false);
    page.set_title("Checker: A & B");
    page.set_background("#FFFFFF");
    page.set_foreground("#000000");

    auto* heading = new OvMarkupParagraph;
    heading->set_header_level(2);
    auto* alert = run("Unfilled variables");
    alert->set_foreground("#FF0000");
    alert->set_bold(true);
    heading->add_element(alert);
    page.add_element(heading);

    // The constructor's text becomes the first run, and the link added below becomes the second.
    // The trailing space has to survive, as it separates the two in the output.
    auto* paragraph = new OvMarkupParagraph("Edit ", 0, 0);
    auto* link = run("the object");
    link->set_link("obj:12");
    link->set_italics(true);
    paragraph->add_element(link);
    page.add_element(paragraph);

    auto* table = new OvMarkupTable;
    table->set_title("Variable", 0);
    table->set_title("Value", 1);
    // Arguments are text, column, row: these two calls fill both columns of row 0, which gives one
    // data row below the titles.
    table->set_cell("Balance", 0, 0);
    table->set_cell("<none>", 1, 0);
    page.add_element(table);
    page.add_element(new OvMarkupImage(":image/warning.png"));

    // The two spaces inside the font tag are part of the expected output. A link encloses the
    // italics and a font tag encloses the bold, so the nesting order is checked as well.
    EXPECT_EQ("<html lang=\"en\">\n"
              "<head>\n"
              "<title>Checker: A &amp; B</title>\n"
              "</head>\n"
              "<body bgcolor=\"#FFFFFF\" text=\"#000000\">\n"
              "<h2><font  color=\"#FF0000\"><b>Unfilled variables</b></font></h2>\n"
              "<p>Edit <a href=\"obj:12\"><i>the object</i></a></p>\n"
              "<table border cellpadding=5>\n"
              "<tr>\n"
              "<th>Variable</th>\n"
              "<th>Value</th>\n"
              "</tr>\n"
              "<tr>\n"
              "<td>Balance</td>\n"
              "<td>&lt;none&gt;</td>\n"
              "</tr>\n"
              "</table>\n"
              "<img src=\"qrc:image/warning.png\">\n"
              "</body>\n"
              "</html>\n",
              html_of(page));
}

TEST_F(HtmlRenderer, ParagraphLevelsAndStyles)
{
    // The run carries the style and the paragraph none.
    auto* heading = new OvMarkupParagraph("a<b", 2, 1);
    // The run that the constructor made from its text; styling it puts the font tag inside the
    // indent lists.
    auto* bold = heading->get_element(0);
    bold->set_foreground("#FF0000");
    bold->set_bold(true);

    struct Case {
        const char* name;
        OvMarkupElement* element;
        const char* body;
    };
    // Levels 2 and 7 give heading tags, while 0 and 8 give an ordinary paragraph, so 7 is the last
    // heading level.
    auto* level8 = new OvMarkupParagraph("x", 8, 0);
    // An indent level of 2 shows up as two nested lists around the text.
    auto* paragraphStyle = new OvMarkupParagraph("x", 0, 2);
    paragraphStyle->set_background("#EEEEEE");
    paragraphStyle->set_italics(true);
    auto* pre = new OvMarkupParagraph;
    // The double space and the line break must come out unchanged, yet the angle brackets are
    // still escaped: preformatted does not mean raw.
    auto* preRun = run("a  b\n<c>", true);
    preRun->set_bold(true);
    pre->add_element(preRun);
    // Each element appears in one entry only, because body_of deletes what it is given.
    const Case kCases[] = {
        {"heading with indent", heading,
         "<h2><UL><font  color=\"#FF0000\"><b>a&lt;b</b></font></UL></h2>\n"},
        {"level 0", new OvMarkupParagraph("x", 0, 0), "<p>x</p>\n"},
        {"level 8", level8, "<p>x</p>\n"},
        {"level 7", new OvMarkupParagraph("x", 7, 0), "<h7>x</h7>\n"},
        {"paragraph style", paragraphStyle,
         "<p><UL><UL><font  bgcolor=\"#EEEEEE\"><i>x</i></font></UL></UL></p>\n"},
        {"preformatted", pre, "<p><pre><b>a  b\n&lt;c&gt;</b></pre></p>\n"},
        {"empty paragraph", new OvMarkupParagraph, "<p></p>\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.body, body_of(c.element));
    }
}

TEST_F(HtmlRenderer, TablesWriteOneLinePerCell)
{
    auto* table = new OvMarkupTable;
    table->set_title("A", 0);
    table->set_title("B", 1);
    // Only column 0 is filled. The row still gets a cell for each of the two titles, so column 1
    // comes out as an empty cell.
    table->set_cell("1", 0, 0);
    EXPECT_EQ("<table border cellpadding=5>\n<tr>\n<th>A</th>\n<th>B</th>\n</tr>\n"
              "<tr>\n<td>1</td>\n<td></td>\n</tr>\n</table>\n",
              body_of(table));

    auto* untitled = new OvMarkupTable;
    // Without titles there are no cells at all, but the title row is still written: 1 title row
    // and 2 data rows make the three empty rows expected here.
    untitled->ensure_rows(2);
    EXPECT_EQ("<table border cellpadding=5>\n<tr>\n</tr>\n<tr>\n</tr>\n<tr>\n</tr>\n</table>\n",
              body_of(untitled));
}

TEST_F(HtmlRenderer, ImagesBecomeResourceAddressesOrStayAsNamed)
{
    struct Case {
        const char* name;
        const char* body;
    };
    // A leading colon turns into the qrc: scheme, so :image/x.png becomes qrc:image/x.png. Other
    // names stay as they are apart from attribute escaping, and an empty name writes no tag.
    const Case kCases[] = {
        {":image/x.png", "<img src=\"qrc:image/x.png\">\n"},
        {":images/logo.png", "<img src=\"qrc:images/logo.png\">\n"},
        {"pic.png", "<img src=\"pic.png\">\n"},
        {"a\"b&c.png", "<img src=\"a&quot;b&amp;c.png\">\n"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.body, body_of(new OvMarkupImage(c.name)));
    }
}

TEST_F(HtmlRenderer, TextFromTheFileCannotAddMarkup)
{
    // Everything below may come from a user's file: none of it may open a tag or leave an
    // attribute.
    OvMarkupPage page(false);
    page.set_title("</title><script>");
    // The quote would end the attribute if written raw. With no foreground set, the body tag has
    // bgcolor as its only attribute.
    page.set_background("\" onload=\"x");
    // The entity in the input is literal text, so its ampersand is escaped again and the reader
    // sees the entity spelled out.
    auto* paragraph = new OvMarkupParagraph("<b>&amp;</b>", 0, 0);
    paragraph->set_link("\"><script>");
    paragraph->set_foreground("red\"><i");
    page.add_element(paragraph);
    auto* table = new OvMarkupTable;
    table->set_title("<th>", 0);
    table->set_cell("</td><td>", 0, 0);
    page.add_element(table);
    EXPECT_EQ("<html lang=\"en\">\n"
              "<head>\n"
              "<title>&lt;/title&gt;&lt;script&gt;</title>\n"
              "</head>\n"
              "<body bgcolor=\"&quot; onload=&quot;x\">\n"
              "<p><a href=\"&quot;&gt;&lt;script&gt;\"><font  color=\"red&quot;&gt;&lt;i\">"
              "&lt;b&gt;&amp;amp;&lt;/b&gt;</font></a></p>\n"
              "<table border cellpadding=5>\n<tr>\n<th>&lt;th&gt;</th>\n</tr>\n"
              "<tr>\n<td>&lt;/td&gt;&lt;td&gt;</td>\n</tr>\n</table>\n"
              "</body>\n"
              "</html>\n",
              html_of(page));
}

TEST_F(HtmlRenderer, CheckerWindowShowsStoredTextLiterally)
{
    // What the toolkit's rich-text view makes of the document is what the user reads.
    OvMarkupPage page(false);
    page.set_title("Budget <Food> & \"Rent\"");
    // add_text makes a paragraph of each line, which is why the two lines are looked up separately
    // below.
    page.add_text("Balance < 0 & limit > 5\n<b>not bold</b>");
    auto* table = new OvMarkupTable;
    table->set_title("<Name>", 0);
    table->set_cell("A&B", 0, 0);
    page.add_element(table);
    std::string html;
    ASSERT_EQ(OvErrC_ok, OvHtmlRenderer::to_html(&page, html));
    QTextDocument document;
    document.setHtml(QString::fromStdString(html));
    EXPECT_EQ("Budget <Food> & \"Rent\"",
              document.metaInformation(QTextDocument::DocumentTitle).toStdString());
    // Searched piece by piece, so the test does not depend on how Qt separates paragraphs and
    // table cells in plain text.
    const std::string shown = document.toPlainText().toStdString();
    SCOPED_TRACE(shown);
    for (const char* text : {"Balance < 0 & limit > 5", "<b>not bold</b>", "<Name>", "A&B"})
        EXPECT_NE(std::string::npos, shown.find(text)) << text;
}

TEST_F(HtmlRenderer, EscapesOnlyWhatBreaksTheMarkup)
{
    struct Case {
        const char* text;
        const char* escaped;
        const char* attribute;
    };
    // The two functions differ only in the double quote, which is escaped for attributes alone.
    // Single quotes pass through both, so attribute values have to be written in double quotes.
    // Non-ASCII letters stay unchanged.
    const Case kCases[] = {
        {"a&b", "a&amp;b", "a&amp;b"},
        {"<x>", "&lt;x&gt;", "&lt;x&gt;"},
        {"say \"hi\" 'there'", "say \"hi\" 'there'", "say &quot;hi&quot; 'there'"},
        {"", "", ""},
        {"Grüße", "Grüße", "Grüße"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.escaped, ov_html_escape(c.text));
        EXPECT_EQ(c.attribute, ov_html_escape_attribute(c.text));
    }
}

TEST_F(HtmlRenderer, ErrorRendersAsAWholeDocument)
{
    OvErrDetails error;
    error.set_details("Balance < 0", OvErrAspect_Message);
    // No page is needed, as render_error writes the error's message as a page of its own with an
    // empty title.
    OvHtmlRenderer renderer(nullptr);
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, renderer.render_error(error, out));
    EXPECT_EQ("<html lang=\"en\">\n<head>\n<title></title>\n</head>\n<body>\n"
              "<p>Balance &lt; 0</p>\n</body>\n</html>\n",
              out.str());
}

TEST_F(HtmlRenderer, MissingPageIsReportedNotSwallowed)
{
    // Makes the error service return codes; otherwise the error would be thrown and there would be
    // no result to check.
    return_on_all();
    // A leftover value shows that the output string is emptied even when the call fails.
    std::string html = "stale";
    EXPECT_TRUE(ov_err_is_error(OvHtmlRenderer::to_html(nullptr, html)));
    EXPECT_EQ(OvErrC_NullPointer, m_error->get_code());
    EXPECT_EQ("", html);
}

TEST_F(HtmlRenderer, PrintShowsTheBaseAndItsPage)
{
    OvMarkupPage page(false);
    page.set_title("P");
    OvHtmlRenderer renderer(&page);
    const std::string text = ov_printed(renderer, 0);
    // A position of 0 means the dump starts with this text; whatever follows is not compared. Each
    // nesting level adds four spaces, so the page, two levels down, starts at eight.
    EXPECT_EQ(0u, text.find("OvHtmlRenderer Object:\n Base Class\n    OvMarkupRenderer Object:\n"
                            "        OvMarkupPage Object:\n         Title  P\n"));
}

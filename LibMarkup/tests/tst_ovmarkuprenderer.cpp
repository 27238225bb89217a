/*
 * Checks the walk that OvMarkupRenderer makes over a page, using a subclass whose hooks write a
 * line each. The recorded lines show which hooks ran and in what order, including how far the walk
 * got when one of them failed. The same failure is tested both as a returned code and as a thrown
 * error, and the trace must name every level it passed through. Rendering without a page and
 * rendering an error are covered as well.
 */
#include "overrfunctions.h"
#include "ovmarkupimage.h"
#include "ovmarkuppage.h"
#include "ovmarkupparagraph.h"
#include "ovmarkuprenderer.h"
#include "ovmarkuptable.h"
#include "ovmarkuptextelement.h"
#include "ovtestmarkup.h"

#include <sstream>
#include <string>

using namespace Orvalin;

namespace {

// Writes one line per hook, naming the construct, and fails in render_text when asked to (the
// error service's action decides whether the failure is returned or thrown).
class RecordingRenderer : public OvMarkupRenderer
{
public:
    using OvMarkupRenderer::OvMarkupRenderer;
    // Makes render_text fail on the first run it meets.
    bool m_fail = false;

    int begin_page(const OvMarkupPage& page, std::ostream& out) override
    {
        out << "begin page " << page.get_title() << '\n';
        return OvErrC_ok;
    }
    int end_page(const OvMarkupPage&, std::ostream& out) override
    {
        out << "end page\n";
        return OvErrC_ok;
    }
    int begin_paragraph(const OvMarkupParagraph&, std::ostream& out) override
    {
        out << "begin paragraph\n";
        return OvErrC_ok;
    }
    int end_paragraph(const OvMarkupParagraph&, std::ostream& out) override
    {
        out << "end paragraph\n";
        return OvErrC_ok;
    }
    int render_text(const OvMarkupTextElement& text, std::ostream& out) override
    {
        // Written before the failure is raised, so the run that failed is the last line of the
        // output.
        out << "text " << text.get_text() << '\n';
        if (!m_fail)
            return OvErrC_ok;
        // The made-up location marks where the trace begins; the test for returned failures
        // searches for it.
        return ov_err_error(OvErrC_InvalidValue, "hook.cpp:1", "Cannot render %s",
                            text.get_text().c_str());
    }
    int render_table(const OvMarkupTable& table, std::ostream& out) override
    {
        // The title of column 0 is enough to tell the tables apart.
        out << "table " << table.get_title(0) << '\n';
        return OvErrC_ok;
    }
    int render_image(const OvMarkupImage& image, std::ostream& out) override
    {
        out << "image " << image.get_image_name() << '\n';
        return OvErrC_ok;
    }
};

class MarkupRenderer : public OvMarkupFixture
{
protected:
    // A page with every kind of entry: paragraphs with runs, a table inside a paragraph and on
    // the page, an image, and entries that render nothing.
    void fill(OvMarkupPage& page)
    {
        page.set_title("Walk");
        auto* first = new OvMarkupParagraph("one", 0, 0);
        first->add_element(new OvMarkupTextElement("two"));
        auto* inner = new OvMarkupTable;
        inner->set_title("inner", 0);
        first->add_element(inner);
        // This nested paragraph, the plain element and the null entry after it must be passed over
        // without output or error. The page gets a null entry and a plain element of its own
        // further down.
        first->add_element(new OvMarkupParagraph("nested", 0, 0));
        first->add_element(new OvMarkupElement);
        first->add_element(nullptr);
        page.add_element(first);
        auto* outer = new OvMarkupTable;
        outer->set_title("outer", 0);
        page.add_element(outer);
        page.add_element(nullptr);
        page.add_element(new OvMarkupElement);
        page.add_element(new OvMarkupImage("pic.png"));
        page.add_element(new OvMarkupParagraph("three", 0, 0));
    }
};

} // namespace

TEST_F(MarkupRenderer, WalksThePageInDocumentOrder)
{
    OvMarkupPage page;
    fill(page);
    RecordingRenderer renderer(&page);
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, renderer.render(out));
    // The inner table comes out between its paragraph's begin and end lines, and the outer one
    // between paragraphs. The text "nested" must not appear.
    EXPECT_EQ("begin page Walk\n"
              "begin paragraph\n"
              "text one\n"
              "text two\n"
              "table inner\n"
              "end paragraph\n"
              "table outer\n"
              "image pic.png\n"
              "begin paragraph\n"
              "text three\n"
              "end paragraph\n"
              "end page\n",
              out.str());

    RecordingRenderer copy(renderer);
    std::ostringstream again;
    // Streaming a renderer renders its page, so the copy has to give the same text as the explicit
    // call.
    again << copy;
    EXPECT_EQ(out.str(), again.str());
}

TEST_F(MarkupRenderer, EmptyPageCallsOnlyThePageHooks)
{
    OvMarkupPage page;
    RecordingRenderer renderer(&page);
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, renderer.render(out));
    // The title is empty, which leaves the space after "page" at the end of the line.
    EXPECT_EQ("begin page \nend page\n", out.str());
}

TEST_F(MarkupRenderer, ReturnedFailureStopsTheWalkWithItsTrace)
{
    return_on_all();
    OvMarkupPage page;
    fill(page);
    RecordingRenderer renderer(&page);
    renderer.m_fail = true;
    std::ostringstream out;
    const int rc = renderer.render(out);
    EXPECT_TRUE(ov_err_is_error(rc));
    EXPECT_EQ(OvErrC_InvalidValue, OvErrDetails::value_code(rc));
    // No end hook runs after a failure: neither the open paragraph nor the page is closed.
    EXPECT_EQ("begin page Walk\nbegin paragraph\ntext one\n", out.str());
    const std::string trace = m_error->get_location();
    SCOPED_TRACE(trace);
    // The hook's own location, then render_element, render_paragraph, render_page and render.
    size_t from = trace.find("hook.cpp:1");
    ASSERT_NE(std::string::npos, from);
    int walkLocations = 0;
    // Counts entries by file name and not by line, so moving code within the renderer does not
    // break the test, while adding or dropping a level of the walk does.
    for (size_t at = trace.find("ovmarkuprenderer.cpp:", from); at != std::string::npos;
         at = trace.find("ovmarkuprenderer.cpp:", at + 1))
        ++walkLocations;
    EXPECT_EQ(4, walkLocations);
}

TEST_F(MarkupRenderer, ThrownFailureComesThroughWithItsTrace)
{
    // Without return_on_all the error service throws, so the same failure arrives here as an
    // exception.
    OvMarkupPage page;
    fill(page);
    RecordingRenderer renderer(&page);
    renderer.m_fail = true;
    std::ostringstream out;
    try {
        renderer.render(out);
        // Reached only if nothing was thrown; FAIL records the failure and leaves the test.
        FAIL() << "the failure was swallowed";
    } catch (OvErrDetails& e) {
        EXPECT_EQ(OvErrC_InvalidValue, e.get_code());
        int walkLocations = 0;
        const std::string trace = e.get_location();
        for (size_t at = trace.find("ovmarkuprenderer.cpp:"); at != std::string::npos;
             at = trace.find("ovmarkuprenderer.cpp:", at + 1))
            ++walkLocations;
        // The same four levels as in the returned case: each adds its location while the exception
        // passes through.
        EXPECT_EQ(4, walkLocations) << trace;
    }
    EXPECT_EQ("begin page Walk\nbegin paragraph\ntext one\n", out.str());
}

TEST_F(MarkupRenderer, NoPageIsAnError)
{
    return_on_all();
    RecordingRenderer renderer(nullptr);
    std::ostringstream out;
    EXPECT_TRUE(ov_err_is_error(renderer.render(out)));
    EXPECT_EQ(OvErrC_NullPointer, m_error->get_code());
    // The missing page is noticed before any hook has written something.
    EXPECT_EQ("", out.str());
}

TEST_F(MarkupRenderer, ErrorRendersAsAOneParagraphPage)
{
    OvErrDetails error;
    error.set_details("The file could not be read.", OvErrAspect_Message);
    error.set_details("fopen failed", OvErrAspect_Details);
    // The renderer's own page is null, which does not matter here because the error is rendered as
    // a separate page.
    RecordingRenderer renderer(nullptr);
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, renderer.render_error(error, out));
    // Only the message aspect appears; the details text is left out, and the page has no title.
    EXPECT_EQ("begin page \n"
              "begin paragraph\n"
              "text The file could not be read.\n"
              "end paragraph\n"
              "end page\n",
              out.str());
}

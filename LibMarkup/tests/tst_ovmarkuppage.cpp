/*
 * Checks how pages and paragraphs hold their elements: where inserts land, who deletes them, what
 * copying and assignment carry over, and what equality and the debug dump cover. Ownership passes
 * to the container on adding, so the tests create elements with new and leave their deletion to
 * it, counting destructions where that matters. Errors are thrown unless a test calls
 * return_on_all first, which the bounds test does in order to inspect the returned null and the
 * recorded code.
 */
#include "ovmarkupimage.h"
#include "ovmarkuppage.h"
#include "ovmarkupparagraph.h"
#include "ovmarkuptable.h"
#include "ovmarkuptextelement.h"
#include "ovtestmarkup.h"

#include <string>
#include <vector>

using namespace Orvalin;

namespace {

class MarkupPage : public OvMarkupFixture
{
};

// The texts of a page's paragraphs, each paragraph's first run.
std::vector<std::string> paragraph_texts(const OvMarkupPage& page)
{
    std::vector<std::string> texts;
    for (int i = 0; i < page.get_element_count(); ++i) {
        auto* paragraph = dynamic_cast<OvMarkupParagraph*>(page.get_element(i));
        EXPECT_NE(nullptr, paragraph);
        // Also part of the check: a line of text must become a paragraph with a single run, no
        // header level and no indent. Pages holding anything else do not fit this helper.
        EXPECT_EQ(1, paragraph->get_element_count());
        EXPECT_EQ(0, paragraph->get_header_level());
        EXPECT_EQ(0, paragraph->get_indent_level());
        auto* run = dynamic_cast<OvMarkupTextElement*>(paragraph->get_element(0));
        EXPECT_NE(nullptr, run);
        texts.push_back(run->get_text());
    }
    return texts;
}

} // namespace

TEST_F(MarkupPage, AddTextAppendsOneParagraphPerLine)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A line break ends a line and does not start another, so a trailing one adds no empty
    // paragraph: a lone break gives one empty line, and empty text gives none. A blank line in the
    // middle is kept.
    const Case kCases[] = {
        {"a\n\nb", {"a", "", "b"}},
        {"first\nsecond\n", {"first", "second"}},
        {"", {}},
        {"\n", {""}},
        {"one line", {"one line"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        OvMarkupPage page(false);
        EXPECT_EQ(OvErrC_ok, page.add_text(c.text));
        EXPECT_EQ(c.lines, paragraph_texts(page));
    }
}

TEST_F(MarkupPage, InsertElementPutsOutOfRangeIndexesAtTheEnds)
{
    OvMarkupPage page;
    auto* a = new OvMarkupImage("a");
    auto* b = new OvMarkupImage("b");
    page.add_element(a);
    page.add_element(b);
    auto* first = new OvMarkupImage("first");
    auto* last = new OvMarkupImage("last");
    auto* middle = new OvMarkupImage("middle");
    // The list grows from a, b to first, a, b, then 99 appends last, and index 2 puts middle
    // before b: first, a, middle, b, last.
    page.insert_element(-5, first);
    page.insert_element(99, last);
    page.insert_element(2, middle);
    // Comparing pointers shows that the page keeps the very objects it was given, not clones.
    const std::vector<OvMarkupElement*> expected = {first, a, middle, b, last};
    ASSERT_EQ(5, page.get_element_count());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[static_cast<size_t>(i)], page.get_element(i));
}

TEST_F(MarkupPage, ElementOutsideTheListIsABoundsError)
{
    return_on_all();
    OvMarkupPage page;
    // One line makes one paragraph at index 0, so index 1 is the first one past the end.
    page.add_text("only");
    EXPECT_EQ(nullptr, page.get_element(1));
    EXPECT_EQ(OvErrC_ArrayBounds, m_error->get_code());
    OvMarkupParagraph paragraph;
    EXPECT_EQ(nullptr, paragraph.get_element(-1));
    EXPECT_EQ(OvErrC_ArrayBounds, m_error->get_code());
}

TEST_F(MarkupPage, ResetAndDestructionDeleteTheElements)
{
    // Lives outside the inner block because elements still count through this pointer while the
    // page is destroyed at the block's end.
    int deaths = 0;
    {
        OvMarkupPage page;
        auto* paragraph = new OvMarkupParagraph;
        paragraph->add_element(new OvCountedElement(&deaths));
        page.add_element(paragraph);
        page.add_element(new OvCountedElement(&deaths));
        page.set_title("Report");
        // One counted element sits directly on the page and the other inside the paragraph, so a
        // count of 2 proves that deletion reaches nested elements.
        page.reset(false, false);
        EXPECT_EQ(2, deaths);
        EXPECT_EQ(0, page.get_element_count());
        EXPECT_EQ("", page.get_title());

        auto* again = new OvMarkupParagraph("x", 3, 2);
        again->add_element(new OvCountedElement(&deaths));
        again->set_bold(true);
        // The run made from "x" goes too, but only the counted element raises the total, from 2 to
        // 3.
        again->reset(false);
        EXPECT_EQ(3, deaths);
        EXPECT_EQ(0, again->get_element_count());
        EXPECT_EQ(0, again->get_header_level());
        EXPECT_EQ(0, again->get_indent_level());
        EXPECT_TRUE(again->get_bold()); // the style stays without the flag
        // A paragraph can be filled again after a reset. This element is the fourth death, reached
        // through the page and then the paragraph when the block ends.
        again->add_element(new OvCountedElement(&deaths));
        page.add_element(again);
    }
    EXPECT_EQ(4, deaths);
}

TEST_F(MarkupPage, CopyHoldsWholeCopiesOfTheElements)
{
    OvMarkupPage page;
    page.set_title("Findings");
    auto* heading = new OvMarkupParagraph("Account 7", 2, 1);
    heading->set_foreground("#FF0000");
    page.add_element(heading);
    auto* table = new OvMarkupTable;
    table->set_title("Name", 0);
    table->set_cell("Rent", 0, 0);
    page.add_element(table);
    page.add_element(new OvMarkupImage(":image/logo.png"));
    // Null entries are allowed and keep their place: the copy also counts four elements, with null
    // at index 3, and still compares equal.
    page.add_element(nullptr);

    OvMarkupPage copy(page);
    ASSERT_EQ(4, copy.get_element_count());
    EXPECT_EQ("Findings", copy.get_title());
    auto* copiedHeading = dynamic_cast<OvMarkupParagraph*>(copy.get_element(0));
    ASSERT_NE(nullptr, copiedHeading);
    // A different object with the same content; unlike the page itself, a copied element keeps its
    // own style, here the red foreground.
    EXPECT_NE(heading, copiedHeading);
    EXPECT_EQ(2, copiedHeading->get_header_level());
    EXPECT_EQ(1, copiedHeading->get_indent_level());
    EXPECT_EQ("#FF0000", copiedHeading->get_foreground());
    auto* run = dynamic_cast<OvMarkupTextElement*>(copiedHeading->get_element(0));
    ASSERT_NE(nullptr, run);
    EXPECT_EQ("Account 7", run->get_text());
    auto* copiedTable = dynamic_cast<OvMarkupTable*>(copy.get_element(1));
    ASSERT_NE(nullptr, copiedTable);
    EXPECT_EQ("Rent", copiedTable->get_cell(0, 0));
    auto* image = dynamic_cast<OvMarkupImage*>(copy.get_element(2));
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(":image/logo.png", image->get_image_name());
    EXPECT_EQ(nullptr, copy.get_element(3));
    EXPECT_TRUE(copy == page);

    // The copy is independent, and equality sees content, not only style.
    table->set_cell("Food", 0, 0);
    // Only the original's cell changed to Food. Had the copy shared the table, this would read
    // Food and the pages would still be equal.
    EXPECT_EQ("Rent", copiedTable->get_cell(0, 0));
    EXPECT_FALSE(copy == page);
}

TEST_F(MarkupPage, AssignmentKeepsThePagesOwnStyle)
{
    OvMarkupPage source;
    source.set_background("#000000");
    source.set_title("Source");
    OvMarkupPage target;
    target.set_foreground("#FFFFFF");
    // Brings over the content but no style: the title changes, the target's foreground stays, and
    // the source's background does not arrive.
    target = source;
    EXPECT_EQ("Source", target.get_title());
    EXPECT_EQ("#FFFFFF", target.get_foreground());
    EXPECT_EQ("", target.get_background());
    OvMarkupPage copy(source);
    EXPECT_EQ("", copy.get_background()); // a copy starts in the base style
}

TEST_F(MarkupPage, ParagraphEqualityCoversStyleLevelsAndRuns)
{
    const OvMarkupParagraph base("text", 1, 0);
    OvMarkupParagraph same(base);
    EXPECT_TRUE(same == base);

    // Each variant differs from base in a single respect, so a comparison that skipped one of them
    // would fail for exactly that variant.
    OvMarkupParagraph otherLevel("text", 2, 0);
    OvMarkupParagraph otherIndent("text", 1, 1);
    OvMarkupParagraph otherText("other", 1, 0);
    OvMarkupParagraph otherStyle(base);
    otherStyle.set_italics(true);
    OvMarkupParagraph moreRuns(base);
    moreRuns.add_element(new OvMarkupTextElement("more"));
    for (const OvMarkupParagraph* other :
         {&otherLevel, &otherIndent, &otherText, &otherStyle, &moreRuns})
        EXPECT_FALSE(*other == base);

    OvMarkupParagraph assigned;
    // Both paragraphs are unstyled, so this shows that the level and both runs arrive, but says
    // nothing about style.
    assigned = moreRuns;
    EXPECT_TRUE(assigned == moreRuns);
    EXPECT_EQ(2, assigned.get_element_count());
}

TEST_F(MarkupPage, TextElementsCompareStyleTextAndFlag)
{
    OvMarkupTextElement run("a", true);
    OvMarkupTextElement copy(run);
    EXPECT_TRUE(copy == run);
    copy.set_preformatted(false);
    EXPECT_FALSE(copy == run);
    // Restores the flag, so that the link set next is the only difference left.
    copy = run;
    copy.set_link("#x");
    EXPECT_FALSE(copy == run);
    // The link is cleared together with the text, even though the base style is not asked for.
    copy.reset(false);
    EXPECT_EQ("", copy.get_text());
    EXPECT_FALSE(copy.get_preformatted());
    EXPECT_EQ("", copy.get_link());

    // A plain element with the same style is not the same element.
    const OvMarkupElement plain(false);
    // Built without a base style, yet equal in style to the run below, because the fresh settings'
    // base style is empty.
    OvMarkupTextElement empty;
    // This picks the base class operator, which looks at style alone. equals also compares the
    // class, and has to say no whichever side it is called on.
    EXPECT_TRUE(plain == empty);
    EXPECT_FALSE(empty.equals(plain));
    EXPECT_FALSE(plain.equals(empty));
}

TEST_F(MarkupPage, PrintIndentsChildrenAndTheElementPart)
{
    OvMarkupParagraph paragraph("Hi", 2, 0);
    paragraph.set_bold(true);
    // Runs are printed one level below the paragraph and before its own style part. Printing
    // starts at level 1, hence the four leading spaces, and an indent level of 0 gets no line.
    const std::string expected = "    OvMarkupParagraph Object:\n"
                                 "     Header Level = 2\n"
                                 "        OvMarkupTextElement Object:\n"
                                 "         text         = Hi\n"
                                 "         preformatted = 0\n"
                                 "            OvMarkupElement Object:\n"
                                 "             Foreground = \n"
                                 "             Background = \n"
                                 "             Bold       = 0\n"
                                 "             Italics    = 0\n"
                                 "        OvMarkupElement Object:\n"
                                 "         Foreground = \n"
                                 "         Background = \n"
                                 "         Bold       = 1\n"
                                 "         Italics    = 0\n";
    EXPECT_EQ(expected, ov_printed(paragraph, 1));

    OvMarkupPage page(false);
    page.set_title("T");
    // The older print form stops indenting at 100 levels.
    const std::string deepest(400, ' ');
    // Level 150 would take 600 spaces at four each; the limit of 100 levels leaves 400. Only the
    // page's own two lines are compared.
    const std::string start = deepest + "OvMarkupPage Object:\n" + deepest + " Title  T\n";
    EXPECT_EQ(start, ov_printed(page, 150).substr(0, start.size()));
}

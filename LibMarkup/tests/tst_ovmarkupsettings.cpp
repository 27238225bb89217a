/*
 * Checks the registry of named base and page styles: how styles are added and selected, and what
 * new elements and reset pages take from the current ones. The tests work on the singleton that
 * the fixture has just replaced, so each begins with one unstyled default of either kind and can
 * change the registry without affecting the next. Selecting matters as much as adding, since an
 * added style has no effect until it is selected by name.
 */
#include "overrfunctions.h"
#include "ovmarkuppage.h"
#include "ovmarkupparagraph.h"
#include "ovmarkupsettings.h"
#include "ovmarkuptextelement.h"
#include "ovtestmarkup.h"

#include <string>

using namespace Orvalin;

namespace {

class MarkupSettings : public OvMarkupFixture
{
protected:
    // Looked up on every call because SetUp installs a new instance after the fixture is
    // constructed; a pointer stored in the constructor would refer to the replaced one.
    OvMarkupSettings* settings() { return OvMarkupSettings::instance(); }

    // A bold style in the colour, as a registry holds it.
    static OvMarkupElement* bold_in(const std::string& colour)
    {
        // Does not start from the current base style, so the colour and bold set here are all the
        // styling it has.
        auto* style = new OvMarkupElement(false);
        style->set_foreground(colour);
        style->set_bold(true);
        return style;
    }
};

} // namespace

TEST_F(MarkupSettings, FreshRegistryStartsUnstyled)
{
    EXPECT_EQ(1, settings()->get_base_style_count());
    EXPECT_EQ(1, settings()->get_page_style_count());
    EXPECT_EQ(0, settings()->select_base_style("SystemDefault"));
    EXPECT_EQ(0, settings()->select_page_style("SystemDefault"));
    const OvMarkupTextElement run("text");
    EXPECT_EQ("", run.get_foreground());
    EXPECT_EQ("", run.get_background());
    EXPECT_FALSE(run.get_bold());
    EXPECT_FALSE(run.get_italics());
    EXPECT_EQ("", run.get_link());
    EXPECT_EQ("", settings()->get_page_style()->get_title());
    EXPECT_EQ(0, settings()->get_page_style()->get_element_count());
}

TEST_F(MarkupSettings, NewElementsTakeTheCurrentBaseStyle)
{
    EXPECT_EQ(OvErrC_ok, settings()->add_base_style(bold_in("#FF0000"), "Alert"));
    // The result is a status and not a position: 0 means found, though this style is the second in
    // the list.
    EXPECT_EQ(0, settings()->select_base_style("Alert"));
    const OvMarkupParagraph paragraph("Warning", 0, 0);
    EXPECT_EQ("#FF0000", paragraph.get_foreground());
    EXPECT_TRUE(paragraph.get_bold());
    // The run that the constructor creates takes the current base style as well, not just the
    // paragraph around it.
    EXPECT_EQ("#FF0000", paragraph.get_element(0)->get_foreground());
    EXPECT_EQ("", OvMarkupElement(false).get_foreground()); // asked for no base style

    // A failed select does not leave Alert in place. The first style becomes current, which is why
    // the next run is plain.
    EXPECT_EQ(kOvMarkupStyleNotFound, settings()->select_base_style("Never added"));
    EXPECT_EQ("", OvMarkupTextElement("plain").get_foreground());
}

TEST_F(MarkupSettings, ANameAddedAgainLeadsToTheNewStyle)
{
    settings()->add_base_style(bold_in("#00FF00"), "SystemDefault");
    // The earlier style of that name is kept in the list; only the name now leads to the new one.
    EXPECT_EQ(2, settings()->get_base_style_count());
    EXPECT_EQ("", settings()->get_base_style()->get_foreground()); // not yet selected
    EXPECT_EQ(0, settings()->select_base_style("SystemDefault"));
    EXPECT_EQ("#00FF00", settings()->get_base_style()->get_foreground());
    // A failed select falls back to the first style, the original default.
    EXPECT_EQ(kOvMarkupStyleNotFound, settings()->select_base_style("Missing"));
    EXPECT_EQ("", settings()->get_base_style()->get_foreground());
}

TEST_F(MarkupSettings, PageResetWithThePageStyleTakesItsContent)
{
    auto* letterhead = new OvMarkupPage(false);
    letterhead->set_title("Orvalin Finance");
    letterhead->add_element(new OvMarkupParagraph("Statement", 1, 0));
    settings()->add_page_style(letterhead, "Letterhead");
    EXPECT_EQ(0, settings()->select_page_style("Letterhead"));

    OvMarkupPage page;
    page.add_text("old");
    // The first argument asks for the page style: the old line is dropped and the letterhead's
    // title and heading take its place.
    page.reset(true, true);
    EXPECT_EQ("Orvalin Finance", page.get_title());
    ASSERT_EQ(1, page.get_element_count());
    // The page gets its own copy of the heading, so the registered style is not shared with it.
    EXPECT_NE(letterhead->get_element(0), page.get_element(0));
    auto* heading = dynamic_cast<OvMarkupParagraph*>(page.get_element(0));
    ASSERT_NE(nullptr, heading);
    EXPECT_EQ(1, heading->get_header_level());
    EXPECT_EQ("Statement", dynamic_cast<OvMarkupTextElement*>(heading->get_element(0))->get_text());

    // Without the page style the page ends up empty, although Letterhead is still selected.
    page.reset(false, true);
    EXPECT_EQ("", page.get_title());
    EXPECT_EQ(0, page.get_element_count());
}

TEST_F(MarkupSettings, CopiesCompareEqualAndStartAtTheFirstStyles)
{
    settings()->add_base_style(bold_in("#0000FF"), "Blue");
    settings()->select_base_style("Blue");
    OvMarkupSettings copy(*settings());
    // Equality leaves the selection out: the original has Blue selected, while the copy is back at
    // its first style.
    EXPECT_TRUE(copy == *settings());
    EXPECT_EQ(2, copy.get_base_style_count());
    EXPECT_EQ("", copy.get_base_style()->get_foreground());
    // The names are copied along with the styles, so Blue can be selected in the copy too.
    EXPECT_EQ(0, copy.select_base_style("Blue"));
    EXPECT_EQ("#0000FF", copy.get_base_style()->get_foreground());

    copy.add_base_style(bold_in("#0000FF"), "Another");
    EXPECT_FALSE(copy == *settings());
    // Drops both added styles and leaves a single default.
    copy.reset();
    EXPECT_EQ(1, copy.get_base_style_count());
}

TEST_F(MarkupSettings, NullStyleIsRefused)
{
    return_on_all();
    EXPECT_TRUE(ov_err_is_error(settings()->add_base_style(nullptr, "None")));
    EXPECT_EQ(OvErrC_NullPointer, m_error->get_code());
    EXPECT_TRUE(ov_err_is_error(settings()->add_page_style(nullptr, "None")));
    // A refused style must not leave an entry behind, so both counts stay at the one default.
    EXPECT_EQ(1, settings()->get_base_style_count());
    EXPECT_EQ(1, settings()->get_page_style_count());
}

TEST_F(MarkupSettings, PrintListsStylesAndCurrentOnes)
{
    const std::string text = ov_printed(*settings(), 0);
    const std::string element = "    OvMarkupElement Object:\n"
                                "     Foreground = \n"
                                "     Background = \n"
                                "     Bold       = 0\n"
                                "     Italics    = 0\n";
    const std::string page = "    OvMarkupPage Object:\n"
                             "     Title  \n"
                             "        OvMarkupElement Object:\n"
                             "         Foreground = \n"
                             "         Background = \n"
                             "         Bold       = 0\n"
                             "         Italics    = 0\n";
    // Styles are listed under their index, followed by the current one in full. In a fresh
    // registry these are the same style, so each block appears twice.
    EXPECT_EQ("OvMarkupSettings Object:\n Base 0\n" + element + " Current Base\n" + element +
                  " Page 0\n" + page + " Current Page\n" + page,
              text);
}

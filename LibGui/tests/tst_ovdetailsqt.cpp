/*
 * Builds the details dialog with short texts and checks its buttons, the answer of exec(), how it
 * shows plain text and markup, the geometry it stores on closing, its dump and its copy. The tests
 * reach the inner widgets by object name, so they depend on the names the dialog gives its
 * children. A test that runs exec() has to queue the answer first, because the call blocks until
 * the dialog closes. The last test stands apart: it loads the window icon from the resources.
 */
#include "ovdetailsqt.h"
#include "ovresourcesqt.h"
#include "ovtestdialogdriver.h"
#include "ovteststore.h"
#include "textutils.h"

#include <QDialogButtonBox>
#include <QPixmap>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <sstream>

using namespace Orvalin;

namespace {

using DetailsDialog = OvSettingsFixture;

QDialogButtonBox* buttons_of(QDialog& dialog)
{
    // Yields null when no child has both this type and this name.
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
}

QTextBrowser* text_of(QDialog& dialog)
{
    return dialog.findChild<QTextBrowser*>(QStringLiteral("textField"));
}

} // namespace

TEST_F(DetailsDialog, OffersOkAndCancelOnlyWhenAsked)
{
    struct Case {
        bool withCancel;
        QDialogButtonBox::StandardButtons buttons;
    };
    const Case kCases[] = {{false, QDialogButtonBox::Ok},
                           {true, QDialogButtonBox::Ok | QDialogButtonBox::Cancel}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.withCancel);
        OvDetailsQt details("Credits", "text", c.withCancel);
        ASSERT_NE(nullptr, buttons_of(details));
        EXPECT_EQ(c.buttons, buttons_of(details)->standardButtons());
        EXPECT_EQ(QStringLiteral("Credits"), details.windowTitle());
    }
}

TEST_F(DetailsDialog, ExecAnswersByTheButtonPressed)
{
    struct Case {
        const char* press;
        int answer;
    };
    const Case kCases[] = {{"OK", 1}, {"Cancel", 0}, {OvTestDialogDriver::kEscape, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.press);
        OvDetailsQt details("Look", "text", true);
        OvTestDialogDriver driver;
        // The title has to equal the one given to the constructor above.
        driver.arm(QStringLiteral("Look"), {QLatin1String(c.press)});
        EXPECT_EQ(c.answer, details.exec());
    }
}

TEST_F(DetailsDialog, PlainTextKeepsItsLineBreaksAndSpacesAndMarkupIsFormatted)
{
    // Read as HTML, the indents and the double blank would shrink to one blank each and "<co>"
    // would vanish as a tag.
    const std::string plain = "Written by\n    A. Writer\n    B.  Writer & <co>";
    OvDetailsQt shown("Credits", plain, false);
    EXPECT_EQ(ov_to_qstring(plain), text_of(shown)->toPlainText());

    // toPlainText() drops tags only if they were parsed, so the missing "<b>" shows that the text
    // was taken as markup.
    OvDetailsQt rich("Credits", "<b>Bold</b> words", false);
    EXPECT_EQ(QStringLiteral("Bold words"), text_of(rich)->toPlainText());
}

TEST_F(DetailsDialog, StoresItsGeometryUnderItsClassName)
{
    OvDetailsQt details("Look", "text", false);
    EXPECT_EQ(QSize(543, 610), details.size());
    // Declared after the dialog and so destroyed first, which drops a timer still pending before
    // its reference dangles.
    QObject scope;
    QTimer::singleShot(0, &scope, [&details] { details.close(); });
    EXPECT_EQ(0, details.exec());
    EXPECT_EQ("543", get("OvDetailsQt.width"));
    EXPECT_EQ("610", get("OvDetailsQt.height"));
}

TEST(DetailsDialogDump, ShowsTheBaseClassOneLevelDeeper)
{
    OvDetailsQt details("t", "x", false);
    std::ostringstream out;
    out << details;
    EXPECT_EQ("OvDetailsQt\n Base Class\n    OvDialogQt\n", out.str());
    OvDetailsQt copy(details);
    EXPECT_TRUE(copy == details);
    // The copy equals its source although neither title nor text came along, so equality does not
    // cover them.
    EXPECT_EQ(QString(), copy.windowTitle());
    EXPECT_EQ(QString(), text_of(copy)->toPlainText());
}

TEST(GuiIcons, WindowIconLoadsFromItsResourcePath)
{
    ov_init_gui_resources();
    // A repeated call must leave the icon loadable.
    ov_init_gui_resources();
    const QPixmap icon{QLatin1String(kOvWindowIcon)};
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(QSize(64, 64), icon.size());
}

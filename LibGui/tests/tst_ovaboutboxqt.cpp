/*
 * Checks the about dialog against an application object invented for each test. The fixture builds
 * that object from fixed texts plus a few that vary, and the dialog, which is given no arguments,
 * takes its texts from there; each test therefore calls make_app before it constructs a box.
 * Widgets are looked up by object name. Tests that open a modal dialog queue its answer
 * beforehand, as the call that opens it returns once the dialog has closed.
 */
#include "ovaboutboxqt.h"
#include "ovapplication.h"
#include "ovresourcesqt.h"
#include "ovtestdialogdriver.h"
#include "ovtestlinkcatcher.h"
#include "ovteststore.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>

using namespace Orvalin;

namespace {

// The line break, the indents and the double space let the credits test notice any change to the
// white space.
const char* const kAuthors = "Written by\n    A. Writer\n    B.  Writer <b@inv.example>";
// The plus sign here, and the question mark and equals sign in the web address, would show up
// changed if the box escaped the addresses.
const char* const kEmail = "ask+books@inv.example";
const char* const kWeb = "https://inv.example/books?from=about";

// The texts that differ between tests; make_app fixes the others.
struct Identity {
    const char* logo;
    const char* email;
    const char* web;
    const char* attribution;
};

// An invented application; its object is the singleton while the test runs.
class AboutBox : public OvSettingsFixture
{
protected:
    void make_app(const Identity& identity)
    {
        // Assigning alone would construct the new object while the old one still lives, and the
        // application object is a singleton, so the old one goes first.
        m_app.reset();
        m_app = std::make_unique<OvApplication>(
            0, nullptr, "Inventory", "Invented Books", "inv", "2.5", "t-7-42", "3 Mar 2026",
            "Keeps invented books.", "Invented Works", "Copyright (c) 2026 Invented Works",
            kAuthors, identity.logo, identity.email, identity.web, "https://inv.example/full");
        m_app->set_attribution(identity.attribution);
    }
    void TearDown() override
    {
        // The application object takes the parameter and error singletons with it.
        m_app.reset();
        OvSettingsFixture::TearDown();
    }

    // A widget of that name but of another type counts as missing and fails the test.
    template <class W> static W* child(QDialog& dialog, const char* name)
    {
        W* found = dialog.findChild<W*>(QLatin1String(name));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    static QString text(QDialog& dialog, const char* name)
    {
        return child<QLabel>(dialog, name)->text();
    }
    static bool shown(QDialog& dialog, const char* name)
    {
        // The tests read this without showing the dialog, when isVisible would be false for every
        // child; isHidden tells whether the widget itself was hidden.
        return !child<QWidget>(dialog, name)->isHidden();
    }

    std::unique_ptr<OvApplication> m_app;
};

const Identity kFull = {kOvWindowIcon, kEmail, kWeb, "Icons drawn by the project."};
const Identity kBare = {"", "", "", ""};

} // namespace

TEST_F(AboutBox, ShowsTheApplicationsTexts)
{
    make_app(kFull);
    OvAboutBoxQt about;
    // The window title uses the short name "Inventory", while the program label joins the longer
    // "Invented Books" with the version "2.5".
    EXPECT_EQ(QStringLiteral("About Inventory"), about.windowTitle());
    EXPECT_EQ(QStringLiteral("Invented Books 2.5"), text(about, "programLabel"));
    EXPECT_EQ(QStringLiteral("t-7-42"), text(about, "tagLabel"));
    EXPECT_EQ(QStringLiteral("3 Mar 2026"), text(about, "dateLabel"));
    EXPECT_EQ(QStringLiteral("Keeps invented books."), text(about, "descriptionLabel"));
    EXPECT_EQ(QStringLiteral("Copyright (c) 2026 Invented Works"), text(about, "copyrightLabel"));
    EXPECT_EQ(QStringLiteral("Build Tag"), text(about, "label_3"));
    EXPECT_EQ(QStringLiteral("Build Date"), text(about, "label_4"));
    EXPECT_EQ(QSize(64, 64), child<QLabel>(about, "imageArea")->pixmap(Qt::ReturnByValue).size());
    EXPECT_FALSE(about.windowIcon().isNull());
    auto* attribution = child<QTextBrowser>(about, "attributionLabel");
    EXPECT_FALSE(attribution->isHidden());
    EXPECT_EQ(QStringLiteral("Icons drawn by the project."), attribution->toPlainText());
    EXPECT_GE(attribution->minimumHeight(), 100);
    for (const char* button : {"creditsButton", "emailButton", "webButton", "closeButton"})
        EXPECT_TRUE(shown(about, button)) << button;
    EXPECT_TRUE(child<QPushButton>(about, "closeButton")->isDefault());
    EXPECT_EQ(80, child<QPushButton>(about, "emailButton")->maximumWidth());
}

TEST_F(AboutBox, EmptyTextsRemoveTheirWidgets)
{
    make_app(kBare);
    OvAboutBoxQt about;
    EXPECT_FALSE(shown(about, "imageArea"));
    EXPECT_FALSE(shown(about, "attributionLabel"));
    EXPECT_EQ(10, child<QWidget>(about, "attributionLabel")->maximumHeight());
    EXPECT_FALSE(shown(about, "emailButton"));
    EXPECT_FALSE(shown(about, "webButton"));
    // The credits button stays because make_app passes the authors for every identity, the bare
    // one included.
    EXPECT_TRUE(shown(about, "creditsButton"));
    EXPECT_TRUE(shown(about, "closeButton"));
    // The form's own icon stays.
    EXPECT_FALSE(about.windowIcon().isNull());
}

TEST_F(AboutBox, EmailAndWebOpenTheStoredAddressesUnescaped)
{
    make_app(kFull);
    OvTestLinkCatcher catcher(true);
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "take");
    OvAboutBoxQt about;
    child<QPushButton>(about, "emailButton")->click();
    child<QPushButton>(about, "webButton")->click();
    // The handler is global and points to the local catcher, so it is removed before the assertion
    // below can leave the test.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(2, catcher.links().size());
    // The box adds the subject itself; it is not part of the stored address.
    EXPECT_EQ(QStringLiteral("mailto:ask+books@inv.example?subject=Query"),
              catcher.links()[0].toString());
    EXPECT_EQ(QLatin1String(kWeb), catcher.links()[1].toString());
}

TEST_F(AboutBox, CreditsShowTheAuthorsInADetailsDialogWithOkOnly)
{
    make_app(kFull);
    OvAboutBoxQt about;
    QString title;
    QString authors;
    QDialogButtonBox::StandardButtons offered;
    // Declared after the strings that the callback writes to, so it is destroyed before them and
    // cancels a callback still pending.
    QObject scope;
    // Queued before the click, it runs inside the event loop of the credits dialog.
    QTimer::singleShot(0, &scope, [&] {
        auto* credits = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, credits);
        title = credits->windowTitle();
        authors = child<QTextBrowser>(*credits, "textField")->toPlainText();
        auto* box = child<QDialogButtonBox>(*credits, "buttonBox");
        offered = box->standardButtons();
        box->button(QDialogButtonBox::Ok)->click();
    });
    child<QPushButton>(about, "creditsButton")->click();
    EXPECT_EQ(QStringLiteral("Credits"), title);
    EXPECT_EQ(QLatin1String(kAuthors), authors);
    EXPECT_EQ(QDialogButtonBox::Ok, offered);
}

TEST_F(AboutBox, ClosingStoresTheGeometryUnderItsClassName)
{
    make_app(kBare);
    // Not a button but a marker for the pass that calls close() directly, without the driver.
    const char* const kFrame = "<frame>";
    for (const char* how : {"Close", OvTestDialogDriver::kEscape, kFrame}) {
        SCOPED_TRACE(how);
        // Cleared in each pass, so that a width of 620 found afterwards was stored by this pass
        // and not by the one before.
        ASSERT_EQ(OvErrC_ok, set("OvAboutBoxQt.width", ""));
        OvAboutBoxQt about;
        about.resize(620, 410);
        QObject scope;
        std::optional<OvTestDialogDriver> driver;
        if (std::string(how) == kFrame) {
            QTimer::singleShot(0, &scope, [&about] { about.close(); });
        } else {
            driver.emplace();
            driver->arm(QStringLiteral("About Inventory"), {QLatin1String(how)});
        }
        // All three ways of closing end in 0, which is QDialog::Rejected.
        EXPECT_EQ(0, about.exec());
        EXPECT_EQ("620", get("OvAboutBoxQt.width"));
    }
}

TEST_F(AboutBox, DumpShowsTheBaseClass)
{
    make_app(kBare);
    OvAboutBoxQt about;
    std::ostringstream out;
    about.dump(out, 1);
    // Level 1 indents the class name by four spaces, the heading by one more, and the base class,
    // a level deeper, by eight.
    EXPECT_EQ("    OvAboutBoxQt\n     Base Class\n        OvDialogQt\n", out.str());
    OvAboutBoxQt copy(about);
    EXPECT_TRUE(copy == about);
    EXPECT_EQ(about.windowTitle(), copy.windowTitle());
}

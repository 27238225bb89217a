/*
 * Shows error records in the message box and checks its title, its short and long form, the
 * details view and the mailed report, then the handler that opens the box from the event loop.
 * Each test builds a record, arms the dialog driver with a title and the presses to make, calls
 * the blocking function and reads what the driver saw. Boxes that follow one another need one
 * arm() each, in the order they open. The fixture provides an application object whose name,
 * version and tag reappear in the report.
 */
#include "ovapplication.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overrhandlerqt.h"
#include "overror.h"
#include "ovtestdialogdriver.h"
#include "ovtestenv.h"
#include "ovtesterror.h"
#include "ovtestlinkcatcher.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrlQuery>

#include <sstream>

using namespace Orvalin;

namespace {

const QString kOk = QStringLiteral("OK");
const QString kDetails = QStringLiteral("Details");
const QString kEmail = QStringLiteral("Email Report");
const QString kEscape = QLatin1String(OvTestDialogDriver::kEscape);

// Fills the user's text and the technical text separately, because the box picks its form by
// comparing them and the report prints them in different sections.
OvErrDetails make_error(int severity, const std::string& userText, const std::string& technical)
{
    OvErrDetails details;
    details.set_code(OvErrC_InvalidValue);
    details.set_severity_level(severity);
    details.set_details(userText, OvErrAspect_Message);
    details.set_details(technical, OvErrAspect_Details);
    // Two places in one string, as a traced error has; the details view and the report both repeat
    // it unchanged.
    details.set_location("a.cpp:10, b.cpp:20");
    return details;
}

// The finance application's identity, for the report's texts.
class ErrorDialogTest : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the application lives entirely
        // within it.
        OvErrorFixture::SetUp();
        // The name, version, tag and bug address come back in the mail test, for example as the
        // subject "OrvalinFinance-1.0 Error Report".
        m_app = std::make_unique<OvApplication>(
            0, nullptr, "OrvalinFinance", "Orvalin Finance", "ovf", "1.0", "b-42", "1 Jan 2026",
            "Personal finance.", "Orvalin Works", "(c) 2026", "A. Writer", "",
            "bugs@orvalin.example", "orvalin.example", "https://orvalin.example");
    }
    void TearDown() override
    {
        m_app.reset();
        OvErrorFixture::TearDown();
    }

    // Constructed with the fixture, so it exists before SetUp() builds the application and is
    // destroyed after it.
    OvTestHome m_home;
    std::unique_ptr<OvApplication> m_app;
};

} // namespace

TEST_F(ErrorDialogTest, ChoosesTitleAndForm)
{
    struct Case {
        int severity;
        const char* userText;
        const char* technical;
        const char* title;
        bool longForm;
    };
    // The short form appears for severity 1 whatever the texts, and for equal texts: at severity 2
    // "Same." twice is short, while "Internal program error." with "No such file." is long.
    // Severity 0 is titled like a warning but keeps the long form.
    const Case kCases[] = {
        {1, "Bad date.", "Bad date.", "Warning", false},
        {1, "Internal program error.", "Bad date.", "Warning", false},
        {2, "Internal program error.", "No such file.", "Warning", true},
        {2, "Same.", "Same.", "Warning", false},
        {3, "Internal program error.", "Broken.", "Error", true},
        {4, "Internal program error.", "Broken.", "Fatal Error", true},
        {0, "Internal program error.", "Odd.", "Warning", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.severity);
        SCOPED_TRACE(c.technical);
        OvErrDetails details = make_error(c.severity, c.userText, c.technical);
        OvTestDialogDriver driver;
        // Escape does nothing in the long form, and closes the short one like OK.
        driver.arm(QLatin1String(c.title),
                   c.longForm ? QStringList{kEscape, kOk} : QStringList{kEscape});
        EXPECT_EQ(OvErrHandlerQt::show_error_dialog(&details), OvErrC_ok);
        ASSERT_EQ(driver.seen().size(), 1u);
        EXPECT_EQ(driver.seen()[0].text, QLatin1String(c.userText));
        // The first press is Escape in both forms, so this entry is true exactly when the box
        // survived it.
        EXPECT_EQ(driver.seen()[0].openAfter.front(), c.longForm);
    }
}

TEST_F(ErrorDialogTest, NullRecordShowsNothing)
{
    OvTestDialogDriver driver;
    // Nothing is armed, because a null record must return at once without opening a box.
    EXPECT_EQ(OvErrHandlerQt::show_error_dialog(nullptr), OvErrC_ok);
    EXPECT_TRUE(driver.seen().empty());
}

TEST_F(ErrorDialogTest, DetailsShowsTextsAndTraceAsPlainText)
{
    // Markup in the technical text has to appear letter by letter in the second box, tags and
    // ampersand included.
    OvErrDetails details = make_error(2, "Internal program error.", "Bad <b>line</b> & more");
    OvTestDialogDriver driver;
    // Details closes the first box and opens a second one of the same title, hence two arms.
    driver.arm(QStringLiteral("Warning"), {kDetails});
    driver.arm(QStringLiteral("Warning"), {kOk});
    OvErrHandlerQt::show_error_dialog(&details);
    ASSERT_EQ(driver.seen().size(), 2u);
    EXPECT_EQ(driver.seen()[1].text, QStringLiteral("Internal program error.\n\nDetails: Bad "
                                                    "<b>line</b> & more\n\nLocation: a.cpp:10, "
                                                    "b.cpp:20"));
    // The list includes hidden windows, so a box that was closed but never deleted would be found
    // too.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(widget), nullptr) << "a box left behind";
}

TEST_F(ErrorDialogTest, EmailReportHandsTheReportToTheMailClient)
{
    OvTestLinkCatcher catcher(true);
    // "&", "#" and the line break all have a meaning in a link: left unescaped, "&" would start a
    // new query item and "#" would cut off the rest.
    OvErrDetails details =
        make_error(3, "Internal program error.", "Cannot read a&b.ovf\n#2: line & more");
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Error"), {kEmail});
    OvErrHandlerQt::show_error_dialog(&details);
    ASSERT_EQ(catcher.links().size(), 1);
    const QUrl& link = catcher.links().front();
    EXPECT_EQ(link.path(), QStringLiteral("bugs@orvalin.example"));
    const QUrlQuery query(link);
    // Exactly two items, subject and body, prove that the "&" in the text did not split off a
    // third.
    EXPECT_EQ(query.queryItems().size(), 2);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
              QStringLiteral("OrvalinFinance-1.0 Error Report"));
    // The user's text stands under the reported details and the technical text under the system
    // details, each followed by a line break.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("Tag b-42\n"
                             "-- Reported Details\n"
                             "Internal program error.\n"
                             "-- System Details\n"
                             "Cannot read a&b.ovf\n#2: line & more\n"
                             "-- Location\n"
                             "a.cpp:10, b.cpp:20\n"));
}

TEST_F(ErrorDialogTest, RefusedLinkIsShownAndLeavesTheReportedErrorCurrent)
{
    return_on_all();
    // With false the link is refused, which leads to the second box armed below.
    OvTestLinkCatcher catcher(false);
    ov_err_warning(OvErrC_FileRead, OV_HERE, "Cannot read the file.");
    // Kept for the comparison at the end: the failure to open the mail client must neither replace
    // the current error nor raise the count above one.
    const int reported = m_error->get_value();
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Warning"), {kEmail});
    driver.arm(QStringLiteral("Warning"), {kOk});
    OvErrHandlerQt::show_error_dialog(m_error->get_error());
    ASSERT_EQ(driver.seen().size(), 2u);
    EXPECT_EQ(driver.seen()[1].text, QStringLiteral("Could not open the mail client."));
    EXPECT_EQ(m_error->get_value(), reported);
    EXPECT_EQ(m_error->get_error_count(), 1);
}

TEST_F(ErrorDialogTest, HandleEndsTheEventLoopForErrorsOnly)
{
    struct Case {
        int severity;
        bool ends;
    };
    const Case kCases[] = {{2, false}, {3, true}, {4, true}};
    // Exit code that tells a loop still running after handle() from one the handler ended with the
    // error's own value.
    constexpr int kStillRunning = 77;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.severity);
        OvErrHandlerQt handler;
        OvErrDetails details = make_error(c.severity, "Internal program error.", "Broken.");
        OvTestDialogDriver driver;
        driver.arm(QString(c.severity == 2   ? "Warning"
                           : c.severity == 3 ? "Error"
                                             : "Fatal Error"),
                   {kOk});
        int answer = 0;
        // Owns the timers, so none outlives its case.
        QObject scope;
        // handle() has to be called from inside the loop, because a request to exit made before
        // exec() starts has no effect.
        QTimer::singleShot(0, &scope, [&] {
            answer = handler.handle(details);
            // Runs only when the handler left the loop running.
            QTimer::singleShot(0, &scope, [] { QCoreApplication::exit(kStillRunning); });
        });
        // For severity 2 this is 77, set by the inner timer; for 3 and 4 it is the record's value.
        const int rc = QCoreApplication::exec();
        EXPECT_EQ(answer, details.get_value());
        EXPECT_EQ(rc, c.ends ? details.get_value() : kStillRunning);
    }
}

TEST_F(ErrorDialogTest, RunsOnlyInTheDelayedPassAndIsDeletedByTheService)
{
    OvErrHandlerQt handler;
    EXPECT_TRUE(handler.get_enabled());
    EXPECT_FALSE(handler.get_trigger_immediate());
    EXPECT_TRUE(handler.get_trigger_delayed());
    EXPECT_TRUE(handler.get_manage_deletion());
    EXPECT_TRUE(OvErrHandlerQt(handler) == handler);
    std::ostringstream out;
    out << handler;
    // Only the start is compared, which leaves the base class free to change the rest of its dump.
    EXPECT_EQ(out.str().rfind("OvErrHandlerQt\n Base Class\n", 0), 0u);
}

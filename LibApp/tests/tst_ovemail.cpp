/*
 * Sends mail through the two routes of OvEmail and checks what arrives at the far end. The mailto
 * link is caught by OvTestLinkCatcher and taken apart again with QUrl, while the sendmail route
 * runs a shell script that FakeSendmail puts in front of PATH. The script leaves its arguments and
 * input in a temporary directory, from which the tests read them back. Failures are examined
 * through m_error, once return_on_all() has made them come back as return codes.
 */
#include "ovemail.h"
#include "overrfunctions.h"
#include "overror.h"
#include "ovtestenv.h"
#include "ovtesterror.h"
#include "ovtestlinkcatcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <string>

using namespace Orvalin;

namespace {

// A stand-in "sendmail" first on the search path: it records its arguments, one a line, and
// its standard input, and exits with the status it is given.
class FakeSendmail
{
public:
    explicit FakeSendmail(int status)
        : m_path("PATH", (m_dir.path().toStdString() + ":" + std::getenv("PATH")).c_str())
    {
        QFile script(m_dir.filePath(QStringLiteral("sendmail")));
        script.open(QIODevice::WriteOnly);
        // QString::arg only fills a percent sign followed by digits, so the shell's %s survives
        // while %1 becomes the directory and %2 the exit status. Printing a newline after each
        // argument lets an empty argument show as an empty line.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                                    "\"%1/args\"\ncat > \"%1/input\"\nexit %2\n")
                         .arg(m_dir.path())
                         .arg(status)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    std::string read(const char* name) const
    {
        QFile file(m_dir.filePath(QLatin1String(name)));
        // A file that was never written reads as marker text, which tells a script that did not
        // run from one that recorded nothing.
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll().toStdString();
    }

private:
    // Has to stay above m_path, because members are built in the order of declaration and the
    // initializer of m_path needs this directory's path.
    QTemporaryDir m_dir;
    OvTestEnv m_path;
};

class EmailTest : public OvErrorFixture
{
};

} // namespace

TEST_F(EmailTest, MailtoKeepsSeparatorsInsideSubjectAndBody)
{
    OvTestLinkCatcher catcher(true);
    // Unencoded, the & would start a further query item and the # a fragment, hence the checks
    // below for exactly two items and no fragment.
    const std::string body = "a & b=c\n#line 2?x";
    ASSERT_EQ(OvEmail::send("Tom & Jerry #1", "bugs@example.org", body, "", true), OvErrC_ok);
    ASSERT_EQ(catcher.links().size(), 1);
    const QUrl& link = catcher.links().front();
    EXPECT_EQ(link.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(link.path(), QStringLiteral("bugs@example.org"));
    EXPECT_FALSE(link.hasFragment());
    const QUrlQuery query(link);
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("Subject"), QUrl::FullyDecoded),
              QStringLiteral("Tom & Jerry #1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QString::fromStdString(body));
}

TEST_F(EmailTest, MailtoReportsAClientThatDidNotOpen)
{
    return_on_all();
    OvTestLinkCatcher catcher(false);
    const int rc = OvEmail::send("s", "r@example.org", "b", "", true);
    EXPECT_TRUE(ov_err_is_error(rc));
    EXPECT_EQ(m_error->get_severity(), 1);
    EXPECT_EQ(m_error->get_details(OvErrAspect_Message), "Could not open the mail client.");
}

TEST_F(EmailTest, SendmailGetsHeadersEmptyLineAndBody)
{
    struct Case {
        const char* body;
        const char* headers;
    };
    // Only the body with the lower-case html tag gets the two MIME headers; the upper-case one is
    // sent without them. Empty headers still leave the blank line that parts the headers from the
    // body.
    const Case kCases[] = {
        {"plain\ntext", ""},
        {"x <html> y", "Mime-Version: 1.0\nContent-type: text/html; charset=\"iso-8859-1\"\n"},
        {"<HTML>", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        FakeSendmail agent(0);
        ASSERT_EQ(OvEmail::send("Hi", "to@example.org", c.body, "me@example.org", false),
                  OvErrC_ok);
        const std::string message = std::string("From: me@example.org\nTo: to@example.org\n") +
                                    "Subject: Hi\n" + c.headers + "\n" + c.body;
        EXPECT_EQ(agent.read("input"), message);
        EXPECT_EQ(agent.read("args"), "-t\n-f\nme@example.org\n");
        EXPECT_EQ(OvEmail::get_last_message(), message);
    }
}

TEST_F(EmailTest, SendmailEmptySenderIsAnArgumentOfItsOwn)
{
    FakeSendmail agent(0);
    ASSERT_EQ(OvEmail::send_sendmail("s", "to@example.org", "b", ""), OvErrC_ok);
    EXPECT_EQ(agent.read("args"), "-t\n-f\n\n");
}

TEST_F(EmailTest, SendmailFailureKeepsTheLastMessage)
{
    return_on_all();
    {
        FakeSendmail agent(0);
        ASSERT_EQ(OvEmail::send_sendmail("first", "to@example.org", "b", "me@x"), OvErrC_ok);
    }
    const std::string before = OvEmail::get_last_message();
    FakeSendmail agent(3);
    const int rc = OvEmail::send("second", "to@example.org", "b", "me@x", false);
    EXPECT_TRUE(ov_err_is_error(rc));
    EXPECT_EQ(m_error->get_severity(), 2);
    EXPECT_EQ(m_error->get_details(OvErrAspect_Details), "Could not run email agent.");
    EXPECT_EQ(OvEmail::get_last_message(), before);
}

TEST_F(EmailTest, SendmailRefusesHeadersThatWouldAddLinesOrOptions)
{
    struct Case {
        const char* subject;
        const char* recipient;
        const char* sender;
    };
    // A line break in a header field would begin a header of its own, such as a Bcc line, and
    // under -t sendmail takes recipients from the headers. A sender starting with a dash would be
    // read as an option.
    const Case kCases[] = {
        {"a\nBcc: x@y", "to@example.org", "me@x"}, {"a\rb", "to@example.org", "me@x"},
        {"s", "to@example.org\nCc: x@y", "me@x"},  {"s", "to@example.org", "me@x\nBcc: z"},
        {"s", "to@example.org", "-oQ/tmp"},
    };
    return_on_all();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.subject);
        FakeSendmail agent(0);
        const int rc = OvEmail::send_sendmail(c.subject, c.recipient, "b", c.sender);
        EXPECT_TRUE(ov_err_is_error(rc));
        EXPECT_EQ(m_error->get_code(), OvErrC_InvalidValue);
        EXPECT_EQ(m_error->get_severity(), 2);
        EXPECT_EQ(agent.read("args"), "<missing>");
    }
}

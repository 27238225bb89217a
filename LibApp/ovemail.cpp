#include "ovemail.h"

#include "overrfunctions.h"
#include "overror.h"
#include "textutils.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace Orvalin {

namespace {

// The transfer program gets this long to start, and again to take the message and end.
constexpr int kAgentTimeoutMs = 30000;

std::string s_lastMessage;

bool has_line_break(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

// The field's text as it must stand in a link: every separator of a URL encoded, so that an
// "&", a "#" or a line break stays inside the field.
QByteArray encoded_field(const std::string& text)
{
    return QUrl::toPercentEncoding(ov_to_qstring(text));
}

} // namespace

int OvEmail::send(const std::string& subject, const std::string& recipient, const std::string& body,
                  const std::string& sender, bool useMailClient)
{
    try {
        const int rc = useMailClient ? send_mailto(subject, recipient, body)
                                     : send_sendmail(subject, recipient, body, sender);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvEmail::send_mailto(const std::string& subject, const std::string& recipient,
                         const std::string& body)
{
    // The recipient is the application's own address and goes in as stored.
    const QByteArray link = "mailto:" + ov_to_qstring(recipient).toUtf8() +
                            "?Subject=" + encoded_field(subject) + "&body=" + encoded_field(body);
    if (!QDesktopServices::openUrl(QUrl::fromEncoded(link, QUrl::StrictMode)))
        return ov_err_message(OvErrC_ProcessStart, OV_HERE, "Could not open the mail client.");
    return OvErrC_ok;
}

int OvEmail::send_sendmail(const std::string& subject, const std::string& recipient,
                           const std::string& body, const std::string& sender)
{
    // A line break would start a header of its own; a leading "-" would make the sender an
    // option of the transfer program.
    if (has_line_break(sender) || has_line_break(recipient) || has_line_break(subject))
        return ov_err_warning(OvErrC_InvalidValue, OV_HERE,
                              "An e-mail header may not hold a line break.");
    if (!sender.empty() && sender[0] == '-')
        return ov_err_warning(OvErrC_InvalidValue, OV_HERE,
                              "An e-mail sender may not start with \"-\".");

    std::string message =
        "From: " + sender + "\n" + "To: " + recipient + "\n" + "Subject: " + subject + "\n";
    if (body.find("<html") != std::string::npos)
        message += "Mime-Version: 1.0\nContent-type: text/html; charset=\"iso-8859-1\"\n";
    message += "\n" + body;

    QProcess agent;
    agent.start(QStringLiteral("sendmail"),
                QStringList{QStringLiteral("-t"), QStringLiteral("-f"), ov_to_qstring(sender)},
                QIODevice::ReadWrite);
    if (!agent.waitForStarted(kAgentTimeoutMs))
        return ov_err_warning(OvErrC_InvalidValue, OV_HERE, "Could not run email agent.");
    agent.write(message.data(), static_cast<qint64>(message.size()));
    agent.closeWriteChannel();
    if (!agent.waitForFinished(kAgentTimeoutMs) || agent.exitStatus() != QProcess::NormalExit ||
        agent.exitCode() != 0)
        return ov_err_warning(OvErrC_InvalidValue, OV_HERE, "Could not run email agent.");
    s_lastMessage = message;
    return OvErrC_ok;
}

const std::string& OvEmail::get_last_message()
{
    return s_lastMessage;
}

} // namespace Orvalin

/*
 * Shows an error record in a message box and then, depending on severity, asks the Qt event loop
 * to end. The box blocks, so the exit is requested after the user has closed it. A record whose
 * technical text adds something gets a long form, whose buttons lead to a second box or to a
 * report by mail. The mail step works with the shared OvError stack, which is why the dialog holds
 * its own copy of the record.
 */
#include "overrhandlerqt.h"

#include "ovapplication.h"
#include "ovemail.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overror.h"
#include "textutils.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

#include <ostream>

namespace Orvalin {

namespace {

constexpr int kDumpIndentWidth = 4;

// Only errors and fatal errors have titles of their own; a message or any other severity is shown
// as a warning.
QString title_for(int severity)
{
    if (severity == OvErrSeverity_Error)
        return QStringLiteral("Error");
    if (severity == OvErrSeverity_Fatal)
        return QStringLiteral("Fatal Error");
    return QStringLiteral("Warning");
}

// The texts carry names and lines from files, which must not render as markup.
void show_warning_box(const QString& title, const std::string& text)
{
    QMessageBox box(QMessageBox::Warning, title, ov_to_qstring(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The body is plain text in a fixed order: tag, user text, technical text, location. The
// application object must already exist, since it supplies the tags and the address.
void send_report(const OvErrDetails& details)
{
    OvApplication* app = OvApplication::instance();
    const std::string subject = app->get_release_tag() + " Error Report";
    const std::string body = "Tag " + app->get_tag() + "\n" + "-- Reported Details\n" +
                             details.get_details(OvErrAspect_Message) + "\n-- System Details\n" +
                             details.get_details(OvErrAspect_Details) + "\n-- Location\n" +
                             details.get_location() + "\n";
    // The mail client's failure is shown on its own and taken off again, so the error this
    // dialog reports stays the current one.
    if (ov_err_is_error(OvEmail::send(subject, app->get_email(), body, "", true))) {
        OvError* error = OvError::instance();
        // The text is read before the pop, because afterwards the current error is the earlier one
        // again.
        show_warning_box(title_for(error->get_severity()), error->get_details(OvErrAspect_Message));
        error->pop_error();
    }
}

} // namespace

OvErrHandlerQt::OvErrHandlerQt() : OvErrHandler(false, true, true)
{
    reset(false);
}

OvErrHandlerQt::OvErrHandlerQt(const OvErrHandlerQt& other) : OvErrHandler(false, true, true)
{
    reset(false);
    // The base is built with the same flags as in the default constructor, and this assignment
    // then brings over what the base copies.
    operator=(other);
}

OvErrHandlerQt& OvErrHandlerQt::operator=(const OvErrHandlerQt& other)
{
    OvErrHandler::operator=(other);
    return *this;
}

OvErrHandlerQt::~OvErrHandlerQt() = default;

bool OvErrHandlerQt::operator==(const OvErrHandlerQt& other) const
{
    return OvErrHandler::operator==(other);
}

void OvErrHandlerQt::reset(bool resetBase)
{
    // The constructors pass false because the base has just been set up by its own constructor.
    if (resetBase)
        OvErrHandler::reset();
}

std::ostream& OvErrHandlerQt::dump(std::ostream& out, int indent) const
{
    const std::string pad(static_cast<size_t>(indent * kDumpIndentWidth), ' ');
    out << pad << "OvErrHandlerQt\n" << pad << " Base Class\n";
    OvErrHandler::dump(out, indent + 1);
    return out;
}

// The record's value is returned for every severity, but only an error or a fatal error also makes
// it the exit code.
int OvErrHandlerQt::handle(OvErrDetails& details)
{
    show_error_dialog(&details);
    const int severity = details.get_severity();
    // exit only makes a request: the loop stops once control returns to it, and its exec then
    // answers this value. After a warning or a message the program runs on.
    if (severity == OvErrSeverity_Error || severity == OvErrSeverity_Fatal)
        QCoreApplication::exit(details.get_value());
    return details.get_value();
}

// Answers OvErrC_ok on every path, so the caller learns neither which button was pressed nor
// whether the mail was sent.
int OvErrHandlerQt::show_error_dialog(OvErrDetails* details)
{
    if (!details)
        return OvErrC_ok;
    // A copy: the report may raise an error of its own, which changes the error stack.
    const OvErrDetails shown(*details);
    const int severity = shown.get_severity();
    const QString title = title_for(severity);
    const std::string& userText = shown.get_details(OvErrAspect_Message);
    const std::string& technical = shown.get_details(OvErrAspect_Details);
    // With equal texts, such as "Disk full" twice, a Details button would only repeat what is
    // shown. A plain message takes the short form even if its texts differ.
    if (userText == technical || severity == OvErrSeverity_Message) {
        show_warning_box(title, userText);
        return OvErrC_ok;
    }

    // NoButton leaves the button row empty for the three added below.
    QMessageBox box(QMessageBox::Warning, title, ov_to_qstring(userText), QMessageBox::NoButton,
                    nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.setTextFormat(Qt::PlainText);
    // All three accept: the long form has no escape button and ends only through one of them.
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    QPushButton* more = box.addButton(QStringLiteral("Details"), QMessageBox::AcceptRole);
    QPushButton* email = box.addButton(QStringLiteral("Email Report"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    email->setToolTip(QStringLiteral("Send the details of the error back to ") +
                      ov_to_qstring(OvApplication::instance()->get_company()) +
                      QStringLiteral("."));
    box.exec();
    // The buttons share one role, so they are told apart by pointer and not by the result of exec.
    // OK matches neither test and simply ends the dialog.
    if (box.clickedButton() == more)
        show_warning_box(title, userText + "\n\nDetails: " + technical +
                                    "\n\nLocation: " + shown.get_location());
    else if (box.clickedButton() == email)
        send_report(shown);
    return OvErrC_ok;
}

std::ostream& operator<<(std::ostream& out, const OvErrHandlerQt& handler)
{
    return handler.dump(out, 0);
}

} // namespace Orvalin

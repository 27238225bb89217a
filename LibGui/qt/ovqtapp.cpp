#include "ovqtapp.h"

#include "ovapplicationqt.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overror.h"
#include "ovexecutor.h"
#include "ovstyleqt.h"
#include "textutils.h"

#include <QFileOpenEvent>
#include <QStyle>

#include <new>

namespace Orvalin {

OvQtApp::OvQtApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The style the desktop or the command line chose, with faded disabled icons.
    setStyle(new OvStyleQt(style()->objectName()));
    // Now, while memory is plentiful: the workers are kept for the whole run.
    ov_exec_make_workers();
}

OvQtApp::~OvQtApp() = default;

bool OvQtApp::event(QEvent* event)
{
    if (event->type() != QEvent::FileOpen)
        return QApplication::event(event);
    auto* request = dynamic_cast<QFileOpenEvent*>(event);
    if (!request || !m_app)
        return true;
    int rc = OvErrC_ok;
    try {
        rc = m_app->open_file(ov_from_qstring(request->file()));
        if (ov_err_is_error(rc))
            ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails&) {
        rc = OvError::instance()->get_value();
        ov_err_pass(OV_HERE, nullptr);
    }
    // The dialog comes from the handler pass; unless a handler dealt with the failure the
    // request could not be served, and the program ends with 1.
    if (ov_err_is_error(rc) && ov_err_is_error(OvError::instance()->run_handlers(false)))
        QCoreApplication::exit(1);
    return true;
}

bool OvQtApp::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // What the handler held is freed by now, which leaves room to tell the user.
        try {
            ov_err_message(OvErrC_OutOfMemory, OV_HERE, "The system has run out of memory.");
        } catch (OvErrDetails&) {
            // The thrown error is the latest recorded one; it is shown like an answered one.
        }
        OvError::instance()->run_handlers(false);
        return false;
    }
}

} // namespace Orvalin

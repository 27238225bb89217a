/*
 * Joins the application object to the Qt side of the program. Each constructor registers the
 * object with the Qt application, which passes file-open requests on to it. run sets up the errors
 * first, then works through the start parameters, and calls the start hook if the error stack is
 * still empty of errors. init_errors adds the dialog handler to those of the base class, so later
 * failures reach the user in a window.
 */
#include "ovapplicationqt.h"

#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overrhandlerqt.h"
#include "overror.h"
#include "ovqtapp.h"

#include <ostream>

namespace Orvalin {

OvApplicationQt::OvApplicationQt(int argc, char** argv, OvQtApp* qtApp,
                                 const std::string& application, const std::string& title,
                                 const std::string& extension, const std::string& release,
                                 const std::string& tag, const std::string& date,
                                 const std::string& description, const std::string& company,
                                 const std::string& copyright, const std::string& authors,
                                 const std::string& logo, const std::string& email,
                                 const std::string& web, const std::string& fullWeb)
    : OvApplication(argc, argv, application, title, extension, release, tag, date, description,
                    company, copyright, authors, logo, email, web, fullWeb),
      m_qtApp(qtApp)
{
    // With false the base class is left alone, so the texts just handed to its constructor
    // survive.
    reset(false);
    // open_file has no body until a derived class is built, so registering must not lead to a call
    // of it at once.
    m_qtApp->set_application(this);
}

OvApplicationQt::OvApplicationQt(const OvApplicationQt& other)
    : OvApplication(other), m_qtApp(other.m_qtApp)
{
    reset(false);
    operator=(other);
    m_qtApp->set_application(this);
}

// The Qt application and the registration there stay as they are; just the base part is taken
// over.
OvApplicationQt& OvApplicationQt::operator=(const OvApplicationQt& other)
{
    OvApplication::operator=(other);
    return *this;
}

OvApplicationQt::~OvApplicationQt() = default;

bool OvApplicationQt::operator==(const OvApplicationQt& other) const
{
    return OvApplication::operator==(other);
}

void OvApplicationQt::reset(bool all)
{
    if (all)
        OvApplication::reset();
}

std::ostream& OvApplicationQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvApplicationQt", out, indent);
    dump.section("Base Class");
    return OvApplication::dump(out, indent + 1);
}

int OvApplicationQt::init_errors()
{
    try {
        // The base can fail by a returned code or by an exception, and both are handled. After a
        // returned error the dialog handler is not added.
        if (ov_err_is_error(OvApplication::init_errors()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    // Added after the log-file and stream handlers, it runs first of the three.
    OvError::instance()->add_handler(new OvErrHandlerQt);
    return OvErrC_ok;
}

int OvApplicationQt::run()
{
    // The result is not looked at here, because a failure recorded on the stack is found by the
    // check after the parameters.
    init_errors();
    const int rc = run_init_parameters();
    // The stack decides, not the answers: an error recorded at any earlier time stops start-up.
    if (ov_err_is_error(-1)) {
        OvErrHandlerQt::show_error_dialog(OvError::instance()->get_error());
        return ov_err_current();
    }
    // okShutdown means that the parameters asked for an end, not that something failed: the
    // program answers ok and the start hook is not called.
    return rc == OvErrC_okShutdown ? OvErrC_ok : run_start();
}

std::ostream& operator<<(std::ostream& out, const OvApplicationQt& application)
{
    return application.dump(out, 0);
}

} // namespace Orvalin

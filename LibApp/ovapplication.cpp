/*
 * Holds the program's identity texts and arguments and carries it through start-up. Construction
 * comes first, because it gives the toolkit the names from which the data directory is derived;
 * run then sets up errors and parameters and ends in start. Failures before start, whether
 * returned or thrown, are passed to the error stack, and run consults that stack before it goes
 * on. The parameter store and the error service are singletons of their own, filled here and
 * released by the destructor.
 */
#include "ovapplication.h"

#include "fileutils.h"
#include "ovdirs.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overrhandlerlogfile.h"
#include "overrhandlerstream.h"
#include "overror.h"
#include "ovparam.h"
#include "textutils.h"

#include <QCoreApplication>

#include <iostream>

namespace Orvalin {

namespace {

constexpr char kErrorLogSuffix[] = "_error.log";

} // namespace

// Delegates, so even an empty object passes through set_instance and overwrites the toolkit's
// names with empty texts.
OvApplication::OvApplication()
    : OvApplication(0, nullptr, "", "", "", "", "", "", "", "", "", "", "", "", "", "")
{
}

OvApplication::OvApplication(int argc, char** argv, const std::string& application,
                             const std::string& title, const std::string& extension,
                             const std::string& release, const std::string& tag,
                             const std::string& date, const std::string& description,
                             const std::string& company, const std::string& copyright,
                             const std::string& authors, const std::string& logo,
                             const std::string& email, const std::string& web,
                             const std::string& fullWeb)
{
    reset();
    m_argc = argc;
    m_argv = argv;
    // The resolved path is preferred because argv[0] is whatever the caller passed, perhaps a
    // relative "./abc", and the help viewer is only looked for beside an absolute path. With no
    // arguments the executable stays empty.
    if (argc > 0) {
        const std::string& running = ov_program_path();
        m_executable = running.empty() ? std::string(argv[0]) : running;
    }
    m_application = application;
    m_title = title;
    m_extension = extension;
    m_release = release;
    m_tag = tag;
    m_date = date;
    m_description = description;
    m_company = company;
    m_copyright = copyright;
    m_authors = authors;
    m_logo = logo;
    m_email = email;
    m_web = web;
    m_fullWeb = fullWeb;
    set_instance(this, false);
    // These setters are static and work before a toolkit application object exists. They must run
    // before ov_get_data_dir is first asked, or the error log and the data directory would get a
    // path built from other names.
    QCoreApplication::setApplicationName(ov_to_qstring(m_application));
    QCoreApplication::setApplicationVersion(ov_to_qstring(m_release));
    QCoreApplication::setOrganizationName(ov_to_qstring(m_company));
}

OvApplication::OvApplication(const OvApplication& other) : OvSingleton<OvApplication>()
{
    reset();
    *this = other;
}

OvApplication& OvApplication::operator=(const OvApplication& other)
{
    if (this != &other) {
        // Only the pointer is copied: both objects then refer to the same argument array, which
        // must outlive them.
        m_argc = other.m_argc;
        m_argv = other.m_argv;
        m_executable = other.m_executable;
        m_application = other.m_application;
        m_title = other.m_title;
        m_extension = other.m_extension;
        m_release = other.m_release;
        m_tag = other.m_tag;
        m_date = other.m_date;
        m_description = other.m_description;
        m_company = other.m_company;
        m_copyright = other.m_copyright;
        m_authors = other.m_authors;
        m_attribution = other.m_attribution;
        m_logo = other.m_logo;
        m_email = other.m_email;
        m_web = other.m_web;
        m_fullWeb = other.m_fullWeb;
    }
    return *this;
}

OvApplication::~OvApplication()
{
    OvParam::delete_instance();
    OvError::delete_instance();
    // A copy, or an object made while another was the singleton, fails this test and leaves the
    // registered application in place.
    if (has_instance() && instance() == this)
        delete_instance();
}

bool OvApplication::operator==(const OvApplication& other) const
{
    // The argument arrays are compared by address, so two objects with equal arguments held in
    // different arrays are unequal.
    return m_argc == other.m_argc && m_argv == other.m_argv && m_executable == other.m_executable &&
           m_application == other.m_application && m_title == other.m_title &&
           m_extension == other.m_extension && m_release == other.m_release &&
           m_tag == other.m_tag && m_date == other.m_date && m_description == other.m_description &&
           m_company == other.m_company && m_copyright == other.m_copyright &&
           m_authors == other.m_authors && m_attribution == other.m_attribution &&
           m_logo == other.m_logo && m_email == other.m_email && m_web == other.m_web &&
           m_fullWeb == other.m_fullWeb;
}

// Clears the fields only; the singleton registration and the names given to the toolkit stay. A
// new text field has to be added to this list as well as to the assignment, the comparison and
// dump.
void OvApplication::reset()
{
    m_argc = 0;
    m_argv = nullptr;
    for (std::string* text : {&m_executable, &m_application, &m_title, &m_extension, &m_release,
                              &m_tag, &m_date, &m_description, &m_company, &m_copyright, &m_authors,
                              &m_attribution, &m_logo, &m_email, &m_web, &m_fullWeb})
        text->clear();
}

std::string OvApplication::get_release_tag() const
{
    return m_application + "-" + m_release;
}

// Both set-up steps call this, so in a normal start the second call meets a directory that already
// exists.
int OvApplication::make_data_dir() const
{
    if (ov_err_is_error(ov_make_directory(ov_get_data_dir(), true)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvApplication::init_errors()
{
    try {
        OvError* error = OvError::instance();
        error->set_program(m_application, m_tag);
        error->set_vendor(m_company);
        // For an application named "abc" this is "abc_error.log" inside the data directory.
        const std::string logName = ov_get_data_dir() + "/" + m_application + kErrorLogSuffix;
        error->add_handler(new OvErrHandlerLogfile(logName, false, true, true));
        error->add_handler(new OvErrHandlerStream(std::cerr, false, true, true));
        error->set_stream(nullptr, OvErrSeverity_Message); // user messages are shown, not echoed
        // Comes after the handlers are added, so that a failure to make the directory finds them
        // already in place.
        if (ov_err_is_error(make_data_dir()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Builds the parameter store in a fixed order: the store is installed, the derived class fills the
// command line and both files, these are handed over, and only then are the arguments processed.
int OvApplication::init_parameters()
{
    try {
        if (ov_err_is_error(make_data_dir()))
            return ov_err_pass(OV_HERE, nullptr);
        OvParam* param = new OvParam(m_argc, m_argv, m_application, m_release, m_description,
                                     m_company, m_authors, m_date, get_release_tag(), m_tag);
        // Installed before add_parameters runs, so code called from that hook already finds this
        // store through OvParam::instance.
        OvParam::replace_instance(param);
        OvParamCmdLine cmdLine;
        cmdLine.add_help_groups();
        cmdLine.add_version_groups();
        OvParamFile userFile(param->get_user_file_name(), true);
        OvParamFile systemFile(param->get_system_file_name(), false);
        // The three objects are locals of this method, so an override must not keep their
        // addresses after it returns.
        if (ov_err_is_error(add_parameters(param, &cmdLine, &userFile, &systemFile)))
            return ov_err_pass(OV_HERE, nullptr);
        param->set_cmd_line(cmdLine);
        param->add_file(userFile);
        param->add_file(systemFile);
        const int rc = OvParam::instance()->process(&std::cout);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        // The value is returned unchanged, not flattened to OvErrC_ok, because run must still
        // recognise OvErrC_okShutdown.
        return rc;
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
}

// The default adds nothing, which leaves the command line with just its help and version groups.
int OvApplication::add_parameters(OvParam*, OvParamCmdLine*, OvParamFile*, OvParamFile*)
{
    return OvErrC_ok;
}

int OvApplication::start()
{
    return OvErrC_ok;
}

// A failure in error set-up does not return at once: it is passed on to the stack, and the test
// below then skips the parameters and goes straight to the message.
int OvApplication::run()
{
    try {
        if (ov_err_is_error(init_errors()))
            ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails&) {
        ov_err_pass(OV_HERE, nullptr);
    }
    // The stack decides, not the answers: an error recorded at any earlier time stops start-up.
    if (!ov_err_is_error(-1)) {
        const int rc = run_init_parameters();
        // A shutdown request, such as after a printed help text, counts as success and skips
        // start. A failure of start is returned from here directly, so its message is not written
        // below.
        if (!ov_err_is_error(-1))
            return rc == OvErrC_okShutdown ? OvErrC_ok : run_start();
    }
    std::cout << ov_err_get_message() << std::flush;
    return ov_err_current();
}

int OvApplication::run_init_parameters()
{
    int rc = OvErrC_ok;
    try {
        rc = init_parameters();
        if (ov_err_is_error(rc))
            ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        // The exception ends here and its value becomes the result; run learns of the failure from
        // the stack.
        rc = e.get_value();
        ov_err_pass(OV_HERE, nullptr);
    }
    return rc;
}

// Unlike the parameter step, an exception from start is handed to ov_err_rethrow instead of
// becoming a return value.
int OvApplication::run_start()
{
    try {
        if (ov_err_is_error(start()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

std::ostream& OvApplication::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvApplication", out, indent);
    // Only the number of arguments is written, not the arguments themselves.
    dump.entry("m_argc", std::to_string(m_argc));
    dump.entry("m_executable", m_executable);
    dump.entry("m_application", m_application);
    dump.entry("m_title", m_title);
    dump.entry("m_extension", m_extension);
    dump.entry("m_release", m_release);
    dump.entry("m_tag", m_tag);
    dump.entry("m_date", m_date);
    dump.entry("m_description", m_description);
    dump.entry("m_company", m_company);
    dump.entry("m_copyright", m_copyright);
    dump.entry("m_authors", m_authors);
    dump.entry("m_logo", m_logo);
    dump.entry("m_email", m_email);
    dump.entry("m_web", m_web);
    dump.entry("m_fullWeb", m_fullWeb);
    dump.entry("m_attribution", m_attribution);
    return dump.flush();
}

std::ostream& operator<<(std::ostream& out, const OvApplication& application)
{
    return application.dump(out, 0);
}

} // namespace Orvalin

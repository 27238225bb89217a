#include "overrfunctions.h"
#include "overror.h"
#include "textutils.h"

#include <cstdarg>
#include <cstdio>

namespace Orvalin {

namespace {

constexpr size_t kLocationSize = 200; // a location holds at most 199 characters

// Messages are formatted whole, however long: a cut message would hide what went wrong.
#define OV_FORMAT(fmt, text)                                                                       \
    va_list args;                                                                                  \
    va_start(args, fmt);                                                                           \
    const std::string text = ov_format_args(fmt, args);                                            \
    va_end(args)

int pass_on(const std::string& location, const std::string& message)
{
    OvError* error = OvError::instance();
    if (!error->has_error())
        return error->last_failure();
    error->append_details(message.empty() ? std::string() : "\n" + message, OvErrAspect_Details,
                          location);
    return error->get_value();
}

} // namespace

const char* ov_err_location(const char* sourceFile, int line, const char* text)
{
    // Each thread's own: a walk on several threads raises on each of them.
    thread_local char buffer[kLocationSize];
    const char* base = sourceFile ? sourceFile : "";
    for (const char* p = base; *p; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    if (text)
        snprintf(buffer, sizeof buffer, "%s:%d:%s", base, line, text);
    else
        snprintf(buffer, sizeof buffer, "%s:%d", base, line);
    return buffer;
}

int ov_err_raise(int code, int severity, const std::string& location, const std::string& message)
{
    OvError* error = OvError::instance();
    OvErrDetails details;
    error->fill_details(details, code, severity, message, OvErrAspect_Details, 0, location);
    return error->report(details);
}

int ov_err_error(int code, const std::string& location, const char* fmt, ...)
{
    OV_FORMAT(fmt, text);
    return ov_err_raise(code, OvErrSeverity_Error, location, text);
}

int ov_err_warning(int code, const std::string& location, const char* fmt, ...)
{
    OV_FORMAT(fmt, text);
    return ov_err_raise(code, OvErrSeverity_Warning, location, text);
}

int ov_err_fatal(int code, const std::string& location, const char* fmt, ...)
{
    OV_FORMAT(fmt, text);
    return ov_err_raise(code, OvErrSeverity_Fatal, location, text);
}

int ov_err_error_now(int code, const std::string& location, const char* fmt, ...)
{
    OV_FORMAT(fmt, text);
    ov_err_raise(code, OvErrSeverity_Error, location, text);
    return OvError::instance()->run_handlers(false);
}

int ov_err_message(int code, const std::string& location, const char* fmt, ...)
{
    OV_FORMAT(fmt, text);
    OvError* error = OvError::instance();
    OvErrDetails details;
    error->fill_details(details, code, OvErrSeverity_Message, text, OvErrAspect_Both, 0, location);
    return error->report(details);
}

bool ov_err_check_failure(int value)
{
    OvError* error = OvError::instance();
    const bool failed =
        value >= 0 ? OvErrDetails::value_severity(value) > OvErrSeverity_Information
                   : error->has_error() && error->get_severity() > OvErrSeverity_Information;
    if (failed)
        error->note_failure(value >= 0 ? value : error->get_value());
    return failed;
}

bool ov_err_is_serious(int value)
{
    OvError* error = OvError::instance();
    if (value >= 0)
        return OvErrDetails::value_severity(value) >= OvErrSeverity_Error;
    return error->has_error() && error->get_severity() >= OvErrSeverity_Error;
}

int ov_err_current()
{
    OvError* error = OvError::instance();
    return error->has_error() ? error->get_value() : 0;
}

int ov_err_pass(const std::string& location, const char* fmt, ...)
{
    OV_FORMAT(fmt, text);
    return pass_on(location, text);
}

int ov_err_pass_value(const std::string& location, const char* fmt, ...)
{
    OV_FORMAT(fmt, text);
    return pass_on(location, text);
}

void ov_err_rethrow(const OvErrDetails& caught, const std::string& location)
{
    OvError* error = OvError::instance();
    if (!error->has_error()) {
        OvErrDetails copy(caught);
        copy.append_location(location);
        throw copy;
    }
    pass_on(location, std::string());
    throw OvErrDetails(*error->get_error());
}

const std::string& ov_err_get_details()
{
    return OvError::instance()->get_details(OvErrAspect_Details);
}
const std::string& ov_err_get_message()
{
    return OvError::instance()->get_details(OvErrAspect_Message);
}
const std::string& ov_err_get_location()
{
    return OvError::instance()->get_location();
}

int ov_err_set_message(const char* fmt, ...)
{
    OV_FORMAT(fmt, text);
    OvError* error = OvError::instance();
    error->set_details(text, OvErrAspect_Message);
    return error->get_value();
}

} // namespace Orvalin

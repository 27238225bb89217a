#include "overrfunctions.h"
#include "overrdetails.h"
#include "overror.h"
#include "ovmemoryroom.h"
#include "textutils.h"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>

namespace Orvalin {

namespace {

constexpr size_t kLocationSize = 200; // a location holds at most 199 characters

// Ends a list of arguments however its scope is left: a raise may throw.
struct End {
    va_list& m_list;
    ~End() { va_end(m_list); }
};

// Messages are formatted whole, however long: a cut message would hide what went wrong.
#define OV_FORMAT(fmt, text)                                                                       \
    va_list args;                                                                                  \
    va_start(args, fmt);                                                                           \
    const std::string text = ov_format_args(fmt, args);                                            \
    va_end(args)

// Adds the message (from fmt and args, none where fmt is null) and the location to the latest
// error, and echoes it. Each goes in whole or not at all: first as memory allows, then in the
// room kept for telling that it ran out; where even that is short, the error goes on as it
// stands, since the failure matters more than the trace of its way up.
int pass_on(const char* location, const char* fmt, va_list* args) noexcept
{
    int value = OvErrDetails::make_value(OvErrC_OutOfMemory, OvErrSeverity_Error);
    try {
        OvError* error = OvError::instance();
        if (!error->has_error())
            return error->last_failure();
        value = error->get_value();
        OvErrDetails& latest = *error->get_error();
        bool told = !fmt;
        bool located = false;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                std::optional<OvMemoryRoom> room;
                if (attempt > 0)
                    room.emplace();
                if (!told) {
                    va_list copy;
                    va_copy(copy, *args);
                    const End end{copy};
                    const std::string message = ov_format_args(fmt, copy);
                    if (!message.empty())
                        latest.append_details("\n" + message, OvErrAspect_Details);
                    told = true;
                }
                if (!located && *location)
                    latest.append_location(location);
                located = true;
                error->echo(latest);
                break;
            } catch (const std::bad_alloc&) {
            }
        }
    } catch (...) {
        // An echo stream that throws: the error is passed on all the same.
    }
    return value;
}

const char* here_text(OvErrHere here)
{
    return ov_err_location(here.m_file, here.m_line, nullptr);
}

// A new record of the code and severity with the message (from fmt and args, or given whole)
// as the aspect's text and the location as its trace, reported. It is made as memory allows,
// then in the room kept for telling that it ran out, and then without message or location;
// where not even that can be made, the failure is its value alone, noted for the passes.
int raise(int code, int severity, OvErrAspect aspect, const char* location, const char* fmt,
          va_list* args, const std::string* message)
{
    const int value = OvErrDetails::make_value(code, severity);
    OvError* error = nullptr;
    std::optional<OvErrDetails> details;
    for (int attempt = 0; attempt < 3 && !details; ++attempt) {
        try {
            std::optional<OvMemoryRoom> room;
            if (attempt > 0)
                room.emplace();
            error = OvError::instance();
            const bool told = attempt < 2;
            std::string text;
            if (told && message) {
                text = *message;
            } else if (told && fmt) {
                va_list copy;
                va_copy(copy, *args);
                const End end{copy};
                text = ov_format_args(fmt, copy);
            }
            details.emplace();
            error->fill_details(*details, code, severity, text, aspect, 0, told ? location : "");
        } catch (const std::bad_alloc&) {
            details.reset();
        }
    }
    if (!details) {
        if (error)
            error->note_failure(value);
        return value;
    }
    return error->report(*details);
}

[[noreturn]] void rethrow(const OvErrDetails& caught, const char* location)
{
    try {
        OvError* error = OvError::instance();
        if (!error->has_error()) {
            const OvMemoryRoom room;
            OvErrDetails copy(caught);
            copy.append_location(location);
            throw copy;
        }
        pass_on(location, nullptr, nullptr);
        const OvMemoryRoom room;
        throw OvErrDetails(*error->get_error());
    } catch (const std::bad_alloc&) {
    }
    // The record being handled, as it was caught.
    if (std::current_exception())
        throw;
    throw caught;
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
    return raise(code, severity, OvErrAspect_Details, location.c_str(), nullptr, nullptr, &message);
}

// Each raise, whatever its location's form, formats its message into the record it reports.
#define OV_RAISE(code, severity, aspect, location, fmt)                                            \
    va_list args;                                                                                  \
    va_start(args, fmt);                                                                           \
    const End end{args};                                                                           \
    return raise(code, severity, aspect, location, fmt, &args, nullptr)

int ov_err_error(int code, const std::string& location, const char* fmt, ...)
{
    OV_RAISE(code, OvErrSeverity_Error, OvErrAspect_Details, location.c_str(), fmt);
}

int ov_err_error(int code, OvErrHere here, const char* fmt, ...)
{
    OV_RAISE(code, OvErrSeverity_Error, OvErrAspect_Details, here_text(here), fmt);
}

int ov_err_warning(int code, const std::string& location, const char* fmt, ...)
{
    OV_RAISE(code, OvErrSeverity_Warning, OvErrAspect_Details, location.c_str(), fmt);
}

int ov_err_warning(int code, OvErrHere here, const char* fmt, ...)
{
    OV_RAISE(code, OvErrSeverity_Warning, OvErrAspect_Details, here_text(here), fmt);
}

int ov_err_fatal(int code, const std::string& location, const char* fmt, ...)
{
    OV_RAISE(code, OvErrSeverity_Fatal, OvErrAspect_Details, location.c_str(), fmt);
}

int ov_err_fatal(int code, OvErrHere here, const char* fmt, ...)
{
    OV_RAISE(code, OvErrSeverity_Fatal, OvErrAspect_Details, here_text(here), fmt);
}

// The delayed pass follows the report; it answers what that pass answers.
#define OV_RAISE_NOW(location, fmt)                                                                \
    va_list args;                                                                                  \
    va_start(args, fmt);                                                                           \
    const End end{args};                                                                           \
    raise(code, OvErrSeverity_Error, OvErrAspect_Details, location, fmt, &args, nullptr);          \
    return OvError::instance()->run_handlers(false)

int ov_err_error_now(int code, const std::string& location, const char* fmt, ...)
{
    OV_RAISE_NOW(location.c_str(), fmt);
}

int ov_err_error_now(int code, OvErrHere here, const char* fmt, ...)
{
    OV_RAISE_NOW(here_text(here), fmt);
}

int ov_err_message(int code, const std::string& location, const char* fmt, ...)
{
    OV_RAISE(code, OvErrSeverity_Message, OvErrAspect_Both, location.c_str(), fmt);
}

int ov_err_message(int code, OvErrHere here, const char* fmt, ...)
{
    OV_RAISE(code, OvErrSeverity_Message, OvErrAspect_Both, here_text(here), fmt);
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

// Each pass, whatever its location's form, adds to the latest error and answers its value.
#define OV_PASS_ON(location, fmt)                                                                  \
    va_list args;                                                                                  \
    va_start(args, fmt);                                                                           \
    const int value = pass_on(location, fmt, &args);                                               \
    va_end(args);                                                                                  \
    return value

int ov_err_pass(const std::string& location, const char* fmt, ...) noexcept
{
    OV_PASS_ON(location.c_str(), fmt);
}

int ov_err_pass(OvErrHere here, const char* fmt, ...) noexcept
{
    OV_PASS_ON(here_text(here), fmt);
}

int ov_err_pass_value(const std::string& location, const char* fmt, ...) noexcept
{
    OV_PASS_ON(location.c_str(), fmt);
}

int ov_err_pass_value(OvErrHere here, const char* fmt, ...) noexcept
{
    OV_PASS_ON(here_text(here), fmt);
}

void ov_err_rethrow(const OvErrDetails& caught, const std::string& location)
{
    rethrow(caught, location.c_str());
}

void ov_err_rethrow(const OvErrDetails& caught, OvErrHere here)
{
    rethrow(caught, here_text(here));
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

#pragma once

#include "overrcodes.h"

#include <string>

namespace Orvalin {

class OvErrDetails;

// The base name of the source file, a colon and the line (and ":" text when given). The result
// lives in one buffer of the calling thread, which its next call overwrites.
const char* ov_err_location(const char* sourceFile, int line, const char* text);

// The call site, made "file:line" text only where that is wanted: a pass names its place in
// the thread's buffer, so that passing a failure on needs no memory before it is caught.
struct OvErrHere {
    const char* m_file;
    int m_line;
    operator std::string() const { return ov_err_location(m_file, m_line, nullptr); }
};

// "file:line" of the call site; every raise and pass builds its location with it.
#define OV_HERE (::Orvalin::OvErrHere{__FILE__, __LINE__})

// Raising: each answers the reported error's value when its severity's action returns, and
// throws the record when it throws. Raising needs no memory before it is under way, and where
// memory runs out there the message and location go in whole or not at all: first as memory
// allows, then in the room kept for telling that it ran out, and where even that is short the
// error goes on without its text (see OvError::report). Nothing but the record is thrown.
int ov_err_raise(int code, int severity, const std::string& location, const std::string& message);
int ov_err_error(int code, const std::string& location, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int ov_err_error(int code, OvErrHere here, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int ov_err_warning(int code, const std::string& location, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int ov_err_warning(int code, OvErrHere here, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int ov_err_fatal(int code, const std::string& location, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int ov_err_fatal(int code, OvErrHere here, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int ov_err_error_now(int code, const std::string& location, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int ov_err_error_now(int code, OvErrHere here, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int ov_err_message(int code, const std::string& location, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
int ov_err_message(int code, OvErrHere here, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Testing values: a negative value stands for the latest recorded error. ov_err_is_error is
// asked after nearly every call, so it tells an ordinary answer at once and leaves the rest to
// ov_err_check_failure, which also notes a failure for ov_err_pass.
bool ov_err_check_failure(int value);
inline bool ov_err_is_error(int value)
{
    return !(value >= 0 && value < kOvErrSeverityFactor) && ov_err_check_failure(value);
}
bool ov_err_is_serious(int value);
int ov_err_current();

// Passing a failure on: adds the location (and "\n" + message) to the latest error, echoes it again
// and answers its value. With no recorded error it answers the failure last seen by
// ov_err_is_error, so a failure never turns into success on its way up. A pass never throws:
// where memory runs out it adds what the room kept for telling so holds, and where even that
// is short the error goes on without its new location.
int ov_err_pass(const std::string& location, const char* fmt, ...) noexcept
    __attribute__((format(printf, 2, 3)));
int ov_err_pass(OvErrHere here, const char* fmt, ...) noexcept
    __attribute__((format(printf, 2, 3)));
int ov_err_pass_value(const std::string& location, const char* fmt, ...) noexcept
    __attribute__((format(printf, 2, 3)));
int ov_err_pass_value(OvErrHere here, const char* fmt, ...) noexcept
    __attribute__((format(printf, 2, 3)));

// The exception branch of the propagation idiom, in the handler of the caught record: passes the
// location on and throws the latest record again (the caught one, with the location added, when
// nothing is recorded). Where memory runs out on the way, the caught record goes on as it is.
[[noreturn]] void ov_err_rethrow(const OvErrDetails& caught, const std::string& location);
[[noreturn]] void ov_err_rethrow(const OvErrDetails& caught, OvErrHere here);

const std::string& ov_err_get_details();
const std::string& ov_err_get_message();
const std::string& ov_err_get_location();
int ov_err_set_message(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace Orvalin

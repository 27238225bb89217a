/*
 * Takes an error from its raise to its consequence: report puts a copy on top of a stack, offers
 * it to the immediate handlers and, unless one answers OvErrC_okHandled, echoes it and then
 * returns, throws or aborts by severity. The getters for value, details and location read the top
 * record, which handlers may change in place. Storing, handling, echoing and throwing are tried
 * again in an OvMemoryRoom when memory runs out. A code is its position in the registered list,
 * which reset cuts down to the ok code and instance fills up again.
 */
#include "overror.h"
#include "overrhandler.h"
#include "overrthreadscope.h"
#include "ovindent.h"
#include "ovmemoryroom.h"
#include "ovptrarray.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <optional>

namespace Orvalin {

namespace {

struct CodeRow {
    const char* name;
    const char* description;
};

// The row's index is the code it is registered under, so the rows must stand in the order of the
// OvErrC constants.
const CodeRow kCodeTable[] = {
#define OV_ERR_CODE_ROW(name, description) {#name, description},
    OV_ERR_CODE_TABLE(OV_ERR_CODE_ROW)
#undef OV_ERR_CODE_ROW
};
static_assert(sizeof kCodeTable / sizeof kCodeTable[0] == OvErrC_tableSize);

const char* const kDefaultDetails = "Error: No details supplied.";
const char* const kDefaultMessage = "Internal program error.";
// Indexed by severity: 0 to 2 return to the caller, 3 throws and 4 aborts.
const int kDefaultActions[kOvErrSeverityCount] = {OvErrAction_Return, OvErrAction_Return,
                                                  OvErrAction_Return, OvErrAction_Throw,
                                                  OvErrAction_Abort};

// Checked before a severity from a record or a caller indexes m_stream or m_action.
bool is_severity(int severity)
{
    return severity >= 0 && severity < kOvErrSeverityCount;
}

} // namespace

// The streams are borrowed and must outlive their use here. Handlers are deleted by
// remove_handler, and only those whose get_manage_deletion says so.
struct OvError::Impl {
    OvPtrArray<OvErrDetails> m_error{true};
    std::string m_program;
    std::string m_release;
    std::string m_vendor;
    time_t m_defTime = 0;
    OvPtrArray<std::string> m_defaultText{true};
    std::ostream* m_stream[kOvErrSeverityCount] = {};
    int m_action[kOvErrSeverityCount] = {};
    OvPtrArray<OvErrHandler> m_handlers{false};
    OvPtrArray<OvErrCode> m_codes{true};
    OvErrCode m_missingCode{-1, "MissingCode", "Missing error code."};
    // An error value from the start, so last_failure has an answer before the first note_failure.
    int m_lastFailure = OvErrDetails::make_value(OvErrC_Error, 3);
};

OvError::OvError() : m_impl(std::make_unique<Impl>())
{
    // One string for each text aspect. Both must exist before reset, which assigns through the
    // pointers.
    m_impl->m_defaultText.add(new std::string);
    m_impl->m_defaultText.add(new std::string);
    reset();
}

OvError::OvError(const std::string& program, const std::string& release, const std::string& vendor)
    : OvError()
{
    set_program(program, release);
    set_vendor(vendor);
}

OvError::OvError(const OvError& other) : OvError()
{
    *this = other;
}

// Handlers, registered codes and the last failure stay this object's own. Sharing the handlers
// would let two destructors delete the same one.
OvError& OvError::operator=(const OvError& other)
{
    if (this == &other)
        return *this;
    m_impl->m_error = other.m_impl->m_error;
    m_impl->m_program = other.m_impl->m_program;
    m_impl->m_release = other.m_impl->m_release;
    m_impl->m_vendor = other.m_impl->m_vendor;
    m_impl->m_defTime = other.m_impl->m_defTime;
    m_impl->m_defaultText = other.m_impl->m_defaultText;
    for (int s = 0; s < kOvErrSeverityCount; ++s) {
        m_impl->m_stream[s] = other.m_impl->m_stream[s];
        m_impl->m_action[s] = other.m_impl->m_action[s];
    }
    return *this;
}

OvError::~OvError()
{
    // Goes through remove_handler so that handlers with managed deletion are deleted, while the
    // others are merely taken off.
    while (m_impl->m_handlers.length() > 0)
        remove_handler(m_impl->m_handlers[0]);
}

// A thread inside an OvErrThreadScope gets that scope's service, other threads the singleton.
OvError* OvError::instance()
{
    OvError* error = OvErrThreadScope::thread_error();
    if (!error)
        error = OvSingleton<OvError>::instance();
    // A count of 1 means that only the ok code from reset is there, so the table is registered on
    // first use and again after a reset.
    if (error->get_code_count() == 1)
        error->register_table();
    return error;
}

void OvError::register_table()
{
    for (int code = get_code_count(); code < OvErrC_tableSize; ++code)
        register_code(kCodeTable[code].name, kCodeTable[code].description);
}

bool OvError::operator==(const OvError& other) const
{
    const Impl& a = *m_impl;
    const Impl& b = *other.m_impl;
    if (a.m_program != b.m_program || a.m_release != b.m_release || a.m_vendor != b.m_vendor ||
        a.m_defTime != b.m_defTime || a.m_error.length() != b.m_error.length())
        return false;
    // Two null entries count as equal, a null beside a record does not; the records are compared
    // by content.
    for (int i = 0; i < a.m_error.length(); ++i) {
        const OvErrDetails* x = a.m_error[i];
        const OvErrDetails* y = b.m_error[i];
        if ((x == nullptr) != (y == nullptr) || (x && !(*x == *y)))
            return false;
    }
    for (int aspect = 0; aspect < 2; ++aspect)
        if (*a.m_defaultText[aspect] != *b.m_defaultText[aspect])
            return false;
    for (int s = 0; s < kOvErrSeverityCount; ++s)
        if (a.m_stream[s] != b.m_stream[s] || a.m_action[s] != b.m_action[s])
            return false;
    return true;
}

// Handlers and the last failure survive a reset. Severity 0 gets no echo stream, the others
// std::cerr.
void OvError::reset()
{
    m_impl->m_error.clear();
    m_impl->m_program.clear();
    m_impl->m_release.clear();
    m_impl->m_vendor.clear();
    m_impl->m_defTime = 0;
    *m_impl->m_defaultText[OvErrAspect_Details] = kDefaultDetails;
    *m_impl->m_defaultText[OvErrAspect_Message] = kDefaultMessage;
    for (int s = 0; s < kOvErrSeverityCount; ++s) {
        m_impl->m_stream[s] = s == 0 ? nullptr : &std::cerr;
        m_impl->m_action[s] = kDefaultActions[s];
    }
    m_impl->m_codes.clear();
    register_code(kCodeTable[OvErrC_ok].name, kCodeTable[OvErrC_ok].description);
}

int OvError::report(OvErrDetails& details)
{
    // With no record of this error on the stack, handlers and echo are passed over. The value is
    // noted for last_failure, and the action still follows the given severity.
    if (!store(details)) {
        note_failure(details.get_value());
        act(details.get_severity(), &details);
        return details.get_value();
    }
    // A handler that answers OvErrC_okHandled suppresses both echo and action. One that takes the
    // record off the stack has to answer so, because the echo reads the top record.
    if (run_handlers(true) != OvErrC_okHandled) {
        echo(*get_error());
        act(get_severity(), &details);
    }
    // Read from the stack again, so a handler's change to the record shows in the answer; 0 when a
    // handler emptied the stack.
    return get_value();
}

bool OvError::store(const OvErrDetails& details)
{
    // Attempt 0 copies the whole record in ordinary memory, attempt 1 does the same with the room
    // held, and attempt 2 keeps only code, severity and time. Exceptions other than bad_alloc pass
    // through to the caller.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            std::optional<OvMemoryRoom> room;
            if (attempt > 0)
                room.emplace();
            auto stored = std::make_unique<OvErrDetails>();
            if (attempt < 2) {
                *stored = details;
            } else {
                stored->set_code(details.get_code());
                stored->set_severity_level(details.get_severity());
                stored->set_time(details.get_time());
            }
            // Index 0 keeps the newest first, as get_error expects. Ownership is released only
            // after the insert, so a throwing insert leaves the record to the unique_ptr, which
            // frees it.
            m_impl->m_error.insert(stored.get(), 0);
            stored.release();
            return true;
        } catch (const std::bad_alloc&) {
        }
    }
    return false;
}

int OvError::run_handlers(bool immediate)
{
    if (!has_error())
        return OvErrC_ok;
    // Runs backwards, so the handler added last is asked first and can keep the error from the
    // earlier ones.
    for (int i = m_impl->m_handlers.length() - 1; i >= 0; --i) {
        OvErrHandler* handler = m_impl->m_handlers[i];
        const bool takesPart =
            immediate ? handler->get_trigger_immediate() : handler->get_trigger_delayed();
        if (!takesPart)
            continue;
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                std::optional<OvMemoryRoom> room;
                if (attempt > 0)
                    room.emplace();
                if (handler->handle(*get_error()) == OvErrC_okHandled)
                    return OvErrC_okHandled;
                // The handler got through without a bad_alloc, so it must not be called a second
                // time.
                break;
            } catch (const std::bad_alloc&) {
            }
        }
    }
    return get_value();
}

// The record given only selects the stream by its severity. What is written is the service itself,
// that is the header and the top record, so callers pass the top record.
int OvError::echo(OvErrDetails& details)
{
    const int severity = details.get_severity();
    if (!is_severity(severity) || !m_impl->m_stream[severity])
        return OvErrC_ok;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            std::optional<OvMemoryRoom> room;
            if (attempt > 0)
                room.emplace();
            *m_impl->m_stream[severity] << *this << std::flush;
            break;
        } catch (const std::bad_alloc&) {
        }
    }
    return OvErrC_ok;
}

// std::abort neither flushes streams nor runs destructors, so buffered output would be lost
// without this. fflush with null covers all open C output streams.
void OvError::flush_streams() const
{
    for (std::ostream* stream : m_impl->m_stream)
        if (stream)
            stream->flush();
    std::cout.flush();
    std::cerr.flush();
    fflush(nullptr);
}

int OvError::perform_action()
{
    if (!has_error())
        return OvErrC_ok;
    // No record is given to fall back on, so a throw that cannot copy the top record ends in
    // std::bad_alloc.
    act(get_severity(), nullptr);
    return get_value();
}

// The latest record is what a throw throws, copied as memory allows; where it does not, the
// record given goes instead, as it was raised.
void OvError::act(int severity, OvErrDetails* given)
{
    // A severity outside the range acts as OvErrAction_Return.
    const int action = is_severity(severity) ? m_impl->m_action[severity] : OvErrAction_Return;
    if (action == OvErrAction_Abort) {
        // Fatal: nothing may run on; an assert would vanish in a release build.
        flush_streams();
        std::abort();
    }
    if (action == OvErrAction_Throw) {
        // The loop is left by the throw itself; the catch below sees only a bad_alloc from making
        // the copy. The copy leaves the record on the stack for whoever catches the exception.
        for (int attempt = 0; attempt < 2 && has_error(); ++attempt) {
            try {
                std::optional<OvMemoryRoom> room;
                if (attempt > 0)
                    room.emplace();
                throw OvErrDetails(*get_error());
            } catch (const std::bad_alloc&) {
            }
        }
        if (given)
            throw std::move(*given);
        throw std::bad_alloc();
    }
}

bool OvError::has_error() const
{
    return m_impl->m_error.length() > 0;
}
int OvError::get_value() const
{
    return has_error() ? get_error()->get_value() : 0;
}
int OvError::get_code() const
{
    return has_error() ? get_error()->get_code() : OvErrC_ok;
}
int OvError::get_severity() const
{
    return has_error() ? get_error()->get_severity() : 0;
}
int OvError::get_error_count() const
{
    return m_impl->m_error.length();
}

const std::string& OvError::get_details(OvErrAspect aspect) const
{
    if (has_error())
        return get_error()->get_details(aspect);
    return get_default_details(aspect);
}

const std::string& OvError::get_location() const
{
    // Static because a reference is returned, which must outlive the call.
    static const std::string kEmpty;
    return has_error() ? get_error()->get_location() : kEmpty;
}

// Null on an empty stack. The record stays the stack's, so callers must not delete it or use it
// after pop_error or clear.
OvErrDetails* OvError::get_error() const
{
    return has_error() ? m_impl->m_error[0] : nullptr;
}

// Changes the top record and echoes it again, without running handlers or taking the action.
int OvError::set_details(const std::string& text, OvErrAspect aspect)
{
    if (!has_error())
        return OvErrC_ok;
    get_error()->set_details(text, aspect);
    return echo(*get_error());
}

int OvError::append_details(const std::string& text, OvErrAspect aspect,
                            const std::string& location)
{
    if (!has_error())
        return OvErrC_ok;
    OvErrDetails* latest = get_error();
    if (!text.empty())
        latest->append_details(text, aspect);
    if (!location.empty())
        latest->append_location(location);
    // Echoed even when both texts were empty and nothing was appended.
    return echo(*latest);
}

void OvError::pop_error()
{
    if (has_error())
        m_impl->m_error.remove(0);
}

// Empties the error stack alone; settings, codes and handlers stay, unlike with reset.
void OvError::clear()
{
    m_impl->m_error.clear();
}

void OvError::fill_details(OvErrDetails& details, int code, int severity,
                           const std::string& message, OvErrAspect aspect, time_t time,
                           const std::string& location) const
{
    details.set_code(code);
    details.set_severity_level(severity);
    // Both defaults go in first and the message then replaces the one for its aspect. A message
    // for OvErrAspect_Message thus leaves the default details text in place.
    details.set_details(*m_impl->m_defaultText[OvErrAspect_Details], OvErrAspect_Details);
    details.set_details(*m_impl->m_defaultText[OvErrAspect_Message], OvErrAspect_Message);
    details.set_details(message, aspect);
    // A given time wins over the default one: time 0 with m_defTime 500 sets 500. With both at 0
    // the record keeps the time it has.
    if (time > 0)
        details.set_time(time);
    else if (m_impl->m_defTime > 0)
        details.set_time(m_impl->m_defTime);
    details.set_location(location);
}

// A null stream silences the echo for that severity. Numbers outside the range, other than
// kOvErrAllSeverities, are ignored.
void OvError::set_stream(std::ostream* stream, int severity)
{
    if (severity == kOvErrAllSeverities) {
        for (std::ostream*& slot : m_impl->m_stream)
            slot = stream;
    } else if (is_severity(severity)) {
        m_impl->m_stream[severity] = stream;
    }
}

std::ostream* OvError::get_stream(int severity) const
{
    return is_severity(severity) ? m_impl->m_stream[severity] : nullptr;
}

// The action is stored unchecked; act lets a value other than throw or abort simply return.
void OvError::set_action(int action, int severity)
{
    if (severity == kOvErrAllSeverities) {
        for (int& slot : m_impl->m_action)
            slot = action;
    } else if (is_severity(severity)) {
        m_impl->m_action[severity] = action;
    }
}

int OvError::get_action(int severity) const
{
    return is_severity(severity) ? m_impl->m_action[severity] : OvErrAction_Return;
}

void OvError::set_program(const std::string& program, const std::string& release)
{
    m_impl->m_program = program;
    m_impl->m_release = release;
}

void OvError::set_vendor(const std::string& vendor)
{
    m_impl->m_vendor = vendor;
}
void OvError::set_def_time(time_t time)
{
    m_impl->m_defTime = time;
}
const std::string& OvError::get_program() const
{
    return m_impl->m_program;
}
const std::string& OvError::get_release() const
{
    return m_impl->m_release;
}
const std::string& OvError::get_vendor() const
{
    return m_impl->m_vendor;
}

void OvError::set_default_details(const std::string& text, OvErrAspect aspect)
{
    if (aspect == OvErrAspect_Details || aspect == OvErrAspect_Message)
        *m_impl->m_defaultText[aspect] = text;
}

const std::string& OvError::get_default_details(OvErrAspect aspect) const
{
    static const std::string kEmpty;
    if (aspect == OvErrAspect_Details || aspect == OvErrAspect_Message)
        return *m_impl->m_defaultText[aspect];
    return kEmpty;
}

// The handler must stay alive until it is removed or this service ends, since only its pointer is
// kept.
void OvError::add_handler(OvErrHandler* handler)
{
    m_impl->m_handlers.add(handler);
}

int OvError::remove_handler(OvErrHandler* handler)
{
    const int pos = m_impl->m_handlers.find(handler);
    if (pos < 0)
        return OvErrC_ok;
    // Taken off the list before the delete, so the list never holds a dangling pointer. An unknown
    // handler is left alone and also answers OvErrC_ok.
    m_impl->m_handlers.take(pos);
    if (handler->get_manage_deletion())
        delete handler;
    return OvErrC_ok;
}

int OvError::get_handler_count() const
{
    return m_impl->m_handlers.length();
}

int OvError::register_code(const std::string& name, const std::string& description)
{
    // The next free position becomes the code: with only the ok code registered, the length is 1
    // and the new code is 1. Names are not checked for duplicates.
    const int code = m_impl->m_codes.length();
    m_impl->m_codes.add(new OvErrCode(code, name, description));
    return code;
}

const OvErrCode* OvError::get_error_code(int code) const
{
    // Unknown codes get the shared placeholder with code -1, so callers need no null check.
    if (code < 0 || code >= m_impl->m_codes.length())
        return &m_impl->m_missingCode;
    return m_impl->m_codes[code];
}

int OvError::get_code_count() const
{
    return m_impl->m_codes.length();
}

void OvError::note_failure(int value)
{
    m_impl->m_lastFailure = value;
}
int OvError::last_failure() const
{
    return m_impl->m_lastFailure;
}

std::ostream& OvError::dump(std::ostream& out, int indent) const
{
    const std::string pad = ov_indent_text(indent);
    out << pad << "OvError" << std::endl;
    out << pad << " Error Details" << std::endl;
    for (int i = 0; i < m_impl->m_error.length(); ++i)
        if (m_impl->m_error[i])
            m_impl->m_error[i]->dump(out, indent + 1);
    out << pad << " Program: " << m_impl->m_program << std::endl;
    out << pad << " Release: " << m_impl->m_release << std::endl;
    out << pad << " Vendor:  " << m_impl->m_vendor << std::endl;
    out << pad << " defTime: " << m_impl->m_defTime << std::endl;
    for (int aspect = 0; aspect < 2; ++aspect)
        out << pad << "  Message " << aspect << " = " << *m_impl->m_defaultText[aspect]
            << std::endl;
    for (int s = 0; s < kOvErrSeverityCount; ++s) {
        out << pad << "  Combination S" << s << std::endl;
        out << pad << "   Action = " << m_impl->m_action[s] << std::endl;
    }
    out << pad << " Handlers" << std::endl;
    for (int i = 0; i < m_impl->m_handlers.length(); ++i)
        m_impl->m_handlers[i]->dump(out, indent + 1);
    return out;
}

// Release and vendor appear only behind a program text: "P", "2" and "V" give "P (2) - V", while
// an empty program drops the whole line.
std::ostream& operator<<(std::ostream& out, const OvError& error)
{
    if (!error.get_program().empty()) {
        out << error.get_program();
        if (!error.get_release().empty())
            out << " (" << error.get_release() << ")";
        if (!error.get_vendor().empty())
            out << " - " << error.get_vendor();
        out << std::endl;
    }
    if (error.has_error())
        out << *error.get_error();
    return out;
}

} // namespace Orvalin

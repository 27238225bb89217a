#pragma once

#include "overrcodes.h"

#include <ctime>
#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

// One error: code, severity, time, location trace and two texts (technical details and the text
// for the user). Also the exception type thrown for severities whose action is to throw.
class OvErrDetails
{
public:
    OvErrDetails();
    OvErrDetails(const OvErrDetails& other);
    // Needs no memory, so that a record can still be thrown where memory ran out; what it is
    // moved from may then only be destroyed.
    OvErrDetails(OvErrDetails&& other) noexcept;
    OvErrDetails& operator=(const OvErrDetails& other);
    virtual ~OvErrDetails();

    bool operator==(const OvErrDetails& other) const;

    void reset();

    int get_code() const;
    void set_code(int code);
    int get_severity() const;
    void set_severity_level(int severity);
    time_t get_time() const;
    void set_time(time_t time);
    const std::string& get_location() const;
    void set_location(const std::string& location);
    int get_value() const;

    const std::string& get_details(OvErrAspect aspect) const;
    void set_details(const std::string& text, OvErrAspect aspect);
    void append_details(const std::string& text, OvErrAspect aspect);
    void append_location(const std::string& location);
    void append(const OvErrDetails& other);

    virtual std::ostream& dump(std::ostream& out, int indent) const;

    static int make_value(int code, int severity);
    static int value_severity(int value);
    static int value_code(int value);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The log record: the code's name and time, its message, the two texts and the trace.
std::ostream& operator<<(std::ostream& out, const OvErrDetails& details);

} // namespace Orvalin

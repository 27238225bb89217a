/*
 * Stores one error's data behind a pointer and packs its code and severity into a single int.
 * Construction fills two text slots and then resets the record, so the accessors can dereference
 * both slots unchecked. Copies duplicate the strings, while a move hands over the whole block. Two
 * text forms exist: dump lists the raw fields with an indent, and the stream operator looks the
 * code up in the error service to print its name and description. Both print times in UTC.
 */
#include "overrdetails.h"
#include "overror.h"
#include "ovindent.h"
#include "ovptrarray.h"

#include <memory>
#include <ostream>

namespace Orvalin {

namespace {

constexpr int kMaxValue = 499999; // the largest value that decodes: severity 4
constexpr size_t kTimeBufferSize = 8192;

// strftime answers 0 when the result and its ending null do not fit the buffer, so the text is
// then empty rather than cut.
std::string format_utc(time_t time, const char* format)
{
    struct tm parts = {};
    gmtime_r(&time, &parts);
    char buffer[kTimeBufferSize];
    const size_t n = strftime(buffer, sizeof buffer, format, &parts);
    return std::string(buffer, n);
}

// Tells whether an aspect may be used as an index into the two texts; OvErrAspect_Both fails this
// and is handled apart by the setters.
bool is_text_aspect(int aspect)
{
    return aspect == OvErrAspect_Details || aspect == OvErrAspect_Message;
}

} // namespace

struct OvErrDetails::Impl {
    // Indexed by aspect. The constructor adds exactly two strings and later code changes only
    // their contents, so slots 0 and 1 stay valid.
    OvPtrArray<std::string> m_details{true};
    int m_code = OvErrC_ok;
    int m_severity = 0;
    time_t m_time = 0;
    std::string m_location;

    Impl()
    {
        // Held until the array has it: a copy made where memory runs out leaks nothing.
        for (int aspect = 0; aspect < 2; ++aspect) {
            auto text = std::make_unique<std::string>();
            m_details.add(text.get());
            text.release();
        }
    }
};

OvErrDetails::OvErrDetails() : m_impl(std::make_unique<Impl>())
{
    reset();
}

// The new block must exist before the assignment, which writes through m_impl.
OvErrDetails::OvErrDetails(const OvErrDetails& other) : m_impl(std::make_unique<Impl>())
{
    *this = other;
}

// Defaulted here, where Impl is complete, because unique_ptr needs the full type to delete it. The
// source is left with a null m_impl.
OvErrDetails::OvErrDetails(OvErrDetails&& other) noexcept = default;

OvErrDetails& OvErrDetails::operator=(const OvErrDetails& other)
{
    if (this == &other)
        return *this;
    m_impl->m_code = other.m_impl->m_code;
    m_impl->m_severity = other.m_impl->m_severity;
    m_impl->m_time = other.m_impl->m_time;
    m_impl->m_location = other.m_impl->m_location;
    // Copies the characters, not the pointers, so the two records share no text.
    for (int aspect = 0; aspect < 2; ++aspect)
        *m_impl->m_details[aspect] = *other.m_impl->m_details[aspect];
    return *this;
}

OvErrDetails::~OvErrDetails() = default;

bool OvErrDetails::operator==(const OvErrDetails& other) const
{
    // The time takes part, so two records of the same error raised in different seconds compare
    // unequal.
    return m_impl->m_code == other.m_impl->m_code &&
           m_impl->m_severity == other.m_impl->m_severity &&
           m_impl->m_time == other.m_impl->m_time &&
           m_impl->m_location == other.m_impl->m_location &&
           *m_impl->m_details[0] == *other.m_impl->m_details[0] &&
           *m_impl->m_details[1] == *other.m_impl->m_details[1];
}

void OvErrDetails::reset()
{
    m_impl->m_details[0]->clear();
    m_impl->m_details[1]->clear();
    m_impl->m_code = OvErrC_ok;
    m_impl->m_severity = 0;
    // A cleared record is stamped with the current time, not zero, so a new record carries its
    // creation time unless set_time replaces it.
    m_impl->m_time = time(nullptr);
    m_impl->m_location.clear();
}

int OvErrDetails::get_code() const
{
    return m_impl->m_code;
}
void OvErrDetails::set_code(int code)
{
    m_impl->m_code = code;
}
int OvErrDetails::get_severity() const
{
    return m_impl->m_severity;
}
void OvErrDetails::set_severity_level(int severity)
{
    m_impl->m_severity = severity;
}
time_t OvErrDetails::get_time() const
{
    return m_impl->m_time;
}
void OvErrDetails::set_time(time_t time)
{
    m_impl->m_time = time;
}
const std::string& OvErrDetails::get_location() const
{
    return m_impl->m_location;
}
void OvErrDetails::set_location(const std::string& location)
{
    m_impl->m_location = location;
}

int OvErrDetails::get_value() const
{
    return make_value(m_impl->m_code, m_impl->m_severity);
}

const std::string& OvErrDetails::get_details(OvErrAspect aspect) const
{
    // Static, so the reference returned for an aspect without a text of its own outlives the call.
    static const std::string kEmpty;
    return is_text_aspect(aspect) ? *m_impl->m_details[aspect] : kEmpty;
}

// OvErrAspect_Both writes the same text to both slots; an aspect that is none of the three changes
// nothing.
void OvErrDetails::set_details(const std::string& text, OvErrAspect aspect)
{
    if (is_text_aspect(aspect)) {
        *m_impl->m_details[aspect] = text;
    } else if (aspect == OvErrAspect_Both) {
        *m_impl->m_details[0] = text;
        *m_impl->m_details[1] = text;
    }
}

// Adds no separator; a caller that wants a new line puts it in the text, as pass_on does with
// "\n".
void OvErrDetails::append_details(const std::string& text, OvErrAspect aspect)
{
    if (is_text_aspect(aspect)) {
        *m_impl->m_details[aspect] += text;
    } else if (aspect == OvErrAspect_Both) {
        *m_impl->m_details[0] += text;
        *m_impl->m_details[1] += text;
    }
}

void OvErrDetails::append_location(const std::string& location)
{
    // The trace grows from the raise outwards: "a.cpp:10" passed on at b.cpp:20 becomes "a.cpp:10,
    // b.cpp:20".
    m_impl->m_location += ", " + location;
}

// Joins the two texts only; code, severity, time and location stay those of this record.
void OvErrDetails::append(const OvErrDetails& other)
{
    *m_impl->m_details[0] += *other.m_impl->m_details[0];
    *m_impl->m_details[1] += *other.m_impl->m_details[1];
}

std::ostream& OvErrDetails::dump(std::ostream& out, int indent) const
{
    const std::string pad = ov_indent_text(indent);
    out << pad << "OvErrDetails" << std::endl;
    out << pad << " Date:     " << format_utc(m_impl->m_time, "%d-%b-%Y %H:%M:%S") << std::endl;
    out << pad << " Code:     " << m_impl->m_code << std::endl;
    out << pad << " Severity: " << m_impl->m_severity << std::endl;
    out << pad << " Details:  " << std::endl;
    for (int aspect = 0; aspect < 2; ++aspect)
        out << pad << "  " << aspect << " " << *m_impl->m_details[aspect] << std::endl;
    out << pad << " Location: " << m_impl->m_location << std::endl;
    return out;
}

// The code must lie from 0 to below the factor, or it spills into the severity part. If the factor
// is 100000, code 42 with severity 3 gives 300042, which decodes to 3 and 42 again.
int OvErrDetails::make_value(int code, int severity)
{
    return code + severity * kOvErrSeverityFactor;
}

int OvErrDetails::value_severity(int value)
{
    // The unsigned cast turns a negative value into a huge one, so a single comparison rejects
    // both ends: -1 becomes 4294967295 with a 32-bit int. Such values read as severity 0.
    if (static_cast<unsigned>(value) > static_cast<unsigned>(kMaxValue))
        return 0;
    return value / kOvErrSeverityFactor;
}

int OvErrDetails::value_code(int value)
{
    // Same range test as value_severity, but the answer is -1, since 0 could be a real remainder.
    if (static_cast<unsigned>(value) > static_cast<unsigned>(kMaxValue))
        return -1;
    return value % kOvErrSeverityFactor;
}

std::ostream& operator<<(std::ostream& out, const OvErrDetails& details)
{
    const OvErrCode* code = OvError::instance()->get_error_code(details.get_code());
    // The format's own "\n" ends this line, so no std::endl follows.
    out << " OvError Code (" << code->get_name() << ") at "
        << format_utc(details.get_time(), "%d-%b-%Y %I:%M:%S %p\n");
    out << "  \"" << code->get_description() << "\"" << std::endl;
    for (int aspect = 0; aspect < 2; ++aspect) {
        const std::string& text = details.get_details(static_cast<OvErrAspect>(aspect));
        // Empty texts are left out here, whereas dump prints both slots regardless.
        if (!text.empty())
            out << "  Aspect " << aspect << ": " << text << std::endl;
    }
    out << "  Location: " << details.get_location() << std::endl;
    return out;
}

} // namespace Orvalin

/*
 * Implements one accepted parameter and its two kinds, named options and positional values. Values
 * arrive through add_value, set_tag_value or read_environment, are held as text together with
 * their latest source, and reach the program's variables only when apply is called. Each change of
 * the values takes a new number from one shared counter, so an owner can compare a definition's
 * stamp with an earlier one to learn whether something changed since. The option and value classes
 * add the dash forms, the synopsis and the help line, and leave storage, comparison and stamps to
 * the base.
 */
#include "ovparambase.h"

#include "ovdump.h"
#include "textutils.h"

#include <cstdlib>
#include <ostream>

namespace Orvalin {

namespace {

// An object with static lifetime, because get_value returns a reference even for an index out of
// range.
const std::string kNoValue;
const char* const kEnvironmentSource = "Environment";
const char* const kValueSynopsis = " ARG";
const char* const kRequiredMark = " (required)";

// Plain int, unguarded: definitions live on the GUI thread only.
int s_changeCounter = 0;

// "v" becomes "-v" and "version" becomes "--version". An empty name would become a bare "--", so
// callers test for that first.
std::string dash_form(const std::string& name)
{
    return (name.size() == 1 ? "-" : "--") + name;
}

std::string pointer_text(const void* target)
{
    return ov_format("%p", target);
}

// The prefix, then the blanks that make text end in column width.
std::string right_aligned(const std::string& prefix, int width, const std::string& text)
{
    // Computed in int so that a long text gives a negative count instead of wrapping. With a
    // two-character prefix, width 25 and the 12 characters of "-v|--version", 25 - 2 - 12 leaves
    // 11 blanks; a text that doesn't fit gets none and runs past the column.
    const int blanks = width - static_cast<int>(prefix.size()) - static_cast<int>(text.size());
    return prefix + std::string(blanks > 0 ? static_cast<size_t>(blanks) : 0, ' ') + text;
}

} // namespace

// Only the first "=" separates, so "size=10=x" gives the tag "size" and the value "10=x".
void ov_split_tag_value(const std::string& entry, std::string& tag, std::string& value)
{
    ov_split_at_char(entry, '=', tag, value);
    const size_t lineEnd = value.find('\n');
    if (lineEnd != std::string::npos)
        value.erase(lineEnd);
}

// Assignment takes this over as a whole. The bound pointers and the change stamp live outside it
// and are handled one by one.
struct OvParamBase::Impl {
    std::string m_name;
    std::string m_description;
    // Empty both for the command line and for a definition that has no value yet; the value count
    // tells the two apart.
    std::string m_latestSource;
    bool m_multipleValues = false;
    bool m_mandatory = false;
    bool m_hidden = false;
    OvPtrArray<std::string> m_value{true};
};

OvParamBase::OvParamBase(const std::string& name, const std::string& description,
                         bool multipleValues, bool mandatory)
    : m_impl(std::make_unique<Impl>()), m_changeStamp(next_stamp())
{
    m_impl->m_name = name;
    m_impl->m_description = description;
    m_impl->m_multipleValues = multipleValues;
    m_impl->m_mandatory = mandatory;
}

// The stamp of 0 is only a placeholder, since the assignment gives the copy a new one.
OvParamBase::OvParamBase(const OvParamBase& other)
    : m_impl(std::make_unique<Impl>()), m_changeStamp(0)
{
    *this = other;
}

OvParamBase& OvParamBase::operator=(const OvParamBase& other)
{
    if (this != &other) {
        m_stringTarget = other.m_stringTarget;
        m_listTarget = other.m_listTarget;
        m_boolTarget = other.m_boolTarget;
        *m_impl = *other.m_impl;
    }
    // The stamp is renewed, not copied, so an assigned definition counts as changed against any
    // stamp taken earlier. This holds for self-assignment too.
    mark_changed();
    return *this;
}

OvParamBase::~OvParamBase() = default;

bool OvParamBase::operator==(const OvParamBase& other) const
{
    const Impl& a = *m_impl;
    const Impl& b = *other.m_impl;
    return a.m_name == b.m_name && a.m_description == b.m_description &&
           a.m_latestSource == b.m_latestSource && a.m_multipleValues == b.m_multipleValues &&
           a.m_mandatory == b.m_mandatory && a.m_hidden == b.m_hidden &&
           ov_same_items(a.m_value, b.m_value);
}

const std::string& OvParamBase::get_name() const
{
    return m_impl->m_name;
}
const std::string& OvParamBase::get_description() const
{
    return m_impl->m_description;
}
int OvParamBase::get_value_count() const
{
    return m_impl->m_value.length();
}
const std::string& OvParamBase::get_latest_source() const
{
    return m_impl->m_latestSource;
}
bool OvParamBase::is_multiple_values() const
{
    return m_impl->m_multipleValues;
}
bool OvParamBase::is_mandatory() const
{
    return m_impl->m_mandatory;
}
bool OvParamBase::is_hidden() const
{
    return m_impl->m_hidden;
}
void OvParamBase::set_hidden(bool hidden)
{
    m_impl->m_hidden = hidden;
}

// The reference points into the stored values and ends with them: a later add_value that replaces,
// clear_values or reset invalidates it.
const std::string& OvParamBase::get_value(int index) const
{
    if (index < 0 || index >= get_value_count())
        return kNoValue;
    return *m_impl->m_value[index];
}

void OvParamBase::add_value(const std::string& value, const std::string& source)
{
    Impl& d = *m_impl;
    // A multi-valued definition holding "a" and "b" from a file is left with just "c" once the
    // command line gives "c"; a second command line value "d" is then added to it.
    const bool replaces = source != d.m_latestSource || !d.m_multipleValues;
    // Values left exactly as they were are no change, so a file that only repeats what it gave
    // last time is not rewritten.
    const bool unchanged = replaces && d.m_value.length() == 1 && *d.m_value[0] == value;
    // Must follow the comparison above, which still needs the old value.
    if (replaces)
        d.m_value.clear();
    // Recorded even when the text is unchanged, so the source names whoever gave the value last.
    d.m_latestSource = source;
    d.m_value.add(new std::string(value));
    if (!unchanged)
        mark_changed();
}

// Forgets the source as well, leaving the definition as if it had never been given a value.
void OvParamBase::clear_values()
{
    m_impl->m_value.clear();
    m_impl->m_latestSource.clear();
}

// Also unbinds the variables, so a later apply writes nowhere, and empties the name, after which
// an option matches no argument.
void OvParamBase::reset()
{
    Impl& d = *m_impl;
    d.m_name.clear();
    d.m_description.clear();
    d.m_latestSource.clear();
    d.m_multipleValues = false;
    d.m_mandatory = false;
    d.m_hidden = false;
    d.m_value.clear();
    m_stringTarget = nullptr;
    m_listTarget = nullptr;
    m_boolTarget = nullptr;
    mark_changed();
}

void OvParamBase::apply() const
{
    const OvPtrArray<std::string>& values = m_impl->m_value;
    // Without a value the bound variables keep what the program put into them, which is how
    // defaults survive.
    if (values.length() == 0)
        return;
    if (m_stringTarget)
        *m_stringTarget = *values[0];
    if (m_listTarget) {
        // Emptied first, so that applying again replaces the entries instead of doubling them.
        m_listTarget->clear();
        for (int i = 0; i < values.length(); ++i)
            m_listTarget->add(new std::string(*values[i]));
    }
    if (m_boolTarget)
        *m_boolTarget = true;
}

// With the entries "lang=en" and "size=3", the tag "size" gives "3". An absent tag and a tag with
// an empty value both give the empty text.
std::string OvParamBase::get_tag_value(const std::string& tag) const
{
    std::string entryTag;
    std::string value;
    for (int i = 0; i < get_value_count(); ++i) {
        ov_split_tag_value(*m_impl->m_value[i], entryTag, value);
        if (entryTag == tag)
            return value;
    }
    return std::string();
}

// The tag must not contain "=": an entry is split at the first one, so a tag "a=b" would be stored
// but found only as "a". The latest source is left as it was.
int OvParamBase::set_tag_value(const std::string& tag, const std::string& value)
{
    Impl& d = *m_impl;
    if (!d.m_multipleValues)
        return ov_err_error(OvErrC_ParamInvalid, OV_HERE,
                            "Attempting to set tag %s, value %s on single value param %s.",
                            tag.c_str(), value.c_str(), d.m_name.c_str());
    const std::string entry = tag + "=" + value;
    bool found = false;
    std::string entryTag;
    std::string oldValue;
    // Runs through all entries instead of stopping at the first match, so duplicates of a tag end
    // up equal.
    for (int i = 0; i < d.m_value.length(); ++i) {
        std::string& stored = *d.m_value[i];
        ov_split_tag_value(stored, entryTag, oldValue);
        if (entryTag != tag)
            continue;
        found = true;
        // The old value is what the split returns, which ends at the first line feed. A new value
        // that contains a line feed therefore counts as a change every time.
        if (oldValue != value)
            mark_changed();
        // Stored even when the values are equal, which drops any text after a line feed that the
        // comparison didn't see.
        stored = entry;
    }
    if (!found) {
        d.m_value.add(new std::string(entry));
        mark_changed();
    }
    return OvErrC_ok;
}

// Appends directly instead of going through add_value, so values already held stay in front. A
// variable that is set but empty still adds an empty value; only an unset one changes nothing.
void OvParamBase::read_environment(const std::string& variable)
{
    const char* text = std::getenv(variable.c_str());
    if (!text)
        return;
    // Copied at once, because the storage behind getenv belongs to the environment and may change
    // later.
    m_impl->m_value.add(new std::string(text));
    m_impl->m_latestSource = kEnvironmentSource;
    mark_changed();
}

// A tagged entry keeps its own "=", so "lang=en" held by "System" is written as "System=lang=en".
// A definition without values writes no line.
int OvParamBase::write_values(std::ostream& out) const
{
    for (int i = 0; i < get_value_count(); ++i)
        out << m_impl->m_name << '=' << *m_impl->m_value[i] << '\n';
    out.flush();
    return OvErrC_ok;
}

// Strictly greater, because stamps are unique: if an owner draws 7 and the definition is changed
// afterwards, it gets at least 8 and counts as changed.
bool OvParamBase::is_changed_since(int stamp) const
{
    return m_changeStamp > stamp;
}

void OvParamBase::mark_changed()
{
    m_changeStamp = next_stamp();
}

int OvParamBase::next_stamp()
{
    // Incremented before use, so the first stamp is 1 and every definition counts as changed since
    // 0.
    return ++s_changeCounter;
}

// Accepts every definition. The derived classes call it first, so a rule added here applies to
// options and positional values alike.
int OvParamBase::validate() const
{
    return OvErrC_ok;
}

// Each overload stores the pointer for its own kind of variable without owning it, and nothing is
// written through it until apply.
void OvParamBase::bind(std::string* target)
{
    m_stringTarget = target;
}
void OvParamBase::bind(OvPtrArray<std::string>* target)
{
    m_listTarget = target;
}
void OvParamBase::bind(bool* target)
{
    m_boolTarget = target;
}

// The derived classes print this as a nested section after their own fields.
std::ostream& OvParamBase::dump(std::ostream& out, int indent) const
{
    const Impl& d = *m_impl;
    OvDump dump("OvParamBase", out, indent);
    dump.entry("m_stringTarget", pointer_text(m_stringTarget));
    dump.entry("m_listTarget", pointer_text(m_listTarget));
    dump.entry("m_boolTarget", pointer_text(m_boolTarget));
    dump.entry("impl->m_name", d.m_name);
    dump.entry("impl->m_description", d.m_description);
    dump.entry("impl->m_latestSource", d.m_latestSource);
    dump.entry("impl->m_multipleValues", ov_bool_to_text(d.m_multipleValues));
    dump.entry("impl->m_mandatory", ov_bool_to_text(d.m_mandatory));
    dump.entry("impl->m_hidden", ov_bool_to_text(d.m_hidden));
    for (int i = 0; i < d.m_value.length(); ++i)
        dump.entry("impl->m_value", *d.m_value[i], i);
    dump.entry("m_changeStamp", std::to_string(m_changeStamp));
    return dump.flush();
}

std::ostream& operator<<(std::ostream& out, const OvParamBase& param)
{
    return param.dump(out, 0);
}

// Options.

OvParamOption::OvParamOption(const std::string& name, const std::string& description,
                             bool multipleValues, bool takesValue, bool mandatory,
                             const std::string& equivalent)
    : OvParamBase(name, description, multipleValues, mandatory), m_takesValue(takesValue),
      m_equivalent(equivalent)
{
}

// A flag: m_takesValue stays false from its initialiser, and the variable becomes true when apply
// finds any value stored for the option.
OvParamOption::OvParamOption(const std::string& name, const std::string& description, bool* target,
                             const std::string& equivalent)
    : OvParamBase(name, description, false, false), m_equivalent(equivalent)
{
    bind(target);
}

// The type of the target decides how the option behaves: a list collects several values, a string
// holds one, and both need a value after the option.
OvParamOption::OvParamOption(const std::string& name, const std::string& description,
                             OvPtrArray<std::string>* target, bool mandatory,
                             const std::string& equivalent)
    : OvParamBase(name, description, true, mandatory), m_takesValue(true), m_equivalent(equivalent)
{
    bind(target);
}

OvParamOption::OvParamOption(const std::string& name, const std::string& description,
                             std::string* target, bool mandatory, const std::string& equivalent)
    : OvParamBase(name, description, false, mandatory), m_takesValue(true), m_equivalent(equivalent)
{
    bind(target);
}

OvParamOption::OvParamOption(const OvParamOption& other)
    : OvParamBase(other), m_takesValue(other.m_takesValue), m_equivalent(other.m_equivalent)
{
}

// The base part brings the values and bound variables over and renews the stamp.
OvParamOption& OvParamOption::operator=(const OvParamOption& other)
{
    OvParamBase::operator=(other);
    m_takesValue = other.m_takesValue;
    m_equivalent = other.m_equivalent;
    return *this;
}

OvParamOption::~OvParamOption() = default;

bool OvParamOption::operator==(const OvParamOption& other) const
{
    return OvParamBase::operator==(other) && m_takesValue == other.m_takesValue &&
           m_equivalent == other.m_equivalent;
}

// Without the flag the name, values and bound variables survive, and only the value marker and the
// equivalent are cleared.
void OvParamOption::reset(bool all)
{
    if (all)
        OvParamBase::reset();
    m_takesValue = false;
    m_equivalent.clear();
}

bool OvParamOption::takes_value() const
{
    return m_takesValue;
}
const std::string& OvParamOption::get_equivalent() const
{
    return m_equivalent;
}
void OvParamOption::set_equivalent(const std::string& equivalent)
{
    m_equivalent = equivalent;
}

// Name "output" with equivalent "o" and a value gives "--output|-o ARG": the name comes first,
// whichever form is shorter.
std::string OvParamOption::get_synopsis(bool trailingSpace) const
{
    if (get_name().empty())
        return std::string();
    std::string synopsis = dash_form(get_name());
    if (!m_equivalent.empty())
        synopsis += "|" + dash_form(m_equivalent);
    if (m_takesValue)
        synopsis += kValueSynopsis;
    if (trailingSpace)
        synopsis += ' ';
    return synopsis;
}

std::string OvParamOption::get_help_line(const std::string& prefix, int width,
                                         const std::string& separator) const
{
    std::string line =
        right_aligned(prefix, width, get_synopsis(false)) + separator + get_description();
    // A mandatory option that takes no value gets no mark.
    if (is_mandatory() && m_takesValue)
        line += kRequiredMark;
    return line;
}

// Compares the whole argument, so "--output=x" doesn't match "output". The tests for empty names
// matter because an empty name has the dash form "--", and a bare "--" on the command line would
// match it.
bool OvParamOption::matches(const std::string& argument) const
{
    if (get_name().empty())
        return false;
    return argument == dash_form(get_name()) ||
           (!m_equivalent.empty() && argument == dash_form(m_equivalent));
}

std::string OvParamOption::option_name(const std::string& argument)
{
    constexpr size_t kOneLetterLong = 3;  // "--x": two dashes before a one-letter name
    constexpr size_t kOneLetterShort = 2; // "-x"
    // "--x" keeps its dashes because a one-letter name is written with a single dash; returning
    // "x" would make it pass for "-x". A bare "--" has nothing after the dashes and gives the
    // empty text.
    if (argument.compare(0, 2, "--") == 0)
        return argument.size() == kOneLetterLong ? argument : argument.substr(2);
    // Tests for emptiness before looking at the first character, and sorts out a lone "-" before
    // the second character is examined.
    if (argument.empty() || argument[0] != '-' || argument.size() == 1)
        return std::string();
    // A negative number is a value.
    if (argument[1] >= '0' && argument[1] <= '9')
        return std::string();
    // "-x" gives "x", but "-xyz" is returned with its dash, since a plain "xyz" would name an
    // option that has to be written with two dashes.
    return argument.size() == kOneLetterShort ? argument.substr(1) : argument;
}

int OvParamOption::validate() const
{
    const int rc = OvParamBase::validate();
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

std::ostream& OvParamOption::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvParamOption", out, indent);
    dump.entry("m_takesValue", ov_bool_to_text(m_takesValue));
    dump.entry("m_equivalent", m_equivalent);
    return OvParamBase::dump(dump.section("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const OvParamOption& option)
{
    return option.dump(out, 0);
}

// Positional values.

OvParamValue::OvParamValue(const std::string& name, const std::string& description,
                           std::string* target, bool mandatory)
    : OvParamBase(name, description, false, mandatory)
{
    bind(target);
}

OvParamValue::OvParamValue(const std::string& name, const std::string& description,
                           OvPtrArray<std::string>* target, bool mandatory)
    : OvParamBase(name, description, true, mandatory)
{
    bind(target);
}

// Binds no variable, so the values are available only through the getters.
OvParamValue::OvParamValue(const std::string& name, const std::string& description,
                           bool multipleValues, bool mandatory)
    : OvParamBase(name, description, multipleValues, mandatory)
{
}

OvParamValue::OvParamValue(const OvParamValue& other) : OvParamBase(other) {}

OvParamValue& OvParamValue::operator=(const OvParamValue& other)
{
    OvParamBase::operator=(other);
    return *this;
}

OvParamValue::~OvParamValue() = default;

bool OvParamValue::operator==(const OvParamValue& other) const
{
    return OvParamBase::operator==(other);
}

// Does nothing without the flag, as a positional value has no fields of its own.
void OvParamValue::reset(bool all)
{
    if (all)
        OvParamBase::reset();
}

// A mandatory multi-valued "file" reads "file...", an optional single one "[file]".
std::string OvParamValue::get_synopsis() const
{
    const bool optional = !is_mandatory();
    return (optional ? "[" : "") + get_name() + (is_multiple_values() ? "..." : "") +
           (optional ? "]" : "");
}

// Shows the bare name, without the brackets and dots of the synopsis, and doesn't mark a mandatory
// value.
std::string OvParamValue::get_help_line(const std::string& prefix, int width,
                                        const std::string& separator) const
{
    return right_aligned(prefix, width, get_name()) + separator + get_description();
}

int OvParamValue::validate() const
{
    const int rc = OvParamBase::validate();
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

std::ostream& OvParamValue::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvParamValue", out, indent);
    return OvParamBase::dump(dump.section("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const OvParamValue& value)
{
    return value.dump(out, 0);
}

} // namespace Orvalin

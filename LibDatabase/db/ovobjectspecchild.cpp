/*
 * Keeps the state of one child definition in a private Impl, so that assigning, comparing and
 * clearing each act on all of it at once. Names, member tag and flags are set at construction and
 * afterwards change only by assignment, clear or a read through serialise; the two spec ids also
 * have setters. One serialise routine handles both directions, chosen by which stream is given. It
 * leaves out ids and line, so these must be worked out anew after a read.
 */
#include "ovobjectspecchild.h"
#include "ovdump.h"
#include "ovsrlvalue.h"
#include "textutils.h"

#include <ostream>

namespace Orvalin {

namespace {

// Registered at start-up, so stored specifications can be read before any definition exists.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvObjectSpecChild::kName, &OvObjectSpecChild::create);

} // namespace

// The initialisers define the cleared state, as clear assigns a fresh Impl.
struct OvObjectSpecChild::Impl {
    int m_specId = kUnresolved;
    std::string m_specName;
    int m_defaultSpecId = kUnresolved;
    std::string m_defaultSpecName;
    std::string m_memberTag;
    bool m_mandatory = false;
    bool m_array = false;
    int m_lineNo = kUnresolved;

    // Lists the members by hand: one added to Impl is copied and cleared without further work, but
    // is compared only once it is named here.
    bool operator==(const Impl& o) const
    {
        return m_specId == o.m_specId && m_specName == o.m_specName &&
               m_defaultSpecId == o.m_defaultSpecId && m_defaultSpecName == o.m_defaultSpecName &&
               m_memberTag == o.m_memberTag && m_mandatory == o.m_mandatory &&
               m_array == o.m_array && m_lineNo == o.m_lineNo;
    }
};

OvObjectSpecChild::OvObjectSpecChild(const std::string& specName,
                                     const std::string& defaultSpecName,
                                     const std::string& memberTag, bool mandatory, bool array,
                                     int lineNo)
    : m_impl(std::make_unique<Impl>())
{
    // Has to come before the assignments, which it would otherwise wipe; it also makes the
    // register_class call.
    clear();
    m_impl->m_specName = specName;
    m_impl->m_defaultSpecName = defaultSpecName;
    m_impl->m_memberTag = memberTag;
    m_impl->m_mandatory = mandatory;
    m_impl->m_array = array;
    m_impl->m_lineNo = lineNo;
}

OvObjectSpecChild::OvObjectSpecChild(const OvObjectSpecChild& other)
    : OvStored(), m_impl(std::make_unique<Impl>())
{
    // Assignment copies only the Impl, so the class registration has to come from clear.
    clear();
    operator=(other);
}

OvObjectSpecChild& OvObjectSpecChild::operator=(const OvObjectSpecChild& other)
{
    if (this != &other)
        *m_impl = *other.m_impl;
    return *this;
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
OvObjectSpecChild::~OvObjectSpecChild() = default;

bool OvObjectSpecChild::operator==(const OvObjectSpecChild& other) const
{
    return *m_impl == *other.m_impl;
}

std::ostream& OvObjectSpecChild::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    dump.entry("m_specId", std::to_string(m_impl->m_specId));
    dump.entry("m_specName", m_impl->m_specName);
    dump.entry("m_defaultSpecId", std::to_string(m_impl->m_defaultSpecId));
    dump.entry("m_defaultSpecName", m_impl->m_defaultSpecName);
    dump.entry("m_memberTag", m_impl->m_memberTag);
    dump.entry("m_mandatory", ov_bool_to_text(m_impl->m_mandatory));
    dump.entry("m_array", ov_bool_to_text(m_impl->m_array));
    dump.entry("m_lineNo", std::to_string(m_impl->m_lineNo));
    dump.section("Base Class");
    return OvObject::dump(out, indent + 1);
}

int OvObjectSpecChild::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    // Holds a reference, so the same table supplies the text to write and receives the text read.
    struct Text {
        const char* tag;
        std::string& value;
    };
    const Text texts[] = {
        {"N", m_impl->m_specName},
        {"E", m_impl->m_defaultSpecName},
        {"M", m_impl->m_memberTag},
    };
    for (const Text& text : texts) {
        const int rc = serialise_string(in, out, prefix, text.tag, text.value);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    }
    struct Flag {
        const char* tag;
        bool& value;
    };
    const Flag flags[] = {{"D", m_impl->m_mandatory}, {"A", m_impl->m_array}};
    for (const Flag& flag : flags) {
        OvSrlValue<bool> binding(flag.value);
        const int rc = serialise_value(in, out, prefix, flag.tag, binding);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    }
    // Only a read resets these; writing a resolved definition leaves its ids and line in place.
    if (in) {
        // The names read may differ from those the ids were resolved from.
        m_impl->m_specId = kUnresolved;
        m_impl->m_defaultSpecId = kUnresolved;
        m_impl->m_lineNo = kUnresolved;
    }
    // The base part comes last in both directions, under its own fixed prefix instead of the
    // caller's.
    const int rc = OvObject::serialise(in, out, "OvObject");
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// The argument is ignored: either value keeps the base part.
void OvObjectSpecChild::clear(bool)
{
    *m_impl = Impl();
    register_class();
}

// The reference points into this object: it must not outlive it, and shows the new text after an
// assignment, a read or clear.
const std::string& OvObjectSpecChild::get_spec_name() const
{
    return m_impl->m_specName;
}

const std::string& OvObjectSpecChild::get_default_spec_name() const
{
    return m_impl->m_defaultSpecName;
}

const std::string& OvObjectSpecChild::get_member_tag() const
{
    return m_impl->m_memberTag;
}

int OvObjectSpecChild::get_spec_id() const
{
    return m_impl->m_specId;
}

void OvObjectSpecChild::set_spec_id(int id)
{
    m_impl->m_specId = id;
}

int OvObjectSpecChild::get_default_spec_id() const
{
    return m_impl->m_defaultSpecId;
}

void OvObjectSpecChild::set_default_spec_id(int id)
{
    m_impl->m_defaultSpecId = id;
}

bool OvObjectSpecChild::is_mandatory() const
{
    return m_impl->m_mandatory;
}

bool OvObjectSpecChild::is_array() const
{
    return m_impl->m_array;
}

int OvObjectSpecChild::get_line_no() const
{
    return m_impl->m_lineNo;
}

// Goes through the virtual dump, so a derived object prints its own form.
std::ostream& operator<<(std::ostream& out, const OvObjectSpecChild& child)
{
    return child.dump(out, 0);
}

} // namespace Orvalin

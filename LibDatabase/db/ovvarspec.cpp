/*
 * Holds a variable declaration in a reference-counted record, so that many variables can read one
 * declaration without copying it. Getters read the record directly, while changes go through
 * data_for_write, which decides whether to write in place or into a private copy. That choice
 * rests on a flag each object carries: off, as for a plain declaration, a change reaches all
 * sharers; on, after copy_on_write, the object leaves the shared record first. A new member that
 * changes the data must take the same path, or it would alter other objects' variables.
 */
#include "ovvarspec.h"
#include "ovdump.h"
#include "ovsrlvalue.h"
#include "textutils.h"

#include <ostream>

namespace Orvalin {

namespace {

// Registered at start-up, so stored specifications can be read before any var spec exists.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvVarSpec::kName, &OvVarSpec::create);

// Characters that end a stored variable line's tag (the '#' before its filled-in flag) or the
// line itself.
const std::string kUnstorableTagChars = "#\n\r";

} // namespace

struct OvVarSpecData {
    std::string m_tag;
    std::string m_spec;
    bool m_isDerived = false;
    bool m_isPrompt = false;
    bool m_isAuto = false;
    bool m_isSysValue = false;
    bool m_isPrivate = false;
};

struct OvVarSpec::Impl {
    // Freed with its last holder.
    std::shared_ptr<OvVarSpecData> m_record = std::make_shared<OvVarSpecData>();
    // Belongs to the object and not to the record, so a declaration and a variable holding the
    // same record can treat a write differently. Neither copying, assigning nor sharing carries it
    // over.
    bool m_copyOnWrite = false;
};

OvVarSpec::OvVarSpec(const std::string& tag, const std::string& spec, bool isDerived, bool isPrompt,
                     bool isSysValue, bool isAuto)
    : m_impl(std::make_unique<Impl>())
{
    clear(false);
    set_tag(tag);
    set_spec(spec);
    set_derived(isDerived);
    set_prompt(isPrompt);
    set_sys_value(isSysValue);
    set_auto(isAuto);
}

OvVarSpec::OvVarSpec(const OvVarSpec& other) : OvStored(), m_impl(std::make_unique<Impl>())
{
    operator=(other);
}

// The contents are copied, not the pointer. Assigning to a declaration therefore updates the
// variables sharing its record, which would keep the old data if the record were replaced.
OvVarSpec& OvVarSpec::operator=(const OvVarSpec& other)
{
    if (this == &other)
        return *this;
    OvObject::operator=(other);
    // A shared record already holds other's data; a copy-on-write leaves other's record alone.
    if (other.m_impl->m_record != m_impl->m_record)
        data_for_write() = *other.m_impl->m_record;
    return *this;
}

OvVarSpec::~OvVarSpec() = default;

bool OvVarSpec::operator==(const OvVarSpec& other) const
{
    if (!OvObject::operator==(other))
        return false;
    const OvVarSpecData& a = *m_impl->m_record;
    const OvVarSpecData& b = *other.m_impl->m_record;
    return a.m_tag == b.m_tag && a.m_spec == b.m_spec && a.m_isDerived == b.m_isDerived &&
           a.m_isPrompt == b.m_isPrompt && a.m_isAuto == b.m_isAuto &&
           a.m_isSysValue == b.m_isSysValue && a.m_isPrivate == b.m_isPrivate;
}

std::ostream& OvVarSpec::dump(std::ostream& out, int indent) const
{
    const OvVarSpecData& d = *m_impl->m_record;
    OvDump dump(kName, out, indent);
    dump.entry("impl->m_tag", d.m_tag);
    dump.entry("impl->m_spec", d.m_spec);
    dump.entry("impl->m_isDerived", ov_bool_to_text(d.m_isDerived));
    dump.entry("impl->m_isPrompt", ov_bool_to_text(d.m_isPrompt));
    dump.entry("impl->m_isSysValue", ov_bool_to_text(d.m_isSysValue));
    // Counts this object too: 1 means an unshared record, and a declaration with three variables
    // bound to it shows 4.
    dump.entry("impl->m_referenceCount", std::to_string(m_impl->m_record.use_count()));
    dump.section("Base Class");
    return OvObject::dump(out, indent + 1);
}

int OvVarSpec::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    // Writing only reads the members, so it never needs a private copy.
    OvVarSpecData& d = in ? data_for_write() : *m_impl->m_record;
    int rc = serialise_string(in, out, prefix, "t", d.m_tag);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string(in, out, prefix, "s", d.m_spec);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    // "p" stands twice: the reader takes the first unread entry of a tag, so the first "p" is
    // the prompt flag and the second the private flag.
    struct Flag {
        // The reference ties each row to the record's own flag. The table being const does not
        // make that flag const, so one loop serves both reading and writing.
        const char* tag;
        bool& value;
    };
    const Flag flags[] = {
        {"d", d.m_isDerived},  {"p", d.m_isPrompt},  {"a", d.m_isAuto},
        {"y", d.m_isSysValue}, {"p", d.m_isPrivate},
    };
    for (const Flag& flag : flags) {
        OvSrlValue<bool> binding(flag.value);
        rc = serialise_value(in, out, prefix, flag.tag, binding);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    }
    return serialise_base(in, out, "O");
}

void OvVarSpec::clear(bool resetBase)
{
    if (resetBase)
        OvObject::reset();
    // Overwrites the record in place, so clearing a declaration blanks the variables sharing it,
    // while a sharing variable blanks only its private copy.
    data_for_write() = OvVarSpecData();
    register_class();
}

// The copy-on-write flag stays as it is, so a variable can share again after having taken a
// private copy, and its next change parts it once more.
void OvVarSpec::share_spec_data(const OvVarSpec& declaration)
{
    m_impl->m_record = declaration.m_impl->m_record;
}

bool OvVarSpec::shares_spec_data(const OvVarSpec& other) const
{
    // Compares the pointers: two records with equal contents still answer false.
    return m_impl->m_record == other.m_impl->m_record;
}

bool OvVarSpec::is_storable_tag(const std::string& tag)
{
    // An empty tag passes, and so does one with a ':', such as "size:x".
    return tag.find_first_of(kUnstorableTagChars) == std::string::npos;
}

int OvVarSpec::check_tag(const std::string& tag)
{
    if (is_storable_tag(tag))
        return OvErrC_ok;
    return ov_err_message(OvErrC_InvalidValue, OV_HERE,
                          "The variable tag \"%s\" cannot be stored: it holds a '#' or a line "
                          "break.",
                          ov_escape_text(tag).c_str());
}

int OvVarSpec::set_tag(const std::string& tag)
{
    // Checked before data_for_write, so a refused tag does not cost a variable its shared record.
    const int rc = check_tag(tag);
    if (ov_err_is_error(rc))
        return rc;
    data_for_write().m_tag = tag;
    return OvErrC_ok;
}

const std::string& OvVarSpec::get_tag() const
{
    return m_impl->m_record->m_tag;
}

void OvVarSpec::set_spec(const std::string& spec)
{
    data_for_write().m_spec = spec;
}

const std::string& OvVarSpec::get_spec() const
{
    return m_impl->m_record->m_spec;
}

void OvVarSpec::append_spec(const std::string& text)
{
    std::string& spec = data_for_write().m_spec;
    // "a" and then "b" give "a\nb". Appending an empty text to an empty definition leaves no
    // trace, so a leading blank line is not kept, while appending one to "a" gives "a\n".
    if (spec.empty())
        spec = text;
    else
        spec += "\n" + text;
}

// Only true touches the other flag: set_derived(false) does not turn prompt on. When both are set
// true in turn, the later call wins.
void OvVarSpec::set_derived(bool isDerived)
{
    OvVarSpecData& d = data_for_write();
    d.m_isDerived = isDerived;
    if (isDerived)
        d.m_isPrompt = false;
}

bool OvVarSpec::is_derived() const
{
    return m_impl->m_record->m_isDerived;
}

void OvVarSpec::set_prompt(bool isPrompt)
{
    OvVarSpecData& d = data_for_write();
    d.m_isPrompt = isPrompt;
    if (isPrompt)
        d.m_isDerived = false;
}

bool OvVarSpec::is_prompt() const
{
    return m_impl->m_record->m_isPrompt;
}

void OvVarSpec::set_auto(bool isAuto)
{
    data_for_write().m_isAuto = isAuto;
}

bool OvVarSpec::is_auto() const
{
    return m_impl->m_record->m_isAuto;
}

void OvVarSpec::set_sys_value(bool isSysValue)
{
    data_for_write().m_isSysValue = isSysValue;
}

bool OvVarSpec::is_sys_value() const
{
    return m_impl->m_record->m_isSysValue;
}

void OvVarSpec::set_private(bool isPrivate)
{
    data_for_write().m_isPrivate = isPrivate;
}

bool OvVarSpec::is_private() const
{
    return m_impl->m_record->m_isPrivate;
}

// "size:x:y" gives "size" and "x:y", "size:" gives an empty key and ":x" an empty name, all
// answering true. name is written before the key is cut from tag, so name must not be the same
// string as tag.
bool OvVarSpec::split_tag(const std::string& tag, std::string& name, std::string& assoc)
{
    const size_t colon = tag.find(':');
    if (colon == std::string::npos)
        return false;
    name = tag.substr(0, colon);
    assoc = tag.substr(colon + 1);
    return true;
}

bool OvVarSpec::split_tag(std::string& name, std::string& assoc) const
{
    return split_tag(get_tag(), name, assoc);
}

bool OvVarSpec::is_assoc_of(const std::string& name) const
{
    const std::string& tag = get_tag();
    // The first ':' has to stand right after the name. For "size:x" it is at 4, so "size" matches
    // and "si", of length 2, does not, although the tag starts with it. A name that itself holds a
    // ':' never matches.
    return tag.find(name) == 0 && tag.find(':') == name.size();
}

bool OvVarSpec::has_definition() const
{
    const OvVarSpecData& d = *m_impl->m_record;
    return !d.m_isSysValue || d.m_isPrompt || d.m_isDerived || !d.m_spec.empty();
}

void OvVarSpec::copy_on_write()
{
    // Takes no copy yet; that waits for the first change to a record with another holder. Nothing
    // here turns the flag off again.
    m_impl->m_copyOnWrite = true;
}

// A variable that is the sole holder writes in place, as nobody else can see the change. Otherwise
// the copy starts from the shared data, so changing one field keeps the rest. The returned
// reference belongs to the record held now and must not be kept across a call that may replace it,
// such as share_spec_data. The holder count is exact only while no other thread shares or releases
// the record.
OvVarSpecData& OvVarSpec::data_for_write()
{
    if (m_impl->m_copyOnWrite && m_impl->m_record.use_count() > 1)
        m_impl->m_record = std::make_shared<OvVarSpecData>(*m_impl->m_record);
    return *m_impl->m_record;
}

std::ostream& operator<<(std::ostream& out, const OvVarSpec& spec)
{
    spec.write(out);
    return out;
}

} // namespace Orvalin

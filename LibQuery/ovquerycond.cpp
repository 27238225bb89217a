/*
 * Keeps a condition's description in three parts behind a pointer: the object path, the field and
 * an ordered map of named qualifiers. The constructor cuts flat texts into these parts, and the
 * text getters join them again with the same separators. Qualifiers enter through add_qualifier,
 * except those that serialise reads straight into the map. Equality, the qualifier text and the
 * dump walk the qualifiers by index, so their order counts in all three.
 */
#include "ovquerycond.h"

#include "ovdump.h"
#include "textutils.h"

#include <ostream>
#include <vector>

namespace Orvalin {

namespace {

constexpr char kObjectSeparator = '+';
constexpr char kQualifierSeparator = ',';
constexpr char kKeySeparator = '=';

// Registered at start-up, so stored queries can be read before any condition exists.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQueryCond::kName, &OvQueryCond::create);

// The getters return references, so a miss needs a string that outlives the call; one shared
// static serves them all.
const std::string& empty_text()
{
    static const std::string empty;
    return empty;
}

// A qualifier as written in the qualifier text and the stored form.
std::string element_text(const OvQueryCond& condition, int index)
{
    return condition.get_qualifier_key(index) + kKeySeparator +
           condition.get_qualifier_value(index);
}

} // namespace

const std::string OvQueryCond::qualifier_start = "Start";
const std::string OvQueryCond::qualifier_end = "End";
const std::string OvQueryCond::qualifier_format = "Format";

struct OvQueryCond::Impl {
    std::vector<std::string> m_object;
    std::string m_field;
    OvStringMap m_qualifier{true};
};

OvQueryCond::OvQueryCond(const std::string& objectText, const std::string& field,
                         const std::string& qualifierText)
{
    reset(false);
    ov_split(objectText, kObjectSeparator, m_impl->m_object);
    m_impl->m_field = field;
    std::vector<std::string> elements;
    ov_split(qualifierText, kQualifierSeparator, elements);
    // Going through add_qualifier applies its rules here too: "Start=1,Start=2" leaves one Start
    // with the value 2, and an element without a key is dropped.
    for (const std::string& element : elements)
        add_qualifier(element);
}

// Defaulted here and not in the header, which only declares Impl: copying and destroying what the
// pointer holds need the complete type.
OvQueryCond::OvQueryCond(const OvQueryCond& other) = default;
OvQueryCond& OvQueryCond::operator=(const OvQueryCond& other) = default;

OvQueryCond::~OvQueryCond() = default;

bool OvQueryCond::operator==(const OvQueryCond& other) const
{
    // The counts are compared before the loop so that its indexes hold for both sides. Pairs are
    // compared by position, so "A=1,B=2" and "B=2,A=1" differ.
    if (!OvObject::operator==(other) || m_impl->m_object != other.m_impl->m_object ||
        m_impl->m_field != other.m_impl->m_field ||
        get_qualifier_count() != other.get_qualifier_count())
        return false;
    for (int i = 0; i < get_qualifier_count(); ++i)
        if (get_qualifier_key(i) != other.get_qualifier_key(i) ||
            get_qualifier_value(i) != other.get_qualifier_value(i))
            return false;
    return true;
}

void OvQueryCond::reset(bool resetBase)
{
    if (resetBase)
        OvObject::reset();
    m_impl->m_object.clear();
    m_impl->m_field.clear();
    m_impl->m_qualifier.clear();
    register_class();
}

bool OvQueryCond::match(const std::string&, OvDatabase*) const
{
    return false;
}

int OvQueryCond::get_object_count() const
{
    return static_cast<int>(m_impl->m_object.size());
}

const std::string& OvQueryCond::get_object(int index) const
{
    if (index < 0 || index >= get_object_count())
        return empty_text();
    return m_impl->m_object[static_cast<size_t>(index)];
}

std::string OvQueryCond::get_object_text() const
{
    std::string text;
    for (size_t i = 0; i < m_impl->m_object.size(); ++i) {
        if (i > 0)
            text += kObjectSeparator;
        text += m_impl->m_object[i];
    }
    return text;
}

// The tag is taken whole, without splitting: "A+B" added here is one element, yet get_object_text
// gives the same text as for A followed by B.
int OvQueryCond::add_object(const std::string& containerTag)
{
    m_impl->m_object.push_back(containerTag);
    return OvErrC_ok;
}

int OvQueryCond::clear_objects()
{
    m_impl->m_object.clear();
    return OvErrC_ok;
}

const std::string& OvQueryCond::get_field() const
{
    return m_impl->m_field;
}

void OvQueryCond::set_field(const std::string& field)
{
    m_impl->m_field = field;
}

int OvQueryCond::get_qualifier_count() const
{
    return m_impl->m_qualifier.length();
}

const std::string& OvQueryCond::get_qualifier_value(int index) const
{
    if (index < 0 || index >= get_qualifier_count())
        return empty_text();
    return *m_impl->m_qualifier[index];
}

const std::string& OvQueryCond::get_qualifier_key(int index) const
{
    if (index < 0 || index >= get_qualifier_count())
        return empty_text();
    // The list gives only the value, so its key is found by scanning the index for the entry that
    // holds the same pointer. Comparing addresses, not texts, keeps Start=1 and End=1 apart
    // although their values are equal.
    const std::string* value = m_impl->m_qualifier[index];
    for (const auto& [key, item] : m_impl->m_qualifier.index())
        if (item == value)
            return key;
    return empty_text();
}

const std::string& OvQueryCond::get_qualifier(const std::string& key) const
{
    const std::string* value = m_impl->m_qualifier.find(key);
    return value ? *value : empty_text();
}

std::string OvQueryCond::get_qualifier_text() const
{
    std::string text;
    for (int i = 0; i < get_qualifier_count(); ++i) {
        if (i > 0)
            text += kQualifierSeparator;
        text += element_text(*this, i);
    }
    return text;
}

int OvQueryCond::add_qualifier(const std::string& element)
{
    std::string key;
    std::string value;
    ov_split_at_char(element, kKeySeparator, key, value);
    if (key.empty())
        return OvErrC_ok;
    // Taking the old entry out first is what moves a repeated key to the end: after
    // "Start=1,End=2", adding "Start=3" gives "End=2,Start=3".
    if (m_impl->m_qualifier.find(key))
        m_impl->m_qualifier.remove(key);
    m_impl->m_qualifier.add(new std::string(value), key);
    return OvErrC_ok;
}

int OvQueryCond::clear_qualifiers()
{
    m_impl->m_qualifier.clear();
    return OvErrC_ok;
}

// The parts go in a fixed order, path, field, qualifiers, base part, the same for reading and
// writing. The first failure ends the call, and what was read before it stays in the object.
int OvQueryCond::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    int rc = serialise_string_vector(in, out, prefix, "object", m_impl->m_object);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string(in, out, prefix, "field", m_impl->m_field);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string_map(in, out, prefix, "qualifier", m_impl->m_qualifier, true);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return serialise_base(in, out, "OvObject");
}

std::ostream& OvQueryCond::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    for (int i = 0; i < get_object_count(); ++i)
        dump.entry("m_object", get_object(i), i);
    dump.entry("m_field", m_impl->m_field);
    for (int i = 0; i < get_qualifier_count(); ++i)
        dump.entry("m_qualifier", element_text(*this, i), i);
    dump_base(dump, indent);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvQueryCond& condition)
{
    return condition.dump(out, 0);
}

} // namespace Orvalin

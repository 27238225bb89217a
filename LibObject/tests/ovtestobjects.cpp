/*
 * Gives the test classes their copying, registration and serialising. The constructors and
 * start-up constants put each class's name and create function in the registry, and the create
 * functions make or copy objects for the code that reads and clones them. One serialise function
 * per class serves both reading and writing, so the tags and their order are stated once for both
 * directions. TstDerived builds on TstItem by calling its functions and then registering under its
 * own name.
 */
#include "ovtestobjects.h"

namespace Orvalin {

namespace {

// Registered at start-up, so that their blocks can be read before any object exists.
const int kItemRegistered = OvObject::register_creator(TstItem::kName, &TstItem::create);
const int kDerivedRegistered = OvObject::register_creator(TstDerived::kName, &TstDerived::create);
const int kOtherRegistered = OvObject::register_creator(TstOther::kName, &TstOther::create);
const int kNoCreatorRegistered = OvObject::register_creator(TstNoCreator::kName, nullptr);
// This class has no register_class of its own, so this line alone brings its name into the
// registry.
const int kEmptyRegistered =
    OvObject::register_creator(TstEmptyCreator::kName, &TstEmptyCreator::create);

// Compares the strings themselves, since two arrays with equal texts hold different pointers.
// Elements must not be null, as each is dereferenced.
bool same_strings(const OvPtrArray<std::string>& a, const OvPtrArray<std::string>& b)
{
    if (a.length() != b.length())
        return false;
    for (int i = 0; i < a.length(); ++i)
        if (*a[i] != *b[i])
            return false;
    return true;
}

} // namespace

// Leaves the copying to the assignment, so that the cloning of children is written once. The class
// is registered last; inside a constructor the call reaches TstItem's own version, and a
// TstDerived under construction registers again afterwards.
TstItem::TstItem(const TstItem& other) : OvObject(other)
{
    *this = other;
    register_class();
}

TstItem& TstItem::operator=(const TstItem& other)
{
    // Without this check, assigning an item to itself would clear m_children and then find nothing
    // left to clone.
    if (this == &other)
        return *this;
    OvObject::operator=(other);
    m_count = other.m_count;
    m_amount = other.m_amount;
    m_flag = other.m_flag;
    m_kind = other.m_kind;
    m_name = other.m_name;
    m_notes = other.m_notes;
    m_words = other.m_words;
    m_qualifiers = other.m_qualifiers;
    m_ids = other.m_ids;
    m_lines = other.m_lines;
    // Children are cloned so that two items do not share one object. Each child therefore needs a
    // registered class with a create function, or clone fails.
    m_children.clear();
    for (int i = 0; i < other.m_children.length(); ++i)
        m_children.add(other.m_children[i]->clone());
    return *this;
}

bool TstItem::operator==(const TstItem& other) const
{
    // Amounts are compared exactly, which holds after a save because a double's text reads back to
    // the same double. The lengths of m_children must match before the loop below indexes both
    // arrays.
    if (!OvObject::operator==(other) || m_count != other.m_count || m_amount != other.m_amount ||
        m_flag != other.m_flag || m_kind != other.m_kind || m_name != other.m_name ||
        !same_strings(m_notes, other.m_notes) || m_words != other.m_words ||
        !same_strings(m_qualifiers, other.m_qualifiers) || m_ids != other.m_ids ||
        !same_strings(m_lines, other.m_lines) || m_children.length() != other.m_children.length())
        return false;
    // Children are known only as OvObject, so their written blocks are compared, which takes in
    // the members of the derived class.
    for (int i = 0; i < m_children.length(); ++i)
        if (!m_children[i]->same_text(*other.m_children[i]))
            return false;
    return true;
}

// In a finished TstDerived the virtual call to register_class reaches the derived version, so
// resetting the base part does not turn the object into a TstItem.
void TstItem::reset()
{
    OvObject::reset();
    register_class();
}

void TstItem::register_class()
{
    register_as(kName, &TstItem::create);
}

int TstItem::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<TstItem>(out, from, kName);
}

int TstItem::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    OvSrlValue<int> count(m_count);
    OvSrlValue<double> amount(m_amount);
    OvSrlValue<bool> flag(m_flag);
    OvSrlValue<char> kind(m_kind);
    OvSrlValueVector<int> ids(m_ids);
    OvSrlObjectArray<OvObject> children(m_children);
    // A braced list is evaluated from left to right, which fixes the order of the entries in the
    // text. When errors are returned and not thrown, all the calls run before the first error is
    // passed on. Plain lines carry no tag, so they take no prefix.
    const int results[] = {
        serialise_value(in, out, prefix, "n", count),
        serialise_value(in, out, prefix, "amt", amount),
        serialise_value(in, out, prefix, "f", flag),
        serialise_value(in, out, prefix, "k", kind),
        serialise_string(in, out, prefix, "name", m_name),
        serialise_string_array(in, out, prefix, "note", m_notes),
        serialise_string_vector(in, out, prefix, "w", m_words),
        serialise_string_map(in, out, prefix, "q", m_qualifiers, true),
        serialise_value(in, out, prefix, "i", ids),
        serialise_plain_lines(in, out, m_lines),
        serialise_objects(in, out, prefix, "child", children),
    };
    for (int rc : results)
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    return OvObject::serialise(in, out, "OvObject");
}

TstDerived::TstDerived(const TstDerived& other) : TstItem(other), m_extra(other.m_extra)
{
    register_class();
}

void TstDerived::reset()
{
    TstItem::reset();
    m_extra.clear();
    register_class();
}

void TstDerived::register_class()
{
    register_as(kName, &TstDerived::create);
}

int TstDerived::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<TstDerived>(out, from, kName);
}

// The base gets the fixed prefix "B" and not the caller's, so m_count is written as "!B+n!0" while
// m_extra stays "!extra!x". The class's own entry comes first.
int TstDerived::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    if (ov_err_is_error(serialise_string(in, out, prefix, "extra", m_extra)))
        return ov_err_pass(OV_HERE, nullptr);
    if (ov_err_is_error(TstItem::serialise(in, out, "B")))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void TstOther::reset()
{
    OvObject::reset();
    m_name.clear();
    register_class();
}

void TstOther::register_class()
{
    register_as(kName, &TstOther::create);
}

int TstOther::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<TstOther>(out, from, kName);
}

// Takes only "name"; entries with other tags stay among the read entries and are written back
// after it.
int TstOther::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    if (ov_err_is_error(serialise_string(in, out, prefix, "name", m_name)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void TstNoCreator::register_class()
{
    register_as(kName, nullptr);
}

// Leaves the out pointer untouched, so a caller must check the pointer as well as the result.
int TstEmptyCreator::create(OvObject**, const OvObject*)
{
    return OvErrC_ok;
}

} // namespace Orvalin

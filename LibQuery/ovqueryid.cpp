/*
 * Keeps the ordered list of object ids behind one result row. Ids are appended one at a time and
 * read by position, and the order counts in equality and in the serialised form.
 */
#include "ovqueryid.h"

#include "ovdump.h"
#include "ovsrlvaluevector.h"

#include <ostream>

namespace Orvalin {

namespace {

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQueryId::kName, &OvQueryId::create);

} // namespace

OvQueryId::OvQueryId()
{
    reset(false);
}

void OvQueryId::reset(bool full)
{
    // The ids are dropped either way; full decides only whether the base part is reset as well.
    if (full)
        OvObject::reset();
    m_id.clear();
    register_class();
}

int OvQueryId::add_id(int id)
{
    // The id is stored unchecked, so repeats stay and the negative ids of synthetic rows are
    // allowed.
    m_id.push_back(id);
    return OvErrC_ok;
}

int OvQueryId::clear()
{
    m_id.clear();
    return OvErrC_ok;
}

int OvQueryId::get_count() const
{
    return static_cast<int>(m_id.size());
}

int OvQueryId::get_id(int index) const
{
    // The negative test must come before the cast below, which would turn -1 into a huge index.
    if (index < 0 || index >= get_count())
        return kNoId;
    return m_id[static_cast<size_t>(index)];
}

int OvQueryId::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    OvSrlValueVector<int> ids(m_id);
    int rc = serialise_value(in, out, prefix, "i", ids);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return serialise_base(in, out, "OvObject");
}

std::ostream& OvQueryId::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    // Each entry carries its position, since the order of the ids has meaning.
    for (size_t i = 0; i < m_id.size(); ++i)
        dump.entry("m_id", std::to_string(m_id[i]), static_cast<int>(i));
    dump_base(dump, indent);
    return out;
}

} // namespace Orvalin

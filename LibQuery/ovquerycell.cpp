#include "ovquerycell.h"

#include "ovdump.h"
#include "textutils.h"

#include <ostream>

namespace Orvalin {

namespace {

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQueryCell::kName, &OvQueryCell::create);

} // namespace

OvQueryCell::OvQueryCell(const std::string& value)
{
    reset(false);
    m_value = value;
}

void OvQueryCell::reset(bool full)
{
    if (full)
        OvObject::reset();
    m_value.clear();
    register_class();
}

void OvQueryCell::set_value(const std::string& value)
{
    m_value = value;
}

int OvQueryCell::write_csv(std::ostream& out) const
{
    out << ov_quote_text(m_value);
    return OvErrC_ok;
}

int OvQueryCell::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    int rc = serialise_string(in, out, prefix, "Value", m_value);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return serialise_base(in, out, "OvObject");
}

std::ostream& OvQueryCell::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    dump.entry("m_value", m_value);
    dump_base(dump, indent);
    return out;
}

} // namespace Orvalin

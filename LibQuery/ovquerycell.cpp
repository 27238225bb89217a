/*
 * Holds one text per cell with a number read from it on demand: each new text either brings its
 * own number or marks the old one stale, and the const reader fills it in at first use.
 */
#include "ovquerycell.h"

#include "ovdump.h"
#include "textutils.h"

#include <ostream>
#include <utility>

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

OvQueryCell::OvQueryCell(std::string value, double number)
{
    reset(false);
    set_value(std::move(value), number);
}

void OvQueryCell::reset(bool full)
{
    if (full)
        OvObject::reset();
    m_value.clear();
    m_numberKnown = false;
    register_class();
}

void OvQueryCell::set_value(const std::string& value)
{
    m_value = value;
    m_numberKnown = false;
}

void OvQueryCell::set_value(std::string value, double number)
{
    m_value = std::move(value);
    m_number = number;
    m_numberKnown = true;
}

// An empty text also ends up with a known number, 0, so it is parsed just once. The first call
// writes the mutable members despite the const.
double OvQueryCell::get_number() const
{
    if (!m_numberKnown) {
        m_number = ov_text_to_double(m_value);
        m_numberKnown = true;
    }
    return m_number;
}

int OvQueryCell::write_csv(std::ostream& out) const
{
    out << ov_quote_text(m_value);
    return OvErrC_ok;
}

int OvQueryCell::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    // Marked stale before the text is read, so a read that fails part-way cannot leave the old
    // number beside a changed text.
    if (in)
        m_numberKnown = false;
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

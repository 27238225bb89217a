/*
 * Keeps the id, status and operation text of one undo step and converts between a step and its
 * journal label. The constructor runs through reset and then fills in its arguments. Reading and
 * writing share serialise, which handles the three members in a fixed order and ends with the base
 * part.
 */
#include "ovdbtransaction.h"

#include "ovdump.h"
#include "ovsrlvalue.h"

#include <climits>
#include <ostream>

namespace Orvalin {

namespace {

constexpr int kDecimalBase = 10;

// Registered at start-up, so the index file's records can be created before any step exists.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvDBTransaction::kName, &OvDBTransaction::create);

} // namespace

OvDBTransaction::OvDBTransaction(int id, const std::string& operation)
{
    // Must come first: reset gives the status its Done value, but it also overwrites the id and
    // the operation set below.
    reset(true);
    m_id = id;
    m_operation = operation;
}

void OvDBTransaction::reset(bool resetBase)
{
    if (resetBase)
        OvObject::reset();
    m_id = -1;
    m_status = Done;
    m_operation.clear();
    register_class();
}

int OvDBTransaction::get_id() const
{
    return m_id;
}

int OvDBTransaction::get_status() const
{
    return m_status;
}

void OvDBTransaction::set_status(int status)
{
    m_status = status;
}

const std::string& OvDBTransaction::get_operation() const
{
    return m_operation;
}

std::string OvDBTransaction::get_label() const
{
    return std::to_string(m_id) + ":" + m_operation;
}

int OvDBTransaction::id_from_label(const std::string& label)
{
    int id = 0;
    for (char c : label) {
        if (c < '0' || c > '9')
            break;
        const int digit = c - '0';
        // Tested before the multiplication, so the int cannot overflow. With a 32-bit int and id
        // 214748364, a digit 7 gives the limit 214748364 and passes, while a digit 8 gives
        // 214748363 and is refused.
        if (id > (INT_MAX - digit) / kDecimalBase)
            return kInvalidLabelId;
        id = id * kDecimalBase + digit;
    }
    return id;
}

int OvDBTransaction::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    OvSrlValue<int> id(m_id);
    int rc = serialise_value(in, out, prefix, "id", id);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlValue<int> status(m_status);
    rc = serialise_value(in, out, prefix, "st", status);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string(in, out, prefix, "op", m_operation);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return serialise_base(in, out, "OvObject");
}

std::ostream& OvDBTransaction::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    dump.entry("m_id", std::to_string(m_id));
    dump.entry("m_status", std::to_string(m_status));
    dump.entry("m_operation", m_operation);
    dump_base(dump, indent);
    return out;
}

} // namespace Orvalin

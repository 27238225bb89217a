#include "ovdbtransaction.h"

#include "ovdump.h"
#include "ovsrlvalue.h"

#include <climits>
#include <ostream>

namespace Orvalin {

namespace {

const char* const kClassName = "OvDBTransaction";
constexpr int kDecimalBase = 10;

// Registered at start-up, so the index file's records can be created before any step exists.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(kClassName, &OvDBTransaction::create);

} // namespace

OvDBTransaction::OvDBTransaction(int id, const std::string& operation)
{
    reset(true);
    m_id = id;
    m_operation = operation;
}

OvDBTransaction::OvDBTransaction(const OvDBTransaction& other) : OvDBTransaction()
{
    *this = other;
}

OvDBTransaction& OvDBTransaction::operator=(const OvDBTransaction& other)
{
    if (this != &other) {
        OvObject::operator=(other);
        m_id = other.m_id;
        m_status = other.m_status;
        m_operation = other.m_operation;
    }
    return *this;
}

OvDBTransaction::~OvDBTransaction() = default;

bool OvDBTransaction::operator==(const OvDBTransaction& other) const
{
    return OvObject::operator==(other) && m_id == other.m_id && m_status == other.m_status &&
           m_operation == other.m_operation;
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

void OvDBTransaction::register_class()
{
    register_as(kClassName, &OvDBTransaction::create);
}

int OvDBTransaction::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<OvDBTransaction>(out, from, kClassName);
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
    rc = OvObject::serialise(in, out, "OvObject");
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

std::ostream& OvDBTransaction::dump(std::ostream& out, int indent) const
{
    OvDump dump(kClassName, out, indent);
    dump.entry("m_id", std::to_string(m_id));
    dump.entry("m_status", std::to_string(m_status));
    dump.entry("m_operation", m_operation);
    OvObject::dump(dump.section("Base Class"), indent + 1);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvDBTransaction& step)
{
    return step.dump(out, 0);
}

} // namespace Orvalin

#pragma once

#include "ovdump.h"
#include "ovquerycond.h"
#include "ovsrlvalue.h"

#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

namespace Orvalin {

// What every condition kind that tests against one stored value shares: comparing, resetting,
// registering, serialising and dumping that value. Kind is the condition class: it names itself
// (kName), the value's stored tag (kValueTag) and dump name (kValueMember), and gives the value
// a reset leaves (no_value). T is a text or a number.
template <class Kind, class T> class OvQueryCondValue : public OvQueryCond
{
public:
    bool operator==(const Kind& other) const
    {
        return OvQueryCond::operator==(other) && m_value == other.OvQueryCondValue::m_value;
    }

    void reset(bool resetBase)
    {
        if (resetBase)
            OvQueryCond::reset(true);
        m_value = Kind::no_value();
        register_class();
    }

    void register_class() override { register_as(Kind::kName, &Kind::create); }

    static int create(OvObject** out, const OvObject* from)
    {
        return ov_create_or_copy<Kind>(out, from, Kind::kName);
    }

    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
    {
        int rc = OvErrC_ok;
        if constexpr (std::is_same_v<T, std::string>) {
            rc = serialise_string(in, out, prefix, Kind::kValueTag, m_value);
        } else {
            OvSrlValue<T> value(m_value);
            rc = serialise_value(in, out, prefix, Kind::kValueTag, value);
        }
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        rc = OvQueryCond::serialise(in, out, "OvQueryCond");
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }

    std::ostream& dump(std::ostream& out, int indent) const override
    {
        OvDump dump(Kind::kName, out, indent);
        if constexpr (std::is_same_v<T, std::string>)
            dump.entry(Kind::kValueMember, m_value);
        else
            dump.entry(Kind::kValueMember, std::to_string(m_value));
        OvQueryCond::dump(dump.section("Base Class"), indent + 1);
        return out;
    }

protected:
    OvQueryCondValue(const std::string& objectText, const std::string& field,
                     const std::string& qualifierText, T value)
        : OvQueryCond(objectText, field, qualifierText), m_value(std::move(value))
    {
        register_class();
    }

    const T& value() const { return m_value; }

private:
    T m_value;
};

template <class Kind, class T>
std::ostream& operator<<(std::ostream& out, const OvQueryCondValue<Kind, T>& condition)
{
    return condition.dump(out, 0);
}

} // namespace Orvalin

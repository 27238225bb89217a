#pragma once

#include "ovdump.h"
#include "ovquerycond.h"
#include "ovsrlvalue.h"
#include "ovstored.h"

#include <ostream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Orvalin {

// What every condition kind that tests against one stored value shares beyond the stored-class
// plumbing: comparing, resetting, serialising and dumping that value. Kind is the condition class:
// it names itself (kName), the value's stored tag (kValueTag) and dump name (kValueMember), and
// gives the value a reset leaves (no_value). T is a text or a number.
template <class Kind, class T> class OvQueryCondValue : public OvStored<Kind, OvQueryCond>
{
public:
    void reset(bool resetBase)
    {
        if (resetBase)
            OvQueryCond::reset(true);
        m_value = Kind::no_value();
        this->register_class();
    }

    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
    {
        int rc = OvErrC_ok;
        if constexpr (std::is_same_v<T, std::string>) {
            rc = this->serialise_string(in, out, prefix, Kind::kValueTag, m_value);
        } else {
            OvSrlValue<T> value(m_value);
            rc = this->serialise_value(in, out, prefix, Kind::kValueTag, value);
        }
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        return this->serialise_base(in, out, "OvQueryCond");
    }

    std::ostream& dump(std::ostream& out, int indent) const override
    {
        OvDump dump(Kind::kName, out, indent);
        if constexpr (std::is_same_v<T, std::string>)
            dump.entry(Kind::kValueMember, m_value);
        else
            dump.entry(Kind::kValueMember, std::to_string(m_value));
        this->dump_base(dump, indent);
        return out;
    }

protected:
    OvQueryCondValue(const std::string& objectText, const std::string& field,
                     const std::string& qualifierText, T value)
        : OvStored<Kind, OvQueryCond>(objectText, field, qualifierText), m_value(std::move(value))
    {
    }

    const T& value() const { return m_value; }

private:
    friend OvStored<Kind, OvQueryCond>;
    auto stored_members() const { return std::tie(m_value); }

    T m_value;
};

} // namespace Orvalin

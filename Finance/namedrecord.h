#pragma once

#include "financeserialise.h"
#include "ovdbstored.h"
#include "ovindent.h"
#include "ovsrlvalue.h"

#include <ostream>
#include <string>
#include <tuple>

namespace Orvalin {

// What accounts and budgets are made of: a name and a closed flag on a stored object. Named is
// the class itself (its kName the class name its blocks carry), so an account is never compared
// with, ordered against or copied from a budget.
//
// Like the stored-object part, a copy is stamped, also one onto itself.
template <class Named> class NamedRecord : public OvDBStored<Named, OvDBObject>
{
public:
    NamedRecord() { reset(false); }

    // Compared with the stored-object part, which leaves the id out.
    auto stored_members() const { return std::tie(m_name, m_isClosed); }
    // They are all the record stores.
    bool is_equal_complete() const override
    {
        return OvDBObject::is_equal_complete_as(static_cast<const Named&>(*this));
    }
    // By the bytes of the names as unsigned values, so upper case comes before lower case and a
    // prefix before the longer name.
    bool operator<(const Named& other) const { return m_name < other.m_name; }

    // With resetBase the stored-object part is reset too; the class stays registered.
    void reset(bool resetBase)
    {
        if (resetBase)
            OvDBObject::reset();
        m_name.clear();
        m_isClosed = false;
        this->register_class();
    }

    // Every setter stamps, also with the value the record already has.
    const std::string& get_name() const { return m_name; }
    void set_name(const std::string& name)
    {
        m_name = name;
        this->mark_updated();
    }
    bool is_closed() const { return m_isClosed; }
    void set_closed(bool closed)
    {
        m_isClosed = closed;
        this->mark_updated();
    }

    std::ostream& dump(std::ostream& out, int indent) const override
    {
        const std::string pad = ov_indent_text(indent);
        out << pad << Named::kName << '\n'
            << pad << " Name: " << m_name << '\n'
            << pad << " isClosed: " << (m_isClosed ? 1 : 0) << '\n'
            << pad << " Base Class\n";
        return OvDBObject::dump(out, indent + 1);
    }

    // The own entries under the caller's prefix, then the stored-object part under "D".
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
    {
        OvSrlValue<bool> closed(m_isClosed);
        return ov_finance_serialise(
            __FILE__, __LINE__,
            {
                [&] { return this->serialise_string(in, out, prefix, "Name", m_name); },
                [&] { return this->serialise_value(in, out, prefix, "isClosed", closed); },
                [&] { return OvDBObject::serialise(in, out, "D"); },
            });
    }

private:
    std::string m_name;
    bool m_isClosed = false;
};

} // namespace Orvalin

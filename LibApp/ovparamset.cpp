/*
 * Keeps one list of parameter entries, made by add, given values by set and handed on by apply.
 * Lookup is a linear scan for the exact name, and add uses it to turn away a second entry of the
 * same name. The order of adding is also the order in which entries are applied, dumped and
 * compared.
 */
#include "ovparamset.h"

#include "ovdump.h"

#include <ostream>

namespace Orvalin {

struct OvParamSet::Impl {
    // The entries are created with new in add and deleted nowhere in this class, so the array has
    // to own them.
    OvPtrArray<OvParamBase> m_param{true};
};

OvParamSet::OvParamSet() : m_impl(std::make_unique<Impl>()) {}

OvParamSet::OvParamSet(const OvParamSet& other) : m_impl(std::make_unique<Impl>(*other.m_impl)) {}

OvParamSet& OvParamSet::operator=(const OvParamSet& other)
{
    if (this != &other)
        *m_impl = *other.m_impl;
    return *this;
}

OvParamSet::~OvParamSet() = default;

bool OvParamSet::operator==(const OvParamSet& other) const
{
    if (size() != other.size())
        return false;
    // The sizes are known to be equal here, so get finds an entry on both sides and neither
    // pointer is null.
    for (int i = 0; i < size(); ++i)
        if (!(*get(i) == *other.get(i)))
            return false;
    return true;
}

void OvParamSet::add(const OvParamBase& definition)
{
    if (!find(definition.get_name()))
        m_impl->m_param.add(new OvParamBase(definition));
}

OvParamBase* OvParamSet::find(const std::string& name) const
{
    const OvPtrArray<OvParamBase>& params = m_impl->m_param;
    for (int i = 0; i < params.length(); ++i)
        if (params[i]->get_name() == name)
            return params[i];
    return nullptr;
}

void OvParamSet::set(const std::string& name, const std::string& value, const std::string& source)
{
    if (OvParamBase* param = find(name))
        param->add_value(value, source);
}

void OvParamSet::apply() const
{
    for (int i = 0; i < size(); ++i)
        get(i)->apply();
}

int OvParamSet::size() const
{
    return m_impl->m_param.length();
}

OvParamBase* OvParamSet::get(int index) const
{
    if (index < 0 || index >= size())
        return nullptr;
    return m_impl->m_param[index];
}

void OvParamSet::clear()
{
    m_impl->m_param.clear();
}

std::ostream& OvParamSet::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvParamSet", out, indent);
    for (int i = 0; i < size(); ++i)
        get(i)->dump(dump.section("impl->m_param", i), indent + 1);
    return dump.flush();
}

std::ostream& operator<<(std::ostream& out, const OvParamSet& set)
{
    return set.dump(out, 0);
}

} // namespace Orvalin

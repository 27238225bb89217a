#pragma once

#include "ovparambase.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

// Parameter definitions by name with the values they hold now. Entries are plain OvParamBase
// copies of what was added (an option's takes-value flag and equivalent, a group's members are
// not kept); they share the bound variables of the definitions they were made from.
class OvParamSet
{
public:
    OvParamSet();
    OvParamSet(const OvParamSet& other);
    OvParamSet& operator=(const OvParamSet& other);
    virtual ~OvParamSet();

    // The same entries in the same order.
    bool operator==(const OvParamSet& other) const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;

    // A name already held keeps its first entry: the definition is not added.
    void add(const OvParamBase& definition);
    OvParamBase* find(const std::string& name) const;
    // The value from that source (OvParamBase::add_value); an unknown name changes nothing.
    void set(const std::string& name, const std::string& value, const std::string& source);
    void apply() const;

    int size() const;
    // Null for an index out of range.
    OvParamBase* get(int index) const;
    void clear();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvParamSet& set);

} // namespace Orvalin

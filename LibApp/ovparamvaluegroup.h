#pragma once

#include "ovparamoptiongroup.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

class OvParamSet;

// One way of invoking the program: selected by its flag (the option part's name and equivalent),
// or the default way when the name is empty, with the positional values expected and the option
// groups whose options may be given with it. A flagged group's bool turns true when its flag
// selected it. It holds copies of what was added.
class OvParamValueGroup : public OvParamOption
{
public:
    OvParamValueGroup(const std::string& name, const std::string& description,
                      const std::string& equivalent);
    OvParamValueGroup(const std::string& name, const std::string& description, bool* target,
                      const std::string& equivalent);
    OvParamValueGroup(const OvParamValueGroup& other);
    OvParamValueGroup& operator=(const OvParamValueGroup& other);
    ~OvParamValueGroup() override;

    // The option part and the positional values; the option groups are not compared.
    bool operator==(const OvParamValueGroup& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    // The members', then at most one positional value may be optional or multi-valued: the
    // parse of positional values depends on it.
    int validate() const override;

    // Empties both lists; with all the option part too.
    void reset(bool all);

    using OvParamBase::add_value;
    void add_value(const OvParamValue& value);
    void add_option_group(const OvParamOptionGroup& group);
    int get_value_param_count() const;
    OvParamValue* get_value_param(int index) const;
    int get_option_group_count() const;
    OvParamOptionGroup* get_option_group(int index) const;
    OvParamOption* find_option(const std::string& name) const;
    OvParamValue* find_value(const std::string& name) const;

    // The options of every option group, then the positional values, then the group itself.
    void add_to_set(OvParamSet& set) const;
    // The usage block; the prefix is the program name.
    void get_help(const std::string& prefix, std::ostream& out) const;

    // Takes this group's options and positional values out of the arguments (the list owns them)
    // and records each with the empty source, in values and then in ownValues. Options are taken
    // from the last argument backwards, so an option's value is the next argument that is
    // neither an option nor an option's value.
    int parse(OvPtrArray<std::string>& args, OvParamSet& values, OvParamSet& ownValues) const;

private:
    int parse_options(OvPtrArray<std::string>& args, OvParamSet& values,
                      OvParamSet& ownValues) const;
    int parse_values(OvPtrArray<std::string>& args, OvParamSet& values,
                     OvParamSet& ownValues) const;
    int check_mandatory_options(const OvParamSet& values) const;

    OvPtrArray<OvParamValue> m_values{true};
    OvPtrArray<OvParamOptionGroup> m_optionGroups{true};
};

std::ostream& operator<<(std::ostream& out, const OvParamValueGroup& group);

} // namespace Orvalin

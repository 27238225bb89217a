#pragma once

#include "ovparambase.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

class OvParamSet;

// A named group of options, listed together in the help text ("  DB options:"). Of the base it
// uses the name, the description and the hidden flag. It holds copies: an option changed after
// it was added is not seen by the group.
class OvParamOptionGroup : public OvParamBase
{
public:
    OvParamOptionGroup(const std::string& name, const std::string& description);
    OvParamOptionGroup(const OvParamOptionGroup& other);
    OvParamOptionGroup& operator=(const OvParamOptionGroup& other);
    ~OvParamOptionGroup() override;

    bool operator==(const OvParamOptionGroup& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int validate() const override;

    // Empties the group; with all the base part too.
    void reset(bool all);

    void add_option(const OvParamOption& option);
    int get_option_count() const;
    OvParamOption* get_option(int index) const;
    // By the name only, not the equivalent.
    OvParamOption* find_option(const std::string& name) const;

    void add_to_set(OvParamSet& set) const;
    // The heading and the help line of every visible option.
    void get_help(std::ostream& out) const;

private:
    OvPtrArray<OvParamOption> m_options{true};
};

std::ostream& operator<<(std::ostream& out, const OvParamOptionGroup& group);

} // namespace Orvalin

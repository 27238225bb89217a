/*
 * Holds a named list of options and offers it to its users for lookup, checking, help output and
 * entry into a parameter set. Options are stored as separate objects in the order they were added,
 * and the methods here walk them in that order. A command line registers such groups and copies
 * them into its value groups, so a change to one copy does not show in the others.
 */
#include "ovparamoptiongroup.h"

#include "ovdump.h"
#include "ovparamset.h"

#include <ostream>

namespace Orvalin {

namespace {

const char* const kHelpIndent = "  ";
const char* const kOptionPrefix = "   ";
const char* const kHelpSeparator = "  ";

} // namespace

OvParamOptionGroup::OvParamOptionGroup(const std::string& name, const std::string& description)
    : OvParamBase(name, description, false, false)
{
    reset(false);
}

OvParamOptionGroup::OvParamOptionGroup(const OvParamOptionGroup& other)
    : OvParamBase(other), m_options(other.m_options)
{
}

OvParamOptionGroup& OvParamOptionGroup::operator=(const OvParamOptionGroup& other)
{
    OvParamBase::operator=(other);
    m_options = other.m_options;
    return *this;
}

OvParamOptionGroup::~OvParamOptionGroup() = default;

bool OvParamOptionGroup::operator==(const OvParamOptionGroup& other) const
{
    // The equal count makes the index valid for both arrays below. Options are compared by content
    // and by position, so a, b differs from b, a.
    if (!OvParamBase::operator==(other) || get_option_count() != other.get_option_count())
        return false;
    for (int i = 0; i < get_option_count(); ++i)
        if (!(*m_options[i] == *other.m_options[i]))
            return false;
    return true;
}

// The options go in either case; all decides whether the base part is reset as well.
void OvParamOptionGroup::reset(bool all)
{
    if (all)
        OvParamBase::reset();
    m_options.clear();
}

// A copy is stored, so later changes to the argument have no effect here; use get_option or
// find_option to reach the stored one. Names are not checked for duplicates.
void OvParamOptionGroup::add_option(const OvParamOption& option)
{
    m_options.add(new OvParamOption(option));
}

int OvParamOptionGroup::get_option_count() const
{
    return m_options.length();
}

OvParamOption* OvParamOptionGroup::get_option(int index) const
{
    return m_options[index];
}

// The match is exact, including case, and the first of two equal names wins.
OvParamOption* OvParamOptionGroup::find_option(const std::string& name) const
{
    for (int i = 0; i < m_options.length(); ++i)
        if (m_options[i]->get_name() == name)
            return m_options[i];
    return nullptr;
}

void OvParamOptionGroup::add_to_set(OvParamSet& set) const
{
    for (int i = 0; i < m_options.length(); ++i)
        set.add(*m_options[i]);
}

int OvParamOptionGroup::validate() const
{
    // The group's own check comes first, and the first error ends the walk.
    int rc = OvParamBase::validate();
    for (int i = 0; !ov_err_is_error(rc) && i < m_options.length(); ++i)
        rc = m_options[i]->validate();
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void OvParamOptionGroup::get_help(std::ostream& out) const
{
    // The heading appears even if every option is hidden, and the group's own hidden mark is not
    // consulted.
    out << kHelpIndent << get_name() << " options:" << std::endl << std::endl;
    for (int i = 0; i < m_options.length(); ++i)
        if (!m_options[i]->is_hidden())
            out << m_options[i]->get_help_line(kOptionPrefix, kOvParamHelpWidth, kHelpSeparator)
                << std::endl;
    out << std::endl;
}

std::ostream& OvParamOptionGroup::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvParamOptionGroup", out, indent);
    dump.section("Options");
    for (int i = 0; i < m_options.length(); ++i)
        m_options[i]->dump(out, indent + 1);
    return OvParamBase::dump(dump.section("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const OvParamOptionGroup& group)
{
    return group.dump(out, 0);
}

} // namespace Orvalin

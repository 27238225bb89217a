/*
 * Turns an argument list into recorded values for one way of invoking a program, and prints the
 * usage text for it. A parse takes the options out first, deals the arguments left over to the
 * positional values in order, and then checks that mandatory options have a value. Each step
 * removes what it used, so an argument still there at the end is an error. The sets passed in must
 * already hold the group's entries (add_to_set), because recording an unknown name changes
 * nothing. Dealing out the positional values relies on the limit that validate enforces.
 */
#include "ovparamvaluegroup.h"

#include "ovdump.h"
#include "ovparamset.h"

#include <algorithm>
#include <ostream>

namespace Orvalin {

namespace {

const char* const kDescriptionIndent = "    ";
const char* const kValuePrefix = "    ";
const char* const kHelpSeparator = "  ";
// Values given on the command line carry the empty source, so they replace a file's values.
const std::string kCommandLineSource;

void record(const std::string& name, const std::string& value, OvParamSet& values,
            OvParamSet& ownValues)
{
    values.set(name, value, kCommandLineSource);
    ownValues.set(name, value, kCommandLineSource);
}

} // namespace

OvParamValueGroup::OvParamValueGroup(const std::string& name, const std::string& description,
                                     const std::string& equivalent)
    : OvParamOption(name, description, false, false, false, equivalent)
{
    // False keeps the option part that the initialiser list has just filled in; true would reset
    // that as well.
    reset(false);
}

OvParamValueGroup::OvParamValueGroup(const std::string& name, const std::string& description,
                                     bool* target, const std::string& equivalent)
    : OvParamOption(name, description, target, equivalent)
{
    reset(false);
}

OvParamValueGroup::OvParamValueGroup(const OvParamValueGroup& other)
    : OvParamOption(other), m_values(other.m_values), m_optionGroups(other.m_optionGroups)
{
}

OvParamValueGroup& OvParamValueGroup::operator=(const OvParamValueGroup& other)
{
    OvParamOption::operator=(other);
    m_values = other.m_values;
    m_optionGroups = other.m_optionGroups;
    return *this;
}

OvParamValueGroup::~OvParamValueGroup() = default;

bool OvParamValueGroup::operator==(const OvParamValueGroup& other) const
{
    if (!OvParamOption::operator==(other) ||
        get_value_param_count() != other.get_value_param_count())
        return false;
    for (int i = 0; i < get_value_param_count(); ++i)
        if (!(*m_values[i] == *other.m_values[i]))
            return false;
    return true;
}

void OvParamValueGroup::reset(bool all)
{
    if (all)
        OvParamOption::reset(true);
    m_values.clear();
    m_optionGroups.clear();
}

void OvParamValueGroup::add_value(const OvParamValue& value)
{
    m_values.add(new OvParamValue(value));
}

void OvParamValueGroup::add_option_group(const OvParamOptionGroup& group)
{
    m_optionGroups.add(new OvParamOptionGroup(group));
}

int OvParamValueGroup::get_value_param_count() const
{
    return m_values.length();
}
OvParamValue* OvParamValueGroup::get_value_param(int index) const
{
    return m_values[index];
}
int OvParamValueGroup::get_option_group_count() const
{
    return m_optionGroups.length();
}

OvParamOptionGroup* OvParamValueGroup::get_option_group(int index) const
{
    return m_optionGroups[index];
}

OvParamOption* OvParamValueGroup::find_option(const std::string& name) const
{
    // When two groups hold an option of the same name, the one in the earlier group wins and
    // decides whether a value is expected.
    for (int i = 0; i < m_optionGroups.length(); ++i)
        if (OvParamOption* option = m_optionGroups[i]->find_option(name))
            return option;
    return nullptr;
}

OvParamValue* OvParamValueGroup::find_value(const std::string& name) const
{
    for (int i = 0; i < m_values.length(); ++i)
        if (m_values[i]->get_name() == name)
            return m_values[i];
    return nullptr;
}

void OvParamValueGroup::add_to_set(OvParamSet& set) const
{
    // The order matters when names collide: the set keeps its first entry for a name, so an option
    // comes before a positional value of the same name, and both before the group.
    for (int i = 0; i < m_optionGroups.length(); ++i)
        m_optionGroups[i]->add_to_set(set);
    for (int i = 0; i < m_values.length(); ++i)
        set.add(*m_values[i]);
    set.add(*this);
}

int OvParamValueGroup::validate() const
{
    int rc = OvParamOption::validate();
    // Each loop tests rc before going on, so the first failing member ends the check and its error
    // is not overwritten by a later success.
    for (int i = 0; !ov_err_is_error(rc) && i < m_optionGroups.length(); ++i)
        rc = m_optionGroups[i]->validate();
    for (int i = 0; !ov_err_is_error(rc) && i < m_values.length(); ++i)
        rc = m_values[i]->validate();
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    // Two flexible values cannot share the spare arguments. With two optional values and one
    // argument, parse_values finds one spare and gives each value a count of 1; the first takes
    // the argument and the second fails as missing. A value that is both optional and multi-valued
    // counts once.
    int flexible = 0;
    for (int i = 0; i < m_values.length(); ++i)
        if (!m_values[i]->is_mandatory() || m_values[i]->is_multiple_values())
            ++flexible;
    if (flexible > 1)
        return ov_err_error(OvErrC_ParamAmbiguous, OV_HERE, "Greater than 1 optional values.");
    return OvErrC_ok;
}

void OvParamValueGroup::get_help(const std::string& prefix, std::ostream& out) const
{
    out << prefix << ' ' << get_synopsis(true);
    for (int i = 0; i < m_optionGroups.length(); ++i)
        if (!m_optionGroups[i]->is_hidden())
            out << '(' << m_optionGroups[i]->get_name() << " options) ";
    for (int i = 0; i < m_values.length(); ++i)
        if (!m_values[i]->is_hidden())
            out << m_values[i]->get_synopsis() << ' ';
    out << std::endl << std::endl;
    out << kDescriptionIndent << get_description() << std::endl << std::endl;
    for (int i = 0; i < m_values.length(); ++i)
        out << m_values[i]->get_help_line(kValuePrefix, kOvParamHelpWidth, kHelpSeparator)
            << std::endl;
    if (m_values.length() > 0)
        out << std::endl;
    for (int i = 0; i < m_optionGroups.length(); ++i)
        if (!m_optionGroups[i]->is_hidden())
            m_optionGroups[i]->get_help(out);
}

int OvParamValueGroup::parse(OvPtrArray<std::string>& args, OvParamSet& values,
                             OvParamSet& ownValues) const
{
    // Options go first because parse_values works out its shares from the number of arguments
    // left, which must no longer include flags or their values.
    int rc = parse_options(args, values, ownValues);
    if (!ov_err_is_error(rc))
        rc = parse_values(args, values, ownValues);
    if (ov_err_is_error(rc))
        return rc;
    if (args.length() > 0)
        return ov_err_message(OvErrC_ParamInvalid, OV_HERE,
                              "Too many parameters (starting from %s).", args[0]->c_str());
    return check_mandatory_options(values);
}

int OvParamValueGroup::parse_options(OvPtrArray<std::string>& args, OvParamSet& values,
                                     OvParamSet& ownValues) const
{
    // Going backwards keeps the indexes still to be visited valid while entries are removed. For
    // "--db x.ovf in.txt", where --db takes a value, the two plain arguments are passed over, then
    // --db takes x.ovf and in.txt stays for parse_values. An option given twice is recorded last
    // occurrence first.
    for (int i = args.length() - 1; i >= 0; --i) {
        const std::string& argument = *args[i];
        const std::string name = OvParamOption::option_name(argument);
        // Not an option: it stays in the list, either as the value of an option further left or as
        // a positional value.
        if (name.empty())
            continue;
        const OvParamOption* option = find_option(name);
        if (!option)
            return ov_err_message(OvErrC_ParamInvalid, OV_HERE, "Invalid option %s",
                                  argument.c_str());
        if (option->takes_value()) {
            // Options to the right have already been removed, so this also catches an option
            // followed only by flags: in "--db --flag" nothing is left after --db.
            if (i + 1 >= args.length())
                return ov_err_message(OvErrC_ParamInvalid, OV_HERE, "Option %s requires a value",
                                      argument.c_str());
            // Recorded before the removal, since the list owns the string. The value at i + 1 is
            // removed before the option at i, so that neither index shifts.
            record(name, *args[i + 1], values, ownValues);
            args.remove(i + 1);
        } else {
            record(name, std::string(), values, ownValues);
        }
        args.remove(i);
    }
    return OvErrC_ok;
}

int OvParamValueGroup::parse_values(OvPtrArray<std::string>& args, OvParamSet& values,
                                    OvParamSet& ownValues) const
{
    // Every mandatory value is sure of one argument and only the rest is spare. For a mandatory
    // list followed by a mandatory single value and the arguments a b c d, mandatory is 2 and
    // spare is 2: the list takes 1 + 2 = 3 (a b c) and the single value gets d.
    int mandatory = 0;
    for (int i = 0; i < m_values.length(); ++i)
        if (m_values[i]->is_mandatory())
            ++mandatory;
    // Held at zero when there are too few arguments: with one argument for two mandatory values
    // the first takes it and the loop below reports the second as missing.
    const int spare = std::max(0, args.length() - mandatory);
    for (int i = 0; i < m_values.length(); ++i) {
        const OvParamValue& value = *m_values[i];
        // Stays 0 for an optional value when nothing is spare, so an optional value placed before
        // a mandatory one does not take the latter's only argument.
        int count = 0;
        if (value.is_mandatory())
            // A mandatory list takes its own argument and every spare one.
            count = value.is_multiple_values() ? 1 + spare : 1;
        else if (spare > 0)
            count = value.is_multiple_values() ? spare : 1;
        for (; count > 0; --count) {
            if (args.length() == 0)
                return ov_err_message(OvErrC_ParamInvalid, OV_HERE,
                                      "Too few parameters (missing %s).", value.get_name().c_str());
            record(value.get_name(), *args[0], values, ownValues);
            args.remove(0);
        }
    }
    return OvErrC_ok;
}

int OvParamValueGroup::check_mandatory_options(const OvParamSet& values) const
{
    for (int g = 0; g < m_optionGroups.length(); ++g) {
        const OvParamOptionGroup& group = *m_optionGroups[g];
        for (int i = 0; i < group.get_option_count(); ++i) {
            const OvParamOption& option = *group.get_option(i);
            if (!option.is_mandatory() || !option.takes_value())
                continue;
            // Looks in values and not in ownValues, so a value that another source has already put
            // there satisfies the option. An option without an entry in the set is passed over.
            const OvParamBase* held = values.find(option.get_name());
            if (held && held->get_value_count() == 0)
                return ov_err_message(OvErrC_ParamInvalid, OV_HERE,
                                      "The %s option must have a value supplied",
                                      option.get_name().c_str());
        }
    }
    return OvErrC_ok;
}

std::ostream& OvParamValueGroup::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvParamValueGroup", out, indent);
    dump.section("Values");
    for (int i = 0; i < m_values.length(); ++i)
        m_values[i]->dump(out, indent + 1);
    dump.section("OptionGroups");
    for (int i = 0; i < m_optionGroups.length(); ++i)
        m_optionGroups[i]->dump(out, indent + 1);
    return OvParamOption::dump(dump.section("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const OvParamValueGroup& group)
{
    return group.dump(out, 0);
}

} // namespace Orvalin

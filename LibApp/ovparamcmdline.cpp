/*
 * Selects which value group a run uses and keeps the definitions and values that belong to it.
 * Option groups have to be registered before the value groups, because a value group takes its
 * copies at the moment it is added. After that, add_definitions fills the caller's set and
 * m_params, and parse picks one group and hands it the remaining arguments with both sets. The
 * built-in groups point at switches shared by the whole class, which the static queries read. The
 * error handler at the end adds the usage text to an invalid-parameter message and reports it as
 * handled.
 */
#include "ovparamcmdline.h"

#include "ovdump.h"
#include "overrdetails.h"
#include "textutils.h"

#include <ostream>

namespace Orvalin {

namespace {

const char* const kHelpName = "h";
const char* const kHelpEquivalent = "help";
const char* const kManName = "man";
const char* const kVersionName = "v";
const char* const kVersionEquivalent = "version";
const char* const kTagName = "tag";
const char* const kReleaseName = "release";
const char* const kSystemGroupName = "SystemGroup";
const char* const kSelectionIndent = "    ";

OvParamValueGroup built_in_group(const char* name, const char* description, bool* target,
                                 const char* equivalent, bool hidden)
{
    OvParamValueGroup group(name, description, target, equivalent);
    group.set_hidden(hidden);
    return group;
}

} // namespace

// These must outlive any single command line: the built-in groups are given their addresses, and
// groups are copied from one object to another. A switch held in an object could be gone while a
// copied group still pointed at it.
bool OvParamCmdLine::m_showHelpPage = false;
bool OvParamCmdLine::m_showManPage = false;
bool OvParamCmdLine::m_showVersion = false;
bool OvParamCmdLine::m_showTag = false;
bool OvParamCmdLine::m_showRelease = false;

struct OvParamCmdLine::Impl {
    OvPtrArray<OvParamValueGroup> m_valueGroup{true};
    OvPtrArray<OvParamOptionGroup> m_optionGroup{true};
};

OvParamCmdLine::OvParamCmdLine() : m_impl(std::make_unique<Impl>())
{
    reset();
}

// Delegating to the default constructor creates m_impl first; the assignment dereferences it.
OvParamCmdLine::OvParamCmdLine(const OvParamCmdLine& other) : OvParamCmdLine()
{
    *this = other;
}

OvParamCmdLine& OvParamCmdLine::operator=(const OvParamCmdLine& other)
{
    if (this != &other) {
        *m_impl = *other.m_impl;
        m_params = other.m_params;
    }
    return *this;
}

// Defaulted here rather than in the header, because unique_ptr can delete Impl only where that
// type is complete.
OvParamCmdLine::~OvParamCmdLine() = default;

bool OvParamCmdLine::operator==(const OvParamCmdLine& other) const
{
    return ov_same_items(m_impl->m_valueGroup, other.m_impl->m_valueGroup) &&
           ov_same_items(m_impl->m_optionGroup, other.m_impl->m_optionGroup) &&
           m_params == other.m_params;
}

void OvParamCmdLine::reset()
{
    m_impl->m_valueGroup.clear();
    m_impl->m_optionGroup.clear();
    m_params.clear();
    // Both objects are marked hidden before they are added, since the group stores a copy of the
    // option and the command line a copy of the group; a later change to these locals would be
    // lost. The arrays are already cleared, so this becomes option group 0.
    OvParamOption system(kOvParamSystemName, "System options", true, true, false);
    system.set_hidden(true);
    OvParamOptionGroup group(kSystemGroupName, "System Values");
    group.set_hidden(true);
    group.add_option(system);
    add_option_group(group);
}

void OvParamCmdLine::add_value_group(const OvParamValueGroup& group)
{
    // The unique_ptr frees the copy if adding an option group throws; release then passes the
    // pointer to the array. With "System Values" and one further option group registered, the copy
    // receives two groups, in that order.
    auto copy = std::make_unique<OvParamValueGroup>(group);
    for (int i = 0; i < get_option_group_count(); ++i)
        copy->add_option_group(*get_option_group(i));
    m_impl->m_valueGroup.add(copy.release());
}

void OvParamCmdLine::add_option_group(const OvParamOptionGroup& group)
{
    m_impl->m_optionGroup.add(new OvParamOptionGroup(group));
}

void OvParamCmdLine::add_help_groups()
{
    add_value_group(built_in_group(kHelpName, "Display this help page.", &m_showHelpPage,
                                   kHelpEquivalent, false));
    add_value_group(built_in_group(kManName, "Output the program options in man-page format.",
                                   &m_showManPage, "", false));
}

void OvParamCmdLine::add_version_groups()
{
    add_value_group(built_in_group(kVersionName, "Output the program version information.",
                                   &m_showVersion, kVersionEquivalent, false));
    // This group and the next are hidden, so get_usage omits them, but parse tests their flags
    // like those of the other groups.
    add_value_group(
        built_in_group(kTagName, "Show the executable tag version.", &m_showTag, "", true));
    add_value_group(built_in_group(kReleaseName, "Show the executable release version.",
                                   &m_showRelease, "", true));
}

int OvParamCmdLine::get_value_group_count() const
{
    return m_impl->m_valueGroup.length();
}

OvParamValueGroup* OvParamCmdLine::get_value_group(int index) const
{
    return m_impl->m_valueGroup[index];
}

int OvParamCmdLine::get_option_group_count() const
{
    return m_impl->m_optionGroup.length();
}

OvParamOptionGroup* OvParamCmdLine::get_option_group(int index) const
{
    return m_impl->m_optionGroup[index];
}

// Groups are searched in the order they were added, options before positional values within each.
// Every value group has its own copy of the shared options, so a name such as that of the system
// option answers with the first group's copy. Without value groups the result is nullptr, even
// though the system option group is registered.
OvParamBase* OvParamCmdLine::find_param(const std::string& name) const
{
    for (int i = 0; i < get_value_group_count(); ++i) {
        const OvParamValueGroup& group = *get_value_group(i);
        if (OvParamBase* option = group.find_option(name))
            return option;
        if (OvParamBase* value = group.find_value(name))
            return value;
    }
    return nullptr;
}

int OvParamCmdLine::set_tag_value(const std::string& name, const std::string& tag,
                                  const std::string& value)
{
    OvParamBase* definition = find_param(name);
    if (!definition)
        return ov_err_warning(OvErrC_ParamMissing, OV_HERE, "Could not get the system parameters.");
    int rc = definition->set_tag_value(tag, value);
    if (ov_err_is_error(rc))
        return rc;
    // The definition and the entry in m_params are looked up separately, so both must exist. reset
    // empties m_params, hence add_definitions has to run before a tag can be set.
    OvParamBase* own = m_params.find(name);
    if (!own)
        return ov_err_warning(OvErrC_ParamMissing, OV_HERE, "Could not get the system parameters.");
    rc = own->set_tag_value(tag, value);
    if (ov_err_is_error(rc))
        return rc;
    return OvErrC_ok;
}

// Only value groups are walked: a registered option group gets in through the copies they hold,
// and one added after the last value group contributes nothing.
void OvParamCmdLine::add_definitions(OvParamSet& set)
{
    for (int i = 0; i < get_value_group_count(); ++i) {
        get_value_group(i)->add_to_set(set);
        get_value_group(i)->add_to_set(m_params);
    }
}

void OvParamCmdLine::get_usage(const std::string& prefix, std::ostream& out) const
{
    for (int i = 0; i < get_value_group_count(); ++i)
        if (!get_value_group(i)->is_hidden())
            get_value_group(i)->get_help(prefix, out);
}

int OvParamCmdLine::parse(OvPtrArray<std::string>& args, OvParamSet& values)
{
    const OvParamValueGroup* selected = nullptr;
    // Arguments form the outer loop, so the earliest matching argument decides, not the order of
    // the groups. If groups A and B exist and the arguments are x, B's flag, A's flag, then B is
    // selected at index 1 and A's flag stays in the list for B to parse.
    for (int a = 0; !selected && a < args.length(); ++a)
        for (int g = 0; !selected && g < get_value_group_count(); ++g)
            if (get_value_group(g)->matches(*args[a])) {
                selected = get_value_group(g);
                // Removing shifts the later arguments down, which is harmless because a set
                // selection ends both loops before another index is used.
                args.remove(a);
            }
    // Reached without a flag match: the group with an empty name is the default. validate allows
    // just one such group; otherwise the first would win here.
    for (int g = 0; !selected && g < get_value_group_count(); ++g)
        if (get_value_group(g)->get_name().empty())
            selected = get_value_group(g);
    if (!selected) {
        std::string text = "Invalid commandline - Please specify one of:\n";
        for (int g = 0; g < get_value_group_count(); ++g)
            text += kSelectionIndent + get_value_group(g)->get_synopsis(false) + "\n";
        // The text goes through "%s" so that a percent sign in a synopsis is not taken as a
        // format. The error code is the one OvParamErrHandler::handle looks for.
        return ov_err_message(OvErrC_ParamInvalid, OV_HERE, "%s", text.c_str());
    }
    // Applied later, the name's value turns a built-in group's switch on.
    values.set(selected->get_name(), std::string(), std::string());
    m_params.set(selected->get_name(), std::string(), std::string());
    // Both sets were given the group's name before this call, and a failure does not undo that.
    const int rc = selected->parse(args, values, m_params);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvParamCmdLine::validate() const
{
    // The loops stop at the first error. A result that does not count as an error neither stops
    // them nor reaches the caller, who gets OvErrC_ok.
    int rc = OvErrC_ok;
    for (int i = 0; !ov_err_is_error(rc) && i < get_value_group_count(); ++i)
        rc = get_value_group(i)->validate();
    for (int i = 0; !ov_err_is_error(rc) && i < get_option_group_count(); ++i)
        rc = get_option_group(i)->validate();
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    // parse can fall back to one unnamed group only, so a second could never be selected. Counts
    // of 0 and 1 pass, 2 is an error.
    int unflagged = 0;
    for (int i = 0; i < get_value_group_count(); ++i)
        if (get_value_group(i)->get_name().empty())
            ++unflagged;
    if (unflagged > 1)
        return ov_err_error(OvErrC_ParamAmbiguous, OV_HERE,
                            "Greater than 1 un-flagged value group");
    return OvErrC_ok;
}

bool OvParamCmdLine::is_help_requested()
{
    return m_showHelpPage;
}
bool OvParamCmdLine::is_man_page_requested()
{
    return m_showManPage;
}
bool OvParamCmdLine::is_version_requested()
{
    return m_showVersion;
}
bool OvParamCmdLine::is_tag_requested()
{
    return m_showTag;
}
bool OvParamCmdLine::is_release_requested()
{
    return m_showRelease;
}

std::ostream& OvParamCmdLine::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvParamCmdLine", out, indent);
    dump.entry("m_showHelpPage", ov_bool_to_text(m_showHelpPage));
    dump.entry("m_showManPage", ov_bool_to_text(m_showManPage));
    dump.entry("m_showVersion", ov_bool_to_text(m_showVersion));
    m_params.dump(dump.section("m_params"), indent + 1);
    for (int i = 0; i < get_value_group_count(); ++i)
        get_value_group(i)->dump(dump.section("impl->m_valueGroup", i), indent + 1);
    for (int i = 0; i < get_option_group_count(); ++i)
        get_option_group(i)->dump(dump.section("impl->m_optionGroup", i), indent + 1);
    return out;
}

// dump is virtual, so a derived object passed by base reference prints its own form.
std::ostream& operator<<(std::ostream& out, const OvParamCmdLine& cmdLine)
{
    return cmdLine.dump(out, 0);
}

// The parameter error handler.

OvParamErrHandler::OvParamErrHandler(const std::string& usage, std::ostream* stream,
                                     bool triggerImmediate, bool triggerDelayed,
                                     bool manageDeletion)
    : OvErrHandler(triggerImmediate, triggerDelayed, manageDeletion), m_stream(stream),
      m_usage(usage)
{
    // With false this changes nothing, so the flags just given to the base constructor stay in
    // force.
    reset(false);
}

OvParamErrHandler::~OvParamErrHandler() = default;

bool OvParamErrHandler::operator==(const OvParamErrHandler& other) const
{
    return OvErrHandler::operator==(other) && m_stream == other.m_stream &&
           m_usage == other.m_usage;
}

void OvParamErrHandler::reset(bool all)
{
    if (all)
        OvErrHandler::reset();
}

int OvParamErrHandler::handle(OvErrDetails& details)
{
    // Both severity and code must match; otherwise the error keeps its message and its own value
    // is returned.
    if (details.get_severity() != OvErrSeverity_Message ||
        details.get_code() != OvErrC_ParamInvalid)
        return details.get_value();
    // A message "Bad value" becomes "Bad value", an empty line, then the usage. This happens even
    // when the stream is null, and the error still counts as handled.
    const std::string text = ov_err_get_message() + "\n\n" + m_usage;
    ov_err_set_message("%s", text.c_str());
    // The details are the latest error itself, so they now hold the new text.
    if (m_stream)
        *m_stream << "Error: " << details.get_details(OvErrAspect_Message) << std::flush;
    return OvErrC_okHandled;
}

std::ostream& OvParamErrHandler::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvParamErrHandler", out, indent);
    dump.entry("Usage", m_usage);
    return OvErrHandler::dump(dump.section("Base Class"), indent + 1);
}

} // namespace Orvalin

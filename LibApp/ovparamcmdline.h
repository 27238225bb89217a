#pragma once

#include "overrhandler.h"
#include "ovparamset.h"
#include "ovparamvaluegroup.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

// The definition of a program's command line: value groups, one of which each run selects, the
// option groups registered for all of them, the built-in help, manual, version, tag and release
// groups, and the hidden settings option "System" that every group accepts. Its own set holds
// the definitions it accepts and the values it supplied.
class OvParamCmdLine
{
public:
    OvParamCmdLine();
    OvParamCmdLine(const OvParamCmdLine& other);
    OvParamCmdLine& operator=(const OvParamCmdLine& other);
    virtual ~OvParamCmdLine();

    bool operator==(const OvParamCmdLine& other) const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;
    // Every group's own check, then at most one group without a flag.
    virtual int validate() const;

    // Back to the hidden settings group alone; the class-wide switches stay as they are.
    void reset();

    // The copy receives copies of the option groups registered so far, after its own: an
    // option group registered later does not reach it.
    void add_value_group(const OvParamValueGroup& group);
    void add_option_group(const OvParamOptionGroup& group);
    void add_help_groups();
    void add_version_groups();

    int get_value_group_count() const;
    OvParamValueGroup* get_value_group(int index) const;
    int get_option_group_count() const;
    OvParamOptionGroup* get_option_group(int index) const;

    // An option or positional value of some value group, by name; a group's own name is not
    // found.
    OvParamBase* find_param(const std::string& name) const;
    // Sets the tag in the definition and in this command line's own entry of that name.
    int set_tag_value(const std::string& name, const std::string& tag, const std::string& value);
    // Enters the definitions of every value group into the set and into this command line's own.
    void add_definitions(OvParamSet& set);
    // The usage block of every visible value group.
    void get_usage(const std::string& prefix, std::ostream& out) const;

    // Selects the group of the first argument equal to a group's flag (removing that argument),
    // else the group without a flag, records its name and lets it parse the rest.
    int parse(OvPtrArray<std::string>& args, OvParamSet& values);

    // Set when the value set is applied after a built-in group was selected; never cleared.
    static bool is_help_requested();
    static bool is_man_page_requested();
    static bool is_version_requested();
    static bool is_tag_requested();
    static bool is_release_requested();

protected:
    OvParamSet m_params;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;

    static bool m_showHelpPage;
    static bool m_showManPage;
    static bool m_showVersion;
    static bool m_showTag;
    static bool m_showRelease;
};

std::ostream& operator<<(std::ostream& out, const OvParamCmdLine& cmdLine);

// Installed while the parameters are processed: a user's parameter error (severity 1,
// OvErrC_ParamInvalid) gets the usage text added to its message, is written to the stream as
// "Error: " and that message, and is handled there; every other error passes on untouched.
class OvParamErrHandler : public OvErrHandler
{
public:
    OvParamErrHandler(const std::string& usage, std::ostream* stream, bool triggerImmediate,
                      bool triggerDelayed, bool manageDeletion);
    OvParamErrHandler(const OvParamErrHandler& other) = default;
    OvParamErrHandler& operator=(const OvParamErrHandler& other) = default;
    ~OvParamErrHandler() override;

    bool operator==(const OvParamErrHandler& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int handle(OvErrDetails& details) override;

    // With all the base flags go back to their defaults; the stream and usage stay.
    void reset(bool all);

private:
    std::ostream* m_stream;
    std::string m_usage;
};

} // namespace Orvalin

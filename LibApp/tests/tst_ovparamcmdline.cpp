/*
 * Tests how a command line picks one value group by its flag, parses the remaining arguments
 * against that group, and reports what does not fit, and how the error handler adds the usage to
 * such a report. The usual path is add_definitions() on an OvParamSet, then parse() into that set,
 * then apply(), which carries the values to the program's variables. add_definitions() also
 * prepares the command line's own set, so it comes before parse() and before a stored setting. The
 * built-in switches are state of the whole process, so groups that turn them on are applied only
 * in child processes.
 */
#include "overrhandlerscope.h"
#include "ovparamcmdline.h"
#include "ovtestchild.h"
#include "ovtesterror.h"
#include "ovtestparams.h"

#include <unistd.h>

#include <sstream>

using namespace Orvalin;

namespace {

// Built for the program name "P"; the tests pass the same name to get_usage(), or the two texts
// would differ.
const std::string kFinanceUsage = ov_test_finance_usage("P");

// The five switches as bits, to come back from a child process as its exit status.
int switches()
{
    // Each switch has its own bit, so the sum tells which ones are on: -v alone gives 4, and all
    // five together give 31, which still fits the eight bits of an exit status.
    return (OvParamCmdLine::is_help_requested() ? 1 : 0) |
           (OvParamCmdLine::is_man_page_requested() ? 2 : 0) |
           (OvParamCmdLine::is_version_requested() ? 4 : 0) |
           (OvParamCmdLine::is_tag_requested() ? 8 : 0) |
           (OvParamCmdLine::is_release_requested() ? 16 : 0);
}

// Shows the command line's own set, which the configuration files build on.
class OpenCmdLine : public OvParamCmdLine
{
public:
    // Copies a finished command line into this type. Definitions have to be added to the copy,
    // since own() shows the copy's set and not that of the source.
    explicit OpenCmdLine(const OvParamCmdLine& from) : OvParamCmdLine(from) {}
    const OvParamSet& own() const { return m_params; }
};

// The five bits reach 31 at most, so 100 cannot be mistaken for a set of switches, and it also
// fits an exit status.
constexpr int kChildParseFailed = 100; // beyond every combination of the five switch bits

struct CmdCase {
    const char* what;
    std::vector<std::string> args;
    const char* message; // null: the parse succeeds
    // The expected set as "name=value;" entries. The selected group stands there under its flag,
    // so the unflagged default group shows as "=;". A failed parse has expected values too: "-h
    // -v" is refused at -v but leaves "h=;".
    const char* values;
};

// The set's order: System, the built-in groups, then the finance group's entries.
const CmdCase kCmdCases[] = {
    {"no arguments select the default group", {}, nullptr, "=;"},
    {"a file name", {"x.ovf"}, nullptr, "finance=x.ovf;=;"},
    {"the long help flag", {"--help"}, nullptr, "h=;"},
    {"the short help flag", {"-h"}, nullptr, "h=;"},
    {"the manual page", {"--man"}, nullptr, "man=;"},
    {"the short version flag", {"-v"}, nullptr, "v=;"},
    {"the long version flag", {"--version"}, nullptr, "v=;"},
    {"the tag, missing from the usage", {"--tag"}, nullptr, "tag=;"},
    {"the release, missing from the usage", {"--release"}, nullptr, "release=;"},
    {"one dash before a long flag", {"-help"}, "Invalid option -help", "=;"},
    {"the first flag decides", {"-h", "-v"}, "Invalid option -v", "h=;"},
    {"a flag anywhere selects",
     {"x.ovf", "--help"},
     "Too many parameters (starting from x.ovf).",
     "h=;"},
    {"a flag given twice", {"-h", "-h"}, "Invalid option -h", "h=;"},
    {"a value that looks like a flag",
     {"--System", "-v"},
     "Option --System requires a value",
     "v=;"},
    {"a mistyped option", {"--foo"}, "Invalid option --foo", "=;"},
    {"the manager's flags",
     {"--noLastDBLoad", "x.ovf", "--noLastDBRecord"},
     nullptr,
     "noLastDBRecord=;noLastDBLoad=;finance=x.ovf;=;"},
    {"settings in the default group",
     {"--System", "a=1", "x.ovf", "--System", "b=2"},
     nullptr,
     "System=b=2,a=1;finance=x.ovf;=;"},
    {"settings in a built-in group", {"-v", "--System", "a=1"}, nullptr, "System=a=1;v=;"},
    {"the manager's flags belong to the default group",
     {"-v", "--noLastDBLoad"},
     "Invalid option --noLastDBLoad",
     "v=;"},
};

} // namespace

TEST_F(OvErrorFixture, CmdLineSelectsOneGroupAndParsesTheRest)
{
    for (const CmdCase& c : kCmdCases) {
        SCOPED_TRACE(c.what);
        // Cases share one error object. Without this, the failure of "--foo" would still be there
        // when the next case, which succeeds, checks has_error().
        m_error->clear();
        OvTestFinanceTargets targets;
        // A new command line for each case, so that no value of the case before is left in its own
        // set.
        OpenCmdLine cmdLine(ov_test_finance_cmdline(targets));
        OvParamSet values;
        cmdLine.add_definitions(values);
        OvPtrArray<std::string> args;
        ov_test_fill_args(args, c.args);

        const int rc = cmdLine.parse(args, values);
        if (c.message) {
            EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamInvalid, 1), rc);
            EXPECT_EQ(c.message, m_error->get_details(OvErrAspect_Message));
            // Looks for the file name alone, so the check does not depend on the line that raised
            // the error.
            EXPECT_NE(std::string::npos, m_error->get_location().find("ovparamcmdline.cpp"));
        } else {
            EXPECT_EQ(OvErrC_ok, rc);
            EXPECT_FALSE(m_error->has_error());
        }
        EXPECT_EQ(c.values, ov_test_set_values(values));
        // The caller's set and the command line's own set must agree, after a refused parse as
        // well.
        EXPECT_EQ(c.values, ov_test_set_values(cmdLine.own()));
    }
}

TEST(CmdLine, AppliedValuesFillTheApplicationsVariables)
{
    OvTestFinanceTargets targets;
    OvParamCmdLine cmdLine = ov_test_finance_cmdline(targets);
    OvParamSet values;
    cmdLine.add_definitions(values);
    OvPtrArray<std::string> args;
    ov_test_fill_args(args, {"--noLastDBLoad", "x.ovf"});
    ASSERT_EQ(OvErrC_ok, cmdLine.parse(args, values));
    // apply() carries the parsed values into targets, which the definitions refer to; targets is
    // therefore declared first and outlives them.
    values.apply();
    EXPECT_EQ("x.ovf", targets.finance);
    EXPECT_TRUE(targets.noLastDBLoad);
    EXPECT_FALSE(targets.noLastDBRecord);
}

TEST(CmdLine, WritesTheUsageOfTheVisibleGroups)
{
    OvTestFinanceTargets targets;
    const OvParamCmdLine cmdLine = ov_test_finance_cmdline(targets);
    std::ostringstream out;
    cmdLine.get_usage("P", out);
    EXPECT_EQ(kFinanceUsage, out.str());
}

// With no unflagged group there is nothing to fall back on, so "x.ovf" selects no group and the
// set stays empty. The message lists --tag and --release as well, although the usage leaves them
// out.
TEST_F(OvErrorFixture, CmdLineWithoutADefaultGroupListsEveryGroup)
{
    OvParamCmdLine cmdLine;
    cmdLine.add_help_groups();
    cmdLine.add_version_groups();
    OvParamSet values;
    cmdLine.add_definitions(values);
    OvPtrArray<std::string> args;
    ov_test_fill_args(args, {"x.ovf"});
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamInvalid, 1), cmdLine.parse(args, values));
    EXPECT_EQ("Invalid commandline - Please specify one of:\n"
              "    -h|--help\n"
              "    --man\n"
              "    -v|--version\n"
              "    --tag\n"
              "    --release\n",
              m_error->get_details(OvErrAspect_Message));
    EXPECT_EQ("", ov_test_set_values(values));
}

TEST_F(OvErrorFixture, CmdLineAllowsOneGroupWithoutAFlag)
{
    OvTestFinanceTargets targets;
    OvParamCmdLine cmdLine = ov_test_finance_cmdline(targets);
    EXPECT_EQ(OvErrC_ok, cmdLine.validate());
    cmdLine.add_value_group(OvParamValueGroup("", "Another default.", ""));
    // The finance command line already has its default group, so this second one without a flag
    // makes the choice ambiguous. The failure has severity 3 and is thrown until return_on_all()
    // turns it into a return value.
    EXPECT_THROW(cmdLine.validate(), OvErrDetails);
    return_on_all();
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamAmbiguous, 3), cmdLine.validate());
    EXPECT_EQ("Greater than 1 un-flagged value group", m_error->get_details(OvErrAspect_Details));
}

TEST_F(OvErrorFixture, CmdLineValidationPassesAGroupFailureOn)
{
    // Needed before validate(): the group's failure has severity 3 and would otherwise leave the
    // test as an exception.
    return_on_all();
    OvParamValueGroup group("run", "Run it.", "");
    group.add_value(OvParamValue("a", "", false, false));
    group.add_value(OvParamValue("b", "", false, false));
    OvParamCmdLine cmdLine;
    cmdLine.add_value_group(group);
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamAmbiguous, 3), cmdLine.validate());
    EXPECT_EQ("Greater than 1 optional values.", m_error->get_details(OvErrAspect_Details));
    // The fault lies within the group, yet the location names the command line's source, because
    // validate() reports the failure again as it passes it on.
    EXPECT_NE(std::string::npos, m_error->get_location().find("ovparamcmdline.cpp"));
}

TEST_F(OvErrorFixture, CmdLineOptionGroupsReachOnlyLaterValueGroups)
{
    OvParamCmdLine cmdLine;
    cmdLine.add_value_group(OvParamValueGroup("early", "Early.", ""));
    OvParamOptionGroup late("Late", "Late options.");
    late.add_option(OvParamOption("late", "Late.", false, false, false));
    cmdLine.add_option_group(late);
    cmdLine.add_value_group(OvParamValueGroup("later", "Later.", ""));
    // One group is there from construction, the hidden system group, and "Late" is the second. A
    // value group gets the option groups known when it is added: "early" has one, "later" has
    // both.
    EXPECT_EQ(2, cmdLine.get_option_group_count());
    EXPECT_EQ(1, cmdLine.get_value_group(0)->get_option_group_count());
    EXPECT_EQ(2, cmdLine.get_value_group(1)->get_option_group_count());

    OvParamSet values;
    cmdLine.add_definitions(values);
    OvPtrArray<std::string> args;
    ov_test_fill_args(args, {"--later", "--late"});
    EXPECT_EQ(OvErrC_ok, cmdLine.parse(args, values));
    ov_test_fill_args(args, {"--early", "--late"});
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamInvalid, 1), cmdLine.parse(args, values));
    // The message names --late and not --early: the flag was accepted and selected its group,
    // which does not know the option.
    EXPECT_EQ("Invalid option --late", m_error->get_details(OvErrAspect_Message));
}

TEST(CmdLine, HoldsTheHiddenSettingsOptionFromItsReset)
{
    OvTestFinanceTargets targets;
    OvParamCmdLine cmdLine = ov_test_finance_cmdline(targets);
    ASSERT_EQ(1, cmdLine.get_option_group_count());
    const OvParamOptionGroup& group = *cmdLine.get_option_group(0);
    EXPECT_EQ("SystemGroup", group.get_name());
    EXPECT_EQ("System Values", group.get_description());
    EXPECT_TRUE(group.is_hidden());
    ASSERT_EQ(1, group.get_option_count());
    OvParamOption system(kOvParamSystemName, "System options", true, true, false);
    system.set_hidden(true);
    EXPECT_TRUE(*group.get_option(0) == system);

    EXPECT_NE(nullptr, cmdLine.find_param(kOvParamSystemName));
    EXPECT_NE(nullptr, cmdLine.find_param("finance"));
    EXPECT_NE(nullptr, cmdLine.find_param("noLastDBLoad"));
    // A group's flag is no parameter. "h" appears in a parsed set but cannot be found here, and
    // neither can the default group's empty flag.
    EXPECT_EQ(nullptr, cmdLine.find_param("h"));
    EXPECT_EQ(nullptr, cmdLine.find_param(""));

    // reset() drops the value groups but leaves one option group, so the command line has the same
    // number of them as before.
    cmdLine.reset();
    EXPECT_EQ(0, cmdLine.get_value_group_count());
    EXPECT_EQ(1, cmdLine.get_option_group_count());
}

TEST_F(OvErrorFixture, CmdLineStoresASettingInTheDefinitionAndItsOwnSet)
{
    OvTestFinanceTargets targets;
    OpenCmdLine cmdLine(ov_test_finance_cmdline(targets));
    // Without the own set's entry the setting cannot be stored.
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamMissing, 2),
              cmdLine.set_tag_value(kOvParamSystemName, "width", "640"));
    EXPECT_EQ("Could not get the system parameters.", m_error->get_details(OvErrAspect_Details));

    m_error->clear();
    OvParamSet values;
    cmdLine.add_definitions(values);
    // Changes the definition and the own set, but not the caller's set, which took its copy in
    // add_definitions(). So the definition and own() now say 800 while values still says 640.
    EXPECT_EQ(OvErrC_ok, cmdLine.set_tag_value(kOvParamSystemName, "width", "800"));
    EXPECT_EQ("800", cmdLine.find_param(kOvParamSystemName)->get_tag_value("width"));
    EXPECT_EQ("System=width=800;", ov_test_set_values(cmdLine.own()));
    // The refused first call had changed the definition before the value set copied it.
    EXPECT_EQ("System=width=640;", ov_test_set_values(values));

    EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamMissing, 2),
              cmdLine.set_tag_value("nothing", "width", "640"));
    // An unknown name fails with severity 2 and returns. "finance" is known but takes no settings,
    // which is severity 3 and would be thrown without this call.
    return_on_all();
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamInvalid, 3),
              cmdLine.set_tag_value("finance", "width", "640"));
    EXPECT_EQ("System=width=800;", ov_test_set_values(cmdLine.own()));
}

TEST(CmdLine, CopiesCompareGroupsAndOwnValues)
{
    OvTestFinanceTargets targets;
    OvParamCmdLine cmdLine = ov_test_finance_cmdline(targets);
    OvParamCmdLine copy(cmdLine);
    EXPECT_TRUE(copy == cmdLine);
    EXPECT_FALSE(copy == OvParamCmdLine());

    OvParamSet values;
    copy.add_definitions(values);
    // The groups are still equal; the entries add_definitions() put in the copy's own set make the
    // difference, and the assignment below takes them away again.
    EXPECT_FALSE(copy == cmdLine);
    copy = cmdLine;
    EXPECT_TRUE(copy == cmdLine);

    std::ostringstream out;
    out << cmdLine;
    EXPECT_EQ(0u, out.str().find("OvParamCmdLine\n"));
    EXPECT_NE(std::string::npos, out.str().find(" valueGroup[3]\n"));
    EXPECT_NE(std::string::npos, out.str().find(" optionGroup[0]\n"));
}

TEST(CmdLine, BuiltInSwitchesTurnOnOnlyInTheRunThatAppliesThem)
{
    // Nothing in this program applies a built-in group outside a child process.
    ASSERT_EQ(0, switches());
    struct Case {
        std::vector<std::string> args;
        int switches;
    };
    const Case cases[] = {
        {{}, 0},        {{"-h"}, 1},         {{"--help"}, 1},
        {{"--man"}, 2}, {{"-v"}, 4},         {{"--version"}, 4},
        {{"--tag"}, 8}, {{"--release"}, 16}, {{"x.ovf"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
        // The switches are turned on in the child and end with it, so each case starts with all of
        // them off. The child's exit status brings the bits back.
        const int status = ov_test_run_child([&] {
            OvTestFinanceTargets targets;
            OvParamCmdLine cmdLine = ov_test_finance_cmdline(targets);
            OvParamSet values;
            cmdLine.add_definitions(values);
            OvPtrArray<std::string> args;
            ov_test_fill_args(args, c.args);
            if (cmdLine.parse(args, values) != OvErrC_ok)
                ::_exit(kChildParseFailed);
            // Parsing only records the selected group; applying the values is the step that turns
            // its switch on.
            values.apply();
            ::_exit(switches());
        });
        EXPECT_EQ(c.switches, status);
    }
    // The parent's switches must still be off after nine children, or later tests in this process
    // would see them on.
    EXPECT_EQ(0, switches());
}

TEST_F(OvErrorFixture, ErrHandlerPrintsAParameterErrorWithTheUsage)
{
    OvTestFinanceTargets targets;
    OvParamCmdLine cmdLine = ov_test_finance_cmdline(targets);
    std::ostringstream usage;
    cmdLine.get_usage("P", usage);
    OvParamSet values;
    cmdLine.add_definitions(values);
    std::ostringstream out;
    {
        // The handler is registered for this block alone: the handler count is 1 inside and 0
        // after it. The parse must therefore happen in here for its error to be printed.
        OvErrHandlerScope scope(new OvParamErrHandler(usage.str(), &out, true, true, true));
        EXPECT_EQ(1, m_error->get_handler_count());
        OvPtrArray<std::string> args;
        ov_test_fill_args(args, {"--foo"});
        EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamInvalid, 1), cmdLine.parse(args, values));
    }
    EXPECT_EQ(0, m_error->get_handler_count());
    const std::string expected = std::string("Invalid option --foo\n\n") + kFinanceUsage;
    EXPECT_EQ("Error: " + expected, out.str());
    EXPECT_EQ(expected, m_error->get_details(OvErrAspect_Message));
    // The handler puts the usage into the message only; the details keep the plain text.
    EXPECT_EQ("Invalid option --foo", m_error->get_details(OvErrAspect_Details));
}

TEST_F(OvErrorFixture, ErrHandlerLetsEveryOtherErrorPass)
{
    std::ostringstream out;
    OvParamErrHandler handler("usage\n", &out, true, true, false);
    struct Case {
        int code;
        int severity;
    };
    // The first two cases have the right code with another severity, the last two severity 1 with
    // another code. Neither half of the condition is enough by itself.
    const Case cases[] = {
        {OvErrC_ParamInvalid, 2},
        {OvErrC_ParamInvalid, 3},
        {OvErrC_ParamAmbiguous, 1},
        {OvErrC_FileOpen, 1},
    };
    // One case has severity 3, which would be thrown before the handler could be called.
    return_on_all();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code * 10 + c.severity);
        ov_err_raise(c.code, c.severity, OV_HERE, "Something else");
        OvErrDetails& details = *m_error->get_error();
        // An error the handler does not take comes back with its own value and leaves the stream
        // empty, so the exact comparison after the loop sees one report.
        EXPECT_EQ(details.get_value(), handler.handle(details));
        EXPECT_EQ("", out.str());
    }
    ov_err_message(OvErrC_ParamInvalid, OV_HERE, "Invalid option %s", "-x");
    EXPECT_EQ(OvErrC_okHandled, handler.handle(*m_error->get_error()));
    EXPECT_EQ("Error: Invalid option -x\n\nusage\n", out.str());

    // Without a stream the message still gets the usage.
    m_error->clear();
    OvParamErrHandler silent("usage\n", nullptr, true, true, false);
    ov_err_message(OvErrC_ParamInvalid, OV_HERE, "Invalid option %s", "-y");
    EXPECT_EQ(OvErrC_okHandled, silent.handle(*m_error->get_error()));
    EXPECT_EQ("Invalid option -y\n\nusage\n", m_error->get_details(OvErrAspect_Message));
}

TEST(ErrHandler, CopiesCompareFlagsStreamAndUsage)
{
    std::ostringstream out;
    const OvParamErrHandler handler("usage", &out, true, false, true);
    OvParamErrHandler copy(handler);
    EXPECT_TRUE(copy == handler);
    EXPECT_TRUE(copy.get_trigger_immediate());
    EXPECT_FALSE(copy.get_trigger_delayed());
    // Each comparison differs from the original in a single argument, first the usage and then the
    // stream, so each shows that this part counts.
    EXPECT_FALSE(copy == OvParamErrHandler("other", &out, true, false, true));
    EXPECT_FALSE(copy == OvParamErrHandler("usage", nullptr, true, false, true));
    copy.reset(true);
    EXPECT_FALSE(copy == handler);

    std::ostringstream dump;
    handler.dump(dump, 0);
    EXPECT_EQ(0u,
              dump.str().find("OvParamErrHandler\n Usage: usage\n Base Class\n    OvErrHandler\n"));
}

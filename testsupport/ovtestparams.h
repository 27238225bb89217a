#pragma once

#include "ovparamcmdline.h"
#include "ovparamset.h"
#include "ovtestfilebytes.h"

#include <string>
#include <vector>

namespace Orvalin {

// The program variables the finance application binds to its definitions.
struct OvTestFinanceTargets {
    std::string finance;
    bool noLastDBRecord = false;
    bool noLastDBLoad = false;
};

// The finance application's default way of calling it: the option group "DB" with the manager
// window's flags and the optional positional value "finance".
inline OvParamValueGroup ov_test_finance_group(OvTestFinanceTargets& targets)
{
    OvParamOptionGroup db("DB", "Options for standard database mode.");
    db.add_option(OvParamOption("noLastDBRecord", "Don't record this as the most recent DB.",
                                &targets.noLastDBRecord));
    db.add_option(
        OvParamOption("noLastDBLoad", "Don't load the most recent DB.", &targets.noLastDBLoad));
    OvParamValueGroup group("", "Specify the financial DB to load", "");
    group.add_value(
        OvParamValue("finance", "Name of the finance DB file.", &targets.finance, false));
    group.add_option_group(db);
    return group;
}

// The usage block of the finance definitions' value group alone.
inline std::string ov_test_finance_group_usage(const std::string& program)
{
    return program + " (DB options) [finance] \n"
                     "\n"
                     "    Specify the financial DB to load\n"
                     "\n"
                     "                  finance  Name of the finance DB file.\n"
                     "\n"
                     "  DB options:\n"
                     "\n"
                     "         --noLastDBRecord  Don't record this as the most recent DB.\n"
                     "           --noLastDBLoad  Don't load the most recent DB.\n"
                     "\n";
}

// The usage the finance definitions print, for a program of that name.
inline std::string ov_test_finance_usage(const std::string& program)
{
    return program +
           " -h|--help \n"
           "\n"
           "    Display this help page.\n"
           "\n" +
           program +
           " --man \n"
           "\n"
           "    Output the program options in man-page format.\n"
           "\n" +
           program +
           " -v|--version \n"
           "\n"
           "    Output the program version information.\n"
           "\n" +
           ov_test_finance_group_usage(program);
}

// The command line as the finance application builds it: built-in groups first.
inline OvParamCmdLine ov_test_finance_cmdline(OvTestFinanceTargets& targets)
{
    OvParamCmdLine cmdLine;
    cmdLine.add_help_groups();
    cmdLine.add_version_groups();
    cmdLine.add_value_group(ov_test_finance_group(targets));
    return cmdLine;
}

// An argument list as the parse takes it: owned copies.
inline void ov_test_fill_args(OvPtrArray<std::string>& args, const std::vector<std::string>& from)
{
    args.clear();
    for (const std::string& arg : from)
        args.add(new std::string(arg));
}

// "name=value,value;" for every entry holding values, in the set's order.
inline std::string ov_test_set_values(const OvParamSet& set)
{
    std::string text;
    for (int i = 0; i < set.size(); ++i) {
        const OvParamBase& entry = *set.get(i);
        if (entry.get_value_count() == 0)
            continue;
        text += entry.get_name() + "=";
        for (int v = 0; v < entry.get_value_count(); ++v)
            text += (v ? "," : "") + entry.get_value(v);
        text += ";";
    }
    return text;
}

} // namespace Orvalin

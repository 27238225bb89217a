/*
 * Supplies an application with fixed texts, both for the test program and for tests that build it
 * in their own process. It offers one finance group to the command line and to both settings
 * files, and its start hook prints what arrived, for the tests to compare.
 */
#pragma once

#include "ovapplication.h"
#include "ovparam.h"
#include "ovtestparams.h"

#include <iostream>

namespace Orvalin {

// The texts of the small test application.
constexpr char kTestAppName[] = "SampleApp";
constexpr char kTestAppRelease[] = "3.1";
constexpr char kTestAppTag[] = "t-9";
constexpr char kTestAppDate[] = "1 Jan 2025";
constexpr char kTestAppCompany[] = "Example Works";
constexpr char kTestAppAuthors[] = "A. Writer";

// An application with the finance definitions whose start hook tells what it was given.
class OvTestApp : public OvApplication
{
public:
    OvTestApp(int argc, char** argv)
        : OvApplication(argc, argv, kTestAppName, "Sample Application", ".sam", kTestAppRelease,
                        kTestAppTag, kTestAppDate, "A sample ledger", kTestAppCompany,
                        "Copyright notice", kTestAppAuthors, ":/logo.png", "help@example.org",
                        "https://example.org", "https://example.org/sample")
    {
    }

    int add_parameters(OvParam*, OvParamCmdLine* cmdLine, OvParamFile* userFile,
                       OvParamFile* systemFile) override
    {
        const OvParamValueGroup group = ov_test_finance_group(m_targets);
        // The three sources get the same definitions, bound to m_targets, so start can read the
        // finance value there whichever source gave it.
        cmdLine->add_value_group(group);
        userFile->add_value_group(group);
        systemFile->add_value_group(group);
        return OvErrC_ok;
    }

    int start() override
    {
        m_started = true;
        OvParam* param = OvParam::instance();
        // Tests compare this line as text, so its wording and spacing must change together with
        // theirs.
        std::cout << "start finance=" << m_targets.finance
                  << " system=" << param->get_system_file_name()
                  << " command=" << param->get_command_line() << "\n";
        return OvErrC_ok;
    }

    // Tells a test whether run got as far as start.
    bool m_started = false;
    OvTestFinanceTargets m_targets;
};

} // namespace Orvalin

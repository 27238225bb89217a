/*
 * Runs lists of steps through ov_finance_serialise and records which of them were reached. A
 * step's result decides what follows: a message or a warning lets the next step run, an error ends
 * the list. The error then reaches the caller as a return code or as a thrown OvErrDetails, and in
 * both forms its location names the caller's text given as the first argument.
 */
#include "financeserialise.h"
#include "overrfunctions.h"
#include "ovtesterror.h"

#include <gtest/gtest.h>

#include <vector>

namespace Orvalin {
namespace {

using FinanceSerialise = OvErrorFixture;

TEST_F(FinanceSerialise, AWarningOrAMessageDoesNotStopTheSteps)
{
    std::vector<int> ran;
    const int rc = ov_finance_serialise(
        "caller:1", {
                        [&] {
                            // Each step notes its number before it returns, so ran shows the order
                            // as well as the reach.
                            ran.push_back(1);
                            return ov_err_message(OvErrC_InvalidValue, OV_HERE, "note");
                        },
                        [&] {
                            ran.push_back(2);
                            return ov_err_warning(OvErrC_InvalidValue, OV_HERE, "odd");
                        },
                        [&] {
                            ran.push_back(3);
                            return int(OvErrC_ok);
                        },
                    });
    EXPECT_EQ(rc, OvErrC_ok);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(FinanceSerialise, AnErrorStopsTheStepsWithTheCallersLocation)
{
    // After this call an error comes back as a code; without it, as in the next test, the same
    // step throws.
    return_on_all();
    std::vector<int> ran;
    const int rc = ov_finance_serialise("caller:7", {
                                                        [&] {
                                                            ran.push_back(1);
                                                            return ov_err_error(OvErrC_InvalidValue,
                                                                                OV_HERE, "bad");
                                                        },
                                                        [&] {
                                                            ran.push_back(2);
                                                            return int(OvErrC_ok);
                                                        },
                                                    });
    EXPECT_TRUE(ov_err_is_error(rc));
    // The code carries the severity as a multiple of the factor, so the remainder is the bare
    // error number.
    EXPECT_EQ(rc % kOvErrSeverityFactor, int(OvErrC_InvalidValue));
    EXPECT_EQ(ran, std::vector<int>{1});
    EXPECT_NE(m_error->get_location().find("caller:7"), std::string::npos);
}

TEST_F(FinanceSerialise, AThrownErrorIsTracedAndThrownAgain)
{
    bool later = false;
    try {
        ov_finance_serialise("caller:9",
                             {
                                 [] { return ov_err_error(OvErrC_InvalidValue, OV_HERE, "bad"); },
                                 [&] {
                                     later = true;
                                     return int(OvErrC_ok);
                                 },
                             });
        // Reached only when the call returns normally, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "nothing thrown";
    } catch (const OvErrDetails& e) {
        EXPECT_NE(e.get_location().find("caller:9"), std::string::npos) << e.get_location();
    }
    EXPECT_FALSE(later);
}

} // namespace
} // namespace Orvalin

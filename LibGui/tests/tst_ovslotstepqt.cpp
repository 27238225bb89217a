/*
 * Runs ov_slot_step on steps that succeed, fail by return value, fail by exception or fail with an
 * error a handler takes care of. The answer true lets the calling command go on; a failure that
 * nobody handled is shown once, with the caller's location added, and ends it with false.
 */
#include "overrdetails.h"
#include "overrhandlerscope.h"
#include "ovslotstepqt.h"
#include "ovtestguifixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace Orvalin;

namespace {

// Takes part in the delayed pass, before the fixture's recorder, and says it handled the error.
class HandlingHandler : public OvErrHandler
{
public:
    HandlingHandler() : OvErrHandler(false, true, false) {}
    int handle(OvErrDetails& /*details*/) override { return OvErrC_okHandled; }
};

using SlotStep = OvGuiFixture;

// Raises one warning; the action the test has set decides whether it is returned or thrown.
int fail()
{
    return ov_err_warning(OvErrC_InvalidValue, OV_HERE, "Step failed.");
}

} // namespace

TEST_F(SlotStep, ASucceedingStepGoesOnAndShowsNothing)
{
    EXPECT_TRUE(ov_slot_step("slot:1", [] { return OvErrC_ok; }));
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(SlotStep, AFailureIsShownWithTheSlotsLocationAndEndsTheCommand)
{
    return_on_all();
    EXPECT_FALSE(ov_slot_step("slot:7", fail));
    ASSERT_EQ(1u, shown_errors().size());
    EXPECT_NE(std::string::npos, shown_errors()[0].get_location().find("slot:7"))
        << shown_errors()[0].get_location();
}

TEST_F(SlotStep, AThrownErrorIsShownLikeAnAnsweredOne)
{
    m_error->set_action(OvErrAction_Throw, kOvErrAllSeverities);
    EXPECT_FALSE(ov_slot_step("slot:9", fail));
    ASSERT_EQ(1u, shown_errors().size());
    EXPECT_NE(std::string::npos, shown_errors()[0].get_location().find("slot:9"));
}

TEST_F(SlotStep, AHandledFailureLetsTheCommandGoOn)
{
    return_on_all();
    HandlingHandler handling;
    const OvErrHandlerScope scope(&handling);
    // The handler's okHandled answer turns the failure into true and keeps it from the recorder.
    EXPECT_TRUE(ov_slot_step("slot:3", fail));
    EXPECT_TRUE(shown_errors().empty());
}

/*
 * Both overloads wrap their location in a callable and share one loop, which asks for the
 * location's text only once a step has failed.
 */
#include "financeserialise.h"
#include "overrdetails.h"
#include "overrfunctions.h"

namespace Orvalin {

namespace {

template <class Location>
int run_steps(const Location& location, std::initializer_list<OvFinanceSerialiseStep> steps)
{
    try {
        for (const OvFinanceSerialiseStep& step : steps) {
            const int rc = step();
            // ov_err_is_error notes the failure, so that the pass answers it even unrecorded.
            if (ov_err_is_error(rc) && ov_err_is_serious(rc))
                return ov_err_pass(location(), nullptr);
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, location());
    }
    // Also reached with an empty list or after steps that only warned: a warning's code is
    // dropped, not returned.
    return OvErrC_ok;
}

} // namespace

int ov_finance_serialise(const std::string& location,
                         std::initializer_list<OvFinanceSerialiseStep> steps)
{
    // Capturing by reference is enough, as the callable is not used after run_steps returns.
    return run_steps([&location] { return location; }, steps);
}

int ov_finance_serialise(const char* sourceFile, int line,
                         std::initializer_list<OvFinanceSerialiseStep> steps)
{
    return run_steps(
        [sourceFile, line] { return std::string(ov_err_location(sourceFile, line, nullptr)); },
        steps);
}

} // namespace Orvalin

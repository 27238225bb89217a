#pragma once

#include "overrdetails.h"
#include "overrfunctions.h"
#include "overror.h"

#include <string>

namespace Orvalin {

// The failure idiom of a command (a slot) for one of its steps: a failure, answered or thrown,
// gets the slot's location and goes to the error handlers' delayed pass, which shows the error
// dialog. True when the command goes on: the step succeeded, or a handler answered that it
// handled the failure.
template <class Step> bool ov_slot_step(const std::string& location, Step&& step)
{
    try {
        if (!ov_err_is_error(step()))
            return true;
    } catch (OvErrDetails&) {
        // The thrown error is the latest recorded one; it is shown like an answered failure.
    }
    ov_err_pass(location, nullptr);
    return !ov_err_is_error(OvError::instance()->run_handlers(false));
}

} // namespace Orvalin

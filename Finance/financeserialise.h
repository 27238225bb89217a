#pragma once

#include <functional>
#include <initializer_list>
#include <string>

namespace Orvalin {

// One entry (or the stored-object part) of a finance record's serialise, in either direction.
using OvFinanceSerialiseStep = std::function<int()>;

// Runs the steps in order. An error or a fatal error, answered or thrown, ends the run at once
// with the location added to its trace; the members read before keep their new values. A warning
// or a message was reported when it was raised and does not stop the run.
int ov_finance_serialise(const std::string& location,
                         std::initializer_list<OvFinanceSerialiseStep> steps);

} // namespace Orvalin

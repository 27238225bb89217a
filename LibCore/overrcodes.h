#pragma once

#include "overrcodetable.h"

namespace Orvalin {

// Every registered code as a named number, in the order of the one code table.
enum OvErrCodeNumber : int {
#define OV_ERR_CODE_ENUM(name, message) name,
    OV_ERR_CODE_TABLE(OV_ERR_CODE_ENUM)
#undef OV_ERR_CODE_ENUM
        OvErrC_tableSize
};

// Which text of an error is meant.
enum OvErrAspect { OvErrAspect_Details = 0, OvErrAspect_Message = 1, OvErrAspect_Both = 2 };

// The severity of an error: stored and compared as these numbers, 0 to 4.
enum OvErrSeverity : int {
    OvErrSeverity_Information = 0, // an ordinary answer, never a failure
    OvErrSeverity_Message = 1,     // a mistake in the user's input, told to the user
    OvErrSeverity_Warning = 2,
    OvErrSeverity_Error = 3, // serious: thrown with the default actions
    OvErrSeverity_Fatal = 4  // serious: ends the process with the default actions
};

constexpr int kOvErrSeverityCount = 5; // OvErrSeverity_Information to OvErrSeverity_Fatal
constexpr int kOvErrAllSeverities = 5; // passed to the stream and action setters: every severity
constexpr int kOvErrSeverityFactor = 100000; // value = severity * factor + code

// What the error service does after reporting an error.
enum OvErrAction { OvErrAction_Abort = 0, OvErrAction_Throw = 1, OvErrAction_Return = 2 };

} // namespace Orvalin

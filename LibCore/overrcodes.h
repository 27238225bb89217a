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

constexpr int kOvErrSeverityCount = 5; // severities 0 (information) to 4 (fatal)
constexpr int kOvErrAllSeverities = 5; // passed to the stream and action setters: every severity
constexpr int kOvErrSeverityFactor = 100000; // value = severity * factor + code

// What the error service does after reporting an error.
enum OvErrAction { OvErrAction_Abort = 0, OvErrAction_Throw = 1, OvErrAction_Return = 2 };

} // namespace Orvalin

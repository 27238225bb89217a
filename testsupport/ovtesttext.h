#pragma once

#include "ovobject.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace Orvalin {

// The object's block of the text format; a failure to write it fails the test.
inline std::string ov_test_text_of(const OvObject& object)
{
    std::string text;
    EXPECT_EQ(OvErrC_ok, object.to_string(text));
    return text;
}

// The object's debug dump from indent 0.
inline std::string ov_test_dump_of(const OvObject& object)
{
    std::ostringstream out;
    object.dump(out, 0);
    return out.str();
}

} // namespace Orvalin

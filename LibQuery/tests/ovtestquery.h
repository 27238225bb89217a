#pragma once

#include "ovobject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Orvalin {

constexpr int kTestSeverityMessage = 1;
constexpr int kTestSeverityError = 3;

// The value an error of the severity and code answers.
inline int ov_test_err_value(int severity, int code)
{
    return severity * kOvErrSeverityFactor + code;
}

// The object's block of the text format.
inline std::string ov_test_written(const OvObject& object)
{
    std::string text;
    EXPECT_EQ(OvErrC_ok, object.to_string(text));
    return text;
}

// A new object of the class the block names, read from it; null when that fails.
inline std::unique_ptr<OvObject> ov_test_read_back(const std::string& text)
{
    OvObject* read = nullptr;
    EXPECT_EQ(OvErrC_ok, OvObject::create_from_string(text, &read));
    return std::unique_ptr<OvObject>(read);
}

} // namespace Orvalin

#pragma once

#include "ovparam.h"
#include "ovparamcmdline.h"
#include "ovparamfile.h"
#include "ovparamvaluegroup.h"
#include "ovtestfilebytes.h"
#include "ovtestguifixture.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvalin {

// The GUI fixture with a settings store, its user file in the test's directory, installed as the
// parameter singleton for the test. The files hold settings once a value group is added to them.
class OvSettingsFixture : public OvGuiFixture
{
protected:
    void SetUp() override
    {
        OvGuiFixture::SetUp();
        auto* param = new OvParam(0, nullptr, "Sample", "1.0", "", "", "", "", "", "");
        const OvParamValueGroup group("", "Run the program", "");
        OvParamCmdLine cmdLine;
        cmdLine.add_value_group(group);
        param->set_cmd_line(cmdLine);
        OvParamFile user(user_path(), true);
        user.add_value_group(group);
        param->add_file(user);
        OvParam::replace_instance(param);
        ASSERT_EQ(OvErrC_ok, param->process(nullptr));
    }
    void TearDown() override
    {
        OvParam::delete_instance();
        OvGuiFixture::TearDown();
    }

    std::string user_path() const { return path("user.cfg"); }
    std::string file_text() const { return ov_test_read_file(user_path()); }

    static std::string get(const std::string& tag)
    {
        return OvParam::instance()->get_system_value(tag);
    }
    static int set(const std::string& tag, const std::string& value)
    {
        return OvParam::instance()->set_system_value(tag, value);
    }

    // Every later store fails: the store has no user file.
    static void break_store() { OvParam::replace_instance(new OvParam); }
};

} // namespace Orvalin

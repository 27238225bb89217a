#pragma once

#include "overror.h"

#include <gtest/gtest.h>

#include <sstream>

namespace Orvalin {

// A fresh error service whose echoes go to a string, for every test that raises.
class OvErrorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OvError::replace_instance(new OvError);
        m_error = OvError::instance();
        m_error->set_stream(&m_echo, kOvErrAllSeverities);
    }
    void TearDown() override { OvError::replace_instance(new OvError); }

    void return_on_all() { m_error->set_action(OvErrAction_Return, kOvErrAllSeverities); }

    OvError* m_error = nullptr;
    std::ostringstream m_echo;
};

} // namespace Orvalin

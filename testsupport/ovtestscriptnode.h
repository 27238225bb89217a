#pragma once

#include "ovtestdatabase.h"

namespace Orvalin {

constexpr const char* kScriptOut = "out"; // the variable through which a test script answers

// A database with one node that has the variable.
class ScriptNodeFixture : public DatabaseFixture
{
protected:
    void SetUp() override
    {
        DatabaseFixture::SetUp();
        m_node = add_node();
        ASSERT_NE(m_node, nullptr);
        m_node->set_variable(kScriptOut, "", false);
    }

    TestNode* m_node = nullptr;
};

} // namespace Orvalin

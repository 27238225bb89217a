#pragma once

#include "overrdetails.h"
#include "overrhandler.h"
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

// Counts the reports that reach the process's error service while it is installed there.
class OvReportCounter : public OvErrHandler
{
public:
    OvReportCounter() : OvErrHandler(true, false, false) { OvError::instance()->add_handler(this); }
    ~OvReportCounter() override { OvError::instance()->remove_handler(this); }
    OvReportCounter(const OvReportCounter&) = delete;
    OvReportCounter& operator=(const OvReportCounter&) = delete;

    int handle(OvErrDetails& details) override
    {
        ++m_reports;
        return details.get_value();
    }
    int reports() const { return m_reports; }

private:
    int m_reports = 0;
};

} // namespace Orvalin

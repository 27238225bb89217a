#pragma once

#include "financeclasses.h"
#include "ovdatetestsupport.h"
#include "ovtestdbrecord.h"

#include <string>

namespace Orvalin {

// A fresh error service, fixed now and dates in UTC, and the finance classes registered, so that
// blocks read by class name from the first test on.
class FinanceFixture : public OvDateFixture
{
protected:
    void SetUp() override
    {
        OvDateFixture::SetUp();
        ov_register_finance_classes();
    }

    // The first line of the latest error's technical text.
    std::string latest_message() const
    {
        const std::string& details = m_error->get_details(OvErrAspect_Details);
        return details.substr(0, details.find('\n'));
    }

    // A date of the fixture's zone (UTC); month and day counted from 0.
    static OvDate date(int year, int month, int day, int hour = 0, int minute = 0)
    {
        return OvDate(year, month, day, hour, minute, 0, 0);
    }
};

} // namespace Orvalin

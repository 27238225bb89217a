#pragma once

#include "ovdatesettings.h"
#include "ovtestfinancefile.h"

#include <string>

namespace Orvalin {

// A finance database to fill, with the date texts of queries read in UTC (the zone of the
// fixture's dates) whatever the machine's zone, and now fixed at Wed 25-Dec-2013 07:05:09 UTC.
class FinanceSummaryFixture : public FinanceFilesFixture
{
protected:
    void SetUp() override
    {
        OvDateSettings::replace_instance(new OvDateSettings);
        OvDateSettings::instance()->set_time_zone(0);
        FinanceFilesFixture::SetUp();
    }

    void TearDown() override
    {
        FinanceFilesFixture::TearDown();
        OvDateSettings::replace_instance(new OvDateSettings);
    }

    // The first line of the latest error's technical text.
    std::string latest_message() const
    {
        const std::string& details = m_error->get_details(OvErrAspect_Details);
        return details.substr(0, details.find('\n'));
    }

    // A UTC date to the second; month and day counted from 0.
    static OvDate time_of(int year, int month, int day, int hour, int minute, int second)
    {
        return OvDate(year, month, day, hour, minute, second, 0);
    }
};

} // namespace Orvalin

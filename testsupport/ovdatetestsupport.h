#pragma once

#include "ovdate.h"
#include "ovdatesettings.h"
#include "ovtesterror.h"
#include "ovtimezone.h"

#include <ctime>

namespace Orvalin {

// Fresh date settings for every test, independent of the machine's zone: dates are shown in
// UTC, and the "machine's zone" is one that no test date uses unless a test sets another.
// The current time is fixed.
class OvDateFixture : public OvErrorFixture
{
protected:
    static constexpr int kUnusedLocalZone = -25200;      // GMT-03:30
    static constexpr std::time_t kFixedNow = 1387955109; // Wed 25-Dec-2013 07:05:09 UTC

    void SetUp() override
    {
        OvErrorFixture::SetUp();
        OvDateSettings::replace_instance(new OvDateSettings);
        settings()->set_local_time_zone(kUnusedLocalZone);
        settings()->set_time_zone(0);
        set_now(kFixedNow);
    }

    void TearDown() override
    {
        OvDate::set_clock(nullptr);
        OvDateSettings::replace_instance(new OvDateSettings);
        OvErrorFixture::TearDown();
    }

    static OvDateSettings* settings() { return OvDateSettings::instance(); }

    static void set_now(std::time_t now)
    {
        s_now = now;
        OvDate::set_clock(&fixed_clock);
    }

private:
    static std::time_t fixed_clock() { return s_now; }
    static inline std::time_t s_now = 0;
};

} // namespace Orvalin

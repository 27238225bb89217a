#pragma once

#include "ovdateparser.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvalin {

// Takes each step read once from the date, period after period, beside the parser's reading of
// "+" and the step relative to the same date: both must give the same dates, zones included.
inline void ov_test_steps_as_parsed(const OvDate& first)
{
    constexpr int kPeriods = 400;
    for (const char* text :
         {"1 day", "1 week", "1 month", "1 year", "2 days", "-1 month", "3 hours", "90 minutes",
          "45 seconds", "1 d", "1 mo", "1 Day", "  2   weeks "}) {
        SCOPED_TRACE(text);
        OvDateStep step;
        ASSERT_TRUE(step.read(text));
        OvDate date = first;
        for (int i = 0; i < kPeriods; ++i) {
            const OvDate parsed = OvDateParser::parse(std::string("+") + text, nullptr, &date);
            const OvDate stepped = step.after(date);
            ASSERT_TRUE(parsed == stepped && parsed.get_zone() == stepped.get_zone())
                << date.format("%d-%b-%Y %H:%M:%S %Z") << " gave "
                << stepped.format("%d-%b-%Y %H:%M:%S %Z") << ", parsed "
                << parsed.format("%d-%b-%Y %H:%M:%S %Z");
            date = stepped;
        }
    }
}

} // namespace Orvalin

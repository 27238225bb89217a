#pragma once

#include "ovscriptbudget.h"

#include <cstdint>

namespace Orvalin {

// Gives the script budget, for one test, a short budget and a clock of the test's own, so that
// no outcome depends on the machine's speed: every reading answers the clock's time and then
// moves it on by one step, so a runaway script is stopped after the same number of checks
// anywhere; advance() and set_time() let time pass, or turn it back, in a test's own code.
// Resident memory stays as it is unless the test gives a reading of its own, which it ends.
class OvShortScriptBudget
{
public:
    static constexpr std::int64_t kStepMs = 10; // a budget of n steps ends at the n+1st reading

    explicit OvShortScriptBudget(int ms) : m_saved(OvScriptBudget::time_budget())
    {
        OvScriptBudget::set_time_budget(ms);
        OvScriptBudget::set_clock([this] {
            ++m_readings;
            const std::int64_t now = m_now;
            m_now += kStepMs;
            return now;
        });
    }
    ~OvShortScriptBudget()
    {
        OvScriptBudget::set_memory_reader(nullptr);
        OvScriptBudget::set_clock(nullptr);
        OvScriptBudget::set_time_budget(m_saved);
    }
    OvShortScriptBudget(const OvShortScriptBudget&) = delete;
    OvShortScriptBudget& operator=(const OvShortScriptBudget&) = delete;

    void advance(std::int64_t ms) { m_now += ms; }
    std::int64_t now() const { return m_now; } // without reading the clock
    void set_time(std::int64_t ms) { m_now = ms; }
    int readings() const { return m_readings; }

private:
    int m_saved;
    std::int64_t m_now = 0;
    int m_readings = 0;
};

} // namespace Orvalin

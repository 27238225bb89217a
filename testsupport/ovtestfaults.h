#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Orvalin {

// The faults a test over many generated cases finds, by kind, each with the cases that show it
// and what the first of them told: one failure a kind, so that a fault every case shares does not
// bury the others.
class OvTestFaults
{
public:
    static constexpr size_t kShownCases = 5;
    static constexpr size_t kShownTold = 1500; // characters of the first case's messages

    void add(const std::string& kind, const std::string& testCase, const std::string& told)
    {
        std::vector<std::string>& cases = m_cases[kind];
        if (cases.empty())
            m_told[kind] = told.substr(0, kShownTold);
        cases.push_back(testCase);
    }

    // One failure for each kind found.
    void report() const
    {
        for (const auto& [kind, cases] : m_cases) {
            std::string shown;
            for (size_t i = 0; i < cases.size() && i < kShownCases; ++i)
                shown += "\n  " + cases[i];
            ADD_FAILURE() << kind << ": " << cases.size() << " cases, such as" << shown
                          << "\nThe first told:\n"
                          << m_told.at(kind);
        }
    }

private:
    std::map<std::string, std::vector<std::string>> m_cases;
    std::map<std::string, std::string> m_told;
};

} // namespace Orvalin

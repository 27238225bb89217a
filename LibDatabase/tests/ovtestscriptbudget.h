#pragma once

#include "ovscriptbudget.h"

namespace Orvalin {

// Shortens the script time budget for one test, so runaway cases end quickly.
class OvShortScriptBudget
{
public:
    explicit OvShortScriptBudget(int ms) : m_saved(OvScriptBudget::time_budget())
    {
        OvScriptBudget::set_time_budget(ms);
    }
    ~OvShortScriptBudget() { OvScriptBudget::set_time_budget(m_saved); }
    OvShortScriptBudget(const OvShortScriptBudget&) = delete;
    OvShortScriptBudget& operator=(const OvShortScriptBudget&) = delete;

private:
    int m_saved;
};

} // namespace Orvalin

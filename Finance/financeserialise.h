#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>

namespace Orvalin {

// One entry (or the stored-object part) of a finance record's serialise, in either direction:
// the step as the caller wrote it, not a copy, so that a record read or written costs no room
// per step. It lives as long as the list of steps it is given in.
class OvFinanceSerialiseStep
{
public:
    template <class Step,
              class = std::enable_if_t<!std::is_same_v<std::decay_t<Step>, OvFinanceSerialiseStep>>>
    OvFinanceSerialiseStep(const Step& step)
        : m_step(std::addressof(step)),
          m_run([](const void* callable) { return (*static_cast<const Step*>(callable))(); })
    {
    }
    int operator()() const { return m_run(m_step); }

private:
    const void* m_step;
    int (*m_run)(const void*);
};

// Runs the steps in order. An error or a fatal error, answered or thrown, ends the run at once
// with the location added to its trace; the members read before keep their new values. A warning
// or a message was reported when it was raised and does not stop the run.
int ov_finance_serialise(const std::string& location,
                         std::initializer_list<OvFinanceSerialiseStep> steps);
// The same with the location as a source file and line, made into text only for a failure: a
// file's open and save run the steps of every record.
int ov_finance_serialise(const char* sourceFile, int line,
                         std::initializer_list<OvFinanceSerialiseStep> steps);

} // namespace Orvalin

/*
 * Holds an error code as a copyable value that owns its texts, filled at construction and
 * afterwards changed only by assignment or reset.
 */
#pragma once

#include <cstdio>
#include <string>

namespace Orvalin {

// One registered error code: its number, its name and its one-sentence message.
class OvErrCode
{
public:
    OvErrCode();
    OvErrCode(int code, const std::string& name, const std::string& description);
    OvErrCode(const OvErrCode&) = default;
    OvErrCode& operator=(const OvErrCode&) = default;
    virtual ~OvErrCode() = default;

    bool operator==(const OvErrCode& other) const;

    int get_code() const { return m_code; }
    // The reference lasts only as long as this object, and its text changes with assignment or
    // reset.
    const std::string& get_name() const { return m_name; }
    const std::string& get_description() const { return m_description; }

    void reset();
    virtual void print(FILE* out, int indent) const;

private:
    int m_code;
    std::string m_name;
    std::string m_description;
};

} // namespace Orvalin

#pragma once

#include <iosfwd>
#include <string>

namespace Orvalin {

class OvDBObject;

// One finding of the consistency checker: the object it is about (its id and the title it had
// when the finding was made), the kind of finding as an error code number, a short heading and
// the full explanation with the advice what to do. Findings live in memory only.
class OvDBCheckItem
{
public:
    static constexpr int kNoCode = -1; // the code of a cleared item

    OvDBCheckItem(const OvDBObject* object, int errorCode, const std::string& message,
                  const std::string& shortMessage);
    OvDBCheckItem(const OvDBCheckItem& other) = default;
    OvDBCheckItem& operator=(const OvDBCheckItem& other) = default;
    virtual ~OvDBCheckItem();

    bool operator==(const OvDBCheckItem& other) const;

    // Id and code -1, the texts empty.
    void clear();

    int get_id() const;
    const std::string& get_title() const;
    int get_error_code() const;
    const std::string& get_message() const;
    // Despite its name the longer text: the explanation and the advice.
    const std::string& get_short_message() const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    int m_id;
    std::string m_title;
    int m_errorCode;
    std::string m_message;
    std::string m_shortMessage;
};

std::ostream& operator<<(std::ostream& out, const OvDBCheckItem& item);

} // namespace Orvalin

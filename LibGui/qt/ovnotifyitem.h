#pragma once

#include <iosfwd>
#include <string>

namespace Orvalin {

// The object ids of the notifications that concern no single stored object; each leads to the
// tool that fixes what it reports.
constexpr int kOvNotifyIntegrity = -100; // the consistency check found problems
constexpr int kOvNotifyBuild = -101;     // a specification or query does not build
constexpr int kOvNotifyScript = -102;    // a script's last run failed

// One line of a database window's notification list: the text shown, the object it concerns (or
// one of the ids above) and the key the list is sorted by, lowest first.
class OvNotifyItem
{
public:
    OvNotifyItem();
    OvNotifyItem(const std::string& message, int objectId, double priority);
    OvNotifyItem(const OvNotifyItem& other);
    OvNotifyItem& operator=(const OvNotifyItem& other);
    virtual ~OvNotifyItem();

    bool operator==(const OvNotifyItem& other) const;

    void init();

    virtual std::ostream& dump(std::ostream& out, int indent) const;

    const std::string& get_message() const { return m_message; }
    int get_object_id() const { return m_objectId; }
    double get_priority() const { return m_priority; }

    // The order of OvPtrArray::sort: non-zero when a belongs at or after b, so that the sort
    // keeps notifications of equal priority in the order they were added.
    static int compare_priority(const OvNotifyItem* a, const OvNotifyItem* b);

private:
    std::string m_message;
    int m_objectId;
    double m_priority;
};

std::ostream& operator<<(std::ostream& out, const OvNotifyItem& item);

} // namespace Orvalin

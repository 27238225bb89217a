/*
 * Holds one notification as plain values that are copied and compared whole, with a text dump and
 * the pairwise test a sort can order them by.
 */
#include "ovnotifyitem.h"

#include <ostream>

namespace Orvalin {

OvNotifyItem::OvNotifyItem()
{
    init();
}

OvNotifyItem::OvNotifyItem(const std::string& message, int objectId, double priority)
    : m_message(message), m_objectId(objectId), m_priority(priority)
{
}

OvNotifyItem::OvNotifyItem(const OvNotifyItem& other) = default;

OvNotifyItem& OvNotifyItem::operator=(const OvNotifyItem& other) = default;

OvNotifyItem::~OvNotifyItem() = default;

bool OvNotifyItem::operator==(const OvNotifyItem& other) const
{
    return m_message == other.m_message && m_objectId == other.m_objectId &&
           m_priority == other.m_priority;
}

void OvNotifyItem::init()
{
    // The default constructor relies on this to give the id and priority a value; -1 stays clear
    // of the header's special ids, -100 to -102.
    m_message.clear();
    m_objectId = -1;
    m_priority = 0;
}

std::ostream& OvNotifyItem::dump(std::ostream& out, int indent) const
{
    // An indent of 2 gives eight blanks; a negative one would convert to a huge unsigned length.
    const std::string blanks(4 * indent, ' ');
    out << blanks << "OvNotifyItem\n";
    out << blanks << " Message:  " << m_message << "\n";
    out << blanks << " ObjectId: " << m_objectId << "\n";
    out << blanks << " Priority: " << m_priority << "\n";
    return out;
}

int OvNotifyItem::compare_priority(const OvNotifyItem* a, const OvNotifyItem* b)
{
    // Priorities 2 and 3 give 0, while 3 and 3 give 1. Neither pointer may be null.
    return a->m_priority >= b->m_priority;
}

std::ostream& operator<<(std::ostream& out, const OvNotifyItem& item)
{
    return item.dump(out, 0);
}

} // namespace Orvalin

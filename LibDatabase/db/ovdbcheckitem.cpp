/*
 * Holds one finding as plain copied values, filled by the constructor and afterwards changed only
 * as a whole, by clear or assignment.
 */
#include "ovdbcheckitem.h"
#include "ovdbobject.h"
#include "ovdump.h"

#include <ostream>

namespace Orvalin {

// Keeps no pointer to the object, so the item can still be read once the object is gone. A null
// object gives kNoId and an empty title, for a finding about no particular object.
OvDBCheckItem::OvDBCheckItem(const OvDBObject* object, int errorCode, const std::string& message,
                             const std::string& shortMessage)
    : m_id(object ? object->get_id() : OvDBObject::kNoId),
      m_title(object ? object->get_title() : std::string()), m_errorCode(errorCode),
      m_message(message), m_shortMessage(shortMessage)
{
}

OvDBCheckItem::~OvDBCheckItem() = default;

// Compares the title too, so findings made before and after a renaming of the same object are not
// equal.
bool OvDBCheckItem::operator==(const OvDBCheckItem& other) const
{
    return m_id == other.m_id && m_title == other.m_title && m_errorCode == other.m_errorCode &&
           m_message == other.m_message && m_shortMessage == other.m_shortMessage;
}

void OvDBCheckItem::clear()
{
    // The same id that the constructor gives an item without an object.
    m_id = OvDBObject::kNoId;
    m_title.clear();
    m_errorCode = kNoCode;
    m_message.clear();
    m_shortMessage.clear();
}

int OvDBCheckItem::get_id() const
{
    return m_id;
}

const std::string& OvDBCheckItem::get_title() const
{
    return m_title;
}

int OvDBCheckItem::get_error_code() const
{
    return m_errorCode;
}

const std::string& OvDBCheckItem::get_message() const
{
    return m_message;
}

const std::string& OvDBCheckItem::get_short_message() const
{
    return m_shortMessage;
}

std::ostream& OvDBCheckItem::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvDBCheckItem", out, indent);
    dump.entry("m_id", std::to_string(m_id));
    dump.entry("m_title", m_title);
    dump.entry("m_errorCode", std::to_string(m_errorCode));
    dump.entry("m_message", m_message);
    dump.entry("m_shortMessage", m_shortMessage);
    return dump.flush();
}

std::ostream& operator<<(std::ostream& out, const OvDBCheckItem& item)
{
    return item.dump(out, 0);
}

} // namespace Orvalin

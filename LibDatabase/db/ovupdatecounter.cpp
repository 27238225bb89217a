/*
 * Stamps objects with values of one static counter, so that a stamp and a remembered counter value
 * can be compared to see which is newer. Marking an object advances the counter; assigning,
 * resetting or restoring a stamp leaves it alone. These changes report to stamp_changed, which
 * does nothing here and is there for derived classes to override.
 */
#include "ovupdatecounter.h"

#include "ovdump.h"

#include <ostream>
#include <string>

namespace Orvalin {

namespace {

// Below the counter's start of 0, so an unmarked object answers false even to is_updated_since(0).
constexpr OvUpdateStamp kNeverUpdated = -1; // the stamp of an object not changed since it was made

} // namespace

OvUpdateStamp OvUpdateCounter::m_mainCounter = 0;

OvUpdateCounter::OvUpdateCounter() : m_lastUpdate(kNeverUpdated) {}

OvUpdateCounter::OvUpdateCounter(const OvUpdateCounter& other) = default;

OvUpdateCounter& OvUpdateCounter::operator=(const OvUpdateCounter& other)
{
    set_last_update(other.m_lastUpdate);
    return *this;
}

OvUpdateCounter::~OvUpdateCounter() = default;

bool OvUpdateCounter::operator==(const OvUpdateCounter& other) const
{
    return m_lastUpdate == other.m_lastUpdate;
}

void OvUpdateCounter::reset()
{
    set_last_update(kNeverUpdated);
}

// With the counter at 7 the object gets 8: is_updated_since(7) is then true, is_updated_since(8)
// false.
OvUpdateStamp OvUpdateCounter::mark_updated()
{
    const OvUpdateStamp previous = m_lastUpdate;
    m_lastUpdate = get_main_counter(true);
    stamp_changed(previous);
    return m_lastUpdate;
}

bool OvUpdateCounter::is_updated_since(OvUpdateStamp since) const
{
    return m_lastUpdate > since;
}

OvUpdateStamp OvUpdateCounter::get_main_counter(bool advance)
{
    if (advance)
        ++m_mainCounter;
    return m_mainCounter;
}

void OvUpdateCounter::set_last_update(OvUpdateStamp stamp)
{
    const OvUpdateStamp previous = m_lastUpdate;
    m_lastUpdate = stamp;
    // Putting back the stamp already held is no change, so the hook stays silent.
    if (stamp != previous)
        stamp_changed(previous);
}

void OvUpdateCounter::stamp_changed(OvUpdateStamp) {}

OvUpdateStamp OvUpdateCounter::get_last_update() const
{
    return m_lastUpdate;
}

std::ostream& OvUpdateCounter::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvUpdateCounter", out, indent);
    dump.entry("m_mainCounter", std::to_string(m_mainCounter));
    dump.entry("m_lastUpdate", std::to_string(m_lastUpdate));
    return out;
}

} // namespace Orvalin

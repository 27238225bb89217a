#pragma once

#include <cstdint>
#include <iosfwd>

namespace Orvalin {

// A change stamp: a value of the process-wide main counter. 64 bits, so that a long session's
// stamps never wrap and an object never reads as older than it is.
using OvUpdateStamp = std::int64_t;

// The change stamp of a stored object. One main counter for the whole process only ever grows;
// an object changed keeps the counter's new value, so comparing its stamp with a remembered
// counter value tells whether it changed after that moment. Stamps live in memory only.
class OvUpdateCounter
{
public:
    OvUpdateCounter();
    OvUpdateCounter(const OvUpdateCounter& other);
    OvUpdateCounter& operator=(const OvUpdateCounter& other);
    virtual ~OvUpdateCounter();

    bool operator==(const OvUpdateCounter& other) const;

    void reset();

    // Advances the main counter and gives the object its new value, which it answers.
    OvUpdateStamp mark_updated();
    // True when the object's stamp is strictly greater than the given one.
    bool is_updated_since(OvUpdateStamp since) const;

    // The main counter; with advance it is first moved on, so the answer is a moment that no
    // object carries yet.
    static OvUpdateStamp get_main_counter(bool advance);

    // Gives the object back a stamp it carried before; the main counter is not touched.
    void set_last_update(OvUpdateStamp stamp);
    OvUpdateStamp get_last_update() const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;

protected:
    // Told after every change of the stamp, with the stamp it replaced, so that a holder of
    // many objects can keep track of the changed ones without visiting them all.
    virtual void stamp_changed(OvUpdateStamp previous);

private:
    // Shared by every object of every database; stamps are given and compared on one thread.
    static OvUpdateStamp m_mainCounter;

    OvUpdateStamp m_lastUpdate;
};

} // namespace Orvalin

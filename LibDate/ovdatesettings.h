#pragma once

#include "ovobject.h"
#include "ovsingleton.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

// The process-wide preferences of the date classes: numeric order, first day of the week, the
// display formats, the default zone, the machine's own zone and the length of a working day.
// Also a stored object, written and read in the text format.
class OvDateSettings : public OvSingleton<OvDateSettings>, public OvObject
{
public:
    static constexpr const char* kClassName = "OvDateSettings";

    OvDateSettings();
    OvDateSettings(const OvDateSettings& other);
    OvDateSettings& operator=(const OvDateSettings& other);
    ~OvDateSettings() override;

    bool operator==(const OvDateSettings& other) const;

    // The defaults, the machine's zone as it is now; alsoObject also drops unconsumed entries.
    void reset(bool alsoObject);

    bool get_us_date() const;
    // Month-first order, with the formats that go with it.
    void set_us_date(bool us);
    bool get_sunday_start() const;
    void set_sunday_start(bool sundayStart);
    const std::string& get_date_format() const;
    void set_date_format(const std::string& format);
    const std::string& get_day_format() const;
    // A real zone code or OvZone_Local.
    int get_time_zone() const;
    // OvZone_Local and OvZone_Default store the machine's zone; other special codes change
    // nothing.
    void set_time_zone(int code);
    int get_local_time_zone() const;
    void set_local_time_zone(int code);
    double get_work_hours() const;
    void set_work_hours(double hours);

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    void register_class() override;

    static int create(OvObject** out, const OvObject* from);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The settings as a block of the text format.
std::ostream& operator<<(std::ostream& out, const OvDateSettings& settings);

} // namespace Orvalin

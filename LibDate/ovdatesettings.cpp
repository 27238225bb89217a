/*
 * Holds the preferences the date classes share in a private Impl whose member initialisers are the
 * defaults. reset replaces the whole Impl and then asks the system for the machine's zone; the
 * constructors run it before anything is copied in. The setters store what they are given, except
 * that the zone setter filters special codes and the date-order setter also swaps both formats.
 * serialise walks one field list for reading and for writing, and after a read puts the former
 * zone or working day back if the new one is out of range.
 */
#include "ovdatesettings.h"

#include "ovdump.h"
#include "ovsrlvalue.h"
#include "ovtimezone.h"
#include "textutils.h"

#include <cmath>
#include <ostream>

namespace Orvalin {

namespace {

// Also the upper limit for the working day that serialise accepts.
constexpr double kFullDayHours = 24.0; // by default a working day is the whole day
// The initial format is the only one here with %z; the two formats that set_us_date chooses
// between leave it out.
constexpr const char* kDateFormat = "%a %d-%b-%Y %H:%M:%S %z";
constexpr const char* kDayFormat = "%d-%b-%Y";
constexpr const char* kPlainDateFormat = "%a %d-%b-%Y %H:%M:%S";
constexpr const char* kUsDateFormat = "%a %b %d, %Y %H:%M:%S";
constexpr const char* kUsDayFormat = "%b %d, %Y";

// The constant exists for its initialiser, which registers the creator while the program's static
// objects are being set up.
const int kRegistered =
    OvObject::register_creator(OvDateSettings::kClassName, &OvDateSettings::create);

} // namespace

// Copying, comparing and resetting the settings each work on this struct as a whole. A new field
// is copied and reset without further work, but has to be added by hand to operator== and, if it
// is to be stored, to serialise.
struct OvDateSettings::Impl {
    bool m_USDate = false;
    bool m_sundayStart = false;
    std::string m_dateFormat = kDateFormat;
    std::string m_dayFormat = kDayFormat;
    int m_timeZone = OvZone_Local;
    // The 0 does not outlast construction: reset fills in the machine's zone.
    int m_localTimeZone = 0;
    double m_workHours = kFullDayHours;

    bool operator==(const Impl& other) const
    {
        return m_USDate == other.m_USDate && m_sundayStart == other.m_sundayStart &&
               m_dateFormat == other.m_dateFormat && m_dayFormat == other.m_dayFormat &&
               m_timeZone == other.m_timeZone && m_localTimeZone == other.m_localTimeZone &&
               m_workHours == other.m_workHours;
    }
};

OvDateSettings::OvDateSettings() : m_impl(std::make_unique<Impl>())
{
    reset(false);
}

OvDateSettings::OvDateSettings(const OvDateSettings& other)
    : OvSingleton<OvDateSettings>(), OvObject(other), m_impl(std::make_unique<Impl>())
{
    // Registers the new object under its class; the values set here, the machine's zone included,
    // are then overwritten by those of other.
    reset(false);
    *m_impl = *other.m_impl;
}

OvDateSettings& OvDateSettings::operator=(const OvDateSettings& other)
{
    if (this != &other) {
        // The contents are copied rather than the pointer, so each object keeps an Impl of its
        // own.
        OvObject::operator=(other);
        *m_impl = *other.m_impl;
    }
    return *this;
}

OvDateSettings::~OvDateSettings() = default;

bool OvDateSettings::operator==(const OvDateSettings& other) const
{
    return OvObject::operator==(other) && *m_impl == *other.m_impl;
}

void OvDateSettings::reset(bool alsoObject)
{
    if (alsoObject)
        OvObject::reset();
    *m_impl = Impl();
    // Has to come after the fresh Impl, which would put the zone back to 0.
    m_impl->m_localTimeZone = ov_system_zone_code();
    register_class();
}

bool OvDateSettings::get_us_date() const
{
    return m_impl->m_USDate;
}

void OvDateSettings::set_us_date(bool us)
{
    m_impl->m_USDate = us;
    // Replaces both formats, including any set through set_date_format, so a caller who wants a
    // format of their own must set it after the date order.
    m_impl->m_dateFormat = us ? kUsDateFormat : kPlainDateFormat;
    m_impl->m_dayFormat = us ? kUsDayFormat : kDayFormat;
}

bool OvDateSettings::get_sunday_start() const
{
    return m_impl->m_sundayStart;
}

void OvDateSettings::set_sunday_start(bool sundayStart)
{
    m_impl->m_sundayStart = sundayStart;
}

const std::string& OvDateSettings::get_date_format() const
{
    return m_impl->m_dateFormat;
}

void OvDateSettings::set_date_format(const std::string& format)
{
    m_impl->m_dateFormat = format;
}

const std::string& OvDateSettings::get_day_format() const
{
    return m_impl->m_dayFormat;
}

int OvDateSettings::get_time_zone() const
{
    return m_impl->m_timeZone;
}

void OvDateSettings::set_time_zone(int code)
{
    // Both special codes are resolved at once to the machine's zone as a plain code. A later
    // set_local_time_zone therefore does not move a default zone that was stored this way.
    if (code == OvZone_Local || code == OvZone_Default)
        m_impl->m_timeZone = m_impl->m_localTimeZone;
    else if (ov_zone_is_real(code))
        m_impl->m_timeZone = code;
}

int OvDateSettings::get_local_time_zone() const
{
    return m_impl->m_localTimeZone;
}

void OvDateSettings::set_local_time_zone(int code)
{
    m_impl->m_localTimeZone = code;
}

double OvDateSettings::get_work_hours() const
{
    return m_impl->m_workHours;
}

void OvDateSettings::set_work_hours(double hours)
{
    m_impl->m_workHours = hours;
}

std::ostream& OvDateSettings::dump(std::ostream& out, int indent) const
{
    OvDump dump(kClassName, out, indent);
    dump.entry("impl->m_USDate", ov_bool_to_text(m_impl->m_USDate));
    dump.entry("impl->m_sundayStart", ov_bool_to_text(m_impl->m_sundayStart));
    dump.entry("impl->m_dateFormat", m_impl->m_dateFormat);
    dump.entry("impl->m_dayFormat", m_impl->m_dayFormat);
    dump.entry("impl->m_timeZone", ov_int_to_text(m_impl->m_timeZone));
    dump.entry("impl->m_localTimeZone", ov_int_to_text(m_impl->m_localTimeZone));
    dump.section("Base Class");
    return OvObject::dump(out, indent + 1);
}

int OvDateSettings::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    Impl& impl = *m_impl;
    // Kept from before the read, so that a value out of range can be replaced by the one that was
    // in force.
    const int zoneBefore = impl.m_timeZone;
    const double hoursBefore = impl.m_workHours;
    OvSrlValue<bool> usDate(impl.m_USDate);
    OvSrlValue<bool> sundayStart(impl.m_sundayStart);
    OvSrlValue<int> timeZone(impl.m_timeZone);
    OvSrlValue<double> workHours(impl.m_workHours);
    // The rc chain stops at the first error, and later fields are then not touched. The machine's
    // zone is not in the list, as it belongs to the computer and not to the stored preferences.
    int rc = serialise_value(in, out, prefix, "USDate", usDate);
    if (!ov_err_is_error(rc))
        rc = serialise_value(in, out, prefix, "SundayStart", sundayStart);
    if (!ov_err_is_error(rc))
        rc = serialise_string(in, out, prefix, "DateFormat", impl.m_dateFormat);
    if (!ov_err_is_error(rc))
        rc = serialise_string(in, out, prefix, "DayFormat", impl.m_dayFormat);
    if (!ov_err_is_error(rc))
        rc = serialise_value(in, out, prefix, "timeZone", timeZone);
    if (!ov_err_is_error(rc))
        rc = serialise_value(in, out, prefix, "workHours", workHours);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, "while serialising the date settings");
    // After writing there is nothing to check: the checks below concern values that have just been
    // read.
    if (!in)
        return OvErrC_ok;

    // A zone that is not a real code would leave the default zone without an end when resolved,
    // and a working day outside (0, 24] hours turns every typed day into nonsense.
    if (!ov_zone_is_real(impl.m_timeZone) && impl.m_timeZone != OvZone_Local) {
        ov_err_warning(OvErrC_InvalidValue, OV_HERE,
                       "Date settings: time zone %d is not a zone; keeping %d.", impl.m_timeZone,
                       zoneBefore);
        impl.m_timeZone = zoneBefore;
    }
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // as well. A stored 0 or 25 gives a warning and the earlier hours; the read itself still
    // succeeds.
    if (!(impl.m_workHours > 0.0 && impl.m_workHours <= kFullDayHours)) {
        ov_err_warning(OvErrC_InvalidValue, OV_HERE,
                       "Date settings: %g work hours a day is out of range; keeping %g.",
                       impl.m_workHours, hoursBefore);
        impl.m_workHours = hoursBefore;
    }
    return OvErrC_ok;
}

void OvDateSettings::register_class()
{
    register_as(kClassName, &OvDateSettings::create);
}

int OvDateSettings::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<OvDateSettings>(out, from, kClassName);
}

std::ostream& operator<<(std::ostream& out, const OvDateSettings& settings)
{
    settings.write(out);
    return out;
}

} // namespace Orvalin

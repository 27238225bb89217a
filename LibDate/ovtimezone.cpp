#include "ovtimezone.h"

#include "ovcalendar.h"
#include "ovdate.h"
#include "ovdatedetails.h"
#include "ovdatesettings.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace Orvalin {

namespace {

constexpr int kNoonHour = 12;            // daylight saving is asked for the middle of the day
constexpr int kTmYearBase = 1900;        // struct tm counts years from here
constexpr int kLatestUnknownYear = 1900; // the system's rules are asked for 1970 up to this year
const char* const kZoneVariable = "TZ";
constexpr size_t kMaxKeptDays = 1 << 16; // far more days than a summary shows; then kept afresh

// The system's daylight-saving answers by day, for the zone TZ named when they were asked.
struct DstDays {
    std::mutex m_mutex;
    bool m_zoneSet = false;
    std::string m_zone;
    std::map<std::tuple<int, int, int>, bool> m_days;
};

DstDays& dst_days()
{
    static DstDays days;
    return days;
}

// The local zone with the daylight-saving bit that the system gives the date's day.
int local_zone_for(const OvDate& date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    ov_day_of_year_to_date(date.get_day_of_year(), date.get_year(), year, month, day);
    return ov_zone_with_dst(OvDateSettings::instance()->get_local_time_zone(),
                            ov_is_dst(day, month, year));
}

// The settings' zone as a real code; anything but a real code stands for the local zone.
int settings_zone_for(const OvDate& date)
{
    const int zone = OvDateSettings::instance()->get_time_zone();
    return ov_zone_is_real(zone) ? zone : local_zone_for(date);
}

std::string offset_name(int code)
{
    const int offset = code / 2;
    std::string name = "GMT";
    if (offset != 0) {
        const int magnitude = std::abs(offset);
        const int hours = magnitude / kOvSecondsPerHour;
        const int minutes = magnitude % kOvSecondsPerHour / kOvSecondsPerMinute;
        const int seconds = magnitude % kOvSecondsPerMinute;
        char buffer[32];
        const char sign = offset > 0 ? '+' : '-';
        if (minutes == 0)
            std::snprintf(buffer, sizeof buffer, "%c%02d", sign, hours);
        else if (seconds == 0)
            std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", sign, hours, minutes);
        else
            std::snprintf(buffer, sizeof buffer, "%c%02d:%02d:%02d", sign, hours, minutes, seconds);
        name += buffer;
    }
    if (ov_zone_has_dst(code))
        name += " DST";
    return name;
}

} // namespace

bool ov_zone_is_real(int code)
{
    return code >= -kOvZoneCodeLimit && code <= kOvZoneCodeLimit;
}

int ov_zone_offset(int code, bool applyDst)
{
    int offset = code / 2;
    if (applyDst && ov_zone_has_dst(code))
        offset += kOvDstShift;
    return offset;
}

int ov_zone_code(int offset, bool inDst, bool offsetIncludesDst)
{
    if (inDst && offsetIncludesDst)
        offset -= kOvDstShift;
    if (offset < -kOvSecondsPerDay || offset > kOvSecondsPerDay)
        return 0;
    int code = offset * 2;
    if (inDst)
        code += offset < 0 ? -1 : 1;
    return code;
}

int ov_zone_with_dst(int code, bool dst)
{
    if (ov_zone_has_dst(code) == dst)
        return code;
    if (dst)
        return code < 0 ? code - 1 : code + 1;
    return code < 0 ? code + 1 : code - 1;
}

bool ov_zone_has_dst(int code)
{
    return code % 2 != 0;
}

bool ov_zone_same_offset(int a, int b)
{
    return a / 2 == b / 2;
}

int ov_resolve_zone(int code, const OvDate& date)
{
    if (ov_zone_is_real(code))
        return code;
    if (code == OvZone_Local)
        return local_zone_for(date);
    if (code == OvZone_Keep && date.get_zone() != OvZone_Keep) {
        const int own = date.get_zone();
        if (ov_zone_is_real(own))
            return own;
        if (own == OvZone_Local)
            return local_zone_for(date);
    }
    return settings_zone_for(date);
}

std::string ov_zone_name(int code, int inner)
{
    switch (code) {
    case OvZone_Local:
        return "Local Time";
    case OvZone_Keep:
        if (ov_zone_is_real(inner) || inner == OvZone_Local)
            return "Keep (" + ov_zone_name(inner, OvZone_Keep) + ")";
        return "Keep";
    case OvZone_Default: {
        const int zone = OvDateSettings::instance()->get_time_zone();
        return ov_zone_name(ov_zone_is_real(zone) ? zone : OvZone_Local, OvZone_Keep);
    }
    default:
        return offset_name(code);
    }
}

bool ov_zone_matches_system_dst(const OvDate& date)
{
    if (!ov_zone_same_offset(date.get_zone(), OvDateSettings::instance()->get_local_time_zone()))
        return false;
    const OvDateDetails local(date, OvZone_Keep);
    return ov_zone_has_dst(date.get_zone()) == ov_is_dst(local.DayMonth, local.Month, local.Year);
}

bool ov_is_dst(int day, int month, int year)
{
    std::tm tm{};
    tm.tm_year = year > kLatestUnknownYear ? year - kTmYearBase : kOvEpochYear - kTmYearBase;
    tm.tm_mon = month;
    tm.tm_mday = day + 1;
    tm.tm_hour = kNoonHour;
    tm.tm_isdst = -1;
    // mktime reads the zone's rules afresh at every call (TZ and the zone file): a daily summary
    // asks for thousands of days. The answers are kept while TZ names the same zone.
    DstDays& known = dst_days();
    const std::lock_guard<std::mutex> lock(known.m_mutex);
    const char* zone = std::getenv(kZoneVariable);
    if (known.m_zoneSet != (zone != nullptr) || (zone && known.m_zone != zone) ||
        known.m_days.size() >= kMaxKeptDays) {
        known.m_days.clear();
        known.m_zoneSet = zone != nullptr;
        known.m_zone = zone ? zone : "";
    }
    const auto key = std::make_tuple(tm.tm_year, tm.tm_mon, tm.tm_mday);
    const auto found = known.m_days.find(key);
    if (found != known.m_days.end())
        return found->second;
    std::mktime(&tm);
    const bool dst = tm.tm_isdst > 0;
    known.m_days.emplace(key, dst);
    return dst;
}

bool ov_system_has_dst()
{
    static const bool inForce = [] {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        return tm.tm_isdst > 0;
    }();
    return inForce;
}

int ov_system_zone_code()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return ov_zone_code(static_cast<int>(tm.tm_gmtoff), ov_system_has_dst(), true);
}

} // namespace Orvalin

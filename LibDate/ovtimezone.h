#pragma once

#include <string>

namespace Orvalin {

class OvDate;

// A zone in one int: the standard offset east of UTC in seconds times 2, moved one step further
// from zero when daylight saving applies (UTC+01:00 is 7200, in summer 7201; UTC-05:00 is -36000,
// in summer -36001). Codes from -86400 to 86400 are real zones; three codes above them are special.
using OvTimeZoneCode = int;

enum OvZoneSpecial : int {
    OvZone_Local = 90000,   // the machine's zone, daylight saving decided per day by the system
    OvZone_Keep = 90001,    // the zone the date already has
    OvZone_Default = 90002, // the time zone of the date settings
};

constexpr int kOvZoneCodeLimit = 86400; // codes within plus or minus this are real zones
constexpr int kOvDstShift = 3600;       // daylight saving moves the clock one hour on

bool ov_zone_is_real(int code);
int ov_zone_offset(int code, bool applyDst);
int ov_zone_code(int offset, bool inDst, bool offsetIncludesDst);
int ov_zone_with_dst(int code, bool dst);
bool ov_zone_has_dst(int code);
bool ov_zone_same_offset(int a, int b);

// A real code for the date: special codes resolved against the date and the date settings; always
// ends, a settings zone that is not itself real counting as the local zone.
int ov_resolve_zone(int code, const OvDate& date);

// "GMT+01 DST", "GMT+05:30", "Local Time", "Keep (GMT)", ...; inner is the zone Keep stands for.
std::string ov_zone_name(int code, int inner);

// Whether the date is in the machine's zone with the daylight-saving bit the system gives its day.
bool ov_zone_matches_system_dst(const OvDate& date);

// The system's daylight-saving rule for 12:00 of the day (years up to 1900 ask for 1970); each
// day's answer is kept while the TZ variable names the same zone.
bool ov_is_dst(int day, int month, int year);
// Whether daylight saving was in force when first asked; kept for the run.
bool ov_system_has_dst();
// The machine's zone now: its standard offset, with the bit when daylight saving is in force.
int ov_system_zone_code();

} // namespace Orvalin

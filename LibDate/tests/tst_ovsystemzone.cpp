// Dates in the machine's own zone. These tests run only in the programs that ctest starts with
// TZ set (OV_TEST_ZONE names the zone), since daylight saving comes from the C library.

#include "ovdatedetails.h"
#include "ovdateparser.h"
#include "ovdatetestsupport.h"
#include "ovteststeps.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

using namespace Orvalin;

namespace {

// ZoneCount is both the length of the per-zone tables and the mark for "no zone found". A new zone
// goes before it and needs an entry at the same place in kNames and in each table.
enum Zone { Europe, America, Utc, ZoneCount };

// One expectation per zone, in the order of Zone.
template <class T> using PerZone = T[ZoneCount];

// The base fixture is set up once the zone is known. Until then m_zone stays ZoneCount, which
// TearDown reads as nothing to undo.
class DateSystemZone : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        const char* name = std::getenv("OV_TEST_ZONE");
        if (!name)
            GTEST_SKIP() << "runs only with TZ set, from ctest";
        const char* kNames[] = {"Europe", "America", "Utc"};
        for (int i = 0; i < ZoneCount; ++i)
            if (std::strcmp(name, kNames[i]) == 0)
                m_zone = Zone(i);
        // An unknown name ends SetUp here, so no test body runs with an index past the end of its
        // tables.
        ASSERT_NE(ZoneCount, m_zone) << name;
        OvErrorFixture::SetUp();
        // Fresh settings for each test, so that a zone set in one does not carry over into the
        // next.
        OvDateSettings::replace_instance(new OvDateSettings);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even after a skip or a fatal failure in SetUp, when the base
        // fixture was not set up and must not be taken down.
        if (m_zone == ZoneCount)
            return;
        // Takes away the fixed clock that NowIsShownInTheLocalZone installs, which would otherwise
        // outlast its test.
        OvDate::set_clock(nullptr);
        OvDateSettings::replace_instance(new OvDateSettings);
        OvErrorFixture::TearDown();
    }

    template <class T> const T& pick(const PerZone<T>& values) const { return values[m_zone]; }

    Zone m_zone = ZoneCount;
};

// A code is twice the standard offset in seconds: one hour east is 2 * 3600 = 7200, five hours
// west is 2 * -18000 = -36000.
constexpr int kWinter[ZoneCount] = {7200, -36000, 0}; // standard codes of the three zones
// Daylight saving makes the code odd, one step away from zero; the offset inside it stays the
// standard one.
constexpr int kSummer[ZoneCount] = {7201, -36001, 0};

} // namespace

TEST_F(DateSystemZone, DaylightSavingFollowsTheSystemsRule)
{
    struct Case {
        // Day and month count from zero, so {24, 11, 2013} is 25 December. The trace below prints
        // these raw numbers.
        int day, month, year;
        PerZone<bool> dst;
    };
    const Case kCases[] = {
        {0, 6, 2013, {true, true, false}},   {24, 11, 2013, {false, false, false}},
        {30, 2, 2013, {true, true, false}},  // 31 March: Europe changed that night
        {29, 2, 2013, {false, true, false}}, // 30 March: America had changed already
        {0, 6, 1850, {true, true, false}},   // years up to 1900 ask for July 1970
        {0, 0, 1850, {false, false, false}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(pick(c.dst), ov_is_dst(c.day, c.month, c.year));
    }
}

TEST_F(DateSystemZone, SettingsFindTheMachinesStandardOffset)
{
    const int local = OvDateSettings::instance()->get_local_time_zone();
    // Compared without the daylight bit, so that 7200 and 7201 both pass for Europe; the next
    // check settles the bit.
    EXPECT_TRUE(ov_zone_same_offset(kWinter[m_zone], local)) << local;
    EXPECT_EQ(ov_system_has_dst(), ov_zone_has_dst(local));
    EXPECT_EQ(ov_system_zone_code(), local);
    // Storing the default code must read back as the machine's zone, not as the special code
    // itself.
    OvDateSettings::instance()->set_time_zone(OvZone_Default);
    EXPECT_EQ(local, OvDateSettings::instance()->get_time_zone());
}

TEST_F(DateSystemZone, LocalZoneTakesEachDaysDaylightBit)
{
    struct Case {
        int month;
        PerZone<int> zone;
        PerZone<int> utcHour;
    };
    const Case kCases[] = {
        {6, {7201, -36001, 0}, {10, 16, 12}},
        {11, {7200, -36000, 0}, {11, 17, 12}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.month);
        const OvDate date(2013, c.month, 0, 12, 0, 0, OvZone_Local);
        EXPECT_EQ(pick(c.zone), date.get_zone());
        // The date holds its time in UTC. Noon in July is 10:00 UTC in Europe, two hours ahead,
        // and 16:00 UTC in New York, four hours behind.
        EXPECT_EQ(pick(c.utcHour) * 3600, date.get_seconds());
        const OvDate byDefault(2013, c.month, 0, 12, 0, 0, OvZone_Default);
        EXPECT_EQ(date, byDefault);
        EXPECT_TRUE(ov_zone_matches_system_dst(date));
        const OvDate utc(2013, c.month, 0, 12, 0, 0, 0);
        // Code 0 fits the machine's zone just where the standard offset is zero, so this is true
        // for Utc and false for the other two.
        EXPECT_EQ(pick(kWinter) == 0, ov_zone_matches_system_dst(utc));
    }
}

TEST_F(DateSystemZone, OldFormTakesTheDaylightBitOfItsLocalDay)
{
    std::istringstream summer("1372680000"); // 1 July 2013 12:00 UTC
    OvDate date;
    summer >> date;
    EXPECT_EQ(pick(kSummer), date.get_zone());
    // The number counts UTC seconds, so noon UTC is expected in each zone; what differs between
    // zones is the code.
    EXPECT_EQ(12 * 3600, date.get_seconds());
    std::istringstream winter("1387972800"); // 25 December 2013 12:00 UTC
    // Read into the same object, so the winter code must replace the summer one: 7201 becomes 7200
    // in Europe.
    winter >> date;
    EXPECT_EQ(pick(kWinter), date.get_zone());
}

TEST_F(DateSystemZone, DefaultFormatShowsNoZoneForLocalDates)
{
    const OvDate summer(2013, 6, 0, 14, 30, 0, OvZone_Local);
    EXPECT_EQ("Mon 01-Jul-2013 14:30:00", summer.format(""));
    // 39600 is 2 * 19800 seconds, five and a half hours east. None of the three zones has that
    // offset, so the zone must be printed.
    const OvDate elsewhere(2013, 6, 0, 14, 30, 0, 39600);
    EXPECT_EQ("Mon 01-Jul-2013 14:30:00 GMT+05:30", elsewhere.format(""));
}

TEST_F(DateSystemZone, NowIsShownInTheLocalZone)
{
    // 1 July 2013 12:00 UTC. Being static, it can be read by the lambda without a capture.
    static const std::time_t kJuly = 1372680000;
    OvDate::set_clock([] { return kJuly; });
    const OvDate now = OvDate::now();
    EXPECT_EQ(pick(kSummer), now.get_zone());
    EXPECT_EQ(12 * 3600, now.get_seconds());
}

TEST_F(DateSystemZone, ParsedDatesFollowTheLocalDaylightRule)
{
    struct Case {
        const char* text;
        PerZone<int> zone;
        // Minutes after midnight UTC. 14:30 in a European summer is 12:30 UTC, 12 * 60 + 30 = 750;
        // with NODST the same text is 13:30 UTC, 810.
        PerZone<int> utcMinutes;
    };
    const Case kCases[] = {
        // Without a zone the text is local time, daylight saving as the system says.
        {"1-Jul-2013 14:30", {7201, -36001, 0}, {750, 1110, 870}},
        {"25-Dec-2013 14:30", {7200, -36000, 0}, {810, 1170, 870}},
        // A zone with the machine's offset becomes the local zone.
        {"GMT+01:00 1-Jul-2013 14:30", {7201, 7200, 7200}, {750, 810, 810}},
        {"GMT-05:00 1-Jul-2013 14:30", {-36000, -36001, -36000}, {1170, 1110, 1170}},
        // DST and NODST fix the zone as given.
        {"GMT+01:00 NODST 1-Jul-2013 14:30", {7200, 7200, 7200}, {810, 810, 810}},
        {"NODST 1-Jul-2013 14:30", {7200, -36000, 0}, {810, 1170, 870}},
        {"LOCAL 1-Jul-2013 14:30", {7201, -36001, 0}, {750, 1110, 870}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const OvDate date = OvDateParser::parse(c.text, nullptr, nullptr);
        EXPECT_EQ(pick(c.zone), date.get_zone());
        EXPECT_EQ(pick(c.utcMinutes) * 60, date.get_seconds());
    }
}

TEST_F(DateSystemZone, RelativeStepsAcrossTheChangeKeepTheLocalTime)
{
    const OvDate winter(2013, 0, 14, 9, 0, 0, OvZone_Local);
    // The last argument is the date that the step counts from, here 15 January 09:00 local time.
    // Six months on, the clock still reads 09:00, although the UTC hour moves from 8 to 7 in
    // Europe.
    const OvDate summer = OvDateParser::parse("+6 months", nullptr, &winter);
    EXPECT_EQ(pick(kSummer), summer.get_zone());
    EXPECT_EQ("15-Jul-2013 09:00", summer.format("%d-%b-%Y %H:%M"));
}

TEST_F(DateSystemZone, StepReadOnceFollowsTheLocalDaylightRuleAsTheParserDoes)
{
    // Through both changes of two years, by every kind of step.
    ov_test_steps_as_parsed(OvDate(2013, 0, 14, 0, 0, 0, OvZone_Local));
    // Starts at 23:30 on 31 March, the day on which Europe changed, while New York had changed
    // three weeks before.
    ov_test_steps_as_parsed(OvDate(2013, 2, 30, 23, 30, 0, OvZone_Local));
}

/*
 * Checks the arithmetic on zone codes, then how codes are named and resolved, and last the
 * daylight saving that is kept per day. A code is twice the standard offset in seconds, made odd
 * by one step away from zero when daylight saving holds. The TimeZoneCode tests call plain
 * functions on numbers and need no fixture. The TimeZone tests take the date fixture, because
 * their answers depend on the settings, the error output or the machine's zone.
 */
#include "ovdatetestsupport.h"
#include "ovtestenv.h"
#include "ovtimezone.h"

#include <sstream>

using namespace Orvalin;

using TimeZone = OvDateFixture;

TEST(TimeZoneCode, EncodesOffsetsWithAndWithoutDaylightSaving)
{
    struct Case {
        // The offset may already contain the summer hour, and includesDst says so. New York in
        // summer can come as -18000 without it or as -14400 with it; both give 2 * -18000 - 1 =
        // -36001.
        int offset;
        bool inDst;
        bool includesDst;
        int code;
    };
    const Case kCases[] = {
        {3600, true, true, 1},          // Western Europe in summer: UTC plus summer time
        {7200, true, true, 7201},       // Central Europe in summer
        {3600, false, false, 7200},     // Central Europe in winter
        {0, false, false, 0},           // UTC
        {-18000, true, false, -36001},  // New York, summer time not in the offset
        {-14400, true, true, -36001},   // New York in summer
        {-18000, false, false, -36000}, // New York in winter
        {19800, false, false, 39600},   // India
        {90000, false, false, 0},       // beyond one day
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.offset << " dst " << c.inDst);
        // 90000 seconds is 25 hours, and such an offset gives code 0 instead of a code out of
        // range.
        EXPECT_EQ(c.code, ov_zone_code(c.offset, c.inDst, c.includesDst));
    }
}

TEST(TimeZoneCode, OffsetsAddTheSummerHourOnlyWhenAsked)
{
    struct Case {
        int code;
        // The summer hour is added when it is asked for and the code is odd: 7201 gives 3600 +
        // 3600 = 7200, while 7200 gives 3600 even when asked.
        bool applyDst;
        int offset;
    };
    const Case kCases[] = {{1, true, 3600},         {1, false, 0},      {-36001, true, -14400},
                           {-36001, false, -18000}, {7201, true, 7200}, {7200, true, 3600},
                           {39600, false, 19800},   {0, true, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.offset, ov_zone_offset(c.code, c.applyDst));
    }
}

TEST(TimeZoneCode, DaylightBitMovesAwayFromZero)
{
    EXPECT_EQ(-36000, ov_zone_with_dst(-36001, false));
    EXPECT_EQ(-36001, ov_zone_with_dst(-36000, true));
    // From zero the bit goes upwards, to 1. Setting it again, as the next line does, must not step
    // on to 2.
    EXPECT_EQ(1, ov_zone_with_dst(0, true));
    EXPECT_EQ(1, ov_zone_with_dst(1, true));
    EXPECT_EQ(7200, ov_zone_with_dst(7200, false));
    EXPECT_TRUE(ov_zone_has_dst(-36001));
    EXPECT_FALSE(ov_zone_has_dst(-36000));
    EXPECT_TRUE(ov_zone_same_offset(7200, 7201));
    EXPECT_TRUE(ov_zone_same_offset(-36000, -36001));
    // Halving drops the odd step towards zero, so -1 stands for offset 0 just as 1 does.
    EXPECT_TRUE(ov_zone_same_offset(0, -1));
    EXPECT_FALSE(ov_zone_same_offset(7200, 0));
    // The limits themselves are real codes: 86400 is 2 * 43200 seconds, twelve hours either way.
    // 93600 would be thirteen hours.
    EXPECT_TRUE(ov_zone_is_real(-86400));
    EXPECT_TRUE(ov_zone_is_real(86400));
    EXPECT_FALSE(ov_zone_is_real(93600));
}

TEST_F(TimeZone, NamesShowOffsetDaylightAndSpecialCodes)
{
    struct Case {
        int code;
        // The zone shown in parentheses after "Keep"; a default inner zone adds nothing. 39630 in
        // the table is 19815 seconds, which is 5 hours, 30 minutes and 15 seconds.
        int inner;
        const char* name;
    };
    const Case kCases[] = {
        {0, OvZone_Keep, "GMT"},
        {7201, OvZone_Keep, "GMT+01 DST"},
        {39600, OvZone_Keep, "GMT+05:30"},
        {39630, OvZone_Keep, "GMT+05:30:15"},
        {7230, OvZone_Keep, "GMT+01"}, // seconds without minutes print as whole hours
        {-36001, OvZone_Keep, "GMT-05 DST"},
        {OvZone_Local, 0, "Local Time"},
        {OvZone_Keep, 7200, "Keep (GMT+01)"},
        {OvZone_Keep, OvZone_Local, "Keep (Local Time)"},
        {OvZone_Keep, OvZone_Default, "Keep"},
        {OvZone_Default, 0, "GMT"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.name, ov_zone_name(c.code, c.inner));
    }
}

TEST_F(TimeZone, ResolvesSpecialAndOutOfRangeCodesToTheSettingsZone)
{
    // Settings and date get different zones, so each answer shows which of the two it came from.
    settings()->set_time_zone(7200);
    const OvDate date(2013, 11, 24, 12, 0, 0, -36000);
    EXPECT_EQ(-36000, date.get_zone());
    // A small code is still a real one: 3600 means half an hour east and comes back unchanged.
    EXPECT_EQ(3600, ov_resolve_zone(3600, date));
    EXPECT_EQ(-36000, ov_resolve_zone(OvZone_Keep, date));
    EXPECT_EQ(7200, ov_resolve_zone(OvZone_Default, date));
    EXPECT_EQ(7200, ov_resolve_zone(93600, date)); // UTC+13:00 lies outside the real codes
    EXPECT_EQ(7200, ov_resolve_zone(-100000, date));
}

TEST_F(TimeZone, StoredSettingsZoneThatIsNoZoneStillResolves)
{
    return_on_all();
    // 90002 lies above the limit of 86400. The read must still succeed, report the value and leave
    // zone 0 in force.
    std::istringstream in("{OvDateSettings\n!timeZone!90002\n}\n");
    ASSERT_FALSE(ov_err_is_error(settings()->read(in)));
    EXPECT_EQ(0, settings()->get_time_zone());
    EXPECT_NE(std::string::npos, m_echo.str().find("time zone 90002 is not a zone"));
    // A date built on the default zone must get the replacement too, not the number that was
    // stored.
    const OvDate date(2013, 11, 24, 12, 0, 0, OvZone_Default);
    EXPECT_EQ(0, date.get_zone());
    EXPECT_EQ("GMT", ov_zone_name(OvZone_Default, OvZone_Keep));
}

TEST_F(TimeZone, MatchesSystemDstOnlyInTheMachinesZone)
{
    // 7200 is a real code, so the answer turns on the offset alone; the machine's zone would have
    // the code -25200.
    const OvDate date(2013, 11, 24, 12, 0, 0, 7200);
    EXPECT_FALSE(ov_zone_matches_system_dst(date)); // the fixture's machine zone is GMT-03:30
}

TEST_F(TimeZone, DaylightSavingKeptPerDayFollowsAChangeOfTheZoneVariable)
{
    // POSIX rules, so that no zone file is needed.
    {
        // POSIX counts offsets westwards, so CET-1 is one hour east of UTC. Summer time runs from
        // the last Sunday of March to the last Sunday of October. The block ends the life of this
        // setting before the next one is made.
        const OvTestEnv europe("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // Asked twice: the second answer is the kept one.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_TRUE(ov_is_dst(0, 6, 2013));
            EXPECT_FALSE(ov_is_dst(0, 0, 2013));
            EXPECT_TRUE(ov_is_dst(30, 2, 2013));  // 31 March: changed that night
            EXPECT_FALSE(ov_is_dst(29, 2, 2013)); // 30 March
        }
    }
    const OvTestEnv utc("TZ", "UTC0");
    // Both days were answered true under the European rule, so an answer kept from there would
    // fail here.
    EXPECT_FALSE(ov_is_dst(0, 6, 2013));
    EXPECT_FALSE(ov_is_dst(30, 2, 2013));
}

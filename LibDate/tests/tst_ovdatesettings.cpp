/*
 * Checks the date settings: their defaults, the switch between day-first and US order, the zone
 * codes they take, the text form and copying. Most tests work on the instance that settings()
 * returns, and a date formatted with an empty string takes its format from there, so a setter call
 * changes what a later format() gives. Reading a stored value that is out of range gives a
 * warning, keeps the old value and still counts as a successful read.
 */
#include "ovdatesettings.h"
#include "ovdatetestsupport.h"

#include <sstream>

using namespace Orvalin;

using DateSettings = OvDateFixture;

// Builds its own object instead of using the fixture, so it sees what the constructor sets. The
// machine's zone is compared with ov_system_zone_code() and not with a number, so the test does
// not depend on where it runs.
TEST(DateSettingsDefaults, AreDayMonthMondayLocalAndWholeDays)
{
    const OvDateSettings fresh;
    EXPECT_FALSE(fresh.get_us_date());
    EXPECT_FALSE(fresh.get_sunday_start());
    EXPECT_EQ("%a %d-%b-%Y %H:%M:%S %z", fresh.get_date_format());
    EXPECT_EQ("%d-%b-%Y", fresh.get_day_format());
    EXPECT_EQ(OvZone_Local, fresh.get_time_zone());
    EXPECT_EQ(ov_system_zone_code(), fresh.get_local_time_zone());
    EXPECT_DOUBLE_EQ(24.0, fresh.get_work_hours());
    EXPECT_EQ(OvDateSettings::class_id_of("OvDateSettings"), fresh.get_class_id());
    // Without this check the comparison above would also pass if both sides gave the same negative
    // id.
    EXPECT_GE(fresh.get_class_id(), 0);
}

TEST_F(DateSettings, FreshFormatsHideTheMachinesZone)
{
    // Puts the machine in the zone of the date below. The default format ends in %z, but with
    // equal zones the zone is left out, together with the space before it.
    settings()->set_local_time_zone(0);
    // Months and days count from zero: month 11 and day 24 are 25 December.
    const OvDate date(2013, 11, 24, 14, 30, 0, 0);
    EXPECT_EQ("Wed 25-Dec-2013 14:30:00", date.format(""));
    EXPECT_EQ("25-Dec-2013", date.format(settings()->get_day_format()));
}

TEST_F(DateSettings, UsOrderBringsItsOwnFormats)
{
    const OvDate date(2013, 11, 24, 14, 30, 0, 7200); // not the machine's zone
    // One call changes the date format and the day format together, in both directions.
    settings()->set_us_date(true);
    EXPECT_TRUE(settings()->get_us_date());
    EXPECT_EQ("Wed Dec 25, 2013 14:30:00", date.format(""));
    EXPECT_EQ("Dec 25, 2013", date.format(settings()->get_day_format()));
    settings()->set_us_date(false);
    EXPECT_EQ("Wed 25-Dec-2013 14:30:00", date.format(""));
    EXPECT_EQ("25-Dec-2013", date.format(settings()->get_day_format()));
}

TEST_F(DateSettings, TimeZoneTakesRealCodesAndTheMachinesForLocalOrDefault)
{
    settings()->set_local_time_zone(7200);
    struct Case {
        int code;
        int stored;
    };
    // The cases build on each other, so their order matters. A refused code leaves what the case
    // before it stored: 100000 is beyond a day of seconds and leaves -36000, and -86401 leaves
    // 86400, which is itself still accepted. OvZone_Local and OvZone_Default are stored as the
    // machine's 7200.
    const Case kCases[] = {{OvZone_Default, 7200}, {-36000, -36000},     {100000, -36000},
                           {OvZone_Keep, -36000},  {OvZone_Local, 7200}, {86400, 86400},
                           {-86401, 86400}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        settings()->set_time_zone(c.code);
        EXPECT_EQ(c.stored, settings()->get_time_zone());
    }
}

TEST_F(DateSettings, WritesItsMembersAndReadsThemBack)
{
    settings()->set_us_date(true);
    settings()->set_sunday_start(true);
    settings()->set_time_zone(-36000);
    settings()->set_work_hours(7.5);
    std::string text;
    settings()->to_string(text);
    EXPECT_EQ("{OvDateSettings\n"
              "!USDate!1\n"
              "!SundayStart!1\n"
              "!DateFormat!%a %b %d, %Y %H:%M:%S\n"
              "!DayFormat!%b %d, %Y\n"
              "!timeZone!-36000\n"
              "!workHours!7.5\n"
              "}\n",
              text);
    OvDateSettings back;
    // The text has no entry for the machine's zone, so it is set by hand before the two objects
    // are compared.
    back.set_local_time_zone(settings()->get_local_time_zone());
    ASSERT_FALSE(ov_err_is_error(back.read_from_string(text)));
    EXPECT_TRUE(back == *settings());
    std::ostringstream out;
    out << back;
    EXPECT_EQ(text, out.str());
}

TEST_F(DateSettings, ReadingKeepsUnknownEntriesAndStoresFormatsAsWritten)
{
    const std::string text = "{OvDateSettings\n"
                             "!USDate!1\n"
                             "!Colour!blue\n"
                             "!DateFormat!%Y\n"
                             "}\n";
    ASSERT_FALSE(ov_err_is_error(settings()->read_from_string(text)));
    EXPECT_TRUE(settings()->get_us_date());
    EXPECT_EQ("%Y", settings()->get_date_format()); // not the US format that set_us_date gives
    std::string again;
    settings()->to_string(again);
    // The unknown entry is written after the last known member, and a member that the text left
    // out has its default, here 24 work hours.
    EXPECT_NE(std::string::npos, again.find("!workHours!24\n!Colour!blue\n}"));
}

TEST_F(DateSettings, RefusesStoredZonesAndWorkHoursOutOfRange)
{
    return_on_all();
    struct Case {
        const char* entries;
        int zone;
        double hours;
        const char* warning;
    };
    // A refused zone leaves the 0 set below, and refused hours leave the default 24. Zero hours
    // are refused too, so the range starts above 0. Unlike set_time_zone, reading keeps
    // OvZone_Local as that code and does not turn it into the machine's zone.
    const Case kCases[] = {
        {"!timeZone!90001\n", 0, 24, "time zone 90001 is not a zone"},
        {"!timeZone!-100000\n", 0, 24, "time zone -100000 is not a zone"},
        {"!timeZone!90000\n", OvZone_Local, 24, nullptr},
        {"!timeZone!3600\n", 3600, 24, nullptr},
        {"!workHours!-1\n", 0, 24, "-1 work hours a day is out of range"},
        {"!workHours!25\n", 0, 24, "25 work hours a day is out of range"},
        {"!workHours!0\n", 0, 24, "0 work hours a day is out of range"},
        {"!workHours!8\n", 0, 8, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.entries);
        // A new instance for each case keeps the hours of one case out of the next. Zone 0 then
        // differs from the default OvZone_Local, which shows whether a zone was kept or reset.
        OvDateSettings::replace_instance(new OvDateSettings);
        settings()->set_time_zone(0);
        m_echo.str("");
        const std::string text = std::string("{OvDateSettings\n") + c.entries + "}\n";
        EXPECT_FALSE(ov_err_is_error(settings()->read_from_string(text)));
        EXPECT_EQ(c.zone, settings()->get_time_zone());
        EXPECT_DOUBLE_EQ(c.hours, settings()->get_work_hours());
        if (c.warning)
            EXPECT_NE(std::string::npos, m_echo.str().find(c.warning)) << m_echo.str();
        else
            EXPECT_EQ("", m_echo.str());
    }
}

TEST_F(DateSettings, CopiesCompareAndCloneThroughTheRegistry)
{
    settings()->set_sunday_start(true);
    settings()->set_work_hours(6);
    const OvDateSettings copy(*settings());
    EXPECT_TRUE(copy == *settings());
    OvDateSettings assigned;
    // Shows that the comparison sees a difference before the assignment removes it.
    EXPECT_FALSE(assigned == copy);
    assigned = copy;
    EXPECT_TRUE(assigned == copy);
    std::unique_ptr<OvObject> clone(copy.clone());
    ASSERT_NE(nullptr, clone);
    auto* cloned = dynamic_cast<OvDateSettings*>(clone.get());
    ASSERT_NE(nullptr, cloned);
    EXPECT_TRUE(*cloned == copy);
}

TEST_F(DateSettings, CreateFunctionRefusesAnotherClass)
{
    return_on_all();
    const OvObject other;
    OvObject* out = nullptr;
    // A plain OvObject cannot be cast to the settings class, so nothing is created and out stays
    // null. A null source, further down, gives a new object that the caller must delete.
    EXPECT_TRUE(ov_err_is_error(OvDateSettings::create(&out, &other)));
    EXPECT_EQ(nullptr, out);
    EXPECT_NE(std::string::npos, m_echo.str().find("Dynamic cast to OvDateSettings failed."));
    ASSERT_FALSE(ov_err_is_error(OvDateSettings::create(&out, nullptr)));
    std::unique_ptr<OvObject> made(out);
    EXPECT_NE(nullptr, dynamic_cast<OvDateSettings*>(made.get()));
}

TEST_F(DateSettings, DumpShowsTheMembersThenTheBase)
{
    // The machine's zone must be set first: OvZone_Local is turned into a number when it is set,
    // so the dump shows 7200 for both zones.
    settings()->set_local_time_zone(7200);
    settings()->set_time_zone(OvZone_Local);
    std::ostringstream out;
    settings()->dump(out, 0);
    const std::string text = out.str();
    SCOPED_TRACE(text);
    EXPECT_EQ(0u, text.find("OvDateSettings\n USDate:        0\n sundayStart:   0\n"));
    EXPECT_NE(std::string::npos, text.find(" timeZone:      7200\n localTimeZone: 7200\n"));
    EXPECT_NE(std::string::npos, text.find(" Base Class\n    OvObject\n"));
}

/*
 * Checks dates from construction through the fixed text form, Unix seconds, comparison, arithmetic
 * and formatting. A date holds a UTC year, a day of the year from 0 and the second of that day,
 * with a zone code beside them; the constructor takes month and day from 0 and the clock time of
 * the given zone. Many tests send a date through the stream operators and back, so writing and
 * reading are checked against each other. Clock, settings and error handling are changed through
 * the fixture.
 */
#include "ovcalendar.h"
#include "ovdatedetails.h"
#include "ovdatetestsupport.h"
#include "overrcodes.h"
#include "overrdetails.h"
#include "overrfunctions.h"

#include <sstream>
#include <string>

using namespace Orvalin;

using Date = OvDateFixture;

namespace {

// Gives the fixed text form by way of the stream operator.
std::string written(const OvDate& date)
{
    std::ostringstream out;
    out << date;
    return out.str();
}

// Drops the stream together with its fail state, so a refused text comes back as the default date,
// which equals the null date. Tests of refusals therefore use a stream of their own.
OvDate read_date(const std::string& text)
{
    std::istringstream in(text);
    OvDate date;
    in >> date;
    return date;
}

} // namespace

TEST_F(Date, CalendarFieldsBecomeUtcDayAndSeconds)
{
    // 25 December is day 334 + 24 = 358 of a common year, and 14:30:05 is 50400 + 1800 + 5 = 52205
    // seconds.
    const OvDate date(2013, 11, 24, 14, 30, 5, 0);
    EXPECT_EQ(2013, date.get_year());
    EXPECT_EQ(358, date.get_day_of_year());
    EXPECT_EQ(52205, date.get_seconds());
    EXPECT_EQ(0, date.get_zone());
}

TEST_F(Date, FixedTextFormRoundTrips)
{
    struct Case {
        OvDate date;
        const char* text;
    };
    // The text holds UTC, not the clock time of the zone. 14:30 under zone -36000, five hours
    // west, is written with hour 19; 00:30 on 26 December under 7200 is written as 23:30 with day
    // 24, the 25th.
    const Case kCases[] = {
        {OvDate(2013, 11, 24, 14, 30, 5, 0), "053014241102013000000"},
        {OvDate(2013, 11, 24, 14, 30, 5, -36000), "053019241102013-36000"},
        {OvDate(2013, 11, 25, 0, 30, 0, 7200), "003023241102013007200"},
        {OvDate(), "000000000000000000000"},
        {OvDate::max_date(), "000000000009999000000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, written(c.date));
        EXPECT_EQ(c.date, read_date(c.text));
    }
}

TEST_F(Date, ReadingStopsAtTheFirstCharacterThatIsNoDigit)
{
    std::istringstream in("053014241102013000000=rest");
    OvDate date;
    in >> date;
    // The '=' must stay in the stream for whoever reads next; a reader that took it would swallow
    // the separator behind the date.
    EXPECT_EQ(OvDate(2013, 11, 24, 14, 30, 5, 0), date);
    EXPECT_EQ('=', in.peek());
}

TEST_F(Date, ReadingNothingFailsAndKeepsTheDate)
{
    // No character before the '=' belongs to a date, so there is nothing to convert. The date
    // starts with a value of its own to show that the failed read does not reset it.
    std::istringstream in("=x");
    OvDate date(2013, 0, 0, 0, 0, 0, 0);
    in >> date;
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(OvDate(2013, 0, 0, 0, 0, 0, 0), date);
}

TEST_F(Date, FixedFormReadsOnlyWhatItWritesBackAsItself)
{
    // Fields: second, minute, hour, day, month (2 each), year (5), zone (6).
    struct Case {
        const char* text;
        bool ok;
    };
    // Fields beyond their range are carried first, and the limit applies to the result. Month
    // field 99 is 8 years and 3 months, so year 9990 becomes April 9998 and passes, while 99995
    // becomes 100003 and is refused. In the same way second 60 is refused only because it carries
    // the last minute of 9999 into year 10000.
    const Case kCases[] = {
        {"053014241102013000000", true},
        {"000000000000000000000", true},   // the null date
        {"000000000009999000000", true},   // the maximum date
        {"595923301109999-86400", true},   // the last second of year 9999
        {"000000003102013000000", true},   // day 32 of March runs into April
        {"000000009909990000000", true},   // month 100 of 9990 is in 9998
        {"053014241102013090000", true},   // the local zone, resolved on reading
        {"053014241102013", true},         // a short text: the missing zone is 0
        {"99999999999", true},             // the older form's largest text, in 5138
        {"-9999999999", true},             // and its earliest, in 1653
        {"605923301109999000000", false},  // a second past year 9999
        {"000000009999995000000", false},  // month 100 of 99995 is in 100003
        {"000000000010000000000", false},  // year 10000
        {"-10000000000000000000", false},  // a second before year 0
        {"0000000000-0001000000", false},  // year -1
        {"0530142411020130000000", false}, // longer than the form
        {"053014241102013000000000", false},
        {"0530142411020-3000000", false}, // a field that is no number
        {"0-3014241102013000000", false},
        {"0530142411020130000-0", false},
        {"-", false},
        {"12-4", false},
    };
    // Differs from the null date, so a refused read that resets or half fills its target is
    // caught.
    const OvDate kept(2000, 0, 0, 0, 0, 0, 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(std::string(c.text) + "=");
        OvDate date = kept;
        in >> date;
        EXPECT_EQ(c.ok, !in.fail());
        if (!c.ok) {
            EXPECT_EQ(kept, date);
            continue;
        }
        EXPECT_EQ('=', in.peek());
        // An accepted text need not come back letter for letter, since day 32 of March is written
        // as 1 April. What must hold is that the rewritten text has the full 21 characters and
        // that reading and writing it again changes nothing.
        const std::string text = written(date);
        EXPECT_EQ(21u, text.size());
        const OvDate back = read_date(text);
        EXPECT_EQ(date, back);
        EXPECT_EQ(text, written(back));
    }
}

// The value binding of the serialisation reads and writes a date's text without a stream, as
// the stream forms do, refusals and the negative zone included.
TEST_F(Date, StoredTextWithoutAStreamIsTheStreamForm)
{
    const char* const texts[] = {
        "053014241102013000000",
        "053019241102013-36000",
        "000000000009999000000",
        "595923301109999-86400",
        "053014241102013",
        "99999999999",
        "-9999999999",
        "605923301109999000000",
        "0530142411020130000000",
        "0530142411020-3000000",
        "-",
        "",
        "053014241102013000000=rest",
    };
    const OvDate kept(2000, 0, 0, 0, 0, 0, 0);
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        OvDate streamed = kept;
        in >> streamed;
        OvDate parsed = kept;
        // A text that makes the stream fail has to give OvErrC_okEndOfFile here. Both dates start
        // from the same value, so comparing them also shows that both readers leave it alone on a
        // refusal. The text with "=rest" behind it is no refusal: both stop at the '='.
        EXPECT_EQ(in.fail() ? OvErrC_okEndOfFile : OvErrC_ok, ov_srl_parse(text, parsed));
        EXPECT_EQ(streamed, parsed);
        std::string formatted;
        ov_srl_format(formatted, parsed);
        EXPECT_EQ(written(parsed), formatted);
    }
}

// The form as the writer puts it is read straight: every combination of fields at and past the
// edges of that reading answers as the stream's reading answers, refusals included.
TEST_F(Date, WrittenFormReadsAsTheStreamReadsIt)
{
    // The lists combine to 80640 texts. Each has values on both sides of a limit: second 59 and
    // 60, day 27 and 28 for February, year 9999 and 10000. Among the zones 086400 is the last real
    // code, 086401 the first that is not, and 090000 and 090002 are special codes that have to be
    // resolved.
    const char* const seconds[] = {"00", "59", "60", "99"};
    const char* const minutes[] = {"00", "59", "99"};
    const char* const hours[] = {"00", "23", "24", "99"};
    const char* const days[] = {"00", "27", "28", "30", "31", "99"};
    const char* const months[] = {"00", "01", "11", "12", "99"};
    const char* const years[] = {"00000", "01900", "02016", "09998", "09999", "10000", "99999"};
    const char* const zones[] = {"000000", "000001", "007201", "086400",
                                 "086401", "090000", "090002", "999999"};
    const OvDate kept(2000, 0, 0, 0, 0, 0, 0);
    int straight = 0;
    for (const char* s : seconds)
        for (const char* mi : minutes)
            for (const char* h : hours)
                for (const char* d : days)
                    for (const char* mo : months)
                        for (const char* y : years)
                            for (const char* z : zones) {
                                const std::string text = std::string(s) + mi + h + d + mo + y + z;
                                std::istringstream in(text);
                                OvDate streamed = kept;
                                in >> streamed;
                                OvDate parsed = kept;
                                const int rc = ov_srl_parse(text, parsed);
                                EXPECT_EQ(in.fail() ? OvErrC_okEndOfFile : OvErrC_ok, rc) << text;
                                EXPECT_EQ(streamed, parsed) << text;
                                // Counts the accepted texts. Two readers that refused everything
                                // would agree as well, and the check after the loops rules that
                                // out.
                                straight += rc == OvErrC_ok;
                                // One mismatch ends the test; a broken reader would otherwise
                                // report thousands of them.
                                if (HasFailure())
                                    return;
                            }
    EXPECT_GT(straight, 0);
    // "Never", as the writer writes it, is the maximum date.
    std::string never;
    ov_srl_format(never, OvDate::max_date());
    OvDate parsed = kept;
    EXPECT_EQ(OvErrC_ok, ov_srl_parse(never, parsed));
    EXPECT_EQ(OvDate::max_date(), parsed);
    EXPECT_TRUE(parsed.is_max());
}

TEST_F(Date, MarkerDatesAreMadeAsTheirSettersMakeThem)
{
    // Starts with a summer zone on purpose. Year, day and seconds are compared one by one because
    // set_max is called on a date with zone 7201 while max_date has zone 0, and equality would
    // take the zone into account.
    OvDate date(2013, 11, 24, 14, 30, 5, 7201);
    date.set_max();
    EXPECT_EQ(OvDate::max_date().get_year(), date.get_year());
    EXPECT_EQ(OvDate::max_date().get_day_of_year(), date.get_day_of_year());
    EXPECT_EQ(OvDate::max_date().get_seconds(), date.get_seconds());
    EXPECT_EQ(0, OvDate::max_date().get_zone());
    EXPECT_TRUE(OvDate::max_date().is_max());
    EXPECT_TRUE(OvDate::invalid_date().is_invalid());
    EXPECT_TRUE(OvDate::null_date().is_null());
}

TEST_F(Date, ShortTextIsSecondsSince1970)
{
    // Ten characters are too few for the field form, so the text is read as a count of seconds:
    // 1356048000 is exactly 15695 days of 86400 seconds.
    const OvDate date = read_date("1356048000");
    EXPECT_EQ(2012, date.get_year());
    EXPECT_EQ(355, date.get_day_of_year()); // 21 December
    EXPECT_EQ(0, date.get_seconds());
    // Codes 0 and 1 both halve to offset 0, so this holds with or without the daylight-saving bit.
    EXPECT_TRUE(ov_zone_same_offset(0, date.get_zone()));
}

TEST_F(Date, MarkerDatesAreRecognisedWithoutTheirZone)
{
    // The setters turn a date into a marker but leave its zone, and is_null, is_max and is_invalid
    // answer without regard to it. A marker is therefore to be recognised by these methods:
    // comparing with null_date() by == would fail here, the zones being 7200 and 0.
    OvDate date(2013, 0, 0, 0, 0, 0, 7200);
    EXPECT_TRUE(date.is_valid());
    date.set_null();
    EXPECT_TRUE(date.is_null());
    EXPECT_FALSE(date.is_valid());
    EXPECT_EQ(7200, date.get_zone());
    date.set_max();
    EXPECT_TRUE(date.is_max());
    EXPECT_FALSE(date.is_valid());
    date.set_invalid();
    EXPECT_TRUE(date.is_invalid());
    EXPECT_FALSE(date.is_valid());
    EXPECT_EQ(7200, date.get_zone());
    EXPECT_TRUE(OvDate::null_date().is_null());
    EXPECT_TRUE(OvDate::max_date().is_max());
    EXPECT_TRUE(OvDate::invalid_date().is_invalid());
    // Only day and seconds zero make a marker: a moment in those years is a date.
    EXPECT_TRUE(OvDate(9999, 0, 0, 0, 0, 1, 0).is_valid());
    EXPECT_TRUE(OvDate(9998, 0, 1, 0, 0, 0, 0).is_valid());
    EXPECT_TRUE(OvDate(0, 0, 0, 0, 0, 1, 0).is_valid());
}

TEST_F(Date, MonthsAndDaysCarryAcrossMonthAndYearEnds)
{
    struct Case {
        int year;
        int month;
        int day;
        int outYear;
        int outMonth;
        int outDay;
    };
    // The day counts from 0, so 28 stands for the 29th. In 2013 and 1900 February has no such day
    // and the date moves to 1 March; in 2012 and 2000 it stays.
    const Case kCases[] = {
        {2012, 1, 28, 2012, 1, 28}, // 29 February in a leap year
        {2013, 1, 28, 2013, 2, 0},  // 1 March otherwise
        {2013, 12, 0, 2014, 0, 0},  // month 12 is January of the next year
        {2013, 5, -1, 2013, 4, 30}, // day -1 is the last day of the month before
        {2013, 0, -1, 2012, 11, 30}, {2000, 1, 28, 2000, 1, 28}, {1900, 1, 28, 1900, 2, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        // Noon in zone 0 keeps the UTC day equal to the day given, so the carrying of months and
        // days is seen by itself.
        const OvDate date(c.year, c.month, c.day, 12, 0, 0, 0);
        int year = 0;
        int month = 0;
        int day = 0;
        ov_day_of_year_to_date(date.get_day_of_year(), date.get_year(), year, month, day);
        EXPECT_EQ(c.outYear, year);
        EXPECT_EQ(c.outMonth, month);
        EXPECT_EQ(c.outDay, day);
    }
}

TEST_F(Date, LocalTimeEastOfUtcNearMidnightIsThePreviousUtcDay)
{
    const OvDate date(2013, 11, 25, 0, 30, 0, 7200); // 00:30 on 26 December at UTC+01:00
    EXPECT_EQ(2013, date.get_year());
    EXPECT_EQ(358, date.get_day_of_year());
    EXPECT_EQ(23 * 3600 + 30 * 60, date.get_seconds());
    EXPECT_EQ(7200, date.get_zone());
    // Code 7201 stands for one hour of standard offset and one of daylight saving. 00:30 on 1
    // January less two hours is 22:30 on 31 December 2012, day 365 of a leap year.
    const OvDate summer(2013, 0, 0, 0, 30, 0, 7201); // the summer hour counts as well
    EXPECT_EQ(2012, summer.get_year());
    EXPECT_EQ(365, summer.get_day_of_year());
    EXPECT_EQ(22 * 3600 + 30 * 60, summer.get_seconds());
}

TEST_F(Date, SameInstantInTwoZonesIsNeitherEqualNorOrdered)
{
    // Equality needs the same instant and the same zone, while the order looks at the instant
    // alone. So <= holds here although neither < nor == does, and a container sorted by < would
    // take these two dates for one key.
    const OvDate utc(2013, 11, 24, 12, 0, 0, 0);
    const OvDate berlin(2013, 11, 24, 13, 0, 0, 7200);
    EXPECT_FALSE(utc == berlin);
    EXPECT_TRUE(utc != berlin);
    EXPECT_FALSE(utc < berlin);
    EXPECT_FALSE(utc > berlin);
    EXPECT_TRUE(utc <= berlin);
    EXPECT_TRUE(utc >= berlin);
    const OvDate later(2013, 11, 24, 12, 0, 1, 0);
    EXPECT_TRUE(utc < later);
    EXPECT_TRUE(later > berlin);
    EXPECT_TRUE(OvDate(2012, 11, 30, 23, 59, 59, 0) < OvDate(2013, 0, 0, 0, 0, 0, 0));
}

TEST_F(Date, DurationsShiftAcrossMonthYearAndLeapDays)
{
    struct Case {
        OvDate from;
        OvDuration shift;
        OvDate to;
    };
    // The seconds come first in OvDuration, so (0, 1) is a day and (3600) an hour. 146097 days are
    // one full Gregorian cycle of 400 years, and 366 days back from 1 January 2013 cross the whole
    // of 2012.
    const Case kCases[] = {
        {OvDate(2012, 11, 30, 12, 0, 0, 0), OvDuration(0, 1), OvDate(2013, 0, 0, 12, 0, 0, 0)},
        {OvDate(2012, 1, 27, 12, 0, 0, 0), OvDuration(0, 1), OvDate(2012, 1, 28, 12, 0, 0, 0)},
        {OvDate(2013, 1, 27, 23, 0, 0, 0), OvDuration(3600), OvDate(2013, 2, 0, 0, 0, 0, 0)},
        {OvDate(2013, 0, 0, 0, 0, 0, 0), OvDuration(-1), OvDate(2012, 11, 30, 23, 59, 59, 0)},
        {OvDate(2013, 0, 0, 0, 0, 0, 0), OvDuration(0, -366), OvDate(2012, 0, 0, 0, 0, 0, 0)},
        {OvDate(2000, 0, 0, 0, 0, 0, 0), OvDuration(0, 146097), OvDate(2400, 0, 0, 0, 0, 0, 0)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(written(c.from));
        // Each row serves five ways: adding, subtracting, both compound forms and the difference
        // of the two dates. The difference must equal the shift in its normalised form, so one
        // second back is (-1, 0) and not a day back with 86399 seconds on.
        EXPECT_EQ(c.to, c.from + c.shift);
        EXPECT_EQ(c.from, c.to - c.shift);
        OvDate date(c.from);
        date += c.shift;
        EXPECT_EQ(c.to, date);
        date -= c.shift;
        EXPECT_EQ(c.from, date);
        EXPECT_EQ(c.shift, c.to - c.from);
    }
}

TEST_F(Date, DifferenceCountsTheYearsBetween)
{
    // From 28 February 2012 it is two days to 1 March, because of the 29th, and 365 more to 1
    // March 2013.
    const OvDuration gap = OvDate(2013, 2, 0, 0, 0, 0, 0) - OvDate(2012, 1, 27, 0, 0, 0, 0);
    EXPECT_EQ(367, gap.get_days());
    EXPECT_EQ(0, gap.get_seconds());
    const OvDuration back = OvDate(2012, 1, 27, 0, 0, 0, 0) - OvDate(2013, 2, 0, 6, 0, 0, 0);
    // Days and seconds share their sign: the gap is 367 days and 6 hours backwards, not 368 days
    // back and 18 hours on.
    EXPECT_EQ(-367, back.get_days());
    EXPECT_EQ(-6 * 3600, back.get_seconds());
    // to_duration counts from the start of year 0, which is a leap year, so year 1 begins at day
    // 366.
    EXPECT_EQ(366, OvDate(1, 0, 0, 0, 0, 0, 0).to_duration().get_days());
    EXPECT_EQ(719528, OvDate(1970, 0, 0, 0, 0, 5, 0).to_duration().get_days());
    EXPECT_EQ(5, OvDate(1970, 0, 0, 0, 0, 5, 0).to_duration().get_seconds());
}

TEST_F(Date, TimeTCoversTheFullRangeButNotTheMarkers)
{
    struct Case {
        OvDate date;
        long long seconds;
    };
    // Some values lie outside 32 signed bits, such as 4102444800 for 2100 and -2208988800 for
    // 1900. The last row is 08:05:09 on the clock of zone 7200, so its count is that of 07:05:09
    // UTC.
    const Case kCases[] = {
        {OvDate(1970, 0, 0, 0, 0, 0, 0), 0},
        {OvDate(2030, 11, 30, 23, 59, 59, 0), 1924991999},
        {OvDate(2031, 0, 0, 0, 0, 0, 0), 1924992000},
        {OvDate(2100, 0, 0, 0, 0, 0, 0), 4102444800},
        {OvDate(1939, 11, 30, 0, 0, 0, 0), -946857600},
        {OvDate(1900, 0, 0, 0, 0, 0, 0), -2208988800},
        {OvDate(1969, 11, 30, 23, 59, 59, 0), -1},
        {OvDate(2013, 11, 24, 8, 5, 9, 7200), 1387955109},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(c.seconds, static_cast<long long>(c.date.to_time_t()));
        OvDate back;
        // A count of seconds carries no zone, so the zone has to be handed over again for the
        // dates to compare equal.
        back.set_time_t(static_cast<std::time_t>(c.seconds), c.date.get_zone());
        EXPECT_EQ(c.date, back);
    }
    // The markers give 0, the same as the start of 1970 in the table above; a caller has to ask
    // for the marker before converting.
    EXPECT_EQ(0, OvDate::null_date().to_time_t());
    EXPECT_EQ(0, OvDate::max_date().to_time_t());
    EXPECT_EQ(0, OvDate::invalid_date().to_time_t());
}

TEST_F(Date, NowIsSharedForOneSecondInTheDefaultZone)
{
    const OvDate now = OvDate::now();
    EXPECT_EQ(OvDate(2013, 11, 24, 7, 5, 9, 0), now);
    // A new default zone shows from the next second on.
    settings()->set_time_zone(7200);
    EXPECT_EQ(0, OvDate::now().get_zone());
    set_now(kFixedNow + 1);
    // The clock has moved on to 07:05:10 UTC, which zone 7200 shows as 08:05:10.
    EXPECT_EQ(OvDate(2013, 11, 24, 8, 5, 10, 7200), OvDate::now());
}

TEST_F(Date, FormatsEveryConversionInTheDatesOwnZone)
{
    // With the machine in the date's own zone %z writes nothing, and the last row shows that no
    // blank is left at the end either.
    settings()->set_local_time_zone(0);
    const OvDate date(2013, 11, 24, 7, 5, 9, 0); // Wednesday
    struct Case {
        const char* format;
        const char* text;
    };
    // Some results differ from strftime: "%%d" gives "%25" and not a literal "%d", %k is padded
    // with a zero, and %W has three digits. An unknown sequence such as "%q" stays as it is. %j
    // counts from 1, so day 358 shows as 359.
    const Case kCases[] = {
        {"%a", "Wed"},
        {"%A", "Wednesday"},
        {"%b", "Dec"},
        {"%d", "25"},
        {"%e", "25"},
        {"%H", "07"},
        {"%I", "07"},
        {"%j", "359"},
        {"%k", "07"},
        {"%l", " 7"},
        {"%m", "12"},
        {"%M", "05"},
        {"%n", "\n"},
        {"%p", "AM"},
        {"%P", "am"},
        {"%s", "1387955109"},
        {"%S", "09"},
        {"%u", "3"},
        {"%w", "3"},
        {"%W", "051"},
        {"%y", "13"},
        {"%Y", "2013"},
        {"%Z", "GMT"},
        {"%%d", "%25"},
        {"%q", "%q"},
        {"%d.%d", "25.25"},
        {"%a %d-%b-%Y %H:%M:%S %z", "Wed 25-Dec-2013 07:05:09"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.text, date.format(c.format));
    }
}

TEST_F(Date, FormatsTheTwelveHourClock)
{
    struct Case {
        int hour;
        const char* text;
    };
    const Case kCases[] = {{0, "12 12 AM am"},
                           {7, "07  7 AM am"},
                           {12, "12 12 PM pm"},
                           {13, "01  1 PM pm"},
                           {23, "11 11 PM pm"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.hour);
        EXPECT_EQ(c.text, OvDate(2013, 11, 24, c.hour, 0, 0, 0).format("%I %l %p %P"));
    }
    EXPECT_EQ(" 5", OvDate(2013, 11, 4, 0, 0, 0, 0).format("%e"));
}

TEST_F(Date, NumbersArePaddedToTheirWidthsAndSecondsKeepTheirSign)
{
    // Year 5 is filled up to four digits for %Y and two for %y, and the day of the year to three.
    // %e and %l pad with a blank, hence the double blanks in the expected text.
    EXPECT_EQ("0005 05 001 01 01  1 01 01  1 02 03",
              OvDate(5, 0, 0, 1, 2, 3, 0).format("%Y %y %j %m %d %e %H %k %l %M %S"));
    EXPECT_EQ("0", OvDate(1970, 0, 0, 0, 0, 0, 0).format("%s"));
    // Moments before 1970 count backwards, so %s has to keep the minus sign.
    EXPECT_EQ("-1", OvDate(1969, 11, 30, 23, 59, 59, 0).format("%s"));
    EXPECT_EQ("1387955109", OvDate(2013, 11, 24, 7, 5, 9, 0).format("%s"));
}

TEST_F(Date, ZoneShowsOnlyOutsideTheMachinesZone)
{
    settings()->set_local_time_zone(7200);
    EXPECT_EQ("Wed 25-Dec-2013 14:30:00",
              OvDate(2013, 11, 24, 14, 30, 0, 7200).format(std::string()));
    // Zone 7201 counts as the machine's zone too, since 7200 and 7201 halve to the same offset. An
    // empty format stands for the format in the settings.
    EXPECT_EQ("Wed 25-Dec-2013 14:30:00", OvDate(2013, 11, 24, 14, 30, 0, 7201).format(""));
    EXPECT_EQ("Wed 25-Dec-2013 14:30:00 GMT-05",
              OvDate(2013, 11, 24, 14, 30, 0, -36000).format(""));
    // Halving -36001 gives -18000 seconds, five hours west, and the odd code adds "DST".
    EXPECT_EQ("[GMT-05 DST]", OvDate(2013, 6, 0, 0, 0, 0, -36001).format("[%z]"));
    // %Z names the zone in any case; %z leaves out the machine's own, as the next check shows.
    EXPECT_EQ("[GMT+01]", OvDate(2013, 11, 24, 14, 30, 0, 7200).format("[%Z]"));
    EXPECT_EQ("[]", OvDate(2013, 11, 24, 14, 30, 0, 7200).format("[%z]"));
}

TEST_F(Date, MaximumAndInvalidDatesFormatAsEmptyText)
{
    EXPECT_EQ("", OvDate::max_date().format("%Y"));
    EXPECT_EQ("", OvDate::invalid_date().format(""));
    // The null date is not blanked like the other two markers: it is written as the first moment
    // of year 0, so callers that want an empty text must check is_null first.
    EXPECT_EQ("0000", OvDate::null_date().format("%Y"));
}

TEST_F(Date, DumpShowsTheDateAndZone)
{
    settings()->set_date_format("%d-%b-%Y");
    std::ostringstream out;
    OvDate(2013, 11, 24, 14, 30, 0, 7200).dump(out, 1);
    // An indent of 1 puts four blanks before the class name and one more before its fields. The
    // date follows the format of the settings, and the zone appears as its bare code.
    EXPECT_EQ("    OvDate\n     Date: 25-Dec-2013\n     Zone: 7200\n", out.str());
}

// Arithmetic keeps to the years the fixed form is written and read in: a move out of them is
// refused with an error and leaves the date as it was, so no date becomes one that cannot be
// saved; a move to the edge of the years is taken, and its text reads back as itself.
TEST_F(Date, ArithmeticStaysWithinTheYearsOfTheFixedForm)
{
    // Makes a refused move return with its error recorded; otherwise it would throw, as in the
    // next test, and end the loop at the first refusal.
    return_on_all();
    const OvDate lastSecond(9999, 11, 30, 23, 59, 59, 0);
    // The lower edge is the null date itself, so a move may end on a marker and still succeed.
    const OvDate firstSecond = OvDate::null_date();
    struct Case {
        const char* what;
        OvDate from;
        long long seconds;
        long long days;
        bool ok;
        OvDate result;
    };
    // The maximum date is 1 January 9999, not the last moment of that year. It is moved like an
    // ordinary date, and 366 days take it to 2 January 10000, out of range.
    const Case kCases[] = {
        {"30-Dec-9999 and two days", OvDate(9999, 11, 29, 0, 0, 0, 0), 0, 2, false, {}},
        {"30-Dec-9999 and one day", OvDate(9999, 11, 29, 0, 0, 0, 0), 0, 1, true,
         OvDate(9999, 11, 30, 0, 0, 0, 0)},
        {"to the last second", OvDate(9999, 11, 30, 23, 59, 58, 0), 1, 0, true, lastSecond},
        {"past the last second", lastSecond, 1, 0, false, {}},
        {"the maximum date and a year", OvDate::max_date(), 0, 366, false, {}},
        {"the last second and no time", lastSecond, 0, 0, true, lastSecond},
        {"before the first second", firstSecond, -1, 0, false, {}},
        {"to the first second", OvDate(0, 0, 0, 0, 0, 1, 0), -1, 0, true, firstSecond},
        {"a year back from year 0", OvDate(0, 5, 0, 0, 0, 0, 0), 0, -366, false, {}},
        {"the longest duration",
         OvDate(2013, 0, 0, 0, 0, 0, 0),
         0,
         OvDuration::kMaxDays,
         false,
         {}},
        {"the longest duration back",
         OvDate(2013, 0, 0, 0, 0, 0, 0),
         0,
         -OvDuration::kMaxDays,
         false,
         {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const OvDuration duration(c.seconds, c.days);
        const OvDuration back(-c.seconds, -c.days);
        // can_move gives the answer beforehand, and it must agree with what the four operators
        // then do.
        EXPECT_EQ(c.ok, c.from.can_move(duration));
        // The four forms agree: +, +=, and - or -= of the opposite duration.
        const auto moves = {
            +[](OvDate d, const OvDuration& by, const OvDuration&) { return d + by; },
            +[](OvDate d, const OvDuration& by, const OvDuration&) { return d += by; },
            +[](OvDate d, const OvDuration&, const OvDuration& opposite) { return d - opposite; },
            +[](OvDate d, const OvDuration&, const OvDuration& opposite) { return d -= opposite; },
        };
        for (const auto& move : moves) {
            // Cleared before each form, so that an error left by the one before cannot pass for
            // this one's.
            m_error->clear();
            // The date is passed by value, so the compound forms change a copy and c.from can
            // serve all four.
            const OvDate moved = move(c.from, duration, back);
            // A refused move gives back the starting date, so a caller cannot tell the refusal
            // from the result and has to look at the error.
            EXPECT_EQ(c.ok ? c.result : c.from, moved);
            EXPECT_EQ(c.ok ? OvErrC_ok : OvErrC_InvalidValue, m_error->get_code());
            if (c.ok)
                continue;
            EXPECT_NE(std::string::npos,
                      ov_err_get_details().find("falls outside the years 0 to 9999."))
                << ov_err_get_details();
        }
        if (c.ok) {
            // A move that was accepted has to give a date that can be saved and read again, the
            // two edges included.
            EXPECT_EQ(c.result, read_date(written(c.result)));
        }
    }
}

// As every error, a refused move is thrown where errors are thrown, and the date stays as it was.
TEST_F(Date, ARefusedMoveIsThrownAsAnErrorIs)
{
    // 30 December and two days would be 1 January 10000. The error mode is left as the fixture
    // sets it, so the refusal throws; the check after it shows that += had not yet touched the
    // date.
    OvDate late(9999, 11, 29, 0, 0, 0, 0);
    const OvDate before = late;
    EXPECT_THROW(late += OvDuration(0, 2), OvErrDetails);
    EXPECT_EQ(before, late);
}

TEST_F(Date, FormatInOnePassWritesWhatReplacingEachSequenceInTurnWrites)
{
    // A format holding "%%" is written by replacing each sequence everywhere in turn; any other in
    // one pass. The same format with "%%" after it shows both ways agree.
    const char* kFormats[] = {
        "",
        "%d-%b-%y",
        "%b-%Y",
        "%Y",
        "%a %d-%b-%Y %H:%M:%S %z",
        "%A %e %j %k %l %I %p %P %m %M %S %u %w %W %s %n %Z",
        "x %z y %z",
        "%z%z  %z",
        "%q %% % %",
        "%d%d%d",
        "plain text",
    };
    const OvDate kDates[] = {
        OvDate(2016, 1, 28, 23, 59, 59, 0),             // 29 February, just before midnight
        OvDate(2013, 11, 30, 0, 0, 0, 7201),            // New Year's Eve in a summer zone
        OvDate(1999, 0, 0, 12, 5, 7, kUnusedLocalZone), // the "machine's" zone
        OvDate(2024, 6, 9, 7, 30, 0, -36000),
    };
    for (const OvDate& date : kDates) {
        for (const char* format : kFormats) {
            // The empty format has to be replaced by the settings' format here: with "%%" added it
            // would no longer be empty, and the two sides would format different patterns.
            const std::string pattern =
                *format ? std::string(format) : settings()->get_date_format();
            SCOPED_TRACE(pattern);
            // "%%" is left standing as two signs, so adding it to the pattern must add just these
            // two signs to the result.
            EXPECT_EQ(date.format(pattern) + "%%", date.format(pattern + "%%"));
        }
    }
    // The summary's titles and the period texts, as they always read.
    const OvDate leap(2016, 1, 28, 0, 0, 0, 0);
    EXPECT_EQ("29-Feb-16", leap.format("%d-%b-%y"));
    EXPECT_EQ("Feb-2016", leap.format("%b-%Y"));
    // The zone is named because the fixture's machine zone has another offset than this date.
    EXPECT_EQ("Mon 29-Feb-2016 00:00:00 GMT", leap.format(std::string()));
}

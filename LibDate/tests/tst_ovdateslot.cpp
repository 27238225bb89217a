/*
 * Checks periods made of two dates: how they are ordered, compared, merged, cut, written as text
 * and split into days, weeks or months. The helpers build dates in December 2013 in zone 0, so
 * that a period reads as two day numbers. A period runs up to its end date, so two periods that
 * share one date touch but do not overlap, and a period with equal dates is empty. The constructor
 * sorts its two dates, while reading text can store them in the order given. Splitting adds to the
 * list it is given and leaves the list alone when it refuses.
 */
#include "ovdateslot.h"
#include "ovdatetestsupport.h"
#include "ovsrlvalue.h"

#include <sstream>

using namespace Orvalin;

using DateSlot = OvDateFixture;

namespace {

// Takes the day as people write it, from 1, and subtracts one because OvDate counts days and
// months from zero: dec(25) is month 11, day 24.
OvDate dec(int day, int hour = 0, int minute = 0, int second = 0)
{
    return OvDate(2013, 11, day - 1, hour, minute, second, 0);
}

// Both dates are midnights, so slot(1, 10) ends as 10 December begins and holds nothing of that
// day.
OvDateSlot slot(int fromDay, int toDay)
{
    return OvDateSlot(dec(fromDay), dec(toDay));
}

std::string written(const OvDateSlot& period)
{
    std::ostringstream out;
    out << period;
    return out.str();
}

} // namespace

TEST_F(DateSlot, PutsTheEarlierDateFirst)
{
    const OvDateSlot period(dec(25), dec(1));
    EXPECT_EQ(dec(1), period.get_start());
    EXPECT_EQ(dec(25), period.get_end());
    EXPECT_EQ(period, OvDateSlot(dec(1), dec(25)));
    EXPECT_TRUE(OvDateSlot().get_start().is_null());
    EXPECT_TRUE(OvDateSlot().get_end().is_null());
    // Periods sort by start, and by end when the starts are equal: 1 to 5 comes before 2 to 3
    // although it ends later.
    EXPECT_TRUE(slot(1, 5) < slot(2, 3));
    EXPECT_TRUE(slot(1, 3) < slot(1, 5));
    EXPECT_FALSE(slot(1, 5) < slot(1, 5));
    EXPECT_TRUE(slot(1, 5) != slot(1, 6));
}

TEST_F(DateSlot, ValidNeedsAnEndAndAnOptionalStart)
{
    EXPECT_TRUE(OvDateSlot(OvDate(), dec(25)).is_valid());
    EXPECT_TRUE(OvDateSlot(dec(1), OvDate()).is_valid()); // the null date becomes the start
    OvDateSlot noEnd;
    // The constructor would move a null date to the start, so a period without an end has to be
    // read from text. Each date takes 21 digits: two each for second, minute, hour, day and month,
    // five for the year and six for the zone, with day and month counted from zero.
    std::istringstream in("000000001102013000000=000000000000000000000");
    in >> noEnd;
    EXPECT_EQ(dec(1), noEnd.get_start());
    EXPECT_FALSE(noEnd.is_valid());
    EXPECT_FALSE(OvDateSlot().is_valid());
    EXPECT_TRUE(slot(1, 25).is_valid());
    OvDateSlot period = slot(1, 25);
    period.set_max();
    EXPECT_TRUE(period.get_start().is_max());
    EXPECT_FALSE(period.is_valid());
    period.clear();
    EXPECT_EQ(OvDateSlot(), period);
}

TEST_F(DateSlot, ShowsBothDatesInOneFormat)
{
    EXPECT_EQ("01-Dec-2013 to 25-Dec-2013", slot(1, 25).to_text("%d-%b-%Y"));
    settings()->set_date_format("%Y%m%d");
    // An empty format falls back to the date format in the settings.
    EXPECT_EQ("20131201 to 20131225", slot(1, 25).to_text(""));
    OvDateSlot shifted = slot(1, 25);
    shifted.set_zone(7200);
    // Changing the zone moves the shown time and not the moment: midnight in zone 0 shows as 01:00
    // in zone 7200, one hour later in December and not two.
    EXPECT_EQ("01:00 to 01:00", shifted.to_text("%H:%M"));
}

TEST_F(DateSlot, TouchingPeriodsMergeButDoNotOverlap)
{
    OvDateSlot first = slot(1, 10);
    OvDateSlot second = slot(10, 20);
    OvDateSlot common;
    EXPECT_FALSE(first.overlaps(second));
    EXPECT_FALSE(first.intersect(second, common));
    // Without a common part the result is the period itself, so the return value must be checked
    // before common is used.
    EXPECT_EQ(first, common);
    EXPECT_TRUE(first.merge(second));
    EXPECT_EQ(slot(1, 20), first);
    // A merge empties the period it took in: its start moves up to its end. A refused merge,
    // below, leaves the other period unchanged.
    EXPECT_EQ(slot(20, 20), second);

    OvDateSlot apart = slot(21, 30);
    EXPECT_FALSE(first.merge(apart));
    EXPECT_EQ(slot(21, 30), apart);
    EXPECT_TRUE(slot(1, 10).intersect(slot(5, 20), common));
    EXPECT_EQ(slot(5, 10), common);
    EXPECT_TRUE(slot(5, 20).intersect(slot(1, 10), common));
    EXPECT_EQ(slot(5, 10), common);
}

TEST_F(DateSlot, CutTakesAnotherPeriodOutInFourWays)
{
    // The period being cut is 1 to 20 December each time. left is what remains in the period
    // itself, overlap is the part taken out and after is what follows the cut.
    struct Case {
        OvDateSlot other;
        bool cut;
        OvDateSlot left, overlap, after;
    };
    // Only a cut inside leaves two pieces. When the start is cut off, the rest stays in the
    // period, 8 to 20, and does not go to after. Parts that do not exist are empty periods and not
    // null ones: after becomes 20 to 20, and a period that lies outside gives an overlap of 25 to
    // 25, at its own start.
    const Case kCases[] = {
        {slot(5, 8), true, slot(1, 5), slot(5, 8), slot(8, 20)},       // inside
        {slot(15, 25), true, slot(1, 15), slot(15, 20), slot(20, 20)}, // over the end
        {slot(1, 8), true, slot(8, 20), slot(1, 8), slot(20, 20)},     // over the start
        {slot(1, 20), true, slot(1, 1), slot(1, 20), slot(20, 20)},    // all of it
        {slot(25, 30), false, slot(1, 20), slot(25, 25), slot(20, 20)},
        {slot(20, 30), false, slot(1, 20), slot(20, 20), slot(20, 20)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(written(c.other));
        OvDateSlot period = slot(1, 20);
        OvDateSlot overlap;
        OvDateSlot after;
        EXPECT_EQ(c.cut, period.cut(c.other, overlap, after));
        EXPECT_EQ(c.left, period);
        EXPECT_EQ(c.overlap, overlap);
        EXPECT_EQ(c.after, after);
    }
}

TEST_F(DateSlot, TextFormTakesAnEndDateOrSeconds)
{
    const OvDateSlot period(dec(1), dec(25, 14, 30, 5));
    const std::string text = written(period);
    EXPECT_EQ("000000001102013000000=053014241102013000000", text);
    // Two dates of 21 digits and the sign between them. Reading stops right there, so text that
    // follows stays in the stream.
    EXPECT_EQ(43u, text.size());
    std::istringstream in(text + "rest");
    OvDateSlot back;
    in >> back;
    EXPECT_EQ(period, back);
    EXPECT_EQ('r', in.peek());

    // The start and the end as read: "=" takes the end as written, a failed read keeps it.
    struct Case {
        const char* text;
        bool ok;
        OvDate start;
        OvDate end;
    };
    // After "+" comes a number of seconds counted from the start. With -3600 the end would be 24
    // December 23:00, before the start, so the two are swapped. After "=" an earlier end stays as
    // it is. In the failing cases the start has already been replaced when the read fails.
    const Case kCases[] = {
        {"000000241102013000000+3600", true, dec(25), dec(25, 1)},
        {"000000241102013000000+-3600", true, dec(24, 23), dec(25)},
        {"000000241102013000000=000000011102013000000", true, dec(25), dec(2)},
        {"000000241102013000000*3600", false, dec(25), dec(3)},
        {"000000241102013000000+", false, dec(25), dec(3)},
        {"000000241102013000000+99999999999", false, dec(25), dec(3)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::istringstream one(c.text);
        // Starts with dates that differ from those in the texts, so a part that was kept can be
        // told from one that was read.
        OvDateSlot read(dec(2), dec(3));
        one >> read;
        EXPECT_EQ(c.ok, !one.fail());
        EXPECT_EQ(c.start, read.get_start());
        EXPECT_EQ(c.end, read.get_end());
    }
}

TEST_F(DateSlot, TextFormReadsOnlyWhatItWritesBackAsItself)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // Month 99 counts on into later years: 99 months are 8 years and 3 months, so 99995 becomes
    // 100003. The third refused text has one digit too many in its end date. An end given in
    // seconds must also fall within the years 0 to 9999.
    const Case kCases[] = {
        {"000000241102013000000=053014241102013000000", true},
        {"000000000000000000000=000000000009999000000", true},
        {"595923301109999000000+-1", true},
        {"000000000000000000000+1", true},
        {"000000009999995000000=000000241102013000000", false}, // a start in year 100003
        {"000000241102013000000=000000009999995000000", false}, // an end there
        {"000000241102013000000=0000002411020130000000", false},
        {"595923301109999000000+1", false},  // one second past year 9999
        {"000000000000000000000+-1", false}, // one second before year 0
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        OvDateSlot period = slot(2, 3);
        in >> period;
        EXPECT_EQ(c.ok, !in.fail());
        if (!c.ok) {
            EXPECT_EQ(dec(3), period.get_end()); // a refused end is left as it was
            continue;
        }
        // The text written may differ from the text read, since "+" becomes "=" with a full date.
        // What must hold is that writing and reading again changes nothing more.
        const std::string text = written(period);
        EXPECT_EQ(43u, text.size());
        std::istringstream again(text);
        OvDateSlot back;
        again >> back;
        EXPECT_EQ(period, back);
        EXPECT_EQ(text, written(back));
    }
}

TEST_F(DateSlot, SplitsIntoMonthsFromTheFirstOfTheMonth)
{
    std::vector<OvDateSlot> months;
    // From 30 January 12:00 to 2 April 00:00. The first period goes back to the first of January
    // and the last runs on to the end of April, so the list covers more than was asked for.
    ASSERT_EQ(OvErrC_ok, ov_split_period(OvDate(2013, 0, 29, 12, 0, 0, 0),
                                         OvDate(2013, 3, 1, 0, 0, 0, 0), OvPeriod_Months, months));
    const std::vector<OvDateSlot> expected = {
        OvDateSlot(OvDate(2013, 0, 0, 0, 0, 0, 0), OvDate(2013, 0, 30, 23, 59, 59, 0)),
        OvDateSlot(OvDate(2013, 1, 0, 0, 0, 0, 0), OvDate(2013, 1, 27, 23, 59, 59, 0)),
        OvDateSlot(OvDate(2013, 2, 0, 0, 0, 0, 0), OvDate(2013, 2, 30, 23, 59, 59, 0)),
        OvDateSlot(OvDate(2013, 3, 0, 0, 0, 0, 0), OvDate(2013, 3, 29, 23, 59, 59, 0)),
    };
    EXPECT_EQ(expected, months);
}

TEST_F(DateSlot, SplitsIntoLocalDaysAndWeeks)
{
    std::vector<OvDateSlot> days;
    // The second date is midnight, exactly where a new day would start, and opens no period of its
    // own. Each period ends one second before the next begins.
    ASSERT_EQ(OvErrC_ok, ov_split_period(dec(10, 10), dec(11), OvPeriod_Days, days));
    ASSERT_EQ(1u, days.size());
    EXPECT_EQ(OvDateSlot(dec(10), dec(10, 23, 59, 59)), days[0]);

    // In the zone of the from-date: midnights at UTC+01:00.
    const OvDate from(2013, 11, 9, 10, 0, 0, 7200);
    // The list still holds the day from the call above, and the new days are added behind it: one
    // old and two new make three, and days[1] is the first new one.
    ASSERT_EQ(OvErrC_ok, ov_split_period(from, from + OvDuration(0, 1), OvPeriod_Days, days));
    ASSERT_EQ(3u, days.size());
    EXPECT_EQ(OvDateSlot(OvDate(2013, 11, 9, 0, 0, 0, 7200), OvDate(2013, 11, 9, 23, 59, 59, 7200)),
              days[1]);

    std::vector<OvDateSlot> weeks;
    // Weeks count from the day of the from-date, here Wednesday 4 December, and not from a Monday
    // or Sunday. They start on the 4th, 11th and 18th, and the last runs past the 19th to the
    // 24th.
    ASSERT_EQ(OvErrC_ok, ov_split_period(dec(4, 8), dec(19), OvPeriod_Weeks, weeks));
    ASSERT_EQ(3u, weeks.size());
    EXPECT_EQ(OvDateSlot(dec(4), dec(10, 23, 59, 59)), weeks[0]);
    EXPECT_EQ(OvDateSlot(dec(18), dec(24, 23, 59, 59)), weeks[2]);
}

// The last period of the years ends at their last second, with no next start to refuse.
TEST_F(DateSlot, SplittingUpToTheLastSecondOfTheYearsEndsThere)
{
    return_on_all();
    const OvDate lastSecond(9999, 11, 30, 23, 59, 59, 0);
    std::vector<OvDateSlot> days;
    ASSERT_EQ(OvErrC_ok,
              ov_split_period(OvDate(9999, 11, 29, 0, 0, 0, 0), lastSecond, OvPeriod_Days, days));
    ASSERT_EQ(2u, days.size());
    EXPECT_EQ(OvDateSlot(OvDate(9999, 11, 30, 0, 0, 0, 0), lastSecond), days[1]);
    // The return code alone would not show an error that was raised on the way and then dropped.
    EXPECT_EQ(OvErrC_ok, m_error->get_code()) << m_echo.str();
}

TEST_F(DateSlot, SplittingRefusesUnknownStepsOpenEndsAndEndlessLists)
{
    return_on_all();
    // Filled beforehand, so the last check in the loop can show that a refused split neither
    // clears the list nor adds to it.
    std::vector<OvDateSlot> out = {slot(1, 2)};
    struct Case {
        OvDate from;
        OvDate to;
        int step;
        const char* message;
    };
    // The last case spans more than a thousand years, about 370,000 days, and so exceeds the limit
    // of 100,000 periods.
    const Case kCases[] = {
        {dec(1), dec(20), 3, "not 3."},
        {dec(1), dec(20), -1, "not -1."},
        {dec(1), OvDate::max_date(), OvPeriod_Days, "with a start and an end date"},
        {dec(1), OvDate(), OvPeriod_Days, "with a start and an end date"},
        {OvDate(), dec(20), OvPeriod_Days, "with a start and an end date"},
        {OvDate(1000, 0, 0, 0, 0, 0, 0), dec(20), OvPeriod_Days, "more than 100000 periods"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        m_echo.str("");
        const int rc = ov_split_period(c.from, c.to, c.step, out);
        EXPECT_TRUE(ov_err_is_error(rc));
        // The code returned also carries a severity, and the remainder leaves the plain error
        // number.
        EXPECT_EQ(OvErrC_InvalidValue, rc % kOvErrSeverityFactor);
        EXPECT_NE(std::string::npos, m_echo.str().find(c.message)) << m_echo.str();
        EXPECT_EQ(std::vector<OvDateSlot>{slot(1, 2)}, out);
    }
}

TEST_F(DateSlot, DumpShowsStartAndEnd)
{
    // The dump shows its dates in the format from the settings, so that is fixed first.
    settings()->set_date_format("%d-%b-%Y");
    std::ostringstream out;
    slot(1, 25).dump(out, 0);
    EXPECT_EQ("OvDateSlot\n Start: 01-Dec-2013\n End:   25-Dec-2013\n", out.str());
}

TEST_F(DateSlot, ValueBindingsKeepDatesAndPeriodsInTheirFixedForm)
{
    OvDateSlot period = slot(1, 25);
    // A binding works on the variable it was made with: write takes the value from it and read
    // puts the new one there.
    OvSrlValue<OvDateSlot> periodBinding(period);
    std::ostringstream periodText;
    periodBinding.write(periodText, 0);
    EXPECT_EQ(written(period), periodText.str());
    OvDateSlot periodBack;
    OvSrlValue<OvDateSlot> periodReader(periodBack);
    std::istringstream periodIn(periodText.str());
    periodReader.read(periodIn);
    EXPECT_EQ(period, periodBack);

    OvDate date = dec(25, 14, 30, 5);
    OvSrlValue<OvDate> dateBinding(date);
    std::ostringstream dateText;
    dateBinding.write(dateText, 0);
    EXPECT_EQ("053014241102013000000", dateText.str());
    // An empty value leaves the member as it was instead of making it 1 January 1970.
    OvSrlValue<OvDate> dateReader(date);
    std::istringstream empty("");
    dateReader.read(empty);
    EXPECT_EQ(dec(25, 14, 30, 5), date);
}

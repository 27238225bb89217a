/*
 * Checks lengths of time kept as days and seconds: arithmetic, comparison, the text shown to
 * users, the parser for what users type and the fixed form used in streams. Both parts carry the
 * same sign and the seconds stay below one day, and the comparisons and both text forms build on
 * that. The two readers fail differently: parse() stores the default it was given, while the
 * stream operator leaves its target unchanged. Both refuse lengths beyond kMaxDays days and 86399
 * seconds, in either direction.
 */
#include "ovdatetestsupport.h"
#include "ovduration.h"

#include <climits>
#include <sstream>

using namespace Orvalin;

using Duration = OvDateFixture;

TEST(DurationSet, NormalisesSecondsIntoDaysWithOneSign)
{
    struct Case {
        long long seconds;
        long long days;
        int outSeconds;
        int outDays;
    };
    // The sign comes from the total and both parts then follow it: 3600 seconds less one day is
    // -82800 seconds and no days. 172805 seconds less one day is 86405, which gives 1 day and 5
    // seconds.
    const Case kCases[] = {
        {90000, 0, 3600, 1},    {-90000, 0, -3600, -1}, {3600, -1, -82800, 0},
        {-3600, 1, 82800, 0},   {86400, 0, 0, 1},       {0, 0, 0, 0},
        {-86399, 0, -86399, 0}, {172805, -1, 5, 1},     {-5, 0, -5, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.seconds << "s " << c.days << "d");
        const OvDuration d(c.seconds, c.days);
        EXPECT_EQ(c.outSeconds, d.get_seconds());
        EXPECT_EQ(c.outDays, d.get_days());
    }
}

TEST(DurationSet, TotalsAreSixtyFourBit)
{
    EXPECT_EQ(90000, OvDuration(3600, 1).total_seconds());
    // 30000 days are 2,592,000,000 seconds, more than a 32-bit int can hold.
    EXPECT_EQ(2592000000LL, OvDuration(0, 30000).total_seconds());
    EXPECT_DOUBLE_EQ(0.5, OvDuration(43200).as_days());
    EXPECT_DOUBLE_EQ(-1.25, OvDuration(-21600, -1).as_days());
    // Hours are rounded to the nearest: 5399 seconds give 1 and 5400, exactly one and a half
    // hours, give 2.
    EXPECT_EQ(1, OvDuration(5399).as_hours());
    EXPECT_EQ(2, OvDuration(5400).as_hours());
    EXPECT_EQ(24, OvDuration(0, 1).as_hours());
    EXPECT_EQ(24LL * INT_MAX, OvDuration(0, INT_MAX).as_hours());
    EXPECT_EQ(24LL * INT_MIN, OvDuration(0, INT_MIN).as_hours());
    OvDuration cleared(5, 5);
    cleared.clear();
    EXPECT_EQ(OvDuration(), cleared);
}

// Comparing the days first is enough because the seconds never amount to a whole day. A plain
// number on the right side counts as total seconds.
TEST(DurationCompare, OrdersByDaysThenSeconds)
{
    EXPECT_TRUE(OvDuration(0, 1) > OvDuration(86399));
    EXPECT_TRUE(OvDuration(-1) < OvDuration(0));
    EXPECT_TRUE(OvDuration(-3600, -1) < OvDuration(-3600));
    EXPECT_TRUE(OvDuration(5) <= OvDuration(5));
    EXPECT_TRUE(OvDuration(5) >= OvDuration(5));
    EXPECT_TRUE(OvDuration(5) != OvDuration(6));
    EXPECT_TRUE(OvDuration(90000) == 90000);
    EXPECT_TRUE(OvDuration(3600) < 3601);
    EXPECT_TRUE(OvDuration(0, 1) > 86399);
}

TEST(DurationArithmetic, AddsSubtractsScalesAndDivides)
{
    EXPECT_EQ(OvDuration(3600, 1), OvDuration(80000) + OvDuration(10000));
    EXPECT_EQ(OvDuration(82800), OvDuration(3600, 1) - OvDuration(7200));
    EXPECT_EQ(OvDuration(-3600), OvDuration(0) - OvDuration(3600));
    OvDuration sum(10);
    sum += OvDuration(0, 2);
    sum -= OvDuration(20);
    // 10 seconds plus 2 days less 20 seconds is 10 seconds short of 2 days, held as 1 day and
    // 86390 seconds. The expected value goes through the same step, so it may be written with
    // mixed signs.
    EXPECT_EQ(OvDuration(-10, 2), sum);
    EXPECT_EQ(OvDuration(43200, 1), OvDuration(0, 1) * 1.5);
    EXPECT_EQ(OvDuration(7200), OvDuration(3600) * 2.0);
    EXPECT_EQ(OvDuration(21600), OvDuration(0, 1) * 0.25);
    EXPECT_EQ(OvDuration(-43200, -1), OvDuration(0, 1) * -1.5);
    EXPECT_EQ(OvDuration(-2), OvDuration(3) * -0.5); // half a second rounds away from zero
    EXPECT_EQ(OvDuration(2), OvDuration(3) * 0.5);
    EXPECT_DOUBLE_EQ(2.0, OvDuration(0, 1) / OvDuration(43200));
    // Dividing by an empty duration gives 0 and not infinity.
    EXPECT_DOUBLE_EQ(0.0, OvDuration(0, 1) / OvDuration());
}

TEST(DurationText, ShowsHoursAndMinutesWithSecondsWhenNeeded)
{
    struct Case {
        OvDuration d;
        bool withSeconds;
        const char* text;
    };
    // Seconds that are not zero appear even when they were not asked for, so the text loses
    // nothing. Days are counted into the hours, which may pass 24: -1 day and -5405 seconds is
    // -91805 seconds, shown as -25:30:05.
    const Case kCases[] = {
        {OvDuration(5400), false, "01:30"},   {OvDuration(5405), false, "01:30:05"},
        {OvDuration(5400), true, "01:30:00"}, {OvDuration(5400, 1), false, "25:30"},
        {OvDuration(0), false, "00:00"},      {OvDuration(0, 5), false, "120:00"},
        {OvDuration(-5400), false, "-01:30"}, {OvDuration(-5405, -1), false, "-25:30:05"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.text, c.d.to_text(c.withSeconds));
    }
}

TEST_F(Duration, ParsesWhatUsersTypeAndRefusesTypos)
{
    constexpr int kDefault = 77;
    struct Case {
        const char* text;
        double workHours;
        bool ok;
        long long seconds;
    };
    // A day counts as the work hours from the settings, so 2d at 7.5 hours is 15 hours or 54000
    // seconds. A bare number means hours, and the fourth part of 1:30:15:2 means days. A unit
    // given later replaces the earlier value: 2h 1h is one hour, and in 1.5h 10m the 10 minutes
    // replace the 30 that came from the fraction.
    const Case kCases[] = {
        {"1.5h", 24, true, 5400},     {"2d", 7.5, true, 54000},
        {"1.5d", 24, true, 129600},   {"1:30", 24, true, 5400},
        {"1:30:15", 24, true, 5415},  {"1:30:15:2", 24, true, 2 * 86400 + 5415},
        {"1h 30m", 24, true, 5400},   {"1.7h", 24, true, 6120},
        {"2h 1h", 24, true, 3600},    {"1.5h 10m", 24, true, 4200},
        {"0.5", 24, true, 1800},      {"90", 24, true, 324000},
        {"3m", 24, true, 180},        {"45 seconds", 24, true, 45},
        {"+2h", 24, true, 7200},      {"", 24, true, kDefault},
        {" \t ", 24, true, kDefault}, {"5x", 24, false, kDefault},
        {"-3m", 24, false, kDefault}, {"abc", 24, false, kDefault},
        {".", 24, false, kDefault},   {"99999999999h", 24, false, kDefault},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        settings()->set_work_hours(c.workHours);
        // Starts at 86401 seconds, a value that no case expects. Empty input and refused input
        // both store the default, so only the return value tells them apart.
        OvDuration d(1, 1);
        EXPECT_EQ(c.ok, d.parse(c.text, kDefault));
        EXPECT_EQ(c.seconds, d.total_seconds());
    }
}

TEST(DurationText, ReadsBackAsTheDurationItWasWrittenFrom)
{
    struct Case {
        OvDuration d;
        bool withSeconds;
    };
    // Covers -59 seconds, where the hours and minutes are zero and the sign still has to survive,
    // and the longest duration in both directions.
    const Case kCases[] = {
        {OvDuration(5400), false},
        {OvDuration(-5400), false},
        {OvDuration(-5400), true},
        {OvDuration(-5405, -1), false},
        {OvDuration(-59), false},
        {OvDuration(0), false},
        {OvDuration(0), true},
        {OvDuration(86399, OvDuration::kMaxDays), false},
        {OvDuration(-86399, -OvDuration::kMaxDays), false},
    };
    for (const Case& c : kCases) {
        const std::string text = c.d.to_text(c.withSeconds);
        SCOPED_TRACE(text);
        OvDuration back(7);
        EXPECT_TRUE(back.parse(text, 0));
        EXPECT_EQ(c.d, back);
        EXPECT_EQ(text, back.to_text(c.withSeconds));
    }
}

TEST_F(Duration, TakesOnlyTheSignToTextWritesAndLengthsEveryFormHolds)
{
    constexpr int kDefault = 77;
    // The last second before one day more than kMaxDays. In hours this is 239999999:59:59, and
    // 240000000:00 is one second too long.
    constexpr long long kLongest = (OvDuration::kMaxDays + 1LL) * 86400 - 1;
    struct Case {
        const char* text;
        double workHours;
        bool ok;
        long long seconds;
    };
    // A minus sign is taken once, in front of hours and minutes with optional seconds, and spaces
    // may stand around it. It is refused with units, fractions, a fourth part or inside the text.
    // The length limit applies after units are converted, so 999999999d is too long even at 7.5
    // hours a day.
    const Case kCases[] = {
        {"-1:30", 24, true, -5400},
        {" - 01:30:15 ", 24, true, -5415},
        {"239999999:59:59", 24, true, kLongest},
        {"-239999999:59:59", 24, true, -kLongest},
        {"240000000:00", 24, false, kDefault},
        {"-240000000:00", 24, false, kDefault},
        {"999999999d", 24, false, kDefault},
        {"999999999d", 7.5, false, kDefault},
        {"999999999h", 24, false, kDefault},
        {"9999999d", 24, true, 9999999LL * 86400},
        {"-1h", 24, false, kDefault},
        {"-1:30:15:2", 24, false, kDefault},
        {"-1.5:30", 24, false, kDefault},
        {"--1:30", 24, false, kDefault},
        {"1:-30", 24, false, kDefault},
        {"-1:30x", 24, false, kDefault},
        {"-", 24, false, kDefault},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        settings()->set_work_hours(c.workHours);
        OvDuration d(1, 1);
        EXPECT_EQ(c.ok, d.parse(c.text, kDefault));
        EXPECT_EQ(c.seconds, d.total_seconds());
    }
}

TEST(DurationParse, WalksAMegabyteOfSeparatorsOnce)
{
    constexpr size_t kMegabyte = 1 << 20;
    // A parser that started again at each separator would need about half a trillion steps for
    // this text, so a return to that shows as a test that hardly ends.
    const std::string separators(kMegabyte, '/');
    OvDuration d;
    EXPECT_FALSE(d.parse(separators, 60));
    EXPECT_EQ(60, d.total_seconds());
    // Separators between a number and its unit do not part them: this still means 2h.
    EXPECT_TRUE(d.parse("2" + separators + "h", 60));
    EXPECT_EQ(7200, d.total_seconds());
}

TEST(DurationTokenise, SplitsNumbersWordsAndSeparators)
{
    OvPtrArray<std::string> tokens;
    // Words come out in capitals. Spaces and commas only separate and are dropped, while the other
    // signs become tokens of their own, and the point stays inside its number.
    ov_duration_tokenise(tokens, "1.5h+2:30#x-y/z,w 10");
    const std::vector<std::string> expected = {"1.5", "H", "+", "2", ":", "30", "#",
                                               "X",   "-", "Y", "/", "Z", "W",  "10"};
    ASSERT_EQ(int(expected.size()), tokens.length());
    for (int i = 0; i < tokens.length(); ++i)
        EXPECT_EQ(expected[size_t(i)], *tokens[i]);
}

TEST(DurationForm, WritesAndReadsDaysThenSeconds)
{
    struct Case {
        OvDuration d;
        const char* text;
    };
    // Eight places for the days, eight for the seconds and a closing "@". A minus sign takes one
    // of the eight places, so the length stays the same.
    const Case kCases[] = {{OvDuration(3600, 1), "0000000100003600@"},
                           {OvDuration(-3600, -1), "-0000001-0003600@"},
                           {OvDuration(), "0000000000000000@"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::ostringstream out;
        out << c.d;
        EXPECT_EQ(c.text, out.str());
        std::istringstream in(std::string(c.text) + "rest");
        OvDuration back(7);
        in >> back;
        EXPECT_EQ(c.d, back);
        EXPECT_EQ('r', in.peek());
    }
    // The closing "@" may be missing, and the character found instead stays in the stream. Missing
    // seconds count as zero: d still held 3600 seconds from the read before, and they are gone
    // afterwards.
    std::istringstream unended("0000000100003600x");
    OvDuration d;
    unended >> d;
    EXPECT_EQ(OvDuration(3600, 1), d);
    EXPECT_EQ('x', unended.peek());
    std::istringstream shortText("00000002");
    shortText >> d;
    EXPECT_EQ(OvDuration(0, 2), d);
}

TEST(DurationForm, ReadsOnlyWhatItWritesBackAsItself)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // The limit applies after the carry: 86400 seconds on top of 2 days make 3 days and are
    // accepted, but on top of 9999999 days they go one second too far. Missing parts are accepted
    // as zero, so "@" alone is an empty duration.
    const Case kCases[] = {
        {"0000000100003600@", true},
        {"0999999900086399@", true}, // the longest duration
        {"-9999999-0086399@", true},
        {"0000000200086400@", true}, // a day of seconds carries into the days
        {"00000002@", true},
        {"@", true},
        {"0999999900086400@", false}, // one second longer
        {"-9999999-0086400@", false},
        {"9999999900000000@", false},
        {"99999999999999999999@", false}, // longer than the form
        {"00000001000036000@", false},
        {"00000001000036-0@", false}, // a part that is no number
        {"0000-001@", false},
        {"-@", false},
    };
    const OvDuration kept(5, 5);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(std::string(c.text) + "rest");
        OvDuration d = kept;
        in >> d;
        EXPECT_EQ(c.ok, !in.fail());
        if (!c.ok) {
            // A refused text leaves both parts as they were, even where its days could be read.
            EXPECT_EQ(kept, d);
            continue;
        }
        EXPECT_EQ('r', in.peek());
        std::ostringstream out;
        out << d;
        EXPECT_EQ(17u, out.str().size());
        std::istringstream again(out.str());
        OvDuration back;
        again >> back;
        EXPECT_EQ(d, back);
        std::ostringstream outAgain;
        outAgain << back;
        EXPECT_EQ(out.str(), outAgain.str());
    }
}

TEST(DurationDump, ShowsBothParts)
{
    std::ostringstream out;
    // The dump lists seconds before days, the reverse of the stream form.
    OvDuration(3600, 1).dump(out, 0);
    EXPECT_EQ("OvDuration\n seconds: 3600\n days:    1\n", out.str());
}

/*
 * Checks OvErrDetails, the record of a single error: how its texts and location are set and
 * extended, and the exact output of its two printed forms. The stream operator writes the log
 * form, and dump writes an indented list of the fields. Fixed times keep both outputs the same on
 * each run.
 */
#include "overrdetails.h"
#include "ovtesterror.h"

using namespace Orvalin;

namespace {
constexpr time_t kMidnight2013 = 1356998400; // 01-Jan-2013 00:00:00 UTC
constexpr time_t kNoon2013 = kMidnight2013 + 12 * 3600;
} // namespace

TEST_F(OvErrorFixture, DetailsAspectsSetAndAppend)
{
    OvErrDetails d;
    EXPECT_EQ(0, d.get_value());
    EXPECT_TRUE(d.get_details(OvErrAspect_Details).empty());
    // A new record takes the current time. The five seconds allow for a slow run between the two
    // readings of the clock.
    EXPECT_LE(std::abs(time(nullptr) - d.get_time()), 5);
    d.set_details("both", OvErrAspect_Both);
    EXPECT_EQ("both", d.get_details(OvErrAspect_Details));
    EXPECT_EQ("both", d.get_details(OvErrAspect_Message));
    // Neither 7 nor 5 is a usable aspect: setting one changes nothing, and reading one gives an
    // empty string.
    d.set_details("ignored", static_cast<OvErrAspect>(7));
    EXPECT_EQ("both", d.get_details(OvErrAspect_Details));
    EXPECT_EQ("", d.get_details(static_cast<OvErrAspect>(5)));
    d.append_details("+", OvErrAspect_Message);
    EXPECT_EQ("both+", d.get_details(OvErrAspect_Message));
    d.append_location("a.cpp:1");
    // The separator goes in front even when the location was empty before.
    EXPECT_EQ(", a.cpp:1", d.get_location());
    OvErrDetails copy(d);
    EXPECT_EQ(d, copy);
    copy.append(d);
    EXPECT_EQ("bothboth", copy.get_details(OvErrAspect_Details));
}

TEST_F(OvErrorFixture, LogRecordHasExactText)
{
    OvErrDetails d;
    d.set_code(OvErrC_FileOpen);
    d.set_severity_level(3);
    d.set_time(kMidnight2013);
    d.set_details("Could not open x", OvErrAspect_Details);
    d.set_location("a.cpp:10, b.cpp:20");
    std::ostringstream out;
    out << d;
    // An aspect without text is left out of the log form: here Aspect 1, and in the second record
    // Aspect 0. The clock has twelve hours, so midnight reads 12:00:00 AM.
    EXPECT_EQ(" OvError Code (OvErrC_FileOpen) at 01-Jan-2013 12:00:00 AM\n"
              "  \"Could not open the requested file.\"\n"
              "  Aspect 0: Could not open x\n"
              "  Location: a.cpp:10, b.cpp:20\n",
              out.str());

    d.set_code(999);
    d.set_details("", OvErrAspect_Details);
    d.set_details("For you", OvErrAspect_Message);
    d.set_location("");
    d.set_time(kNoon2013);
    out.str("");
    out << d;
    EXPECT_EQ(" OvError Code (MissingCode) at 01-Jan-2013 12:00:00 PM\n"
              "  \"Missing error code.\"\n"
              "  Aspect 1: For you\n"
              "  Location: \n",
              out.str());
}

TEST_F(OvErrorFixture, DumpUsesTwentyFourHourClock)
{
    OvErrDetails d;
    d.set_time(kMidnight2013);
    d.set_code(13);
    d.set_severity_level(2);
    d.set_details("x", OvErrAspect_Details);
    std::ostringstream out;
    d.dump(out, 1);
    // Unlike the log form, this one shows the code as a number and lists both aspects even when
    // one is empty.
    EXPECT_EQ("    OvErrDetails\n"
              "     Date:     01-Jan-2013 00:00:00\n"
              "     Code:     13\n"
              "     Severity: 2\n"
              "     Details:  \n"
              "      0 x\n"
              "      1 \n"
              "     Location: \n",
              out.str());
}

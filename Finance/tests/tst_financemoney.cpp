#include "financemoney.h"
#include "overrfunctions.h"
#include "ovtesterror.h"
#include "ovtestlocale.h"
#include "textutils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <string>

namespace Orvalin {
namespace {

TEST(FinanceMoney, WritesTwoDecimalsAndNeverANegativeZero)
{
    struct Case {
        double amount;
        const char* text;
    };
    const Case kCases[] = {
        {12.5, "12.50"}, {0.0, "0.00"},     {-3.0, "-3.00"},     {-0.001, "0.00"},
        {-0.0, "0.00"},  {-0.006, "-0.01"}, {1234.5, "1234.50"}, {1e7, "10000000.00"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ov_money_to_text(c.amount), c.text);
    }
}

// The stored form of an amount is the "C" locale's "%.2f": files written before keep their bytes,
// half cents that a double holds exactly round to even as the format does, and a comma-decimal
// locale changes nothing.
TEST(FinanceMoney, WritesWhatTheFixedFormatOfTwoDecimalsWrites)
{
    const double kAmounts[] = {0.125,
                               0.375,
                               -0.125,
                               2.675,
                               1.005,
                               0.015,
                               1e-300,
                               123456789.995,
                               -9999999999999.99,
                               1e13,
                               4.35,
                               1e300,
                               -1e300,
                               std::numeric_limits<double>::max(),
                               0.1 + 0.2};
    for (const double amount : kAmounts) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%.2f", amount);
        SCOPED_TRACE(expected);
        const OvTestCommaLocale comma;
        EXPECT_EQ(expected, ov_money_to_text(amount));
    }
}

TEST(FinanceMoney, TellsAmountsAsUsersWriteThemFromOtherTexts)
{
    struct Case {
        const char* text;
        bool amount;
    };
    const Case kCases[] = {
        {"$-3.00", true}, {"$1234.50", true}, {"$1,234.50", true}, {"+5", true},
        {".5", true},     {"5.", true},       {"-$5", true},       {"+$1,234,567", true},
        {"0", true},      {"12,50", false},   {"1-2", false},      {"(12.50)", false},
        {"$", false},     {"-", false},       {".", false},        {"ten", false},
        {"", false},      {"1,2345", false},  {"1234,567", false}, {",123", false},
        {"$$5", false},   {"--5", false},     {"5$", false},       {" 5", false},
        {"1.2.3", false}, {"1,234,", false},  {"1e3", false},      {"$-", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.amount, ov_money_is_amount(c.text));
    }
}

TEST(FinanceMoney, ReadsTheLeadingNumberRoundedToWholeCentsOnItsDigits)
{
    struct Case {
        const char* text;
        double amount;
    };
    const Case kCases[] = {
        {"12.50", 12.5},
        {"-3.00", -3.0},
        {"12.345", 12.35},
        {"12.344", 12.34},
        {"-0.005", -0.01},
        {"-12.345", -12.35},
        // A binary value times 100 would give 100.49999... and so 1.00.
        {"1.005", 1.01},
        {"9.995", 10.0},
        {"-9.995", -10.0},
        {"99.999", 100.0},
        {"12-3", 12.0},
        {"-", 0.0},
        {"", 0.0},
        {"abc", 0.0},
        {".", 0.0},
        {".5", 0.5},
        {"12.", 12.0},
        {"  7.1x", 7.1},
        {"+2", 2.0},
        {"1.2.3", 1.2},
        {"007", 7.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ov_money_from_text(c.text), c.amount);
    }
}

// Up to thirteen whole digits the cents are counted as a whole number; beyond, they go through
// their text. Both give the double nearest the rounded cents, as reading that text does.
TEST(FinanceMoney, LongAndShortAmountsReadAsTheDoubleNearestTheirCents)
{
    struct Case {
        const char* text;
        const char* cents; // the amount rounded to cents, as a decimal text
    };
    const Case kCases[] = {
        {"9999999999999.99", "9999999999999.99"},
        {"9999999999999.995", "10000000000000.00"},
        {"-9999999999999.995", "-10000000000000.00"},
        {"10000000000000.01", "10000000000000.01"},
        {"123456789012345678.125", "123456789012345678.13"},
        {"0000000000000000000.1", "0.10"},
        {"4503599627370.49", "4503599627370.49"},
        {"0.07", "0.07"},
        {"-1234567.895", "-1234567.90"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ov_money_from_text(c.text), ov_text_to_double(c.cents));
        EXPECT_EQ(ov_money_from_text(std::string_view(c.text)), ov_text_to_double(c.cents));
    }
}

TEST(FinanceMoney, AnAmountRoundedToZeroHasNoSign)
{
    for (const char* text : {"-0.004", "-0", "-0.00"}) {
        SCOPED_TRACE(text);
        const double amount = ov_money_from_text(text);
        EXPECT_EQ(amount, 0.0);
        EXPECT_FALSE(std::signbit(amount));
    }
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Up to the limit a double holds every cent exactly; past it, and for what is no number, an
// amount cannot be kept.
TEST(FinanceMoney, KeepsOnlyFiniteAmountsBelowTheLimit)
{
    struct Case {
        double amount;
        bool kept;
    };
    const Case kCases[] = {
        {0.0, true},
        {-0.01, true},
        {9999999999999.99, true},
        {-9999999999999.99, true},
        {1e13, false},
        {-1e13, false},
        {1e308, false},
        {std::numeric_limits<double>::max(), false},
        {kInfinity, false},
        {-kInfinity, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(c.kept, ov_money_is_kept(c.amount));
    }
    // Every cent below the limit is a double of its own.
    EXPECT_NE(9999999999999.99, 9999999999999.98);
    EXPECT_EQ("9999999999999.99", ov_money_to_text(9999999999999.99));
}

TEST(FinanceMoney, AnAmountAsUsersWriteItStaysBelowTheLimit)
{
    struct Case {
        std::string text;
        bool amount;
    };
    const Case kCases[] = {
        {"9999999999999.99", true},
        {"-9999999999999.99", true},
        {"$9,999,999,999,999.99", true},
        {"9999999999999.994", true},
        {"10000000000000", false},
        {"10000000000000.00", false},
        {"-$10,000,000,000,000", false},
        {"9999999999999.995", false}, // its cents round up to the limit
        {std::string(400, '9'), false},
        {"1" + std::string(400, '0') + ".5", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.amount, ov_money_is_amount(c.text));
    }
}

using FinanceMoneyRead = OvErrorFixture;

// A stored amount is read by the one money reader: what it cannot keep is refused as a number
// out of range is, naming the text and the tag, and the amount stays as it was.
TEST_F(FinanceMoneyRead, RefusesAStoredAmountPastTheLimitNamingItAndItsTag)
{
    return_on_all();
    struct Case {
        std::string text;
        bool ok;
        double amount;
    };
    const Case kCases[] = {
        {"12.345", true, 12.35},
        {"9999999999999.99", true, 9999999999999.99},
        {"-9999999999999.99", true, -9999999999999.99},
        {"1e308", true, 1.0}, // only plain decimals are read
        {"inf", true, 0.0},
        {"nan", true, 0.0},
        {"10000000000000.00", false, 0},
        {"-10000000000000.00", false, 0},
        {"9999999999999.995", false, 0},
        {std::string(308, '9'), false, 0},
        {std::string(309, '9'), false, 0},
        {std::string(400, '9'), false, 0},
        {"-" + std::string(400, '9'), false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        double amount = 7.5;
        const int rc = ov_money_read(c.text, "am", amount);
        EXPECT_EQ(c.ok, !ov_err_is_error(rc));
        if (c.ok) {
            EXPECT_EQ(c.amount, amount);
            continue;
        }
        EXPECT_EQ(7.5, amount);
        EXPECT_EQ(OvErrC_FileLineInvalid, m_error->get_code());
        EXPECT_EQ(0u, ov_err_get_details().find("The number " + c.text + " is out of range."));
        EXPECT_NE(std::string::npos, ov_err_get_details().find("while reading am"));
    }
}

TEST(FinanceMoney, TextIsTheSameUnderACommaDecimalLocale)
{
    OvTestCommaLocale comma;
    if (!comma.name())
        GTEST_SKIP() << "no locale with a decimal comma installed";
    ASSERT_EQ(std::string(localeconv()->decimal_point), ",");
    EXPECT_EQ(ov_money_to_text(1234.5), "1234.50");
    EXPECT_EQ(ov_money_from_text("1234.56"), 1234.56);
    EXPECT_EQ(ov_money_from_text("1234,56"), 1234.0);
}

TEST(FinanceMoney, TextAndTheNumberItReadsAsWithoutReadingItBack)
{
    const auto exact = [](double amount) {
        char text[400];
        std::snprintf(text, sizeof text, "%.2f", amount);
        return std::string(text) == "-0.00" ? std::string("0.00") : std::string(text);
    };
    const auto check = [&](double amount) {
        double shown = -1.0;
        const std::string text = ov_money_to_text(amount, shown);
        if (text != exact(amount) || shown != ov_text_to_double(text))
            ADD_FAILURE() << std::setprecision(20) << amount << " gave " << text;
        return text == exact(amount);
    };
    // Ties and near ties of the cents, both signs, the limit and beyond it, the smallest.
    for (const double amount : {0.0,
                                -0.0,
                                0.005,
                                -0.005,
                                0.015,
                                0.125,
                                -0.125,
                                0.375,
                                2.675,
                                1.005,
                                0.1 + 0.2,
                                123456789.995,
                                9999999999999.99,
                                -9999999999999.99,
                                1e13,
                                -1e13,
                                1e300,
                                5e-324,
                                -4.35,
                                0.994999999999999996})
        check(amount);
    // Every cent, tenth of a cent and eighth of a cent up to ±2,000.
    constexpr int kSteps = 200000;
    for (int i = -kSteps; i <= kSteps; ++i)
        if (!check(i / 100.0) || !check(i / 1000.0) || !check(i / 800.0))
            break;
    EXPECT_EQ("nan", ov_money_to_text(std::numeric_limits<double>::quiet_NaN()));
}

} // namespace
} // namespace Orvalin

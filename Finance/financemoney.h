#pragma once

#include <string>
#include <string_view>

namespace Orvalin {

// The magnitude every amount stays below: up to it a double holds every whole number of cents
// exactly (10^15 cents, below 2^53), so sums and the "%.2f" text never lose a cent.
constexpr double kOvMoneyLimit = 1e13;

// Amounts cross between memory and text only here, in the "C" locale whatever the user's, so an
// amount reads the same from the file, the journal and the dialogs on every desktop.

// The amount with two decimals ("%.2f"); an amount that rounds to zero is "0.00", never "-0.00".
std::string ov_money_to_text(double amount);
// The same text, and in shown the number it reads as (as ov_text_to_double reads it), without
// reading it back: a text of whole cents reads as those cents over a hundred.
std::string ov_money_to_text(double amount, double& shown);

// The decimal number at the start of the text (leading blanks skipped, a sign, digits with at
// most one point; "12-3" is 12), rounded to whole cents half away from zero on its own decimal
// digits, so that "12.345" is 12.35 and "-0.005" is -0.01; 0 when the text starts with no digit.
// The rounding never goes through a binary value: the result is the double nearest the cents.
double ov_money_from_text(std::string_view text);

// Whether an amount can be kept: finite and below kOvMoneyLimit in magnitude. Every amount that
// reaches a transaction, the journal or the file passes this test.
bool ov_money_is_kept(double amount);

// Reads the stored amount text of the entry tag as ov_money_from_text does. An amount that is
// not kept is refused as a number out of range is, with OvErrC_FileLineInvalid naming the text
// and the tag, and amount stays as it was. This is the check every reader of amounts calls.
int ov_money_read(std::string_view text, std::string_view tag, double& amount);

// Whether the text is an amount as a user writes one: an optional "$" and an optional sign ("-"
// or "+", in either order), then digits, with thousands commas only in groups of three, and an
// optional decimal part; at least one digit before or after the point. So "$-3.00",
// "$1,234.50", "+5", ".5" and "5." are amounts, and "12,50", "1-2", "(12.50)", "$" and "-" are
// not. No blanks are allowed. Its value, rounded to whole cents, must be kept (ov_money_is_kept).
bool ov_money_is_amount(const std::string& text);

} // namespace Orvalin

namespace Orvalin {

// A running sum of amounts with compensated (Neumaier) summation: the value is the correctly
// rounded sum also over years of transactions, where a plain double sum drifts by more than the
// closing tolerance.
class OvMoneySum
{
public:
    void add(double amount);
    double value() const { return m_sum + m_compensation; }

private:
    double m_sum = 0.0;
    double m_compensation = 0.0; // the low-order parts that the sum lost
};

} // namespace Orvalin

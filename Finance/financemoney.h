#pragma once

#include <string>
#include <string_view>

namespace Orvalin {

// Amounts cross between memory and text only here, in the "C" locale whatever the user's, so an
// amount reads the same from the file, the journal and the dialogs on every desktop.

// The amount with two decimals ("%.2f"); an amount that rounds to zero is "0.00", never "-0.00".
std::string ov_money_to_text(double amount);

// The decimal number at the start of the text (leading blanks skipped, a sign, digits with at
// most one point; "12-3" is 12), rounded to whole cents half away from zero on its own decimal
// digits, so that "12.345" is 12.35 and "-0.005" is -0.01; 0 when the text starts with no digit.
// The rounding never goes through a binary value: the result is the double nearest the cents.
double ov_money_from_text(std::string_view text);

// Whether the text is an amount as a user writes one: an optional "$" and an optional sign ("-"
// or "+", in either order), then digits, with thousands commas only in groups of three, and an
// optional decimal part; at least one digit before or after the point. So "$-3.00",
// "$1,234.50", "+5", ".5" and "5." are amounts, and "12,50", "1-2", "(12.50)", "$" and "-" are
// not. No blanks are allowed.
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

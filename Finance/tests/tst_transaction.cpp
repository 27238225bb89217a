/*
 * Pins down how a transaction behaves on its own, without a database: its defaults, its stored
 * text, its amounts, stamps, copies and errors. Most tests set members, write the transaction as a
 * text block and either compare entries or read the block into another transaction. Amounts get
 * the most attention, because the number setter, the typed text and the file reader each round and
 * refuse values in their own way. Tests that expect error codes call return_on_all first, as
 * errors are thrown otherwise.
 */
#include "account.h"
#include "ovtestfinance.h"
#include "ovtestlocale.h"
#include "transaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>

namespace Orvalin {
namespace {

// Adds two text helpers to the common fixture: block builds the input for a read, and entry picks
// one value out of what was written.
class TransactionTest : public FinanceFixture
{
protected:
    // The value of one entry of a written block; "?" when the block has none.
    static std::string entry(const std::string& text, const std::string& tag)
    {
        // The leading newline ties the match to the start of a line, so the same characters inside
        // a value are less easily mistaken for a tag. The first entry is found too, since the line
        // with the class name stands before it.
        const std::string start = "\n!" + tag + "!";
        const size_t pos = text.find(start);
        if (pos == std::string::npos)
            return "?";
        const size_t value = pos + start.size();
        // The value runs up to the next newline: for "!am!12.50" that is five characters, and an
        // entry with nothing after its tag gives an empty string, which differs from the "?" of a
        // missing one.
        return text.substr(value, text.find('\n', value) - value);
    }

    static std::string block(const std::string& body) { return "{Transaction\n" + body + "}\n"; }
};

TEST_F(TransactionTest, NewExpenseIsUndatedWithoutSidesAndAlreadyStamped)
{
    const Transaction t(Transaction::Expense);
    // The type is stored as a character code, and 69 is 'E'.
    EXPECT_EQ(t.get_type(), 69);
    for (int id :
         {t.get_from_account(), t.get_to_account(), t.get_from_budget(), t.get_to_budget()})
        EXPECT_EQ(id, -1);
    // The maximum date stands for "no date yet".
    EXPECT_TRUE(t.get_time().is_max());
    EXPECT_EQ(t.get_amount(), 0.0);
    EXPECT_EQ(t.get_description(), "");
    EXPECT_EQ(t.get_organisation(), "");
    // Accounts and budgets start with the stamp -1; a transaction has a real one from its
    // construction.
    EXPECT_NE(t.get_last_update(), -1);
    EXPECT_TRUE(t.can_edit_time());
    EXPECT_TRUE(t.can_edit_amount());
    const std::string text = ov_test_text(t);
    // Borrows the written form of the maximum date from the undated transaction itself, so the
    // four clearing times are checked without spelling out the format.
    const std::string maxDate = entry(text, "tm");
    for (const char* tag : {"fs", "ts", "fc", "tc"})
        EXPECT_EQ(entry(text, tag), "0") << tag;
    for (const char* tag : {"fromTime", "toTime", "fromBTime", "toBTime"})
        EXPECT_EQ(entry(text, tag), maxDate) << tag;

    // Without an argument the type is income.
    EXPECT_EQ(Transaction().get_type(), 'I');
}

TEST_F(TransactionTest, WritesItsEntriesInOrderThenTheStoredPartUnderD)
{
    Transaction t(Transaction::Expense);
    t.set_description("Food");
    t.set_organisation("Market");
    // In the written tm entry the parts run from small to large: after two zeros come 05 minutes,
    // 07 hours, day 24, month 11 and the year 02013.
    t.set_time(date(2013, 11, 24, 7, 5));
    t.set_amount(12.5);
    t.set_from_account(3);
    t.set_from_budget(8);
    t.set_id(20);
    // The sides that were not set are written as -1 and their states as 0, so a block has all
    // entries even for a simple expense. Unset clearing times appear as the maximum date, with the
    // year 09999.
    EXPECT_EQ(ov_test_text(t), block("!de!Food\n"
                                     "!or!Market\n"
                                     "!tm!000507241102013000000\n"
                                     "!am!12.50\n"
                                     "!fa!3\n"
                                     "!ta!-1\n"
                                     "!fs!0\n"
                                     "!ts!0\n"
                                     "!fromTime!000000000009999000000\n"
                                     "!toTime!000000000009999000000\n"
                                     "!fb!8\n"
                                     "!tb!-1\n"
                                     "!fc!0\n"
                                     "!tc!0\n"
                                     "!fromBTime!000000000009999000000\n"
                                     "!toBTime!000000000009999000000\n"
                                     "!ty!69\n"
                                     "!D+I!20\n"
                                     "!D+S!N\n"
                                     "!D+E!1\n"
                                     "!D+P!-1\n"
                                     "!D+C!\n"
                                     "!D+M!\n"
                                     "!D+O!-1\n"));
}

TEST_F(TransactionTest, EveryTypeReadsBackEqual)
{
    // The two ids are accounts unless budgets is true; -1 means that the type has no such side.
    struct Case {
        int type;
        const char* typeText;
        int from;
        int to;
        bool budgets;
    };
    const Case kCases[] = {
        {Transaction::Expense, "69", 3, -1, false},
        {Transaction::Income, "73", -1, 4, false},
        {Transaction::AccountTransfer, "65", 3, 4, false},
        {Transaction::BudgetTransfer, "66", 8, 9, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typeText);
        Transaction t(c.type);
        t.set_description("Details");
        t.set_organisation("Org");
        t.set_time(date(2014, 2, 1, 12, 30));
        // A negative amount with a fraction that binary numbers hold exactly, so the comparison
        // after reading is not disturbed by rounding.
        t.set_amount(-42.25);
        if (c.budgets) {
            t.set_from_budget(c.from);
            t.set_to_budget(c.to);
        } else {
            t.set_from_account(c.from);
            t.set_to_account(c.to);
            // An expense also takes from a budget and an income also adds to one, while a transfer
            // between accounts touches no budget.
            t.set_from_budget(c.type == Transaction::Expense ? 8 : -1);
            t.set_to_budget(c.type == Transaction::Income ? 9 : -1);
        }
        // Picks a side that exists: 3 for the expense, 4 for the income, and the from side for
        // both transfers.
        const int cleared = c.from >= 0 ? c.from : c.to;
        t.set_state(cleared, Transaction::Cleared, true);
        t.set_id(30);
        const std::string text = ov_test_text(t);
        EXPECT_EQ(entry(text, "ty"), c.typeText);

        const std::unique_ptr<Transaction> back = ov_test_read_back<Transaction>(text);
        ASSERT_TRUE(back);
        // Equality does not cover the id, but the comparison of the full texts below does.
        EXPECT_TRUE(*back == t);
        EXPECT_EQ(back->get_type(), c.type);
        EXPECT_EQ(back->get_state(cleared), Transaction::Cleared);
        // Passing true to set_state recorded the current time, so this holds only while now()
        // still gives the value it had at that call.
        EXPECT_EQ(back->get_clear_time(cleared), OvDate::now());
        EXPECT_EQ(ov_test_text(*back), text);
        std::ostringstream streamed;
        streamed << t;
        EXPECT_EQ(streamed.str(), text);
    }
}

TEST_F(TransactionTest, TypeIsReadAsItsCharacterCode)
{
    // Starts as an expense so that the read has to change the type; 66 is the code of 'B'.
    Transaction t(Transaction::Expense);
    ASSERT_EQ(t.read_from_string(block("!ty!66\n")), OvErrC_ok);
    EXPECT_EQ(t.get_type(), Transaction::BudgetTransfer);
}

TEST_F(TransactionTest, AmountIsWrittenWithTwoDecimals)
{
    struct Case {
        double amount;
        const char* text;
    };
    // The last case rounds to zero and must lose its minus sign, where plain formatting of -0.001
    // with two decimals would give "-0.00".
    const Case kCases[] = {{12.5, "12.50"}, {0.0, "0.00"}, {-3.0, "-3.00"}, {-0.001, "0.00"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Transaction t;
        t.set_amount(c.amount);
        EXPECT_EQ(entry(ov_test_text(t), "am"), c.text);
    }
}

TEST_F(TransactionTest, AmountIsReadAsWholeCents)
{
    struct Case {
        const char* text;
        double amount;
    };
    // A half cent goes up, so 12.345 becomes 12.35. Text without a number reads as zero instead of
    // failing, and a leading blank is skipped.
    const Case kCases[] = {
        {"12.50", 12.5}, {"-3.00", -3.0}, {"12.345", 12.35}, {"abc", 0.0}, {"", 0.0}, {" 7", 7.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Transaction t;
        // A start value that no case expects, so the zero results prove that the entry was read
        // and not just passed over.
        t.set_amount(99.0);
        ASSERT_EQ(t.read_from_string(block(std::string("!am!") + c.text + "\n")), OvErrC_ok);
        EXPECT_EQ(t.get_amount(), c.amount);
    }
}

TEST_F(TransactionTest, ABlockWithoutAnAmountRoundsTheAmountInMemory)
{
    Transaction t;
    t.set_amount(12.345678);
    t.set_description("Old");
    // The block has no amount entry, yet reading still rounds the one in memory: 12.345678 becomes
    // 12.35. Code that reads a partial block must not expect the amount to stay exact.
    ASSERT_EQ(t.read_from_string(block("!de!New\n")), OvErrC_ok);
    EXPECT_EQ(t.get_amount(), 12.35);
    EXPECT_EQ(t.get_description(), "New");
}

TEST_F(TransactionTest, TypedAmountKeepsDigitsPointAndMinusAndRoundsToCents)
{
    struct Case {
        const char* text;
        double amount;
    };
    // Other characters are dropped before the number is read, so "1e3" becomes 13 and "- 7.50 EUR"
    // becomes -7.5. Reading stops at a misplaced minus or a second point: "12-3" gives 12 and
    // "12.5.1" gives 12.5. Halves round away from zero, and "1.005" must give 1.01 although the
    // nearest binary number lies slightly below it.
    const Case kCases[] = {
        {"$1,234.56", 1234.56},
        {"abc", 0.0},
        {"12-3", 12.0},
        {"-", 0.0},
        {"", 0.0},
        {"12.345", 12.35},
        {"-0.005", -0.01},
        {"-12.345", -12.35},
        {"1.005", 1.01},
        {"- 7.50 EUR", -7.5},
        {"12.5.1", 12.5},
        {"1e3", 13.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Transaction t;
        // As no case expects 99, an amount of 0.0 shows that the setter did store a value for
        // empty or useless text.
        t.set_amount(99.0);
        t.set_amount_text(c.text);
        EXPECT_EQ(t.get_amount(), c.amount);
    }
}

// No transaction holds an amount that cannot be saved: both setters refuse one with a message
// and change nothing, not even the stamp.
TEST_F(TransactionTest, AnAmountThatCannotBeSavedIsRefusedAndChangesNothing)
{
    // Lets the setters return their error codes, which the checks below compare.
    return_on_all();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // The limit itself, 1e13, is already too large in either direction, and infinities and NaN are
    // refused as well.
    const double kNumbers[] = {
        kInfinity, -kInfinity, std::numeric_limits<double>::quiet_NaN(), 1e13, -1e13, 1e308,
    };
    // A number of 309 nines is beyond the largest double, about 1.8e308. The last text is below
    // the limit as typed but rounds up to 10000000000000.00, so the check has to come after the
    // rounding.
    const std::string kTexts[] = {
        std::string(400, '9'),     std::string(309, '9'), "10000000000000",
        "-$10,000,000,000,000.00", "9999999999999.995",
    };
    // Runs one setter on a fresh transaction holding 12.5, so a refused value cannot influence the
    // next case. It returns nothing, as ASSERT requires of the function it stands in.
    const auto expect_refused = [&](const std::function<int(Transaction&)>& set) {
        Transaction t;
        ASSERT_EQ(OvErrC_ok, t.set_amount(12.5));
        const auto stamp = t.get_last_update();
        // A severity of 1 times the factor plus the code: the refusal is reported at a lower level
        // than the failed casts with severity 3.
        EXPECT_EQ(kOvErrSeverityFactor + OvErrC_InvalidValue, set(t));
        // A position of 0 means that the message begins with these words.
        EXPECT_EQ(0u, ov_err_get_details().find("The amount ")) << ov_err_get_details();
        EXPECT_EQ(12.5, t.get_amount());
        EXPECT_EQ(stamp, t.get_last_update());
    };
    for (double amount : kNumbers) {
        SCOPED_TRACE(amount);
        expect_refused([amount](Transaction& t) { return t.set_amount(amount); });
    }
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text.substr(0, 20));
        expect_refused([&text](Transaction& t) { return t.set_amount_text(text); });
    }
    Transaction t;
    // One cent inside the limit is accepted, on both sides of zero and from either setter.
    EXPECT_EQ(OvErrC_ok, t.set_amount(-9999999999999.99));
    EXPECT_EQ(-9999999999999.99, t.get_amount());
    EXPECT_EQ(OvErrC_ok, t.set_amount_text("$9,999,999,999,999.99"));
    EXPECT_EQ(9999999999999.99, t.get_amount());
    // Near the limit a double still has steps much finer than a cent, so the last two digits are
    // written correctly.
    EXPECT_EQ("9999999999999.99", entry(ov_test_text(t), "am"));
}

// A file's amount that cannot be kept is refused as a number out of range is, with the text and
// the tag named, instead of reading as infinity that no save can write back.
TEST_F(TransactionTest, ReadingAnAmountPastTheLimitIsRefusedNamingItAndItsTag)
{
    return_on_all();
    for (const std::string& text :
         {std::string(400, '9'), std::string(309, '9'), std::string("10000000000000.00")}) {
        SCOPED_TRACE(text.substr(0, 20));
        Transaction t;
        EXPECT_TRUE(ov_err_is_error(t.read_from_string(block("!am!" + text + "\n"))));
        // The reader reports a bad file line here, where the setters report an invalid value.
        EXPECT_EQ(OvErrC_FileLineInvalid, m_error->get_code());
        // The message must quote the whole number, even with 400 digits; only the trace text is
        // shortened.
        EXPECT_EQ(0u, ov_err_get_details().find("The number " + text + " is out of range."));
        EXPECT_NE(std::string::npos, ov_err_get_details().find("while reading am"));
    }
    Transaction t;
    ASSERT_EQ(OvErrC_ok, t.read_from_string(block("!am!-9999999999999.99\n")));
    EXPECT_EQ(-9999999999999.99, t.get_amount());
}

TEST_F(TransactionTest, AmountSetAsANumberKeepsItsSubCentPart)
{
    Transaction t;
    // The number setter does not round, so 0.004 stays; the same amount given as text would become
    // zero, and so it would once written to a block.
    t.set_amount(0.004);
    EXPECT_EQ(t.get_amount(), 0.004);
}

TEST_F(TransactionTest, AmountsIgnoreACommaDecimalLocale)
{
    OvTestCommaLocale comma;
    // No name means that no such locale could be set, and the test is skipped instead of passing
    // without having tested anything.
    if (!comma.name())
        GTEST_SKIP() << "no locale with a decimal comma installed";
    // Makes sure that the comma is really in force for the C library, whose number functions would
    // otherwise hide a dependence on the locale.
    ASSERT_EQ(std::string(localeconv()->decimal_point), ",");
    Transaction t;
    // A conversion that followed the locale would stop at the point and give 1234.
    t.set_amount_text("1234.56");
    EXPECT_EQ(t.get_amount(), 1234.56);
    const std::string text = ov_test_text(t);
    EXPECT_EQ(entry(text, "am"), "1234.56");
    const std::unique_ptr<Transaction> back = ov_test_read_back<Transaction>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_amount(), 1234.56);
    // The text search has to use the point as well, not only reading and writing.
    EXPECT_TRUE(back->matches_text("1234.56"));
}

TEST_F(TransactionTest, DisplayTextAddsTheOrganisationWhenThereIsOne)
{
    struct Case {
        const char* description;
        const char* organisation;
        const char* text;
    };
    // The separator depends on the organisation alone: with an empty description the text still
    // begins with " - ".
    const Case kCases[] = {
        {"Rent", "", "Rent"}, {"", "Shop", " - Shop"}, {"Rent", "Landlord", "Rent - Landlord"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        Transaction t;
        t.set_description(c.description);
        t.set_organisation(c.organisation);
        EXPECT_EQ(t.get_display_text(), c.text);
        // Written over a longer text, and over a shorter one with too little room.
        std::string written = "A text longer than any of the cases";
        // The function must replace what the string held; a leftover tail of the longer text would
        // make the comparison fail.
        t.write_display_text(written);
        EXPECT_EQ(c.text, written);
        written = "R";
        written.shrink_to_fit();
        t.write_display_text(written);
        EXPECT_EQ(c.text, written);
    }
}

TEST_F(TransactionTest, EqualityIgnoresTheIdButNotADatesZoneCode)
{
    Transaction a(Transaction::Expense);
    a.set_time(date(2013, 11, 24, 7, 5));
    a.set_amount(3.0);
    // A copy starts without an id, so the next line makes the ids differ while everything else is
    // the same.
    Transaction b(a);
    b.set_id(44);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.is_equal(b));

    OvDate zoned = a.get_time();
    // Only the zone code changes; the date and time fields stay as they were, and that alone makes
    // the two unequal.
    zoned.set_zone(3600);
    b.set_time(zoned);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a.is_equal(b));

    Account account;
    // An object of another class is unequal, not an error.
    EXPECT_FALSE(a.is_equal(account));
}

TEST_F(TransactionTest, EverySetterStampsAlsoWithAnUnchangedValue)
{
    struct Case {
        const char* what;
        std::function<void(Transaction&)> set;
    };
    // Apart from the description and organisation, the values are those a new transaction already
    // has, so these setters change nothing even on their first call.
    const Case kCases[] = {
        {"description", [](Transaction& t) { t.set_description("d"); }},
        {"organisation", [](Transaction& t) { t.set_organisation("o"); }},
        {"time", [](Transaction& t) { t.set_time(OvDate::max_date()); }},
        {"amount", [](Transaction& t) { t.set_amount(0.0); }},
        {"amount text", [](Transaction& t) { t.set_amount_text("0"); }},
        {"from account", [](Transaction& t) { t.set_from_account(-1); }},
        {"to account", [](Transaction& t) { t.set_to_account(-1); }},
        {"from budget", [](Transaction& t) { t.set_from_budget(-1); }},
        {"to budget", [](Transaction& t) { t.set_to_budget(-1); }},
        {"type", [](Transaction& t) { t.set_type(Transaction::Income); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Transaction t;
        // The second round repeats the value just set, which covers the two text members as well.
        for (int i = 0; i < 2; ++i) {
            const OvUpdateStamp before = t.get_last_update();
            c.set(t);
            EXPECT_GT(t.get_last_update(), before);
        }
    }
}

TEST_F(TransactionTest, CopiesKeepEveryMemberAndAreStamped)
{
    // A transfer uses both account sides, so the copy has two ids and the state of one side to
    // carry over.
    Transaction source(Transaction::AccountTransfer);
    source.set_description("Move");
    source.set_time(date(2013, 5, 1));
    source.set_amount(7.25);
    source.set_from_account(3);
    source.set_to_account(4);
    source.set_state(4, Transaction::Cleared, true);
    source.set_id(12);
    const Transaction copy(source);
    EXPECT_TRUE(copy == source);
    // The id is the exception: the copy is equal to its source but counts as not yet stored.
    EXPECT_EQ(copy.get_id(), -1);
    EXPECT_GT(copy.get_last_update(), source.get_last_update());

    Transaction assigned;
    assigned = source;
    EXPECT_TRUE(assigned == source);
    const OvUpdateStamp before = assigned.get_last_update();
    Transaction& self = assigned;
    // Assigning to itself must keep the values and still give a newer stamp.
    assigned = self;
    EXPECT_GT(assigned.get_last_update(), before);
    EXPECT_TRUE(assigned == source);
}

TEST_F(TransactionTest, ResetRestoresTheDefaultsAndWithTheBaseTheIdToo)
{
    Transaction t(Transaction::Expense);
    t.set_description("d");
    t.set_amount(5.0);
    t.set_from_account(3);
    t.set_state(3, Transaction::Cleared, true);
    t.set_id(6);
    t.reset(false);
    // Comparing with a new transaction covers all members that equality looks at. The type returns
    // to income too, although this one was constructed as an expense.
    EXPECT_TRUE(t == Transaction());
    EXPECT_EQ(t.get_id(), 6);
    // Only with true does the reset reach the base class and clear the id.
    t.reset(true);
    EXPECT_EQ(t.get_id(), -1);
    EXPECT_EQ(t.class_name(), "Transaction");
}

TEST_F(TransactionTest, CreateFromAnotherClassFailsAndCreatesNothing)
{
    OvObject* made = nullptr;
    ASSERT_EQ(Transaction::create(&made, nullptr), OvErrC_ok);
    std::unique_ptr<OvObject> owned(made);
    auto* fresh = dynamic_cast<Transaction*>(made);
    ASSERT_NE(fresh, nullptr);
    // Without a source the result is a default transaction, hence the income type.
    EXPECT_EQ(fresh->get_type(), Transaction::Income);

    Account account;
    OvObject* none = nullptr;
    // The output pointer must stay null on failure, so that a caller never takes an object that
    // was not made.
    EXPECT_THROW(Transaction::create(&none, &account), OvErrDetails);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(latest_message(), "Dynamic cast to Transaction failed.");
    return_on_all();
    const int rc = Transaction::create(&none, &account);
    EXPECT_EQ(rc % kOvErrSeverityFactor, int(OvErrC_DynamicCast));
    EXPECT_EQ(none, nullptr);
}

TEST_F(TransactionTest, AFailingEntryStopsTheReadAndKeepsWhatWasRead)
{
    return_on_all();
    Transaction t;
    // The account id does not fit in a 32-bit int, whose largest value is 2147483647. The
    // description before it is kept, the account stays -1, and the budget after it is no longer
    // read.
    const int rc = t.read_from_string(block("!de!Read\n!fa!99999999999\n!tb!5\n"));
    EXPECT_TRUE(ov_err_is_error(rc));
    EXPECT_EQ(t.get_description(), "Read");
    EXPECT_EQ(t.get_from_account(), -1);
    EXPECT_EQ(t.get_to_budget(), -1);
    // The error's location has to lead to the transaction's own reading code.
    EXPECT_NE(m_error->get_location().find("transaction.cpp"), std::string::npos)
        << m_error->get_location();
}

// A file's entries are found in one pass: the first of each tag counts wherever it stands, and
// what the transaction does not take is kept and written back; a stream reads the same.
TEST_F(TransactionTest, AReadTakesTheFirstEntryOfEachTagInAnyOrderAndKeepsTheRest)
{
    std::string time;
    // Lets the library write the date, so the block below has the exact form that the reader
    // expects.
    ov_srl_format(time, OvDate(2021, 4, 9, 8, 30, 0, 0));
    // The order is mixed on purpose of the check: the state stands before the account it belongs
    // to, and an unknown tag sits between the known ones.
    const std::string text = block("!D+I!7\n!ty!66\n!am!12.345\n!de!First\n!zz!kept\n!de!Second\n"
                                   "!tm!" +
                                   time + "\n!fs!10\n!fromTime!" + time + "\n!fa!3\n");
    Transaction fromText;
    ASSERT_EQ(fromText.read_from_string(text), OvErrC_ok);
    Transaction fromStream;
    std::istringstream stream(text);
    ASSERT_EQ(fromStream.read(stream), OvErrC_ok);
    for (const Transaction* t : {&fromText, &fromStream}) {
        EXPECT_EQ(t->get_id(), 7);
        EXPECT_EQ(t->get_type(), 66);
        EXPECT_EQ(t->get_amount(), 12.35);
        EXPECT_EQ(t->get_description(), "First");
        EXPECT_EQ(t->get_time(), OvDate(2021, 4, 9, 8, 30, 0, 0));
        EXPECT_EQ(t->get_from_account(), 3);
        // The state is asked for by account id and not by side; 3 is the from account, so the
        // value 10 of its entry comes back as cleared.
        EXPECT_EQ(t->get_state(3), Transaction::Cleared);
        EXPECT_EQ(t->get_clear_time(3), t->get_time());
        // An id that is on neither side gives the maximum date instead of an error.
        EXPECT_EQ(t->get_clear_time(-5), OvDate::max_date());
        std::string written;
        t->to_string(written);
        // The helper returns the first match, so this shows that "First" is written ahead of the
        // repeated entry.
        EXPECT_EQ(entry(written, "de"), "First");
        EXPECT_NE(written.find("\n!zz!kept\n"), std::string::npos) << written;
        EXPECT_NE(written.find("\n!de!Second\n"), std::string::npos) << written;
    }
    EXPECT_TRUE(fromText == fromStream);
}

// The reading of a never-cleared side's time, which most of a file's dates are, gives the
// maximum date exactly, as any other date text reads as itself.
TEST_F(TransactionTest, AStoredNeverReadsAsTheMaximumDate)
{
    Transaction t;
    t.set_to_account(4);
    t.set_state(4, Transaction::Cleared, false);
    std::string written;
    t.to_string(written);
    Transaction back;
    // The target starts with another side and state, so equality afterwards proves that the stored
    // values replaced them and were not merely left at their defaults.
    back.set_from_account(5);
    back.set_state(5, Transaction::Cleared, false);
    ASSERT_EQ(back.read_from_string(written), OvErrC_ok);
    EXPECT_EQ(back.get_clear_time(4), t.get_clear_time(4));
    // Every other side was never cleared: the comparison covers their times.
    EXPECT_TRUE(back == t);
    std::string again;
    back.to_string(again);
    // Writing the text again must give the same bytes, which also covers the id that equality
    // leaves out.
    EXPECT_EQ(again, written);
}

TEST_F(TransactionTest, DumpsEveryMemberInDeclaredOrder)
{
    Transaction t(Transaction::Expense);
    t.set_description("Food");
    std::ostringstream out;
    t.dump(out, 0);
    const std::string text = out.str();
    size_t last = 0;
    for (const char* label :
         {"Transaction\n", " description:", " organisation:", " time\n",
          " amount:", " fromAccount:", " toAccount:", " fromState:", " toState:", " fromTime\n",
          " toTime\n", " fromBudget:", " toBudget:", " fromBState:", " toBState:", " fromBTime\n",
          " toBTime\n", " transType: 69", " Base Class\n    OvDBObject\n"}) {
        // The search starts at the previous label, so a label that is printed too early is not
        // found and the order is checked along with the presence.
        const size_t pos = text.find(label, last);
        EXPECT_NE(pos, std::string::npos) << label << "\n" << text;
        // A missing label leaves the position where it was, so the labels after it are still
        // checked and one failure does not cause a chain of others.
        if (pos != std::string::npos)
            last = pos;
    }
}

} // namespace
} // namespace Orvalin

/*
 * Pins down what accounts and budgets have in common: stamps, the text they are stored as,
 * ordering, equality, copying, reset, creation and dumping. Each test works on records in memory,
 * with no database. The text tests build their input or expected output with block and go through
 * the write and read helpers, so the exact entry order matters. Errors are thrown or returned
 * depending on the action set on the fixture's error object, which the creation test switches back
 * and forth.
 */
#include "account.h"
#include "budget.h"
#include "ovtestfinance.h"
#include "transaction.h"

#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>

namespace Orvalin {
namespace {

// Accounts and budgets are twins; every test runs for both.
template <class T> class NamedRecordTest : public FinanceFixture
{
protected:
    // The other twin, whose objects an account's create function must refuse.
    using Twin = std::conditional_t<std::is_same_v<T, Account>, Budget, Account>;

    // Wraps entries in the braces and class name of the record under test. The body must end each
    // entry with its own newline: "!D+I!3\n" gives the opening line, that entry, and the closing
    // brace on a line of its own.
    static std::string block(const std::string& body)
    {
        return std::string("{") + T::kName + "\n" + body + "}\n";
    }
};

using RecordTypes = ::testing::Types<Account, Budget>;
TYPED_TEST_SUITE(NamedRecordTest, RecordTypes);

TYPED_TEST(NamedRecordTest, NewRecordIsUnnamedOpenAndUnstamped)
{
    TypeParam record;
    EXPECT_EQ(record.get_name(), "");
    EXPECT_FALSE(record.is_closed());
    // A record that no setter has touched holds -1 as its stamp, so the first change is already
    // newer.
    EXPECT_EQ(record.get_last_update(), -1);
    EXPECT_EQ(record.class_name(), TypeParam::kName);
    EXPECT_GE(record.get_class_id(), 0);
}

TYPED_TEST(NamedRecordTest, EverySetterStampsAlsoWithAnUnchangedValue)
{
    TypeParam record;
    OvUpdateStamp last = record.get_last_update();
    // Each call also moves the mark forward, so a check covers only the setter called since the
    // previous check.
    const auto stamped = [&] {
        const bool newer = record.get_last_update() > last;
        last = record.get_last_update();
        return newer;
    };
    record.set_name("Cash");
    EXPECT_TRUE(stamped());
    record.set_name("Cash");
    EXPECT_TRUE(stamped());
    // The record is still open, so this changes no value and must stamp all the same.
    record.set_closed(false);
    EXPECT_TRUE(stamped());
    record.set_closed(true);
    EXPECT_TRUE(stamped());
    EXPECT_EQ(record.get_name(), "Cash");
    EXPECT_TRUE(record.is_closed());
}

TYPED_TEST(NamedRecordTest, WritesItsOwnEntriesThenTheStoredPartUnderD)
{
    TypeParam record;
    record.set_name("Cash");
    record.set_closed(true);
    record.set_id(5);
    EXPECT_EQ(ov_test_text(record), TestFixture::block("!Name!Cash\n"
                                                       "!isClosed!1\n"
                                                       "!D+I!5\n"
                                                       "!D+S!N\n"
                                                       "!D+E!1\n"
                                                       "!D+P!-1\n"
                                                       "!D+C!\n"
                                                       "!D+M!\n"
                                                       "!D+O!-1\n"));
}

TYPED_TEST(NamedRecordTest, ReadsBackEqualAndWritesTheSameText)
{
    TypeParam record;
    // Entries end at a line break, so a name that contains one shows whether such a value survives
    // being written and read.
    record.set_name("Savings\nline two");
    record.set_closed(true);
    record.set_id(12);
    const std::string text = ov_test_text(record);
    const std::unique_ptr<TypeParam> back = ov_test_read_back<TypeParam>(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == record);
    // Equality leaves the id out, so it needs a check of its own.
    EXPECT_EQ(back->get_id(), 12);
    EXPECT_EQ(back->get_name(), "Savings\nline two");
    EXPECT_EQ(ov_test_text(*back), text);
    std::ostringstream streamed;
    streamed << record;
    EXPECT_EQ(streamed.str(), text);
}

TYPED_TEST(NamedRecordTest, MissingEntriesKeepTheirValues)
{
    TypeParam record;
    record.set_name("Keep");
    record.set_closed(true);
    // Only the id is in the block. The name and the flag must stay as they were set, which means
    // that reading does not reset the record first.
    ASSERT_EQ(record.read_from_string(TestFixture::block("!D+I!3\n")), OvErrC_ok);
    EXPECT_EQ(record.get_name(), "Keep");
    EXPECT_TRUE(record.is_closed());
    EXPECT_EQ(record.get_id(), 3);

    // Now the flag is the one entry present: it goes from true to false while the name again
    // stays.
    ASSERT_EQ(record.read_from_string(TestFixture::block("!isClosed!0\n")), OvErrC_ok);
    EXPECT_EQ(record.get_name(), "Keep");
    EXPECT_FALSE(record.is_closed());
}

TYPED_TEST(NamedRecordTest, ARepeatedEntryIsKeptAndWrittenBack)
{
    const std::unique_ptr<TypeParam> record =
        ov_test_read_back<TypeParam>(TestFixture::block("!Name!First\n!Name!Second\n"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->get_name(), "First");
    const std::string text = ov_test_text(*record);
    // The first name takes the normal place at the top, with the defaults 0 and -1 for the entries
    // that the block did not have.
    EXPECT_NE(text.find("!Name!First\n!isClosed!0\n!D+I!-1\n"), std::string::npos) << text;
    // The surplus entry comes after the stored part, directly before the closing brace.
    EXPECT_NE(text.find("!D+O!-1\n!Name!Second\n}\n"), std::string::npos) << text;
}

TYPED_TEST(NamedRecordTest, OrdersByTheBytesOfTheName)
{
    struct Case {
        const char* a;
        const char* b;
        bool aFirst;
        bool bFirst;
    };
    // Both directions are listed because equal names must give false twice. The byte 0xe9 is 233
    // and follows 'z', which is 122; as a signed char it would be negative and come first.
    const Case kCases[] = {
        {"Abc", "Abcd", true, false}, // a prefix comes first
        {"Abc", "abc", true, false},  // upper case before lower case
        {"Same", "Same", false, false}, {"", "a", true, false},
        {"z", "\xe9", true, false}, // bytes compare as unsigned values
        {"b", "a", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        TypeParam a;
        TypeParam b;
        a.set_name(c.a);
        b.set_name(c.b);
        EXPECT_EQ(a < b, c.aFirst);
        EXPECT_EQ(b < a, c.bFirst);
    }
}

TYPED_TEST(NamedRecordTest, EqualityIgnoresTheIdButNotTheNameOrTheClosedFlag)
{
    TypeParam a;
    a.set_name("Cash");
    // The copy does not take over an id, so one is set on the next line to make the two records
    // differ in that alone.
    TypeParam b(a);
    b.set_id(7);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.is_equal(b));
    b.set_closed(true);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(a.is_equal(b));
    // Copied from the first record, which is still open, so the case of one letter is the only
    // difference.
    TypeParam c(a);
    c.set_name("cash");
    EXPECT_FALSE(a == c);

    // A twin with the same name and flag is another kind of record.
    typename TestFixture::Twin twin;
    twin.set_name("Cash");
    EXPECT_FALSE(a.is_equal(twin));
}

TYPED_TEST(NamedRecordTest, CopiesAreStampedAlsoOntoThemselves)
{
    TypeParam source;
    source.set_name("Cash");
    source.set_closed(true);
    source.set_id(4);
    const TypeParam copy(source);
    // Stamps are compared between two objects here: a later change anywhere has the greater stamp.
    EXPECT_GT(copy.get_last_update(), source.get_last_update());
    EXPECT_TRUE(copy == source);
    // The copy is a record of its own and does not inherit the source's id 4.
    EXPECT_EQ(copy.get_id(), -1);

    TypeParam assigned;
    const OvUpdateStamp before = assigned.get_last_update();
    assigned = source;
    EXPECT_GT(assigned.get_last_update(), before);
    EXPECT_EQ(assigned.get_name(), "Cash");
    EXPECT_TRUE(assigned.is_closed());

    const OvUpdateStamp assignedAt = assigned.get_last_update();
    // Going through a reference gives a self-assignment without the compiler warning that the
    // plain form can cause.
    TypeParam& self = assigned;
    assigned = self;
    EXPECT_GT(assigned.get_last_update(), assignedAt);
    EXPECT_EQ(assigned.get_name(), "Cash");
}

TYPED_TEST(NamedRecordTest, ResetEmptiesTheRecordAndWithTheBaseTheIdToo)
{
    TypeParam record;
    record.set_name("Cash");
    record.set_closed(true);
    record.set_id(9);
    // With false only the record's own members are emptied, and the id kept by the base class
    // stays 9.
    record.reset(false);
    EXPECT_EQ(record.get_name(), "");
    EXPECT_FALSE(record.is_closed());
    EXPECT_EQ(record.get_id(), 9);
    EXPECT_EQ(record.class_name(), TypeParam::kName);
    record.reset(true);
    EXPECT_EQ(record.get_id(), -1);
    EXPECT_EQ(record.class_name(), TypeParam::kName);
}

TYPED_TEST(NamedRecordTest, CreateMakesANewRecordOrACopy)
{
    OvObject* made = nullptr;
    ASSERT_EQ(TypeParam::create(&made, nullptr), OvErrC_ok);
    // Takes ownership at once, so the object is freed even when a later ASSERT leaves the test
    // early.
    std::unique_ptr<OvObject> owned(made);
    auto* fresh = dynamic_cast<TypeParam*>(made);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->get_name(), "");

    TypeParam source;
    source.set_name("Cash");
    OvObject* copied = nullptr;
    ASSERT_EQ(TypeParam::create(&copied, &source), OvErrC_ok);
    std::unique_ptr<OvObject> ownedCopy(copied);
    auto* copy = dynamic_cast<TypeParam*>(copied);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(*copy == source);
}

TYPED_TEST(NamedRecordTest, CreateFromAnotherClassFailsAndCreatesNothing)
{
    const std::string message = std::string("Dynamic cast to ") + TypeParam::kName + " failed.";
    typename TestFixture::Twin twin;
    Transaction transaction;
    // The casts give both pointers one common type, which the braced list needs for its element
    // type.
    for (const OvObject* source :
         {static_cast<const OvObject*>(&twin), static_cast<const OvObject*>(&transaction)}) {
        SCOPED_TRACE(source->class_name());
        OvObject* made = nullptr;
        EXPECT_THROW(TypeParam::create(&made, source), OvErrDetails);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(this->latest_message(), message);

        // From here errors come back as codes, so the same failing call can be checked for its
        // return value.
        this->return_on_all();
        const int rc = TypeParam::create(&made, source);
        EXPECT_TRUE(ov_err_is_error(rc));
        // A returned code packs two numbers: the remainder by the factor is the error code and the
        // quotient is the severity, here 3.
        EXPECT_EQ(rc % kOvErrSeverityFactor, int(OvErrC_DynamicCast));
        EXPECT_EQ(rc / kOvErrSeverityFactor, 3);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(this->latest_message(), message);
        // Restores throwing for severity 3; without it the EXPECT_THROW of the second source would
        // fail.
        this->m_error->set_action(OvErrAction_Throw, 3);
    }
}

TYPED_TEST(NamedRecordTest, DumpsItsMembersInFourBlankLevels)
{
    TypeParam record;
    record.set_name("Cash");
    record.set_closed(true);
    std::ostringstream out;
    record.dump(out, 1);
    // Level 1 puts the class name after four blanks and its members after five; the base class is
    // one level deeper, after eight.
    const std::string expected = std::string("    ") + TypeParam::kName +
                                 "\n"
                                 "     Name: Cash\n"
                                 "     isClosed: 1\n"
                                 "     Base Class\n"
                                 "        OvDBObject\n";
    // Only the beginning is compared, so whatever the base class prints after its name does not
    // matter here.
    EXPECT_EQ(out.str().substr(0, expected.size()), expected);
}

} // namespace
} // namespace Orvalin

/*
 * Holds the stored classes to one shared contract: copying, assignment, create, writing and
 * reading back, and dump. StoredSample supplies two differing objects for each class, and the
 * typed suite runs every test once per class in StoredClasses. A class joins by getting a sample
 * and a place in that list; it also needs a default constructor, equality, kName and create, which
 * the tests use directly.
 */
#include "ovdbscript.h"
#include "ovdbtransaction.h"
#include "ovobjectspecchild.h"
#include "ovquerycell.h"
#include "ovquerycond.h"
#include "ovquerycondid.h"
#include "ovquerycondnum.h"
#include "ovquerycondregex.h"
#include "ovquerycondspec.h"
#include "ovquerycondtext.h"
#include "ovqueryfield.h"
#include "ovqueryid.h"
#include "ovqueryprompt.h"
#include "ovtesterror.h"
#include "ovtestquery.h"
#include "ovvarspec.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using namespace Orvalin;

namespace {

// Per class: an object unlike a new one, and another unlike both.
template <class T> struct StoredSample;

// The values differ only in a trailing blank, so neither equality nor storing may trim it.
template <> struct StoredSample<OvQueryCell> {
    static OvQueryCell first() { return OvQueryCell("v"); }
    static OvQueryCell second() { return OvQueryCell("v "); }
};

template <> struct StoredSample<OvQueryId> {
    static OvQueryId first()
    {
        OvQueryId row;
        row.add_id(1);
        row.add_id(2);
        return row;
    }
    static OvQueryId second()
    {
        // The second row starts with the ids of the first, 1 and 2, so a comparison that stopped
        // at the shorter row would take them for equal.
        OvQueryId row = first();
        row.add_id(3);
        return row;
    }
};

template <> struct StoredSample<OvQueryPrompt> {
    static OvQueryPrompt first() { return OvQueryPrompt("Year", "2013"); }
    static OvQueryPrompt second() { return OvQueryPrompt("Year", "2014"); }
};

// Only the kind of comparison differs; both numbers are the same, and they have fractions and a
// sign that must survive being written as text.
template <> struct StoredSample<OvQueryCondNum> {
    static OvQueryCondNum first()
    {
        return OvQueryCondNum("A+T", "Amount", "Format=%.2f", OvQueryCondNum::Between, -2.5,
                              1234.5678);
    }
    static OvQueryCondNum second()
    {
        return OvQueryCondNum("A+T", "Amount", "Format=%.2f", OvQueryCondNum::AtLeast, -2.5,
                              1234.5678);
    }
};

template <> struct StoredSample<OvQueryCondId> {
    static OvQueryCondId first() { return OvQueryCondId("T", 12, "Exact=1"); }
    static OvQueryCondId second() { return OvQueryCondId("T", 13, "Exact=1"); }
};

template <> struct StoredSample<OvQueryCondRegex> {
    static OvQueryCondRegex first() { return OvQueryCondRegex("T", "Details", "Rent.*", ""); }
    static OvQueryCondRegex second() { return OvQueryCondRegex("T", "Details", "Rent", ""); }
};

template <> struct StoredSample<OvQueryCondSpec> {
    static OvQueryCondSpec first() { return OvQueryCondSpec("A", "Account", "Exact=1"); }
    static OvQueryCondSpec second() { return OvQueryCondSpec("A", "Bank", "Exact=1"); }
};

// The value contains a comma and a semicolon, which separate parts in a query text, and must still
// come back whole.
template <> struct StoredSample<OvQueryCondText> {
    static OvQueryCondText first() { return OvQueryCondText("B+T", "Details", "Rent, a; b", ""); }
    static OvQueryCondText second() { return OvQueryCondText("B+T", "Details", "Rent", ""); }
};

// The second object keeps the status it was constructed with, so the status alone tells the two
// apart.
template <> struct StoredSample<OvDBTransaction> {
    static OvDBTransaction first()
    {
        OvDBTransaction step(7, "Add query");
        step.set_status(OvDBTransaction::Discarded);
        return step;
    }
    static OvDBTransaction second() { return OvDBTransaction(7, "Add query"); }
};

template <> struct StoredSample<OvQueryCond> {
    static OvQueryCond first() { return OvQueryCond("A+T", "Amount", "Start=1,End=2"); }
    static OvQueryCond second() { return OvQueryCond("A+T", "Amount", "Start=1"); }
};

template <> struct StoredSample<OvQueryField> {
    static OvQueryField first() { return OvQueryField("Total", "A+T", "Amount", "Format=%.2f"); }
    static OvQueryField second() { return OvQueryField("Sum", "A+T", "Amount", "Format=%.2f"); }
};

template <> struct StoredSample<OvDBScript> {
    static OvDBScript first() { return OvDBScript("on_edit", "set(1);", "Ctrl+E"); }
    static OvDBScript second() { return OvDBScript("on_edit", "set(2);", "Ctrl+E"); }
};

template <> struct StoredSample<OvVarSpec> {
    static OvVarSpec first() { return OvVarSpec("Rate", "Number", false, true); }
    static OvVarSpec second() { return OvVarSpec("Rate", "Number", true); }
};

template <> struct StoredSample<OvObjectSpecChild> {
    static OvObjectSpecChild first() { return OvObjectSpecChild("Account", "Accounts"); }
    static OvObjectSpecChild second() { return OvObjectSpecChild("Account", "Banks"); }
};

// An empty fixture template, needed because a typed suite takes its class parameter from it; the
// error handling comes from OvErrorFixture.
template <class T> class StoredClass : public OvErrorFixture
{
};

using StoredClasses =
    ::testing::Types<OvQueryCell, OvQueryId, OvQueryPrompt, OvQueryCondNum, OvQueryCondId,
                     OvQueryCondRegex, OvQueryCondSpec, OvQueryCondText, OvQueryCond, OvQueryField,
                     OvDBTransaction, OvDBScript, OvVarSpec, OvObjectSpecChild>;
// The 14 classes and the five tests below give 70 tests. A class listed without a StoredSample
// does not compile, since the primary template is only declared.
TYPED_TEST_SUITE(StoredClass, StoredClasses);

TYPED_TEST(StoredClass, CopyAndAssignmentAreEqualAndIndependent)
{
    using Sample = StoredSample<TypeParam>;
    const TypeParam first = Sample::first();
    // These two checks give the later ones their worth: if a sample equalled a new object or the
    // other sample, a copy that lost its contents could pass.
    EXPECT_FALSE(first == TypeParam());
    EXPECT_FALSE(first == Sample::second());
    TypeParam copy(first);
    EXPECT_TRUE(copy == first);
    EXPECT_EQ(TypeParam::kName, copy.class_name());
    TypeParam assigned;
    assigned = first;
    EXPECT_TRUE(assigned == first);
    const TypeParam& self = assigned;
    // Assignment to itself must keep the contents; an operator that cleared its own members before
    // copying would lose them here.
    assigned = self;
    EXPECT_TRUE(assigned == first);
    // Changing one object shows that nothing is shared: first and copy must both keep their old
    // value.
    assigned = Sample::second();
    EXPECT_FALSE(assigned == first);
    EXPECT_TRUE(copy == first);
}

TYPED_TEST(StoredClass, CreateMakesANewObjectOrACopy)
{
    OvObject* made = nullptr;
    ASSERT_EQ(OvErrC_ok, TypeParam::create(&made, nullptr));
    // The caller owns what create makes. Ownership is taken before the next ASSERT, which would
    // otherwise leave the test without deleting the object.
    std::unique_ptr<OvObject> fresh(made);
    ASSERT_NE(nullptr, dynamic_cast<TypeParam*>(made));
    EXPECT_TRUE(*dynamic_cast<TypeParam*>(made) == TypeParam());
    EXPECT_EQ(TypeParam::kName, made->class_name());
    const TypeParam first = StoredSample<TypeParam>::first();
    // Reset so that a second call which stored nothing is noticed; the first object is still held
    // by fresh.
    made = nullptr;
    ASSERT_EQ(OvErrC_ok, TypeParam::create(&made, &first));
    std::unique_ptr<OvObject> copy(made);
    ASSERT_NE(nullptr, dynamic_cast<TypeParam*>(made));
    EXPECT_TRUE(*dynamic_cast<TypeParam*>(made) == first);
}

TYPED_TEST(StoredClass, CreateRefusesAnotherClass)
{
    // The base class depends on the template parameter, so its members are found only through
    // this->.
    this->return_on_all();
    // Stored classes of other kinds (conditions of other kinds too) and the root class.
    const OvQueryCell cell("x");
    const OvQueryCondNum num;
    const OvQueryCondText text("T", "X", "Rent", "");
    const OvObject plain;
    const std::string message = std::string("Dynamic cast to ") + TypeParam::kName + " failed.";
    const OvObject* const others[] = {&cell, &num, &text, &plain};
    // The plain object is exactly an OvObject and not one of the listed classes, so it is never
    // skipped and at least one refusal is checked for each class.
    for (const OvObject* other : others) {
        // A subclass is one of the class's own.
        if (dynamic_cast<const TypeParam*>(other))
            continue;
        SCOPED_TRACE(other->class_name());
        OvObject* made = nullptr;
        EXPECT_EQ(ov_test_err_value(kTestSeverityError, OvErrC_DynamicCast),
                  TypeParam::create(&made, other));
        // A refused call leaves the pointer null, so the caller has nothing to delete.
        EXPECT_EQ(nullptr, made);
        EXPECT_EQ(OvErrC_DynamicCast, this->m_error->get_code());
        EXPECT_EQ(message, this->m_error->get_details(OvErrAspect_Details));
        // The message must also have been echoed, not just kept in the error object.
        EXPECT_NE(std::string::npos, this->m_echo.str().find(message));
    }
}

TYPED_TEST(StoredClass, WrittenAndReadBackIsEqual)
{
    const TypeParam first = StoredSample<TypeParam>::first();
    const std::unique_ptr<OvObject> read = ov_test_read_back(ov_test_written(first));
    // The pointer only looks into the object; read keeps the ownership.
    const auto* back = dynamic_cast<const TypeParam*>(read.get());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(TypeParam::kName, back->class_name());
    EXPECT_TRUE(*back == first);
    // Comparing the written blocks as well catches a difference that the class's operator== does
    // not look at.
    EXPECT_EQ(ov_test_written(first), ov_test_written(*back));
}

TYPED_TEST(StoredClass, DumpStartsWithTheClassName)
{
    const TypeParam first = StoredSample<TypeParam>::first();
    std::ostringstream out;
    first.dump(out, 0);
    const std::string dump = out.str();
    // The name must stand at position 0; a find that gives npos fails too. The whole dump is
    // printed on failure.
    EXPECT_EQ(0u, dump.find(TypeParam::kName)) << dump;
}

} // namespace

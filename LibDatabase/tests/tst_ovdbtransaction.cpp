/*
 * Tests of a transaction step: its label, its stored status and its text form. Steps are built
 * directly, through create() or from text, and the text cases go out with to_string() and come
 * back through the fixture's read_back(), which uses the same registry call as any stored object.
 * Equality of the step read back with the one written is the main check, so a member lost on the
 * way shows up there. Labels are tested in both directions, since the id has to be recoverable
 * from the label alone.
 */
#include "ovdbtransaction.h"
#include "ovtesterror.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>

namespace Orvalin {

class DBTransaction : public OvErrorFixture
{
protected:
    // The step read back from its text through the class registry, as the index file does.
    std::unique_ptr<OvDBTransaction> read_back(const std::string& text)
    {
        OvObject* object = nullptr;
        EXPECT_EQ(OvObject::create_from_string(text, &object), OvErrC_ok);
        // Ownership starts before the cast, so an object of another class is freed here and the
        // caller gets null. Callers therefore assert the result before using it.
        std::unique_ptr<OvObject> owned(object);
        auto* step = dynamic_cast<OvDBTransaction*>(owned.get());
        EXPECT_NE(step, nullptr);
        // Released only after a successful cast; otherwise two owners would delete the same
        // object.
        if (step)
            owned.release();
        return std::unique_ptr<OvDBTransaction>(step);
    }
};

TEST_F(DBTransaction, CreatedStepIsEmptyAndDone)
{
    OvObject* object = nullptr;
    ASSERT_EQ(OvDBTransaction::create(&object, nullptr), OvErrC_ok);
    std::unique_ptr<OvObject> owned(object);
    auto* step = dynamic_cast<OvDBTransaction*>(object);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->get_id(), -1);
    EXPECT_EQ(step->get_status(), OvDBTransaction::Done);
    EXPECT_EQ(step->get_operation(), "");
    EXPECT_EQ(step->get_label(), "-1:");
    EXPECT_EQ(step->class_name(), "OvDBTransaction");
}

TEST_F(DBTransaction, LabelCarriesIdAndOperation)
{
    struct Case {
        int id;
        const char* operation;
        const char* label;
    };
    const Case kCases[] = {
        {3, "Edit Transaction", "3:Edit Transaction"},
        {4, "Open Budget", "4:Open Budget"},
        {2, "a:b", "2:a:b"},
        {0, "", "0:"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const OvDBTransaction step(c.id, c.operation);
        EXPECT_EQ(step.get_label(), c.label);
        // The id ends at the first character that is not a digit, so an operation with a colon of
        // its own does no harm: "2:a:b" still gives 2.
        EXPECT_EQ(OvDBTransaction::id_from_label(step.get_label()), c.id);
    }
}

TEST_F(DBTransaction, IdFromLabelReadsLeadingDigitsOnly)
{
    struct Case {
        const char* label;
        int id;
    };
    // Signs and leading spaces are not skipped, so "-3:Edit" has no leading digits and gives 0,
    // the same answer as an empty label. INT_MAX is the last id accepted; one more gives
    // kInvalidLabelId instead of wrapping round.
    const Case kCases[] = {
        {"12abc", 12},
        {":Edit", 0},
        {"", 0},
        {"-3:Edit", 0},
        {"+3:Edit", 0},
        {" 3:Edit", 0},
        {"007:Edit", 7},
        {"2147483647:Edit", INT_MAX},
        {"2147483648:Edit", OvDBTransaction::kInvalidLabelId},
        {"99999999999999999999999:Edit", OvDBTransaction::kInvalidLabelId},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(OvDBTransaction::id_from_label(c.label), c.id);
    }
}

TEST_F(DBTransaction, StatusesSurviveWriteAndRead)
{
    for (int status :
         {OvDBTransaction::Done, OvDBTransaction::Undone, OvDBTransaction::Discarded}) {
        SCOPED_TRACE(status);
        // Quotes and a newline in the operation would break a record whose entries end at line
        // ends, unless writing and reading treat them alike.
        OvDBTransaction step(5, "Delete \"Rent\"\nsecond line");
        step.set_status(status);
        std::string text;
        ASSERT_EQ(step.to_string(text), OvErrC_ok);
        const std::unique_ptr<OvDBTransaction> back = read_back(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->get_id(), 5);
        EXPECT_EQ(back->get_status(), status);
        EXPECT_EQ(back->get_operation(), "Delete \"Rent\"\nsecond line");
        EXPECT_TRUE(*back == step);
    }
}

TEST_F(DBTransaction, UnknownEntriesMakeStepsUnequalAndSurviveCopies)
{
    // A record of a newer program with a member this one does not know.
    const std::unique_ptr<OvDBTransaction> back =
        read_back("{OvDBTransaction\n!id!1\n!st!0\n!zz!later\n!op!Edit Account\n}\n");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_label(), "1:Edit Account");
    // The unknown "zz" entry is kept and counted, which is why this step differs from one with the
    // same id and operation.
    EXPECT_EQ(back->read_entry_count(), 1);
    EXPECT_FALSE(*back == OvDBTransaction(1, "Edit Account"));

    const OvDBTransaction copy(*back);
    EXPECT_TRUE(copy == *back);
    std::string text;
    copy.to_string(text);
    EXPECT_NE(text.find("!zz!later\n"), std::string::npos);

    // A reset drops the kept entries too; otherwise they would be written out with whatever the
    // step holds next.
    OvDBTransaction cleared(*back);
    cleared.reset(true);
    EXPECT_EQ(cleared.read_entry_count(), 0);
    EXPECT_EQ(cleared.get_id(), -1);
}

TEST_F(DBTransaction, DumpShowsMembersAndBase)
{
    const OvDBTransaction step(3, "Edit Transaction");
    std::ostringstream out;
    out << step;
    const std::string text = out.str();
    // rfind() with position 0 succeeds only at the very start, so this is a prefix test and leaves
    // the rest of the base class's output open.
    EXPECT_EQ(text.rfind("OvDBTransaction\n id:        3\n status:    0\n"
                         " operation: Edit Transaction\n Base Class\n    OvObject\n",
                         0),
              0u)
        << text;
}

} // namespace Orvalin

/*
 * Checks the base class of stored objects: its text form, what reading, copying and comparing take
 * in, and its links to parents, specs and the database. Many tests write an object to a block,
 * read the block into another object and compare the two; others read blocks written by hand, to
 * reach input that a normal write does not give. TestRecord serves as the derived class, with a
 * member of its own and the base part under the prefix "D+". State, variables, children and
 * scripts count in a comparison, ids do not.
 */
#include "ovdbcontainer.h"
#include "ovdbobject.h"
#include "ovobjectspec.h"
#include "ovtestdbrecord.h"
#include "ovtesterror.h"
#include "ovvarspec.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>
#include <vector>

namespace Orvalin {

class DBObject : public OvErrorFixture
{
protected:
    void TearDown() override
    {
        // The hook is static and would otherwise stay set for the tests that follow.
        OvDBObject::set_structure_change_hook(nullptr);
        OvErrorFixture::TearDown();
    }

    // The raising text, without what the callers added on the way up.
    std::string latest_message() const
    {
        const std::string& details = m_error->get_details(OvErrAspect_Details);
        // Without a line break find gives npos, and substr then returns the whole text.
        return details.substr(0, details.find('\n'));
    }

    // An account-like record with everything a stored object carries.
    static std::unique_ptr<TestRecord> full_record()
    {
        auto record = std::make_unique<TestRecord>();
        OvDBObject parent;
        parent.set_id(3);
        record->set_id(12);
        record->set_state('D');
        record->set_expandable(false);
        record->set_parent(&parent, "T", "Owner", nullptr);
        record->relink_parent(nullptr, nullptr); // the stack parent goes; the stored link stays
        // A null parent also clears the stored id and both tags, so the record keeps nothing of
        // the local parent, which is gone on return. The read-back test therefore expects -1.
        record->set_parent(nullptr, "", "", nullptr);
        record->m_amount = -250;
        record->add_variable(ov_test_variable("Rate", "12.5", true));
        // The value holds a line end, a backslash and a tab, which have to be escaped to fit into
        // a one-line entry.
        record->add_variable(ov_test_variable("Note", "two\nlines \\ and\ttab", false));
        record->add_variable(ov_test_variable("Category:Food", "", false));
        // The children differ in class, and this one has a variable of its own, so reading has to
        // create each by its class name and fill it at depth. The record owns what is added to it.
        auto* child = new TestRecord;
        child->m_amount = 5;
        child->add_variable(ov_test_variable("Inner", "x", true));
        record->add_member_child(child);
        record->add_member_child(new OvDBObject);
        record->add_script(new OvDBScript("on_edit", "var a = 1;\nvar b = '\\\\';", "F2"));
        record->add_script(new OvDBScript("report", "", ""));
        return record;
    }
};

TEST_F(DBObject, PlainObjectHoldsSevenValueEntries)
{
    OvDBObject parent;
    parent.set_id(3);
    OvDBObject object;
    object.set_id(12);
    object.set_parent(&parent, "T", "", nullptr);
    // The entries are the id, state, expandable flag, parent id, container tag, member tag and
    // spec id. An empty tag is still written and a missing spec is -1, while variables, children
    // and scripts add no line when there are none.
    EXPECT_EQ(ov_test_text(object), "{OvDBObject\n"
                                    "!I!12\n"
                                    "!S!N\n"
                                    "!E!1\n"
                                    "!P!3\n"
                                    "!C!T\n"
                                    "!M!\n"
                                    "!O!-1\n"
                                    "}\n");
}

TEST_F(DBObject, FullObjectReadsBackEqual)
{
    const std::unique_ptr<TestRecord> record = full_record();
    const std::string text = ov_test_text(*record);
    // A variable is stored as tag, "#", 1 or 0 for initialised, a space and the value. The prefix
    // "D+" marks the line as the base part of a derived class.
    EXPECT_NE(text.find("!D+V!Rate#1 12.5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("@D+MC\n{TestRecord\n"), std::string::npos) << text;

    const std::unique_ptr<TestRecord> back = ov_test_read_back<TestRecord>(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(*back == *record);
    // Comparing the text as well covers the ids, which the comparison of objects leaves out.
    EXPECT_EQ(ov_test_text(*back), text);
    EXPECT_EQ(back->get_id(), 12);
    EXPECT_EQ(back->get_state(), 'D');
    EXPECT_FALSE(back->is_expandable());
    EXPECT_EQ(back->get_parent_id(), -1);
    EXPECT_EQ(back->m_amount, -250);
    ASSERT_NE(back->find_variable("Note", false), nullptr);
    EXPECT_EQ(back->find_variable("Note", false)->get_value(), "two\nlines \\ and\ttab");
    EXPECT_FALSE(back->find_variable("Note", false)->is_initialised());
    EXPECT_TRUE(back->find_variable("Rate", false)->is_initialised());
    EXPECT_NE(back->find_variable("Category:Food", false), nullptr);
    ASSERT_EQ(back->get_script_count(), 2);
    EXPECT_EQ(back->get_script(0)->get_script(), "var a = 1;\nvar b = '\\\\';");
    EXPECT_EQ(back->get_script(1)->get_name(), "report");

    // Member children come back as their own classes, in the order carried.
    std::unique_ptr<OvDBObject> plain(back->take_member_child());
    // Children are taken from the end, so the plain one added last came out first. The caller owns
    // what it takes, hence the unique_ptr.
    std::unique_ptr<OvDBObject> child(back->take_member_child());
    EXPECT_EQ(back->take_member_child(), nullptr);
    ASSERT_TRUE(plain && child);
    // A failed cast shows that the plain child was not made as a TestRecord.
    EXPECT_EQ(dynamic_cast<TestRecord*>(plain.get()), nullptr);
    auto* typed = dynamic_cast<TestRecord*>(child.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->m_amount, 5);
    EXPECT_EQ(typed->find_variable("Inner", false)->get_value(), "x");
}

// The id line alone gives a block's id, whatever the rest of the block holds.
TEST_F(DBObject, IdOfABlockIsReadFromItsIdLine)
{
    OvDBObject object;
    object.set_id(42);
    std::string written;
    ASSERT_EQ(OvErrC_ok, object.to_string(written));
    // 2147483647 is the largest int and is accepted; one more does not fit. A negative number,
    // text in place of a number and a block without an id line give kNoId. The second block is
    // broken after its id line and still gives 7.
    const struct {
        std::string block;
        int id;
    } kCases[] = {
        {written, 42},
        {"{TestNode\n!I!7\n!P!0\n{broken\n", 7},
        {"{OvDBObject\n!I!2147483647\n}\n", INT_MAX},
        {"{OvDBObject\n!I!2147483648\n}\n", OvDBObject::kNoId},
        {"{OvDBObject\n!I!-3\n}\n", OvDBObject::kNoId},
        {"{OvDBObject\n!I!x\n}\n", OvDBObject::kNoId},
        {"{OvDBObject\n!S!D\n}\n", OvDBObject::kNoId},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(c.id, OvDBObject::id_of_block(c.block));
    }
}

// Derived classes write their stored-object part under a prefix of their own, after their own
// members, which may hold nested blocks with id lines of their own.
TEST_F(DBObject, IdOfABlockIsFoundUnderThePrefixItsClassWritesItUnder)
{
    OvObjectSpec spec("Account");
    spec.set_id(5);
    spec.add_var_spec(new OvVarSpec("Balance"));
    // The third block has id 9 inside a nested block and 7 in its own part, and 7 wins. A plus
    // sign without a prefix, a prefix without a plus sign and an id found just in a nested block
    // do not count. A prefix may also be a full class name, as in the fourth.
    const struct {
        std::string block;
        int id;
    } kCases[] = {
        {ov_test_text(*full_record()), 12},
        {ov_test_text(spec), 5},
        {"{TestRecord\n!amt!1\n@own\n{TestRecord\n!amt!2\n!D+I!9\n}\n!D+I!7\n!D+S!N\n}\n", 7},
        {"{OvQuery\n!OvDBObject+I!8\n!OvDBObject+S!N\n}\n", 8},
        {"{TestRecord\n!amt!1\n!D+I!x\n}\n", OvDBObject::kNoId},
        {"{TestRecord\n!amt!1\n!+I!3\n!DI!4\n}\n", OvDBObject::kNoId},
        {"{TestRecord\n!amt!1\n@own\n{OvDBObject\n!I!9\n}\n}\n", OvDBObject::kNoId},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(c.id, OvDBObject::id_of_block(c.block));
    }
}

TEST_F(DBObject, ParentLinkIsStored)
{
    OvDBObject parent;
    parent.set_id(44);
    TestRecord record;
    record.set_parent(&parent, "A", "Main", nullptr);
    const std::unique_ptr<TestRecord> back = ov_test_read_back<TestRecord>(ov_test_text(record));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_parent_id(), 44);
    EXPECT_EQ(back->get_container_tag(), "A");
    EXPECT_EQ(back->get_member_tag(), "Main");
    // The pointer is not stored. Reading gives back the id 44 and the tags, and relink_parent then
    // has to set the pointer.
    EXPECT_EQ(back->get_parent(), nullptr);
    back->relink_parent(&parent, nullptr);
    EXPECT_EQ(back->get_parent(), &parent);
}

TEST_F(DBObject, ComputedVariablesAreNotStored)
{
    OvDBObject object;
    // Total and Today are marked as computed, by different flags, and have their values, so they
    // are left out. Pending has the flag of Today but no value yet, and is stored.
    object.add_variable(ov_test_variable("Total", "99", true, true));
    object.add_variable(ov_test_variable("Today", "2024", true, false, true));
    object.add_variable(ov_test_variable("Pending", "", false, false, true));
    object.add_variable(ov_test_variable("Name", "Smith", true));
    const std::string text = ov_test_text(object);
    EXPECT_EQ(text.find("Total"), std::string::npos);
    EXPECT_EQ(text.find("Today"), std::string::npos);
    EXPECT_NE(text.find("!V!Pending#0 \n"), std::string::npos) << text;
    const std::unique_ptr<OvDBObject> back = ov_test_read_back<OvDBObject>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_variable_count(false), 2);
    EXPECT_EQ(back->get_variable(0, false)->get_tag(), "Pending");
    EXPECT_EQ(back->get_variable(1, false)->get_tag(), "Name");
    // The left-out variables count in a comparison: the object has four, the one read back two.
    EXPECT_FALSE(*back == object);
}

TEST_F(DBObject, VariableLinesAreReadOrRefused)
{
    return_on_all();
    struct Case {
        const char* line;
        bool ok;
        const char* tag;
        const char* value;
        bool initialised;
    };
    // After the tag comes "#" or a space, a number, a space and the value. 1 alone means
    // initialised, so 7 reads as not. The value may be empty but the space before it may not be
    // missing: "Rate#0 " is read, "Rate#1" is refused. A tag may hold spaces, but no carriage
    // return.
    const Case cases[] = {
        {"Rate#1 12.5", true, "Rate", "12.5", true},
        {"Rate 1 12.5", true, "Rate", "12.5", true},
        {"Rate#7 12.5", true, "Rate", "12.5", false},
        {"Rate#0 ", true, "Rate", "", false},
        {"Memo#1 a\\nb\\\\c", true, "Memo", "a\nb\\c", true},
        {"A b#1 x y", true, "A b", "x y", true},
        {"Rate#x 12.5", false, "", "", false},
        {"Rate#1", false, "", "", false},
        {"Rate#1x", false, "", "", false},
        {"Rate", false, "", "", false},
        {"Ra\rte#1 x", false, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        OvDBObject object;
        // Cleared for each line, so that the code and message checked below belong to this one.
        m_error->clear();
        const int rc = object.read_variable_line(c.line);
        EXPECT_EQ(ov_err_is_error(rc), !c.ok);
        if (!c.ok) {
            EXPECT_EQ(m_error->get_code(), OvErrC_FileLineInvalid);
            EXPECT_EQ(latest_message(), std::string("Invalid embedded variable ") + c.line);
            // A refused line adds no variable, not even one without a value.
            EXPECT_EQ(object.get_variable_count(false), 0);
            continue;
        }
        const OvVariable* variable = object.find_variable(c.tag, false);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->get_value(), c.value);
        EXPECT_EQ(variable->is_initialised(), c.initialised);
        // A line that was read asks for the variables to be updated.
        EXPECT_TRUE(object.get_trigger_update_vars());
    }
}

TEST_F(DBObject, VariableLineSetsTheOwnVariable)
{
    OvDBObject parent;
    parent.add_variable(ov_test_variable("Rate", "1", true));
    OvDBObject object;
    object.set_parent(&parent, "T", "", nullptr);
    object.add_variable(ov_test_variable("Rate", "old", true));
    EXPECT_EQ(object.read_variable_line("Rate#0 new"), OvErrC_ok);
    // The object's own Rate is changed in place, so the count stays 1. The parent has the same tag
    // and must not be touched.
    EXPECT_EQ(object.get_variable_count(false), 1);
    EXPECT_EQ(object.find_variable("Rate", false)->get_value(), "new");
    EXPECT_FALSE(object.find_variable("Rate", false)->is_initialised());
    EXPECT_EQ(parent.find_variable("Rate", false)->get_value(), "1");
}

TEST_F(DBObject, StateLettersReadBackAsStored)
{
    struct Case {
        char stored;
        char reported;
    };
    // X is not a known letter: get_state reports N, but the stored letter is kept, so writing the
    // object again gives X and not N.
    const Case cases[] = {{'N', 'N'}, {'D', 'D'}, {'E', 'E'}, {'L', 'L'}, {'X', 'N'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        OvDBObject object;
        object.set_state(c.stored);
        const std::string text = ov_test_text(object);
        EXPECT_NE(text.find(std::string("!S!") + c.stored + "\n"), std::string::npos);
        const std::unique_ptr<OvDBObject> back = ov_test_read_back<OvDBObject>(text);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->get_state(), c.reported);
        EXPECT_EQ(ov_test_text(*back), text);
    }
}

TEST_F(DBObject, ReadingMarksTheObjectAsRead)
{
    OvDBObject object;
    EXPECT_FALSE(object.get_object_serialised());
    EXPECT_FALSE(object.get_trigger_update_vars());
    EXPECT_EQ(object.read_from_string("{OvDBObject\n!I!4\n}\n"), OvErrC_ok);
    EXPECT_EQ(object.get_id(), 4);
    // Both flags start false and are set by the read; applying a spec later clears the first one.
    EXPECT_TRUE(object.get_object_serialised());
    EXPECT_TRUE(object.get_trigger_update_vars());
    // Absent entries keep their values.
    EXPECT_EQ(object.get_state(), 'N');
    EXPECT_TRUE(object.is_expandable());
    EXPECT_EQ(object.get_spec_id(), -1);
}

TEST_F(DBObject, IdsOutOfRangeAreRefused)
{
    return_on_all();
    const std::string max = std::to_string(INT_MAX);
    struct Case {
        std::string entry;
        std::string message;
    };
    // -1 means none and is the lowest number allowed. INT_MAX is refused at the upper end, while
    // INT_MAX - 1 is read, as the edge object below shows.
    const Case cases[] = {
        {"!I!-2", "The stored object id -2 is out of range."},
        {"!I!" + max, "The stored object id " + max + " is out of range."},
        {"!P!-5", "The stored parent id -5 is out of range."},
        {"!O!" + max, "The stored object spec id " + max + " is out of range."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        OvDBObject object;
        object.set_id(8);
        m_error->clear();
        EXPECT_TRUE(ov_err_is_error(object.read_from_string("{OvDBObject\n" + c.entry + "\n}\n")));
        EXPECT_EQ(m_error->get_code(), OvErrC_FileLineInvalid);
        EXPECT_EQ(latest_message(), c.message);
        // The refused entry changes nothing: the id set before stays 8, and the parent and spec
        // ids stay -1.
        EXPECT_EQ(object.get_id(), 8);
        EXPECT_EQ(object.get_parent_id(), -1);
        EXPECT_EQ(object.get_spec_id(), -1);
    }
    OvDBObject edge;
    EXPECT_EQ(edge.read_from_string("{OvDBObject\n!I!" + std::to_string(INT_MAX - 1) +
                                    "\n!P!-1\n!O!0\n}\n"),
              OvErrC_ok);
    EXPECT_EQ(edge.get_id(), INT_MAX - 1);
    EXPECT_EQ(edge.get_spec_id(), 0);
}

TEST_F(DBObject, ReadingIntoAnObjectLeavesExactlyTheStoredVariables)
{
    OvDBObject object;
    object.add_variable(ov_test_variable("Kept", "old", true));
    object.add_variable(ov_test_variable("Added", "during edit", true));
    object.add_variable(ov_test_variable("Total", "42", true, true));
    object.add_variable(ov_test_variable("Today", "2024", true, false, true));
    // Kept is in the block and changes in its place, Fresh is new and goes to the end, and Added
    // is missing and so removed. Total and Today are missing too but stay, because computed values
    // are left out when an object is written.
    const std::string block = "{OvDBObject\n!V!Kept#1 new\n!V!Fresh#0 f\n}\n";
    EXPECT_EQ(object.read_from_string(block), OvErrC_ok);
    std::vector<std::string> tags;
    for (int i = 0; i < object.get_variable_count(false); ++i)
        tags.push_back(object.get_variable(i, false)->get_tag());
    EXPECT_EQ(tags, (std::vector<std::string>{"Kept", "Total", "Today", "Fresh"}));
    EXPECT_EQ(object.find_variable("Kept", false)->get_value(), "new");
    EXPECT_EQ(object.find_variable("Total", false)->get_value(), "42");
}

TEST_F(DBObject, MalformedVariableLineLeavesTheVariables)
{
    return_on_all();
    OvDBObject object;
    object.add_variable(ov_test_variable("Kept", "old", true));
    // The first line is good, yet Other is not added: the variable lines of a block take effect
    // together or not at all.
    const std::string block = "{OvDBObject\n!V!Other#1 x\n!V!broken\n}\n";
    EXPECT_TRUE(ov_err_is_error(object.read_from_string(block)));
    EXPECT_EQ(latest_message(), "Invalid embedded variable broken");
    ASSERT_EQ(object.get_variable_count(false), 1);
    EXPECT_EQ(object.find_variable("Kept", false)->get_value(), "old");
}

// Most objects have no variables, children or scripts of their own: a block that brings them
// gives them to an object that had none, one without them takes them away, and copies carry
// them either way.
TEST_F(DBObject, VariablesChildrenAndScriptsComeAndGoWithWhatIsReadOrCopied)
{
    const std::unique_ptr<TestRecord> full = full_record();
    const std::string fullText = ov_test_text(*full);
    const std::string plainText = "{TestRecord\n!amt!7\n!D+I!4\n}\n";
    // The check for children has to take one, so the object is passed by non-const reference.
    const auto holds_none = [](TestRecord& object) {
        EXPECT_EQ(object.get_variable_count(false), 0);
        EXPECT_EQ(object.get_script_count(), 0);
        EXPECT_EQ(object.take_member_child(), nullptr);
    };

    TestRecord target;
    ASSERT_EQ(target.read_from_string(fullText), OvErrC_ok);
    EXPECT_TRUE(target == *full);
    // The comparison above skips ids, so the text shows that the id was read as well.
    EXPECT_EQ(ov_test_text(target), fullText);
    // The block names no variables, children or scripts, and reading it must remove the ones
    // brought by the read before.
    ASSERT_EQ(target.read_from_string(plainText), OvErrC_ok);
    EXPECT_EQ(target.get_id(), 4);
    EXPECT_EQ(target.m_amount, 7);
    holds_none(target);

    TestRecord copy;
    copy = *full;
    EXPECT_TRUE(copy == *full);
    // The copy still holds the full content here, so assigning an object without any has to clear
    // it and not merge.
    copy = target;
    holds_none(copy);
    const TestRecord constructed(*full);
    EXPECT_TRUE(constructed == *full);
}

TEST_F(DBObject, CopyIsFreeStandingAndNewer)
{
    OvDBObject holder;
    OvDBContainer<OvDBObject> container("T");
    holder.add_container(&container);
    holder.set_id(5);
    holder.add_variable(ov_test_variable("Rate", "1", true));
    holder.add_script(new OvDBScript("s", "1", ""));
    holder.add_member_child(new TestRecord);
    // The edit locks the holder, which lets the test show that a copy does not take over the lock.
    ASSERT_EQ(holder.begin_edit(-1), OvErrC_ok);

    const OvDBObject copy(holder);
    // A copy takes the content but not the place: it has no id, no containers and no lock, and its
    // stamp is later than that of the source.
    EXPECT_EQ(copy.get_id(), -1);
    EXPECT_EQ(copy.find_container("T"), nullptr);
    EXPECT_FALSE(copy.is_locked());
    EXPECT_GT(copy.get_last_update(), holder.get_last_update());
    // Still equal, since the comparison takes in neither the id, the container nor the lock.
    EXPECT_TRUE(copy == holder);
    EXPECT_EQ(copy.get_class_id(), OvObject::class_id_of(OvDBObject::kName));
    // Copies are deep: changing the source leaves the copy alone.
    holder.find_variable("Rate", false)->set_value("2", true);
    EXPECT_EQ(copy.find_variable("Rate", false)->get_value(), "1");
    EXPECT_FALSE(copy == holder);
    // Ends the edit begun above, so that the holder is no longer locked when it is destroyed.
    EXPECT_EQ(holder.cancel_edit(), OvErrC_ok);
}

TEST_F(DBObject, AssignmentKeepsTheTargetsIdAndClass)
{
    TestRecord source;
    source.set_id(1);
    source.set_state('D');
    source.add_variable(ov_test_variable("A", "a", true));
    OvDBObject target;
    target.set_id(2);
    target.add_variable(ov_test_variable("Gone", "g", true));
    const OvUpdateStamp before = target.get_last_update();
    // The source is of a derived class, and just its base part is taken. The target keeps id 2 and
    // its own class, and its variable Gone makes way for A.
    target = source;
    EXPECT_EQ(target.get_id(), 2);
    EXPECT_EQ(target.get_state(), 'D');
    EXPECT_EQ(target.get_variable_count(false), 1);
    EXPECT_EQ(target.get_class_id(), OvObject::class_id_of(OvDBObject::kName));
    EXPECT_TRUE(target.get_trigger_update_vars());
    EXPECT_GT(target.get_last_update(), before);
    const OvUpdateStamp assigned = target.get_last_update();
    const OvDBObject& self = target;
    // Assigning an object to itself must not clear the variables before they are copied. It still
    // counts as a change and gives a new stamp.
    target = self;
    EXPECT_GT(target.get_last_update(), assigned);
    EXPECT_EQ(target.get_variable_count(false), 1);
}

TEST_F(DBObject, ComparisonIgnoresIdsOnly)
{
    TestRecord base;
    base.add_variable(ov_test_variable("V", "1", true));
    base.add_script(new OvDBScript("s", "x", ""));
    base.add_member_child(new OvDBObject);
    {
        // The other spec id is put in by editing the text, from -1 to 5, and reading the result.
        std::string text = ov_test_text(base);
        const std::string noSpec = "!D+O!-1\n";
        text.replace(text.find(noSpec), noSpec.size(), "!D+O!5\n");
        TestRecord other;
        ASSERT_EQ(other.read_from_string(text), OvErrC_ok);
        OvDBObject parent;
        parent.set_id(9);
        other.set_id(77);
        // The parent is given with empty tags, because a container or member tag would count as a
        // difference and only its id should vary here.
        other.set_parent(&parent, "", "", nullptr);
        EXPECT_EQ(other.get_spec_id(), 5);
        EXPECT_TRUE(other == base);
    }
    struct Change {
        const char* what;
        void (*apply)(OvDBObject&);
    };
    // Each entry makes a single change that the comparison has to notice. In the tag cases the
    // object is its own parent, because a null parent would clear the tags again.
    const Change changes[] = {
        {"state", [](OvDBObject& o) { o.set_state('D'); }},
        {"expandable", [](OvDBObject& o) { o.set_expandable(false); }},
        {"container tag", [](OvDBObject& o) { o.set_parent(&o, "A", "", nullptr); }},
        {"member tag", [](OvDBObject& o) { o.set_parent(&o, "", "X", nullptr); }},
        {"variable value", [](OvDBObject& o) { o.get_variable(0, false)->set_value("2", true); }},
        {"variable added", [](OvDBObject& o) { o.add_variable(new OvVariable("W", "", false)); }},
        {"child", [](OvDBObject& o) { o.add_member_child(new OvDBObject); }},
        {"child content",
         [](OvDBObject& o) {
             // Taking the child passes it to the caller, so it is changed and then given back. The
             // number of children is the same again and only the content differs.
             OvDBObject* child = o.take_member_child();
             child->set_state('D');
             o.add_member_child(child);
         }},
        {"script", [](OvDBObject& o) { o.get_script(0)->set_script("y"); }},
        {"script removed", [](OvDBObject& o) { o.remove_script(0); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Each change starts from a fresh copy of the base, so one difference alone has to make
        // the objects unequal.
        TestRecord other(base);
        c.apply(other);
        EXPECT_FALSE(other == base);
    }
}

TEST_F(DBObject, RegistryCreatesAndClonesStoredObjects)
{
    return_on_all();
    OvObject* made = nullptr;
    EXPECT_EQ(OvDBObject::create(&made, nullptr), OvErrC_ok);
    // Owned before the assertion, which leaves the test when it fails, so the object is freed
    // either way.
    std::unique_ptr<OvObject> owned(made);
    ASSERT_NE(dynamic_cast<OvDBObject*>(made), nullptr);
    EXPECT_EQ(made->class_name(), "OvDBObject");

    OvDBScript script;
    OvObject* none = nullptr;
    // The second argument must be null or an OvDBObject. A script is neither, so the call fails
    // and the result pointer stays null.
    EXPECT_TRUE(ov_err_is_error(OvDBObject::create(&none, &script)));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(latest_message(), "Dynamic cast to OvDBObject failed.");

    TestRecord record;
    record.m_amount = 3;
    // The clone has the class of the object it is made from, with the amount kept, and belongs to
    // the caller.
    std::unique_ptr<OvObject> clone(record.clone());
    auto* typed = dynamic_cast<TestRecord*>(clone.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->m_amount, 3);
}

TEST_F(DBObject, ApplyingASpecBindsTheDeclaredVariables)
{
    OvObjectSpec spec("Account");
    spec.set_id(7);
    // The three specs differ in kind: Rate is prompted for and has the default 12, Balance is a
    // system value, and Total is derived from Rate.
    spec.add_var_spec(new OvVarSpec("Rate", "12", false, true));
    spec.add_var_spec(new OvVarSpec("Balance", "", false, false, true));
    spec.add_var_spec(new OvVarSpec("Total", "$<Rate>", true));
    // Runs once with a variable added by hand and once with an object that was read, since this
    // decides how Balance is filled.
    for (bool read : {false, true}) {
        SCOPED_TRACE(read);
        OvDBObject object;
        if (read)
            ASSERT_EQ(object.read_from_string("{OvDBObject\n!V!Rate#1 5\n}\n"), OvErrC_ok);
        else
            object.add_variable(ov_test_variable("Rate", "5", true));
        object.add_variable(ov_test_variable("Empty", "", false));
        object.add_variable(ov_test_variable("Extra", "kept", true));
        EXPECT_EQ(object.get_object_serialised(), read);
        EXPECT_EQ(object.apply_object_spec(&spec), OvErrC_ok);
        EXPECT_EQ(object.get_spec_id(), 7);
        // Applying the spec uses up the mark left by reading.
        EXPECT_FALSE(object.get_object_serialised());
        std::vector<std::string> tags;
        for (int i = 0; i < object.get_variable_count(false); ++i)
            tags.push_back(object.get_variable(i, false)->get_tag());
        // Rate keeps its place. Empty is not declared and has no value, so it goes; Extra is not
        // declared either but has one, so it stays. Balance and Total were missing and follow in
        // the order of the spec.
        EXPECT_EQ(tags, (std::vector<std::string>{"Rate", "Extra", "Balance", "Total"}));
        const OvVariable* rate = object.find_variable("Rate", false);
        // The variable now uses the spec's data, which makes it a prompt, but its value 5 is not
        // replaced by the default 12.
        EXPECT_TRUE(rate->shares_spec_data(*spec.find_var_spec("Rate")));
        EXPECT_TRUE(rate->is_prompt());
        EXPECT_EQ(rate->get_value(), "5");
        // A system value read back is filled in, since a filled-in one is never stored, and so
        // takes the object's value in the pass; a new one is computed from its text first.
        EXPECT_EQ(object.find_variable("Balance", false)->get_value(), read ? "$<Balance>" : "");
        EXPECT_TRUE(object.find_variable("Total", false)->is_derived());
    }
}

TEST_F(DBObject, ObjectsWithoutSpecsRefuseOne)
{
    return_on_all();
    OvObjectSpec spec("Account");
    OvObjectSpec other("Other");
    // A spec is itself an object that takes no spec. The refusal leaves its spec id at -1.
    EXPECT_TRUE(ov_err_is_error(other.apply_object_spec(&spec)));
    EXPECT_EQ(m_error->get_code(), OvErrC_InvalidObjectSpec);
    EXPECT_EQ(latest_message(), "This object does not use object specs.");
    EXPECT_EQ(other.get_spec_id(), -1);
}

TEST_F(DBObject, StampsOnlyForStoredChanges)
{
    OvDBObject parent;
    OvDBObject object;
    struct Step {
        const char* what;
        bool stamps;
        void (*apply)(OvDBObject& object, OvDBObject& parent);
    };
    // Setting the id, state or parent gives a new stamp. The expandable flag, variables, scripts
    // and a read give none although they change the content, so the stamp alone does not tell of
    // them.
    const Step steps[] = {
        {"set_id", true, [](OvDBObject& o, OvDBObject&) { o.set_id(3); }},
        {"set_state", true, [](OvDBObject& o, OvDBObject&) { o.set_state('D'); }},
        {"set_parent", true,
         [](OvDBObject& o, OvDBObject& p) { o.set_parent(&p, "T", "", nullptr); }},
        {"relink_parent", false,
         [](OvDBObject& o, OvDBObject& p) { o.relink_parent(&p, nullptr); }},
        {"set_expandable", false, [](OvDBObject& o, OvDBObject&) { o.set_expandable(false); }},
        {"add_variable", false,
         [](OvDBObject& o, OvDBObject&) { o.add_variable(new OvVariable("A", "", false)); }},
        {"read", false, [](OvDBObject& o, OvDBObject&) { o.read_from_string("{OvDBObject\n}\n"); }},
        {"trigger", false, [](OvDBObject& o, OvDBObject&) { o.trigger_update_vars(); }},
        {"add_script", false,
         [](OvDBObject& o, OvDBObject&) { o.add_script(new OvDBScript("s", "", "")); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The steps share one object, so the stamp is taken again before each.
        const OvUpdateStamp before = object.get_last_update();
        s.apply(object, parent);
        EXPECT_EQ(object.get_last_update() > before, s.stamps);
    }
}

TEST_F(DBObject, ParentLinksAreSetAndCleared)
{
    OvDBObject parent;
    parent.set_id(6);
    OvDBObject object;
    object.set_parent(&parent, "A", "Main", nullptr);
    EXPECT_EQ(object.get_parent(), &parent);
    EXPECT_EQ(object.get_parent_id(), 6);
    // The tags are passed again, but without a parent they are cleared together with the id.
    object.set_parent(nullptr, "A", "Main", nullptr);
    EXPECT_EQ(object.get_parent_id(), -1);
    EXPECT_EQ(object.get_container_tag(), "");
    EXPECT_EQ(object.get_member_tag(), "");
    // Relinking without a stored parent id links nothing; with none it clears the id.
    object.relink_parent(&parent, nullptr);
    EXPECT_EQ(object.get_parent(), nullptr);
    object.set_parent(&parent, "B", "", nullptr);
    // Relinking to null clears the parent id but leaves the container tag B, unlike set_parent
    // with a null parent, which clears both.
    object.relink_parent(nullptr, nullptr);
    EXPECT_EQ(object.get_parent_id(), -1);
    EXPECT_EQ(object.get_container_tag(), "B");
}

TEST_F(DBObject, VariablesContinueIntoTheParents)
{
    OvDBObject grandparent;
    // Rate sits two levels up and the parent between has no variables, so a search has to go on
    // past an empty level.
    grandparent.add_variable(ov_test_variable("Rate", "12", true));
    OvDBObject parent;
    parent.set_parent(&grandparent, "T", "", nullptr);
    OvDBObject object;
    object.set_parent(&parent, "T", "", nullptr);
    object.add_variable(ov_test_variable("Name", "Smith", true));
    EXPECT_EQ(object.get_variable_count(false), 1);
    EXPECT_EQ(object.get_variable_count(true), 2);
    EXPECT_EQ(object.get_variable(1, false), nullptr);
    // Indexes run on from the object's own variables into those above: 0 is Name, 1 is Rate, and 2
    // is past the end.
    EXPECT_EQ(object.get_variable(1, true)->get_tag(), "Rate");
    EXPECT_EQ(object.get_variable(2, true), nullptr);
    EXPECT_EQ(object.get_variable(-1, true), nullptr);
    EXPECT_EQ(object.find_variable("Rate", false), nullptr);
    EXPECT_EQ(object.find_variable("Rate", true), grandparent.get_variable(0, false));
    // Tags are compared with case, so "rate" does not find Rate.
    EXPECT_EQ(object.find_variable("rate", true), nullptr);

    EXPECT_EQ(object.remove_variable(-1), OvErrC_ok);
    // Index 1 is the inherited Rate. Removal deals with the object's own variables and passes over
    // any other index with ok.
    EXPECT_EQ(object.remove_variable(1), OvErrC_ok);
    EXPECT_EQ(object.get_variable_count(false), 1);
    EXPECT_EQ(object.remove_variable(0), OvErrC_ok);
    EXPECT_EQ(object.get_variable_count(false), 0);
}

TEST_F(DBObject, CorruptParentCycleEndsTheWalk)
{
    OvDBObject first;
    OvDBObject second;
    first.set_id(1);
    second.set_id(2);
    // Each object is now the other's parent, so a walk that ended just at a null parent would
    // never return.
    first.set_parent(&second, "T", "", nullptr);
    second.set_parent(&first, "T", "", nullptr);
    first.add_variable(ov_test_variable("A", "a", true));
    EXPECT_EQ(second.find_variable("Missing", true), nullptr);
    // Only a positive number is asked for, since the count depends on where the walk round the
    // cycle is stopped.
    EXPECT_GT(second.get_variable_count(true), 0);
}

TEST_F(DBObject, CarriedChildrenComeBackInReverse)
{
    OvDBObject object;
    std::vector<OvDBObject*> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(new OvDBObject);
        children.back()->set_id(i);
        // From here the object owns the child; the plain pointer is kept just to compare it later.
        EXPECT_EQ(object.add_member_child(children.back()), OvErrC_ok);
    }
    // The last child added is the first taken, so the ids come back as 2, 1, 0, and the next call
    // gives null.
    for (int i = 2; i >= 0; --i) {
        std::unique_ptr<OvDBObject> taken(object.take_member_child());
        EXPECT_EQ(taken.get(), children[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(object.take_member_child(), nullptr);
}

TEST_F(DBObject, ScriptsByIndex)
{
    OvDBObject object;
    object.add_script(new OvDBScript("a", "", ""));
    object.add_script(new OvDBScript("b", "", ""));
    EXPECT_EQ(object.get_script(-1), nullptr);
    EXPECT_EQ(object.get_script(2), nullptr);
    // An index past the end removes nothing and is no error.
    EXPECT_EQ(object.remove_script(2), OvErrC_ok);
    EXPECT_EQ(object.get_script_count(), 2);
    EXPECT_EQ(object.remove_script(0), OvErrC_ok);
    // The scripts behind a removed one move up, so b is now at index 0.
    EXPECT_EQ(object.get_script(0)->get_name(), "b");
    EXPECT_EQ(object.clear_scripts(), OvErrC_ok);
    EXPECT_EQ(object.get_script_count(), 0);
}

TEST_F(DBObject, DefaultAnswersOfTheHooks)
{
    return_on_all();
    OvDBObject object;
    // The base class has no system values and answers with the reference itself. Text from the
    // first colon on is dropped, so "Rate:Food:x" also gives "$<Rate>".
    EXPECT_EQ(object.get_sys_value("Rate"), "$<Rate>");
    EXPECT_EQ(object.get_sys_value("Rate:Food:x"), "$<Rate>");
    EXPECT_EQ(object.get_title(), "");
    EXPECT_TRUE(object.uses_object_specs());
    EXPECT_FALSE(object.creates_member_children());
    EXPECT_FALSE(object.has_own_value("Rate"));
    std::string message;
    // The base class accepts the value; the other answers here are likewise neutral ones.
    EXPECT_TRUE(object.validate_value("Rate", "", "x", message));
    EXPECT_EQ(object.added_to_database(), OvErrC_ok);
    EXPECT_EQ(object.removed_from_database(), OvErrC_ok);
}

TEST_F(DBObject, StructureChangeReachesTheDatabase)
{
    // The hook is a plain function pointer, so its lambda cannot capture; statics let it pass its
    // findings to the test.
    static OvDatabase* s_database = nullptr;
    static OvUpdateStamp s_stamp = 0;
    static int s_calls = 0;
    // Statics keep their value between runs in one process, so the count is set back for a
    // repeated run.
    s_calls = 0;
    OvDBObject::set_structure_change_hook([](OvDatabase* database, OvUpdateStamp stamp) {
        s_database = database;
        s_stamp = stamp;
        ++s_calls;
    });
    OvDBObject object;
    object.mark_structure_changed();
    EXPECT_EQ(s_calls, 0);                                   // in no database
    auto* database = reinterpret_cast<OvDatabase*>(&object); // only passed on, never used
    object.set_parent(nullptr, "", "", database);
    object.mark_structure_changed();
    EXPECT_EQ(s_calls, 1);
    EXPECT_EQ(s_database, database);
    // The database is given the stamp the object has after the change.
    EXPECT_EQ(s_stamp, object.get_last_update());
}

TEST_F(DBObject, UnknownEntriesSurviveCopies)
{
    OvDBObject object;
    // The class does not know the entry Future. It is kept as read and written out again by a
    // copy, so saving does not lose it.
    ASSERT_EQ(object.read_from_string("{OvDBObject\n!I!3\n!Future!kept\n}\n"), OvErrC_ok);
    const OvDBObject copy(object);
    EXPECT_NE(ov_test_text(copy).find("!Future!kept\n"), std::string::npos);
}

TEST_F(DBObject, DumpShowsTheMembers)
{
    OvDBObject object;
    object.set_id(21);
    object.add_variable(ov_test_variable("Rate", "1", true));
    std::ostringstream out;
    object.dump(out, 0);
    const std::string text = out.str();
    // Searching backwards from position 0 can match at the very start only, so the dump has to
    // begin with the class name.
    EXPECT_EQ(text.rfind("OvDBObject\n", 0), 0u) << text;
    for (const char* part :
         {" id: ", "21", " backup: ", "NULL", " variable[0]", "Base Class", "OvUpdateCounter"}) {
        SCOPED_TRACE(part);
        EXPECT_NE(text.find(part), std::string::npos) << text;
    }
}

} // namespace Orvalin

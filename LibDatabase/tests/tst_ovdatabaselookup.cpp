/*
 * Checks what a database answers about the objects it holds: which specification governs an
 * object, who descends from whom, what an extracted copy contains and when two databases are
 * equal. The tests build small trees in the fixture's m_db with add_spec and add_node, link
 * objects to specifications by id, then query by id or pointer. Failures are read from the
 * returned code and from the text gathered in m_echo. The equality tests open a second database,
 * which must repeat the fixture's own setup before the two can match.
 */
#include "ovdatabase.h"
#include "ovdbconstants.h"
#include "overrdetails.h"
#include "ovtestdatabase.h"
#include "ovtestdbrecord.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Orvalin {

namespace {

using DatabaseLookup = DatabaseFixture;

// The chain is A, then B based on A, then C based on B. The relation is deliberately not
// transitive: A counts as a base of B, and B of C, but A does not count as a base of C.
TEST_F(DatabaseLookup, SpecificationsAreBasedOnThemselvesAndTheirDirectBases)
{
    OvObjectSpec* a = add_spec("A");
    OvObjectSpec* b = add_spec("B", {"A"});
    OvObjectSpec* c = add_spec("C", {"B"});
    TestNode* node = add_node();
    ASSERT_TRUE(a && b && c && node);
    struct Case {
        const char* name;
        int base;
        int spec;
        bool based;
    };
    // Equal ids are not enough for a yes. A specification is based on itself, yet the node's id
    // compared with itself gives false, as does kNoId with kNoId, so both ids have to belong to
    // specifications.
    const Case kCases[] = {
        {"same", b->get_id(), b->get_id(), true},
        {"direct base", a->get_id(), b->get_id(), true},
        {"next level", b->get_id(), c->get_id(), true},
        {"two levels", a->get_id(), c->get_id(), false},
        {"wrong way", b->get_id(), a->get_id(), false},
        {"not a spec", node->get_id(), node->get_id(), false},
        {"no id", OvDBObject::kNoId, OvDBObject::kNoId, false},
    };
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.based, m_db.is_spec_based_on(k.base, k.spec));
    }
}

TEST_F(DatabaseLookup, GoverningSpecificationComesFromTheParentsChildDefinition)
{
    OvObjectSpec* own = add_spec("Own");
    OvObjectSpec* member = add_spec("Member");
    // The second definition names the specification "Missing", which is never added, so the tag
    // "Gone" is defined but leads nowhere.
    OvObjectSpec* holder = add_spec(
        "Holder", {},
        {new OvObjectSpecChild("Member", "", "M"), new OvObjectSpecChild("Missing", "", "Gone")});
    OvObjectSpec* top = add_spec(OvDB_TopLevelSpec, {}, {new OvObjectSpecChild("Member", "", "T")});
    TestNode* parent = add_node();
    ASSERT_TRUE(own && member && holder && top && parent);
    ASSERT_EQ(OvErrC_ok, ov_test_set_spec_id(*parent, holder->get_id()));
    // Every child made here carries Own as its own specification, so a result other than Own can
    // only come from the parent's definition for the tag.
    auto child = [&](const std::string& memberTag) {
        TestNode* node = add_node(parent, memberTag);
        EXPECT_EQ(OvErrC_ok, ov_test_set_spec_id(*node, own->get_id()));
        return node;
    };
    OvDBObject loose;
    ASSERT_EQ(OvErrC_ok, ov_test_set_spec_id(loose, own->get_id()));
    // Setting the parent first gives the object its member tag "T"; relinking to null then drops
    // the parent but keeps the tag. With no parent to ask, the lookup uses the top-level
    // specification, where "T" leads to Member.
    loose.set_parent(&m_db, "T", "T", nullptr);
    loose.relink_parent(nullptr, nullptr); // a member child that has no parent

    // Tag "M" is defined by Holder, so Member wins over the child's own Own. Tag "Other" has no
    // definition and falls back to Own. Tag "Gone" has one whose specification cannot be found,
    // and that gives null, not the fallback.
    EXPECT_EQ(member, m_db.get_spec_for_object(child("M")));
    EXPECT_EQ(own, m_db.get_spec_for_object(child("Other")));
    EXPECT_EQ(nullptr, m_db.get_spec_for_object(child("Gone")));
    EXPECT_EQ(member, m_db.get_spec_for_object(&loose));
    // Without a member tag the object's own specification governs, whatever the parent says.
    TestNode* plain = add_node();
    ASSERT_NE(nullptr, plain);
    ASSERT_EQ(OvErrC_ok, ov_test_set_spec_id(*plain, own->get_id()));
    ASSERT_EQ(OvErrC_ok, ov_test_set_spec_id(m_db, holder->get_id()));
    EXPECT_EQ("", plain->get_member_tag());
    EXPECT_EQ(own, m_db.get_spec_for_object(plain));
}

TEST_F(DatabaseLookup, MandatoryChildIsTheOnlyMemberUnderAMandatoryDefinition)
{
    // The two flags are set the opposite way round in the two definitions, so an answer that read
    // the wrong one would show up below.
    OvObjectSpec* holder =
        add_spec("Holder", {},
                 {new OvObjectSpecChild(OvDB_DefaultSpec, "", "Must", true, false),
                  new OvObjectSpecChild(OvDB_DefaultSpec, "", "May", false, true)});
    TestNode* parent = add_node();
    ASSERT_TRUE(holder && parent);
    ASSERT_EQ(OvErrC_ok, ov_test_set_spec_id(*parent, holder->get_id()));
    TestNode* must = add_node(parent, "Must");
    TestNode* may = add_node(parent, "May");
    ASSERT_TRUE(must && may);
    EXPECT_TRUE(m_db.is_mandatory_child(must->get_id()));
    EXPECT_FALSE(m_db.is_mandatory_child(may->get_id()));
    EXPECT_FALSE(m_db.is_mandatory_child(parent->get_id()));
    EXPECT_TRUE(m_db.has_array_children(parent->get_id()));
    EXPECT_FALSE(m_db.has_array_children(must->get_id()));
    // A second object under "Must" changes the answer for the first: with two present, neither is
    // the only one that meets the definition. The result therefore depends on the current siblings
    // and must not be kept across additions or deletions.
    ASSERT_NE(nullptr, add_node(parent, "Must"));
    EXPECT_FALSE(m_db.is_mandatory_child(must->get_id()));
}

TEST_F(DatabaseLookup, DescendantsFollowTheParentChain)
{
    TestNode* top = add_node();
    TestNode* middle = add_node(top);
    TestNode* bottom = add_node(middle);
    TestNode* other = add_node();
    ASSERT_TRUE(top && middle && bottom && other);
    EXPECT_TRUE(m_db.is_descendant_of(bottom->get_id(), top->get_id()));
    // Id 0 stands for the database itself, the end of the parent chain.
    EXPECT_TRUE(m_db.is_descendant_of(bottom->get_id(), 0));
    EXPECT_FALSE(m_db.is_descendant_of(top->get_id(), bottom->get_id()));
    EXPECT_FALSE(m_db.is_descendant_of(bottom->get_id(), other->get_id()));
    // An id that is not in the index descends from nothing, not even from the database.
    EXPECT_FALSE(m_db.is_descendant_of(4711, 0));
}

TEST_F(DatabaseLookup, ExtractedCopyIsAFreeStandingTreeWithTheOriginalIds)
{
    TestNode* top = add_node();
    TestNode* first = add_node(top, "A");
    TestNode* deleted = add_node(top, "B");
    TestNode* second = add_node(top, "C");
    TestNode* grandchild = add_node(second, "D");
    ASSERT_TRUE(top && first && deleted && second && grandchild);
    // Deleting B before the extraction shows that the copy holds just the children still present,
    // A and C.
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(deleted->get_id(), ""));
    const int items = m_db.get_item_count();

    OvDBObject* out = nullptr;
    ASSERT_EQ(OvErrC_ok, m_db.extract_object(top->get_id(), &out));
    // The caller owns the extracted tree. The unchanged item count below shows that the copy was
    // not entered in the index, even though it carries the same ids as the originals.
    std::unique_ptr<OvDBObject> copy(out);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(top, copy.get());
    EXPECT_EQ(items, m_db.get_item_count());
    EXPECT_EQ(2, top->child_count());
    EXPECT_EQ(top->get_id(), copy->get_id());
    EXPECT_EQ(nullptr, copy->get_database());
    EXPECT_EQ(nullptr, copy->get_parent());
    EXPECT_EQ(TestNode::kName, copy->class_name());

    // take_member_child hands over the children from the front, in their original order, and
    // returns null once none are left. Ownership passes to the caller, hence the unique_ptr around
    // each result.
    std::unique_ptr<OvDBObject> firstCopy(copy->take_member_child());
    std::unique_ptr<OvDBObject> secondCopy(copy->take_member_child());
    ASSERT_TRUE(firstCopy && secondCopy);
    EXPECT_EQ(nullptr, copy->take_member_child());
    EXPECT_EQ(first->get_id(), firstCopy->get_id());
    EXPECT_EQ("A", firstCopy->get_member_tag());
    EXPECT_EQ(second->get_id(), secondCopy->get_id());
    std::unique_ptr<OvDBObject> grandCopy(secondCopy->take_member_child());
    ASSERT_NE(nullptr, grandCopy);
    EXPECT_EQ(grandchild->get_id(), grandCopy->get_id());
    EXPECT_EQ(nullptr, grandCopy->get_parent());
}

TEST_F(DatabaseLookup, ExtractingWhatTheIndexLacksGivesNothing)
{
    return_on_all();
    OvDBObject* out = nullptr;
    // An unknown id is not an error here: the call succeeds and leaves the pointer null, and id 0
    // behaves the same way. Callers have to test the pointer as well as the code. Only the
    // database that was never opened reports a failure.
    EXPECT_EQ(OvErrC_ok, m_db.extract_object(4711, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(OvErrC_ok, m_db.extract_object(0, &out));
    EXPECT_EQ(nullptr, out);
    OvDatabase unloaded;
    const int rc = unloaded.extract_object(0, &out);
    EXPECT_EQ(OvErrC_DatabaseNotLoaded, OvErrDetails::value_code(rc));
    EXPECT_EQ(nullptr, out);
}

TEST_F(DatabaseLookup, RelinkingRefillsEveryContainerInIndexOrder)
{
    TestNode* top = add_node();
    TestNode* first = add_node(top);
    TestNode* second = add_node(top);
    TestNode* other = add_node();
    ASSERT_TRUE(top && first && second && other);
    ASSERT_EQ(OvErrC_ok, m_db.set_object_parent(first, other));
    EXPECT_EQ(other, m_db.get_parent(first->get_id()));
    EXPECT_EQ(other, first->get_parent());
    EXPECT_EQ(1, top->child_count());
    // With first moved away, second advances from position 1 to position 0.
    EXPECT_EQ(second, top->child_at(0));
    EXPECT_EQ(1, other->child_count());
    // item_count covers the objects directly under the database, here top and other; first and
    // second sit one level lower and are not counted.
    EXPECT_EQ(2, m_db.item_count());
    EXPECT_EQ(1, m_db.get_object_spec_count());
}

// Parent links read from a damaged file may name a missing parent or run in a circle.
TEST_F(DatabaseLookup, DamagedParentLinksAreRefused)
{
    return_on_all();
    TestNode* top = add_node();
    TestNode* child = add_node(top);
    ASSERT_TRUE(top && child);

    // The phantom has an id but was never added to the database, so the index cannot resolve it as
    // a parent.
    TestNode phantom;
    phantom.set_id(4711);
    int rc = m_db.set_object_parent(child, &phantom);
    EXPECT_EQ(OvErrC_ObjectIdNotFound, OvErrDetails::value_code(rc));
    EXPECT_NE(std::string::npos,
              m_echo.str().find("Could not find parent (ID 4711) of object (ID " +
                                std::to_string(child->get_id()) + ")"));

    struct Case {
        const char* name;
        TestNode* object;
        TestNode* parent;
    };
    // In the first case top becomes its own parent. In the second, top goes under child while
    // child is already under top.
    const Case kCases[] = {{"itself", top, top}, {"a circle", top, child}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Emptying the echo ensures that the cycle message found below comes from this case and
        // not from the one before.
        m_echo.str("");
        // Puts child back under top, since the phantom was the last parent it was given; without
        // this link the second case would form no circle.
        ASSERT_EQ(OvErrC_ok, m_db.set_object_parent(child, top));
        rc = m_db.set_object_parent(c.object, c.parent);
        EXPECT_EQ(OvErrC_CorruptDatabase, OvErrDetails::value_code(rc));
        EXPECT_NE(std::string::npos, m_echo.str().find("form a cycle"));
        // Walks along the circle end.
        EXPECT_FALSE(m_db.is_descendant_of(top->get_id(), 0));
        OvDBObject* out = nullptr;
        rc = m_db.extract_object(top->get_id(), &out);
        // The failed extraction may leave the pointer null, which delete accepts.
        delete out;
        EXPECT_TRUE(ov_err_is_error(rc));
        // Breaks the circle so that the next case starts from a sound tree.
        m_db.set_object_parent(top, &m_db);
    }
}

TEST_F(DatabaseLookup, EqualDatabasesAgreeObjectByObject)
{
    TestDatabase other;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(other));
    // m_db already holds the default specification from the fixture, so the second database needs
    // it too before the two can be equal.
    ASSERT_EQ(OvErrC_ok, other.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
    ASSERT_NE(nullptr, add_node());
    ASSERT_EQ(OvErrC_ok,
              other.add_object(new TestNode, &other, TestDatabase::kItemTag, "", -1, ""));
    EXPECT_TRUE(m_db == other);
    other.allocate_id(); // the next id does not count
    EXPECT_TRUE(m_db == other);

    other.set_comment("Other");
    EXPECT_FALSE(m_db == other);
    other.set_comment("");
    other.item_at(other.get_item_count() - 1)->set_state('L');
    EXPECT_FALSE(m_db == other);
    // Comment and state are put back after their checks, so that the last inequality stems from
    // the extra node alone.
    other.item_at(other.get_item_count() - 1)->set_state(OvDBObject::kStateNormal);
    ASSERT_EQ(OvErrC_ok,
              other.add_object(new TestNode, &other, TestDatabase::kItemTag, "", -1, ""));
    EXPECT_FALSE(m_db == other);
}

// Records of a class of their own differ in their own members too, also as the member children
// a removed subtree carries.
TEST_F(DatabaseLookup, RecordsCompareThroughTheirOwnClass)
{
    TestDatabase other;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(other));
    ASSERT_EQ(OvErrC_ok, other.add_object_spec(new OvObjectSpec(OvDB_DefaultSpec)));
    // Returns null if the database refuses the record. Otherwise the pointer stays usable, and the
    // test changes m_amount through it behind the database's back.
    const auto add_record = [](OvDatabase& db, int amount) {
        auto* record = new TestRecord;
        record->m_amount = amount;
        return ov_err_is_error(
                   db.add_object(record, &db, TestDatabase::kItemTag, "", OvDBObject::kNoId, ""))
                   ? nullptr
                   : record;
    };
    TestRecord* mine = add_record(m_db, 100);
    TestRecord* theirs = add_record(other, 100);
    ASSERT_TRUE(mine && theirs);
    EXPECT_TRUE(m_db == other);
    theirs->m_amount = 999;
    EXPECT_FALSE(m_db == other);
    // Comparing in both directions shows that the result does not depend on which side's class
    // does the comparing. That matters most for the pair below, where a plain object has no
    // m_amount to compare.
    EXPECT_FALSE(other == m_db);
    theirs->m_amount = 100;

    // A record of a class of its own and a plain object with the same stored part.
    ASSERT_NE(nullptr, add_record(m_db, 0));
    ASSERT_EQ(OvErrC_ok,
              other.add_object(new OvDBObject, &other, TestDatabase::kItemTag, "", -1, ""));
    EXPECT_FALSE(m_db == other);
    EXPECT_FALSE(other == m_db);

    auto* mineChild = new TestRecord;
    mineChild->m_amount = 1;
    auto* theirsChild = new TestRecord;
    theirsChild->m_amount = 2;
    // The holders belong to no database and are alike themselves, so the amounts 1 and 2 in their
    // children alone decide the result. Once both are 1, the holders are equal.
    TestRecord mineHolder;
    TestRecord theirsHolder;
    mineHolder.add_member_child(mineChild);
    theirsHolder.add_member_child(theirsChild);
    EXPECT_FALSE(mineHolder == theirsHolder);
    theirsChild->m_amount = 1;
    EXPECT_TRUE(mineHolder == theirsHolder);
}

} // namespace

} // namespace Orvalin

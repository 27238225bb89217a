/*
 * Tests the typed containers that list database objects without owning them, and the way an object
 * searches through the containers registered with it. Records are made by make(), which keeps them
 * in the fixture, so they outlive the containers declared inside a test. The tests cover list
 * order, lookup by id and by member tag, the change count, and what copying, clearing and
 * destruction leave untouched. Refused operations throw by default, so tests that inspect a
 * returned error call return_on_all() first.
 */
#include "ovdbconstants.h"
#include "ovdbcontainer.h"
#include "ovtestdbrecord.h"
#include "ovtesterror.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

namespace Orvalin {

class DBContainer : public OvErrorFixture
{
protected:
    // Records owned by the test, as the database owns them; containers only list them.
    TestRecord* make(int id, const std::string& memberTag = std::string())
    {
        // Each record has its own allocation, so the pointers handed out stay valid while the
        // vector grows.
        m_owned.push_back(std::make_unique<TestRecord>());
        TestRecord* record = m_owned.back().get();
        record->set_id(id);
        // Without a member tag the record gets no parent at all, and a search for the empty tag
        // finds it.
        if (!memberTag.empty())
            record->set_parent(&m_parent, "T", memberTag, nullptr);
        return record;
    }

    // Text of the latest error, which stays readable after an error that was thrown as well as one
    // that was returned.
    std::string latest_message() const { return m_error->get_details(OvErrAspect_Details); }

    OvDBObject m_parent;
    std::vector<std::unique_ptr<TestRecord>> m_owned;
};

TEST_F(DBContainer, ListsInOrderAndFindsById)
{
    OvDBContainer<TestRecord> container("T");
    // The ids are deliberately unsorted: 40, 7, 1000 must stay in the order of adding. The
    // brackets take a position, while find() takes an id.
    TestRecord* first = make(40);
    TestRecord* second = make(7);
    TestRecord* third = make(1000);
    for (TestRecord* record : {first, second, third})
        EXPECT_EQ(container.add(record), OvErrC_ok);
    const OvPtrArrayIndex<TestRecord>& index = container.get_index();
    ASSERT_EQ(index.length(), 3);
    EXPECT_EQ(index[0], first);
    EXPECT_EQ(index[1], second);
    EXPECT_EQ(index[2], third);
    EXPECT_EQ(index.find(7), second);
    EXPECT_EQ(index.find(1000), third);
    EXPECT_EQ(index.find(8), nullptr);
}

TEST_F(DBContainer, ObjectsOfAnotherClassAreRefused)
{
    // Makes errors come back as return codes. Without it the first refused add would throw and end
    // the test.
    return_on_all();
    OvDBContainer<TestRecord> container("T");
    OvDBObject plain;
    plain.set_id(3);
    // A null pointer and an object of the wrong class are refused with the same error.
    for (OvDBObject* object : {static_cast<OvDBObject*>(nullptr), &plain}) {
        // Clears the error of the previous pass, so each object has to raise its own.
        m_error->clear();
        EXPECT_TRUE(ov_err_is_error(container.add(object)));
        EXPECT_EQ(m_error->get_code(), OvErrC_DynamicCast);
        EXPECT_EQ(latest_message(), "Could not cast to OvDBObject.");
    }
    EXPECT_EQ(container.get_index().length(), 0);
    // A container of the base class lists any stored object.
    OvDBContainer<OvDBObject> any("X");
    EXPECT_EQ(any.add(&plain), OvErrC_ok);
    EXPECT_EQ(any.add(make(4)), OvErrC_ok);
    EXPECT_EQ(any.get_index().length(), 2);
}

TEST_F(DBContainer, RemovingTwiceIsRefusedUnlessQuiet)
{
    return_on_all();
    OvDBContainer<TestRecord> container("T");
    TestRecord* record = make(12);
    TestRecord* other = make(13);
    container.add(record);
    container.add(other);
    // The second argument is the quiet flag: with true, removing what is not listed returns ok,
    // and with false it is an error that names the id.
    EXPECT_EQ(container.remove(record, false), OvErrC_ok);
    EXPECT_EQ(container.get_index().length(), 1);
    EXPECT_EQ(container.get_index().find(12), nullptr);
    EXPECT_EQ(container.remove(record, true), OvErrC_ok);
    EXPECT_TRUE(ov_err_is_error(container.remove(record, false)));
    EXPECT_EQ(m_error->get_code(), OvErrC_NullPointer);
    EXPECT_EQ(latest_message(), "Could not locate object id 12 to delete.");
    EXPECT_EQ(container.get_index().length(), 1);
    EXPECT_EQ(container.get_index()[0], other);
}

TEST_F(DBContainer, RemovalRefusalIsThrownByDefault)
{
    OvDBContainer<TestRecord> container("T");
    EXPECT_THROW(container.remove(make(5), false), OvErrDetails);
    EXPECT_EQ(latest_message(), "Could not locate object id 5 to delete.");
}

TEST_F(DBContainer, ClearingDeletesNothing)
{
    // Held by pointer so that the container can be destroyed in mid-test while its records live
    // on.
    auto container = std::make_unique<OvDBContainer<TestRecord>>("T");
    TestRecord* record = make(1, "Owner");
    record->m_amount = 77;
    container->add(record);
    container->add(make(2, "Owner"));
    EXPECT_EQ(container->count_members("Owner"), 2);
    EXPECT_EQ(container->clear(), OvErrC_ok);
    EXPECT_EQ(container->count_members("Owner"), 0);
    EXPECT_EQ(container->get_index().length(), 0);
    // Listed again, so that the destruction below meets a container that is not empty.
    container->add(record);
    container.reset(); // destroying a container leaves its objects alone as well
    // Reading the record after the container is gone shows that neither its fields nor its member
    // tag were touched.
    EXPECT_EQ(record->m_amount, 77);
    EXPECT_EQ(record->get_member_tag(), "Owner");
}

// Whatever joins, leaves or moves in the list moves the count; looking, and a removal of what is
// not listed, do not.
TEST_F(DBContainer, ChangeCountMovesWithEveryChangeOfTheList)
{
    return_on_all();
    OvDBContainer<TestRecord> container("T");
    TestRecord* first = make(1);
    TestRecord* second = make(2);
    struct Step {
        const char* what;
        std::function<int()> act;
        bool moves;
    };
    // The steps share one container and depend on their order: "remove what is not listed" needs
    // the removal before it, and the last clear needs the one above. Adding a listed object again
    // and clearing an empty list both count as changes, although the contents stay the same.
    const Step steps[] = {
        {"add", [&] { return container.add(first); }, true},
        {"add another", [&] { return container.add(second); }, true},
        {"add again", [&] { return container.add(first); }, true},
        {"place", [&] { return container.place(second); }, true},
        {"find", [&] { return container.count_members("") >= 0 ? int(OvErrC_ok) : 1; }, false},
        {"remove", [&] { return container.remove(first, false); }, true},
        {"remove what is not listed", [&] { return container.remove(first, true); }, false},
        {"clear", [&] { return container.clear(); }, true},
        {"clear the empty list", [&] { return container.clear(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::uint64_t before = container.get_change_count();
        EXPECT_EQ(OvErrC_ok, step.act());
        // Tests only whether the count grew, not by how much.
        EXPECT_EQ(step.moves, container.get_change_count() > before);
    }
}

TEST_F(DBContainer, AnIdIsListedOnce)
{
    OvDBContainer<TestRecord> container("T");
    TestRecord* record = make(9);
    TestRecord* after = make(10);
    container.add(record);
    container.add(after);
    // Adding the same object again keeps its place: record stays first and the length stays 2.
    container.add(record);
    EXPECT_EQ(container.get_index().length(), 2);
    EXPECT_EQ(container.get_index()[0], record);
    // Another object with the same id takes the place of the one listed.
    TestRecord* replacement = make(9);
    // The listed object with id 9 drops out and the new one goes to the end, so after moves up
    // from position 1 to 0.
    container.add(replacement);
    ASSERT_EQ(container.get_index().length(), 2);
    EXPECT_EQ(container.get_index()[0], after);
    EXPECT_EQ(container.get_index()[1], replacement);
    EXPECT_EQ(container.get_index().find(9), replacement);
}

// Room taken beforehand changes nothing of what add does, and the list does not move again.
TEST_F(DBContainer, ReservedRoomKeepsWhatAddDoesAndTakesNoMore)
{
    OvDBContainer<TestRecord> container("T");
    const std::uint64_t before = container.get_change_count();
    // Room for 4 entries and for ids up to 13. Reserving is not a change of the list, so the count
    // stays.
    container.reserve(4, 13);
    EXPECT_EQ(before, container.get_change_count());
    EXPECT_EQ(0, container.get_index().length());
    TestRecord* first = make(10);
    TestRecord* second = make(11);
    TestRecord* replacement = make(10);
    TestRecord* last = make(13);
    // Five adds leave three entries: the repeated first changes nothing, and replacement, with the
    // same id 10, pushes first out and goes behind second. last then follows. Each add still
    // raises the change count by one, also where an entry is replaced.
    for (TestRecord* record : {first, second, first, replacement, last})
        EXPECT_EQ(OvErrC_ok, container.add(record));
    EXPECT_EQ(before + 5, container.get_change_count());
    const OvPtrArrayIndex<TestRecord>& index = container.get_index();
    ASSERT_EQ(3, index.length());
    EXPECT_EQ(second, index[0]);
    EXPECT_EQ(replacement, index[1]);
    EXPECT_EQ(last, index[2]);
    EXPECT_EQ(replacement, index.find(10));
    // The capacity is still the 4 asked for, so the list did not have to grow.
    EXPECT_EQ(4, index.capacity());
    // Ids 0 to 13 make 14 directly addressed slots, and with no id above 13 no buckets are needed.
    EXPECT_EQ(14u, index.index().direct_count());
    EXPECT_EQ(0u, index.index().bucket_count());
}

// The first member that passes a test is the first of the listed ones that does, in the
// containers' order; the test sees no member of another tag.
TEST_F(DBContainer, FirstMemberPassingATestIsTheFirstListedThatDoes)
{
    OvDBContainer<TestRecord> container("T");
    OvDBContainer<TestRecord> later("U");
    TestRecord* owner = make(1, "Owner");
    TestRecord* other = make(2, "Other");
    TestRecord* second = make(3, "Owner");
    TestRecord* third = make(4, "Owner");
    for (TestRecord* record : {owner, other, second})
        container.add(record);
    later.add(third);
    OvDBObject holder;
    holder.add_container(&container);
    holder.add_container(&later);
    std::vector<int> seen;
    // Builds a test that accepts ids above the given one and notes each member it is asked about.
    // id is captured by value because the parameter is gone once the outer lambda returns, while
    // seen is shared by reference.
    const auto past = [&seen](int id) {
        return [&seen, id](const OvDBObject& member) {
            seen.push_back(member.get_id());
            return member.get_id() > id;
        };
    };
    EXPECT_EQ(second, holder.find_member_if("Owner", past(1)));
    // Record 2 is missing because its tag differs, and the search stops at 3, the first id above
    // 1.
    EXPECT_EQ((std::vector<int>{1, 3}), seen);
    seen.clear();
    EXPECT_EQ(third, holder.find_member_if("Owner", past(3)));
    // Neither 1 nor 3 is above 3, so the search goes on into the second container and ends at 4.
    EXPECT_EQ((std::vector<int>{1, 3, 4}), seen);
    EXPECT_EQ(nullptr, holder.find_member_if("Owner", past(4)));
    // Tags are case-sensitive: every id would pass this test, but no member has the tag "owner".
    EXPECT_EQ(nullptr, holder.find_member_if("owner", past(0)));
    EXPECT_EQ(owner, holder.find_member("Owner"));
    EXPECT_EQ(nullptr, OvDBContainerBase("B").find_member_if("", past(0)));
}

TEST_F(DBContainer, MembersAreFoundByExactTag)
{
    OvDBContainer<TestRecord> container("T");
    TestRecord* ordinary = make(1);
    TestRecord* owner = make(2, "Owner");
    TestRecord* owners = make(3, "Owners");
    TestRecord* secondOwner = make(4, "Owner");
    // owner is added before ordinary although its id is higher, so the results below follow the
    // order of adding and not the ids.
    for (TestRecord* record : {owner, ordinary, owners, secondOwner})
        container.add(record);
    EXPECT_EQ(container.find_member(""), ordinary);
    EXPECT_EQ(container.find_member("Owner"), owner);
    EXPECT_EQ(container.find_member("owner"), nullptr);
    EXPECT_EQ(container.find_member("Own"), nullptr);
    EXPECT_EQ(container.count_members("Owner"), 2);
    EXPECT_EQ(container.count_members("Owners"), 1);
    EXPECT_EQ(container.count_members("None"), 0);
    // An unmanaged array, since the records belong to the fixture.
    OvPtrArray<OvDBObject> found(false);
    container.find_members("Owner", found);
    ASSERT_EQ(found.length(), 2);
    EXPECT_EQ(found[0], owner);
    EXPECT_EQ(found[1], secondOwner);
}

TEST_F(DBContainer, CopiesAndComparisonsConcernTheTagOnly)
{
    OvDBContainer<TestRecord> listing("OS");
    listing.add(make(1));
    const OvDBContainer<TestRecord> empty("OS");
    // One container lists a record and the other none, yet they are equal because only the tags
    // are compared, case included.
    EXPECT_TRUE(listing == empty);
    EXPECT_FALSE(listing == OvDBContainer<TestRecord>("os"));
    // A copy takes the tag and starts with an empty list.
    OvDBContainer<TestRecord> copy(listing);
    EXPECT_EQ(copy.get_tag(), "OS");
    EXPECT_EQ(copy.get_index().length(), 0);
    OvDBContainer<TestRecord> assigned("QU");
    assigned.add(make(2));
    // Assignment replaces the tag "QU" with "OS" and leaves the one record already listed in
    // place.
    assigned = listing;
    EXPECT_EQ(assigned.get_tag(), "OS");
    EXPECT_EQ(assigned.get_index().length(), 1); // its own listing stays
    assigned.reset();
    EXPECT_EQ(assigned.get_tag(), "");
}

TEST_F(DBContainer, BaseListsNothing)
{
    // The base class accepts every call with ok and stores nothing, so searches come back empty.
    OvDBContainerBase base("B");
    OvDBObject object;
    OvPtrArray<OvDBObject> found(false);
    EXPECT_EQ(base.add(&object), OvErrC_ok);
    EXPECT_EQ(base.remove(&object, false), OvErrC_ok);
    EXPECT_EQ(base.clear(), OvErrC_ok);
    EXPECT_EQ(base.find_member(""), nullptr);
    base.find_members("", found);
    EXPECT_EQ(found.length(), 0);
    EXPECT_EQ(base.count_members(""), 0);
}

TEST_F(DBContainer, DumpsItsObjectsThenItsTag)
{
    const OvDBContainer<TestRecord> empty(OvDB_ObjectSpecTag);
    std::ostringstream out;
    // Level 1 indents by four spaces, and the base class part is nested one level deeper, under
    // the objects.
    empty.dump(out, 1);
    EXPECT_EQ(out.str(), "    OvDBContainer\n"
                         "     Objects: \n"
                         "        OvDBContainerBase\n"
                         "         tag: OS\n");
    std::ostringstream atZero;
    // The stream operator prints at level 0, without leading indentation.
    atZero << OvDBContainerBase("QU");
    EXPECT_EQ(atZero.str(), "OvDBContainerBase\n tag: QU\n");

    OvDBContainer<TestRecord> listing("T");
    listing.add(make(31));
    std::ostringstream full;
    listing.dump(full, 0);
    const std::string text = full.str();
    const size_t objects = text.find(" Objects: \n");
    const size_t record = text.find("    OvDBObject\n");
    const size_t base = text.find("    OvDBContainerBase\n");
    // Fatal because the positions compared next mean nothing if the record was not printed.
    ASSERT_NE(record, std::string::npos) << text;
    EXPECT_LT(objects, record);
    EXPECT_LT(record, base);
}

TEST_F(DBContainer, ObjectAsksItsContainersInRegistrationOrder)
{
    return_on_all();
    OvDBObject holder;
    EXPECT_EQ(holder.find_member("Owner"), nullptr);
    EXPECT_EQ(holder.count_members("Owner"), 0);
    OvDBContainer<TestRecord> accounts("A");
    OvDBContainer<TestRecord> budgets("B");
    // Registration returns the container itself, and its order decides the search order: accounts
    // before budgets.
    EXPECT_EQ(holder.add_container(&accounts), &accounts);
    holder.add_container(&budgets);
    EXPECT_EQ(holder.find_container("B"), &budgets);
    EXPECT_EQ(holder.find_container("C"), nullptr);
    TestRecord* inBudgets = make(1, "Owner");
    TestRecord* inAccounts = make(2, "Owner");
    // budgets is filled first and holds the lower id, yet the member in accounts is found first.
    // Neither age nor id matters across containers.
    budgets.add(inBudgets);
    accounts.add(inAccounts);
    accounts.add(make(3));
    EXPECT_EQ(holder.find_member("Owner"), inAccounts);
    // The untagged record 3 is not counted.
    EXPECT_EQ(holder.count_members("Owner"), 2);
    // Created as managed on purpose: the search must turn it unmanaged, or the array would claim
    // records the fixture owns.
    OvPtrArray<OvDBObject> found(true);
    holder.find_members("Owner", found);
    ASSERT_EQ(found.length(), 2);
    EXPECT_FALSE(found.is_managed());
    EXPECT_EQ(found[0], inAccounts);
    EXPECT_EQ(found[1], inBudgets);
    // An array that holds values is refused and gets nothing more.
    holder.find_members("Owner", found);
    EXPECT_EQ(m_error->get_code(), OvErrC_ArrayFull);
    EXPECT_EQ(found.length(), 2);

    // Empties each registered container's list but keeps the registration.
    EXPECT_EQ(holder.clear_containers(), OvErrC_ok);
    EXPECT_EQ(holder.count_members("Owner"), 0);
    EXPECT_EQ(holder.find_container("A"), &accounts); // still registered
}

} // namespace Orvalin

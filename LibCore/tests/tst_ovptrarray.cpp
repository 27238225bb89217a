/*
 * Checks an array of pointers and a variant that also finds its items by key. A managed array owns
 * its items, deletes what it removes or clears and copies the items assigned into it, while an
 * unmanaged one only shares pointers. A failure is thrown as OvErrDetails until the test calls
 * return_on_all(); from then on the same calls report it through an error code, null or -1, so
 * that call must come before the failing ones. The keyed variant keeps a map beside the slots, and
 * the two have to agree when it is copied.
 */
#include "ovptrarray.h"
#include "ovptrarrayindex.h"
#include "ovtesterror.h"

#include <string>

using namespace Orvalin;

namespace {

// Copies share the counter of their original, as the pointer is copied along. Without a counter
// the destructor counts nothing.
struct Tracked {
    explicit Tracked(int v, int* deaths = nullptr) : value(v), deaths(deaths) {}
    Tracked(const Tracked&) = default;
    ~Tracked()
    {
        if (deaths)
            ++*deaths;
    }
    bool operator<(const Tracked& o) const { return value < o.value; }
    int value;
    int* deaths;
    char tag = ' ';
};

// Answers 1 for equal items too, which puts stability to the test: a sort that swapped two
// neighbours on every 1 would turn b and B round.
int at_or_after(const Tracked* a, const Tracked* b)
{
    return a->value >= b->value;
}

class PtrArrayTest : public OvErrorFixture
{
};

} // namespace

TEST_F(PtrArrayTest, GrowsGeometricallyKeepingItems)
{
    OvPtrArray<Tracked> array;
    EXPECT_EQ(0, array.length());
    EXPECT_EQ(0, array.capacity());
    std::vector<Tracked*> items;
    int growths = 0;
    int capacity = 0;
    constexpr int kAppends = 100000;
    for (int i = 0; i < kAppends; ++i) {
        items.push_back(new Tracked(i));
        array.add(items.back());
        if (array.capacity() != capacity) {
            ++growths;
            capacity = array.capacity();
        }
        ASSERT_LE(array.length(), array.capacity());
    }
    // Geometric growth reallocates a logarithmic number of times; ten slots at a time would
    // have grown ten thousand times.
    EXPECT_LE(growths, 40);
    for (int i = 0; i < kAppends; ++i)
        ASSERT_EQ(items[static_cast<size_t>(i)], array[i]);
    array.clear();
    EXPECT_EQ(0, array.length());
    // clear() gives up the items but keeps the slots, so filling the array again needs no new
    // growth up to that size.
    EXPECT_EQ(capacity, array.capacity());
}

TEST_F(PtrArrayTest, IndexOperatorChecksItsBounds)
{
    OvPtrArray<Tracked> array;
    array.add(new Tracked(1));
    return_on_all();
    EXPECT_EQ(nullptr, array[1]);
    EXPECT_EQ("Element 1 out of bounds (1 items)", ov_err_get_details());
    EXPECT_EQ(nullptr, array[-1]);
    EXPECT_EQ(1, array[0]->value);
}

TEST_F(PtrArrayTest, BoundsErrorsNameIndexAndCount)
{
    OvPtrArray<Tracked> array;
    for (int i = 0; i < 3; ++i)
        array.add(new Tracked(i));
    try {
        // An item on the stack will do only because the insert must fail before storing it; an
        // owning array would later try to delete it.
        Tracked outside(9);
        array.insert(&outside, -1);
        FAIL();
    } catch (OvErrDetails& e) {
        EXPECT_EQ(OvErrC_ArrayBounds, e.get_code());
        EXPECT_EQ("Element -1 out of bounds (3 items)", e.get_details(OvErrAspect_Details));
        EXPECT_EQ(0u, e.get_location().find("ovptrarray.h:"));
    }
    return_on_all();
    Tracked* extra = new Tracked(9);
    EXPECT_EQ(300018, array.insert(extra, 4));
    EXPECT_EQ("Element 4 out of bounds (3 items)", ov_err_get_details());
    // The failed insert did not take the item, so the caller still holds it and may offer it
    // again.
    EXPECT_EQ(OvErrC_ok, array.insert(extra, 3)); // at count appends
    EXPECT_EQ(extra, array[3]);
    EXPECT_EQ(nullptr, array.get(4));
    EXPECT_EQ(nullptr, array.take(-2));
    EXPECT_EQ(4, array.length());
}

TEST_F(PtrArrayTest, ManagedArraysDeleteWhatTheyLose)
{
    int deaths = 0;
    {
        OvPtrArray<Tracked> array(true);
        array.add(new Tracked(1, &deaths));
        Tracked* kept = new Tracked(2, &deaths);
        array.add(kept);
        array.add(new Tracked(3, &deaths));
        array.remove(0);
        EXPECT_EQ(1, deaths);
        // Removing slot 0 moved the second item down, so it is now at 0. Taking it hands it back
        // alive, and the test has to delete it.
        EXPECT_EQ(kept, array.take(0));
        EXPECT_EQ(1, deaths);
        delete kept;
        EXPECT_EQ(2, deaths);
    }
    EXPECT_EQ(3, deaths); // the last one died with the array
    Tracked loose(4, &deaths);
    {
        OvPtrArray<Tracked> borrowed(false);
        borrowed.add(&loose);
        // The array does not own the item on the stack, so the count stays at 3; loose itself dies
        // only after the last check.
        borrowed.clear();
    }
    EXPECT_EQ(3, deaths);
}

TEST_F(PtrArrayTest, FindOnEmptyAndOutOfRangeStart)
{
    OvPtrArray<Tracked> array;
    EXPECT_EQ(-1, array.find(nullptr, 0));
    // On an empty array even a start of 7 is no error. With two items, as below, a start of 5 is
    // one.
    EXPECT_EQ(-1, array.find(nullptr, 7));
    EXPECT_FALSE(m_error->has_error());
    array.add(new Tracked(1));
    array.add(new Tracked(2));
    return_on_all();
    EXPECT_EQ(-1, array.find(array[0], 5));
    EXPECT_EQ(OvErrC_ArrayBounds, m_error->get_code());
    EXPECT_EQ(1, array.find(array[1], 0));
}

TEST_F(PtrArrayTest, SortIsStableAndChecksItsFunction)
{
    OvPtrArray<Tracked> array;
    const std::pair<int, char> input[] = {{2, 'b'}, {1, 'a'}, {2, 'B'}, {3, 'c'}};
    for (auto [v, tag] : input) {
        array.add(new Tracked(v));
        array[array.length() - 1]->tag = tag;
    }
    // An end of -1 stands for the last item, so the whole array is sorted.
    EXPECT_EQ(OvErrC_ok, array.sort(at_or_after, 0, -1));
    std::string order;
    for (int i = 0; i < array.length(); ++i)
        order += array[i]->tag;
    EXPECT_EQ("abBc", order);
    array.sort(0, -1);
    EXPECT_EQ('a', array[0]->tag);

    return_on_all();
    EXPECT_EQ(300023, array.sort(nullptr, 0, -1));
    EXPECT_EQ("Null function pointer", ov_err_get_details());
    OvPtrArray<Tracked> single;
    single.add(new Tracked(1));
    // One item needs no comparison, so the missing function is no error here, unlike with four
    // items.
    EXPECT_EQ(OvErrC_ok, single.sort(nullptr, 0, -1));
}

TEST_F(PtrArrayTest, ManagedFlagChangesOnlyWhenEmpty)
{
    return_on_all();
    OvPtrArray<Tracked> array(true);
    array.add(new Tracked(1));
    // The flag decides who deletes the items. Changing it while the array holds some would leave
    // owned items without an owner, so the call is refused and the flag stays.
    array.set_managed(false);
    EXPECT_EQ(OvErrC_ArrayFull, m_error->get_code());
    EXPECT_EQ("The array already contains values.", ov_err_get_details());
    EXPECT_TRUE(array.is_managed());
}

TEST_F(PtrArrayTest, AssignmentCopiesIntoManagedAndSharesIntoUnmanaged)
{
    Tracked a(1), b(2);
    OvPtrArray<Tracked> borrowed(false);
    borrowed.add(&a);
    borrowed.add(nullptr);
    borrowed.add(&b);
    OvPtrArray<Tracked> owned(true);
    // The target keeps its own flag: owned stays managed and gets copies, although its source only
    // borrows. Null slots stay null and keep their position.
    owned = borrowed;
    EXPECT_TRUE(owned.is_managed());
    EXPECT_NE(&a, owned[0]);
    EXPECT_EQ(1, owned[0]->value);
    EXPECT_EQ(nullptr, owned[1]);
    OvPtrArray<Tracked> view(false);
    // The view holds the very pointers of owned, so they are good only as long as owned keeps its
    // items.
    view = owned;
    EXPECT_EQ(owned[2], view[2]);
}

namespace {

// A base with a virtual copy, as the stored objects have, and a class derived from it.
struct Shape {
    virtual ~Shape() = default;
    virtual Shape* clone() const { return new Shape(*this); }
    virtual const char* name() const { return "shape"; }
};
struct Circle : Shape {
    explicit Circle(int r) : radius(r) {}
    Shape* clone() const override { return new Circle(*this); }
    const char* name() const override { return "circle"; }
    int radius;
};

} // namespace

TEST_F(PtrArrayTest, ManagedCopyKeepsEachItemsClass)
{
    OvPtrArray<Shape> source(true);
    source.add(new Circle(4));
    source.add(new Shape);
    source.add(nullptr);
    OvPtrArray<Shape> copy(true);
    // Copying through Shape's copy constructor would cut the circle down to a plain shape; the
    // virtual clone() keeps its class and radius.
    copy = source;
    ASSERT_EQ(3, copy.length());
    EXPECT_NE(source[0], copy[0]);
    EXPECT_STREQ("circle", copy[0]->name());
    ASSERT_NE(nullptr, dynamic_cast<Circle*>(copy[0]));
    EXPECT_EQ(4, dynamic_cast<Circle*>(copy[0])->radius);
    EXPECT_STREQ("shape", copy[1]->name());
    EXPECT_EQ(nullptr, copy[2]);
}

TEST_F(PtrArrayTest, IndexAddTakeRemoveByKey)
{
    int deaths = 0;
    OvPtrArrayIndex<Tracked> index(true);
    Tracked* a = new Tracked(1, &deaths);
    Tracked* b = new Tracked(2, &deaths);
    index.add(a, 5);
    // The second add under key 5 moves the key to b. The first item keeps its slot but can no
    // longer be found by key, as the checks after take() show.
    index.add(b, 5);
    EXPECT_EQ(2, index.length());
    EXPECT_EQ(b, index.find(5));
    EXPECT_EQ(b, index.take(5));
    EXPECT_EQ(1, index.length());
    EXPECT_EQ(a, index[0]);
    EXPECT_EQ(nullptr, index.find(5));
    delete b;
    index.add(new Tracked(3, &deaths), 7);
    index.remove(7);
    // One death is b, deleted by the test, and the other the item under 7, deleted by remove().
    // The first item lives on until clear().
    EXPECT_EQ(2, deaths);
    return_on_all();
    EXPECT_EQ(nullptr, index.take(42));
    EXPECT_EQ("Value not found.", ov_err_get_details());
    EXPECT_EQ(OvErrC_ArrayBounds, m_error->get_code());
    index.remove(42);
    EXPECT_EQ(1, index.length());
    index.clear();
    EXPECT_EQ(3, deaths);
    EXPECT_EQ(0, index.length());
    EXPECT_TRUE(index.index().empty());
}

TEST_F(PtrArrayTest, IndexCopyPointsKeysAtCopies)
{
    OvPtrArrayIndex<Tracked, std::string> source(true);
    source.add(new Tracked(1), "one");
    source.add(new Tracked(2), "two");
    OvPtrArrayIndex<Tracked, std::string> copy(true);
    copy = source;
    ASSERT_NE(nullptr, copy.find("two"));
    EXPECT_NE(source.find("two"), copy.find("two"));
    EXPECT_EQ(copy[1], copy.find("two"));
}

TEST_F(PtrArrayTest, IndexCopyMapsSharedAndDuplicatedItemsByPosition)
{
    OvPtrArrayIndex<Tracked> source(false);
    Tracked a(1), b(2);
    source.add(&a, 10);
    source.add(&b, 20);
    // Adding through the base class fills a slot without giving it a key.
    source.OvPtrArray<Tracked>::add(&a); // a second slot with the same item
    source.add(&b, 30);                  // a third slot; keys 20 and 30 now differ in position
    OvPtrArrayIndex<Tracked> owned(true);
    // Each key goes to the copy in the first slot that held its item: a stood in slots 0 and 2, so
    // key 10 finds copy 0, and b stood in 1 and 3, so keys 20 and 30 both find copy 1.
    owned = source;
    ASSERT_EQ(4, owned.length());
    EXPECT_EQ(owned[0], owned.find(10));
    EXPECT_EQ(1, owned.find(10)->value);
    EXPECT_EQ(owned[1], owned.find(20));
    EXPECT_EQ(owned[1], owned.find(30));
    EXPECT_NE(&b, owned.find(30));
}

TEST_F(PtrArrayTest, IndexCopyOfForeignPointerIsCorruptMap)
{
    Tracked own(1), foreign(2);
    OvPtrArrayIndex<Tracked> source(false);
    source.add(&own, 1);
    source.add(&foreign, 2);
    // Taking through the base class empties the slot but leaves key 2 in the map, so the copy
    // finds no position for that item.
    source.OvPtrArray<Tracked>::take(1); // the map still names it
    OvPtrArrayIndex<Tracked> copy(false);
    try {
        copy = source;
        FAIL();
    } catch (OvErrDetails& e) {
        EXPECT_EQ(OvErrC_MapCorrupt, e.get_code());
        EXPECT_EQ("Corrupt map.", e.get_details(OvErrAspect_Details));
    }
    // The failed copy is left in a usable state: key 1 is there, and the key without a slot is
    // not.
    EXPECT_EQ(&own, copy.find(1));
    EXPECT_EQ(nullptr, copy.find(2));
}

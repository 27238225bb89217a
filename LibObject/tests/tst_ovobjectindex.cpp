/*
 * Checks the class index, which maps class names to numeric ids and create functions, and the way
 * objects find their own class through it. The first tests fill a local OvObjectIndex by hand, so
 * their ids start at 0 and do not depend on what else is registered. The later ones go through
 * OvObject and the Tst classes, which share the index behind OvObjectIndex::instance(), so they
 * compare ids and counts with each other instead of expecting fixed numbers.
 */
#include "ovobjectindex.h"
#include "ovobjectindexentry.h"
#include "ovtesterror.h"
#include "ovtestobjects.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace Orvalin;

namespace {

class ClassRegistryTest : public OvErrorFixture
{
};

int make_nothing(OvObject**, const OvObject*)
{
    return OvErrC_ok;
}
// Does the same as make_nothing but is a separate function, so a test can tell by address which
// registration the index kept.
int make_nothing_either(OvObject**, const OvObject*)
{
    return OvErrC_ok;
}

// The text a print function writes into a C stream.
template <class Print> std::string printed(Print print)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    print(file);
    // open_memstream brings buffer and size up to date only on a flush or close, so the stream is
    // closed before they are read. The buffer then belongs to the caller, hence the free().
    fclose(file);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

} // namespace

TEST_F(ClassRegistryTest, HandsOutIdsInOrderOfFirstRegistration)
{
    OvObjectIndex index;
    // Starts at a value no check expects, so the 0 below must have been written by register_class.
    int id = -5;
    EXPECT_EQ(0, index.register_class("Alpha", &make_nothing, &id));
    EXPECT_EQ(0, id);
    EXPECT_EQ(1, index.register_class("Beta", &make_nothing, &id));
    EXPECT_EQ(1, id);
    // Registering a known name again answers its old id, keeps the first create function and uses
    // up no id: the count stays 2.
    EXPECT_EQ(0, index.register_class("Alpha", &make_nothing_either, &id));
    EXPECT_EQ(0, id);
    EXPECT_EQ(&make_nothing, index.find_by_name("Alpha")->get_create_function());
    EXPECT_EQ(2, index.get_count());
    EXPECT_EQ("Beta", index.find_by_id(1)->get_name());
}

TEST_F(ClassRegistryTest, LookupsAreExactAndBounded)
{
    return_on_all();
    OvObjectIndex index;
    index.register_class("Alpha", &make_nothing, nullptr);
    index.register_class("Beta", nullptr, nullptr);
    EXPECT_EQ(nullptr, index.find_by_id(-1));
    EXPECT_EQ(nullptr, index.find_by_name("alpha"));
    EXPECT_EQ(nullptr, index.find_by_name("Alpha "));
    EXPECT_EQ(0, m_error->get_error_count());
    // With two classes the ids are 0 and 1, so 2 is the first one past the end. It raises an
    // error, while -1 and unknown names quietly give null.
    EXPECT_EQ(nullptr, index.find_by_id(2));
    EXPECT_EQ(OvErrC_ArrayBounds, m_error->get_code());
    EXPECT_EQ("Element 2 out of bounds (2 items)", ov_err_get_details());
}

TEST_F(ClassRegistryTest, PrintListsEveryEntry)
{
    OvObjectIndex index;
    index.register_class("Alpha", &make_nothing, nullptr);
    EXPECT_EQ("    OvObjectIndex Object:\n"
              "        OvObjectIndexEntry Object:\n"
              "         ID   = 0\n"
              "         Name = Alpha\n",
              printed([&](FILE* f) { index.print(f, 1); }));
    const OvObjectIndexEntry entry(3, "Gamma", &make_nothing);
    EXPECT_TRUE(entry == OvObjectIndexEntry(entry));
    // Equality includes the create function: id and name match here, yet the entries differ.
    EXPECT_FALSE(entry == OvObjectIndexEntry(3, "Gamma", nullptr));
    EXPECT_EQ(-1, OvObjectIndexEntry().get_id());
}

TEST_F(ClassRegistryTest, StartUpAndConstructorsShareOneEntry)
{
    OvObjectIndex* index = OvObjectIndex::instance();
    const int itemId = OvObject::class_id_of(TstItem::kName);
    const int derivedId = OvObject::class_id_of(TstDerived::kName);
    ASSERT_GE(itemId, 0);
    ASSERT_GE(derivedId, 0);
    // Counted before this test constructs any object, so a constructor that added a second entry
    // would change the number.
    const int count = index->get_count();
    TstItem item;
    TstDerived derived;
    EXPECT_EQ(count, index->get_count());
    EXPECT_EQ(itemId, item.get_class_id());
    // Each constructor level registers; the finished object has its most-derived class.
    EXPECT_EQ(derivedId, derived.get_class_id());
    EXPECT_EQ("TstDerived", derived.class_name());
    EXPECT_EQ(derivedId, TstDerived(derived).get_class_id());
}

TEST_F(ClassRegistryTest, UnknownNamesAnswerMinusOneWithoutAnError)
{
    EXPECT_EQ(-1, OvObject::class_id_of("NoSuchClass"));
    EXPECT_EQ(-1, OvObject::class_id_of("tstitem"));
    EXPECT_EQ(0, m_error->get_error_count());
}

TEST_F(ClassRegistryTest, CreateFunctionMakesNewObjectsAndCopies)
{
    return_on_all();
    OvObject* made = nullptr;
    ASSERT_EQ(OvErrC_ok, TstItem::create(&made, nullptr));
    std::unique_ptr<OvObject> fresh(made);
    ASSERT_NE(nullptr, dynamic_cast<TstItem*>(fresh.get()));

    TstItem source;
    source.m_name = "copied";
    // made can be reused because fresh already owns the first object.
    ASSERT_EQ(OvErrC_ok, TstItem::create(&made, &source));
    std::unique_ptr<OvObject> copy(made);
    EXPECT_EQ("copied", dynamic_cast<TstItem&>(*copy).m_name);

    TstOther other;
    // Points at a real object beforehand to show that a failed create leaves the caller's pointer
    // alone.
    OvObject* untouched = &other;
    EXPECT_EQ(300000 + OvErrC_DynamicCast, TstItem::create(&untouched, &other));
    EXPECT_EQ("Dynamic cast to TstItem failed.", ov_err_get_details());
    EXPECT_EQ(&other, untouched);
}

TEST_F(ClassRegistryTest, IndexEntryLookupNeedsARegisteredObject)
{
    return_on_all();
    OvObjectIndexEntry* entry = nullptr;
    TstUnregistered loose;
    EXPECT_EQ(300000 + OvErrC_ObjectNotRegistered, loose.find_index_entry(TstItem::kName, entry));
    EXPECT_EQ("Object has invalid id -1", ov_err_get_details());
    EXPECT_EQ("", loose.class_name());

    TstItem item;
    EXPECT_EQ(OvErrC_ok, item.find_index_entry(TstOther::kName, entry));
    EXPECT_EQ("TstOther", entry->get_name());
    EXPECT_EQ(300000 + OvErrC_ObjectNotRegistered, item.find_index_entry("Nope", entry));
    EXPECT_EQ("Object Nope not in class index", ov_err_get_details());
    // Unlike create, a failed lookup clears its result: entry pointed at TstOther's entry until
    // this call.
    EXPECT_EQ(nullptr, entry);
}

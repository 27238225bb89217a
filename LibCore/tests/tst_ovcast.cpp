#include "ovcast.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Orvalin;

namespace {

struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {
};
struct FurtherDerived : Derived {
};
struct Sibling : Base {
};
// The base stands behind another part, so that a cast must move the pointer.
struct Mixin {
    virtual ~Mixin() = default;
    int m_padding = 0;
};
struct Behind : Mixin, Base {
};

} // namespace

TEST(Cast, AnswersAsDynamicCastForTheExactClassItsDerivedOnesAndOthers)
{
    std::vector<std::unique_ptr<Base>> objects;
    objects.push_back(std::make_unique<Base>());
    objects.push_back(std::make_unique<Derived>());
    objects.push_back(std::make_unique<FurtherDerived>());
    objects.push_back(std::make_unique<Sibling>());
    objects.push_back(std::make_unique<Behind>());
    for (const auto& object : objects) {
        Base* base = object.get();
        EXPECT_EQ(dynamic_cast<Derived*>(base), ov_cast<Derived>(base));
        EXPECT_EQ(dynamic_cast<FurtherDerived*>(base), ov_cast<FurtherDerived>(base));
        EXPECT_EQ(dynamic_cast<Sibling*>(base), ov_cast<Sibling>(base));
        EXPECT_EQ(dynamic_cast<Behind*>(base), ov_cast<Behind>(base));
        const Base* constant = base;
        EXPECT_EQ(dynamic_cast<const Derived*>(constant), ov_cast<const Derived>(constant));
    }
    Base* none = nullptr;
    EXPECT_EQ(nullptr, ov_cast<Derived>(none));
    // The exact class found by its type alone still lands on the whole object.
    Behind behind;
    Base* asBase = &behind;
    EXPECT_EQ(&behind, ov_cast<Behind>(asBase));
    EXPECT_NE(static_cast<void*>(asBase), static_cast<void*>(&behind));
}

// Objects of several classes in turn, each class after another, give dynamic_cast's answer: the
// step kept for one class never serves another.
TEST(Cast, ByClassAnswersAsDynamicCastWhateverClassCameBefore)
{
    std::vector<std::unique_ptr<Base>> objects;
    for (int round = 0; round < 2; ++round) {
        objects.push_back(std::make_unique<Behind>());
        objects.push_back(std::make_unique<Behind>());
        objects.push_back(std::make_unique<Derived>());
        objects.push_back(std::make_unique<Sibling>());
        objects.push_back(std::make_unique<FurtherDerived>());
        objects.push_back(std::make_unique<Base>());
        objects.push_back(nullptr);
        objects.push_back(std::make_unique<Behind>());
    }
    OvCastByClass<Derived, Base> toDerived;
    OvCastByClass<Mixin, Base> toMixin;
    OvCastByClass<Behind, Base> toBehind;
    for (size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        Base* base = objects[i].get();
        EXPECT_EQ(dynamic_cast<Derived*>(base), toDerived(base));
        EXPECT_EQ(dynamic_cast<Mixin*>(base), toMixin(base));
        EXPECT_EQ(dynamic_cast<Behind*>(base), toBehind(base));
    }
}

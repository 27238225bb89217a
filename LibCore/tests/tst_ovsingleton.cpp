/*
 * Takes one singleton through creation, a refused second instance, an unowned instance,
 * replacement and release, and counts destructions to see which objects the holder deleted.
 */
#include "ovsingleton.h"

#include <gtest/gtest.h>

using namespace Orvalin;

namespace {
struct Counted : OvSingleton<Counted> {
    Counted() { ++made; }
    ~Counted() override { ++destroyed; }
    static inline int made = 0;
    static inline int destroyed = 0;
};
} // namespace

TEST(Singleton, CreatesOnFirstUseAndDeletesOnlyWhatItOwns)
{
    Counted* first = Counted::instance();
    EXPECT_EQ(first, Counted::instance());
    EXPECT_EQ(1, Counted::made);

    // Its destructor runs only when the test ends, so it adds nothing to destroyed in the checks
    // below.
    Counted mine;
    Counted::set_instance(&mine, false); // an instance exists: nothing changes
    EXPECT_EQ(first, Counted::instance());

    Counted::delete_instance();
    EXPECT_EQ(1, Counted::destroyed);
    Counted::set_instance(&mine, false);
    EXPECT_EQ(&mine, Counted::instance());
    Counted::delete_instance(); // unowned: only the pointer goes
    EXPECT_EQ(1, Counted::destroyed);
    Counted* fresh = Counted::instance();
    EXPECT_NE(&mine, fresh);
    // Deletes the owned fresh object, the second destruction; the new one becomes the third.
    Counted::replace_instance(new Counted);
    EXPECT_EQ(2, Counted::destroyed);
    Counted::delete_instance();
    Counted::delete_instance(); // releasing twice does nothing
    EXPECT_EQ(3, Counted::destroyed);
}

#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace Orvalin {

// The body of every test main around its application object App, constructed as
// App(int& argc, char** argv): the offscreen platform unless the caller chose one, "C" numbers
// and times, then every test.
template <class App> int ov_test_main(int argc, char** argv)
{
    // Test discovery runs the program during the build, where no display may exist.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    App app(argc, argv);
    setlocale(LC_NUMERIC, "C");
    setlocale(LC_TIME, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace Orvalin

/*
 * Checks how the home directory follows HOME and how the data directory follows the organization
 * and application names, each test working inside an OvTestHome of its own.
 */
#include "ovdirs.h"
#include "ovtestenv.h"

#include <gtest/gtest.h>

using namespace Orvalin;

TEST(Dirs, HomeIsDotWhenUnsetOrEmpty)
{
    OvTestHome home;
    EXPECT_EQ(home.path("home"), ov_get_home_dir());
    {
        OvTestEnv empty("HOME", "");
        EXPECT_EQ(".", ov_get_home_dir());
    }
    OvTestEnv unset("HOME", nullptr);
    EXPECT_EQ(".", ov_get_home_dir());
}

TEST(Dirs, DataAndDocumentsEndWithoutSeparator)
{
    OvTestHome home;
    QCoreApplication::setOrganizationName("Example Works");
    QCoreApplication::setApplicationName("Sample");
    EXPECT_EQ(home.path("data") + "/Example Works/Sample", ov_get_data_dir());
    EXPECT_EQ(home.path("home") + "/Documents", ov_get_documents_dir());
}

TEST(Dirs, DataDirectoryFollowsTheNamesOnEveryCall)
{
    OvTestHome home;
    QCoreApplication::setOrganizationName("Example Works");
    QCoreApplication::setApplicationName("First");
    // The first result is kept before the name changes, so a path remembered from the first call
    // would show up as a wrong second one.
    const std::string first = ov_get_data_dir();
    QCoreApplication::setApplicationName("Second");
    EXPECT_EQ(home.path("data") + "/Example Works/First", first);
    EXPECT_EQ(home.path("data") + "/Example Works/Second", ov_get_data_dir());
}

/*
 * Checks that a file entry keeps the path, size and times of a file on disk, that a missing file
 * has size 0 and no time, and that a copy equals its source until it is reset.
 */
#include "ovfile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <string>
#include <utime.h>

using namespace Orvalin;

TEST(FileEntry, KeepsNormalisedPathTimesAndSize)
{
    QTemporaryDir temp;
    const std::string root = temp.path().toStdString();
    const std::string big(70000, 'x');
    std::ofstream(root + "/f.txt") << big;
    constexpr time_t kModified = 1000000000; // 2001-09-09, a fixed time for the entry
    const struct utimbuf times = {kModified, kModified};
    ASSERT_EQ(0, ::utime((root + "/f.txt").c_str(), &times));
    // The two backslashes must come back as one slash, so the entry both turns separators round
    // and folds repeated ones.
    const OvFile file(root + "\\\\f.txt");
    EXPECT_EQ(root + "/f.txt", file.get_path_name());
    EXPECT_EQ(70000, file.get_size());
    EXPECT_EQ(static_cast<uint32_t>(kModified), file.get_modified());
    EXPECT_NE(OvFile::kNoTime, file.get_created());
    EXPECT_FALSE(file.is_directory());

    const OvFile missing(root + "/none");
    EXPECT_EQ(0, missing.get_size());
    EXPECT_EQ(OvFile::kNoTime, missing.get_modified());
    OvFile copy(file);
    EXPECT_TRUE(copy == file);
    copy.reset();
    EXPECT_EQ("", copy.get_path_name());
    EXPECT_EQ(0u, copy.get_modified());
}

/*
 * Checks a window that shows a stretch of a file as text and moves forward through it. take()
 * drops bytes from the front and refills the room, while read_more() and read_rest() keep the
 * front and extend the stretch. The fixture writes one file into a temporary directory, and the
 * tests compare text and offset with the content they wrote.
 */
#include "ovfilewindow.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace Orvalin;

namespace {

class FileWindow : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    std::string write(const std::string& content) const
    {
        const std::string path = m_dir.path().toStdString() + "/file";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        return path;
    }

    // Bytes that tell every place in the file from the others nearby.
    static std::string numbered(size_t size)
    {
        std::string text;
        for (size_t i = 0; text.size() < size; ++i)
            text += std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
        text.resize(size);
        return text;
    }

    QTemporaryDir m_dir;
};

TEST_F(FileWindow, PartsTakenInTurnAreTheFileInOrderAtTheirOffsets)
{
    const std::string content = numbered(1000);
    struct Case {
        size_t room;
        size_t part;
    };
    // Room 64 with part 50 carries 14 bytes over before each refill, 64 of 64 empties the window,
    // 1 of 1 goes byte by byte, and room 4096 holds all 1000 bytes at once.
    for (const Case& c : {Case{64, 50}, Case{64, 64}, Case{1, 1}, Case{4096, 100}}) {
        SCOPED_TRACE("room " + std::to_string(c.room) + ", part " + std::to_string(c.part));
        OvFileWindow file(write(content), c.room);
        ASSERT_TRUE(file.is_open());
        EXPECT_EQ(static_cast<std::int64_t>(content.size()), file.file_size());
        std::string read;
        while (!file.text().empty()) {
            ASSERT_EQ(static_cast<std::int64_t>(read.size()), file.offset());
            ASSERT_LE(file.text().size(), c.room);
            // Short of the end, the room is full.
            if (!file.at_end()) {
                ASSERT_EQ(c.room, file.text().size());
            }
            // The last window may be shorter than the part: with 64 of 64, fifteen full parts make
            // 960 bytes and 40 are left.
            const size_t part = std::min(c.part, file.text().size());
            read += file.text().substr(0, part);
            ASSERT_TRUE(file.take(part));
        }
        EXPECT_TRUE(file.at_end());
        EXPECT_EQ(content, read);
    }
}

TEST_F(FileWindow, APartLongerThanTheRoomIsReadOnInGrowingRoom)
{
    const std::string content = numbered(10000);
    OvFileWindow file(write(content), 100);
    ASSERT_TRUE(file.take(30));
    EXPECT_EQ(content.substr(30, 100), file.text());
    ASSERT_TRUE(file.read_more());
    EXPECT_EQ(content.substr(30, 200), file.text());
    // The room doubles with each call, 100, 200, then 400 bytes, while the front stays at offset
    // 30.
    ASSERT_TRUE(file.read_more());
    EXPECT_EQ(content.substr(30, 400), file.text());
    EXPECT_FALSE(file.at_end());
    ASSERT_TRUE(file.read_rest());
    EXPECT_TRUE(file.at_end());
    EXPECT_EQ(content.substr(30), file.text());
    EXPECT_EQ(30, file.offset());
    // Asks for 10000 bytes where 9970 remain; the offset stops at the file's end, not at 10030.
    ASSERT_TRUE(file.take(content.size()));
    EXPECT_TRUE(file.text().empty());
    EXPECT_EQ(static_cast<std::int64_t>(content.size()), file.offset());
}

TEST_F(FileWindow, EmptyFileIsReadToItsEndAndAMissingOneIsNotOpen)
{
    OvFileWindow empty(write(std::string()));
    EXPECT_TRUE(empty.is_open());
    EXPECT_TRUE(empty.at_end());
    EXPECT_TRUE(empty.text().empty());

    OvFileWindow missing(m_dir.path().toStdString() + "/missing");
    EXPECT_FALSE(missing.is_open());
    EXPECT_TRUE(missing.text().empty());
    EXPECT_FALSE(missing.read_rest());
}

} // namespace

#include "ovdatabase_p.h"
#include "ovdbpartreader.h"
#include "ovfilewindow.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

// A block as the database writes one, of some lines.
std::string block(int lines)
{
    std::string text = "@O:\n{Account\n";
    for (int i = 0; i < lines; ++i)
        text += "!Line" + std::to_string(i) + "!value " + std::to_string(i) + "\n";
    return text + "}\n";
}

struct Part {
    std::string text;
    std::int64_t offset;
};

struct Reading {
    std::vector<Part> parts;
    bool failed = false;
};

Reading read_parts(const std::string& path, size_t room, bool onThread)
{
    OvFileWindow file(path, room);
    OvDBPartReader reader(file, onThread);
    Reading reading;
    std::string_view text;
    std::int64_t offset = 0;
    while (reader.next(text, offset))
        reading.parts.push_back({std::string(text), offset});
    reading.failed = reader.failed();
    return reading;
}

class PartReader : public testing::Test
{
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = m_dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    QTemporaryDir m_dir;
};

} // namespace

// Whatever the room and whether a thread reads ahead, the parts are the file's text in order, each
// of whole entries, and a block longer than the room is one part of its own.
TEST_F(PartReader, PartsAreTheFileInWholeEntries)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += block(i % 7 == 0 ? 40 : i % 3);
    const std::string path = write("plain.ovf", text);
    for (const size_t room : {size_t{64}, size_t{300}, size_t{4096}, OvFileWindow::kRoom}) {
        const Reading once = read_parts(path, room, false);
        for (const bool onThread : {false, true}) {
            SCOPED_TRACE(testing::Message() << "room " << room << ", thread " << onThread);
            const Reading reading = onThread ? read_parts(path, room, true) : once;
            EXPECT_FALSE(reading.failed);
            std::string joined;
            for (const Part& part : reading.parts) {
                EXPECT_EQ(static_cast<std::int64_t>(joined.size()), part.offset);
                bool cut = true;
                EXPECT_EQ(part.text.size(), ov_db_whole_entries_end(part.text, cut));
                EXPECT_TRUE(cut);
                joined += part.text;
            }
            EXPECT_EQ(text, joined);
            ASSERT_EQ(once.parts.size(), reading.parts.size());
            for (size_t i = 0; i < once.parts.size(); ++i)
                EXPECT_EQ(once.parts[i].text, reading.parts[i].text) << i;
        }
    }
}

// From an entry the database would not write (lines that end in a CR alone), the rest of the
// file is one part, for the entry reader to take whole.
TEST_F(PartReader, RestFromAnEntryOfAnotherShapeIsOnePart)
{
    const std::string before = block(2) + block(3);
    const std::string rest = "@O:\r{Account\r}\r" + block(1) + block(2);
    const std::string path = write("crlf.ovf", before + rest);
    for (const bool onThread : {false, true}) {
        SCOPED_TRACE(onThread);
        const Reading reading = read_parts(path, 48, onThread);
        EXPECT_FALSE(reading.failed);
        ASSERT_FALSE(reading.parts.empty());
        const Part& last = reading.parts.back();
        EXPECT_EQ(static_cast<std::int64_t>((before + rest).size() - last.text.size()),
                  last.offset);
        EXPECT_NE(std::string::npos, last.text.find(rest));
        std::string joined;
        for (const Part& part : reading.parts)
            joined += part.text;
        EXPECT_EQ(before + rest, joined);
    }
}

// A file that cannot be read gives no part and says the read failed.
TEST_F(PartReader, UnreadableFileGivesNoPartAndFails)
{
    for (const bool onThread : {false, true}) {
        SCOPED_TRACE(onThread);
        const Reading reading = read_parts(m_dir.path().toStdString(), 64, onThread);
        EXPECT_TRUE(reading.parts.empty());
        EXPECT_TRUE(reading.failed);
    }
}

// The reader may end before its parts are all taken: its thread stops where it stands.
TEST_F(PartReader, ReaderLeftEarlyStopsItsThread)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += block(3);
    const std::string path = write("early.ovf", text);
    OvFileWindow file(path, 64);
    {
        OvDBPartReader reader(file, true);
        std::string_view part;
        std::int64_t offset = 0;
        ASSERT_TRUE(reader.next(part, offset));
        EXPECT_EQ(0, offset);
        EXPECT_EQ(block(3), std::string(part));
    }
}

} // namespace Orvalin

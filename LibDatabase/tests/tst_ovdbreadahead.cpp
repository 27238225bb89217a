#include "ovdbreadahead.h"
#include "ovobject.h"
#include "ovserialisationentry.h"
#include "ovsrlvalue.h"
#include "ovstored.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace Orvalin {
namespace {

// A record whose known form is "{AheadRecord", "!n!<number>", "}".
class AheadRecord : public OvStored<AheadRecord, OvObject>
{
public:
    static constexpr const char* kName = "AheadRecord";
    auto stored_members() const { return std::tie(m_n); }
    int m_n = -1;
};

struct AheadValues {
    int m_n = -1;
};

class AheadForm : public OvKnownForm
{
public:
    bool read(OvSrlText& in, Room& room) const override
    {
        OvSrlKnownLines lines(in);
        std::string_view text;
        auto* values = new (room.m_bytes) AheadValues();
        return lines.value({}, "n", text) && ov_srl_parse_known(text, values->m_n) &&
               lines.ends_block();
    }
    OvObject* make(const Room& room) const override
    {
        auto made = std::make_unique<AheadRecord>();
        made->m_n = std::launder(reinterpret_cast<const AheadValues*>(room.m_bytes))->m_n;
        return made.release();
    }
};

const AheadForm kAheadForm;

// One top-level block of a part, and the record it holds when it is of the known form.
struct Block {
    std::string m_text;
    int m_n = -1; // -1: not of the known form, read by the reading
};

// The records' numbers differ from one first to the next.
std::vector<Block> blocks_of_every_kind(int count, int first = 0)
{
    std::vector<Block> blocks;
    for (int i = 0; i < count; ++i) {
        switch (i % 6) {
        case 1: // a class without a known form
            blocks.push_back({"@O:\n{OtherRecord\n!n!5\n}\n", -1});
            break;
        case 3: // a CR in its entry line: the reading cleans it
            blocks.push_back({"@O:\r\n{AheadRecord\n!n!" + std::to_string(i) + "\n}\n", -1});
            break;
        case 4: // a block of the known form nested in one that is not
            blocks.push_back({"@O:\n{OtherRecord\n@O:inner\n{AheadRecord\n!n!777\n}\n}\n", -1});
            break;
        default:
            blocks.push_back({"@O:\n{AheadRecord\n!n!" + std::to_string(first + i * 1000) + "\n}\n",
                              first + i * 1000});
        }
    }
    return blocks;
}

class DBReadAhead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OvObject::register_known_form_creator(AheadRecord::kName, &AheadRecord::create, kAheadForm);
    }

    // Takes every block of the part in order: what is taken is each block's record, entry and
    // length, and only a block of the known form gives one. Answers how many were taken.
    static int take_all(OvDBReadAhead& ahead, const std::vector<Block>& blocks, bool aheadFirst)
    {
        std::string text;
        for (const Block& block : blocks)
            text += block.m_text;
        OvDBReadAhead::Part part(ahead, text, aheadFirst);
        int taken = 0;
        size_t at = 0;
        for (const Block& block : blocks) {
            SCOPED_TRACE(at);
            OvSrlEntryView entry;
            size_t length = 0;
            const std::unique_ptr<OvObject> object(part.take(at, entry, length));
            if (object) {
                const auto* record = dynamic_cast<const AheadRecord*>(object.get());
                EXPECT_NE(-1, block.m_n) << block.m_text;
                EXPECT_TRUE(record && record->m_n == block.m_n) << block.m_text;
                EXPECT_EQ(block.m_text.size(), length);
                EXPECT_EQ(OvSrlEntry_Object, entry.m_type);
                EXPECT_EQ("O:", entry.m_tag);
                EXPECT_EQ(std::string_view(block.m_text).substr(4), entry.m_value);
                ++taken;
            }
            at += block.m_text.size();
        }
        return taken;
    }

    static int known_count(const std::vector<Block>& blocks)
    {
        int count = 0;
        for (const Block& block : blocks)
            count += block.m_n != -1 ? 1 : 0;
        return count;
    }

    static bool has_second_core() { return std::thread::hardware_concurrency() >= 2; }
};

// Slices smaller than a block, about a block and many blocks long; the thread reading the whole
// part first, or meeting the reading wherever their speeds have them meet.
TEST_F(DBReadAhead, EveryBlockGivesItsOwnRecordOrNoneWhateverTheSlices)
{
    const std::vector<Block> blocks = blocks_of_every_kind(600);
    for (const size_t slice : {size_t(7), size_t(40), size_t(1000), OvDBReadAhead::kSlice}) {
        for (const bool aheadFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(slice) + (aheadFirst ? " ahead first" : " meeting"));
            OvDBReadAhead ahead("O:", slice);
            const int taken = take_all(ahead, blocks, aheadFirst);
            // A part of one slice is read by the reading alone.
            const bool oneSlice = slice == OvDBReadAhead::kSlice;
            if (aheadFirst && has_second_core() && !oneSlice)
                EXPECT_EQ(known_count(blocks), taken);
            if (oneSlice)
                EXPECT_EQ(0, taken);
        }
    }
}

// One reader reads part after part, longer and shorter ones, into the room it keeps.
TEST_F(DBReadAhead, PartsOfEveryLengthFollowEachOther)
{
    OvDBReadAhead ahead("O:", 64);
    for (const int count : {300, 12, 1, 0, 900, 40}) {
        SCOPED_TRACE(count);
        const std::vector<Block> blocks = blocks_of_every_kind(count, count);
        const int taken = take_all(ahead, blocks, true);
        if (has_second_core() && count > 2)
            EXPECT_EQ(known_count(blocks), taken);
    }
}

// A part that ends after its first blocks, as a reading that fails does, stops the thread and
// leaves nothing behind; the next part is read as any other.
TEST_F(DBReadAhead, PartEndedEarlyStopsTheThread)
{
    const std::vector<Block> blocks = blocks_of_every_kind(2000);
    std::string text;
    for (const Block& block : blocks)
        text += block.m_text;
    OvDBReadAhead ahead("O:", 128);
    {
        OvDBReadAhead::Part part(ahead, text);
        OvSrlEntryView entry;
        size_t length = 0;
        delete part.take(0, entry, length);
    }
    const std::vector<Block> next = blocks_of_every_kind(50, 1);
    const int taken = take_all(ahead, next, true);
    if (has_second_core())
        EXPECT_EQ(known_count(next), taken);
}

// Blocks of another tag, and texts that are no blocks at all, give nothing.
TEST_F(DBReadAhead, OnlyBlocksOfTheTagAreReadAhead)
{
    std::vector<Block> blocks;
    for (int i = 0; i < 200; ++i)
        blocks.push_back(i % 2 ? Block{"@X:\n{AheadRecord\n!n!1\n}\n", -1}
                               : Block{"!Version!0\nplain line\n", -1});
    OvDBReadAhead ahead("O:", 32);
    EXPECT_EQ(0, take_all(ahead, blocks, true));
}

} // namespace
} // namespace Orvalin

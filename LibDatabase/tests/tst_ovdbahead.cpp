#include "ovdbreadahead.h"
#include "ovdbwriteahead.h"
#include "overrfunctions.h"
#include "ovobject.h"
#include "ovserialisationentry.h"
#include "ovsrlvalue.h"
#include "ovstored.h"
#include "ovstringstream.h"
#include "ovtesterror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <streambuf>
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
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
    {
        OvSrlValue<int> n(m_n);
        return serialise_value(in, out, prefix, "n", n);
    }
    int m_n = -1;
};

// A record of a class without a known form.
class PlainRecord : public OvStored<PlainRecord, OvObject>
{
public:
    static constexpr const char* kName = "PlainRecord";
    auto stored_members() const { return std::tie(m_text); }
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
    {
        return serialise_string(in, out, prefix, "t", m_text);
    }
    std::string m_text = "plain";
};

// How a FaultRecord's writing fails, and where.
enum class Fault { kNone, kRaise, kThrow, kOutOfMemory };
Fault g_fault = Fault::kNone;
bool g_faultEverywhere = false;      // else only off the test's own thread, on a worker
std::thread::id g_testThread;        // the test's own thread
constexpr size_t kFaultyObject = 41; // the one object whose writing fails

// A record of the known form whose writing fails as the test says, as a text stream that cannot
// grow does ("Write operation failed."), or throws.
class FaultRecord : public OvStored<FaultRecord, OvObject>
{
public:
    static constexpr const char* kName = "FaultRecord";
    auto stored_members() const { return std::tie(m_n); }
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
    {
        const bool faulty = out && m_n == static_cast<int>(kFaultyObject) &&
                            (g_faultEverywhere || std::this_thread::get_id() != g_testThread);
        if (faulty && g_fault == Fault::kRaise)
            return ov_err_error(OvErrC_FileWrite, OV_HERE, "Write operation failed.");
        if (faulty && g_fault == Fault::kThrow)
            throw std::runtime_error("a fault");
        if (faulty && g_fault == Fault::kOutOfMemory)
            throw std::bad_alloc();
        OvSrlValue<int> n(m_n);
        return serialise_value(in, out, prefix, "n", n);
    }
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

// None, one, and as many as the machine may run, whatever its cores.
const unsigned kThreadCounts[] = {0, 1, kDBReadAheadMaxThreads};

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

class DBAhead : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        OvObject::register_known_form_creator(AheadRecord::kName, &AheadRecord::create, kAheadForm);
        OvObject::register_known_form_creator(FaultRecord::kName, &FaultRecord::create, kAheadForm);
        g_testThread = std::this_thread::get_id();
    }
    void TearDown() override
    {
        g_fault = Fault::kNone;
        g_faultEverywhere = false;
        OvErrorFixture::TearDown();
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
};

// Slices smaller than a block, about a block and many blocks long; no thread, one or several,
// reading the whole part first or meeting the reading wherever their speeds have them meet.
TEST_F(DBAhead, EveryBlockGivesItsOwnRecordOrNoneWhateverTheSlices)
{
    const std::vector<Block> blocks = blocks_of_every_kind(600);
    for (const unsigned threads : kThreadCounts) {
        for (const size_t slice : {size_t(7), size_t(40), size_t(1000), OvDBReadAhead::kSlice}) {
            for (const bool aheadFirst : {true, false}) {
                SCOPED_TRACE(std::to_string(threads) + " threads, slices of " +
                             std::to_string(slice) + (aheadFirst ? ", ahead first" : ", meeting"));
                OvDBReadAhead ahead("O:", slice, threads);
                const int taken = take_all(ahead, blocks, aheadFirst);
                // A part of one slice is read by the reading alone.
                const bool alone = slice == OvDBReadAhead::kSlice || threads == 0;
                if (alone) {
                    EXPECT_EQ(0, taken);
                } else if (aheadFirst) {
                    EXPECT_EQ(known_count(blocks), taken);
                }
            }
        }
    }
}

// With a match, a block the threads matched gives the id the match found and no record; every
// other block gives what it gives without one, and a reading that asks for no id gets the record
// of a matched block too.
TEST_F(DBAhead, MatchedBlocksGiveTheirIdInPlaceOfTheirRecord)
{
    const std::vector<Block> blocks = blocks_of_every_kind(600);
    std::string text;
    for (const Block& block : blocks)
        text += block.m_text;
    const auto matched = [](int n) { return n % 3000 == 0; };
    const OvDBReadAhead::Match match = [&matched](const OvKnownForm& form,
                                                  const OvKnownForm::Room& room) {
        const int n = std::launder(reinterpret_cast<const AheadValues*>(room.m_bytes))->m_n;
        return &form == &kAheadForm && matched(n) ? n : OvDBObject::kNoId;
    };
    for (const unsigned threads : kThreadCounts) {
        for (const bool askId : {true, false}) {
            SCOPED_TRACE(std::to_string(threads) + (askId ? " threads, ids asked" : " threads"));
            OvDBReadAhead ahead("O:", 1000, threads, match);
            OvDBReadAhead::Part part(ahead, text, true);
            size_t at = 0;
            int ids = 0;
            for (const Block& block : blocks) {
                OvSrlEntryView entry;
                size_t length = 0;
                int sameId = 12345;
                const std::unique_ptr<OvObject> object(
                    part.take(at, entry, length, askId ? &sameId : nullptr));
                const bool readAhead = threads > 0 && block.m_n != -1;
                if (askId && readAhead && matched(block.m_n)) {
                    EXPECT_EQ(nullptr, object);
                    EXPECT_EQ(block.m_n, sameId);
                    EXPECT_EQ(block.m_text.size(), length);
                    EXPECT_EQ(std::string_view(block.m_text).substr(4), entry.m_value);
                    ++ids;
                } else {
                    EXPECT_EQ(readAhead, object != nullptr) << block.m_text;
                    if (askId) {
                        EXPECT_EQ(OvDBObject::kNoId, sameId);
                    }
                }
                at += block.m_text.size();
            }
            EXPECT_EQ(askId && threads > 0 ? 100 : 0, ids);
        }
    }
}

// One reader reads part after part, longer and shorter ones, into the room it keeps.
TEST_F(DBAhead, PartsOfEveryLengthFollowEachOther)
{
    for (const unsigned threads : kThreadCounts) {
        OvDBReadAhead ahead("O:", 64, threads);
        for (const int count : {300, 12, 1, 0, 900, 40}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count));
            const std::vector<Block> blocks = blocks_of_every_kind(count, count);
            const int taken = take_all(ahead, blocks, true);
            EXPECT_EQ(threads > 0 && count > 2 ? known_count(blocks) : 0, taken);
        }
    }
}

// A part that ends after its first blocks, as a reading that fails does, stops the threads and
// leaves nothing behind; the next part is read as any other.
TEST_F(DBAhead, PartEndedEarlyStopsTheThread)
{
    const std::vector<Block> blocks = blocks_of_every_kind(2000);
    std::string text;
    for (const Block& block : blocks)
        text += block.m_text;
    for (const unsigned threads : kThreadCounts) {
        SCOPED_TRACE(threads);
        OvDBReadAhead ahead("O:", 128, threads);
        {
            OvDBReadAhead::Part part(ahead, text);
            OvSrlEntryView entry;
            size_t length = 0;
            delete part.take(0, entry, length);
        }
        const std::vector<Block> next = blocks_of_every_kind(50, 1);
        EXPECT_EQ(threads > 0 ? known_count(next) : 0, take_all(ahead, next, true));
    }
}

// A part of whole slices, the reading asking once more at its end, as it does where it finds no
// further entry: nothing is taken there, and the part ends as any other.
TEST_F(DBAhead, PartOfWholeSlicesGivesNothingAtItsEnd)
{
    const std::vector<Block> blocks = blocks_of_every_kind(60);
    std::string text;
    for (const Block& block : blocks)
        text += block.m_text;
    const size_t slice = text.size() / 6;
    text.resize(6 * slice);
    for (const unsigned threads : kThreadCounts) {
        for (const bool aheadFirst : {true, false}) {
            SCOPED_TRACE(std::to_string(threads) + (aheadFirst ? " threads, ahead first" : ""));
            OvDBReadAhead ahead("O:", slice, threads);
            OvDBReadAhead::Part part(ahead, text, aheadFirst);
            OvSrlEntryView entry;
            size_t length = 0;
            delete part.take(0, entry, length);
            EXPECT_EQ(nullptr, part.take(text.size(), entry, length));
        }
    }
}

// Blocks of another tag, and texts that are no blocks at all, give nothing.
TEST_F(DBAhead, OnlyBlocksOfTheTagAreReadAhead)
{
    std::vector<Block> blocks;
    for (int i = 0; i < 200; ++i)
        blocks.push_back(i % 2 ? Block{"@X:\n{AheadRecord\n!n!1\n}\n", -1}
                               : Block{"!Version!0\nplain line\n", -1});
    OvDBReadAhead ahead("O:", 32, kDBReadAheadMaxThreads);
    EXPECT_EQ(0, take_all(ahead, blocks, true));
}

// Writers of no thread, of one, of a few and of as many as a save takes, whatever the machine's
// cores.
const unsigned kWriteThreads[] = {0, 1, 3, kDBWriteAheadMaxThreads};

// Runs of every length, in chunks of a few objects, some of them holding an object of a class
// without a known form: the text is each object's entry in order, as one thread writes it. Chunks
// of one object go round the threads' texts many times.
TEST_F(DBAhead, WrittenRunIsEveryEntryInOrderWhoeverWroteIt)
{
    std::vector<std::unique_ptr<OvObject>> owned;
    std::vector<const OvObject*> objects;
    for (int i = 0; i < 500; ++i) {
        if (i % 97 == 13) {
            owned.push_back(std::make_unique<PlainRecord>());
        } else {
            auto record = std::make_unique<AheadRecord>();
            record->m_n = i;
            owned.push_back(std::move(record));
        }
        objects.push_back(owned.back().get());
    }
    for (const unsigned threads : kWriteThreads) {
        for (const size_t count :
             {size_t(0), size_t(1), size_t(8), size_t(9), size_t(40), size_t(500)}) {
            for (const size_t chunk : {size_t(1), size_t(4), OvDBWriteAhead::kChunk}) {
                SCOPED_TRACE(std::to_string(count) + " in chunks of " + std::to_string(chunk) +
                             ", " + std::to_string(threads) + " threads");
                const std::vector<const OvObject*> run(objects.begin(), objects.begin() + count);
                OvStringStream expected;
                for (const OvObject* object : run)
                    ASSERT_EQ(OvErrC_ok, ov_srl_write_object("O:", *object, expected));
                OvStringStream written;
                OvDBWriteAhead writer(run, "O:", chunk, threads);
                ASSERT_EQ(OvErrC_ok, writer.write(written));
                EXPECT_EQ(expected.text(), written.text());
            }
        }
    }
}

// A writer whose run fails part way stops its threads: an object that cannot be written (its
// class unregistered) ends the writing with the error, in a chunk the writing writes itself.
TEST_F(DBAhead, WriterThatFailsStopsItsThread)
{
    std::vector<std::unique_ptr<AheadRecord>> owned(64);
    std::vector<const OvObject*> objects;
    for (auto& record : owned) {
        record = std::make_unique<AheadRecord>();
        objects.push_back(record.get());
    }
    OvObject unregistered;
    objects[4] = &unregistered;
    return_on_all();
    for (const unsigned threads : kWriteThreads) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        OvStringStream written;
        OvDBWriteAhead writer(objects, "O:", 2, threads);
        EXPECT_TRUE(ov_err_is_error(writer.write(written)));
    }
}

std::vector<std::unique_ptr<FaultRecord>> fault_records(size_t count)
{
    std::vector<std::unique_ptr<FaultRecord>> owned(count);
    for (size_t i = 0; i < count; ++i) {
        owned[i] = std::make_unique<FaultRecord>();
        owned[i]->m_n = static_cast<int>(i);
    }
    return owned;
}

// A worker whose chunk fails, whatever it raises or throws, with the process's own actions (an
// error throws): the program goes on, nothing reaches the process's handlers, and the writing
// writes that chunk itself, so the run is written whole as one thread writes it.
TEST_F(DBAhead, ChunkThatFailsOnAWorkerIsWrittenByTheWriting)
{
    const auto owned = fault_records(64);
    std::vector<const OvObject*> objects(owned.size());
    std::transform(owned.begin(), owned.end(), objects.begin(),
                   [](const auto& r) { return r.get(); });
    OvStringStream expected;
    for (const OvObject* object : objects)
        ASSERT_EQ(OvErrC_ok, ov_srl_write_object("O:", *object, expected));
    OvReportCounter counter;
    for (const Fault fault : {Fault::kRaise, Fault::kThrow, Fault::kOutOfMemory}) {
        g_fault = fault;
        for (const unsigned threads : kWriteThreads) {
            SCOPED_TRACE(std::to_string(static_cast<int>(fault)) + ", " + std::to_string(threads) +
                         " threads");
            OvStringStream written;
            OvDBWriteAhead writer(objects, "O:", 2, threads);
            ASSERT_EQ(OvErrC_ok, writer.write(written));
            EXPECT_EQ(expected.text(), written.text());
        }
    }
    EXPECT_EQ(0, counter.reports());
    EXPECT_FALSE(m_error->has_error());
}

// A chunk that fails wherever it is written fails the write on the writing's thread, once, with
// its message, as one thread fails: the error is thrown there as the process's action says, or
// answered where it returns; what the writing of the chunk throws is thrown there.
TEST_F(DBAhead, ChunkThatFailsEverywhereFailsTheWriteOnceOnItsThread)
{
    const auto owned = fault_records(64);
    std::vector<const OvObject*> objects(owned.size());
    std::transform(owned.begin(), owned.end(), objects.begin(),
                   [](const auto& r) { return r.get(); });
    g_faultEverywhere = true;
    for (const bool throws : {true, false}) {
        if (!throws)
            return_on_all();
        for (const unsigned threads : kWriteThreads) {
            SCOPED_TRACE(std::string(throws ? "errors throw" : "errors return") + ", " +
                         std::to_string(threads) + " threads");
            g_fault = Fault::kRaise;
            OvReportCounter counter;
            {
                OvStringStream written;
                OvDBWriteAhead writer(objects, "O:", 2, threads);
                int rc = OvErrC_ok;
                bool thrown = false;
                try {
                    rc = writer.write(written);
                } catch (const OvErrDetails& e) {
                    thrown = true;
                    EXPECT_EQ("Write operation failed.", e.get_details(OvErrAspect_Details));
                }
                EXPECT_EQ(throws, thrown);
                EXPECT_EQ(!throws, ov_err_is_error(rc));
            }
            EXPECT_EQ(1, counter.reports());
            // Where the error returns, the writing's passes add to its details.
            EXPECT_EQ("Write operation failed.", ov_err_get_details().substr(0, 23));
            m_error->clear();
            g_fault = Fault::kThrow;
            OvStringStream written;
            OvDBWriteAhead writer(objects, "O:", 2, threads);
            EXPECT_THROW((void)writer.write(written), std::runtime_error);
            EXPECT_EQ(1, counter.reports());
        }
    }
}

// A stream that takes a given number of characters and then refuses, as a full disk does.
class FillingBuffer : public std::streambuf
{
public:
    explicit FillingBuffer(size_t room) : m_room(room) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()) || m_room == 0)
            return traits_type::eof();
        --m_room;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        const auto taken = std::min<std::streamsize>(count, static_cast<std::streamsize>(m_room));
        m_room -= static_cast<size_t>(taken);
        return taken;
    }

private:
    size_t m_room;
};

// The stream refuses the last chunk, whether a thread or the writing wrote it: the writing says
// so.
TEST_F(DBAhead, RefusedTextOfTheThreadIsAFailedWrite)
{
    constexpr size_t kChunk = 4;
    std::vector<std::unique_ptr<AheadRecord>> owned(4 * kChunk);
    std::vector<const OvObject*> objects;
    OvStringStream before;
    for (size_t i = 0; i < owned.size(); ++i) {
        owned[i] = std::make_unique<AheadRecord>();
        owned[i]->m_n = static_cast<int>(i);
        objects.push_back(owned[i].get());
        if (i < 3 * kChunk) {
            ASSERT_EQ(OvErrC_ok, ov_srl_write_object("O:", *objects.back(), before));
        }
    }
    return_on_all();
    for (const unsigned threads : kWriteThreads) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        FillingBuffer buffer(before.text().size());
        std::ostream out(&buffer);
        OvDBWriteAhead writer(objects, "O:", kChunk, threads);
        EXPECT_TRUE(ov_err_is_error(writer.write(out)));
    }
}

// A writer that never writes, or whose stream refuses its first chunk, leaves its threads
// waiting for the stream to take their texts: it ends all the same, its threads stopped.
TEST_F(DBAhead, WriterEndedBeforeItsRunEndsStopsEveryThread)
{
    constexpr size_t kChunk = 2;
    std::vector<std::unique_ptr<AheadRecord>> owned(200 * kChunk);
    std::vector<const OvObject*> objects;
    for (auto& record : owned) {
        record = std::make_unique<AheadRecord>();
        objects.push_back(record.get());
    }
    return_on_all();
    for (const bool writes : {false, true}) {
        SCOPED_TRACE(writes ? "refused first chunk" : "never written");
        FillingBuffer buffer(0);
        std::ostream out(&buffer);
        OvDBWriteAhead writer(objects, "O:", kChunk, 3);
        if (writes) {
            EXPECT_TRUE(ov_err_is_error(writer.write(out)));
        }
    }
}

} // namespace
} // namespace Orvalin

/*
 * Checks the text form of OvObject and the handling built on it: writing blocks, reading them
 * back, keeping unknown entries, cloning, self tests, dumps and errors. Most of the reading goes
 * from a text through the class registry to a new object, which is compared with its source or
 * written again. Errors are thrown unless a test calls return_on_all, after which they come back
 * as codes. The filled item and its expected text describe the same object and must be changed
 * together.
 */
#include "ovobject.h"
#include "ovobjectindex.h"
#include "ovobjectindexentry.h"
#include "ovtesterror.h"
#include "ovtestobjects.h"

#include <QDir>
#include <QFile>

#include <forward_list>
#include <memory>
#include <new>
#include <sstream>
#include <string>

using namespace Orvalin;

namespace {

class ObjectTest : public OvErrorFixture
{
};

// A class whose reading throws, as one does that finds no memory left.
class TstHungry : public OvObject
{
public:
    static constexpr const char* kName = "TstHungry";

    TstHungry() { register_class(); }
    void register_class() override { register_as(kName, &TstHungry::create); }
    static int create(OvObject** out, const OvObject* from)
    {
        return ov_create_or_copy<TstHungry>(out, from, kName);
    }
    // Throws only when reading, so that the object can still be made, and the failure strikes
    // after the reader has created it.
    int serialise(std::istream* in, std::ostream*, const std::string&) override
    {
        if (in)
            throw std::bad_alloc();
        return OvErrC_ok;
    }
};

// The tests name this class only in text, so it has to be in the registry before any object of it
// exists.
const int kHungryRegistered = OvObject::register_creator(TstHungry::kName, &TstHungry::create);

// Fills an item with values that strain the format: bytes beyond ASCII, braces inside a value, an
// empty word, map keys out of order, a line starting with '!', and children of two classes. A
// change here needs the same change in kFilledText.
std::unique_ptr<TstItem> filled_item()
{
    auto item = std::make_unique<TstItem>();
    item->m_count = 42;
    item->m_amount = 12345.67;
    item->m_flag = true;
    item->m_kind = 'Q';
    item->m_name = "Caf\xc3\xa9 \xe2\x82\xac";
    item->m_notes.add(new std::string("first"));
    item->m_notes.add(new std::string("{second}"));
    item->m_words = {"a b", ""};
    // The value comes first and the key second, so this is written as "!q!b=2". Adding b before a
    // shows that the order of insertion is kept and not sorted.
    item->m_qualifiers.add(new std::string("2"), "b");
    item->m_qualifiers.add(new std::string("1"), "a");
    item->m_ids = {3, -1};
    // A plain line starting with '!' would be read as a tagged entry, so it is written with a
    // backslash in front.
    item->m_lines.add(new std::string("!bang"));
    item->m_lines.add(new std::string("plain"));
    auto* other = new TstOther;
    other->m_name = "kid";
    item->m_children.add(other);
    auto* derived = new TstDerived;
    derived->m_extra = "x";
    item->m_children.add(derived);
    return item;
}

// The whole text expected from filled_item. An empty string still gives a line ("!B+name!"), while
// an empty array gives none, which is why the TstDerived child shows no notes, words or ids.
const char* const kFilledText = "{TstItem\n"
                                "!n!42\n"
                                "!amt!12345.67\n"
                                "!f!1\n"
                                "!k!Q\n"
                                "!name!Caf\xc3\xa9 \xe2\x82\xac\n"
                                "!note!first\n"
                                "!note!{second}\n"
                                "!w!a b\n"
                                "!w!\n"
                                "!q!b=2\n"
                                "!q!a=1\n"
                                "!i!3\n"
                                "!i!-1\n"
                                "\\!bang\n"
                                "plain\n"
                                "@child\n"
                                "{TstOther\n"
                                "!name!kid\n"
                                "}\n"
                                "@child\n"
                                "{TstDerived\n"
                                "!extra!x\n"
                                "!B+n!0\n"
                                "!B+amt!0\n"
                                "!B+f!0\n"
                                "!B+k!x\n"
                                "!B+name!\n"
                                "}\n"
                                "}\n";

// The result of to_string is not looked at: a failure throws by default, and tests that call
// return_on_all must judge the text itself.
std::string text_of(const OvObject& object)
{
    std::string text;
    object.to_string(text);
    return text;
}

// Reads one object and hands it over in a unique_ptr, which is empty when the text gave none. If
// the reading throws, whatever was already handed out is deleted and the exception goes on; rc is
// then left unset.
std::unique_ptr<OvObject> created_from(const std::string& text, int* rc = nullptr)
{
    OvObject* out = nullptr;
    int result = OvErrC_ok;
    try {
        result = OvObject::create_from_string(text, &out);
    } catch (...) {
        delete out;
        throw;
    }
    if (rc)
        *rc = result;
    return std::unique_ptr<OvObject>(out);
}

} // namespace

TEST_F(ObjectTest, DefaultObjectHasNoClassAndCannotBeCloned)
{
    return_on_all();
    OvObject object;
    EXPECT_EQ(-1, object.get_class_id());
    EXPECT_EQ(0, object.read_entry_count());
    EXPECT_EQ(nullptr, object.get_connection_data());
    EXPECT_EQ(nullptr, object.clone());
    // With errors returned, clone can only answer null, so the code is taken from the error
    // object.
    EXPECT_EQ(OvErrC_ObjectNotRegistered, m_error->get_code());
    EXPECT_EQ("Object has invalid id -1", ov_err_get_details());
}

TEST_F(ObjectTest, CopyDuplicatesTheUnconsumedEntries)
{
    auto source = std::make_unique<TstUnregistered>();
    // Gives three entries: a tagged value, an object entry with its block, and a plain line. The
    // last brace ends the reading and is no entry.
    std::istringstream in("!a!1\n@b\n{X\n}\nplain\n}\n");
    ASSERT_EQ(OvErrC_ok, source->read_entries(in));
    ASSERT_EQ(3, source->read_entry_count());
    TstUnregistered copy;
    copy = *source;
    EXPECT_TRUE(copy == *source);
    // Different addresses show that the entries themselves were copied; the source is then
    // destroyed, so an entry still shared would be gone when the copy is read.
    EXPECT_NE(source->read_entry(0), copy.read_entry(0));
    source.reset();
    ASSERT_EQ(3, copy.read_entry_count());
    EXPECT_EQ(OvSrlEntry_Object, copy.read_entry(1)->get_type());
    // The block is kept as text, braces included, so its class X need not be registered.
    EXPECT_EQ("{X\n}\n", copy.read_entry(1)->get_value());
    EXPECT_EQ("plain", copy.read_entry(2)->get_value());
    const OvSerialisationEntry* first = copy.read_entry(0);
    // Self-assignment must keep the same entry objects, not free them and then copy from what was
    // freed.
    copy = copy;
    EXPECT_EQ(first, copy.read_entry(0));
}

TEST_F(ObjectTest, EntryAccessorsCheckTheirIndex)
{
    return_on_all();
    OvObject object;
    std::istringstream in("!a!1\n!b!2\n!c!3\n");
    ASSERT_EQ(OvErrC_ok, object.read_entries(in));
    // Reading outside the range answers null, while removing outside it raises an error and leaves
    // the three entries alone.
    EXPECT_EQ(nullptr, object.read_entry(-1));
    EXPECT_EQ(nullptr, object.read_entry(3));
    object.remove_read_entry(3);
    EXPECT_EQ("Element 3 out of bounds (3 items)", ov_err_get_details());
    EXPECT_EQ(3, object.read_entry_count());
    object.remove_read_entry(1);
    ASSERT_EQ(2, object.read_entry_count());
    // Removing "b" at index 1 moves "c" down from index 2.
    EXPECT_EQ("c", object.read_entry(1)->get_tag());
    object.reset();
    EXPECT_EQ(0, object.read_entry_count());
}

TEST_F(ObjectTest, WritesEveryMemberKindAndReadsItBack)
{
    const std::unique_ptr<TstItem> item = filled_item();
    EXPECT_EQ(kFilledText, text_of(*item));

    std::unique_ptr<OvObject> read = created_from(kFilledText);
    auto* back = dynamic_cast<TstItem*>(read.get());
    ASSERT_NE(nullptr, back);
    EXPECT_TRUE(*back == *item);
    // No entries are left over, so each line was claimed by a member; an unclaimed one would be
    // kept here and written out again.
    EXPECT_EQ(0, back->read_entry_count());
    ASSERT_EQ(2, back->m_children.length());
    // The child must come back as its own class, which its block names, and not just as an
    // OvObject.
    EXPECT_NE(nullptr, dynamic_cast<TstDerived*>(back->m_children[1]));
    EXPECT_EQ(kFilledText, text_of(*back));
}

TEST_F(ObjectTest, DerivedClassQualifiesItsBaseTags)
{
    TstDerived derived;
    derived.m_extra = "own";
    derived.m_count = 7;
    derived.m_notes.add(new std::string("n"));
    const std::string text = text_of(derived);
    EXPECT_EQ("{TstDerived\n!extra!own\n!B+n!7\n!B+amt!0\n!B+f!0\n!B+k!x\n!B+name!\n"
              "!B+note!n\n}\n",
              text);
    TstDerived back;
    ASSERT_EQ(OvErrC_ok, back.read_from_string(text));
    EXPECT_EQ("own", back.m_extra);
    EXPECT_EQ(7, back.m_count);
    ASSERT_EQ(1, back.m_notes.length());
    // The tags with "B+" were all taken by the base part, so none remains as an unknown entry.
    EXPECT_EQ(0, back.read_entry_count());
}

TEST_F(ObjectTest, UnknownEntriesSurviveAReadAndAWrite)
{
    // TstOther knows only "name". The other four entries are a tagged value, an object block, an
    // escaped plain line and a tag with a prefix this class does not use.
    const std::string text = "{TstOther\n!unknown!1\n@blob\n{TstItem\n!n!3\n}\n!name!a\n"
                             "\\{stray\n!B+n!9\n}\n";
    TstOther other;
    ASSERT_EQ(OvErrC_ok, other.read_from_string(text));
    EXPECT_EQ("a", other.m_name);
    EXPECT_EQ(4, other.read_entry_count());
    // The object's own member is written first and the leftover entries follow in the order they
    // were read, so "name" moves to the front.
    const std::string expected = "{TstOther\n!name!a\n!unknown!1\n@blob\n{TstItem\n!n!3\n}\n"
                                 "\\{stray\n!B+n!9\n}\n";
    EXPECT_EQ(expected, text_of(other));
    // Writing must not use up the leftover entries, so a second write gives the same text.
    EXPECT_EQ(expected, text_of(other));
    TstOther again;
    ASSERT_EQ(OvErrC_ok, again.read_from_string(text_of(other)));
    EXPECT_TRUE(again == other);
}

TEST_F(ObjectTest, BlockOfAnotherClassReadsIntoAnExistingObject)
{
    TstOther other;
    // When an object is supplied, the class named in the block does not decide what is read into.
    // The entry "n" is unknown to TstOther, is kept, and is written back under the TstOther
    // heading.
    ASSERT_EQ(OvErrC_ok, other.read_from_string("{TstItem\n!name!n\n!n!4\n}\n"));
    EXPECT_EQ("n", other.m_name);
    EXPECT_EQ("{TstOther\n!name!n\n!n!4\n}\n", text_of(other));
}

TEST_F(ObjectTest, ReadsBlocksInTurnSkippingLinesBeforeEach)
{
    // Mixes in stray and empty lines and closes one block with a carriage return, all of which the
    // reader must get past to find the next block.
    std::istringstream in("junk\n\n{TstOther\n!name!1\n}\r\nmore junk\n{TstOther\n!name!2\n}\n");
    OvObject* first = nullptr;
    OvObject* second = nullptr;
    OvObject* none = nullptr;
    EXPECT_EQ(OvErrC_ok, OvObject::create_from_stream(in, &first));
    EXPECT_EQ(OvErrC_ok, OvObject::create_from_stream(in, &second));
    // A stream with no block left answers OvErrC_okEndOfFile, which lets a caller loop until the
    // end; the string version further down answers plain OvErrC_ok for the same case.
    EXPECT_EQ(OvErrC_okEndOfFile, OvObject::create_from_stream(in, &none));
    std::unique_ptr<OvObject> a(first);
    std::unique_ptr<OvObject> b(second);
    EXPECT_EQ("1", dynamic_cast<TstOther&>(*a).m_name);
    EXPECT_EQ("2", dynamic_cast<TstOther&>(*b).m_name);
    EXPECT_EQ(nullptr, none);
    OvObject* empty = nullptr;
    EXPECT_EQ(OvErrC_ok, OvObject::create_from_string("no block here\n", &empty));
    EXPECT_EQ(nullptr, empty);
}

// An object whose reading throws is deleted, however deep it stands, and the caller is given
// none: nothing of it stays behind.
TEST_F(ObjectTest, ReadingThatThrowsLeavesNoObject)
{
    // The second text puts the throwing object inside a TstItem, so the partly read parent has to
    // be deleted as well.
    const std::string kTexts[] = {"{TstHungry\n}\n", "{TstItem\n@child\n{TstHungry\n}\n}\n"};
    for (const std::string& text : kTexts) {
        SCOPED_TRACE(text);
        OvObject* fromText = nullptr;
        EXPECT_THROW(OvObject::create_from_string(text, &fromText), std::bad_alloc);
        EXPECT_EQ(nullptr, fromText);
        std::istringstream in(text);
        OvObject* fromStream = nullptr;
        EXPECT_THROW(OvObject::create_from_stream(in, &fromStream), std::bad_alloc);
        EXPECT_EQ(nullptr, fromStream);
    }
}

// A text whose last line has no line feed leaves the reading past its end: the next entry read
// there is the end, as it is anywhere else.
TEST_F(ObjectTest, EntriesReadOnPastALastLineWithoutItsLineFeed)
{
    return_on_all();
    // The texts end in a tagged value, in the closing brace of an object block, and in an object
    // tag with no block after it.
    for (const std::string text : {"!a!b", "@O:\n{TstOther\n!name!1\n}", "!a!b\n@O:"}) {
        SCOPED_TRACE(text);
        OvSrlText in(text);
        OvSrlEntryView entry;
        std::forward_list<std::string> owned;
        int rc = OvErrC_ok;
        // The limit of four ends the loop even if the reader never reports the end; the check
        // after it then fails instead of the test hanging.
        for (int entries = 0; entries < 4 && !in.failed() && !ov_err_is_error(rc); ++entries) {
            OvObject* made = nullptr;
            rc = OvObject::read_entry_object(in, entry, owned, "O:", &made);
            delete made;
        }
        EXPECT_TRUE(in.failed());
    }
}

TEST_F(ObjectTest, ClonesAndCreatesRegisteredClassesByName)
{
    TstDerived derived;
    derived.m_extra = "e";
    derived.m_name = "n";
    std::unique_ptr<OvObject> copy(derived.clone());
    ASSERT_NE(nullptr, dynamic_cast<TstDerived*>(copy.get()));
    EXPECT_TRUE(copy->same_text(derived));

    const OvObjectIndexEntry* entry = OvObjectIndex::instance()->find_by_name("TstOther");
    ASSERT_NE(nullptr, entry);
    OvObject* made = nullptr;
    // Called with a null source, the create function makes a default object, so the text shows an
    // empty name.
    ASSERT_EQ(OvErrC_ok, entry->get_create_function()(&made, nullptr));
    std::unique_ptr<OvObject> fresh(made);
    EXPECT_EQ("{TstOther\n!name!\n}\n", text_of(*fresh));

    TstOther source;
    source.m_name = "via";
    TstOther target;
    ASSERT_EQ(OvErrC_ok, target.copy_via_text(source));
    EXPECT_EQ("via", target.m_name);
}

TEST_F(ObjectTest, ClonesFailWithTheRegistryMessages)
{
    return_on_all();
    // This class has an id, because its name is registered, but no create function. It therefore
    // fails with another code than an object that was never registered.
    TstNoCreator noCreator;
    EXPECT_EQ(nullptr, noCreator.clone());
    EXPECT_EQ(OvErrC_ObjectFuncNotRegistered, m_error->get_code());
    EXPECT_EQ("Object " + std::to_string(noCreator.get_class_id()) + " has no cloner.",
              ov_err_get_details());
}

TEST_F(ObjectTest, UnregisteredObjectCannotBeWritten)
{
    return_on_all();
    TstUnregistered loose;
    std::ostringstream out;
    EXPECT_EQ(300000 + OvErrC_ObjectNotRegistered, loose.write(out));
    EXPECT_EQ("Object has invalid id -1", ov_err_get_details());
    // The class is checked before anything is written, so a failed write leaves no half block in
    // the stream.
    EXPECT_EQ("", out.str());
}

TEST_F(ObjectTest, ReadNeedsExactlyOneTarget)
{
    return_on_all();
    std::istringstream in("{TstOther\n}\n");
    TstOther other;
    OvObject* out = nullptr;
    EXPECT_EQ(300000 + OvErrC_NullPointer, OvObject::read_object(in, nullptr, nullptr));
    EXPECT_EQ("Both inClass and outClass were NULL.", ov_err_get_details());
    EXPECT_EQ(300000 + OvErrC_NullPointer, OvObject::read_object(in, &out, &other));
    EXPECT_EQ("Both inClass and outClass were supplied.", ov_err_get_details());
    // Neither refused call may touch the out pointer.
    EXPECT_EQ(nullptr, out);
}

TEST_F(ObjectTest, TruncatedAndMalformedStreamsGiveRegisteredErrors)
{
    return_on_all();
    // Builds 40 nested items with a TstOther in the innermost, closed by 40 braces. The block is
    // well formed, so the limit of 32 levels is the only reason to refuse it.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "{TstItem\n@child\n";
    deep += "{TstOther\n}\n";
    for (int i = 0; i < 40; ++i)
        deep += "}\n";
    struct Case {
        std::string text;
        int code;
        std::string message;
    };
    // Each case pairs a text with its code and the start of its message. The name "TstOther " with
    // a trailing blank is unknown because names are not trimmed. In the case without a child
    // block, the brace right after @child closes the item, so the TstOther behind it is not taken
    // as the child.
    const Case cases[] = {
        {"{Nope\n}\n", OvErrC_ObjectUnknown, "Could not identify object Nope"},
        {"{TstOther \n}\n", OvErrC_ObjectUnknown, "Could not identify object TstOther "},
        {"{TstNoCreator\n}\n", OvErrC_ObjectFuncNotRegistered,
         "No create function for TstNoCreator"},
        {"{TstEmptyCreator\n}\n", OvErrC_ObjectFuncNotRegistered,
         "Create function failed for TstEmptyCreator"},
        {"{TstOther\n!name!cut", OvErrC_FileTooShort,
         "Could not find the end of the class marker."},
        {"{TstItem\n@child\n{TstOther\n!name!x\n", OvErrC_FileTooShort,
         "Could not find the end of the class marker."},
        {"{TstItem\n@child\n{Nope\n}\n}\n", OvErrC_ObjectUnknown, "Could not identify object Nope"},
        {"{TstItem\n@child\n}\n{TstOther\n}\n", OvErrC_FileInvalid,
         "Object entry child holds no block."},
        {"{TstItem\n@child\n{TstItem\n}\n}\n", OvErrC_ok, ""},
        {deep, OvErrC_FileInvalid, "Objects are nested deeper than 32 levels at TstItem."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        // Clears the error of the case before, so that an old code cannot satisfy the checks.
        // Starting rc at -1 likewise shows that created_from set it.
        m_error->clear();
        int rc = -1;
        created_from(c.text, &rc);
        EXPECT_EQ(c.code == OvErrC_ok ? 0 : 300000 + c.code, rc);
        if (c.code != OvErrC_ok) {
            EXPECT_EQ(c.code, m_error->get_code());
            // Position 0 means the details begin with the message; text after it is allowed.
            EXPECT_EQ(0u, ov_err_get_details().find(c.message));
        }
    }
}

TEST_F(ObjectTest, ThrownErrorsCarryTheWholeTrace)
{
    try {
        // Runs without return_on_all, so the error arrives as an exception that carries the trace.
        created_from("{TstItem\n@child\n{TstItem\n@child\n{Nope\n}\n}\n}\n");
        FAIL() << "no exception";
    } catch (OvErrDetails& e) {
        EXPECT_EQ(OvErrC_ObjectUnknown, e.get_code());
        const std::string& trace = e.get_location();
        // Raised two blocks down, passed up through both levels.
        EXPECT_EQ(0u, trace.find("ovobject.cpp:"));
        // Nope is a child of a child, so the error is passed up through the array reading twice,
        // and the file must appear in the trace twice.
        const size_t inner = trace.find("ovsrlobjectarray.h:");
        ASSERT_NE(std::string::npos, inner);
        EXPECT_NE(std::string::npos, trace.find("ovsrlobjectarray.h:", inner + 1));
    }
}

TEST_F(ObjectTest, SelfTestRoundTripsThroughATemporaryFile)
{
    const std::unique_ptr<TstItem> item = filled_item();
    std::ostringstream report;
    EXPECT_TRUE(item->self_test(true, &report, nullptr));
    // The report holds the same text three times: as written, as read back and as cloned.
    EXPECT_EQ(0u, report.str().find(std::string("Original Object TstItem\n") + kFilledText +
                                    "Read Object TstItem\n" + kFilledText +
                                    "Cloned Object TstItem\n" + kFilledText));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("ovclassST.txt")));

    TstItem into;
    // With a target supplied, the object is read into it, so it must equal the source afterwards.
    EXPECT_TRUE(item->self_test(true, nullptr, &into));
    EXPECT_TRUE(into == *item);

    std::ostringstream loose;
    // An unregistered object makes the self test answer false with a line in the report; no
    // exception is thrown, although errors throw here.
    EXPECT_FALSE(TstUnregistered().self_test(true, &loose, nullptr));
    EXPECT_EQ("Object not registered in class index.\n", loose.str());
}

TEST_F(ObjectTest, SelfTestReportsObjectsThatDoNotReadBack)
{
    TstOther other;
    // Reads entries without a class heading; "extra" is no tag of TstOther and so stays as a
    // leftover entry.
    std::istringstream in("!extra!1\n}\n");
    ASSERT_EQ(OvErrC_ok, other.read_entries(in));
    TstItem into; // takes no tag of TstOther, so its text differs
    into.m_name = "different";
    std::ostringstream report;
    EXPECT_FALSE(other.self_test(true, &report, &into));
    EXPECT_NE(std::string::npos, report.str().find("Read object TstOther failed equality test."));
}

TEST_F(ObjectTest, DumpShowsEntriesAndConnections)
{
    OvObject object;
    std::istringstream in("!a!1\n}\n");
    ASSERT_EQ(OvErrC_ok, object.read_entries(in));
    std::ostringstream plain;
    object.dump(plain, 0);
    EXPECT_EQ("OvObject\n Read Entries\n    OvSerialisationEntry\n     entryType: 0\n"
              "     tag:       a\n     value:     1\n",
              plain.str());
    // The object had no connection data until now, which is why the first dump shows no
    // Connections section.
    object.set_signals_blocked(true);
    std::ostringstream connected;
    object.dump(connected, 0);
    EXPECT_NE(std::string::npos,
              connected.str().find(" Connections\n    OvConnectionData\n     blockSignals: 1\n"));
}

TEST_F(ObjectTest, SameTextComparesTheWrittenBlocks)
{
    TstOther a;
    TstOther b;
    a.m_name = b.m_name = "same";
    EXPECT_TRUE(a.same_text(b));
    b.m_name = "other";
    EXPECT_FALSE(a.same_text(b));
    TstItem item;
    item.m_name = "same";
    // The names are equal, but the blocks differ in their class heading and in the members that
    // follow.
    EXPECT_FALSE(a.same_text(item));
}

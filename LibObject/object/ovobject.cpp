/*
 * Gives stored classes their text form, cloning, self test and signal links. Writing puts out a
 * brace with the class name, the members through serialise, the entries no member took, and a
 * closing brace. Reading finds the class in the index, collects the block's entries and runs
 * serialise, whose helpers take entries by tag; the rest is kept for the next write. Text in
 * memory is read through views, a stream through owned strings, and templates share the logic.
 * Reads nest, with a depth counter and entry lists for each thread. Connection data is made when
 * first asked for.
 */
#include "ovobject.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overror.h"
#include "ovexecutor.h"
#include "ovobjectindex.h"
#include "ovobjectindexentry.h"
#include "ovsrl.h"
#include "ovsrlstringmaparray.h"
#include "ovstringstream.h"
#include "textutils.h"

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <forward_list>
#include <fstream>
#include <sstream>
#include <string_view>

namespace Orvalin {

namespace {

// No stored class nests objects this deep; a deeper file is damaged or hostile, and every level
// holds a copy of the text below it.
constexpr int kMaxObjectNesting = 32;

const char* const kSelfTestFile = "ovclassST.txt";
// Read into room for this many entries at once: most blocks have no more.
constexpr size_t kTypicalEntries = 24;

// One counter for each thread, so reads on different threads do not add up. It also chooses the
// entry list that a block uses.
thread_local int t_readDepth = 0;

// Counts the blocks being read inside one another on this thread.
class ReadDepthGuard
{
public:
    ReadDepthGuard() { ++t_readDepth; }
    ~ReadDepthGuard() { --t_readDepth; }
    ReadDepthGuard(const ReadDepthGuard&) = delete;
    ReadDepthGuard& operator=(const ReadDepthGuard&) = delete;
    // The guard has counted its own block by the time this is asked: level 32 still passes and
    // level 33 is refused. For accepted blocks level() - 1 therefore stays within 0 to 31, the
    // indexes of t_viewEntries.
    bool too_deep() const { return t_readDepth > kMaxObjectNesting; }
    int level() const { return t_readDepth; }
};

// Only the closing line tells a whole block from a file that was cut short.
int too_short(const std::string& location)
{
    return ov_err_error(OvErrC_FileTooShort, location,
                        "Could not find the end of the class marker.");
}

// Which entries a member operation takes.
enum class EntryKinds { Value, Object, Any, Plain };

// A member's tag as its block holds it: the prefix, "+" and the member's own tag, or the own
// tag alone. Entries are matched against the parts; the whole text is made only to be written.
class FullTag
{
public:
    // Only views are held, so the prefix and tag passed in must outlive this object.
    FullTag(std::string_view prefix, std::string_view tag) : m_prefix(prefix), m_tag(tag) {}

    bool matches(std::string_view candidate) const
    {
        const size_t prefix = m_prefix.size();
        if (prefix == 0)
            return candidate == m_tag;
        // The length is checked first, which also makes the index of the plus sign valid. With
        // prefix "ab" and tag "c" only a candidate of 2 + 1 + 1 = 4 characters, "ab+c", matches.
        return candidate.size() == prefix + 1 + m_tag.size() &&
               candidate.compare(0, prefix, m_prefix) == 0 && candidate[prefix] == '+' &&
               candidate.substr(prefix + 1) == m_tag;
    }
    std::string text() const
    {
        std::string full;
        OvObject::full_tag(std::string(m_prefix), std::string(m_tag), full);
        return full;
    }

private:
    std::string_view m_prefix;
    std::string_view m_tag;
};

// An entry that the object keeps (read from a stream, or left by a read), and one of the block
// being read from a text, pointing into the text; each with whether a member has taken it.
struct KeptEntry {
    // KeptEntry and ViewEntry offer the same accessors, so the list and the taking functions work
    // with either. This one owns its strings and may outlive the text it came from.
    OvSerialisationEntry m_entry;
    bool m_taken = false;

    OvSrlEntryType type() const { return m_entry.get_type(); }
    std::string_view tag() const { return m_entry.get_tag(); }
    std::string_view value() const { return m_entry.get_value(); }
};
struct ViewEntry {
    // The views are valid only while the text, and any strings made for it during reading, exist.
    OvSrlEntryView m_view;
    bool m_taken = false;

    OvSrlEntryType type() const { return m_view.m_type; }
    std::string_view tag() const { return m_view.m_tag; }
    std::string_view value() const { return m_view.m_value; }
};

template <class Entry> bool entry_matches(const Entry& entry, EntryKinds kinds, const FullTag& tag)
{
    switch (kinds) {
    case EntryKinds::Plain:
        return entry.type() == OvSrlEntry_Plain;
    case EntryKinds::Value:
        return entry.type() == OvSrlEntry_Value && tag.matches(entry.tag());
    case EntryKinds::Object:
        return entry.type() == OvSrlEntry_Object && tag.matches(entry.tag());
    // Any leaves the kind of entry open and goes by the tag alone, whereas Plain above ignores the
    // tag.
    case EntryKinds::Any:
        break;
    }
    return tag.matches(entry.tag());
}

// The entries of a block that no member has taken yet, in block order. Members mostly take them
// in the order they stand, so those taken at the front just leave the front behind; only one
// taken from the middle makes the rest close up. Removing each from the middle at once would
// make a block cost the square of its entries.
template <class Entry> class EntryList
{
public:
    using Iterator = typename std::vector<Entry>::iterator;
    using ConstIterator = typename std::vector<Entry>::const_iterator;

    // Iteration, size and indexes start at the first entry not left behind. Those before m_first
    // remain in the vector until it is cleared, reassigned or settled.
    Iterator begin() { return m_list.begin() + static_cast<std::ptrdiff_t>(m_first); }
    Iterator end() { return m_list.end(); }
    ConstIterator begin() const { return m_list.begin() + static_cast<std::ptrdiff_t>(m_first); }
    ConstIterator end() const { return m_list.end(); }
    size_t size() const { return m_list.size() - m_first; }
    Entry& operator[](size_t index) { return m_list[m_first + index]; }

    void assign(const EntryList& other)
    {
        // Copies only the entries that still count, so the new list starts at 0 whatever the other
        // had left behind.
        m_list.assign(other.begin(), other.end());
        m_first = 0;
    }
    void clear()
    {
        m_list.clear();
        m_first = 0;
    }
    void reserve(size_t count) { m_list.reserve(count); }
    Entry& add()
    {
        // The reference returned holds until the next add, which may move the entries.
        m_list.emplace_back();
        return m_list.back();
    }
    void drop_last() { m_list.pop_back(); }
    // The index counts from the first remaining entry, as in operator[], not from the start of the
    // vector.
    void erase(size_t index) { m_list.erase(begin() + static_cast<std::ptrdiff_t>(index)); }

    // After a member took count entries: they leave.
    void drop_taken(int count)
    {
        // For entries a, a, b, a with all three a's taken, the loop steps over the first two and
        // count falls to 1. The last a stands behind b, so the remove_if below takes it out and
        // only b remains. If all taken entries stood at the front, count reaches 0 and nothing is
        // moved.
        for (; m_first < m_list.size() && m_list[m_first].m_taken && count > 0; --count)
            ++m_first;
        if (count > 0)
            m_list.erase(
                std::remove_if(begin(), end(), [](const Entry& entry) { return entry.m_taken; }),
                end());
    }
    // Keeps what no member took, for as long as the object lives, in no more room than it needs.
    void settle()
    {
        // The entries left behind at the front are really erased here, before the capacity is cut
        // down to the rest.
        m_list.erase(m_list.begin(), begin());
        m_first = 0;
        m_list.shrink_to_fit();
    }

private:
    std::vector<Entry> m_list;
    size_t m_first = 0; // those before it are taken
};

using KeptEntries = EntryList<KeptEntry>;
using ViewEntries = EntryList<ViewEntry>;

// Taken entries are marked where they stand and leave together when the member is done, also
// when a take throws.
template <class List> class TakenEntries
{
public:
    explicit TakenEntries(List& entries) : m_entries(entries) {}
    TakenEntries(const TakenEntries&) = delete;
    TakenEntries& operator=(const TakenEntries&) = delete;
    ~TakenEntries()
    {
        // Runs on every way out of the taking function, so entries taken before a failure leave as
        // well. With nothing taken the list is untouched.
        if (m_count > 0)
            m_entries.drop_taken(m_count);
    }

    template <class Entry> void take(Entry& entry)
    {
        // Only a mark is set, because the caller is still iterating over the list and an erase
        // would invalidate its iterators.
        entry.m_taken = true;
        ++m_count;
    }
    int count() const { return m_count; }

private:
    List& m_entries;
    int m_count = 0;
};

// Hands the text of each matching unconsumed entry to take in block order and removes each one
// taken (all of them, or only the first). An entry whose take fails stays, and the failure is
// answered.
template <class List, class Take>
int take_from(List& entries, EntryKinds kinds, const FullTag& tag, bool all, Take& take, int* found)
{
    // Must be declared outside the loop: its destructor changes the list and may run only after
    // the iteration is over.
    TakenEntries<List> taken(entries);
    for (auto& entry : entries) {
        if (!entry_matches(entry, kinds, tag))
            continue;
        // The entry is marked after its take succeeded, which is what keeps a failing entry in the
        // list.
        if (ov_err_is_error(take(entry.value())))
            return ov_err_pass(OV_HERE, nullptr);
        taken.take(entry);
        if (!all)
            break;
    }
    // Written only on success; after a failure the caller's count is unchanged.
    if (found)
        *found = taken.count();
    return OvErrC_ok;
}

// Tags are a few characters long: compared here without a call to the library's comparison.
bool same_tag(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Finds the first value entry of each tag under the prefix in one pass and takes them once read
// has run on their texts.
template <class List>
int take_first_of_each(List& entries, std::string_view prefix, const std::string_view* tags,
                       OvFoundValue* found, size_t count, int (*read)(void*), void* callable)
{
    // Outlives the call to read at the end. The found texts may point into the entries themselves,
    // so the entries must not leave before read has used them.
    TakenEntries<List> taken(entries);
    // Counts the tags still missing, so the pass ends as soon as the last one is found.
    size_t left = count;
    size_t next = 0;
    for (auto it = entries.begin(); left > 0 && it != entries.end(); ++it) {
        if (it->type() != OvSrlEntry_Value)
            continue;
        std::string_view tag = it->tag();
        if (!prefix.empty()) {
            // With prefix "p" the entry tag "p+w" passes and is then looked up as "w". The tag
            // must be longer than the prefix, which makes the access to the plus sign valid.
            if (tag.size() <= prefix.size() || !same_tag(tag.substr(0, prefix.size()), prefix) ||
                tag[prefix.size()] != '+')
                continue;
            tag.remove_prefix(prefix.size() + 1);
        }
        // The tags are looked for from the one after the last found: a block lists its
        // members in the order of the tags.
        for (size_t tried = 0; tried < count; ++tried, next = next + 1 < count ? next + 1 : 0)
            if (!found[next].m_found && same_tag(tags[next], tag)) {
                // A tag already found is not matched again, so a second entry with the same tag
                // stays in the list for whoever asks next. The caller must hand in found with
                // every m_found false.
                found[next] = OvFoundValue{it->value(), true};
                taken.take(*it);
                --left;
                break;
            }
    }
    // The read runs even when some tags, or all, were not found; it sees that from m_found.
    return read(callable);
}

// Where a member takes its entries from: the block being read from a text, else what the
// object keeps.
struct EntrySources {
    KeptEntries& m_kept;
    ViewEntries* m_reading;
};

// A template because OvObject::Impl is defined further down; its members are looked up only when a
// method below calls this.
template <class Impl> EntrySources sources_of(Impl& d)
{
    return EntrySources{d.m_readEntries, d.m_reading};
}

template <class Take>
int take_entries(const EntrySources& from, EntryKinds kinds, const FullTag& tag, bool all,
                 Take take, int* found)
{
    // Only one list is searched. While a text block is being read, the entries kept by the object
    // are not consulted, even if no entry of the block matches.
    if (from.m_reading)
        return take_from(*from.m_reading, kinds, tag, all, take, found);
    return take_from(from.m_kept, kinds, tag, all, take, found);
}

// The first value refused on this thread since a reader last took it.
struct RefusedValue {
    // Says whether the two strings hold a refused value not yet taken; empty strings alone would
    // not tell.
    bool m_noted = false;
    std::string m_tag;
    std::string m_text;
};
thread_local RefusedValue t_refused;

// Feeds a binding the entries of its tag, each as its text.
int read_binding(const EntrySources& from, EntryKinds kinds, const FullTag& tag, OvSrl& binding)
{
    // Cleared before looking, so a binding whose tag is absent does not go on holding values from
    // before.
    int rc = binding.clear();
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    int found = 0;
    // An array takes every entry of the tag, a single value only the first.
    const bool array = binding.is_array();
    rc = take_entries(
        from, kinds, tag, array,
        [&](std::string_view value) {
            const int read = binding.read_from_text(value);
            // A binding answers end of file for a text it could not use. For a non-empty value
            // entry that is noted for take_refused_value; since the answer is no error, the entry
            // still counts as taken.
            if (read == OvErrC_okEndOfFile && kinds == EntryKinds::Value && !value.empty())
                OvObject::note_refused_value(tag.text(), value);
            return read;
        },
        &found);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    // An array without entries is simply empty and answers ok. For a single value, end of file
    // tells the caller that no entry was there.
    return array || found > 0 ? OvErrC_ok : OvErrC_okEndOfFile;
}

// The blocks read from a text, one list a level deep, so that a block's entries need no room
// of their own while it is read.
thread_local std::array<ViewEntries, kMaxObjectNesting> t_viewEntries;

// Taking the address of a thread_local object counts as using it, so a thread that runs this setup
// constructs its own lists then and not in the middle of its first read.
const bool kThreadListsSetUp = ov_exec_add_thread_setup([] {
    static_cast<void>(&t_refused);
    static_cast<void>(&t_viewEntries);
});

// Points the object at the entries of the block being read from a text, for as long as it lives.
class ReadingScope
{
public:
    // Holds a reference to the object's pointer itself, so that the destructor can clear it on
    // every way out, also after a throw. It clears and does not restore, so two scopes on the same
    // object must not overlap.
    ReadingScope(ViewEntries*& reading, ViewEntries& entries) : m_reading(reading)
    {
        m_reading = &entries;
    }
    ~ReadingScope() { m_reading = nullptr; }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    ViewEntries*& m_reading;
};

// The lines of a stream and its entries, for the block reader.
class StreamSource
{
public:
    // Lets read_object_from choose its branch at compile time, since the two sources offer
    // different reading functions.
    static constexpr bool kReadsText = false;

    explicit StreamSource(std::istream& in) : m_in(in) {}
    bool read_line(std::string& line) { return ov_srl_read_line(m_in, line); }
    int read_entry(OvSerialisationEntry& entry) { return entry.read(m_in); }
    bool failed() const { return m_in.fail(); }
    std::istream& reading() { return m_in; }

private:
    std::istream& m_in;
};

// The same for a text in memory, whose entries are read where they stand. serialise only asks
// whether it reads: it takes the entries from the object, never from the stream, so a text's
// reading hands it one that stays empty.
class TextSource
{
public:
    static constexpr bool kReadsText = true;

    explicit TextSource(OvSrlText& in) : m_in(in) {}
    OvSrlText& text() { return m_in; }
    bool read_line(std::string& line)
    {
        // The line is copied because the shared reader works with a string for both kinds of
        // source.
        std::string_view view;
        if (!m_in.read_line(view))
            return false;
        line.assign(view);
        return true;
    }
    // The block's entries up to its closing line.
    int read_entries(ViewEntries& entries, std::forward_list<std::string>& owned)
    {
        // The list belongs to the nesting level and is used again by the next block there.
        // Clearing keeps its capacity, so later blocks seldom allocate.
        entries.clear();
        for (;;) {
            // Remembered before the read moves on, so the start of the raw line can still be
            // looked at afterwards.
            const size_t at = m_in.position();
            // The entry is read straight into its place in the list and dropped again below if the
            // answer was the closing line or an error. Strings that had to be made go into owned,
            // whose nodes do not move, so views into them stay valid while it grows.
            const int rc = ov_srl_read_entry(m_in, entries.add().m_view, owned);
            if (rc == OvErrC_ok && entries[entries.size() - 1].m_view.m_type == OvSrlEntry_Plain)
                m_braceLine = m_braceLine || begins_with_brace(at);
            if (rc != OvErrC_ok)
                entries.drop_last();
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            if (rc == OvErrC_okEndOfRecord)
                return OvErrC_ok;
        }
    }
    bool failed() const { return m_in.failed(); }
    std::istream& reading()
    {
        static std::istringstream marker;
        return marker;
    }
    // Whether a plain line of the block began with a brace, which a nested block's count of
    // braces takes for a block line of its own.
    bool met_brace_line() const { return m_braceLine; }

private:
    bool begins_with_brace(size_t at) const
    {
        const std::string_view text = m_in.text();
        // Carriage returns before the brace are passed over: "\r{x" counts as beginning with a
        // brace, and so does "{x".
        while (at < text.size() && text[at] == '\r')
            ++at;
        return at < text.size() && text[at] == '{';
    }

    OvSrlText& m_in;
    bool m_braceLine = false;
};

void end_line(std::ostream& out)
{
    out << '\n';
    out.flush();
}

} // namespace

struct OvObject::Impl {
    KeptEntries m_readEntries;
    // While a block is read from a text: its entries, which members take before those kept.
    ViewEntries* m_reading = nullptr;
    // Null until connection_data() is first called, so an object that takes no part in signals
    // carries none.
    std::unique_ptr<OvConnectionData> m_connections;
    // The position of the class in the object index; negative while the object is not registered.
    int m_classId = -1;
};

OvObject::OvObject() = default;

OvObject::OvObject(const OvObject& other)
{
    *this = other;
}

OvObject& OvObject::operator=(const OvObject& other)
{
    // Without this check the object would drop its own connections below and then find none to
    // copy from.
    if (this == &other)
        return *this;
    m_impl->m_classId = other.m_impl->m_classId;
    m_impl->m_readEntries.assign(other.m_impl->m_readEntries);
    // Destroying the old data cuts this object's links on both sides. m_reading is left alone in
    // this method, as it belongs to a read in progress.
    m_impl->m_connections.reset();
    if (other.m_impl->m_connections) {
        m_impl->m_connections = std::make_unique<OvConnectionData>(*other.m_impl->m_connections);
        // The copied connection data still names the other object as owner, and links cut later
        // would be looked up under the wrong address.
        m_impl->m_connections->set_owner(this);
    }
    return *this;
}

OvObject::~OvObject()
{
    m_impl->m_readEntries.clear();
    // The data's destructor makes each peer forget this object, so that no sender goes on calling
    // it.
    m_impl->m_connections.reset();
}

bool OvObject::operator==(const OvObject& other) const
{
    const KeptEntries& mine = m_impl->m_readEntries;
    const KeptEntries& theirs = other.m_impl->m_readEntries;
    // Entries that no member took count as part of the value: objects with equal class but
    // different leftovers, or the same ones in another order, are unequal.
    const auto same = [](const KeptEntry& a, const KeptEntry& b) { return a.m_entry == b.m_entry; };
    return m_impl->m_classId == other.m_impl->m_classId &&
           m_impl->m_connections == other.m_impl->m_connections &&
           std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(), same);
}

std::ostream& OvObject::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvObject", out, indent);
    dump.section("Read Entries");
    for (const KeptEntry& entry : m_impl->m_readEntries)
        entry.m_entry.dump(out, indent + 1);
    if (m_impl->m_connections) {
        dump.section("Connections");
        m_impl->m_connections->dump(out, indent + 1);
    }
    return out;
}

// The contract for overrides: with an input the members take their entries, with only an output
// they are written, each tag put under the prefix. The base has no members of its own and so
// leaves all entries unconsumed.
int OvObject::serialise(std::istream*, std::ostream*, const std::string&)
{
    return OvErrC_ok;
}

void OvObject::register_class() {}

// Answering false sends the reader on to collect the block entry by entry. An override that
// answers true must have read the whole block, because read_object_from then returns at once.
bool OvObject::read_known_form(OvSrlText&)
{
    return false;
}

void OvObject::reset()
{
    clear_read_entries();
}

void OvObject::clear_read_entries()
{
    m_impl->m_readEntries.clear();
}

int OvObject::read_entry_count() const
{
    return static_cast<int>(m_impl->m_readEntries.size());
}

OvSerialisationEntry* OvObject::read_entry(int index) const
{
    if (index < 0 || index >= read_entry_count())
        return nullptr;
    // Points into the object's list, so it is valid only until the kept entries change. An index
    // out of range gives null without raising an error, unlike remove_read_entry.
    return &m_impl->m_readEntries[static_cast<size_t>(index)].m_entry;
}

void OvObject::remove_read_entry(int index)
{
    if (index < 0 || index >= read_entry_count()) {
        ov_err_error(OvErrC_ArrayBounds, OV_HERE, "Element %d out of bounds (%d items)", index,
                     read_entry_count());
        return;
    }
    m_impl->m_readEntries.erase(static_cast<size_t>(index));
}

// Copies through the class's registered create function, which gets this object as its source. An
// unregistered class or a missing function raises an error and gives null. The caller owns the
// copy.
OvObject* OvObject::clone() const
{
    const int id = m_impl->m_classId;
    if (id < 0) {
        ov_err_error(OvErrC_ObjectNotRegistered, OV_HERE, "Object has invalid id %d", id);
        return nullptr;
    }
    OvObjectIndex* index = OvObjectIndex::instance();
    // The ID is checked against the count before the lookup; negative ones have already been
    // turned away.
    OvObjectIndexEntry* entry = id < index->get_count() ? index->find_by_id(id) : nullptr;
    if (!entry) {
        ov_err_error(OvErrC_ObjectNotRegistered, OV_HERE, "Object %d not in class index", id);
        return nullptr;
    }
    if (!entry->get_create_function()) {
        ov_err_error(OvErrC_ObjectFuncNotRegistered, OV_HERE, "Object %d has no cloner.", id);
        return nullptr;
    }
    OvObject* copy = nullptr;
    try {
        const int rc = entry->get_create_function()(&copy, this);
        if (ov_err_is_error(rc))
            ov_err_pass(OV_HERE, nullptr);
        // A function that reports success but leaves the pointer null is treated as failed too.
        if (ov_err_is_error(rc) || !copy) {
            ov_err_error(OvErrC_ObjectFuncNotRegistered, OV_HERE, "Create function failed for %d",
                         id);
            return nullptr;
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return copy;
}

int OvObject::register_as(const std::string& name, OvCreateFunction function)
{
    // The index is handed the address of this object's class ID, which is how the object gets its
    // number.
    return OvObjectIndex::instance()->register_class(name, function, &m_impl->m_classId);
}

void OvObject::take_class_id(int classId)
{
    m_impl->m_classId = classId;
}

int OvObject::register_creator(const std::string& name, OvCreateFunction function)
{
    // No object is involved, so no ID is stored anywhere. A class can thus be registered before
    // its first object exists, for instance from the initialiser of a constant.
    return OvObjectIndex::instance()->register_class(name, function, nullptr);
}

int OvObject::register_known_form_creator(const std::string& name, OvCreateFunction function,
                                          const OvKnownForm& form)
{
    const int id = register_creator(name, function);
    // The form is kept by address and must live as long as the index uses it. The class has to be
    // registered first, since the entry is looked up by the ID this gives.
    OvObjectIndex::instance()->find_by_id(id)->set_known_form(&form);
    return id;
}

int OvObject::class_id_of(const std::string& name)
{
    const OvObjectIndexEntry* entry = OvObjectIndex::instance()->find_by_name(name);
    return entry ? entry->get_id() : -1;
}

int OvObject::find_index_entry(const std::string& name, OvObjectIndexEntry*& entry) const
{
    entry = nullptr;
    const int id = m_impl->m_classId;
    // Checked even when a name is given: an unregistered object cannot look up other classes
    // through this method either.
    if (id < 0)
        return ov_err_error(OvErrC_ObjectNotRegistered, OV_HERE, "Object has invalid id %d", id);
    OvObjectIndex* index = OvObjectIndex::instance();
    if (name.empty()) {
        entry = id < index->get_count() ? index->find_by_id(id) : nullptr;
        if (!entry)
            return ov_err_error(OvErrC_ObjectNotRegistered, OV_HERE, "Object %d not in class index",
                                id);
    } else {
        entry = index->find_by_name(name);
        if (!entry)
            return ov_err_error(OvErrC_ObjectNotRegistered, OV_HERE, "Object %s not in class index",
                                name.c_str());
    }
    return OvErrC_ok;
}

const std::string& OvObject::class_name() const
{
    // Static, because the method returns a reference that must still be valid after an
    // unsuccessful lookup.
    static const std::string kNoName;
    OvObjectIndexEntry* entry = nullptr;
    if (ov_err_is_error(find_index_entry(std::string(), entry)) || !entry)
        return kNoName;
    return entry->get_name();
}

int OvObject::get_class_id() const
{
    return m_impl->m_classId;
}

bool OvObject::has_known_form() const
{
    const int id = m_impl->m_classId;
    const OvObjectIndex* index = OvObjectIndex::instance();
    // Looks the class up directly and not through find_index_entry, so asking an unregistered
    // object gives false without raising an error.
    const OvObjectIndexEntry* entry =
        id >= 0 && id < index->get_count() ? index->find_by_id(id) : nullptr;
    return entry && entry->get_known_form();
}

void OvObject::full_tag(const std::string& prefix, const std::string& tag, std::string& out)
{
    // Built in place: every member of every object read or written asks for its tag.
    out.clear();
    // Prefix "a" and tag "b" give "a+b"; without a prefix the result is "b" with no plus sign. As
    // out is cleared first, it must not be the same string as prefix or tag.
    if (!prefix.empty()) {
        out.reserve(prefix.size() + 1 + tag.size());
        out.append(prefix).append(1, '+');
    }
    out.append(tag);
}

// The order matters to readers: the class line first, then the members, then the entries kept from
// an earlier read, so that unknown entries survive a read followed by a write. The closing brace
// comes last and marks the block as complete. An unregistered object fails before anything is
// written.
int OvObject::write(std::ostream& out) const
{
    try {
        OvObjectIndexEntry* entry = nullptr;
        if (ov_err_is_error(find_index_entry(std::string(), entry)))
            return ov_err_pass(OV_HERE, nullptr);
        out << '{' << entry->get_name();
        end_line(out);
        // With only an output stream serialise reads the members and changes nothing.
        if (ov_err_is_error(const_cast<OvObject*>(this)->serialise(nullptr, &out, std::string())))
            return ov_err_pass(OV_HERE, "while writing %s", entry->get_name().c_str());
        if (ov_err_is_error(write_read_entries(out)))
            return ov_err_pass(OV_HERE, "while writing %s", entry->get_name().c_str());
        out << '}';
        end_line(out);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvObject::write_read_entries(std::ostream& out) const
{
    for (const KeptEntry& entry : m_impl->m_readEntries)
        if (ov_err_is_error(entry.m_entry.write(out)))
            return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvObject::read_entries(std::istream& in)
{
    StreamSource source(in);
    return read_entries_from(source);
}

template <class Source> int OvObject::read_entries_from(Source& source)
{
    KeptEntries& entries = m_impl->m_readEntries;
    // Entries left from an earlier read are dropped, so they do not mix with those of the new
    // block.
    entries.clear();
    entries.reserve(kTypicalEntries);
    for (;;) {
        // The same pattern as for a text: read into the new place, then drop it unless it turned
        // out to be an entry.
        const int rc = source.read_entry(entries.add().m_entry);
        if (rc != OvErrC_ok)
            entries.drop_last();
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        if (rc == OvErrC_okEndOfRecord)
            return OvErrC_ok;
    }
}

int OvObject::read_object(std::istream& in, OvObject** outClass, OvObject* inClass)
{
    StreamSource source(in);
    return read_object_from(source, outClass, inClass);
}

int OvObject::read_object(OvSrlText& in, OvObject** outClass, OvObject* inClass)
{
    TextSource source(in);
    return read_object_from(source, outClass, inClass);
}

// Reads an entry and, where it can, the object inside it in one go. The known form is tried first,
// then a direct read of the nested block, and anything unusual falls back to a plain entry read
// with *object left null. The caller owns an object it gets.
int OvObject::read_entry_object(OvSrlText& in, OvSrlEntryView& entry,
                                std::forward_list<std::string>& owned, std::string_view objectTag,
                                OvObject** object)
{
    if (object)
        *object = nullptr;
    OvKnownForm::Room room;
    size_t length = 0;
    // Past the end after a last line without its line feed.
    const size_t at = std::min(in.position(), in.text().size());
    // Works on a view of the remaining text, so a failed attempt leaves the reader where it was.
    const OvKnownForm* form =
        object ? read_known_entry(in.text().substr(at), objectTag, entry, length, room) : nullptr;
    if (form) {
        *object = form->make(room);
        // The length was measured from the current position, so the sum is the end of the entry.
        in.skip_seen_plain_lines(in.position() + length);
        return OvErrC_ok;
    }
    // The attempt runs on a copy of the reader. The caller's reader stays at the start of the
    // entry until everything has succeeded, which is what makes each fallback below possible.
    OvSrlText direct = in;
    std::string_view line;
    bool opensBlock = false;
    if (!object || !direct.read_line(line) || direct.line_was_cleaned() || line.empty() ||
        line[0] != '@' || ov_srl_parse_line(line, entry, opensBlock, owned) != OvErrC_ok ||
        entry.m_tag.substr(0, objectTag.size()) != objectTag)
        return ov_srl_read_entry(in, entry, owned);
    const size_t begin = direct.position();
    // A second copy looks one line ahead for the opening brace, because direct must still stand
    // before the class line when the nested read starts.
    OvSrlText ahead = direct;
    if (!ahead.read_line(line) || line.empty() || line[0] != '{')
        return ov_srl_read_entry(in, entry, owned);
    TextSource source(direct);
    OvObject* created = nullptr;
    const int rc = read_object_from(source, &created, nullptr);
    // Takes the object before the result is checked, so that a half-read one is deleted on an
    // error or a fallback.
    std::unique_ptr<OvObject> read(created);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    // The block ends elsewhere for the count of braces: it is read as any other.
    if (source.met_brace_line())
        return ov_srl_read_entry(in, entry, owned);
    // The entry still gets the text of its block in addition to the object, as an ordinary read
    // would give it.
    entry.m_value = ov_srl_lines_as_read(direct, begin, owned);
    in = direct;
    *object = read.release();
    return OvErrC_ok;
}

// Recognises an entry whose class registered a fixed layout. Null means the text must be read
// another way; entry and length are set only on success.
const OvKnownForm* OvObject::read_known_entry(std::string_view text, std::string_view objectTag,
                                              OvSrlEntryView& entry, size_t& length,
                                              OvKnownForm::Room& room)
{
    OvSrlText in(text);
    OvSrlKnownLines head(in);
    std::string_view entryLine;
    std::string_view classLine;
    // Both the entry line and the class line must be plain for this route, and the entry's tag
    // need only begin with objectTag.
    if (!head.plain_line(entryLine) || entryLine.substr(0, 1) != "@" ||
        entryLine.substr(1, objectTag.size()) != objectTag || !head.plain_line(classLine) ||
        classLine.substr(0, 1) != "{")
        return nullptr;
    const OvObjectIndexEntry* found =
        OvObjectIndex::instance()->find_by_name(std::string(classLine.substr(1)));
    const OvKnownForm* form = found ? found->get_known_form() : nullptr;
    if (!form)
        return nullptr;
    // Moves the reader past the two lines looked at, so the form starts at the first line inside
    // the block.
    head.pass_lines_read();
    if (!form->read(in, room))
        return nullptr;
    entry.m_type = OvSrlEntry_Object;
    entry.m_tag = entryLine.substr(1);
    // The value starts after the entry line and its line feed: "@w" has 2 characters, so it begins
    // at offset 3, at the brace of the class line. It ends where the form stopped reading.
    const size_t begin = entryLine.size() + 1;
    entry.m_value = text.substr(begin, in.position() - begin);
    length = in.position();
    return form;
}

template <class Source>
int OvObject::read_object_from(Source& source, OvObject** outClass, OvObject* inClass)
{
    // The caller must pass exactly one: outClass to have an object created, inClass to fill an
    // existing one.
    if (!outClass && !inClass)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "Both inClass and outClass were NULL.");
    if (outClass && inClass)
        return ov_err_error(OvErrC_NullPointer, OV_HERE,
                            "Both inClass and outClass were supplied.");
    std::string line;
    // Lines before the block are skipped, whatever they hold. If the source ends first, the answer
    // is end of file and outClass is not written.
    do {
        if (!source.read_line(line))
            return OvErrC_okEndOfFile;
    } while (line.empty() || line[0] != '{');
    // Everything after the brace is the class name, with nothing trimmed.
    const std::string name = line.substr(1);
    // The object made is the caller's once this returns, whatever it answers; one that a throw
    // (an error raised as thrown, or memory that ran out) leaves half read is deleted here.
    OvObject* made = nullptr;
    // Only an object created here is deleted. One passed as inClass belongs to the caller and
    // stays, even half read.
    const auto drop_made = [&made, outClass] {
        if (!made)
            return;
        delete made;
        *outClass = nullptr;
    };
    try {
        // The class on the line must be registered even when the caller supplies the object to
        // fill.
        const OvObjectIndexEntry* entry = OvObjectIndex::instance()->find_by_name(name);
        if (!entry)
            return ov_err_error(OvErrC_ObjectUnknown, OV_HERE, "Could not identify object %s",
                                name.c_str());
        if (!entry->get_create_function())
            return ov_err_error(OvErrC_ObjectFuncNotRegistered, OV_HERE,
                                "No create function for %s", name.c_str());
        // Stays alive through serialise, so blocks that members read from within it count as
        // deeper levels.
        const ReadDepthGuard depth;
        if (depth.too_deep())
            return ov_err_error(OvErrC_FileInvalid, OV_HERE,
                                "Objects are nested deeper than %d levels at %s.",
                                kMaxObjectNesting, name.c_str());
        OvObject* target = inClass;
        if (outClass) {
            OvObject* created = nullptr;
            if (ov_err_is_error(entry->get_create_function()(&created, nullptr)))
                return ov_err_pass(OV_HERE, nullptr);
            *outClass = made = created;
            if (!created)
                return ov_err_error(OvErrC_ObjectFuncNotRegistered, OV_HERE,
                                    "Create function failed for %s", name.c_str());
            target = created;
        }
        // From here on the work is on the target's own data, whether it was created above or
        // passed in.
        Impl& d = *target->m_impl;
        if constexpr (Source::kReadsText) {
            // Only a new object's state before the block is known to be its default.
            if (outClass && target->read_known_form(source.text()))
                return OvErrC_ok;
            // The outermost block has level 1 and uses list 0. A nested read uses the next list,
            // so the entries its parent is still working through are not disturbed.
            ViewEntries& entries = t_viewEntries[static_cast<size_t>(depth.level() - 1)];
            // Must outlive the copying loop below, since the views may point into these strings.
            std::forward_list<std::string> owned;
            if (ov_err_is_error(source.read_entries(entries, owned)))
                return ov_err_pass(OV_HERE, "while reading %s", name.c_str());
            // Tested before serialise runs, so a block that was cut short does not change the
            // members.
            if (source.failed())
                return too_short(OV_HERE);
            // Entries kept from an earlier read go before the members run; only this block's
            // leftovers may be stored afterwards.
            d.m_readEntries.clear();
            {
                // The inner scope ends before the leftovers are copied, so the object no longer
                // points at a list that the next block of this level will use again.
                const ReadingScope reading(d.m_reading, entries);
                if (ov_err_is_error(target->serialise(&source.reading(), nullptr, std::string())))
                    return ov_err_pass(OV_HERE, "while reading %s", name.c_str());
            }
            for (const ViewEntry& left : entries) {
                const OvSrlEntryView& view = left.m_view;
                // The views refer to the caller's text, which may be gone after the read, so the
                // object gets strings of its own.
                d.m_readEntries.add().m_entry = OvSerialisationEntry(
                    view.m_type, std::string(view.m_tag), std::string(view.m_value));
            }
        } else {
            // A stream cannot be viewed in place: the entries go straight into the object's own
            // list, the members take theirs from there, and what remains is already stored.
            if (ov_err_is_error(target->read_entries_from(source)))
                return ov_err_pass(OV_HERE, "while reading %s", name.c_str());
            if (source.failed())
                return too_short(OV_HERE);
            if (ov_err_is_error(target->serialise(&source.reading(), nullptr, std::string())))
                return ov_err_pass(OV_HERE, "while reading %s", name.c_str());
        }
        d.m_readEntries.settle();
    } catch (OvErrDetails& e) {
        drop_made();
        // The object is deleted first, because the rethrow leaves this handler.
        ov_err_rethrow(e, OV_HERE);
    } catch (...) {
        drop_made();
        throw;
    }
    return OvErrC_ok;
}

int OvObject::read(std::istream& in)
{
    // A stream without a block gives end of file, which is no error, so this method answers ok and
    // leaves the object as it was. create_from_stream passes that answer on.
    if (ov_err_is_error(read_object(in, nullptr, this)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvObject::create_from_stream(std::istream& in, OvObject** out)
{
    const int rc = read_object(in, out, nullptr);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    // Handed on as it is, so that end of file tells a caller reading object after object that
    // there are no more.
    return rc;
}

int OvObject::read_from_string(const std::string& text)
{
    OvSrlText in(text);
    if (ov_err_is_error(read_object(in, nullptr, this)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvObject::create_from_string(const std::string& text, OvObject** out)
{
    if (ov_err_is_error(create_from_text(text, out)))
        return ov_err_pass(OV_HERE, nullptr);
    // End of file becomes ok here. A caller that must tell a text without a block can test *out,
    // if it set that to null before, or use create_from_text.
    return OvErrC_ok;
}

int OvObject::create_from_text(std::string_view text, OvObject** out)
{
    OvSrlText in(text);
    const int rc = read_object(in, out, nullptr);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return rc;
}

int OvObject::to_string(std::string& text) const
{
    OvStringStream out;
    const int rc = write(out);
    // Done before the result is checked: after a failure text holds whatever had been written so
    // far, and its former content is gone either way.
    text.swap(out.text());
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// Compares what both objects would write, so the class name and the kept entries count, while
// state that serialise leaves out does not.
bool OvObject::same_text(const OvObject& other) const
{
    std::string mine;
    std::string theirs;
    to_string(mine);
    other.to_string(theirs);
    return mine == theirs;
}

// Only what is written is carried over, and the class ID and the links of this object stay as they
// are. Unlike assignment, it goes through the class's own serialise in both directions.
int OvObject::copy_via_text(const OvObject& other)
{
    OvStringStream out;
    if (ov_err_is_error(other.write(out)))
        return ov_err_pass(OV_HERE, nullptr);
    if (ov_err_is_error(read_from_string(out.text())))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// Writes the object to a temporary file, reads it back and clones it. With compare, both results
// must write the same text and be equal to this object. With readInto the file is read into that
// object, which stays the caller's; otherwise a new one is created and deleted here.
bool OvObject::self_test(bool compare, std::ostream* report, OvObject* readInto)
{
    OvObjectIndex* index = OvObjectIndex::instance();
    const int id = m_impl->m_classId;
    const OvObjectIndexEntry* entry =
        id >= 0 && id < index->get_count() ? index->find_by_id(id) : nullptr;
    if (!entry) {
        if (report)
            *report << "Object not registered in class index.\n";
        return false;
    }
    const std::string& name = entry->get_name();
    // The directory and the file in it are removed when this goes out of scope.
    const QTemporaryDir dir;
    if (!dir.isValid()) {
        ov_err_warning(OvErrC_FileCreate, OV_HERE, "No temporary directory for the test of %s.",
                       name.c_str());
        return false;
    }
    const std::string path = ov_from_qstring(dir.filePath(kSelfTestFile));
    std::unique_ptr<OvObject> created;
    std::unique_ptr<OvObject> copy;
    const auto failed = [] {
        ov_err_pass(OV_HERE, nullptr);
        return false;
    };
    try {
        {
            // The enclosing braces close the file, and so flush it, before it is opened again for
            // reading.
            std::ofstream file(path, std::ios::out | std::ios::trunc);
            if (ov_err_is_serious(write(file)))
                return failed();
        }
        OvObject* readObject = readInto;
        {
            std::ifstream file(path);
            OvObject* fresh = nullptr;
            const int rc = readInto ? readInto->read(file) : create_from_stream(file, &fresh);
            // Holds only an object made here. With readInto fresh is null and nothing is deleted.
            created.reset(fresh);
            if (!readInto)
                readObject = fresh;
            if (ov_err_is_error(rc) || !readObject)
                return failed();
        }
        copy.reset(clone());
        if (!copy)
            return failed();
        if (report) {
            *report << "Original Object " << name << '\n';
            write(*report);
            *report << "Read Object " << name << '\n';
            readObject->write(*report);
            *report << "Cloned Object " << name << '\n';
            copy->write(*report);
        }
        // Without comparison it is enough that writing, reading and cloning worked.
        if (!compare)
            return true;
        std::string original;
        to_string(original);
        const auto passes = [&](const OvObject& other, const char* what) {
            std::string text;
            other.to_string(text);
            // Both tests are needed: the text shows what is stored, and operator== can cover state
            // that is never written.
            const bool same = text == original && *this == other;
            if (!same && report)
                *report << what << name << " failed equality test.\n";
            return same;
        };
        // Both are run before the results are combined, so that the report names each failure and
        // not just the first.
        const bool readPasses = passes(*readObject, "Read object ");
        const bool clonePasses = passes(*copy, "Cloned object ");
        return readPasses && clonePasses;
    } catch (OvErrDetails&) {
        return failed();
    }
}

// Takes the first value entry of the tag; further ones stay in the block. If there is none, value
// keeps what it had, which is how a default set beforehand survives. The answer after reading does
// not tell the two cases apart.
int OvObject::serialise_string(std::istream* in, std::ostream* out, std::string_view prefix,
                               std::string_view tag, std::string& value)
{
    const FullTag full(prefix, tag);
    try {
        if (in) {
            const int rc = take_entries(
                sources_of(*m_impl), EntryKinds::Value, full, false,
                [&value](std::string_view text) {
                    // The text is copied at once, since the view may point into an entry that
                    // leaves when take_entries returns.
                    value.assign(text);
                    return int(OvErrC_ok);
                },
                nullptr);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_okEndOfFile;
        }
        if (out && ov_err_is_error(ov_srl_write_value(prefix, tag, value, *out)))
            return ov_err_pass(OV_HERE, "while writing %s", full.text().c_str());
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

void OvObject::note_refused_value(std::string_view tag, std::string_view text)
{
    // The first refusal wins; later ones are ignored until take_refused_value has collected it.
    if (t_refused.m_noted)
        return;
    t_refused.m_noted = true;
    t_refused.m_tag = tag;
    t_refused.m_text = text;
}

bool OvObject::take_refused_value(std::string& tag, std::string& text)
{
    if (!t_refused.m_noted)
        return false;
    // Clearing the flag lets the next refusal be noted. The swapped-in old contents of the
    // caller's strings do no harm, as they count only while the flag is set.
    t_refused.m_noted = false;
    tag.swap(t_refused.m_tag);
    text.swap(t_refused.m_text);
    return true;
}

int OvObject::serialise_value(std::istream* in, std::ostream* out, std::string_view prefix,
                              std::string_view tag, OvSrl& binding)
{
    const FullTag full(prefix, tag);
    try {
        if (in) {
            const int rc = read_binding(sources_of(*m_impl), EntryKinds::Value, full, binding);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, "while reading %s", full.text().c_str());
            // Passed on so that the caller can tell a missing single value, which answers end of
            // file, from one that was read.
            return rc;
        }
        if (!out)
            return OvErrC_ok;
        std::string text;
        // One entry is written for each element, all under the same tag, and reading an array
        // collects them again in that order. An empty binding writes nothing.
        for (int i = 0; i < binding.element_count(); ++i)
            if (ov_err_is_error(binding.write_to_text(text, i)) ||
                ov_err_is_error(ov_srl_write_value(prefix, tag, text, *out)))
                return ov_err_pass(OV_HERE, "while writing %s", full.text().c_str());
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvObject::serialise_objects(std::istream* in, std::ostream* out, std::string_view prefix,
                                std::string_view tag, OvSrl& binding)
{
    const FullTag full(prefix, tag);
    try {
        if (in) {
            const int rc = read_binding(sources_of(*m_impl), EntryKinds::Object, full, binding);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, "while reading %s", full.text().c_str());
            return rc;
        }
        if (!out)
            return OvErrC_ok;
        // Made once before the loop, since every element's head line needs the same full tag.
        const std::string fullText = full.text();
        for (int i = 0; i < binding.element_count(); ++i) {
            // The head line with the tag must come directly before the element's own block, as the
            // reader expects an object entry to be laid out that way.
            ov_srl_write_object_head(fullText, *out);
            if (ov_err_is_error(binding.write(*out, i)))
                return ov_err_pass(OV_HERE, "while writing %s", fullText.c_str());
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvObject::serialise_string_array(std::istream* in, std::ostream* out, std::string_view prefix,
                                     std::string_view tag, OvPtrArray<std::string>& strings)
{
    const FullTag full(prefix, tag);
    try {
        if (in) {
            // Cleared before taking, so a block without the tag leaves the array empty and not
            // with its old strings.
            strings.clear();
            const int rc = take_entries(
                sources_of(*m_impl), EntryKinds::Any, full, true,
                [&strings](std::string_view text) {
                    strings.add(new std::string(text));
                    return int(OvErrC_ok);
                },
                nullptr);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
        // The test of out in the condition makes the call do nothing when neither stream is given.
        for (int i = 0; out && i < strings.length(); ++i)
            if (ov_err_is_error(ov_srl_write_value(prefix, tag, *strings[i], *out)))
                return ov_err_pass(OV_HERE, "while writing %s", full.text().c_str());
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Does for a vector of strings what serialise_string_array does for an array of pointers, with the
// same text form, so either can read what the other wrote.
int OvObject::serialise_string_vector(std::istream* in, std::ostream* out, std::string_view prefix,
                                      std::string_view tag, std::vector<std::string>& strings)
{
    const FullTag full(prefix, tag);
    try {
        if (in) {
            strings.clear();
            const int rc = take_entries(
                sources_of(*m_impl), EntryKinds::Any, full, true,
                [&strings](std::string_view text) {
                    strings.emplace_back(text);
                    return int(OvErrC_ok);
                },
                nullptr);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
        for (size_t i = 0; out && i < strings.size(); ++i)
            if (ov_err_is_error(ov_srl_write_value(prefix, tag, strings[i], *out)))
                return ov_err_pass(OV_HERE, "while writing %s", full.text().c_str());
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvObject::serialise_string_map(std::istream* in, std::ostream* out, std::string_view prefix,
                                   std::string_view tag, OvStringMap& map, bool forceUnique)
{
    OvSrlStringMapArray binding(map, forceUnique);
    // Writing needs nothing special and goes through the binding like any array; only reading
    // takes its own route below.
    if (!in) {
        if (ov_err_is_error(serialise_value(nullptr, out, prefix, tag, binding)))
            return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }
    const FullTag full(prefix, tag);
    try {
        // Unlike the binding's own read, every kind of entry counts and the whole text is kept.
        binding.clear();
        const int rc = take_entries(
            sources_of(*m_impl), EntryKinds::Any, full, true,
            [&binding](std::string_view text) {
                binding.add_element(std::string(text));
                return int(OvErrC_ok);
            },
            nullptr);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvObject::serialise_plain_lines(std::istream* in, std::ostream* out,
                                    OvPtrArray<std::string>& lines)
{
    try {
        if (in) {
            lines.clear();
            // Plain lines carry no tag, so the empty one passed here is not looked at. All plain
            // lines of the block are taken, leaving none to be kept for the next write.
            const int rc = take_entries(
                sources_of(*m_impl), EntryKinds::Plain, FullTag({}, {}), true,
                [&lines](std::string_view text) {
                    lines.add(new std::string(text));
                    return int(OvErrC_ok);
                },
                nullptr);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
        for (int i = 0; out && i < lines.length(); ++i)
            if (ov_err_is_error(ov_srl_write_plain(*lines[i], *out)))
                return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Any text is acceptable for a string, so nothing can be refused and the prefix and tag go unused.
// A value not found leaves the member as it was, and the answer matches serialise_string.
int OvObject::read_found(std::string_view, std::string_view, const OvFoundValue& found,
                         std::string& member)
{
    if (found.m_found)
        member.assign(found.m_text);
    return OvErrC_okEndOfFile;
}

int OvObject::found_unread(std::string_view prefix, std::string_view tag)
{
    // The full tag is put together only here, once a read has failed, so successful reads do not
    // pay for it.
    return ov_err_pass(OV_HERE, "while reading %s", FullTag(prefix, tag).text().c_str());
}

void OvObject::found_refused(std::string_view prefix, std::string_view tag, std::string_view text)
{
    note_refused_value(FullTag(prefix, tag).text(), text);
}

// Looks up several single values in one pass and calls read while their texts are still valid. The
// views in found must not be used after this returns, because the entries behind them have then
// left the list.
int OvObject::take_first_values_then(std::string_view prefix, const std::string_view* tags,
                                     OvFoundValue* found, size_t count, int (*read)(void*),
                                     void* callable)
{
    const EntrySources from = sources_of(*m_impl);
    if (from.m_reading)
        return take_first_of_each(*from.m_reading, prefix, tags, found, count, read, callable);
    return take_first_of_each(from.m_kept, prefix, tags, found, count, read, callable);
}

OvConnectionData& OvObject::connection_data()
{
    // Created on first use, with this object as owner. Code that only wants to look should call
    // get_connection_data, which creates nothing.
    if (!m_impl->m_connections)
        m_impl->m_connections = std::make_unique<OvConnectionData>(this);
    return *m_impl->m_connections;
}

OvConnectionData* OvObject::get_connection_data() const
{
    // Null for an object that never connected or set its blocking flag; callers have to test for
    // that.
    return m_impl->m_connections.get();
}

void OvObject::link_from(OvObject* sender, OvConnection* link)
{
    // This object is the receiver, so the link goes to the sender. Both sides must be recorded, or
    // destroying one object would leave a pointer to it in the other. Repeating a connection adds
    // nothing on either side.
    sender->connection_data().add_connection(link);
    connection_data().add_sender(sender);
}

int OvObject::connect(OvObject* sender, int signal, OvConnectionCallback callback)
{
    // Called on the receiver, whose member function the callback names. Without a sender nothing
    // is connected and the answer is still ok.
    if (sender)
        link_from(sender, new OvConnection(this, signal, callback));
    return OvErrC_ok;
}

int OvObject::connect(OvObject* sender, int signal, OvConnectionCallbackA callback)
{
    if (sender)
        link_from(sender, new OvConnection(this, signal, callback));
    return OvErrC_ok;
}

int OvObject::connect(OvObject* sender, int signal, OvConnectionCallbackB callback)
{
    if (sender)
        link_from(sender, new OvConnection(this, signal, callback));
    return OvErrC_ok;
}

int OvObject::disconnect(OvObject* other)
{
    // An object without connection data has no links in either direction, as link_from creates the
    // data on both sides.
    if (m_impl->m_connections && ov_err_is_error(m_impl->m_connections->disconnect(other)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvObject::send_signal(int signal)
{
    // Without connection data nobody can be listening, so sending costs only this test. A failure
    // in a receiver's callback comes back to the sender here.
    if (m_impl->m_connections && ov_err_is_error(m_impl->m_connections->send_signal(signal)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvObject::send_signal(int signal, int value)
{
    if (m_impl->m_connections && ov_err_is_error(m_impl->m_connections->send_signal(signal, value)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvObject::send_signal(int signal, void* value)
{
    if (m_impl->m_connections && ov_err_is_error(m_impl->m_connections->send_signal(signal, value)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void OvObject::set_signals_blocked(bool block)
{
    // Creates the connection data if need be, since the flag is stored there. An object can thus
    // be silenced before anything connects to it.
    connection_data().set_signals_blocked(block);
}

int ov_create_cast_failed(const char* className, const std::string& location)
{
    // The location comes from the caller, so the error names the place of the cast and not this
    // helper.
    return ov_err_error(OvErrC_DynamicCast, location, "Dynamic cast to %s failed.", className);
}

} // namespace Orvalin

#include "ovobject.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overror.h"
#include "ovobjectindex.h"
#include "ovobjectindexentry.h"
#include "ovsrl.h"
#include "ovsrlstringmaparray.h"
#include "textutils.h"

#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <functional>
#include <locale>
#include <sstream>

namespace Orvalin {

namespace {

// No stored class nests objects this deep; a deeper file is damaged or hostile, and every level
// holds a copy of the text below it.
constexpr int kMaxObjectNesting = 32;

const char* const kSelfTestFile = "ovclassST.txt";

thread_local int t_readDepth = 0;

// Counts the blocks being read inside one another on this thread.
class ReadDepthGuard
{
public:
    ReadDepthGuard() { ++t_readDepth; }
    ~ReadDepthGuard() { --t_readDepth; }
    ReadDepthGuard(const ReadDepthGuard&) = delete;
    ReadDepthGuard& operator=(const ReadDepthGuard&) = delete;
    bool too_deep() const { return t_readDepth > kMaxObjectNesting; }
};

// Which entries a member operation takes.
enum class EntryKinds { Value, Object, Any, Plain };

bool entry_matches(const OvSerialisationEntry& entry, EntryKinds kinds, const std::string& tag)
{
    switch (kinds) {
    case EntryKinds::Plain:
        return entry.get_type() == OvSrlEntry_Plain;
    case EntryKinds::Value:
        return entry.get_type() == OvSrlEntry_Value && entry.get_tag() == tag;
    case EntryKinds::Object:
        return entry.get_type() == OvSrlEntry_Object && entry.get_tag() == tag;
    case EntryKinds::Any:
        break;
    }
    return entry.get_tag() == tag;
}

using Entries = std::vector<std::unique_ptr<OvSerialisationEntry>>;
using TakeEntry = std::function<int(const std::string& value)>;

// Taken entries are emptied where they stand and leave together when the member is done, also
// when a take throws: removing each one from the middle would make a block cost the square of
// its entries.
class TakenEntries
{
public:
    explicit TakenEntries(Entries& entries) : m_entries(entries) {}
    TakenEntries(const TakenEntries&) = delete;
    TakenEntries& operator=(const TakenEntries&) = delete;
    ~TakenEntries()
    {
        if (m_count > 0)
            m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), nullptr),
                            m_entries.end());
    }

    void take(std::unique_ptr<OvSerialisationEntry>& entry)
    {
        entry.reset();
        ++m_count;
    }
    int count() const { return m_count; }

private:
    Entries& m_entries;
    int m_count = 0;
};

// Hands the matching unconsumed entries to take in block order and removes each one taken (all
// of them, or only the first). An entry whose take fails stays, and the failure is answered.
int take_entries(Entries& entries, EntryKinds kinds, const std::string& tag, bool all,
                 const TakeEntry& take, int* found)
{
    TakenEntries taken(entries);
    for (std::unique_ptr<OvSerialisationEntry>& entry : entries) {
        if (!entry_matches(*entry, kinds, tag))
            continue;
        if (ov_err_is_error(take(entry->get_value())))
            return ov_err_pass(OV_HERE, nullptr);
        taken.take(entry);
        if (!all)
            break;
    }
    if (found)
        *found = taken.count();
    return OvErrC_ok;
}

std::string full_tag_of(const std::string& prefix, const std::string& tag)
{
    std::string full;
    OvObject::full_tag(prefix, tag, full);
    return full;
}

// Numbers in the format are "C" whatever the user's locale.
void use_c_locale(std::ios& stream)
{
    stream.imbue(std::locale::classic());
}

// Feeds a binding the entries of its tag, each through its own stream.
int read_binding(Entries& entries, EntryKinds kinds, const std::string& tag, OvSrl& binding)
{
    int rc = binding.clear();
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    int found = 0;
    rc = take_entries(
        entries, kinds, tag, binding.is_array(),
        [&binding](const std::string& value) {
            std::istringstream text(value);
            use_c_locale(text);
            return binding.read(text);
        },
        &found);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return binding.is_array() || found > 0 ? OvErrC_ok : OvErrC_okEndOfFile;
}

void end_line(std::ostream& out)
{
    out << '\n';
    out.flush();
}

} // namespace

struct OvObject::Impl {
    Entries m_readEntries;
    std::unique_ptr<OvConnectionData> m_connections;
    int m_classId = -1;
};

OvObject::OvObject() : m_impl(std::make_unique<Impl>()) {}

OvObject::OvObject(const OvObject& other) : m_impl(std::make_unique<Impl>())
{
    *this = other;
}

OvObject& OvObject::operator=(const OvObject& other)
{
    if (this == &other)
        return *this;
    m_impl->m_classId = other.m_impl->m_classId;
    m_impl->m_readEntries.clear();
    m_impl->m_readEntries.reserve(other.m_impl->m_readEntries.size());
    for (const std::unique_ptr<OvSerialisationEntry>& entry : other.m_impl->m_readEntries)
        m_impl->m_readEntries.push_back(std::make_unique<OvSerialisationEntry>(*entry));
    m_impl->m_connections.reset();
    if (other.m_impl->m_connections) {
        m_impl->m_connections = std::make_unique<OvConnectionData>(*other.m_impl->m_connections);
        m_impl->m_connections->set_owner(this);
    }
    return *this;
}

OvObject::~OvObject()
{
    m_impl->m_readEntries.clear();
    m_impl->m_connections.reset();
}

bool OvObject::operator==(const OvObject& other) const
{
    const Entries& mine = m_impl->m_readEntries;
    const Entries& theirs = other.m_impl->m_readEntries;
    const auto same = [](const std::unique_ptr<OvSerialisationEntry>& a,
                         const std::unique_ptr<OvSerialisationEntry>& b) { return *a == *b; };
    return m_impl->m_classId == other.m_impl->m_classId &&
           m_impl->m_connections == other.m_impl->m_connections &&
           std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(), same);
}

std::ostream& OvObject::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvObject", out, indent);
    dump.section("Read Entries");
    for (const std::unique_ptr<OvSerialisationEntry>& entry : m_impl->m_readEntries)
        entry->dump(out, indent + 1);
    if (m_impl->m_connections) {
        dump.section("Connections");
        m_impl->m_connections->dump(out, indent + 1);
    }
    return out;
}

int OvObject::serialise(std::istream*, std::ostream*, const std::string&)
{
    return OvErrC_ok;
}

void OvObject::register_class() {}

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
    return m_impl->m_readEntries[static_cast<size_t>(index)].get();
}

void OvObject::remove_read_entry(int index)
{
    if (index < 0 || index >= read_entry_count()) {
        ov_err_error(OvErrC_ArrayBounds, OV_HERE, "Element %d out of bounds (%d items)", index,
                     read_entry_count());
        return;
    }
    m_impl->m_readEntries.erase(m_impl->m_readEntries.begin() + index);
}

OvObject* OvObject::clone() const
{
    const int id = m_impl->m_classId;
    if (id < 0) {
        ov_err_error(OvErrC_ObjectNotRegistered, OV_HERE, "Object has invalid id %d", id);
        return nullptr;
    }
    OvObjectIndex* index = OvObjectIndex::instance();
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
    return OvObjectIndex::instance()->register_class(name, function, &m_impl->m_classId);
}

int OvObject::register_creator(const std::string& name, OvCreateFunction function)
{
    return OvObjectIndex::instance()->register_class(name, function, nullptr);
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

void OvObject::full_tag(const std::string& prefix, const std::string& tag, std::string& out)
{
    out = prefix.empty() ? tag : prefix + "+" + tag;
}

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
    for (const std::unique_ptr<OvSerialisationEntry>& entry : m_impl->m_readEntries)
        if (ov_err_is_error(entry->write(out)))
            return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvObject::read_entries(std::istream& in)
{
    m_impl->m_readEntries.clear();
    for (;;) {
        auto entry = std::make_unique<OvSerialisationEntry>();
        const int rc = entry->read(in);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        if (rc == OvErrC_okEndOfRecord)
            return OvErrC_ok;
        m_impl->m_readEntries.push_back(std::move(entry));
    }
}

int OvObject::read_object(std::istream& in, OvObject** outClass, OvObject* inClass)
{
    if (!outClass && !inClass)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "Both inClass and outClass were NULL.");
    if (outClass && inClass)
        return ov_err_error(OvErrC_NullPointer, OV_HERE,
                            "Both inClass and outClass were supplied.");
    std::string line;
    do {
        if (!ov_srl_read_line(in, line))
            return OvErrC_okEndOfFile;
    } while (line.empty() || line[0] != '{');
    const std::string name = line.substr(1);
    try {
        const OvObjectIndexEntry* entry = OvObjectIndex::instance()->find_by_name(name);
        if (!entry)
            return ov_err_error(OvErrC_ObjectUnknown, OV_HERE, "Could not identify object %s",
                                name.c_str());
        if (!entry->get_create_function())
            return ov_err_error(OvErrC_ObjectFuncNotRegistered, OV_HERE,
                                "No create function for %s", name.c_str());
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
            *outClass = created;
            if (!created)
                return ov_err_error(OvErrC_ObjectFuncNotRegistered, OV_HERE,
                                    "Create function failed for %s", name.c_str());
            target = created;
        }
        if (ov_err_is_error(target->read_entries(in)))
            return ov_err_pass(OV_HERE, "while reading %s", name.c_str());
        // Only the closing line tells a whole block from a file that was cut short.
        if (in.fail())
            return ov_err_error(OvErrC_FileTooShort, OV_HERE,
                                "Could not find the end of the class marker.");
        if (ov_err_is_error(target->serialise(&in, nullptr, std::string())))
            return ov_err_pass(OV_HERE, "while reading %s", name.c_str());
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvObject::read(std::istream& in)
{
    if (ov_err_is_error(read_object(in, nullptr, this)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvObject::create_from_stream(std::istream& in, OvObject** out)
{
    const int rc = read_object(in, out, nullptr);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return rc;
}

int OvObject::read_from_string(const std::string& text)
{
    std::istringstream in(text);
    if (ov_err_is_error(read(in)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvObject::create_from_string(const std::string& text, OvObject** out)
{
    std::istringstream in(text);
    if (ov_err_is_error(create_from_stream(in, out)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvObject::to_string(std::string& text) const
{
    std::ostringstream out;
    write(out);
    text = out.str();
    return OvErrC_ok;
}

bool OvObject::same_text(const OvObject& other) const
{
    std::string mine;
    std::string theirs;
    to_string(mine);
    other.to_string(theirs);
    return mine == theirs;
}

int OvObject::copy_via_text(const OvObject& other)
{
    std::ostringstream out;
    if (ov_err_is_error(other.write(out)))
        return ov_err_pass(OV_HERE, nullptr);
    if (ov_err_is_error(read_from_string(out.str())))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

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
            std::ofstream file(path, std::ios::out | std::ios::trunc);
            if (ov_err_is_serious(write(file)))
                return failed();
        }
        OvObject* readObject = readInto;
        {
            std::ifstream file(path);
            OvObject* fresh = nullptr;
            const int rc = readInto ? readInto->read(file) : create_from_stream(file, &fresh);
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
        if (!compare)
            return true;
        std::string original;
        to_string(original);
        const auto passes = [&](const OvObject& other, const char* what) {
            std::string text;
            other.to_string(text);
            const bool same = text == original && *this == other;
            if (!same && report)
                *report << what << name << " failed equality test.\n";
            return same;
        };
        const bool readPasses = passes(*readObject, "Read object ");
        const bool clonePasses = passes(*copy, "Cloned object ");
        return readPasses && clonePasses;
    } catch (OvErrDetails&) {
        return failed();
    }
}

int OvObject::serialise_string(std::istream* in, std::ostream* out, const std::string& prefix,
                               const std::string& tag, std::string& value)
{
    const std::string full = full_tag_of(prefix, tag);
    try {
        if (in) {
            const int rc = take_entries(
                m_impl->m_readEntries, EntryKinds::Value, full, false,
                [&value](const std::string& text) {
                    value = text;
                    return int(OvErrC_ok);
                },
                nullptr);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_okEndOfFile;
        }
        if (out && ov_err_is_error(ov_srl_write_value(full, value, *out)))
            return ov_err_pass(OV_HERE, "while writing %s", full.c_str());
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvObject::serialise_value(std::istream* in, std::ostream* out, const std::string& prefix,
                              const std::string& tag, OvSrl& binding)
{
    const std::string full = full_tag_of(prefix, tag);
    try {
        if (in) {
            const int rc = read_binding(m_impl->m_readEntries, EntryKinds::Value, full, binding);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, "while reading %s", full.c_str());
            return rc;
        }
        if (!out)
            return OvErrC_ok;
        for (int i = 0; i < binding.element_count(); ++i) {
            std::ostringstream text;
            use_c_locale(text);
            if (ov_err_is_error(binding.write(text, i)) ||
                ov_err_is_error(ov_srl_write_value(full, text.str(), *out)))
                return ov_err_pass(OV_HERE, "while writing %s", full.c_str());
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvObject::serialise_objects(std::istream* in, std::ostream* out, const std::string& prefix,
                                const std::string& tag, OvSrl& binding)
{
    const std::string full = full_tag_of(prefix, tag);
    try {
        if (in) {
            const int rc = read_binding(m_impl->m_readEntries, EntryKinds::Object, full, binding);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, "while reading %s", full.c_str());
            return rc;
        }
        if (!out)
            return OvErrC_ok;
        for (int i = 0; i < binding.element_count(); ++i) {
            ov_srl_write_object_head(full, *out);
            if (ov_err_is_error(binding.write(*out, i)))
                return ov_err_pass(OV_HERE, "while writing %s", full.c_str());
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvObject::serialise_string_array(std::istream* in, std::ostream* out, const std::string& prefix,
                                     const std::string& tag, OvPtrArray<std::string>& strings)
{
    const std::string full = full_tag_of(prefix, tag);
    try {
        if (in) {
            strings.clear();
            const int rc = take_entries(
                m_impl->m_readEntries, EntryKinds::Any, full, true,
                [&strings](const std::string& text) {
                    strings.add(new std::string(text));
                    return int(OvErrC_ok);
                },
                nullptr);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
        for (int i = 0; out && i < strings.length(); ++i)
            if (ov_err_is_error(ov_srl_write_value(full, *strings[i], *out)))
                return ov_err_pass(OV_HERE, "while writing %s", full.c_str());
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvObject::serialise_string_vector(std::istream* in, std::ostream* out,
                                      const std::string& prefix, const std::string& tag,
                                      std::vector<std::string>& strings)
{
    const std::string full = full_tag_of(prefix, tag);
    try {
        if (in) {
            strings.clear();
            const int rc = take_entries(
                m_impl->m_readEntries, EntryKinds::Any, full, true,
                [&strings](const std::string& text) {
                    strings.push_back(text);
                    return int(OvErrC_ok);
                },
                nullptr);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
        for (size_t i = 0; out && i < strings.size(); ++i)
            if (ov_err_is_error(ov_srl_write_value(full, strings[i], *out)))
                return ov_err_pass(OV_HERE, "while writing %s", full.c_str());
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvObject::serialise_string_map(std::istream* in, std::ostream* out, const std::string& prefix,
                                   const std::string& tag, OvStringMap& map, bool forceUnique)
{
    OvSrlStringMapArray binding(map, forceUnique);
    if (!in) {
        if (ov_err_is_error(serialise_value(nullptr, out, prefix, tag, binding)))
            return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }
    const std::string full = full_tag_of(prefix, tag);
    try {
        // Unlike the binding's own read, every kind of entry counts and the whole text is kept.
        binding.clear();
        const int rc = take_entries(
            m_impl->m_readEntries, EntryKinds::Any, full, true,
            [&binding](const std::string& text) {
                binding.add_element(text);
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
            const int rc = take_entries(
                m_impl->m_readEntries, EntryKinds::Plain, std::string(), true,
                [&lines](const std::string& text) {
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

OvConnectionData& OvObject::connection_data()
{
    if (!m_impl->m_connections)
        m_impl->m_connections = std::make_unique<OvConnectionData>(this);
    return *m_impl->m_connections;
}

OvConnectionData* OvObject::get_connection_data() const
{
    return m_impl->m_connections.get();
}

void OvObject::link_from(OvObject* sender, OvConnection* link)
{
    sender->connection_data().add_connection(link);
    connection_data().add_sender(sender);
}

int OvObject::connect(OvObject* sender, int signal, OvConnectionCallback callback)
{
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
    if (m_impl->m_connections && ov_err_is_error(m_impl->m_connections->disconnect(other)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvObject::send_signal(int signal)
{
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
    connection_data().set_signals_blocked(block);
}

int ov_create_cast_failed(const char* className, const std::string& location)
{
    return ov_err_error(OvErrC_DynamicCast, location, "Dynamic cast to %s failed.", className);
}

} // namespace Orvalin

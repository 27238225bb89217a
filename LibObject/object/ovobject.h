#pragma once

// The root of every class whose objects are created by class name, copied, written to and read
// from the text format, dumped and connected.
//
// A stored subclass does four things:
//
//   class OvThing : public OvObject {
//   public:
//       static constexpr const char* kName = "OvThing"; // the class name blocks carry
//       OvThing() { reset(); }
//       // The base copies the unconsumed entries; register_class then gives the copy this
//       // class's id, whatever class the source was registered as.
//       OvThing(const OvThing& other) : OvObject(other), m_count(other.m_count)
//       {
//           register_class();
//       }
//       void reset() { OvObject::reset(); m_count = 0; register_class(); }
//       void register_class() override { register_as(kName, &OvThing::create); }
//       static int create(OvObject** out, const OvObject* from)
//       {
//           return ov_create_or_copy<OvThing>(out, from, kName);
//       }
//       int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override
//       {
//           // One call per member, in a fixed order; each serves both directions.
//           OvSrlValue<int> count(m_count);
//           int rc = serialise_value(in, out, prefix, "n", count);
//           if (ov_err_is_error(rc))
//               return ov_err_pass(OV_HERE, nullptr);
//           rc = serialise_string(in, out, prefix, "name", m_name);
//           if (ov_err_is_error(rc))
//               return ov_err_pass(OV_HERE, nullptr);
//           // The base's members under a prefix of this class's choosing ("OvObject+...").
//           return OvObject::serialise(in, out, "OvObject");
//       }
//   };
//
// and in its source, once at start-up, so that its blocks can be read before any object exists:
//
//   const int kThingRegistered = OvObject::register_creator(OvThing::kName, &OvThing::create);
//
// OvStored (ovstored.h) supplies the copy, the comparison, register_class, create and the base
// part's entries and dump, so a new stored class writes only its members.
//
// Both registrations end at the same registry entry, whichever runs first. Reading does not
// reset the object: a member whose entry is absent, or whose text does not parse, keeps its
// value; a number beyond the range of its member's type fails the read. Entries that no member
// takes are written back after the members.

#include "ovconnectiondata.h"
#include "overrfunctions.h"
#include "ovinplace.h"
#include "ovptrarray.h"
#include "ovptrarrayindex.h"
#include "ovserialisationentry.h"
#include "ovsrlvalue.h"

#include <cstddef>
#include <forward_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Orvalin {

class OvObject;
class OvObjectIndexEntry;
class OvSrl;

// Makes a new default object (from null) or a copy of from; the new object belongs to the caller.
using OvCreateFunction = int (*)(OvObject** out, const OvObject* from);

// The text of the value entry found for one member, and whether the block held one.
struct OvFoundValue {
    std::string_view m_text;
    bool m_found = false;
};

// A keyed list of strings, written as one "key=value" entry per element.
using OvStringMap = OvPtrArrayIndex<std::string, std::string>;

// The known form of a class (OvObject::read_known_form) read apart from any object: the block's
// values go into room that holds nothing to destroy, on any thread, and a new object of the
// class takes them later on the thread that owns the objects. An object of such a class is also
// written on any thread while nothing changes it: its writing reads the object alone, and fails
// only where its stream does.
class OvKnownForm
{
public:
    static constexpr size_t kRoomSize = 320;
    struct Room {
        alignas(std::max_align_t) unsigned char m_bytes[kRoomSize];
    };

    virtual ~OvKnownForm() = default;
    // As read_known_form reads the block, into room; touches nothing else.
    virtual bool read(OvSrlText& in, Room& room) const = 0;
    // A new object of the class as the reading of the block leaves a new object.
    virtual OvObject* make(const Room& room) const = 0;
};

class OvObject
{
public:
    OvObject();
    OvObject(const OvObject& other);
    OvObject& operator=(const OvObject& other);
    virtual ~OvObject();

    // Class id, unconsumed entries and connection data (by pointer); derived members are
    // compared by the derived classes.
    bool operator==(const OvObject& other) const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;
    // Exactly one of in and out is given. Reading takes the members' entries out of the entries
    // that the object reader has already collected.
    virtual int serialise(std::istream* in, std::ostream* out, const std::string& prefix);
    virtual void register_class();
    // A new default object of a class whose blocks mostly stand in the one form it writes may
    // read such a block straight from the text, which stands after the block's class line: it
    // then answers true, with the text past the closing line and the object as the reading of
    // the block's entries leaves it. Any block it is not sure of, also one whose values would be
    // refused, it leaves to that reading: false, the text and the object untouched and nothing
    // raised. Most classes have no such form.
    virtual bool read_known_form(OvSrlText& in);

    void reset();
    void clear_read_entries();
    int read_entry_count() const;
    OvSerialisationEntry* read_entry(int index) const;
    void remove_read_entry(int index);

    OvObject* clone() const;

    // Class registry.
    int register_as(const std::string& name, OvCreateFunction function);
    // register_as for a class that always registers one name and create function: the id that
    // register_creator gave its first object, so that each later one skips the lookup.
    void take_class_id(int classId);
    static int register_creator(const std::string& name, OvCreateFunction function);
    // register_creator for a class whose known form is also read apart from its objects.
    static int register_known_form_creator(const std::string& name, OvCreateFunction function,
                                           const OvKnownForm& form);
    static int class_id_of(const std::string& name);
    int find_index_entry(const std::string& name, OvObjectIndexEntry*& entry) const;
    const std::string& class_name() const;
    int get_class_id() const;
    // Whether the object's class was registered with a known form.
    bool has_known_form() const;

    // The text format.
    static void full_tag(const std::string& prefix, const std::string& tag, std::string& out);
    // A value entry whose text its member refused, keeping its value instead (a date past the
    // years, a flag of 2), is noted on the reading thread and the reading goes on. A reader that
    // must not change a value in silence takes the first one noted since it last took one; a
    // class that parses its entries' texts itself notes its own refusals.
    static void note_refused_value(std::string_view tag, std::string_view text);
    static bool take_refused_value(std::string& tag, std::string& text);
    int write(std::ostream& out) const;
    int write_read_entries(std::ostream& out) const;
    int read_entries(std::istream& in);
    static int read_object(std::istream& in, OvObject** outClass, OvObject* inClass);
    // The same from a text in memory, read where it lies.
    static int read_object(OvSrlText& in, OvObject** outClass, OvObject* inClass);
    // Reads the next entry of the text as ov_srl_read_entry does. An object entry whose tag
    // begins with objectTag and whose block plainly holds an object (its class line comes first,
    // and no line of its own level begins with a brace) is read into a new object in *object on
    // the way, so that the block is passed over once; *object stays null otherwise, and object
    // may be null to read no object.
    static int read_entry_object(OvSrlText& in, OvSrlEntryView& entry,
                                 std::forward_list<std::string>& owned, std::string_view objectTag,
                                 OvObject** object);
    // The entry at the start of text, when its tag begins with objectTag and its block is of the
    // known form of a class registered with one, each line of the entry plain (no CR, no
    // backslash): the class's known form, whose make gives the object from room, with the entry
    // as read_entry_object gives it and in length the characters up to past the block's closing
    // line. Null for any other text, with nothing raised and nothing else touched, so that it
    // may be called on any thread.
    static const OvKnownForm* read_known_entry(std::string_view text, std::string_view objectTag,
                                               OvSrlEntryView& entry, size_t& length,
                                               OvKnownForm::Room& room);
    int read(std::istream& in);
    static int create_from_stream(std::istream& in, OvObject** out);
    int read_from_string(const std::string& text);
    static int create_from_string(const std::string& text, OvObject** out);
    static int create_from_text(std::string_view text, OvObject** out);
    int to_string(std::string& text) const;
    bool same_text(const OvObject& other) const;
    int copy_via_text(const OvObject& other);
    // A round trip of this object through a file in a temporary directory.
    bool self_test(bool compare, std::ostream* report, OvObject* readInto);

    // Member serialisers for serialise overrides. With in they read, else with out they write.
    int serialise_string(std::istream* in, std::ostream* out, std::string_view prefix,
                         std::string_view tag, std::string& value);
    int serialise_value(std::istream* in, std::ostream* out, std::string_view prefix,
                        std::string_view tag, OvSrl& binding);
    int serialise_objects(std::istream* in, std::ostream* out, std::string_view prefix,
                          std::string_view tag, OvSrl& binding);
    int serialise_string_array(std::istream* in, std::ostream* out, std::string_view prefix,
                               std::string_view tag, OvPtrArray<std::string>& strings);
    int serialise_string_vector(std::istream* in, std::ostream* out, std::string_view prefix,
                                std::string_view tag, std::vector<std::string>& strings);
    int serialise_string_map(std::istream* in, std::ostream* out, std::string_view prefix,
                             std::string_view tag, OvStringMap& map, bool forceUnique);
    int serialise_plain_lines(std::istream* in, std::ostream* out, OvPtrArray<std::string>& lines);
    // For a reader of many members at once: the first value entry of each of the count tags
    // under the prefix, as serialise_string takes each, found in one pass over the block.
    // found[i] tells the text of tags[i] while read runs; the entries found are taken once it
    // has run, whatever it answers, and its answer is answered.
    // A member read from the value take_first_values found for it, as serialise_value and
    // serialise_string read it: a text that holds no value keeps the member as it was, a value
    // out of range is refused; OvErrC_okEndOfFile where nothing was read.
    template <class T>
    static int read_found(std::string_view prefix, std::string_view tag, const OvFoundValue& found,
                          T& member)
    {
        if (!found.m_found)
            return OvErrC_okEndOfFile;
        const int rc = ov_srl_parse(found.m_text, member);
        if (ov_err_is_error(rc))
            return found_unread(prefix, tag);
        if (rc == OvErrC_okEndOfFile && !found.m_text.empty())
            found_refused(prefix, tag, found.m_text);
        return rc;
    }
    static int read_found(std::string_view prefix, std::string_view tag, const OvFoundValue& found,
                          std::string& member);
    template <class Read>
    int take_first_values(std::string_view prefix, const std::string_view* tags,
                          OvFoundValue* found, size_t count, Read&& read)
    {
        using Callable = std::remove_reference_t<Read>;
        return take_first_values_then(
            prefix, tags, found, count,
            [](void* callable) { return (*static_cast<Callable*>(callable))(); },
            const_cast<std::remove_const_t<Callable>*>(&read));
    }

    // Connections: this object listens to a numbered signal of sender. A derived class passes
    // its own operation as static_cast<OvConnectionCallback>(&Derived::on_signal).
    int connect(OvObject* sender, int signal, OvConnectionCallback callback);
    int connect(OvObject* sender, int signal, OvConnectionCallbackA callback);
    int connect(OvObject* sender, int signal, OvConnectionCallbackB callback);
    // Cuts every link between this object and other, in both directions.
    int disconnect(OvObject* other);
    int send_signal(int signal);
    int send_signal(int signal, int value);
    int send_signal(int signal, void* value);
    void set_signals_blocked(bool block);
    // Null until the object first takes part in a connection or blocks its signals.
    OvConnectionData* get_connection_data() const;

private:
    // The readers of blocks and entries, over the lines of a stream or of a text.
    template <class Source>
    static int read_object_from(Source& source, OvObject** outClass, OvObject* inClass);
    template <class Source> int read_entries_from(Source& source);
    static int found_unread(std::string_view prefix, std::string_view tag);
    // Notes a text its member refused while keeping its value, as a binding's reading does.
    static void found_refused(std::string_view prefix, std::string_view tag, std::string_view text);
    int take_first_values_then(std::string_view prefix, const std::string_view* tags,
                               OvFoundValue* found, size_t count, int (*read)(void*),
                               void* callable);
    OvConnectionData& connection_data();
    // Gives sender the link to this object and lists sender here.
    void link_from(OvObject* sender, OvConnection* link);

    struct Impl;
    OvInPlace<Impl, 56, 8> m_impl;
};

// Raises "Dynamic cast to <Class> failed." for a create function handed another class.
int ov_create_cast_failed(const char* className, const std::string& location);

// The create function of class T, named className in the registry.
template <class T>
int ov_create_or_copy(OvObject** out, const OvObject* from, const char* className)
{
    if (!from) {
        *out = new T();
        return OvErrC_ok;
    }
    const T* source = dynamic_cast<const T*>(from);
    if (!source)
        return ov_create_cast_failed(className, OV_HERE);
    *out = new T(*source);
    return OvErrC_ok;
}

} // namespace Orvalin

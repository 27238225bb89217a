#pragma once

#include "ovchildchoice.h"
#include "ovobject.h"
#include "ovptrarray.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Orvalin {

class OvDatabase;
class OvDBObject;
class OvObjectSpec;

// A clipboard for the objects of one database, apart from the desktop's: copy puts free-standing
// copies of objects with their live descendants on it, cut takes them out of the database onto
// it, and every paste adds fresh copies under a parent. A cut is kept in the clipboard file
// beside the database file, so that cut objects outlive the program until they are pasted or
// the file is removed. Its message boxes have no parent window.
class OvDBClipboardQt : public OvObject
{
public:
    static constexpr const char* kName = "OvDBClipboardQt";
    static constexpr const char* kFileSuffix = ".clp";
    // The file may hold anything the user keeps in the database.
    static constexpr int kFileMode = 0600;

    // A clipboard made by class name has no database; its default file then has an empty
    // application type.
    explicit OvDBClipboardQt(OvDatabase* db = nullptr);
    // The same database and the default file, then the other's content.
    OvDBClipboardQt(const OvDBClipboardQt& other);
    // Copies of the other's objects and its cut flag; database and file name stay.
    OvDBClipboardQt& operator=(const OvDBClipboardQt& other);
    // The clipboard file is left alone.
    ~OvDBClipboardQt() override;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    void register_class() override;
    static int create(OvObject** out, const OvObject* from);

    // The file the clipboard is kept in: "<home>/.<application type>.clp" until a database file
    // is named, then that file's name followed by ".clp".
    const std::string& get_file_name() const;
    // Names the file after the database's file and reads what an earlier run left there. A
    // file that cannot be read is ignored with a warning: it never stops the database file
    // from opening.
    int set_database_file();
    // Without a file (the usual case) nothing changes. Only a regular file of the user's own
    // that no one else can write is read; any other is refused with a warning.
    int read();
    using OvObject::read;
    // Replaces the file durably and owner-only.
    int write();
    using OvObject::write;
    int delete_file();
    bool has_unpasted_cut() const;
    bool has_objects() const;
    int get_object_count() const;
    // Null outside 0 .. count - 1.
    OvDBObject* get_object(int index) const;

    int copy(const std::vector<int>& ids);
    int copy(int id);
    // With hold the objects are cut to be pasted elsewhere and the clipboard is marked as
    // holding a cut; without, they are deleted (after a confirmation) and kept unmarked. The
    // file is written before anything leaves the database, so a failed write loses nothing.
    int cut(const std::vector<int>& ids, bool hold);
    int cut(int id, bool hold);
    // Copies of every clipboard object become children of the parent under the member tag,
    // bound to the named specification (paste) or each keeping its own (paste_as_child); pasted
    // lists them, owned by the database.
    int paste(OvDBObject* parent, OvPtrArray<OvDBObject>* pasted, const std::string& memberTag,
              const std::string& specName);
    int paste_as_child(OvDBObject* parent, OvPtrArray<OvDBObject>* pasted,
                       const std::string& memberTag);
    void get_child_choices(OvDBObject* parent, OvPtrArray<OvChildChoice>* choices);
    // The member tags of the parent's specification under which every clipboard object's
    // specification may hang.
    void get_member_choices(OvObjectSpec* parentSpec, OvPtrArray<OvObjectSpec>* specs,
                            OvPtrArray<OvChildChoice>* choices);
    bool choose_child(OvObjectSpec* parentSpec, OvPtrArray<OvChildChoice>* choices,
                      std::string* memberTag, std::string* specName);
    // The pastes after their checks and the user's choice; refusals are message boxes.
    int paste_with_choice(OvDBObject* parent, OvPtrArray<OvDBObject>* pasted);
    int paste_as_child_with_choice(OvDBObject* parent, OvPtrArray<OvDBObject>* pasted);
    // Lets the user bind the object to another specification of those its place allows.
    static int change_spec(OvDatabase* db, OvDBObject* object);

private:
    void set_default_file();
    // Free-standing copies of the objects with the ids, in order; unknown ids are skipped.
    int extract(const std::vector<int>& ids, OvPtrArray<OvDBObject>& copies);
    // Nothing is removed unless every id names an object that may go.
    bool may_cut(const std::vector<int>& ids);
    int remove(const std::vector<int>& ids);
    // Adds the copy of a clipboard object under the parent with the specification's id.
    int add_copy(std::unique_ptr<OvDBObject> copy, OvDBObject* parent, const std::string& memberTag,
                 const OvObjectSpec& spec, OvPtrArray<OvDBObject>* pasted);
    int finish_paste();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvDBClipboardQt& clipboard);

} // namespace Orvalin

/*
 * Moves database objects through a clipboard held in memory and, for cuts, in a file. Copying
 * fills m_objects with extracted copies, cutting with the objects taken out of the database, and
 * the paste methods add fresh clones, so the same contents can be pasted repeatedly. A cut writes
 * the file before it removes anything; a copy leaves the file alone. The constructor only chooses
 * a default file name, while set_database_file switches to the file named after the database and
 * reads it. m_cutPending marks a held cut until one of its objects is pasted or a copy replaces
 * it.
 */
#include "ovdbclipboardqt.h"

#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdirs.h"
#include "ovdump.h"
#include "ovdurablewrite.h"
#include "overrdetails.h"
#include "overror.h"
#include "ovobjectspec.h"
#include "ovobjectspecchild.h"
#include "ovquestionqt.h"
#include "ovsrlobjectarray.h"
#include "ovsrlvalue.h"
#include "textutils.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

#include <cstdio>
#include <ostream>
#include <sstream>

namespace Orvalin {

namespace {

const char* const kPendingTag = "N";
const char* const kObjectsTag = "C";
const char* const kCutTitle = "Cut Object";
const char* const kPasteTitle = "Paste";
const char* const kNoEntryText = "You must select and entry to remove.";
const char* const kNoSpecText = "This object has no spec, and cannot hold children.";

// Only the side effect counts: static initialisation enters create under kName, without a
// clipboard having been constructed first.
const int kRegistered =
    OvObject::register_creator(OvDBClipboardQt::kName, &OvDBClipboardQt::create);

void inform(const char* title, const std::string& text)
{
    QMessageBox::information(nullptr, QString::fromLatin1(title), ov_to_qstring(text));
}

bool confirm(const char* title, const char* text)
{
    return ov_ask_yes_no(nullptr, title, text);
}

bool holds(const OvPtrArray<std::string>& names, const std::string& name)
{
    for (int i = 0; i < names.length(); ++i)
        if (*names[i] == name)
            return true;
    return false;
}

// A copy through the object's class; null when that fails, the failure staying recorded.
std::unique_ptr<OvDBObject> clone_of(const OvDBObject& object)
{
    std::unique_ptr<OvObject> copy;
    try {
        copy.reset(object.clone());
    } catch (OvErrDetails&) {
        return nullptr;
    }
    auto* typed = dynamic_cast<OvDBObject*>(copy.get());
    // The object is given up only when the cast succeeded. A clone of another class stays with
    // copy, which deletes it on return while the caller gets null.
    if (typed)
        copy.release();
    return std::unique_ptr<OvDBObject>(typed);
}

int no_database(const std::string& location)
{
    // The caller passes its own OV_HERE, so that the error names the method that needed the
    // database and not this helper.
    return ov_err_error(OvErrC_NullPointer, location, "The clipboard has no database.");
}

// What the read of an unusable file recorded gives way to one warning, with the read's reason
// in its details: the file is treated as absent.
void ignore_unreadable(const std::string& fileName, int errorsBefore)
{
    OvError* error = OvError::instance();
    // The reason must be fetched before the errors are popped. With errorsBefore 2 and three
    // errors from the read, the count goes from 5 back to 2, so errors recorded earlier by others
    // survive, and then the warning is added. The reason is passed through "%s" because it may
    // itself contain percent signs.
    const std::string reason = error->has_error() ? error->get_details(OvErrAspect_Details) : "";
    while (error->get_error_count() > errorsBefore)
        error->pop_error();
    ov_err_warning(OvErrC_FileInvalid, OV_HERE, "The clipboard file %s could not be read.",
                   fileName.c_str());
    ov_err_pass(OV_HERE, "%s", reason.c_str());
}

void start_pasted(OvPtrArray<OvDBObject>* pasted)
{
    if (!pasted)
        return;
    // Cleared while the list's earlier ownership setting still applies, then made non-owning: what
    // add_copy puts in belongs to the database, and the list must not delete it.
    pasted->clear();
    pasted->set_managed(false);
}

} // namespace

struct OvDBClipboardQt::Impl {
    OvDatabase* m_database = nullptr;
    // Managed, so the array owns its objects. Pasting therefore adds clones to the database and
    // never these objects themselves.
    OvPtrArray<OvDBObject> m_objects{true};
    // Set by a cut with hold. The first object added by a paste clears it, as does a copy that
    // obtained at least one object; while it is set, a new copy or cut asks first.
    bool m_cutPending = false;
    // The file that read, write and delete_file work on. Assignment does not copy it.
    std::string m_fileName;
};

OvDBClipboardQt::OvDBClipboardQt(OvDatabase* db) : m_impl(std::make_unique<Impl>())
{
    m_impl->m_database = db;
    set_default_file();
}

OvDBClipboardQt::OvDBClipboardQt(const OvDBClipboardQt& other)
    : OvObject(other), m_impl(std::make_unique<Impl>())
{
    m_impl->m_database = other.m_impl->m_database;
    // This empties the clipboard, so it has to come before the assignment. The copy ends up with
    // the default file name even when the other was switched to its database's file, since the
    // assignment takes the objects and the flag but no file name.
    set_default_file();
    *this = other;
}

OvDBClipboardQt& OvDBClipboardQt::operator=(const OvDBClipboardQt& other)
{
    // Without this test the clear below would destroy the very objects that are to be cloned.
    if (this == &other)
        return *this;
    OvObject::operator=(other);
    register_class();
    Impl& d = *m_impl;
    d.m_objects.clear();
    // An object that cannot be cloned is left out, so this clipboard may end up with fewer objects
    // than the other.
    for (int i = 0; i < other.m_impl->m_objects.length(); ++i)
        if (std::unique_ptr<OvDBObject> copy = clone_of(*other.m_impl->m_objects[i]))
            d.m_objects.add(copy.release());
    d.m_cutPending = other.m_impl->m_cutPending;
    return *this;
}

OvDBClipboardQt::~OvDBClipboardQt() = default;

std::ostream& OvDBClipboardQt::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    dump.section("Clipboard: ");
    for (int i = 0; i < m_impl->m_objects.length(); ++i)
        m_impl->m_objects[i]->dump(out, indent + 1);
    dump.section("Base Class");
    return out;
}

int OvDBClipboardQt::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    try {
        // The same calls serve reading and writing, depending on which stream is given, so the
        // flag and the objects keep one order and one pair of tags in both directions. Changing a
        // tag would make existing files unreadable for these entries.
        OvSrlValue<bool> pending(m_impl->m_cutPending);
        if (ov_err_is_error(serialise_value(in, out, prefix, kPendingTag, pending)))
            return ov_err_pass(OV_HERE, nullptr);
        OvSrlObjectArray<OvDBObject> objects(m_impl->m_objects);
        if (ov_err_is_error(serialise_objects(in, out, prefix, kObjectsTag, objects)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

void OvDBClipboardQt::register_class()
{
    register_as(kName, &OvDBClipboardQt::create);
}

int OvDBClipboardQt::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<OvDBClipboardQt>(out, from, kName);
}

void OvDBClipboardQt::set_default_file()
{
    Impl& d = *m_impl;
    d.m_objects.clear();
    d.m_cutPending = false;
    register_class();
    // For an application type "abc" the name is the home directory, then "/.abc", then
    // kFileSuffix. Without a database the type is empty and the suffix follows the dot directly.
    // The file is not read here.
    const std::string appType = d.m_database ? d.m_database->get_app_type() : std::string();
    d.m_fileName = ov_get_home_dir() + "/." + appType + kFileSuffix;
}

const std::string& OvDBClipboardQt::get_file_name() const
{
    return m_impl->m_fileName;
}

int OvDBClipboardQt::set_database_file()
{
    Impl& d = *m_impl;
    if (!d.m_database)
        return no_database(OV_HERE);
    d.m_fileName = d.m_database->get_complete_file() + kFileSuffix;
    // Taken before the read, so that ignore_unreadable can tell the read's errors from those
    // already recorded.
    const int errorsBefore = OvError::instance()->get_error_count();
    int rc = OvErrC_ok;
    // A failure may come as a return code or as an exception. Both end up in rc, and an unreadable
    // file does not keep the database from being opened: the method still returns OvErrC_ok.
    try {
        rc = read();
    } catch (OvErrDetails&) {
        rc = ov_err_current();
    }
    if (ov_err_is_error(rc))
        ignore_unreadable(d.m_fileName, errorsBefore);
    return OvErrC_ok;
}

int OvDBClipboardQt::read()
{
    Impl& d = *m_impl;
    // Objects read from it are pasted and their scripts run: a file that anyone else could have
    // put there or written is none of the user's.
    std::string text;
    const OvPrivateRead found = ov_file_read_private(d.m_fileName, text);
    // No file is the normal case before the first cut; the clipboard in memory is left as it is.
    if (found == OvPrivateRead::Missing)
        return OvErrC_ok;
    if (found == OvPrivateRead::Refused)
        return ov_err_warning(OvErrC_FileInvalid, OV_HERE,
                              "The clipboard file %s is not a regular file of the user's own "
                              "that only the user can write.",
                              d.m_fileName.c_str());
    std::istringstream file(text);
    // Read apart, so that a file that fails half-way leaves the clipboard as it was.
    OvDBClipboardQt stored(d.m_database);
    // Carries over the present flag, which thus stays in force when the file has no entry for it.
    stored.m_impl->m_cutPending = d.m_cutPending;
    int rc = OvErrC_ok;
    try {
        rc = read_object(file, nullptr, &stored);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, "while reading the clipboard file %s", d.m_fileName.c_str());
    // The stream ended without an object, as with an empty file. That is no failure, and the
    // present contents stay.
    if (rc == OvErrC_okEndOfFile)
        return OvErrC_ok;
    OvObject::operator=(stored);
    register_class();
    // The swap hands the old objects to stored, which deletes them when it goes out of scope, and
    // takes over the new ones without cloning.
    d.m_objects.swap(stored.m_impl->m_objects);
    d.m_cutPending = stored.m_impl->m_cutPending;
    return OvErrC_ok;
}

int OvDBClipboardQt::write()
{
    const std::string& fileName = m_impl->m_fileName;
    try {
        // The whole text is made in memory first, so a failure while serialising returns before
        // the file is touched.
        std::ostringstream text;
        if (ov_err_is_error(OvObject::write(text)))
            return ov_err_pass(OV_HERE, nullptr);
        const OvWriteResult written =
            ov_file_write_durable(fileName, text.str(), nullptr, std::string(), kFileMode);
        if (!written) {
            ov_err_error(OvErrC_FileCreate, OV_HERE, "Could not create the file %s",
                         fileName.c_str());
            return ov_err_pass(OV_HERE, "%s", written.m_text.c_str());
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDBClipboardQt::delete_file()
{
    // A file left behind only brings its objects back at the next opening of the database file.
    std::remove(m_impl->m_fileName.c_str());
    return OvErrC_ok;
}

bool OvDBClipboardQt::has_unpasted_cut() const
{
    // The flag alone is not enough: a copy that extracts nothing empties the list but leaves the
    // flag set, and then there is nothing left to paste.
    return m_impl->m_cutPending && has_objects();
}

bool OvDBClipboardQt::has_objects() const
{
    return m_impl->m_objects.length() > 0;
}

int OvDBClipboardQt::get_object_count() const
{
    return m_impl->m_objects.length();
}

OvDBObject* OvDBClipboardQt::get_object(int index) const
{
    return ov_item_or_null(m_impl->m_objects, index);
}

int OvDBClipboardQt::copy(const std::vector<int>& ids)
{
    Impl& d = *m_impl;
    if (!d.m_database)
        return no_database(OV_HERE);
    // Only a pending cut is worth a question, because its objects are no longer in the database.
    // Contents that came from a copy are replaced without asking. Declining counts as success.
    if (d.m_cutPending &&
        !confirm("Copy Object",
                 "There is already an object on the clipboard. Do you wish to proceed?"))
        return OvErrC_ok;
    d.m_objects.clear();
    const int rc = extract(ids, d.m_objects);
    // Judged by what was extracted and not by rc: if the second of three ids fails, the first copy
    // is on the clipboard and has already replaced the cut.
    if (d.m_objects.length() > 0)
        d.m_cutPending = false;
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBClipboardQt::copy(int id)
{
    if (ov_err_is_error(copy(std::vector<int>{id})))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBClipboardQt::cut(const std::vector<int>& ids, bool hold)
{
    Impl& d = *m_impl;
    if (!d.m_database)
        return no_database(OV_HERE);
    if (!may_cut(ids))
        return OvErrC_ok;
    // A pending cut asks about replacing the clipboard, whatever hold is. Otherwise a held cut
    // asks nothing, since its objects can be pasted back, and a cut without hold asks whether to
    // remove the record.
    const char* question = d.m_cutPending
                               ? "There is already an object on the clipboard.  Do you wish to "
                                 "proceed?"
                               : (hold ? nullptr : "Are you sure you want to remove this record.");
    if (question && !confirm(kCutTitle, question))
        return OvErrC_ok;
    try {
        // The file is written first, from copies of the objects: when it cannot be, the
        // database and the clipboard stay as they were.
        OvDBClipboardQt written(d.m_database);
        written.OvObject::operator=(*this); // the entries an earlier read kept
        written.register_class();
        written.m_impl->m_fileName = d.m_fileName;
        written.m_impl->m_cutPending = hold;
        if (ov_err_is_error(extract(ids, written.m_impl->m_objects)) ||
            ov_err_is_error(written.write()))
            return ov_err_pass(OV_HERE, nullptr);
        // The file now holds the new contents, so the old ones can go. remove() refills the list
        // with the objects the database hands over; the copies in written served only the file and
        // are deleted with it.
        d.m_objects.clear();
        d.m_cutPending = hold;
        if (ov_err_is_error(remove(ids)) || ov_err_is_error(d.m_database->commit("Delete Entry")))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDBClipboardQt::cut(int id, bool hold)
{
    if (ov_err_is_error(cut(std::vector<int>{id}, hold)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBClipboardQt::extract(const std::vector<int>& ids, OvPtrArray<OvDBObject>& copies)
{
    for (const int id : ids) {
        OvDBObject* copy = nullptr;
        int rc = OvErrC_ok;
        try {
            // The copy can be set even when the call fails or throws, so both failure paths delete
            // it. Copies from earlier ids stay in the caller's array.
            rc = m_impl->m_database->extract_object(id, &copy);
        } catch (OvErrDetails& e) {
            delete copy;
            ov_err_rethrow(e, OV_HERE);
        }
        if (ov_err_is_error(rc)) {
            delete copy;
            return ov_err_pass(OV_HERE, nullptr);
        }
        // A successful call may still yield no object; such an id is skipped, and the array can be
        // shorter than ids.
        if (copy)
            copies.add(copy);
    }
    return OvErrC_ok;
}

bool OvDBClipboardQt::may_cut(const std::vector<int>& ids)
{
    OvDatabase* db = m_impl->m_database;
    if (ids.empty()) {
        inform(kCutTitle, kNoEntryText);
        return false;
    }
    // All ids are examined before cut changes anything, so a single unsuitable one refuses the
    // whole cut. Of three ids with a mandatory second one, none is removed, and the message names
    // that id because several were given.
    for (const int id : ids) {
        // A tombstone and the database object itself are no entries to remove.
        const OvDBObject* object = db->get_object(id);
        if (!object || object == db || object->get_state() == OvDBObject::kStateDeleted) {
            inform(kCutTitle, kNoEntryText);
            return false;
        }
        if (db->is_mandatory_child(id)) {
            inform(kCutTitle, ids.size() == 1
                                  ? std::string("That object is mandatory and cannot be removed.")
                                  : ov_format("Object %d is mandatory and cannot be removed.", id));
            return false;
        }
    }
    return true;
}

int OvDBClipboardQt::remove(const std::vector<int>& ids)
{
    Impl& d = *m_impl;
    for (const int id : ids) {
        OvDBObject* removed = nullptr;
        int rc = OvErrC_ok;
        // The removed object is ours once handed over, also when the removal then fails.
        try {
            rc = d.m_database->remove_object(id, &removed, true);
        } catch (OvErrDetails& e) {
            // Each object reaches the clipboard as soon as it is handed over. If the third of five
            // ids fails, the first two are on the clipboard, with the third if it was handed over,
            // and cut returns before its commit.
            if (removed)
                d.m_objects.add(removed);
            ov_err_rethrow(e, OV_HERE);
        }
        if (removed)
            d.m_objects.add(removed);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    }
    return OvErrC_ok;
}

int OvDBClipboardQt::paste(OvDBObject* parent, OvPtrArray<OvDBObject>* pasted,
                           const std::string& memberTag, const std::string& specName)
{
    Impl& d = *m_impl;
    if (!d.m_database)
        return no_database(OV_HERE);
    try {
        if (!has_objects())
            return ov_err_error(OvErrC_NullPointer, OV_HERE, "No object on the clipboard.");
        start_pasted(pasted);
        OvObjectSpec* spec = memberTag.empty() || specName.empty()
                                 ? nullptr
                                 : d.m_database->find_object_spec(specName);
        for (int i = 0; spec && i < d.m_objects.length(); ++i) {
            // A clone is pasted so that the clipboard keeps its own object for the next paste. The
            // chosen spec is applied to the clone before it enters the database, and the
            // clipboard's object keeps the spec it had.
            std::unique_ptr<OvDBObject> copy = clone_of(*d.m_objects[i]);
            if (!copy)
                return ov_err_error(OvErrC_DynamicCast, OV_HERE, "Could not cast to OvDBObject.");
            if (ov_err_is_error(copy->apply_object_spec(spec)) ||
                ov_err_is_error(add_copy(std::move(copy), parent, memberTag, *spec, pasted)))
                return ov_err_pass(OV_HERE, nullptr);
        }
        if (ov_err_is_error(finish_paste()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDBClipboardQt::paste_as_child(OvDBObject* parent, OvPtrArray<OvDBObject>* pasted,
                                    const std::string& memberTag)
{
    Impl& d = *m_impl;
    if (!d.m_database)
        return no_database(OV_HERE);
    try {
        start_pasted(pasted);
        for (int i = 0; i < d.m_objects.length(); ++i) {
            // Here each object is added under the spec it already has, so the spec is looked up
            // per object and none is applied to the clone, unlike in paste().
            const OvObjectSpec* spec = d.m_database->get_object_spec(d.m_objects[i]->get_spec_id());
            if (memberTag.empty() || !spec)
                return ov_err_error(OvErrC_NullPointer, OV_HERE, "Missing spec or member tag.");
            std::unique_ptr<OvDBObject> copy = clone_of(*d.m_objects[i]);
            if (!copy)
                return ov_err_error(OvErrC_DynamicCast, OV_HERE, "Could not cast to OvDBObject.");
            if (ov_err_is_error(add_copy(std::move(copy), parent, memberTag, *spec, pasted)))
                return ov_err_pass(OV_HERE, nullptr);
        }
        if (ov_err_is_error(finish_paste()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDBClipboardQt::add_copy(std::unique_ptr<OvDBObject> copy, OvDBObject* parent,
                              const std::string& memberTag, const OvObjectSpec& spec,
                              OvPtrArray<OvDBObject>* pasted)
{
    // Apart from the object: adding it under the parent rewrites its own container tag.
    const std::string containerTag = copy->get_container_tag();
    // The plain pointer is taken first because release() below empties copy, and the object is
    // still needed for the pasted list. Ownership passes with the call to add_object.
    OvDBObject* added = copy.get();
    if (ov_err_is_error(m_impl->m_database->add_object(copy.release(), parent, containerTag,
                                                       memberTag, spec.get_id(), std::string())))
        return ov_err_pass(OV_HERE, nullptr);
    if (pasted)
        pasted->add(added);
    // One object back in the database is enough to end the pending state; a later failure in the
    // same paste does not set it again.
    m_impl->m_cutPending = false;
    return OvErrC_ok;
}

int OvDBClipboardQt::finish_paste()
{
    // Runs once after the last object and not per object, so pasting three objects gives one
    // commit. The specs are applied before the commit so that their effects belong to it.
    OvDatabase* db = m_impl->m_database;
    if (ov_err_is_error(db->apply_specs()) || ov_err_is_error(db->commit("Paste objects")))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void OvDBClipboardQt::get_child_choices(OvDBObject* parent, OvPtrArray<OvChildChoice>* choices)
{
    choices->clear();
    if (m_impl->m_database)
        ov_child_choices(*m_impl->m_database, parent, *choices);
}

void OvDBClipboardQt::get_member_choices(OvObjectSpec* parentSpec, OvPtrArray<OvObjectSpec>* specs,
                                         OvPtrArray<OvChildChoice>* choices)
{
    const OvDatabase* db = m_impl->m_database;
    choices->clear();
    if (!db || !parentSpec || specs->length() == 0)
        return;
    // Narrows the names derived from the first object's spec to those that the other objects'
    // specs share. With {A, B} for the first and {B, C} for the second, only B remains. The inner
    // loop runs backwards because removing an entry shifts those after it.
    OvPtrArray<std::string> common;
    db->get_derived_spec_names((*specs)[0]->get_name(), common, false, true);
    for (int s = 1; s < specs->length(); ++s) {
        OvPtrArray<std::string> names;
        db->get_derived_spec_names((*specs)[s]->get_name(), names, false, true);
        for (int n = common.length() - 1; n >= 0; --n)
            if (!holds(names, *common[n]))
                common.remove(n);
    }
    // A member is offered when it is an array and a name derived from its own spec is in common.
    // With B in common, an array member that derives {B, D} is offered and one that derives only
    // {D} is not. The break keeps a member with several matches from being listed twice.
    for (int i = 0; i < parentSpec->get_child_count(); ++i) {
        const OvObjectSpecChild* child = parentSpec->get_child(i);
        if (!child->is_array())
            continue;
        OvPtrArray<std::string> names;
        db->get_derived_spec_names(child->get_spec_name(), names, false, true);
        for (int n = 0; n < names.length(); ++n) {
            if (holds(common, *names[n])) {
                choices->add(new OvChildChoice{std::string(), child->get_member_tag()});
                break;
            }
        }
    }
}

bool OvDBClipboardQt::choose_child(OvObjectSpec* parentSpec, OvPtrArray<OvChildChoice>* choices,
                                   std::string* memberTag, std::string* specName)
{
    return ov_choose_child(*choices, ov_no_children_text(parentSpec, " of this type."), memberTag,
                           specName);
}

int OvDBClipboardQt::paste_with_choice(OvDBObject* parent, OvPtrArray<OvDBObject>* pasted)
{
    const OvDatabase* db = m_impl->m_database;
    if (!db)
        return no_database(OV_HERE);
    if (!has_objects()) {
        inform(kPasteTitle, "There is no object on the clipboard.");
        return OvErrC_ok;
    }
    OvObjectSpec* parentSpec = parent ? db->get_object_spec(parent->get_spec_id()) : nullptr;
    if (!parentSpec) {
        inform(kPasteTitle, kNoSpecText);
        return OvErrC_ok;
    }
    OvPtrArray<OvChildChoice> choices;
    get_child_choices(parent, &choices);
    if (choices.length() == 0) {
        inform(kPasteTitle, ov_no_children_text(parentSpec, "."));
        return OvErrC_ok;
    }
    std::string memberTag;
    std::string specName;
    // paste() needs both the tag and the spec name, so both must be filled. Without a choice
    // nothing is pasted and the result is still OvErrC_ok.
    if (choose_child(parentSpec, &choices, &memberTag, &specName) && !memberTag.empty() &&
        !specName.empty() && ov_err_is_error(paste(parent, pasted, memberTag, specName)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBClipboardQt::paste_as_child_with_choice(OvDBObject* parent, OvPtrArray<OvDBObject>* pasted)
{
    const OvDatabase* db = m_impl->m_database;
    if (!db)
        return no_database(OV_HERE);
    if (!has_objects()) {
        inform(kPasteTitle, "There is no object on the clipboard.");
        return OvErrC_ok;
    }
    OvObjectSpec* parentSpec = parent ? db->get_object_spec(parent->get_spec_id()) : nullptr;
    if (!parentSpec) {
        inform(kPasteTitle, kNoSpecText);
        return OvErrC_ok;
    }
    OvPtrArray<OvObjectSpec> specs(false);
    // The objects are pasted together into one member, so each must have a spec to compare. A
    // single one without ends the paste before the user is asked anything. The array does not own
    // the specs, which stay with the database.
    for (int i = 0; i < m_impl->m_objects.length(); ++i) {
        OvObjectSpec* spec = db->get_object_spec(m_impl->m_objects[i]->get_spec_id());
        if (!spec) {
            inform(kPasteTitle, "This pasted object has no spec.");
            return OvErrC_ok;
        }
        specs.add(spec);
    }
    OvPtrArray<OvChildChoice> choices;
    get_member_choices(parentSpec, &specs, &choices);
    std::string memberTag;
    std::string specName;
    // Only the tag is tested: get_member_choices leaves the first text of its choices empty, and
    // paste_as_child uses each object's own spec.
    if (choose_child(parentSpec, &choices, &memberTag, &specName) && !memberTag.empty() &&
        ov_err_is_error(paste_as_child(parent, pasted, memberTag)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBClipboardQt::change_spec(OvDatabase* db, OvDBObject* object)
{
    const OvObjectSpec* current = db->get_object_spec(object->get_spec_id());
    const std::string currentName = current ? current->get_name() : std::string();
    // The choices derive from the spec that governs the object's place, not from the spec it has
    // now. If they derived from the present one, the user could not go back to a sibling or a more
    // general spec.
    const OvObjectSpec* governing = db->get_spec_for_object(object);
    if (!governing)
        return OvErrC_ok;
    OvPtrArray<std::string> names;
    db->get_derived_spec_names(governing->get_name(), names, false, false);
    // Sorted before the loop below, which records the position of the current name for the dialog
    // to preselect; sorting later would make that index point elsewhere. If the current name is
    // not among the choices, index 0 is preselected.
    names.sort();
    if (names.length() < 2) {
        inform("Change Spec", "Cannot change spec - Only one choice.");
        return OvErrC_ok;
    }
    QStringList texts;
    int currentIndex = 0;
    for (int i = 0; i < names.length(); ++i) {
        texts << ov_to_qstring(*names[i]);
        if (*names[i] == currentName)
            currentIndex = i;
    }
    bool ok = false;
    const QString text = QInputDialog::getItem(nullptr, QStringLiteral("Child Object"),
                                               QStringLiteral("Select the spec to change to."),
                                               texts, currentIndex, false, &ok);
    // A cancelled dialog has its own code, so a caller can tell it from the OvErrC_ok returned
    // when there was nothing to choose.
    if (!ok || text.isEmpty())
        return OvErrC_okCancel;
    const OvObjectSpec* chosen = db->find_object_spec(ov_from_qstring(text));
    if (!chosen)
        return OvErrC_ok;
    try {
        // The variables are updated only after the spec was applied successfully, because the new
        // spec may change what they are computed from. No commit is made here, unlike in cut and
        // paste.
        if (ov_err_is_error(db->apply_spec(object, chosen->get_id())) ||
            ov_err_is_error(db->update_all_variables()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

std::ostream& operator<<(std::ostream& out, const OvDBClipboardQt& clipboard)
{
    return clipboard.dump(out, 0);
}

} // namespace Orvalin

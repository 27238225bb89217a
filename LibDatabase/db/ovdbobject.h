#pragma once

#include "ovinplace.h"
#include "ovlockable.h"
#include "ovobject.h"
#include "ovptrarray.h"
#include "ovupdatecounter.h"

#include <array>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace Orvalin {

class OvDatabase;
class OvDBContainerBase;
class OvDBObject;
class OvDBScript;
class OvDBScriptCache;
class OvObjectSpec;
class OvVariable;

// Answers whether a member is the one looked for.
using OvDBMemberTest = std::function<bool(const OvDBObject& member)>;
// Told when an object in a database records a change of the object tree; the database module
// installs it, so that a stored object needs nothing of the database's class.
using OvDBStructureChangeHook = void (*)(OvDatabase* database, OvUpdateStamp stamp);
// The objects of a database's object index whose stamps rose above a floor while it stood,
// listed by id (repeats allowed), so that finding what changed visits those alone. It tells
// what changed since any moment from m_answersFrom on: no object it let go of changed later.
struct OvDBChangeLog {
    std::vector<int> m_ids;
    OvUpdateStamp m_floor = 0;
    OvUpdateStamp m_answersFrom = 0;

    void note(int id, OvUpdateStamp previous, OvUpdateStamp stamp)
    {
        if (previous <= m_floor && stamp > m_floor)
            m_ids.push_back(id);
    }
};

// The base of every object that a database holds: its id, its place in the object tree (parent id
// and pointer, the tag of the parent's container that lists it, its member tag), a state letter,
// its object specification's id, its variables, the member children it carries while outside a
// database, its scripts, an edit lock with a backup copy and an update stamp.
//
// The object owns its variables, carried member children, scripts and backup; it owns neither its
// registered containers, nor its parent, nor its database. Every change through its own setters,
// edits and assignment takes a new update stamp, which is how the database finds the objects that
// changed since its last journal write.
class OvDBObject : public OvObject, public OvUpdateCounter, private OvLockable
{
public:
    static constexpr const char* kName = "OvDBObject";
    static constexpr int kNoId = -1; // no object id, no parent, no specification
    static constexpr char kStateNormal = 'N';
    static constexpr char kStateDeleted = 'D'; // the tombstone that keeps a removed object's id

    OvDBObject();
    // The copy has its own free lock, no backup, id -1, no registered containers and a newer
    // stamp than its source.
    OvDBObject(const OvDBObject& other);
    ~OvDBObject() override;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    void register_class() override;

    // The container tag under which the object is listed by its parent.
    virtual const std::string& get_container_tag() const;
    // With is_expandable, applying the specification also creates missing mandatory members.
    virtual bool creates_member_children() const;
    // The display title, for the checker's items.
    virtual std::string get_title() const;
    // The first object with that member tag in the registered containers, in their order.
    virtual OvDBObject* find_member(const std::string& memberTag) const;
    virtual int count_members(const std::string& memberTag) const;
    // Told by the database when it takes the object out, and after it has inserted it.
    virtual int removed_from_database();
    virtual int added_to_database();
    virtual bool uses_object_specs() const;
    virtual int apply_object_spec(OvObjectSpec* spec);
    // A system variable's value; the tag is split at its first ':' into name and associative part.
    // It is read from the object itself: a commit computes only the variables of the objects it
    // changed and of their descendants.
    virtual std::string get_sys_value(const std::string& tag) const;
    virtual std::string get_sys_value(const std::string& name, const std::string& assoc) const;
    // Told when a variable's value was set; the tag is split as for get_sys_value. Another
    // object it changes must be stamped, so that the commit computes every variable again.
    virtual void variable_changed(const std::string& tag, const std::string& value);
    virtual void variable_changed(const std::string& name, const std::string& assoc,
                                  const std::string& value);
    // True when the object supplies that variable's value itself, so the variable pass leaves it.
    virtual bool has_own_value(const std::string& tag) const;
    // A refusal may give its reason in message.
    virtual bool validate_value(const std::string& name, const std::string& assoc,
                                const std::string& value, std::string& message) const;
    virtual void trigger_update_vars();
    // Records the object's stamp as the database's last change of the object tree.
    virtual void mark_structure_changed();

    // Copies what is stored but the id, and the parent and database pointers; not the backup,
    // the containers, the lock or the stamp. Stamps the object, also on self-assignment.
    OvDBObject& operator=(const OvDBObject& other);
    // State, expandable flag, tags, variables, member children and scripts; ids do not count.
    bool operator==(const OvDBObject& other) const;
    // The comparison of the object's own class: the same class, and equal as that class. A
    // stored class that adds members of its own overrides it with is_equal_as, so that the
    // database and the member children compare it by all of its members.
    virtual bool is_equal(const OvDBObject& other) const;
    // Whether is_equal compares every member the class stores, and all that those hold. A
    // class answers true only once its operator== does; the save's check then compares what it
    // reads back with the database's object instead of writing it out again.
    virtual bool is_equal_complete() const;
    // True when the two would write the same text, as far as that can be told without writing
    // them: the class's comparison is complete, and the ids and the entries kept from reading
    // are the same. False for an object with scripts or carried children, whose kept entries
    // are not compared.
    bool is_stored_equal(const OvDBObject& other) const;

    // Asks for the memory of the object's stored part ahead of its use: a walk over a million
    // objects otherwise waits on each one's memory in turn.
    void prefetch() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_impl);
    }

    // Every field back to that of a new object (a present backup, the variables, member children
    // and scripts are deleted); the bases are left as they are.
    void reset();

    static int create(OvObject** out, const OvObject* from);

    // Identity and place in the tree.
    int get_id() const;
    void set_id(int id);
    // 'D', 'E' and 'L' as stored, any other letter as 'N'.
    char get_state() const;
    void set_state(char state);
    // A null parent clears the link and both tags.
    void set_parent(OvDBObject* parent, const std::string& containerTag,
                    const std::string& memberTag, OvDatabase* database);
    // Sets the pointers after a read: the stored parent id and tags stay, and nothing is stamped.
    void relink_parent(OvDBObject* parent, OvDatabase* database);
    int get_parent_id() const;
    OvDBObject* get_parent() const;
    OvDatabase* get_database() const;
    const std::string& get_member_tag() const;
    int get_spec_id() const;
    bool is_expandable() const;
    void set_expandable(bool expandable);
    bool get_trigger_update_vars() const;
    // Set by every read from text until a specification is next applied.
    bool get_object_serialised() const;

    static void set_structure_change_hook(OvDBStructureChangeHook hook);
    // Set while the object stands in a database's object index (not copied).
    void set_change_log(OvDBChangeLog* log);
    // The database's count of additions when it took the object into its object index: the
    // index keeps that order. A copy answers 0.
    std::int64_t get_store_order() const;
    void set_store_order(std::int64_t order);
    // Whether the object registered containers, so that it can list child objects.
    bool has_containers() const;

    // Editing: begin locks the object for the owner and keeps a backup copy; commit drops the
    // backup and fills in prompt variables; cancel restores the object from the backup.
    int begin_edit(int owner);
    int commit_edit();
    int cancel_edit();
    bool is_locked() const;
    // The main counter when the edit began: what was stamped after it changed during the edit,
    // also an object changed through this one, such as a parent's variable.
    OvUpdateStamp get_edit_start() const;
    // Refuses, as begin_edit would, an object being edited; takes no lock.
    int check_edit(int owner) const;

    // The id a stored block carries, read from its id line alone (so a block too damaged to read
    // whole still gives it), under whatever prefix the block's class writes this part; kNoId
    // when the block has no valid one.
    static int id_of_block(std::string_view block);
    // Whether the block is a tombstone's (its state line is 'D'), read the same way.
    static bool is_tombstone_block(std::string_view block);
    // The stored variable line: the tag, "#1 " or "#0 " (initialised or not), the escaped value.
    static std::string variable_to_text(const OvVariable& variable);
    // Sets the own variable that the line names, or appends a new one.
    int read_variable_line(const std::string& line);

    // Variables. With withParents the parent chain continues the own list.
    int get_variable_count(bool withParents) const;
    OvVariable* get_variable(int index, bool withParents) const;
    OvVariable* find_variable(const std::string& tag, bool withParents) const;
    bool is_variable_derived(const std::string& tag) const;
    // The own variables whose tags are name, ':' and an associative key, in order.
    int count_assoc_variables(const std::string& name) const;
    OvVariable* get_assoc_variable(const std::string& name, int n) const;
    // The object owns the variable from now on.
    OvVariable* add_variable(OvVariable* variable);
    // An index out of range removes nothing.
    int remove_variable(int index);
    // Fills in the variable found (with withParents possibly a parent's) or appends an own one.
    // The caller is told and stamped, and so is the parent that owns the variable changed. A new
    // tag that the stored form cannot carry is refused and nothing changes.
    int set_variable(const std::string& tag, const std::string& value, bool withParents);
    // Sets every variable of the source here that is missing, not filled in, or (with
    // overwrite) any.
    int copy_variables(const OvDBObject* source, bool sourceWithParents, bool withParents,
                       bool overwrite);
    // Own variables not filled in (all with overwrite) take value and flag of the source's
    // variable of their tag; none is created. With alsoParents the whole parent chain does so.
    int copy_variable_values(const OvDBObject* source, bool sourceWithParents, bool alsoParents,
                             bool overwrite);
    // The variable pass: resets what is computed, then computes until no sweep progresses.
    int update_variables();
    // The tag is split at its first ':' and handed to the virtual form.
    bool validate_value(const std::string& tag, const std::string& value,
                        std::string& message) const;
    // The first refusal of an own variable's current text ends it with false.
    bool validate_all_values(std::string& message);

    // Embedded variables ("$<" modifiers tag ">") and expressions ("$=(" ... ")").
    // The next "$<" at or after start; the text's length when there is none.
    static int find_embedded_variable(const std::string& text, int start);
    // The reference at pos: its tag, case modifier (a blank for none) and levels up; answers the
    // position of its ">", or of the text's last character when it has none.
    static int parse_embedded_variable(const std::string& text, int pos, std::string& name,
                                       char& modifier, int& levels);
    static int embedded_variable_end(const std::string& text, int pos, std::string& name);
    // What a reference to the name stands for here: the value, computed first when there is
    // none; an auto variable counts up and answers its old value when increment is set.
    std::string get_variable_text(const std::string& name, bool withParents, bool increment);
    // Substitutes in place; OvErrC_okFinished when every reference was resolved (the expressions
    // are then evaluated too), OvErrC_okNotFinished when one was not. Bounded in steps,
    // expressions and length, so a value that refers to itself ends.
    int substitute_variables(std::string& text, bool increment, OvDBScriptCache* cache);
    // Computes the variable from its value text; filled in when everything was resolved.
    int evaluate_variable(OvVariable* variable);
    // A prompt variable for every tag the text refers to that neither the object nor its
    // parents have.
    int add_prompt_variables(const std::string& text);

    // Registered containers (not owned), found by tag.
    OvDBContainerBase* add_container(OvDBContainerBase* container);
    OvDBContainerBase* find_container(const std::string& tag) const;
    int clear_containers();
    // out must be empty; it becomes a list that does not own its elements.
    void find_members(const std::string& memberTag, OvPtrArray<OvDBObject>& out) const;
    // The first of the objects find_members lists that passes the test, found without making
    // the list.
    OvDBObject* find_member_if(const std::string& memberTag, const OvDBMemberTest& test) const;

    // Carried member children: the last one added is the first one taken.
    int add_member_child(OvDBObject* child);
    OvDBObject* take_member_child();

    // Scripts, owned, in order of addition. Out-of-range indexes give null or remove nothing.
    int get_script_count() const;
    OvDBScript* get_script(int index);
    const OvDBScript* get_script(int index) const;
    int add_script(OvDBScript* script);
    int remove_script(int index);
    int clear_scripts();
    // In the object's own scripts, then (in a database) its specification's, the database
    // object's and the database object's specification's.
    OvDBScript* find_script(const std::string& name);
    const OvDBScript* find_script(const std::string& name) const;
    // The scripts a user may run, from the same places; out must be empty and owns nothing.
    int find_user_scripts(OvPtrArray<OvDBScript>& out) const;
    // Runs "on_" + event on this object when there is such a script. A script's own failure
    // (also running out of time) stays with the script as its error.
    int run_trigger(const std::string& event);

protected:
    void stamp_changed(OvUpdateStamp previous) override;

    // The stored-object part of a block in the form it is written, under the prefix, for the
    // read_known_form of a derived class: read with the block's own lines, taken into a new
    // object once the whole block was read. Its tags point into the text read.
    struct KnownPart {
        int m_id = kNoId;
        char m_state = kStateNormal;
        bool m_expandable = true;
        int m_parentId = kNoId;
        std::string_view m_containerTag;
        std::string_view m_memberTag;
        int m_specId = kNoId;
    };
    // False for lines of any other form or for a value that the reading of the entries would
    // refuse or leave unread.
    static bool read_known_part(OvSrlKnownLines& lines, std::string_view prefix, KnownPart& part);
    // What reading the part's entries leaves in a new object.
    void take_known_part(const KnownPart& part);
    // The part's lines under the prefix, added to lines that a derived class's writer puts at
    // once, as serialise writes them; false, adding nothing, for an object with stored variables,
    // children or scripts, whose part serialise writes.
    bool append_known_part(std::string& lines, std::string_view prefix) const;
    // Whether a new object of this one's class that took part, and nothing else, would be found
    // stored-equal to this one (is_stored_equal) as far as this part goes: the class's
    // comparison is complete and this object holds no more than the part. Reads this object
    // alone, so that it may be asked on any thread while nothing changes the object.
    bool stores_known_part(const KnownPart& part) const;

    // is_equal of class T: an object of any other class differs.
    template <class T> static bool is_equal_as(const T& object, const OvDBObject& other)
    {
        const T* same = dynamic_cast<const T*>(&other);
        return same && object.get_class_id() == other.get_class_id() && object == *same;
    }
    // is_equal_complete of class T, whose operator== covers every member T stores: an object of
    // a class derived from T may store more.
    template <class T> static bool is_equal_complete_as(const T& object)
    {
        return typeid(object) == typeid(T);
    }

private:
    // The value of the block's own line of this part's tag, under whatever prefix; empty when
    // it has none.
    static std::string_view value_of_block(std::string_view block, std::string_view tag);
    // The tag, value and flag of a stored variable line; a malformed line is refused.
    static int parse_variable_line(const std::string& line, std::string& tag, std::string& value,
                                   bool& initialised);
    void set_variable_from_line(const std::string& tag, const std::string& value, bool initialised);
    // Whether the stored form holds the variable.
    static bool is_stored_variable(const OvVariable& variable);
    int read_variable_lines(const OvPtrArray<std::string>& lines);
    // Commit and cancel need the lock held and a backup.
    int require_edit() const;
    // Where scripts are searched, in order; a place that is missing or repeats an earlier one is
    // null.
    enum ScriptSource {
        kOwnScripts,
        kSpecScripts,
        kDatabaseScripts,
        kDatabaseSpecScripts,
        kScriptSourceCount
    };
    std::array<const OvDBObject*, kScriptSourceCount> script_sources() const;
    // find_variable that also tells which object of the chain holds the variable.
    OvVariable* find_variable_owner(const std::string& tag, bool withParents,
                                    OvDBObject** owner) const;
    // The database the object is in; the database object is in itself.
    OvDatabase* owning_database() const;
    // The ancestor that many levels up; null when the chain ends first.
    OvDBObject* ancestor(int levels);

    struct Impl;
    OvInPlace<Impl, 104, 8> m_impl;
};

// The known form of a stored class, whose values also tell, apart from any new object, whether
// an object held stores the same: a save's check then needs no object made from its file.
class OvDBKnownForm : public OvKnownForm
{
public:
    // The id the values in room give their object.
    virtual int stored_id(const Room& room) const = 0;
    // Whether the object make(room) gives would be found stored-equal to held
    // (OvDBObject::is_stored_equal); false where that cannot be told without it. Reads room and
    // held alone, so that it may be asked on any thread while nothing changes held.
    virtual bool stores_same(const Room& room, const OvDBObject& held) const = 0;
};

// The object's text block.
std::ostream& operator<<(std::ostream& out, const OvDBObject& object);
std::istream& operator>>(std::istream& in, OvDBObject& object);

} // namespace Orvalin

/*
 * Keeps the state that database objects have in common (ids, state letter, parent link, tags,
 * variables, member children, scripts) and moves it between memory and tagged text lines. Stored
 * blocks come in through serialise or, when they are plain, through read_known_part and
 * take_known_part; either way the object is left due for update_variables, which fills in the
 * values still to be computed. Computing goes from evaluate_variable to substitute_variables to
 * get_variable_text and may lead back to evaluate_variable for another variable, so a process-wide
 * list of the variables under way and several bounds end cycles. An edit starts with begin_edit,
 * which locks the object and makes a backup, and ends with commit_edit or cancel_edit. Lookups
 * that include the parents walk outward from the object, so its own variable hides a parent's.
 */
#include "ovdbobject.h"

#include "ovdatabase.h"
#include "ovdbcontainer.h"
#include "ovdbparser.h"
#include "ovdbscript.h"
#include "ovdbscriptcache.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "ovexecutor.h"
#include "ovobjectspec.h"
#include "ovserialisationentry.h"
#include "ovsrlobjectarray.h"
#include "ovsrlvalue.h"
#include "ovvariable.h"
#include "textutils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <mutex>
#include <ostream>
#include <set>
#include <string_view>
#include <vector>

namespace Orvalin {

namespace {

// Registered at start-up, so that stored blocks can be read before any object exists.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvDBObject::kName, &OvDBObject::create);

// A chain of parents longer than this only arises from a cycle of corrupt parent links.
constexpr int kMaxParentChain = 10000;

// The stored variable line: tag, flag mark, digit, blank, value.
constexpr char kLineFlagMark = '#';
constexpr char kLineBlank = ' ';
// Any digit is accepted in this place, but a digit other than 1 reads as not initialised.
constexpr char kLineInitialised = '1';
// This text and the next are written as a whole but parsed sign by sign, so they must agree with
// the flag mark, the digit and the blank above.
const char* const kLineInitialisedText = "#1 ";
const char* const kLineNotInitialisedText = "#0 ";

constexpr int kDecimalBase = 10; // stored ids are decimal

// The stored form's single value tags; "V", "MC" and "SC" hold the lists.
const char* const kIdTag = "I";
// is_tombstone_block finds this tag in the raw block text, as id_of_block finds the id's, so a
// changed tag must suit those lookups as well as serialise.
const char* const kStateTag = "S";
const char* const kExpandableTag = "E";
const char* const kParentTag = "P";
const char* const kContainerTag = "C";
const char* const kMemberTag = "M";
const char* const kSpecTag = "O";
const char* const kVariableTag = "V";
const char* const kChildTag = "MC";
const char* const kScriptTag = "SC";
// Prefix for the entries of the OvObject part, which keeps them apart from the lines of this
// class.
const char* const kBasePrefix = "OvObject";

// One hook serves the whole process; it is null until set_structure_change_hook installs one.
OvDBStructureChangeHook g_structureChangeHook = nullptr;

// A tag without ':' is all name.
void split_variable_tag(const std::string& tag, std::string& name, std::string& assoc)
{
    // A tag that cannot be split still gives defined results: both outputs are set here, whatever
    // the failed split left in them.
    if (!OvVarSpec::split_tag(tag, name, assoc)) {
        name = tag;
        assoc.clear();
    }
}

// -1 stands for none; the largest int is no id either, since no id could follow it.
bool is_stored_id(int id)
{
    return id >= OvDBObject::kNoId && id < INT_MAX;
}

// The error names the kind of id and its value, so that a damaged block can be traced to the entry
// at fault. Nothing is stored here; the caller assigns the id after an ok.
int check_stored_id(const char* what, int id)
{
    if (is_stored_id(id))
        return OvErrC_ok;
    return ov_err_error(OvErrC_FileLineInvalid, OV_HERE, "The stored %s %d is out of range.", what,
                        id);
}

// Walks an object and its parents while visit answers true; the walk is bounded, so corrupt
// links that form a cycle end it instead of hanging.
template <class Object, class Visit> void visit_chain(Object* object, bool withParents, Visit visit)
{
    // The object itself comes first and the nearest parent next, so a visit that stops at its
    // first match finds the innermost one. A null object is not visited at all.
    for (int depth = 0; object && depth < kMaxParentChain; ++depth) {
        // visit runs before withParents is looked at, so the object itself is visited even when
        // its parents are not wanted.
        if (!visit(object) || !withParents)
            return;
        object = object->get_parent();
    }
}

// One substitution's bounds: past them a value that keeps producing references, expressions
// or text (one that refers to itself) ends instead of running on.
constexpr int kMaxVariableSteps = 10000;
constexpr int kMaxExpressions = 100;
constexpr size_t kMaxSubstitutedLength = 1 << 20; // 1 MB: far beyond any sound value
// Computing a referenced variable may compute the variables it refers to; a chain deeper than
// this is a cycle of references or damage, and its end is left as it stands.
constexpr int kMaxComputeDepth = 32;

constexpr int kDecimal = 10;
// run_trigger puts this before the event's name, so the event "open" runs the script "on_open";
// find_user_scripts knows triggers by the same prefix.
const char* const kTriggerPrefix = "on_";
// A case modifier is the percent mark and one letter.
constexpr size_t kModifierLength = 2;
// Stands for no modifier: apply_case has no case for it and leaves the text alone.
constexpr char kNoModifier = ' ';
constexpr char kExpressionLevelOpen = '(';

// The variables being computed, innermost last. Values are computed on the GUI thread only.
std::vector<const OvVariable*> g_computing;

// Keeps the list of variables under way a stack. The entry goes when the scope ends, by a return
// or by an exception, so a computation that failed does not leave its variable barred by
// may_compute.
class ComputeScope
{
public:
    explicit ComputeScope(const OvVariable* variable) { g_computing.push_back(variable); }
    ~ComputeScope() { g_computing.pop_back(); }
    // A copy would take an entry off the list that it had not put there.
    ComputeScope(const ComputeScope&) = delete;
    ComputeScope& operator=(const ComputeScope&) = delete;
};

// Computing the variable again now would only repeat a computation under way.
bool may_compute(const OvVariable* variable)
{
    // With 32 variables under way no other is started, and a variable already in the list is
    // refused at any depth. get_variable_text then answers with the variable's present text.
    return g_computing.size() < static_cast<size_t>(kMaxComputeDepth) &&
           std::find(g_computing.begin(), g_computing.end(), variable) == g_computing.end();
}

// The number at the start of the old value plus one, zero-padded to the old value's width
// (the sign counts, as printf's zero padding counts it); a wider number simply grows.
std::string count_up(const std::string& old)
{
    // "007" gives 8 and comes back as "008", "99" grows to "100", and an empty text reads as 0 and
    // gives "1".
    const long long number = std::strtoll(old.c_str(), nullptr, kDecimal);
    // The largest value stays where it is, because adding one to it would overflow a signed
    // number, which C++ leaves undefined.
    const long long next = number < LLONG_MAX ? number + 1 : number;
    const bool negative = next < 0;
    // The sign is taken off in unsigned arithmetic, which wraps by definition and cannot overflow.
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(next)
                                                  : static_cast<unsigned long long>(next);
    std::string digits = std::to_string(magnitude);
    // The minus sign takes one place of the width: "-05" counts to -4, is padded to the two digits
    // "04" and comes back as "-04".
    const size_t width = negative && !old.empty() ? old.size() - 1 : old.size();
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

// L and U work in either case of the letter; another modifier returns with the text untouched.
void apply_case(std::string& text, char modifier)
{
    int (*convert)(int) = nullptr;
    switch (modifier) {
    case 'L':
    case 'l':
        convert = &::tolower;
        break;
    case 'U':
    case 'u':
        convert = &::toupper;
        break;
    default:
        return;
    }
    // The cast to unsigned char is needed: a byte above 127 may be a negative char, and tolower
    // and toupper are undefined for negative values other than EOF. The conversion works byte by
    // byte.
    for (char& c : text)
        c = static_cast<char>(convert(static_cast<unsigned char>(c)));
}

// Refuses a replacement that would grow the text past the bound.
bool replace_bounded(std::string& text, size_t pos, size_t length, const std::string& value)
{
    // The bound of 1048576 bytes is tested only when the text would grow, so a replacement of
    // equal or smaller size goes through in any case. On false the text is unchanged.
    if (value.size() > length && text.size() - length + value.size() > kMaxSubstitutedLength)
        return false;
    text.replace(pos, length, value);
    return true;
}

// The ")" that closes the expression opened at pos, or the text's last character.
size_t expression_end(const std::string& text, size_t pos)
{
    // The opening mark itself is the first level. After it, in "a(b)c)", the count goes to 2 at
    // the inner bracket, back to 1 at its close and to 0 at the last one, whose position is
    // returned.
    int open = 1;
    for (size_t i = pos + OvDBParser::expr_open.size(); i < text.size(); ++i) {
        if (text[i] == kExpressionLevelOpen)
            ++open;
        else if (text[i] == OvDBParser::expr_close[0] && --open == 0)
            return i;
    }
    // An expression that is not closed takes in the rest of the text. The text holds at least the
    // opening mark here, so the subtraction cannot wrap.
    return text.size() - 1;
}

// A name shorter than the prefix compares unequal, while "on_" alone counts as a trigger.
bool is_trigger_name(const std::string& name)
{
    return name.compare(0, std::strlen(kTriggerPrefix), kTriggerPrefix) == 0;
}

// Runs the steps in order up to the first that fails; true when none did.
template <class... Steps> bool all_succeed(Steps&&... steps)
{
    // The fold over && runs from left to right and stops at the first error, so a step may rely on
    // what the steps before it have done. Warnings and other codes that are no errors do not stop
    // it.
    return (!ov_err_is_error(steps()) && ...);
}

// The tags of the containers and members that objects stand in: a file's records share a few, so
// each text is kept once for the rest of the run and an object points at it. Reading asks for the
// same tags record after record, which the few last found on each thread answer without a lock.
const std::string* shared_tag(std::string_view tag)
{
    static const std::string kNone;
    if (tag.empty())
        return &kNone;
    constexpr size_t kRecent = 4;
    // The threads may keep these pointers without the lock, because a std::set does not move its
    // elements and nothing is erased from this one.
    thread_local std::array<const std::string*, kRecent> recent{};
    thread_local size_t next = 0;
    for (const std::string* known : recent)
        if (known && *known == tag)
            return known;
    static std::mutex guard;
    // std::less<> lets find compare the view directly, so a std::string is made only for a tag not
    // met before.
    static std::set<std::string, std::less<>> tags;
    const std::lock_guard<std::mutex> lock(guard);
    auto found = tags.find(tag);
    if (found == tags.end())
        found = tags.emplace(tag).first;
    // The slots are filled in turn: the fifth tag looked up in the set takes the place of the
    // first. A tag answered from the slots does not renew its place.
    recent[next] = &*found;
    next = (next + 1) % kRecent;
    return &*found;
}

// One variable line taken apart, so that read_variable_lines can check all lines before it changes
// the object.
struct ParsedLine {
    std::string tag;
    std::string value;
    bool initialised = false;
};

// Each thread's text of a value of an object's known part, kept for the next.
thread_local std::string t_valueText;

const bool kValueTextSetUp = ov_exec_add_thread_setup([] { t_valueText.clear(); });

} // namespace

struct OvDBObject::Impl {
    // The small members first, so that no padding lies between them.
    int m_id = kNoId;
    // The stored half of the parent link; m_parent is the live half and is not stored. After a
    // read, relink_parent has to supply the pointer.
    int m_parentId = kNoId;
    int m_specId = kNoId;
    // Kept and stored as it was read or set; get_state shows letters it does not know as normal.
    char m_state = kStateNormal;
    bool m_expandable = true;
    // Set when a block has been read and cleared by apply_object_spec, which needs it to tell a
    // system variable left out of the block from one that is new to the object.
    bool m_objectSerialised = false;
    // Says that values may be out of date; a successful update_variables clears it.
    bool m_triggerUpdateVars = false;
    // The main update counter as it stood when begin_edit last made a backup.
    OvUpdateStamp m_editStart = 0;
    // Not owned; an object has a few at most, found by tag, the newest of a tag first.
    std::vector<OvDBContainerBase*> m_containers;
    OvDBObject* m_parent = nullptr;
    // Never null: shared_tag answers an empty tag with a shared empty string, so both tags are
    // read without a check.
    const std::string* m_containerTag = shared_tag(std::string_view());
    const std::string* m_memberTag = shared_tag(std::string_view());
    // Not owned. While it is null, mark_structure_changed tells nobody.
    OvDatabase* m_database = nullptr;
    std::int64_t m_storeOrder = 0;
    // Not owned; null means that changes of the stamp are not noted.
    OvDBChangeLog* m_changeLog = nullptr;

    // What most stored objects never have: variables of their own, member children, scripts,
    // and the copy kept while an edit lasts. Made when first given, so that a file's many plain
    // records carry none of it.
    struct Rare {
        // Owned; require_edit takes its presence as the sign that begin_edit ran through.
        std::unique_ptr<OvDBObject> m_backup;
        // This array and the next two own what they hold, so an object added to them must not be
        // deleted or kept by another owner.
        OvPtrArray<OvVariable> m_variable{true};
        OvPtrArray<OvDBObject> m_child{true};
        OvPtrArray<OvDBScript> m_script{true};
    };
    // Null for a plain record. Reading should go through rare(), since own_rare() makes the parts
    // and would cost memory for each record merely looked at.
    std::unique_ptr<Rare> m_rare;

    // Empty parts where the object has none.
    const Rare& rare() const
    {
        // One empty instance serves all objects without such parts; it is const because a change
        // to it would show in every one of them.
        static const Rare kNone;
        return m_rare ? *m_rare : kNone;
    }
    Rare& own_rare()
    {
        if (!m_rare)
            m_rare = std::make_unique<Rare>();
        return *m_rare;
    }
};

// What reset gives, which a new Impl already is.
OvDBObject::OvDBObject()
{
    register_class();
}

// The bases are made new, so a copy starts with its own update counter and unlocked, whatever the
// state of the source. The assignment then brings the content, but not the id.
OvDBObject::OvDBObject(const OvDBObject& other) : OvObject(), OvUpdateCounter(), OvLockable()
{
    // In a constructor this call stays with this class's own reset, even when a derived object is
    // being built.
    reset();
    *this = other;
}

OvDBObject::~OvDBObject() = default;

// Every field goes back to its initial value in Impl, so a field added there needs one. The
// registered containers, the change log and a backup are forgotten as well.
void OvDBObject::reset()
{
    *m_impl = Impl();
    register_class();
}

// The static local registers the class when the first object is made and keeps the id for later
// ones; C++ runs such an initialisation once, even with several threads.
void OvDBObject::register_class()
{
    // Every object made registers, the derived class's part after this one.
    static const int classId = register_creator(kName, &OvDBObject::create);
    take_class_id(classId);
}

// Finds one value in the raw text without making an object. The result is a view into block and
// must not outlive it; an empty view means that the tag was not found or has no value.
std::string_view OvDBObject::value_of_block(std::string_view block, std::string_view tag)
{
    // The block's own lines are those of its first level: a nested block is a member child's.
    // A derived class writes its own members first, none under this part's tags, and this part
    // under a prefix of its choosing, so the line's tag is the tag itself or ends in "+" and it.
    int depth = 0;
    for (size_t pos = 0; pos < block.size();) {
        // The last line may lack its line end: find then gives npos, and min brings it down to the
        // block's size.
        const size_t lineEnd = std::min(block.find('\n', pos), block.size());
        const char first = block[pos];
        if (first == '{') {
            ++depth;
        } else if (first == '}') {
            // The block's own closing brace ends the search, so text after it is not taken for
            // part of the block. A closing brace without an opening one ends it too.
            if (--depth <= 0)
                break;
        } else if (first == '!' && depth == 1) {
            const size_t tagEnd = block.find('!', pos + 1);
            // A second '!' that lies on a later line does not close this tag. The tag is then
            // empty and matches none that is asked for.
            const std::string_view found =
                tagEnd < lineEnd ? block.substr(pos + 1, tagEnd - pos - 1) : std::string_view();
            // For the tag "I", the lines "!I!42" and "!P+I!42" both give "42", while "!XI!42" is
            // passed over because no '+' stands before the I.
            const bool matches = found == tag || (found.size() > tag.size() + 1 &&
                                                  found.substr(found.size() - tag.size()) == tag &&
                                                  found[found.size() - tag.size() - 1] == '+');
            if (matches)
                return block.substr(tagEnd + 1, lineEnd - tagEnd - 1);
        }
        pos = lineEnd + 1;
    }
    return std::string_view();
}

int OvDBObject::id_of_block(std::string_view block)
{
    // strtol needs a text that ends in a zero character, which a view into the block does not
    // have, so the value is copied.
    const std::string line(value_of_block(block, kIdTag));
    const char* digits = line.c_str();
    char* end = nullptr;
    // strtol sets errno when a number is too large but does not clear it otherwise, so an older
    // error would be taken for one of this call.
    errno = 0;
    const long id = std::strtol(digits, &end, kDecimalBase);
    // No digits, a negative number and one too large all give kNoId. Where long is wider than int
    // the comparison with INT_MAX catches the excess, elsewhere errno does.
    if (end == digits || errno != 0 || id < 0 || id > INT_MAX)
        return kNoId;
    return static_cast<int>(id);
}

// Looks at the first character of the state line only; a block without a state line is not a
// tombstone.
bool OvDBObject::is_tombstone_block(std::string_view block)
{
    const std::string_view state = value_of_block(block, kStateTag);
    return !state.empty() && state[0] == kStateDeleted;
}

int OvDBObject::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<OvDBObject>(out, from, kName);
}

// The base part is copied for the entries this program does not know, so that a backup and the
// object restored from it keep them; the class id stays this object's own.
OvDBObject& OvDBObject::operator=(const OvDBObject& other)
{
    // Assigning an object to itself must skip the copying, which would clear the very arrays it
    // reads from. The new stamp and the update trigger below come in that case too.
    if (this != &other) {
        OvObject::operator=(other);
        register_class();
        Impl& d = *m_impl;
        const Impl& o = *other.m_impl;
        // The id, containers, store order, change log, edit start and backup are not taken over,
        // so a caller that needs the same id has to set it.
        d.m_state = o.m_state;
        d.m_expandable = o.m_expandable;
        d.m_parentId = o.m_parentId;
        d.m_parent = o.m_parent;
        d.m_database = o.m_database;
        d.m_containerTag = o.m_containerTag;
        d.m_memberTag = o.m_memberTag;
        d.m_specId = o.m_specId;
        d.m_objectSerialised = o.m_objectSerialised;
        // When neither side has such parts, none are made. When only this side has them, the empty
        // parts of the other clear its lists.
        if (d.m_rare || o.m_rare) {
            Impl::Rare& mine = d.own_rare();
            const Impl::Rare& theirs = o.rare();
            mine.m_variable.clear();
            for (int i = 0; i < theirs.m_variable.length(); ++i)
                mine.m_variable.add(new OvVariable(*theirs.m_variable[i]));
            mine.m_script.clear();
            for (int i = 0; i < theirs.m_script.length(); ++i)
                mine.m_script.add(new OvDBScript(*theirs.m_script[i]));
            mine.m_child.clear();
            // clone makes a child of the source child's own class, where a plain copy would cut a
            // derived child down to this one.
            for (int i = 0; i < theirs.m_child.length(); ++i) {
                OvObject* copy = nullptr;
                try {
                    copy = theirs.m_child[i]->clone();
                } catch (OvErrDetails&) {
                    copy = nullptr; // recorded by the registry; the child is left out
                }
                // A clone of an unexpected class is deleted and left out. After a failed clone the
                // pointer is null, which delete ignores.
                if (auto* child = dynamic_cast<OvDBObject*>(copy))
                    mine.m_child.add(child);
                else
                    delete copy;
            }
        }
    }
    mark_updated();
    trigger_update_vars();
    return *this;
}

// Compares content, not place: ids, parent, spec id and containers do not count. Variables,
// children and scripts are compared pairwise, so the same variables in another order make the
// objects unequal.
bool OvDBObject::operator==(const OvDBObject& other) const
{
    const Impl& o = *other.m_impl;
    const Impl::Rare& d = m_impl->rare();
    const Impl::Rare& r = o.rare();
    if (m_impl->m_state != o.m_state || m_impl->m_expandable != o.m_expandable ||
        *m_impl->m_containerTag != *o.m_containerTag || *m_impl->m_memberTag != *o.m_memberTag ||
        d.m_variable.length() != r.m_variable.length() ||
        d.m_child.length() != r.m_child.length() || d.m_script.length() != r.m_script.length())
        return false;
    for (int i = 0; i < d.m_variable.length(); ++i)
        if (!(*d.m_variable[i] == *r.m_variable[i]))
            return false;
    for (int i = 0; i < d.m_child.length(); ++i)
        if (!d.m_child[i]->is_equal(*r.m_child[i]))
            return false;
    for (int i = 0; i < d.m_script.length(); ++i)
        if (!(*d.m_script[i] == *r.m_script[i]))
            return false;
    return true;
}

bool OvDBObject::is_equal(const OvDBObject& other) const
{
    return is_equal_as(*this, other);
}

// A class derived from this one may store members its comparison leaves out.
bool OvDBObject::is_equal_complete() const
{
    return false;
}

// True means that both objects would be stored alike; false may also mean that this cannot be
// told. This class itself answers false through is_equal_complete, and so does an object with
// scripts or member children, without comparing them.
bool OvDBObject::is_stored_equal(const OvDBObject& other) const
{
    const Impl& d = *m_impl;
    const Impl& o = *other.m_impl;
    return is_equal_complete() && d.rare().m_script.length() == 0 &&
           d.rare().m_child.length() == 0 && d.m_id == o.m_id && d.m_parentId == o.m_parentId &&
           d.m_specId == o.m_specId && OvObject::operator==(other) && is_equal(other);
}

// Reads the optional parts through rare(), so dumping a plain record does not make them. It also
// shows what is not stored, such as the backup and the update trigger.
std::ostream& OvDBObject::dump(std::ostream& out, int indent) const
{
    const Impl& d = *m_impl;
    const auto flag = [](bool value) { return std::string(value ? "1" : "0"); };
    OvDump dump(kName, out, indent);
    dump.entry("impl->m_id", std::to_string(d.m_id));
    const Impl::Rare& rare = d.rare();
    if (rare.m_backup)
        rare.m_backup->dump(dump.section("impl->m_backup"), indent + 1);
    else
        dump.entry("impl->m_backup", "NULL");
    dump.entry("impl->m_state", std::string(1, d.m_state));
    for (size_t i = 0; i < d.m_containers.size(); ++i)
        d.m_containers[i]->dump(dump.section("impl->m_containers", static_cast<int>(i)),
                                indent + 1);
    dump.entry("impl->m_expandable", flag(d.m_expandable));
    dump.entry("impl->m_parentId", std::to_string(d.m_parentId));
    dump.entry("impl->m_containerTag", *d.m_containerTag);
    dump.entry("impl->m_memberTag", *d.m_memberTag);
    dump.entry("impl->m_specId", std::to_string(d.m_specId));
    for (int i = 0; i < rare.m_variable.length(); ++i)
        rare.m_variable[i]->dump(dump.section("impl->m_variable", i), indent + 1);
    dump.entry("impl->m_objectSerialised", flag(d.m_objectSerialised));
    dump.entry("impl->m_triggerUpdateVars", flag(d.m_triggerUpdateVars));
    for (int i = 0; i < rare.m_child.length(); ++i)
        rare.m_child[i]->dump(dump.section("impl->m_child", i), indent + 1);
    for (int i = 0; i < rare.m_script.length(); ++i)
        rare.m_script[i]->dump(dump.section("impl->m_script", i), indent + 1);
    OvObject::dump(dump.section("Base Class"), indent + 1);
    OvUpdateCounter::dump(dump.section("Base Class"), indent + 1);
    OvLockable::dump(dump.section("Base Class"), indent + 1);
    return out;
}

// Serves both directions: with in it reads, otherwise it writes. The order of the steps in done is
// the order of the stored entries, so a new entry has to be placed with regard to blocks already
// stored.
int OvDBObject::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    Impl& d = *m_impl;
    // The ids go through locals, so that a value out of range never reaches the object.
    int id = d.m_id;
    int parentId = d.m_parentId;
    int specId = d.m_specId;
    // These bindings serve writing; a read takes the single values through read_found instead.
    OvSrlValue<int> idValue(id);
    OvSrlValue<char> stateValue(d.m_state);
    OvSrlValue<bool> expandableValue(d.m_expandable);
    OvSrlValue<int> parentValue(parentId);
    OvSrlValue<int> specValue(specId);
    // An object without children or scripts reads its block's into arrays of its own, which it
    // takes only when they hold some.
    OvPtrArray<OvDBObject> readChildren(true);
    OvPtrArray<OvDBScript> readScripts(true);
    OvSrlObjectArray<OvDBObject> children(d.m_rare ? d.m_rare->m_child : readChildren);
    OvSrlObjectArray<OvDBScript> scripts(d.m_rare ? d.m_rare->m_script : readScripts);
    OvPtrArray<std::string> lines(true);
    // Only writing may use this reference. A read can make the rare parts later on, and the
    // reference would still name the shared empty list.
    const OvPtrArray<OvVariable>& variables = d.rare().m_variable;
    if (out)
        for (int i = 0; i < variables.length(); ++i)
            if (is_stored_variable(*variables[i]))
                lines.add(new std::string(variable_to_text(*variables[i])));
    // An object that already had rare parts was read into directly; the local arrays are then
    // empty and nothing is swapped.
    const auto keepRead = [&] {
        if (readChildren.length() > 0 || readScripts.length() > 0) {
            d.own_rare().m_child.swap(readChildren);
            d.own_rare().m_script.swap(readScripts);
        }
        return int(OvErrC_ok);
    };
    // Moves an id from its local to the object after the range check. When writing, the locals
    // were filled from the object and there is nothing to do.
    const auto storeId = [in](const char* what, int value, int& field) {
        // The cast gives both returns of the lambda the type int, which the deduced return type
        // requires.
        if (!in)
            return int(OvErrC_ok);
        const int rc = check_stored_id(what, value);
        if (!ov_err_is_error(rc))
            field = value;
        return rc;
    };

    // Read, the single values are found in one pass over the block.
    enum Single { kId, kState, kExpandable, kParent, kContainer, kMember, kSpec, kSingleCount };
    // Must follow the order of Single, which indexes this table and found alike; a new value needs
    // its place in both.
    static const std::string_view kSingleTags[kSingleCount] = {
        kIdTag, kStateTag, kExpandableTag, kParentTag, kContainerTag, kMemberTag, kSpecTag};
    OvFoundValue found[kSingleCount];
    const auto value = [&](Single single, OvSrl& binding, auto& member) {
        return in ? read_found(prefix, kSingleTags[single], found[single], member)
                  : serialise_value(in, out, prefix, kSingleTags[single], binding);
    };
    // A tag that the block does not name leaves the object's present tag in place.
    const auto text = [&](Single single, const std::string*& member) {
        if (in) {
            if (found[single].m_found)
                member = shared_tag(found[single].m_text);
            // all_succeed tests for errors alone, so this code counts as success.
            return int(OvErrC_okEndOfFile);
        }
        // A copy is handed over, because the tag's text is shared and a change to it would reach
        // other objects.
        std::string written = *member;
        return serialise_string(in, out, prefix, kSingleTags[single], written);
    };
    // Each id is checked and stored right after its own read. An error stops the list there, and
    // the values read before it stay in the object.
    const auto singles = [&] {
        return all_succeed([&] { return value(kId, idValue, id); },
                           [&] { return storeId("object id", id, d.m_id); },
                           [&] { return value(kState, stateValue, d.m_state); },
                           [&] { return value(kExpandable, expandableValue, d.m_expandable); },
                           [&] { return value(kParent, parentValue, parentId); },
                           [&] { return storeId("parent id", parentId, d.m_parentId); },
                           [&] { return text(kContainer, d.m_containerTag); },
                           [&] { return text(kMember, d.m_memberTag); },
                           [&] { return value(kSpec, specValue, specId); },
                           [&] { return storeId("object spec id", specId, d.m_specId); })
                   ? int(OvErrC_ok)
                   : ov_err_pass(OV_HERE, nullptr);
    };

    try {
        // keepRead has to follow the children and scripts, since it takes what they put into the
        // local arrays. The variables are changed after that, once all these lists have been read
        // without error.
        const bool done = all_succeed(
            [&] {
                return in ? take_first_values(prefix, kSingleTags, found, kSingleCount, singles)
                          : singles();
            },
            [&] { return serialise_string_array(in, out, prefix, kVariableTag, lines); },
            [&] { return serialise_objects(in, out, prefix, kChildTag, children); },
            [&] { return serialise_objects(in, out, prefix, kScriptTag, scripts); },
            [&] { return in ? keepRead() : int(OvErrC_ok); },
            [&] { return in ? read_variable_lines(lines) : int(OvErrC_ok); },
            [&] { return OvObject::serialise(in, out, kBasePrefix); });
        if (!done)
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Reads a plain block's values into a bare struct, with no object made. The lines must come in the
// order in which append_known_part writes them. False comes at the first that does not fit; part
// may then be half filled and must not be used.
bool OvDBObject::read_known_part(OvSrlKnownLines& lines, std::string_view prefix, KnownPart& part)
{
    std::string_view text;
    // The same range as in serialise, but an id outside it simply makes the answer false, with no
    // error recorded by the check.
    const auto id = [&](const char* tag, int& field) {
        return lines.value(prefix, tag, text) && ov_srl_parse_known(text, field) &&
               is_stored_id(field);
    };
    const auto state = [&] {
        return lines.value(prefix, kStateTag, text) &&
               ov_srl_parse(text, part.m_state) == OvErrC_ok;
    };
    const auto expandable = [&] {
        return lines.value(prefix, kExpandableTag, text) &&
               ov_srl_parse(text, part.m_expandable) == OvErrC_ok;
    };
    return id(kIdTag, part.m_id) && state() && expandable() && id(kParentTag, part.m_parentId) &&
           lines.value(prefix, kContainerTag, part.m_containerTag) &&
           lines.value(prefix, kMemberTag, part.m_memberTag) && id(kSpecTag, part.m_specId);
}

// Writes the single values straight into a text, without a stream. An object with member children,
// scripts or stored variables does not fit this form: the answer is false, nothing has been
// appended, and the caller must store it another way.
bool OvDBObject::append_known_part(std::string& lines, std::string_view prefix) const
{
    const Impl& d = *m_impl;
    const Impl::Rare& rare = d.rare();
    if (rare.m_child.length() > 0 || rare.m_script.length() > 0)
        return false;
    for (int i = 0; i < rare.m_variable.length(); ++i)
        if (is_stored_variable(*rare.m_variable[i]))
            return false;
    // One buffer per thread is used for value after value. add overwrites it, so each text has to
    // be appended before the next is formatted.
    std::string& text = t_valueText;
    const auto add = [&](const char* tag, const auto& value) {
        ov_srl_format(text, value);
        ov_srl_append_value(lines, prefix, tag, text);
    };
    // read_known_part expects exactly this order; a value moved or added here must be moved or
    // added there too.
    add(kIdTag, d.m_id);
    add(kStateTag, d.m_state);
    add(kExpandableTag, d.m_expandable);
    add(kParentTag, d.m_parentId);
    ov_srl_append_value(lines, prefix, kContainerTag, *d.m_containerTag);
    ov_srl_append_value(lines, prefix, kMemberTag, *d.m_memberTag);
    add(kSpecTag, d.m_specId);
    return true;
}

// As take_known_part leaves a new object, which holds no variables, kept entries, connections,
// children or scripts, set beside is_stored_equal and operator==.
bool OvDBObject::stores_known_part(const KnownPart& part) const
{
    const Impl& d = *m_impl;
    const Impl::Rare& rare = d.rare();
    // Whatever the known part cannot express makes the answer false, even a variable that would
    // not be stored. The tags are compared by their text.
    return is_equal_complete() && rare.m_variable.length() == 0 && rare.m_child.length() == 0 &&
           rare.m_script.length() == 0 && read_entry_count() == 0 &&
           get_connection_data() == nullptr && d.m_id == part.m_id &&
           d.m_parentId == part.m_parentId && d.m_specId == part.m_specId &&
           d.m_state == part.m_state && d.m_expandable == part.m_expandable &&
           *d.m_containerTag == part.m_containerTag && *d.m_memberTag == part.m_memberTag;
}

// Meant for a new object: variables, children, scripts and the parent pointer are left as they
// are, and relink_parent must set the pointer later. The update stamp is not changed, so a record
// just read does not count as edited.
void OvDBObject::take_known_part(const KnownPart& part)
{
    Impl& d = *m_impl;
    d.m_id = part.m_id;
    d.m_state = part.m_state;
    d.m_expandable = part.m_expandable;
    d.m_parentId = part.m_parentId;
    d.m_containerTag = shared_tag(part.m_containerTag);
    d.m_memberTag = shared_tag(part.m_memberTag);
    d.m_specId = part.m_specId;
    // As the reading of a block's variable lines, here none, leaves it.
    d.m_objectSerialised = true;
    trigger_update_vars();
}

// A derived value is computed again instead of being stored. A system value is stored only while
// it is not initialised, so after a read its absence means that it was; apply_object_spec relies
// on this.
bool OvDBObject::is_stored_variable(const OvVariable& variable)
{
    return !variable.is_derived() && (!variable.is_sys_value() || !variable.is_initialised());
}

// The tag "N" with the value 7 becomes "N#1 7" when initialised and "N#0 7" when not.
// parse_variable_line undoes the escaping of the value.
std::string OvDBObject::variable_to_text(const OvVariable& variable)
{
    return variable.get_tag() +
           (variable.is_initialised() ? kLineInitialisedText : kLineNotInitialisedText) +
           ov_escape_text(variable.get_value());
}

// The outputs are written only after the whole line was found well formed; a malformed line
// records an error and leaves them as they were.
int OvDBObject::parse_variable_line(const std::string& line, std::string& tag, std::string& value,
                                    bool& initialised)
{
    // In "N#1 7" the mark is at 1, the digit at 2 and the blank at 3, so the value starts at 4.
    size_t separator = line.find(kLineFlagMark);
    // A line without the mark is divided at its first blank, so "N 1 7" gives the same result as
    // "N#1 7".
    if (separator == std::string::npos)
        separator = line.find(kLineBlank);
    // Without a separator these sums wrap around, which is defined for size_t. wellFormed tests
    // the separator first, so they are then not used as positions.
    const size_t digit = separator + 1;
    const size_t blank = separator + 2;
    // Even an empty value needs the blank: "N#1 " is accepted and "N#1" is not. That also keeps
    // the start of the value within the line, at most at its very end.
    const bool wellFormed = separator != std::string::npos && blank < line.size() &&
                            line[digit] >= '0' && line[digit] <= '9' && line[blank] == kLineBlank &&
                            OvVarSpec::is_storable_tag(line.substr(0, separator));
    if (!wellFormed)
        return ov_err_error(OvErrC_FileLineInvalid, OV_HERE, "Invalid embedded variable %s",
                            line.c_str());
    tag = line.substr(0, separator);
    value = ov_unescape_text(line.substr(blank + 1));
    initialised = line[digit] == kLineInitialised;
    return OvErrC_ok;
}

// Looks at the object's own variables alone, so a read does not change a parent. When a block
// names a tag twice, the second line finds the variable of the first and its value stands.
void OvDBObject::set_variable_from_line(const std::string& tag, const std::string& value,
                                        bool initialised)
{
    if (OvVariable* variable = find_variable(tag, false))
        variable->set_value(value, initialised);
    else
        add_variable(new OvVariable(tag, value, initialised));
    trigger_update_vars();
}

// Sets or adds this one variable and drops none, unlike read_variable_lines.
int OvDBObject::read_variable_line(const std::string& line)
{
    ParsedLine parsed;
    if (ov_err_is_error(parse_variable_line(line, parsed.tag, parsed.value, parsed.initialised)))
        return ov_err_pass(OV_HERE, nullptr);
    set_variable_from_line(parsed.tag, parsed.value, parsed.initialised);
    return OvErrC_ok;
}

// A block read into an existing object leaves it exactly the stored variables of the block: a
// stored variable that the block does not name goes, so a cancelled edit drops the variables it
// added and a replayed removal stays removed. Variables that are never stored stay. The lines
// are all checked first, so a malformed block leaves the variables as they were.
int OvDBObject::read_variable_lines(const OvPtrArray<std::string>& lines)
{
    Impl& d = *m_impl;
    std::vector<ParsedLine> parsed(static_cast<size_t>(lines.length()));
    std::set<std::string> named;
    for (int i = 0; i < lines.length(); ++i) {
        ParsedLine& p = parsed[static_cast<size_t>(i)];
        if (ov_err_is_error(parse_variable_line(*lines[i], p.tag, p.value, p.initialised)))
            return ov_err_pass(OV_HERE, nullptr);
        named.insert(p.tag);
    }
    if (d.m_rare) {
        OvPtrArray<OvVariable>& own = d.m_rare->m_variable;
        // Runs backwards, so that a removal does not shift the variables still to be looked at.
        for (int i = own.length() - 1; i >= 0; --i)
            if (is_stored_variable(*own[i]) && named.count(own[i]->get_tag()) == 0)
                own.remove(i);
    }
    for (const ParsedLine& p : parsed)
        set_variable_from_line(p.tag, p.value, p.initialised);
    d.m_objectSerialised = true;
    trigger_update_vars();
    return OvErrC_ok;
}

const std::string& OvDBObject::get_container_tag() const
{
    return *m_impl->m_containerTag;
}

bool OvDBObject::creates_member_children() const
{
    return false;
}

std::string OvDBObject::get_title() const
{
    return std::string();
}

// The containers are asked in the order in which they were added, whereas find_container prefers
// the newest of a tag.
OvDBObject* OvDBObject::find_member(const std::string& memberTag) const
{
    for (const OvDBContainerBase* container : m_impl->m_containers)
        if (OvDBObject* member = container->find_member(memberTag))
            return member;
    return nullptr;
}

int OvDBObject::count_members(const std::string& memberTag) const
{
    int count = 0;
    for (const OvDBContainerBase* container : m_impl->m_containers)
        count += container->count_members(memberTag);
    return count;
}

int OvDBObject::removed_from_database()
{
    return OvErrC_ok;
}

int OvDBObject::added_to_database()
{
    return OvErrC_ok;
}

// apply_object_spec refuses an object that answers false here.
bool OvDBObject::uses_object_specs() const
{
    return true;
}

// Binds every declared variable to its declaration (adding the missing ones) and drops the
// undeclared variables that hold nothing; an undeclared variable with a value stays for the
// checker to report.
int OvDBObject::apply_object_spec(OvObjectSpec* spec)
{
    if (!uses_object_specs())
        return ov_err_error(OvErrC_InvalidObjectSpec, OV_HERE,
                            "This object does not use object specs.");
    if (!spec)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "No object spec given for object %d.",
                            m_impl->m_id);
    Impl& d = *m_impl;
    for (int i = 0; i < spec->get_var_spec_count(); ++i) {
        const OvVarSpec* declaration = spec->get_var_spec(i);
        if (!declaration)
            continue;
        // The parents are left out: a declared variable belongs to the object itself, even when a
        // parent holds one of the same tag.
        OvVariable* variable = find_variable(declaration->get_tag(), false);
        if (!variable) {
            // An initialised system value is never stored, so one read back is still filled in.
            const bool initialised =
                declaration->is_sys_value() && !declaration->is_derived() && d.m_objectSerialised;
            variable = add_variable(new OvVariable(declaration->get_tag(), "", initialised));
        }
        variable->share_spec_data(*declaration);
    }
    // Runs backwards because remove_variable shifts the entries behind the removed one.
    for (int i = d.rare().m_variable.length() - 1; i >= 0; --i) {
        const OvVariable& variable = *d.rare().m_variable[i];
        if (!spec->find_var_spec(variable.get_tag()) && variable.get_value().empty() &&
            ov_err_is_error(remove_variable(i)))
            return ov_err_pass(OV_HERE, nullptr);
    }
    // The mark has served its purpose. If it stayed, a system variable added by a later spec would
    // be taken for one that was read back as initialised.
    d.m_objectSerialised = false;
    if (ov_err_is_error(update_variables()))
        return ov_err_pass(OV_HERE, nullptr);
    // Set last, so an update that failed leaves the former spec id on the object.
    d.m_specId = spec->get_id();
    return OvErrC_ok;
}

std::string OvDBObject::get_sys_value(const std::string& tag) const
{
    std::string name;
    std::string assoc;
    split_variable_tag(tag, name, assoc);
    return get_sys_value(name, assoc);
}

// Without a value of its own the object answers the reference to the name itself.
std::string OvDBObject::get_sys_value(const std::string& name, const std::string&) const
{
    return OvDBParser::var_open + name + OvDBParser::var_close;
}

// Splits the tag and passes the parts on to the version with name and association, which does
// nothing in this class.
void OvDBObject::variable_changed(const std::string& tag, const std::string& value)
{
    std::string name;
    std::string assoc;
    split_variable_tag(tag, name, assoc);
    variable_changed(name, assoc, value);
}

void OvDBObject::variable_changed(const std::string&, const std::string&, const std::string&) {}

// For a tag that answers true, update_variables neither goes back to the declared value nor
// evaluates the variable.
bool OvDBObject::has_own_value(const std::string&) const
{
    return false;
}

bool OvDBObject::validate_value(const std::string&, const std::string&, const std::string&,
                                std::string&) const
{
    return true;
}

bool OvDBObject::validate_value(const std::string& tag, const std::string& value,
                                std::string& message) const
{
    std::string name;
    std::string assoc;
    split_variable_tag(tag, name, assoc);
    return validate_value(name, assoc, value, message);
}

// Ends at the first value refused, so message belongs to that one. An automatic variable is read
// without increment, so checking it does not count it up.
bool OvDBObject::validate_all_values(std::string& message)
{
    const OvPtrArray<OvVariable>& own = m_impl->rare().m_variable;
    for (int i = 0; i < own.length(); ++i) {
        const std::string tag = own[i]->get_tag();
        if (!validate_value(tag, get_variable_text(tag, false, false), message))
            return false;
    }
    return true;
}

// First puts the values that need computing back to their declarations, then evaluates in sweeps.
// If A refers to B and B follows it in the list, the first sweep leaves A open and fills in B, the
// second fills in A, and the third changes nothing and ends the loop.
int OvDBObject::update_variables()
{
    const OvPtrArray<OvVariable>& own = m_impl->rare().m_variable;
    for (int i = 0; i < own.length(); ++i) {
        OvVariable* variable = own[i];
        const std::string& tag = variable->get_tag();
        // Derived and unfilled variables start again from their declaration, while an initialised
        // system value is fetched anew and keeps its mark.
        if ((variable->is_derived() || !variable->is_initialised()) && !has_own_value(tag))
            variable->apply_spec_value();
        else if (variable->is_sys_value())
            variable->set_value(get_sys_value(tag), variable->is_initialised());
    }
    // Each sweep that progresses leaves one more variable filled in, and filled-in variables
    // are skipped, so the sweeps end.
    for (bool progress = own.length() > 0; progress;) {
        progress = false;
        for (int i = 0; i < own.length(); ++i) {
            OvVariable* variable = own[i];
            // A copy: the hooks below may change the list.
            const std::string tag = variable->get_tag();
            // A prompt variable that is not derived is left alone here: set_variable or
            // commit_edit marks it initialised.
            if (variable->is_initialised() || (variable->is_prompt() && !variable->is_derived()) ||
                has_own_value(tag))
                continue;
            const int rc = evaluate_variable(variable);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            // A variable with open references is no error. It does not count as progress and is
            // tried again in the next sweep, if another variable made one necessary.
            if (rc == OvErrC_okFinished)
                progress = true;
            // The hook is told of the text reached so far, even when references in it are still
            // open.
            if (variable->is_sys_value())
                variable_changed(tag, variable->get_value());
        }
    }
    // Cleared last, because counting up an automatic variable in the sweeps sets the trigger
    // again. An error return skips this and leaves the trigger as it stands.
    m_impl->m_triggerUpdateVars = false;
    return OvErrC_ok;
}

void OvDBObject::trigger_update_vars()
{
    m_impl->m_triggerUpdateVars = true;
}

// An object outside a database reports nothing; otherwise the hook gets the database and this
// object's current stamp.
void OvDBObject::mark_structure_changed()
{
    if (m_impl->m_database && g_structureChangeHook)
        g_structureChangeHook(m_impl->m_database, get_last_update());
}

void OvDBObject::set_structure_change_hook(OvDBStructureChangeHook hook)
{
    g_structureChangeHook = hook;
}

// The object keeps the bare pointer, so the log must outlive it or be taken off with null first.
void OvDBObject::set_change_log(OvDBChangeLog* log)
{
    m_impl->m_changeLog = log;
}

// Call it once the stamp has moved: previous is the old stamp, and the new one is read here.
void OvDBObject::stamp_changed(OvUpdateStamp previous)
{
    if (m_impl->m_changeLog)
        m_impl->m_changeLog->note(m_impl->m_id, previous, get_last_update());
}

std::int64_t OvDBObject::get_store_order() const
{
    return m_impl->m_storeOrder;
}

void OvDBObject::set_store_order(std::int64_t order)
{
    m_impl->m_storeOrder = order;
}

bool OvDBObject::has_containers() const
{
    return !m_impl->m_containers.empty();
}

int OvDBObject::get_id() const
{
    return m_impl->m_id;
}

// Children linked earlier keep the old number, since set_parent copies the parent's id at the time
// of the call. The id must therefore be set before children are attached.
void OvDBObject::set_id(int id)
{
    m_impl->m_id = id;
    mark_updated();
}

char OvDBObject::get_state() const
{
    // A letter not listed reads as normal, yet the object keeps it and serialise writes it back
    // unchanged.
    switch (m_impl->m_state) {
    case kStateDeleted:
    case 'E': // accepted and kept as read, never set by this program
    case 'L':
        return m_impl->m_state;
    default:
        return kStateNormal;
    }
}

void OvDBObject::set_state(char state)
{
    m_impl->m_state = state;
    mark_updated();
}

// Makes a new link and stamps the object, since the stored parent id and tags change. Without a
// parent the tags given are ignored and both become empty; the database is taken in either case.
// The parent must have its final id by now.
void OvDBObject::set_parent(OvDBObject* parent, const std::string& containerTag,
                            const std::string& memberTag, OvDatabase* database)
{
    Impl& d = *m_impl;
    d.m_parent = parent;
    d.m_parentId = parent ? parent->get_id() : kNoId;
    d.m_containerTag = shared_tag(parent ? containerTag : std::string_view());
    d.m_memberTag = shared_tag(parent ? memberTag : std::string_view());
    d.m_database = database;
    mark_updated();
}

// Restores the pointers of a link that is already stored, so the stamp stays and the object does
// not count as changed. The parent's id is not compared with the stored one: the caller must pass
// the object that get_parent_id names.
void OvDBObject::relink_parent(OvDBObject* parent, OvDatabase* database)
{
    Impl& d = *m_impl;
    if (!parent)
        d.m_parentId = kNoId;
    // An object whose stored id names no parent gets none, even when one is passed.
    d.m_parent = parent && d.m_parentId >= 0 ? parent : nullptr;
    d.m_database = database;
}

int OvDBObject::get_parent_id() const
{
    return m_impl->m_parentId;
}

OvDBObject* OvDBObject::get_parent() const
{
    return m_impl->m_parent;
}

OvDatabase* OvDBObject::get_database() const
{
    return m_impl->m_database;
}

const std::string& OvDBObject::get_member_tag() const
{
    return *m_impl->m_memberTag;
}

int OvDBObject::get_spec_id() const
{
    return m_impl->m_specId;
}

bool OvDBObject::is_expandable() const
{
    return m_impl->m_expandable;
}

void OvDBObject::set_expandable(bool expandable)
{
    m_impl->m_expandable = expandable;
}

bool OvDBObject::get_trigger_update_vars() const
{
    return m_impl->m_triggerUpdateVars;
}

bool OvDBObject::get_object_serialised() const
{
    return m_impl->m_objectSerialised;
}

// The lock comes first, so that nobody else can begin an edit while the backup is made. A backup
// that cannot be made releases the lock again, and the object is then free for another attempt.
int OvDBObject::begin_edit(int owner)
{
    try {
        if (ov_err_is_error(lock(owner)))
            return ov_err_pass(OV_HERE, nullptr);
        Impl& d = *m_impl;
        // An earlier backup goes before the new one is tried, so a failed copy leaves no outdated
        // state behind for a later cancel.
        if (d.m_rare)
            d.m_rare->m_backup.reset();
        OvObject* copy = nullptr;
        try {
            copy = clone();
        } catch (OvErrDetails&) {
            copy = nullptr; // recorded by the registry; refused below with the lock released
        }
        if (auto* backup = dynamic_cast<OvDBObject*>(copy)) {
            d.own_rare().m_backup.reset(backup);
            // Read before mark_updated gives the object its new stamp, so the edit's own stamp has
            // no part in it.
            d.m_editStart = OvUpdateCounter::get_main_counter(false);
            mark_updated();
            return OvErrC_ok;
        }
        // No copy, or one of an unsuitable class, cannot serve as a backup. delete accepts the
        // null of a failed clone.
        delete copy;
        unlock();
        return ov_err_error(OvErrC_DynamicCast, OV_HERE, "Could not duplicate this object.");
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
}

// Asks for both the lock and the backup: with a lock alone, cancel_edit would have nothing to
// restore and commit_edit would accept an edit that begin_edit did not start.
int OvDBObject::require_edit() const
{
    if (!is_locked())
        return ov_err_error(OvErrC_ObjectNotLocked, OV_HERE, "The object %d was not locked.",
                            m_impl->m_id);
    if (!m_impl->rare().m_backup)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "The object %d was not backed up.",
                            m_impl->m_id);
    return OvErrC_ok;
}

int OvDBObject::commit_edit()
{
    try {
        if (ov_err_is_error(require_edit()))
            return ov_err_pass(OV_HERE, nullptr);
        Impl::Rare& rare = m_impl->own_rare(); // held the backup
        rare.m_backup.reset();
        // Committing settles the prompt variables, including those left as they were. Without the
        // mark, references to them would stay unresolved in substitute_variables.
        for (int i = 0; i < rare.m_variable.length(); ++i)
            if (rare.m_variable[i]->is_prompt())
                rare.m_variable[i]->mark_initialised();
        if (ov_err_is_error(unlock()))
            return ov_err_pass(OV_HERE, nullptr);
        mark_updated();
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Brings back the stored content of the backup, then keeps this object's id, drops the backup and
// releases the lock, in that order. A restore that fails returns before the lock is released.
int OvDBObject::cancel_edit()
{
    try {
        if (ov_err_is_error(require_edit()))
            return ov_err_pass(OV_HERE, nullptr);
        Impl& d = *m_impl;
        const int id = d.m_id;
        // The way through the stored text makes the variables exactly those of the backup, so one
        // added during the edit disappears.
        if (ov_err_is_error(copy_via_text(*d.own_rare().m_backup)))
            return ov_err_pass(OV_HERE, nullptr);
        // The backup was made by clone, and copying leaves out the id, so the text restored from
        // it may carry another id than this object's.
        d.m_id = id;
        d.own_rare().m_backup.reset();
        if (ov_err_is_error(unlock()))
            return ov_err_pass(OV_HERE, nullptr);
        mark_updated();
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

OvUpdateStamp OvDBObject::get_edit_start() const
{
    return m_impl->m_editStart;
}

bool OvDBObject::is_locked() const
{
    return OvLockable::is_locked();
}

// Only asks whether this owner could edit and takes no lock, so begin_edit can still fail
// afterwards.
int OvDBObject::check_edit(int owner) const
{
    try {
        if (ov_err_is_error(check_free(owner)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// With parents, a tag held on two levels counts twice. get_variable numbers the variables in the
// same way, so each index below this count names one.
int OvDBObject::get_variable_count(bool withParents) const
{
    int count = 0;
    visit_chain(this, withParents, [&count](const OvDBObject* object) {
        count += object->m_impl->rare().m_variable.length();
        return true;
    });
    return count;
}

OvVariable* OvDBObject::get_variable(int index, bool withParents) const
{
    if (index < 0)
        return nullptr;
    OvVariable* found = nullptr;
    visit_chain(this, withParents, [&index, &found](const OvDBObject* object) {
        const OvPtrArray<OvVariable>& own = object->m_impl->rare().m_variable;
        if (index < own.length()) {
            found = own[index];
            return false;
        }
        // Takes this level's variables off the index: for index 3, with two variables here and
        // three in the parent, 1 is left, which is the parent's second.
        index -= own.length();
        return true;
    });
    return found;
}

OvVariable* OvDBObject::find_variable(const std::string& tag, bool withParents) const
{
    return find_variable_owner(tag, withParents, nullptr);
}

// Finds the nearest variable of the tag and, on request, the object that holds it. owner is
// written only when one is found, so callers set it to null beforehand.
OvVariable* OvDBObject::find_variable_owner(const std::string& tag, bool withParents,
                                            OvDBObject** owner) const
{
    OvVariable* found = nullptr;
    // The cast lets a const lookup hand out an owner that the caller may change; the walk itself
    // changes nothing.
    visit_chain(const_cast<OvDBObject*>(this), withParents,
                [&tag, &found, owner](OvDBObject* object) {
                    const OvPtrArray<OvVariable>& own = object->m_impl->rare().m_variable;
                    for (int i = 0; i < own.length() && !found; ++i)
                        if (own[i]->get_tag() == tag)
                            found = own[i];
                    if (found && owner)
                        *owner = object;
                    return !found;
                });
    return found;
}

bool OvDBObject::is_variable_derived(const std::string& tag) const
{
    const OvVariable* variable = find_variable(tag, false);
    return variable && variable->is_derived();
}

int OvDBObject::count_assoc_variables(const std::string& name) const
{
    const OvPtrArray<OvVariable>& own = m_impl->rare().m_variable;
    int count = 0;
    for (int i = 0; i < own.length(); ++i)
        if (own[i]->is_assoc_of(name))
            ++count;
    return count;
}

OvVariable* OvDBObject::get_assoc_variable(const std::string& name, int n) const
{
    const OvPtrArray<OvVariable>& own = m_impl->rare().m_variable;
    // n falls only at a match, because && skips the decrement otherwise: n = 0 gives the first
    // associated variable and n = 1 the second. An n too large or negative gives null.
    for (int i = 0; i < own.length(); ++i)
        if (own[i]->is_assoc_of(name) && n-- == 0)
            return own[i];
    return nullptr;
}

// The object takes ownership and does not look for an existing variable of that tag. Of two with
// the same tag the lookups return the first, so callers search before they add. The stamp is not
// changed here.
OvVariable* OvDBObject::add_variable(OvVariable* variable)
{
    m_impl->own_rare().m_variable.add(variable);
    trigger_update_vars();
    return variable;
}

// An index out of range removes nothing and is still reported as ok.
int OvDBObject::remove_variable(int index)
{
    if (m_impl->m_rare && index >= 0 && index < m_impl->m_rare->m_variable.length())
        m_impl->m_rare->m_variable.remove(index);
    trigger_update_vars();
    return OvErrC_ok;
}

// Changes the nearest variable of the tag, in a parent too if withParents allows it; when there is
// none, the new one is added to this object and not to a parent. The value counts as initialised
// either way.
int OvDBObject::set_variable(const std::string& tag, const std::string& value, bool withParents)
{
    OvDBObject* owner = nullptr;
    if (OvVariable* variable = find_variable_owner(tag, withParents, &owner)) {
        variable->set_value(value, true);
        if (owner != this) {
            // The parent's stored value changed: its own stamp takes it into the journal.
            owner->trigger_update_vars();
            owner->mark_updated();
        }
    } else {
        // A tag is checked only when a variable has to be made for it, and before anything has
        // changed.
        if (ov_err_is_error(OvVarSpec::check_tag(tag)))
            return ov_err_pass(OV_HERE, nullptr);
        add_variable(new OvVariable(tag, value, true));
    }
    // The hook runs on this object, even when the value was set in a parent.
    variable_changed(tag, value);
    trigger_update_vars();
    mark_updated();
    return OvErrC_ok;
}

// Adds the variables that are not here yet. Without overwrite an initialised value here stays and
// an unfilled one is replaced. The values arrive as initialised even if the source had not filled
// them in, since set_variable marks them so.
int OvDBObject::copy_variables(const OvDBObject* source, bool sourceWithParents, bool withParents,
                               bool overwrite)
{
    if (!source)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "No object to copy variables from.");
    const int count = source->get_variable_count(sourceWithParents);
    for (int i = 0; i < count; ++i) {
        const OvVariable* from = source->get_variable(i, sourceWithParents);
        if (!from)
            continue;
        const OvVariable* here = find_variable(from->get_tag(), withParents);
        if (here && !overwrite && here->is_initialised())
            continue;
        // Copies, since setting may add to the list that from lives in.
        const std::string tag = from->get_tag();
        const std::string value = from->get_value();
        if (ov_err_is_error(set_variable(tag, value, withParents)))
            return ov_err_pass(OV_HERE, nullptr);
    }
    trigger_update_vars();
    return OvErrC_ok;
}

// Fills the variables that exist already and adds none, unlike copy_variables. The source's
// initialised mark comes along with its value.
int OvDBObject::copy_variable_values(const OvDBObject* source, bool sourceWithParents,
                                     bool alsoParents, bool overwrite)
{
    if (!source)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "No object to copy variables from.");
    visit_chain(this, alsoParents, [&](OvDBObject* object) {
        const OvPtrArray<OvVariable>& own = object->m_impl->rare().m_variable;
        bool changed = false;
        for (int i = 0; i < own.length(); ++i) {
            OvVariable* variable = own[i];
            if (variable->is_initialised() && !overwrite)
                continue;
            const OvVariable* from = source->find_variable(variable->get_tag(), sourceWithParents);
            // The two are the same variable when the source is this object or when both searches
            // reach a common parent; there is nothing to copy then.
            if (!from || from == variable)
                continue;
            variable->set_value(from->get_value(), from->is_initialised());
            changed = true;
        }
        object->trigger_update_vars();
        // An object of the chain that took no value keeps its stamp.
        if (changed)
            object->mark_updated();
        return true;
    });
    return OvErrC_ok;
}

OvDBContainerBase* OvDBObject::add_container(OvDBContainerBase* container)
{
    m_impl->m_containers.push_back(container);
    return container;
}

OvDBContainerBase* OvDBObject::find_container(const std::string& tag) const
{
    const auto& containers = m_impl->m_containers;
    const auto found = std::find_if(
        containers.rbegin(), containers.rend(),
        [&tag](const OvDBContainerBase* container) { return container->get_tag() == tag; });
    return found == containers.rend() ? nullptr : *found;
}

// The containers stay registered. A failure ends the loop, with those before it already cleared.
int OvDBObject::clear_containers()
{
    for (OvDBContainerBase* container : m_impl->m_containers)
        if (ov_err_is_error(container->clear()))
            return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// out receives pointers that stay owned elsewhere, in the order of the containers. It must be
// empty: an array that holds values may own them, and then nothing is added.
void OvDBObject::find_members(const std::string& memberTag, OvPtrArray<OvDBObject>& out) const
{
    const bool holdsValues = out.length() > 0;
    out.set_managed(false); // refuses an array that holds values
    if (holdsValues)
        return;
    for (const OvDBContainerBase* container : m_impl->m_containers)
        container->find_members(memberTag, out);
}

OvDBObject* OvDBObject::find_member_if(const std::string& memberTag,
                                       const OvDBMemberTest& test) const
{
    for (const OvDBContainerBase* container : m_impl->m_containers)
        if (OvDBObject* found = container->find_member_if(memberTag, test))
            return found;
    return nullptr;
}

// Children go in at the front and take_member_child takes them from the front, so after adding A
// and then B, B comes out first.
int OvDBObject::add_member_child(OvDBObject* child)
{
    return m_impl->own_rare().m_child.insert(child, 0);
}

// The child leaves the array and belongs to the caller; null means that there is none.
OvDBObject* OvDBObject::take_member_child()
{
    if (!m_impl->m_rare)
        return nullptr;
    OvPtrArray<OvDBObject>& children = m_impl->m_rare->m_child;
    return children.length() > 0 ? children.take(0) : nullptr;
}

int OvDBObject::get_script_count() const
{
    return m_impl->rare().m_script.length();
}

OvDBScript* OvDBObject::get_script(int index)
{
    const OvPtrArray<OvDBScript>& scripts = m_impl->rare().m_script;
    return index >= 0 && index < scripts.length() ? scripts[index] : nullptr;
}

const OvDBScript* OvDBObject::get_script(int index) const
{
    return const_cast<OvDBObject*>(this)->get_script(index);
}

int OvDBObject::add_script(OvDBScript* script)
{
    m_impl->own_rare().m_script.add(script);
    return OvErrC_ok;
}

int OvDBObject::remove_script(int index)
{
    if (m_impl->m_rare && index >= 0 && index < m_impl->m_rare->m_script.length())
        m_impl->m_rare->m_script.remove(index);
    return OvErrC_ok;
}

int OvDBObject::clear_scripts()
{
    if (m_impl->m_rare)
        m_impl->m_rare->m_script.clear();
    return OvErrC_ok;
}

// A database is itself such an object and may have no database set, in which case the cast finds
// it. Other objects outside a database give null.
OvDatabase* OvDBObject::owning_database() const
{
    if (m_impl->m_database)
        return m_impl->m_database;
    return dynamic_cast<OvDatabase*>(const_cast<OvDBObject*>(this));
}

// Gives the objects whose scripts apply here, in the order in which find_script searches them, so
// a name found in several is taken from the first. Entries may be null and must be skipped;
// outside a database only the object itself is filled in.
std::array<const OvDBObject*, OvDBObject::kScriptSourceCount> OvDBObject::script_sources() const
{
    std::array<const OvDBObject*, kScriptSourceCount> sources{};
    sources[kOwnScripts] = this;
    if (const OvDatabase* database = owning_database()) {
        const OvDBObject* databaseObject = database;
        sources[kSpecScripts] = database->get_object_spec(get_spec_id());
        sources[kDatabaseScripts] = databaseObject;
        sources[kDatabaseSpecScripts] = database->get_object_spec(databaseObject->get_spec_id());
    }
    // The database object, or an object sharing its specification, searches each list once.
    for (size_t i = 1; i < sources.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (sources[i] == sources[j])
                sources[i] = nullptr;
    return sources;
}

const OvDBScript* OvDBObject::find_script(const std::string& name) const
{
    for (const OvDBObject* source : script_sources()) {
        if (!source)
            continue;
        const OvPtrArray<OvDBScript>& scripts = source->m_impl->rare().m_script;
        for (int i = 0; i < scripts.length(); ++i)
            if (scripts[i]->get_name() == name)
                return scripts[i];
    }
    return nullptr;
}

// The static_cast selects the const version; without it this function would call itself without
// end.
OvDBScript* OvDBObject::find_script(const std::string& name)
{
    return const_cast<OvDBScript*>(static_cast<const OvDBObject*>(this)->find_script(name));
}

// Every script of the database object's specification is listed, triggers included.
int OvDBObject::find_user_scripts(OvPtrArray<OvDBScript>& out) const
{
    const bool holdsValues = out.length() > 0;
    out.set_managed(false); // refuses an array that holds values
    if (holdsValues)
        return ov_err_pass(OV_HERE, nullptr);
    const std::array<const OvDBObject*, kScriptSourceCount> sources = script_sources();
    // The scripts stay with their sources, so the list must not be used once those are gone.
    for (size_t s = 0; s < sources.size(); ++s) {
        if (!sources[s])
            continue;
        const OvPtrArray<OvDBScript>& scripts = sources[s]->m_impl->rare().m_script;
        for (int i = 0; i < scripts.length(); ++i)
            if (s == kDatabaseSpecScripts || !is_trigger_name(scripts[i]->get_name()))
                out.add(scripts[i]);
    }
    return OvErrC_ok;
}

// An event without a script is a success. The script runs for this object, even when it was found
// in the specification or the database.
int OvDBObject::run_trigger(const std::string& event)
{
    try {
        OvDBScript* script = find_script(kTriggerPrefix + event);
        if (script && ov_err_is_error(script->run(this)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// The callers take a result at or beyond the end of the text as no reference found.
int OvDBObject::find_embedded_variable(const std::string& text, int start)
{
    return ov_find_text(text, OvDBParser::var_open, start);
}

// Takes the reference at pos apart into its bare name, case modifier and number of levels to go
// up. The result is the position of its last character, so the reference covers pos up to and
// including that.
int OvDBObject::parse_embedded_variable(const std::string& text, int pos, std::string& name,
                                        char& modifier, int& levels)
{
    name.clear();
    levels = 0;
    const int length = static_cast<int>(text.size());
    const int close = ov_extract_to_text(text, name, OvDBParser::var_close,
                                         pos + static_cast<int>(OvDBParser::var_open.size()));
    modifier = kNoModifier;
    const std::string& percent = OvDBParser::percent_mark;
    const std::string& caret = OvDBParser::caret_mark;
    // Modifiers and carets may come in either order: a caret before "%Uname" gives one level, the
    // modifier U and "name", and so does "%U" before the caret. Of several modifiers the last one
    // counts.
    for (;;) {
        // A reference that is only "%" and a letter names that two-character tag.
        while (name.compare(0, percent.size(), percent) == 0 && name.size() > kModifierLength) {
            modifier = name[percent.size()];
            name.erase(0, kModifierLength);
        }
        if (name.compare(0, caret.size(), caret) != 0)
            break;
        ++levels;
        name.erase(0, caret.size());
    }
    // A reference that is not closed runs to the end of the text.
    return close < length ? close : length - 1;
}

int OvDBObject::embedded_variable_end(const std::string& text, int pos, std::string& name)
{
    char modifier = kNoModifier;
    int levels = 0;
    return parse_embedded_variable(text, pos, name, modifier, levels);
}

// Zero levels give the object itself. A chain shorter than levels gives null, and the reference
// then stays unresolved.
OvDBObject* OvDBObject::ancestor(int levels)
{
    OvDBObject* target = this;
    for (int i = 0; i < levels && target; ++i)
        target = target->get_parent();
    return target;
}

// An unknown name comes back as a plain reference to itself. Otherwise a cached value is returned
// as it is, a system value is asked for, and any other variable is computed from its declaration.
std::string OvDBObject::get_variable_text(const std::string& name, bool withParents, bool increment)
{
    OvDBObject* owner = nullptr;
    OvVariable* variable = find_variable_owner(name, withParents, &owner);
    if (!variable)
        return OvDBParser::var_open + name + OvDBParser::var_close;
    if (variable->is_cached()) {
        // Copied before counting, so the caller gets the number that was current: "007" is
        // returned and "008" is kept for the next time.
        const std::string value = variable->get_value();
        if (variable->is_auto() && increment) {
            variable->set_value(count_up(value), true);
            // The count is stored: its owner's stamp takes it into the journal.
            owner->trigger_update_vars();
            owner->mark_updated();
        }
        return value;
    }
    // Asked of this object, even when the variable belongs to a parent.
    if (variable->is_sys_value())
        return get_sys_value(name);
    if (may_compute(variable)) {
        // Goes back to the declared text first, so that its references are resolved anew and not
        // just the last result repeated.
        variable->apply_spec_value();
        evaluate_variable(variable); // a failure is recorded; the text is what it reached
    }
    return variable->get_value();
}

// Works in two stages: references first, then expressions, which run only when no reference is
// left open. Reaching a bound ends a stage early without an error. The answer is okFinished, or
// okNotFinished when a reference could not be resolved.
int OvDBObject::substitute_variables(std::string& text, bool increment, OvDBScriptCache* cache)
{
    bool allResolved = true;
    int pos = 0;
    for (int step = 0; step < kMaxVariableSteps; ++step) {
        pos = find_embedded_variable(text, pos);
        if (pos >= static_cast<int>(text.size()))
            break;
        std::string tag;
        char modifier = kNoModifier;
        int levels = 0;
        const int end = parse_embedded_variable(text, pos, tag, modifier, levels);
        OvDBObject* target = ancestor(levels);
        const OvVariable* variable = target ? target->find_variable(tag, true) : nullptr;
        // The reference stays in the text, and the search moves on by one character, so that the
        // ones after it are still resolved.
        if (!variable || !variable->is_initialised()) {
            allResolved = false;
            ++pos;
            continue;
        }
        std::string value = target->get_variable_text(tag, true, increment);
        apply_case(value, modifier);
        // The search stays here, so references inside the value are substituted in turn.
        if (!replace_bounded(text, static_cast<size_t>(pos), static_cast<size_t>(end - pos + 1),
                             value))
            break;
    }
    // An expression must not be evaluated around an open reference, so the text is handed back
    // with what has been replaced up to here.
    if (!allResolved)
        return OvErrC_okNotFinished;

    size_t from = 0;
    for (int number = 0; number < kMaxExpressions; ++number) {
        const size_t start =
            static_cast<size_t>(ov_find_text(text, OvDBParser::expr_open, static_cast<int>(from)));
        if (start >= text.size())
            return OvErrC_okFinished;
        const size_t end = expression_end(text, start);
        const std::string expression = text.substr(start, end - start + 1);
        const std::string result =
            cache ? cache->evaluate(expression, number) : OvDBScriptCache().evaluate(expression, 0);
        // An expression that failed keeps its text, and the search goes on after it.
        from = start;
        // After a replacement the search starts again at the same place, so an expression inside
        // the result is evaluated too; each one counts towards the limit of 100.
        if (result == expression || !replace_bounded(text, start, expression.size(), result))
            from = end + 1;
    }
    return OvErrC_okFinished;
}

// Resolves the variable's present text and stores the outcome. The result tells update_variables
// whether the variable is now filled in.
int OvDBObject::evaluate_variable(OvVariable* variable)
{
    if (!variable)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "No variable to evaluate.");
    // Must stand before the substitution: a reference that leads back to this variable then finds
    // it in the list and does not compute it again.
    const ComputeScope scope(variable);
    // The work is done on a copy, so an error leaves the variable's text as it was.
    std::string text = variable->get_value();
    // Automatic numbers are used up only when a variable that is not derived is filled in. A
    // derived one is computed again and again and would take a new number each time.
    const bool increment = !variable->is_derived() && !variable->is_initialised();
    const int rc = substitute_variables(text, increment, variable->get_script_cache());
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    // A text resolved in part is kept but stays marked as not initialised, so the next sweep goes
    // on from there.
    variable->set_value(text, rc == OvErrC_okFinished);
    return rc;
}

// Gives the object an empty prompt variable for each referenced tag that neither it nor a parent
// has. A second reference to the same tag finds the one just added.
int OvDBObject::add_prompt_variables(const std::string& text)
{
    const int length = static_cast<int>(text.size());
    for (int pos = find_embedded_variable(text, 0); pos < length;) {
        std::string tag;
        const int end = embedded_variable_end(text, pos, tag);
        // A tag the stored form cannot carry would corrupt the stored line: it gets none.
        if (!find_variable(tag, true) && OvVarSpec::is_storable_tag(tag))
            add_variable(new OvVariable(tag, "", false))->set_prompt(true);
        // Goes on from the last character of the reference, so nothing inside a reference is taken
        // for another one.
        pos = find_embedded_variable(text, end);
    }
    trigger_update_vars();
    return OvErrC_ok;
}

std::ostream& operator<<(std::ostream& out, const OvDBObject& object)
{
    object.write(out);
    return out;
}

std::istream& operator>>(std::istream& in, OvDBObject& object)
{
    object.read(in);
    return in;
}

} // namespace Orvalin

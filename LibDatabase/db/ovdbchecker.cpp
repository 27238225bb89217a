/*
 * Turns mismatches between stored objects and their specifications into a list of items the
 * checker owns. A scheduled check goes from check_if_due to run_check, which walks the objects and
 * lets find_issues test each one; check_object sends a single object down the same path, and the
 * queries by id use the same tests without touching the list. Both stamps of the schedule move in
 * check_if_due alone, and only when the list is empty afterwards, so run_check called directly
 * leaves them as they were. Without a bound database the checks and queries find nothing.
 */
#include "ovdbchecker.h"
#include "ovdatabase.h"
#include "ovdbaheadthreads.h"
#include "ovdbcheckitem.h"
#include "ovdump.h"
#include "ovexecutor.h"
#include "ovmarkuppage.h"
#include "ovmarkupparagraph.h"
#include "ovobjectspec.h"
#include "ovvariable.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <sstream>
#include <unordered_map>

namespace Orvalin {

namespace {

// The heading becomes an item's message; text, names and advice are joined into its short message.
// The texts bring their own spacing: names a and b give "This entry has the following additional
// variables: a, b.   You will need to edit the object and remove them."
const char* const kExtraHeading = "Extra variables";
const char* const kExtraText = "This entry has the following additional variables: ";
const char* const kExtraAdvice = "   You will need to edit the object and remove them.";
const char* const kChildHeading = "Not valid child";
const char* const kChildText = "This child entry (Name:";
const char* const kChildTextEnd = ") is not in the list of valid child names for the parent.";
const char* const kChildAdvice = "   It will need to be moved or change type.";
const char* const kUnfilledHeading = "Unfilled variables";
const char* const kUnfilledText = "This entry has the following unfilled variables: ";
const char* const kUnfilledAdvice = "   You will need to edit the object and supply a value.";
const char* const kFindingColour = "#FF0000";

constexpr OvUpdateStamp kNeverChecked = -1; // every object ever updated counts as changed
constexpr int kNoHeading = 0;
constexpr int kNoIndent = 0;

// "a, b, c."
std::string name_list(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty())
            text += ", ";
        text += name;
    }
    // An empty list would give a lone full stop; find_issues calls this only when a test has found
    // names.
    return text + ".";
}

std::time_t system_clock()
{
    return std::time(nullptr);
}

} // namespace

// Holds the checker's state and the tests themselves. The tests are const and leave the item list
// alone, so run_check can share one Impl between its threads.
struct OvDBChecker::Impl {
    OvDatabase* m_database = nullptr; // not owned; null when detached
    // Items of any code, the checker's own findings and those from add_item alike. Each is held by
    // pointer, so one handed out by get_item stays put while the list grows.
    std::vector<std::unique_ptr<OvDBCheckItem>> m_items;
    std::time_t m_lastCheckTime = 0;
    // Compared with each object's update stamp in run_check and with the whole database in
    // check_if_due. It moves together with m_lastCheckTime, so both describe the same clean check.
    OvUpdateStamp m_lastCheckCount = kNeverChecked;
    OvDBCheckerClock m_clock = system_clock;

    // The specifications a walk looked up by id: a file has few of them and many objects, and
    // the lookup by id is the dearest step of checking one object. Null outside a walk.
    using Specs = std::unordered_map<int, const OvObjectSpec*>;
    using Items = std::vector<std::unique_ptr<OvDBCheckItem>>;

    // Null when the database has no specification for the object's id; callers then treat the
    // object as having nothing to compare with. The caller must have a database bound.
    const OvObjectSpec* spec_of(const OvDBObject& object, Specs* specs) const
    {
        const int id = object.get_spec_id();
        if (!specs)
            return m_database->get_object_spec(id);
        const auto found = specs->find(id);
        if (found != specs->end())
            return found->second;
        // A null result is stored too, so an unknown id is also looked up only once per map.
        return (*specs)[id] = m_database->get_object_spec(id);
    }

    // The checks on the object itself, so a run looks each object up once.
    bool extra_variables(const OvDBObject& object, std::vector<std::string>& names,
                         Specs* specs) const
    {
        // Cleared before the early return, so a caller reusing the vector never sees the names of
        // an earlier test.
        names.clear();
        const OvObjectSpec* spec = spec_of(object, specs);
        if (!spec)
            return false;
        for (int i = 0; i < object.get_variable_count(false); ++i) {
            const std::string& tag = object.get_variable(i, false)->get_tag();
            if (!spec->find_var_spec(tag))
                names.push_back(tag);
        }
        return !names.empty();
    }

    // Counts a variable only if it is a prompt, is not derived and has no value yet. It needs no
    // specification, so it works on an object whose specification is unknown.
    static bool unfilled_variables(const OvDBObject& object, std::vector<std::string>& names)
    {
        names.clear();
        for (int i = 0; i < object.get_variable_count(false); ++i) {
            const OvVariable* variable = object.get_variable(i, false);
            if (variable->is_prompt() && !variable->is_derived() && !variable->is_initialised())
                names.push_back(variable->get_tag());
        }
        return !names.empty();
    }

    // The question is put to the parent's specification, not the object's own: the object's member
    // tag must be among the children listed there. A parent that cannot be found, or has no
    // specification, gives no finding.
    bool invalid_child(const OvDBObject& object, Specs* specs) const
    {
        const int parentId = object.get_parent_id();
        if (parentId == m_database->get_id())
            return false;
        const OvDBObject* parent = m_database->get_object(parentId);
        if (!parent)
            return false;
        const OvObjectSpec* parentSpec = spec_of(*parent, specs);
        return parentSpec && !parentSpec->find_child(object.get_member_tag());
    }

    // What checking the object finds, added to items. Reads the object, its parent and the
    // specifications alone, so that ranges of the objects may be checked on threads at once
    // while nothing changes them.
    void find_issues(const OvDBObject& object, Specs* specs, Items& items) const
    {
        // The argument order matters: the heading goes in as the message and the full explanation
        // as the short message, which is the one add_markup prints.
        const auto add = [&items, &object](int errorCode, const std::string& message,
                                           const std::string& shortMessage) {
            items.push_back(
                std::make_unique<OvDBCheckItem>(&object, errorCode, message, shortMessage));
        };
        std::vector<std::string> names;
        if (extra_variables(object, names, specs))
            add(OvErrC_ExtraVariables, kExtraHeading, kExtraText + name_list(names) + kExtraAdvice);
        if (invalid_child(object, specs))
            add(OvErrC_InvalidChild, kChildHeading,
                kChildText + object.get_member_tag() + kChildTextEnd + kChildAdvice);
        // The names are gathered before the lock is looked at, and they replace those of the first
        // test in the same vector. A locked object gets no such item, though
        // find_unfilled_variables still reports its names.
        if (unfilled_variables(object, names) && !object.is_locked())
            add(OvErrC_UnfilledVariables, kUnfilledHeading,
                kUnfilledText + name_list(names) + kUnfilledAdvice);
    }

    std::time_t now() const { return m_clock(); }
};

OvDBChecker::OvDBChecker() : m_impl(std::make_unique<Impl>())
{
    reset();
}

// Delegates to the default constructor first, because the assignment writes through m_impl. The
// copy therefore starts with a fresh schedule and the system clock.
OvDBChecker::OvDBChecker(const OvDBChecker& other) : OvDBChecker()
{
    *this = other;
}

OvDBChecker& OvDBChecker::operator=(const OvDBChecker& other)
{
    // Without this guard, assigning a checker to itself would clear the items before they could be
    // copied. The target keeps its own clock and schedule.
    if (this == &other)
        return *this;
    m_impl->m_database = other.m_impl->m_database;
    m_impl->m_items.clear();
    add_items(other);
    return *this;
}

OvDBChecker::~OvDBChecker() = default;

void OvDBChecker::reset()
{
    m_impl->m_database = nullptr;
    m_impl->m_items.clear();
    reset_schedule();
}

void OvDBChecker::reset_schedule()
{
    m_impl->m_lastCheckTime = 0;
    m_impl->m_lastCheckCount = kNeverChecked;
}

void OvDBChecker::set_database(OvDatabase* database)
{
    m_impl->m_database = database;
}

OvDatabase* OvDBChecker::get_database() const
{
    return m_impl->m_database;
}

void OvDBChecker::set_clock(OvDBCheckerClock clock)
{
    // An empty function is replaced here, so now() can call the clock without testing it.
    m_impl->m_clock = clock ? std::move(clock) : OvDBCheckerClock(system_clock);
}

int OvDBChecker::get_item_count() const
{
    return static_cast<int>(m_impl->m_items.size());
}

// The checker keeps ownership. The pointer ends with the item, which remove_items, run_check,
// reset and assignment can all delete.
OvDBCheckItem* OvDBChecker::get_item(int index) const
{
    return index >= 0 && index < get_item_count() ? m_impl->m_items[index].get() : nullptr;
}

void OvDBChecker::add_item(const OvDBObject* object, int errorCode, const std::string& message,
                           const std::string& shortMessage)
{
    m_impl->m_items.push_back(
        std::make_unique<OvDBCheckItem>(object, errorCode, message, shortMessage));
}

void OvDBChecker::add_items(const OvDBChecker& other)
{
    // Copied first, so that adding a checker's items to itself doubles them once.
    std::vector<std::unique_ptr<OvDBCheckItem>> copies;
    for (const auto& item : other.m_impl->m_items)
        copies.push_back(std::make_unique<OvDBCheckItem>(*item));
    for (auto& copy : copies)
        m_impl->m_items.push_back(std::move(copy));
}

// One pass keeps the order of what stays, however many items go.
void OvDBChecker::remove_items(int errorCode)
{
    auto& items = m_impl->m_items;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [errorCode](const std::unique_ptr<OvDBCheckItem>& item) {
                                   // Every code passes the first test when the argument is
                                   // negative, so items whose own code is negative can go only
                                   // together with all others.
                                   return errorCode < 0 || item->get_error_code() == errorCode;
                               }),
                items.end());
}

int OvDBChecker::check_if_due(int intervalSeconds, bool force)
{
    Impl& d = *m_impl;
    if (!d.m_database)
        return OvErrC_ok;
    // Both conditions must hold unless forced. With a last clean check at 1000 and an interval of
    // 60, a call at 1059 does nothing, and one at 1060 runs if the database changed. After
    // reset_schedule the time counts from 0.
    const bool due = force || (d.now() >= d.m_lastCheckTime + intervalSeconds &&
                               d.m_database->changed_since(d.m_lastCheckCount));
    if (!due)
        return OvErrC_ok;
    if (ov_err_is_error(run_check()))
        return ov_err_pass(OV_HERE, nullptr);
    // Items of other codes count as well: one added through add_item holds the schedule back until
    // it is removed, even when the check itself finds nothing.
    if (d.m_items.empty()) {
        d.m_lastCheckTime = d.now();
        d.m_lastCheckCount = OvUpdateCounter::get_main_counter(false);
    }
    return OvErrC_ok;
}

int OvDBChecker::run_check()
{
    Impl& d = *m_impl;
    if (!d.m_database)
        return OvErrC_ok;
    // The old findings go first, since the walk makes them again for objects that still fail;
    // otherwise each run would add duplicates.
    remove_items(OvErrC_ExtraVariables);
    remove_items(OvErrC_InvalidChild);
    remove_items(OvErrC_UnfilledVariables);
    // Nothing a check calls changes the objects or the specifications, so the looked-up ones
    // stay valid, and each range keeps what it finds until they are added in order.
    OvDatabase& database = *d.m_database;
    const int count = database.get_item_count();
    const size_t ranges = ov_db_walk_range_count(count);
    // Sized before the walk starts, so each range writes only to its own element and the threads
    // need no lock.
    std::vector<Impl::Items> found(ranges);
    OvExecOutcome outcome = ov_walk_ranges(count, ranges, [&](size_t range, int begin, int end) {
        // One map for each range, because spec_of writes to it while looking up.
        Impl::Specs specs;
        for (int i = begin; i < end; ++i) {
            database.prefetch_after(i);
            const OvDBObject* object = database.item_at(i);
            if (object && object->get_state() != OvDBObject::kStateDeleted &&
                object->is_updated_since(d.m_lastCheckCount))
                d.find_issues(*object, &specs, found[range]);
        }
    });
    // On failure none of the new findings is added, and the old ones are already gone.
    // check_if_due returns before moving the schedule, so a later run covers the same objects
    // again.
    if (ov_err_is_error(outcome.report()))
        return ov_err_pass(OV_HERE, nullptr);
    // Joining by range number rather than by finishing time keeps the result the same however the
    // threads were scheduled.
    for (Impl::Items& items : found)
        std::move(items.begin(), items.end(), std::back_inserter(d.m_items));
    return OvErrC_ok;
}

// Ignores the object's state and update stamp and removes nothing first, so a second call on an
// unrepaired object adds its findings again.
int OvDBChecker::check_object(OvDBObject* object)
{
    Impl& d = *m_impl;
    if (!d.m_database || !object)
        return OvErrC_ok;
    d.find_issues(*object, nullptr, d.m_items);
    return OvErrC_ok;
}

// An unknown id or a detached checker gives false and an empty vector, the same answer as an
// object without extra variables.
bool OvDBChecker::find_extra_variables(int id, std::vector<std::string>& names) const
{
    names.clear();
    const OvDBObject* object = m_impl->m_database ? m_impl->m_database->get_object(id) : nullptr;
    return object && m_impl->extra_variables(*object, names, nullptr);
}

bool OvDBChecker::find_unfilled_variables(int id, std::vector<std::string>& names) const
{
    names.clear();
    const OvDBObject* object = m_impl->m_database ? m_impl->m_database->get_object(id) : nullptr;
    return object && Impl::unfilled_variables(*object, names);
}

bool OvDBChecker::is_invalid_child(int id) const
{
    const OvDBObject* object = m_impl->m_database ? m_impl->m_database->get_object(id) : nullptr;
    return object && m_impl->invalid_child(*object, nullptr);
}

int OvDBChecker::remove_extra_variables(int id)
{
    const Impl& d = *m_impl;
    OvDBObject* object = d.m_database ? d.m_database->get_object(id) : nullptr;
    const OvObjectSpec* spec = object ? d.spec_of(*object, nullptr) : nullptr;
    // Without a specification no variable can be called undeclared, so nothing is removed.
    if (!spec)
        return OvErrC_ok;
    bool removed = false;
    // The index advances only past a variable that stays, because a removal brings the next one to
    // the same place. With A, X and B, where X is undeclared, removing index 1 puts B there, and
    // the next pass tests it. The count is read again on each pass for the same reason.
    for (int i = 0; i < object->get_variable_count(false);) {
        if (spec->find_var_spec(object->get_variable(i, false)->get_tag())) {
            ++i;
            continue;
        }
        if (ov_err_is_error(object->remove_variable(i)))
            return ov_err_pass(OV_HERE, nullptr);
        removed = true;
    }
    // A repaired object is a change to store, and the next check looks at it again.
    if (removed)
        object->mark_updated();
    return OvErrC_ok;
}

int OvDBChecker::add_markup(int id, OvMarkupPage& page) const
{
    for (const auto& item : m_impl->m_items) {
        // Matches by the id stored in the item, so the object itself is not looked up. An id
        // without items leaves the page unchanged and still succeeds.
        if (item->get_id() != id)
            continue;
        auto* paragraph = new OvMarkupParagraph(item->get_short_message(), kNoHeading, kNoIndent);
        paragraph->set_foreground(kFindingColour);
        paragraph->set_bold(true);
        page.add_element(paragraph);
    }
    return OvErrC_ok;
}

std::time_t OvDBChecker::get_last_check_time() const
{
    return m_impl->m_lastCheckTime;
}

OvUpdateStamp OvDBChecker::get_last_check_count() const
{
    return m_impl->m_lastCheckCount;
}

std::ostream& OvDBChecker::dump(std::ostream& out, int indent) const
{
    const Impl& d = *m_impl;
    OvDump dump("OvDBChecker", out, indent);
    for (size_t i = 0; i < d.m_items.size(); ++i) {
        // Each item is written to a string first, so that it becomes one indexed entry of the
        // outer dump.
        std::ostringstream item;
        d.m_items[i]->dump(item, 0);
        dump.entry("impl->m_items", item.str(), static_cast<int>(i));
    }
    dump.entry("impl->m_lastCheckTime", std::to_string(d.m_lastCheckTime));
    dump.entry("impl->m_lastCheckCount", std::to_string(d.m_lastCheckCount));
    return dump.flush();
}

std::ostream& operator<<(std::ostream& out, const OvDBChecker& checker)
{
    return checker.dump(out, 0);
}

} // namespace Orvalin

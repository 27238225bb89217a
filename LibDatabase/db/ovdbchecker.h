#pragma once

#include "ovupdatecounter.h"

#include <ctime>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Orvalin {

class OvDatabase;
class OvDBCheckItem;
class OvDBObject;
class OvMarkupPage;

// The clock the checker reads, in seconds; time() unless a caller gives another.
using OvDBCheckerClock = std::function<std::time_t()>;

// The consistency checker that every database holds: it finds stored objects that do not fit
// their object specifications (variables the specification does not declare, prompt variables
// nobody filled in, member children their parent's specification does not list) and keeps one
// item per finding. It only knows the database it checks; the database binds it to itself when
// it is constructed and after a copy, and never hands over ownership. Detached, every operation
// does nothing and succeeds.
//
// It works incrementally: a check examines only the objects updated since the last check that
// left no items, so a clean database costs one stamp comparison per object. While items remain
// the schedule does not move, so every object changed since the last clean check is examined
// again and no finding is dropped unchecked.
class OvDBChecker
{
public:
    OvDBChecker();
    OvDBChecker(const OvDBChecker& other);
    // Takes the other's database and copies of its items; the schedule is not copied.
    OvDBChecker& operator=(const OvDBChecker& other);
    virtual ~OvDBChecker();

    // Detaches the database, deletes the items and resets the schedule.
    void reset();
    // The next check covers every object that was ever updated; database and items stay.
    void reset_schedule();

    void set_database(OvDatabase* database);
    OvDatabase* get_database() const;
    // A null clock reads time().
    void set_clock(OvDBCheckerClock clock);

    int get_item_count() const;
    // Null outside 0 .. count - 1.
    OvDBCheckItem* get_item(int index) const;
    void add_item(const OvDBObject* object, int errorCode, const std::string& message,
                  const std::string& shortMessage);
    void add_items(const OvDBChecker& other);
    // Deletes every item with the code; a negative code deletes all.
    void remove_items(int errorCode);

    // Runs a check when forced, or when the interval has passed since the last clean check and
    // the database changed since then.
    int check_if_due(int intervalSeconds, bool force);
    // Re-makes the checker's own kinds of item for the objects changed since the last clean
    // check, in the objects' order; items of other codes stay. A large database is checked in
    // ranges on threads at once: nothing may change the objects meanwhile.
    int run_check();
    // Appends the object's findings: extra variables, not valid child, unfilled variables.
    int check_object(OvDBObject* object);

    // The tags in the object's variable order; true when there are any.
    bool find_extra_variables(int id, std::vector<std::string>& names) const;
    bool find_unfilled_variables(int id, std::vector<std::string>& names) const;
    // A child of the database object is never invalid.
    bool is_invalid_child(int id) const;
    // The repair of the extra-variables finding: removes every own variable the object's
    // specification does not declare.
    int remove_extra_variables(int id);
    // One bold red paragraph per item of the object, holding its explanation; the page owns them.
    int add_markup(int id, OvMarkupPage& page) const;

    // When the last clean check ended (0 for never) and the main counter then (-1 for never).
    std::time_t get_last_check_time() const;
    OvUpdateStamp get_last_check_count() const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvDBChecker& checker);

} // namespace Orvalin

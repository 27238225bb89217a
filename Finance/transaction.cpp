#include "transaction.h"
#include "financemoney.h"
#include "financeserialise.h"
#include "ovdump.h"
#include "ovexecutor.h"
#include "ovsrlvalue.h"
#include "textutils.h"

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace Orvalin {

namespace {

// The order of the sides wherever they are visited.
enum SideIndex { kFromAccount, kToAccount, kFromBudget, kToBudget, kSideCount };

struct Side {
    int id = OvDBObject::kNoId;
    int state = Transaction::New;
    OvDate time = OvDate::max_date(); // never cleared

    bool holds(int recordId) const { return recordId >= 0 && id == recordId; }
};

// A transaction's own members: as memory holds them (Text std::string) and as the reading of a
// known block finds them (Text std::string_view, the texts where they lie in the block).
template <class Text> struct Members {
    Text m_description;
    Text m_organisation;
    OvDate m_time = OvDate::max_date(); // undated
    double m_amount = 0.0;
    std::array<Side, kSideCount> m_side;
    int m_transType = Transaction::Income;
};

// One own entry: its place in the order of writing, its tag and the name a dump gives it.
struct Entry {
    std::size_t index;
    std::string_view tag;
    std::string_view name;
};

// Where the member of one side is, in either form of the members.
template <class T> constexpr auto side_member(SideIndex side, T Side::*member)
{
    return [side, member](auto& members) { return &(members.m_side[side].*member); };
}

// The table of a transaction's own entries, in the order they are written, each with where its
// member is (a function of either form of the members). How an entry is written and read follows
// from the member's type: a text, a date, a number, or money, the amount being the one double.
// Visits them in turn while visit answers true, and answers whether it went through all of them.
template <class Visit> constexpr bool visit_entries(Visit&& visit)
{
    std::size_t index = 0;
    const auto entry = [&](std::string_view tag, std::string_view name, auto member) {
        return visit(Entry{index++, tag, name}, member);
    };
    return entry("de", "m_description", [](auto& m) { return &m.m_description; }) &&
           entry("or", "m_organisation", [](auto& m) { return &m.m_organisation; }) &&
           entry("tm", "m_time", [](auto& m) { return &m.m_time; }) &&
           entry("am", "m_amount", [](auto& m) { return &m.m_amount; }) &&
           entry("fa", "m_fromAccount", side_member(kFromAccount, &Side::id)) &&
           entry("ta", "m_toAccount", side_member(kToAccount, &Side::id)) &&
           entry("fs", "m_fromState", side_member(kFromAccount, &Side::state)) &&
           entry("ts", "m_toState", side_member(kToAccount, &Side::state)) &&
           entry("fromTime", "m_fromTime", side_member(kFromAccount, &Side::time)) &&
           entry("toTime", "m_toTime", side_member(kToAccount, &Side::time)) &&
           entry("fb", "m_fromBudget", side_member(kFromBudget, &Side::id)) &&
           entry("tb", "m_toBudget", side_member(kToBudget, &Side::id)) &&
           entry("fc", "m_fromBState", side_member(kFromBudget, &Side::state)) &&
           entry("tc", "m_toBState", side_member(kToBudget, &Side::state)) &&
           entry("fromBTime", "m_fromBTime", side_member(kFromBudget, &Side::time)) &&
           entry("toBTime", "m_toBTime", side_member(kToBudget, &Side::time)) &&
           entry("ty", "m_transType", [](auto& m) { return &m.m_transType; });
}

// Whether a member the table gives is of type T.
template <class T, class Member> constexpr bool kIs = std::is_same_v<std::decay_t<Member>, T>;

constexpr std::size_t kEntryCount = [] {
    std::size_t count = 0;
    visit_entries([&](const Entry&, auto) { return ++count > 0; });
    return count;
}();

// The tags in the order of the table, as the one pass over a block looks for them.
constexpr std::array<std::string_view, kEntryCount> kTags = [] {
    std::array<std::string_view, kEntryCount> tags{};
    visit_entries([&](const Entry& entry, auto) {
        tags[entry.index] = entry.tag;
        return true;
    });
    return tags;
}();

// The stored-object part's entries stand under this prefix.
const char* const kBasePrefix = "D";

// The characters a typed amount keeps; currency signs, separators and letters go.
constexpr std::string_view kAmountCharacters = "0123456789.-";

const char* const kClearedRefusal = "You cannot delete a transaction that is cleared.";

// Each thread's lines of a transaction's own entries, kept for the next; made ready on each
// worker as it starts, where memory is still plentiful.
thread_local std::string t_ownLines;

const bool kOwnLinesSetUp = ov_exec_add_thread_setup([] { t_ownLines.clear(); });

} // namespace

struct Transaction::Impl : Members<std::string> {
    bool operator==(const Impl& other) const
    {
        return visit_entries(
            [&](const Entry&, auto member) { return *member(*this) == *member(other); });
    }
    // Whether one of the two sides holding the id is in the state.
    bool pair_in_state(SideIndex from, SideIndex to, int id, int state) const
    {
        return (m_side[from].holds(id) && m_side[from].state == state) ||
               (m_side[to].holds(id) && m_side[to].state == state);
    }
    bool all_new() const
    {
        for (const Side& side : m_side)
            if (side.state != New)
                return false;
        return true;
    }
    // The from side holding oldId takes newId when New, and the to side is then not tried.
    static bool move_side(Side& from, Side& to, int oldId, int newId)
    {
        Side* moved = from.holds(oldId) ? &from : to.holds(oldId) ? &to : nullptr;
        if (!moved || moved->state != New)
            return false;
        moved->id = newId;
        return true;
    }
};

// The part is made as reset makes it, and the class is registered by the stored-object plumbing:
// a file's transactions are made by the million.
Transaction::Transaction(int type)
{
    set_type(type);
}

Transaction::Transaction(const Transaction& other) : OvDBStored(other)
{
    *m_impl = *other.m_impl;
}

Transaction::~Transaction() = default;

Transaction& Transaction::operator=(const Transaction& other)
{
    OvDBStored::operator=(other);
    *m_impl = *other.m_impl;
    return *this;
}

bool Transaction::operator==(const Transaction& other) const
{
    return OvDBObject::operator==(other) && *m_impl == *other.m_impl;
}

void Transaction::reset(bool resetBase)
{
    if (resetBase)
        OvDBObject::reset();
    *m_impl = Impl();
    register_class();
}

std::ostream& Transaction::dump(std::ostream& out, int indent) const
{
    const Impl& d = *m_impl;
    OvDump dump(kName, out, indent);
    visit_entries([&](const Entry& entry, auto member) {
        const auto& value = *member(d);
        const std::string name = "impl->" + std::string(entry.name);
        if constexpr (kIs<std::string, decltype(value)>)
            dump.entry(name, value);
        else if constexpr (kIs<OvDate, decltype(value)>)
            value.dump(dump.section(name), indent + 1);
        else if constexpr (kIs<double, decltype(value)>)
            dump.entry(name, ov_double_to_text(value));
        else
            dump.entry(name, std::to_string(value));
        return true;
    });
    return dump_base(dump, indent);
}

int Transaction::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    if (in)
        return read_own(in, prefix);
    bool baseAdded = false;
    if (out && ov_err_is_error(write_own(*out, prefix, baseAdded)))
        return ov_err_pass(OV_HERE, "while writing a transaction");
    if (baseAdded)
        return OvErrC_ok;
    return ov_finance_serialise(__FILE__, __LINE__,
                                {[&] { return OvDBObject::serialise(in, out, kBasePrefix); }});
}

// The own entries, in the order of the tags, made whole and written at once: a save writes them
// by the million. Each value is written as its binding writes it. The stored-object part goes
// with them where it has the plain form, which nearly every transaction's has.
int Transaction::write_own(std::ostream& out, const std::string& prefix, bool& baseAdded) const
{
    const Impl& d = *m_impl;
    std::string& lines = t_ownLines;
    std::string text;
    lines.clear();
    visit_entries([&](const Entry& entry, auto member) {
        const auto& value = *member(d);
        if constexpr (kIs<std::string, decltype(value)>) {
            ov_srl_append_value(lines, prefix, entry.tag, value);
        } else if constexpr (kIs<double, decltype(value)>) {
            ov_srl_append_value(lines, prefix, entry.tag, ov_money_to_text(value));
        } else {
            ov_srl_format(text, value);
            ov_srl_append_value(lines, prefix, entry.tag, text);
        }
        return true;
    });
    baseAdded = append_known_part(lines, kBasePrefix);
    return ov_srl_write_lines(lines, out);
}

// The entries found in one pass over the block, each parsed straight from its text in the order
// the writer puts them, as the value bindings would read them: a value that does not parse
// leaves the member as it was; one out of range is refused. The first serious failure ends the
// reading.
int Transaction::read_own(std::istream* in, const std::string& prefix)
{
    Impl& d = *m_impl;
    std::array<OvFoundValue, kEntryCount> found;
    const auto read_entries = [&] {
        int rc = OvErrC_ok;
        const bool whole = visit_entries([&](const Entry& entry, auto member) {
            auto& value = *member(d);
            if constexpr (kIs<double, decltype(value)>)
                rc = read_amount(prefix, entry.tag, found[entry.index]);
            else
                rc = read_found(prefix, entry.tag, found[entry.index], value);
            return !(ov_err_is_error(rc) && ov_err_is_serious(rc));
        });
        return whole ? OvErrC_ok : rc;
    };
    const auto read = [&] { return ov_finance_serialise(__FILE__, __LINE__, {read_entries}); };
    // The stored-object part takes its entries once the own ones have left the block.
    const int rc = take_first_values(prefix, kTags.data(), found.data(), kEntryCount, read);
    if (ov_err_is_error(rc))
        return rc;
    return ov_finance_serialise(__FILE__, __LINE__,
                                {[&] { return OvDBObject::serialise(in, nullptr, kBasePrefix); }});
}

struct Transaction::KnownValues : Members<std::string_view> {
    KnownPart m_base;
};

class Transaction::KnownForm : public OvDBKnownForm
{
public:
    bool read(OvSrlText& in, Room& room) const override
    {
        static_assert(sizeof(KnownValues) <= kRoomSize &&
                      std::is_trivially_destructible_v<KnownValues>);
        return read_known_values(in, *new (room.m_bytes) KnownValues());
    }
    OvObject* make(const Room& room) const override
    {
        auto made = std::make_unique<Transaction>();
        made->take_known_values(values(room));
        return made.release();
    }
    int stored_id(const Room& room) const override { return values(room).m_base.m_id; }
    bool stores_same(const Room& room, const OvDBObject& held) const override
    {
        // A class derived from Transaction may store more than the values.
        return typeid(held) == typeid(Transaction) &&
               static_cast<const Transaction&>(held).stores_known_values(values(room));
    }

private:
    static const KnownValues& values(const Room& room)
    {
        return *std::launder(reinterpret_cast<const KnownValues*>(room.m_bytes));
    }
};

const OvKnownForm& Transaction::known_form()
{
    static const KnownForm form;
    return form;
}

bool Transaction::read_known_form(OvSrlText& in)
{
    // Every member is read from the block, so what the transaction held before makes no part of
    // the result; it is left as it was until the whole block is known.
    KnownValues values;
    if (!read_known_values(in, values))
        return false;
    take_known_values(values);
    return true;
}

bool Transaction::read_known_values(OvSrlText& in, KnownValues& values)
{
    OvSrlKnownLines lines(in);
    std::string_view text;
    const auto read = [&](const Entry& entry, auto member) {
        auto& value = *member(values);
        if constexpr (kIs<std::string_view, decltype(value)>) {
            return lines.value({}, entry.tag, value);
        } else {
            if (!lines.value({}, entry.tag, text))
                return false;
            if constexpr (kIs<OvDate, decltype(value)>) {
                return ov_srl_parse(text, value) == OvErrC_ok;
            } else if constexpr (kIs<double, decltype(value)>) {
                value = ov_money_from_text(text);
                return ov_money_is_kept(value);
            } else {
                return ov_srl_parse_known(text, value);
            }
        }
    };
    return visit_entries(read) && read_known_part(lines, kBasePrefix, values.m_base) &&
           lines.ends_block();
}

void Transaction::take_known_values(const KnownValues& values)
{
    Impl& d = *m_impl;
    visit_entries([&](const Entry&, auto member) {
        *member(d) = *member(values);
        return true;
    });
    take_known_part(values.m_base);
}

// Whether take_known_values would leave a new transaction stored-equal to this one: the members
// it takes, as Impl's operator== compares them, and the stored-object part.
bool Transaction::stores_known_values(const KnownValues& values) const
{
    const Impl& d = *m_impl;
    return visit_entries(
               [&](const Entry&, auto member) { return *member(d) == *member(values); }) &&
           stores_known_part(values.m_base);
}

// Every amount read from a file or a journal comes through here: one past what an amount may
// hold is refused. One without an entry still leaves whole cents.
int Transaction::read_amount(const std::string& prefix, std::string_view tag,
                             const OvFoundValue& found)
{
    Impl& d = *m_impl;
    if (!found.m_found) {
        d.m_amount = ov_money_from_text(ov_money_to_text(d.m_amount));
        return OvErrC_ok;
    }
    // The tag's whole text is made only for a prefix, which a file's transactions do not have.
    if (prefix.empty())
        return ov_money_read(found.m_text, tag, d.m_amount);
    std::string fullTag;
    full_tag(prefix, std::string(tag), fullTag);
    return ov_money_read(found.m_text, fullTag, d.m_amount);
}

const std::string& Transaction::get_description() const
{
    return m_impl->m_description;
}

void Transaction::set_description(const std::string& description)
{
    m_impl->m_description = description;
    mark_updated();
}

const std::string& Transaction::get_organisation() const
{
    return m_impl->m_organisation;
}

void Transaction::set_organisation(const std::string& organisation)
{
    m_impl->m_organisation = organisation;
    mark_updated();
}

std::string Transaction::get_display_text() const
{
    std::string text;
    write_display_text(text);
    return text;
}

void Transaction::write_display_text(std::string& out) const
{
    constexpr std::string_view kBetween = " - ";
    const Impl& d = *m_impl;
    const std::size_t size =
        d.m_description.size() +
        (d.m_organisation.empty() ? 0 : kBetween.size() + d.m_organisation.size());
    if (size > out.capacity())
        out.reserve(size);
    out.assign(d.m_description);
    if (!d.m_organisation.empty())
        out.append(kBetween).append(d.m_organisation);
}

void Transaction::prefetch_values() const
{
    __builtin_prefetch(&m_impl->m_time);
    __builtin_prefetch(&m_impl->m_side);
}

const OvDate& Transaction::get_time() const
{
    return m_impl->m_time;
}

void Transaction::set_time(const OvDate& time)
{
    m_impl->m_time = time;
    mark_updated();
}

double Transaction::get_amount() const
{
    return m_impl->m_amount;
}

int Transaction::set_amount(double amount)
{
    if (!ov_money_is_kept(amount))
        return ov_err_message(OvErrC_InvalidValue, OV_HERE, "The amount %s is out of range.",
                              ov_double_to_text(amount).c_str());
    m_impl->m_amount = amount;
    mark_updated();
    return OvErrC_ok;
}

int Transaction::set_amount_text(const std::string& text)
{
    std::string kept;
    for (char c : text)
        if (kAmountCharacters.find(c) != std::string_view::npos)
            kept += c;
    if (ov_err_is_error(set_amount(ov_money_from_text(kept))))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int Transaction::get_from_account() const
{
    return m_impl->m_side[kFromAccount].id;
}

void Transaction::set_from_account(int id)
{
    m_impl->m_side[kFromAccount].id = id;
    mark_updated();
}

int Transaction::get_to_account() const
{
    return m_impl->m_side[kToAccount].id;
}

void Transaction::set_to_account(int id)
{
    m_impl->m_side[kToAccount].id = id;
    mark_updated();
}

int Transaction::get_from_budget() const
{
    return m_impl->m_side[kFromBudget].id;
}

void Transaction::set_from_budget(int id)
{
    m_impl->m_side[kFromBudget].id = id;
    mark_updated();
}

int Transaction::get_to_budget() const
{
    return m_impl->m_side[kToBudget].id;
}

void Transaction::set_to_budget(int id)
{
    m_impl->m_side[kToBudget].id = id;
    mark_updated();
}

int Transaction::get_type() const
{
    return m_impl->m_transType;
}

void Transaction::set_type(int type)
{
    m_impl->m_transType = type;
    mark_updated();
}

int Transaction::get_state(int id) const
{
    for (const Side& side : m_impl->m_side)
        if (side.holds(id))
            return side.state;
    return New;
}

OvDate Transaction::get_clear_time(int id) const
{
    for (const Side& side : m_impl->m_side)
        if (side.holds(id))
            return side.time;
    return OvDate::max_date();
}

int Transaction::set_state(int id, int state, bool force)
{
    for (Side& side : m_impl->m_side) {
        if (!side.holds(id))
            continue;
        if (side.state == Locked) {
            if (force)
                side.state = state;
            continue;
        }
        const bool firstClearing = side.state == New && !side.time.is_valid();
        if (state == Cleared && (firstClearing || side.state == Cleared))
            side.time = OvDate::now();
        side.state = state;
    }
    mark_updated();
    return OvErrC_ok;
}

bool Transaction::is_account_new(int id) const
{
    return m_impl->pair_in_state(kFromAccount, kToAccount, id, New);
}

bool Transaction::is_account_cleared(int id) const
{
    return m_impl->pair_in_state(kFromAccount, kToAccount, id, Cleared);
}

bool Transaction::is_budget_new(int id) const
{
    return m_impl->pair_in_state(kFromBudget, kToBudget, id, New);
}

bool Transaction::is_budget_cleared(int id) const
{
    return m_impl->pair_in_state(kFromBudget, kToBudget, id, Cleared);
}

int Transaction::move_account(int oldId, int newId)
{
    std::array<Side, kSideCount>& s = m_impl->m_side;
    if (Impl::move_side(s[kFromAccount], s[kToAccount], oldId, newId))
        mark_updated();
    return OvErrC_ok;
}

int Transaction::move_budget(int oldId, int newId)
{
    std::array<Side, kSideCount>& s = m_impl->m_side;
    if (Impl::move_side(s[kFromBudget], s[kToBudget], oldId, newId))
        mark_updated();
    return OvErrC_ok;
}

bool Transaction::can_delete(std::string& reason) const
{
    reason.clear();
    if (can_edit_from_account() && can_edit_to_account())
        return true;
    reason = kClearedRefusal;
    return false;
}

bool Transaction::can_edit_description() const
{
    return true;
}

bool Transaction::can_edit_organisation() const
{
    return true;
}

bool Transaction::can_edit_time() const
{
    return m_impl->all_new();
}

bool Transaction::can_edit_amount() const
{
    return m_impl->all_new();
}

bool Transaction::can_edit_from_account() const
{
    return m_impl->m_side[kFromAccount].state == New;
}

bool Transaction::can_edit_to_account() const
{
    return m_impl->m_side[kToAccount].state == New;
}

bool Transaction::can_edit_from_budget() const
{
    return m_impl->m_side[kFromBudget].state == New;
}

bool Transaction::can_edit_to_budget() const
{
    return m_impl->m_side[kToBudget].state == New;
}

bool Transaction::matches_text(const std::string& text) const
{
    const Impl& d = *m_impl;
    if (ov_find_no_case(text, d.m_description) >= 0 || ov_find_no_case(text, d.m_organisation) >= 0)
        return true;
    const double amount = ov_text_to_double(text, 0.0);
    if (amount != 0.0 && amount == d.m_amount)
        return true;
    return ov_find_no_case(text, d.m_time.format(std::string())) >= 0;
}

const std::string& Transaction::state_to_name(int state)
{
    // Built on first use, so no order of static initialisation can find them empty.
    static const std::string kNew = "New";
    static const std::string kCleared = "Cleared";
    static const std::string kLocked = "Locked";
    static const std::string kNone;
    switch (state) {
    case New:
        return kNew;
    case Cleared:
        return kCleared;
    case Locked:
        return kLocked;
    default:
        return kNone;
    }
}

int Transaction::name_to_state(const std::string& name)
{
    if (name == state_to_name(Cleared))
        return Cleared;
    if (name == state_to_name(Locked))
        return Locked;
    return New;
}

bool Transaction::earlier_time(const Transaction* a, const Transaction* b)
{
    return a->get_time() < b->get_time();
}

OvDate Transaction::clear_sort_date(int id) const
{
    const std::array<Side, kSideCount>& s = m_impl->m_side;
    // From sides first, so the to side wins when the id is on both.
    OvDate date;
    for (SideIndex index : {kFromAccount, kFromBudget, kToAccount, kToBudget})
        if (s[index].holds(id))
            date = s[index].time;
    return date;
}

bool Transaction::EarlierClearTime::operator()(const Transaction* a, const Transaction* b) const
{
    return a->clear_sort_date(m_id) < b->clear_sort_date(m_id);
}

} // namespace Orvalin

#include "transaction.h"
#include "financemoney.h"
#include "financeserialise.h"
#include "ovdump.h"
#include "ovsrlvalue.h"
#include "textutils.h"

#include <array>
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

    bool operator==(const Side& other) const
    {
        return id == other.id && state == other.state && time == other.time;
    }
    bool holds(int recordId) const { return recordId >= 0 && id == recordId; }
};

// The entries of a transaction's own members, in the order they are written.
enum TagIndex {
    kDescription,
    kOrganisation,
    kTime,
    kAmount,
    kFromAccountId,
    kToAccountId,
    kFromState,
    kToState,
    kFromTime,
    kToTime,
    kFromBudgetId,
    kToBudgetId,
    kFromBState,
    kToBState,
    kFromBTime,
    kToBTime,
    kType,
    kTagCount
};
constexpr std::array<std::string_view, kTagCount> kTags = {
    "de",     "or", "tm", "am", "fa", "ta",        "fs",      "ts", "fromTime",
    "toTime", "fb", "tb", "fc", "tc", "fromBTime", "toBTime", "ty"};

// The stored-object part's entries stand under this prefix.
const char* const kBasePrefix = "D";

// The characters a typed amount keeps; currency signs, separators and letters go.
constexpr std::string_view kAmountCharacters = "0123456789.-";

const char* const kClearedRefusal = "You cannot delete a transaction that is cleared.";

} // namespace

struct Transaction::Impl {
    std::string m_description;
    std::string m_organisation;
    OvDate m_time = OvDate::max_date(); // undated
    double m_amount = 0.0;
    std::array<Side, kSideCount> m_side;
    int m_transType = Income;

    bool operator==(const Impl& other) const
    {
        return m_description == other.m_description && m_organisation == other.m_organisation &&
               m_time == other.m_time && m_amount == other.m_amount && m_side == other.m_side &&
               m_transType == other.m_transType;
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
    const std::array<Side, kSideCount>& s = d.m_side;
    OvDump dump(kName, out, indent);
    dump.entry("impl->m_description", d.m_description);
    dump.entry("impl->m_organisation", d.m_organisation);
    d.m_time.dump(dump.section("impl->m_time"), indent + 1);
    dump.entry("impl->m_amount", ov_double_to_text(d.m_amount));
    dump.entry("impl->m_fromAccount", std::to_string(s[kFromAccount].id));
    dump.entry("impl->m_toAccount", std::to_string(s[kToAccount].id));
    dump.entry("impl->m_fromState", std::to_string(s[kFromAccount].state));
    dump.entry("impl->m_toState", std::to_string(s[kToAccount].state));
    s[kFromAccount].time.dump(dump.section("impl->m_fromTime"), indent + 1);
    s[kToAccount].time.dump(dump.section("impl->m_toTime"), indent + 1);
    dump.entry("impl->m_fromBudget", std::to_string(s[kFromBudget].id));
    dump.entry("impl->m_toBudget", std::to_string(s[kToBudget].id));
    dump.entry("impl->m_fromBState", std::to_string(s[kFromBudget].state));
    dump.entry("impl->m_toBState", std::to_string(s[kToBudget].state));
    s[kFromBudget].time.dump(dump.section("impl->m_fromBTime"), indent + 1);
    s[kToBudget].time.dump(dump.section("impl->m_toBTime"), indent + 1);
    dump.entry("impl->m_transType", std::to_string(d.m_transType));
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
    const std::array<Side, kSideCount>& s = d.m_side;
    thread_local std::string lines;
    std::string text;
    lines.clear();
    const auto add = [&](TagIndex tag, std::string_view value) {
        ov_srl_append_value(lines, prefix, kTags[tag], value);
    };
    const auto add_value = [&](TagIndex tag, const auto& value) {
        ov_srl_format(text, value);
        add(tag, text);
    };
    add(kDescription, d.m_description);
    add(kOrganisation, d.m_organisation);
    add_value(kTime, d.m_time);
    add(kAmount, ov_money_to_text(d.m_amount));
    add_value(kFromAccountId, s[kFromAccount].id);
    add_value(kToAccountId, s[kToAccount].id);
    add_value(kFromState, s[kFromAccount].state);
    add_value(kToState, s[kToAccount].state);
    add_value(kFromTime, s[kFromAccount].time);
    add_value(kToTime, s[kToAccount].time);
    add_value(kFromBudgetId, s[kFromBudget].id);
    add_value(kToBudgetId, s[kToBudget].id);
    add_value(kFromBState, s[kFromBudget].state);
    add_value(kToBState, s[kToBudget].state);
    add_value(kFromBTime, s[kFromBudget].time);
    add_value(kToBTime, s[kToBudget].time);
    add_value(kType, d.m_transType);
    baseAdded = append_known_part(lines, kBasePrefix);
    return ov_srl_write_lines(lines, out);
}

// The entries found in one pass over the block, each parsed straight from its text in the order
// the writer puts them, as the value bindings would read them: a value that does not parse
// leaves the member as it was; one out of range is refused.
int Transaction::read_own(std::istream* in, const std::string& prefix)
{
    Impl& d = *m_impl;
    std::array<Side, kSideCount>& s = d.m_side;
    std::array<OvFoundValue, kTagCount> found;
    const auto read = [&] {
        const auto parse = [&](TagIndex index, auto& member) {
            return read_found(prefix, kTags[index], found[index], member);
        };
        return ov_finance_serialise(__FILE__, __LINE__,
                                    {
                                        [&] { return parse(kDescription, d.m_description); },
                                        [&] { return parse(kOrganisation, d.m_organisation); },
                                        [&] { return parse(kTime, d.m_time); },
                                        [&] { return read_amount(prefix, found[kAmount]); },
                                        [&] { return parse(kFromAccountId, s[kFromAccount].id); },
                                        [&] { return parse(kToAccountId, s[kToAccount].id); },
                                        [&] { return parse(kFromState, s[kFromAccount].state); },
                                        [&] { return parse(kToState, s[kToAccount].state); },
                                        [&] { return parse(kFromTime, s[kFromAccount].time); },
                                        [&] { return parse(kToTime, s[kToAccount].time); },
                                        [&] { return parse(kFromBudgetId, s[kFromBudget].id); },
                                        [&] { return parse(kToBudgetId, s[kToBudget].id); },
                                        [&] { return parse(kFromBState, s[kFromBudget].state); },
                                        [&] { return parse(kToBState, s[kToBudget].state); },
                                        [&] { return parse(kFromBTime, s[kFromBudget].time); },
                                        [&] { return parse(kToBTime, s[kToBudget].time); },
                                        [&] { return parse(kType, d.m_transType); },
                                    });
    };
    // The stored-object part takes its entries once the own ones have left the block.
    const int rc = take_first_values(prefix, kTags.data(), found.data(), kTagCount, read);
    if (ov_err_is_error(rc))
        return rc;
    return ov_finance_serialise(__FILE__, __LINE__,
                                {[&] { return OvDBObject::serialise(in, nullptr, kBasePrefix); }});
}

struct Transaction::KnownValues {
    std::string_view m_description;
    std::string_view m_organisation;
    OvDate m_time;
    double m_amount = 0.0;
    std::array<Side, kSideCount> m_side;
    int m_transType = Income;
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
    std::array<Side, kSideCount>& s = values.m_side;
    std::string_view text;
    const auto value = [&](TagIndex tag) { return lines.value({}, kTags[tag], text); };
    const auto words = [&](TagIndex tag, std::string_view& member) {
        return lines.value({}, kTags[tag], member);
    };
    const auto number = [&](TagIndex tag, int& member) {
        return value(tag) && ov_srl_parse_known(text, member);
    };
    const auto date = [&](TagIndex tag, OvDate& member) {
        return value(tag) && ov_srl_parse(text, member) == OvErrC_ok;
    };
    const auto amount = [&] {
        if (!value(kAmount))
            return false;
        values.m_amount = ov_money_from_text(text);
        return ov_money_is_kept(values.m_amount);
    };
    return words(kDescription, values.m_description) &&
           words(kOrganisation, values.m_organisation) && date(kTime, values.m_time) && amount() &&
           number(kFromAccountId, s[kFromAccount].id) && number(kToAccountId, s[kToAccount].id) &&
           number(kFromState, s[kFromAccount].state) && number(kToState, s[kToAccount].state) &&
           date(kFromTime, s[kFromAccount].time) && date(kToTime, s[kToAccount].time) &&
           number(kFromBudgetId, s[kFromBudget].id) && number(kToBudgetId, s[kToBudget].id) &&
           number(kFromBState, s[kFromBudget].state) && number(kToBState, s[kToBudget].state) &&
           date(kFromBTime, s[kFromBudget].time) && date(kToBTime, s[kToBudget].time) &&
           number(kType, values.m_transType) &&
           read_known_part(lines, kBasePrefix, values.m_base) && lines.ends_block();
}

void Transaction::take_known_values(const KnownValues& values)
{
    Impl& d = *m_impl;
    d.m_description.assign(values.m_description);
    d.m_organisation.assign(values.m_organisation);
    d.m_time = values.m_time;
    d.m_amount = values.m_amount;
    d.m_side = values.m_side;
    d.m_transType = values.m_transType;
    take_known_part(values.m_base);
}

// Whether take_known_values would leave a new transaction stored-equal to this one: the members
// it takes, as Impl's operator== compares them, and the stored-object part.
bool Transaction::stores_known_values(const KnownValues& values) const
{
    const Impl& d = *m_impl;
    return d.m_description == values.m_description && d.m_organisation == values.m_organisation &&
           d.m_time == values.m_time && d.m_amount == values.m_amount &&
           d.m_side == values.m_side && d.m_transType == values.m_transType &&
           stores_known_part(values.m_base);
}

// Every amount read from a file or a journal comes through here: one past what an amount may
// hold is refused. One without an entry still leaves whole cents.
int Transaction::read_amount(const std::string& prefix, const OvFoundValue& found)
{
    Impl& d = *m_impl;
    if (!found.m_found) {
        d.m_amount = ov_money_from_text(ov_money_to_text(d.m_amount));
        return OvErrC_ok;
    }
    // The tag's whole text is made only for a prefix, which a file's transactions do not have.
    if (prefix.empty())
        return ov_money_read(found.m_text, kTags[kAmount], d.m_amount);
    std::string tag;
    full_tag(prefix, std::string(kTags[kAmount]), tag);
    return ov_money_read(found.m_text, tag, d.m_amount);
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
    const Impl& d = *m_impl;
    if (d.m_organisation.empty())
        return d.m_description;
    return d.m_description + " - " + d.m_organisation;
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

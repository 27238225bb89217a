#pragma once

#include "ovdate.h"
#include "ovdbstored.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace Orvalin {

// One movement of money: an amount on a date with a description and an organisation, leaving
// its from sides and reaching its to sides. It has four sides (from-account, to-account,
// from-budget, to-budget), each the id of an account or a budget (kNoId: none) with its own
// reconciliation state and clear time; its type says which sides it uses, though any may be set.
// Kept in the finance database's container "T".
//
// Sides are addressed by id: an operation given an id concerns the sides holding it. kNoId, or
// any other negative id, names no record and so is held by no side.
class Transaction : public OvDBStored<Transaction, OvDBObject>
{
public:
    static constexpr const char* kName = "Transaction";

    // The character kept as the type, and the sides it uses.
    enum Type {
        Expense = 'E',         // from-account and from-budget
        Income = 'I',          // to-account and to-budget
        AccountTransfer = 'A', // from-account and to-account
        BudgetTransfer = 'B',  // from-budget and to-budget
    };

    // A side's reconciliation state; compared as numbers, New < Cleared < Locked.
    enum State {
        New = 0,      // not reconciled yet
        Cleared = 10, // matched against a statement; can be taken back
        Locked = 20,  // part of a balanced statement; changes only when forced
    };

    // Undated, no sides, every side New and never cleared, amount 0; already stamped.
    explicit Transaction(int type = Income);
    Transaction(const Transaction& other);
    ~Transaction() override;

    // Like the stored-object part, a copy is stamped, also one onto itself.
    Transaction& operator=(const Transaction& other);

    // Every member exactly (dates with their zone code, the amount as a double); the
    // stored-object part leaves the id out.
    bool operator==(const Transaction& other) const;
    // The comparison covers every member the transaction stores.
    bool is_equal_complete() const override { return is_equal_complete_as(*this); }

    // With resetBase the stored-object part is reset too; the class stays registered.
    void reset(bool resetBase);

    std::ostream& dump(std::ostream& out, int indent) const override;
    // The own entries under the caller's prefix, then the stored-object part under "D".
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    // A block in the form serialise writes, every value as its entry's reading would take it.
    bool read_known_form(OvSrlText& in) override;
    // The same form read apart from any transaction.
    static const OvKnownForm& known_form();

    // Every setter stamps, also with the value the transaction already has. None checks the
    // states: the can_edit tests say what the user may change.
    const std::string& get_description() const;
    void set_description(const std::string& description);
    const std::string& get_organisation() const;
    void set_organisation(const std::string& organisation);
    // The description, then " - " and the organisation when there is one.
    std::string get_display_text() const;
    // The same text into out, in the room it has.
    void write_display_text(std::string& out) const;
    // The maximum date while undated.
    const OvDate& get_time() const;
    void set_time(const OvDate& time);
    double get_amount() const;
    // Kept as given, sub-cent parts included. An amount that is not finite or not below
    // kOvMoneyLimit in magnitude is refused with OvErrC_InvalidValue (a message), the amount
    // and the stamp unchanged: no transaction holds an amount that cannot be saved.
    int set_amount(double amount);
    // The amount as a user typed it: only digits, '.' and '-' are kept ("$1,234.56" is
    // 1234.56), read as far as they form a number ("12-3" is 12, nothing is 0) and rounded to
    // whole cents, so memory holds what the file will hold; refused as set_amount refuses.
    int set_amount_text(const std::string& text);
    int get_from_account() const;
    void set_from_account(int id);
    int get_to_account() const;
    void set_to_account(int id);
    int get_from_budget() const;
    void set_from_budget(int id);
    int get_to_budget() const;
    void set_to_budget(int id);
    int get_type() const;
    void set_type(int type);

    // States and clear times. The stored-object state letter keeps its own names.
    using OvDBObject::get_state;
    using OvDBObject::set_state;
    // The first side holding the id, in the order from-account, to-account, from-budget,
    // to-budget; New and the maximum date when none holds it.
    int get_state(int id) const;
    OvDate get_clear_time(int id) const;
    // Every side holding the id takes the state, except a Locked one unless forced (which then
    // keeps its clear time). Clearing a side that was never cleared, or is Cleared already,
    // records now as its clear time; un-clearing keeps it, so a later clearing keeps the first
    // clear time. Stamps in every case, also when no side holds the id.
    int set_state(int id, int state, bool force);
    // Whether one of the two account (or budget) sides holding the id is New (or Cleared).
    bool is_account_new(int id) const;
    bool is_account_cleared(int id) const;
    bool is_budget_new(int id) const;
    bool is_budget_cleared(int id) const;
    // The from side holding oldId takes newId when it is New, and then the to side is not
    // tried; otherwise the to side holding oldId takes it when New. Stamps when it assigns.
    int move_account(int oldId, int newId);
    int move_budget(int oldId, int newId);

    // What the user may do. Deleting looks at the account sides only: a budget side does not
    // keep a transaction, its account statement does.
    bool can_delete(std::string& reason) const;
    bool can_edit_description() const;
    bool can_edit_organisation() const;
    bool can_edit_time() const;
    bool can_edit_amount() const;
    // Whether that side is New, whether or not the side is used.
    bool can_edit_from_account() const;
    bool can_edit_to_account() const;
    bool can_edit_from_budget() const;
    bool can_edit_to_budget() const;

    // The text, ignoring case, in the description, the organisation or the date in the date
    // settings' format, or read as a number other than 0 and equal to the amount. An empty text
    // matches every transaction.
    bool matches_text(const std::string& text) const;

    // "New", "Cleared", "Locked"; the empty text for any other value.
    static const std::string& state_to_name(int state);
    // The exact names "Cleared" and "Locked"; New (0) for any other text.
    static int name_to_state(const std::string& name);

    // Asks for the memory of the time, the amount and the sides ahead of their use: a reading of
    // every transaction otherwise waits on each one's memory in turn.
    void prefetch_values() const;

    // Orders by the transaction time (the zone code not compared).
    static bool earlier_time(const Transaction* a, const Transaction* b);
    // The date EarlierClearTime orders the transaction by, relative to the id; a sort of many
    // transactions finds it once for each.
    OvDate clear_sort_date(int id) const;
    // Orders by the clear time of the side holding one id, the to side when the id is on both:
    // a side never cleared comes after every cleared one, a transaction not holding the id
    // before everything. The id travels with the ordering, so no two sorts disturb each other.
    class EarlierClearTime
    {
    public:
        explicit EarlierClearTime(int id) : m_id(id) {}
        bool operator()(const Transaction* a, const Transaction* b) const;

    private:
        int m_id;
    };

private:
    struct Impl;
    // A block's values as read_known_form reads them, the texts where they lie in the block.
    struct KnownValues;
    class KnownForm;
    static bool read_known_values(OvSrlText& in, KnownValues& values);
    void take_known_values(const KnownValues& values);
    bool stores_known_values(const KnownValues& values) const;
    int read_own(std::istream* in, const std::string& prefix);
    int write_own(std::ostream& out, const std::string& prefix, bool& baseAdded) const;
    int read_amount(const std::string& prefix, std::string_view tag, const OvFoundValue& found);

    // In place: a file holds transactions by the million.
    OvInPlace<Impl, 192, 8> m_impl;
};

} // namespace Orvalin

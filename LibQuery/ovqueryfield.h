#pragma once

#include "ovquerycond.h"
#include "ovstored.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Orvalin {

class OvDateSlot;

// One column of a query's result: the object of the row it reads (the object path), the value
// of that object (the field name), its qualifiers and its title. A date-range field with a
// period length stands for a family of period columns, one per period between two date
// expressions; each carries its period, also as the qualifiers "Start" and "End".
class OvQueryField : public OvStored<OvQueryField, OvQueryCond>
{
public:
    static constexpr const char* kName = "OvQueryField";

    enum FieldType { Plain = 0, Number = 1, DateRange = 2 };
    // A daily summary of forty years; more columns than that are a mistaken range.
    static constexpr int kMaxPeriodColumns = 15000;

    explicit OvQueryField(const std::string& title = std::string(),
                          const std::string& objectText = std::string(),
                          const std::string& field = std::string(),
                          const std::string& qualifierText = std::string());
    // A field expanded from expStart, by steps of expDivision (a date expression's relative
    // part, "1 month"), while the periods start before expEnd.
    OvQueryField(const std::string& title, const std::string& objectText, const std::string& field,
                 const std::string& qualifierText, int fieldType, const std::string& expStart,
                 const std::string& expEnd, const std::string& expDivision);
    // A period column: a date-range field of the period, with "Start" and "End" qualifiers.
    OvQueryField(const std::string& title, const std::string& objectText, const std::string& field,
                 const std::string& qualifierText, const OvDateSlot& period);
    OvQueryField(const OvQueryField& other);
    OvQueryField& operator=(const OvQueryField& other);
    ~OvQueryField() override;

    bool operator==(const OvQueryField& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    // With full the condition part is reset too.
    void reset(bool full);

    const std::string& get_title() const;
    void set_title(const std::string& title);
    // Number or DateRange for those stored values, Plain for any other.
    int get_field_type() const;
    const OvDateSlot& get_date_range() const;
    const std::string& get_exp_start() const;
    const std::string& get_exp_end() const;
    const std::string& get_exp_division() const;
    bool is_expanded() const;

    // Replaces the list by the consecutive periods of the expansion, each ending one second
    // before the next starts; the last is the one that starts before the end, not cut there.
    // An unreadable start, end or division is refused, and at most kMaxPeriodColumns periods
    // are made; each is a severity-1 message. At the cap capped (when given) is set: the
    // periods made are then the first ones and usable.
    int expand_periods(std::vector<OvDateSlot>& periods, bool* capped = nullptr) const;
    // Appends one period column per period, titled by the period's start formatted with this
    // field's title; the columns belong to the caller. A failure of the expansion is passed
    // on after the columns of the periods it made; the cap is reported once and is no failure:
    // the first kMaxPeriodColumns columns are made.
    int expand_columns(OvPtrArray<OvQueryField>& columns) const;

private:
    struct Impl;
    OvImplPtr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvQueryField& field);

} // namespace Orvalin

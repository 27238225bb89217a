/*
 * Holds one result column and turns a column with a range division into a family of period
 * columns. The range start, end and division stay as text until expand_periods parses them and
 * builds consecutive date slots. expand_columns then makes one column from each slot through the
 * period constructor. The members live in Impl, which reset replaces as a whole, and equality,
 * serialising and dumping each go through the same six members before or after the condition part
 * of the base.
 */
#include "ovqueryfield.h"

#include "ovdate.h"
#include "ovdateparser.h"
#include "ovdateslot.h"
#include "ovdump.h"
#include "ovduration.h"
#include "ovsrlvalue.h"

#include <ostream>

namespace Orvalin {

namespace {

// An empty format writes a date in the date settings' format, which the date parser reads back.
const std::string kSettingsFormat;
const std::string kStepMark = "+"; // a date expression's step forward from its base

// Nothing reads this constant; its initialiser registers the creator under the class name during
// static initialisation.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQueryField::kName, &OvQueryField::create);

} // namespace

// The defaults here are also the reset state, because reset assigns a fresh Impl. A new member
// needs a default here and a place in operator==, serialise and dump.
struct OvQueryField::Impl {
    std::string m_title;
    // Kept as the raw number, which may lie outside FieldType; get_field_type maps such a number
    // to Plain.
    int m_fieldType = Plain;
    OvDateSlot m_dateRange;
    std::string m_expStart;
    std::string m_expEnd;
    std::string m_expDivision;
};

OvQueryField::OvQueryField(const std::string& title, const std::string& objectText,
                           const std::string& field, const std::string& qualifierText)
    : OvStored(objectText, field, qualifierText)
{
    // The reset replaces the whole Impl, so the title must be set after it. Passing false keeps
    // the object path, field and qualifiers just given to the base.
    reset(false);
    m_impl->m_title = title;
}

OvQueryField::OvQueryField(const std::string& title, const std::string& objectText,
                           const std::string& field, const std::string& qualifierText,
                           int fieldType, const std::string& expStart, const std::string& expEnd,
                           const std::string& expDivision)
    : OvQueryField(title, objectText, field, qualifierText)
{
    // The delegated constructor has already reset Impl, so these assignments survive. The
    // expressions are not checked here; an unreadable one is reported only when the periods are
    // expanded.
    m_impl->m_fieldType = fieldType;
    m_impl->m_expStart = expStart;
    m_impl->m_expEnd = expEnd;
    m_impl->m_expDivision = expDivision;
}

OvQueryField::OvQueryField(const std::string& title, const std::string& objectText,
                           const std::string& field, const std::string& qualifierText,
                           const OvDateSlot& period)
    : OvQueryField(title, objectText, field, qualifierText)
{
    // The type is fixed to DateRange and the division stays empty, so is_expanded is false for a
    // period column and it does not stand for a further family.
    m_impl->m_fieldType = DateRange;
    m_impl->m_dateRange = period;
    // The period is held twice, as a slot and as qualifier text. These are added to the qualifiers
    // the caller passed, which are already in the base.
    add_qualifier(qualifier_start + "=" + period.get_start().format(kSettingsFormat));
    add_qualifier(qualifier_end + "=" + period.get_end().format(kSettingsFormat));
}

// The copy operations and the destructor are defined here because Impl is complete only in this
// source; the header merely declares it.
OvQueryField::OvQueryField(const OvQueryField& other) = default;
OvQueryField& OvQueryField::operator=(const OvQueryField& other) = default;

OvQueryField::~OvQueryField() = default;

bool OvQueryField::operator==(const OvQueryField& other) const
{
    const Impl& a = *m_impl;
    const Impl& b = *other.m_impl;
    // Compares the raw type, so fields storing 0 and 7 differ although get_field_type gives Plain
    // for both.
    return OvQueryCond::operator==(other) && a.m_title == b.m_title &&
           a.m_fieldType == b.m_fieldType && a.m_dateRange == b.m_dateRange &&
           a.m_expStart == b.m_expStart && a.m_expEnd == b.m_expEnd &&
           a.m_expDivision == b.m_expDivision;
}

// Without full, only the title, type, period and range expressions go back to their defaults; the
// object path, field and qualifiers stay.
void OvQueryField::reset(bool full)
{
    if (full)
        OvQueryCond::reset(true);
    *m_impl = Impl();
    register_class();
}

const std::string& OvQueryField::get_title() const
{
    return m_impl->m_title;
}

void OvQueryField::set_title(const std::string& title)
{
    m_impl->m_title = title;
}

int OvQueryField::get_field_type() const
{
    const int type = m_impl->m_fieldType;
    return type == Number || type == DateRange ? type : Plain;
}

const OvDateSlot& OvQueryField::get_date_range() const
{
    return m_impl->m_dateRange;
}

const std::string& OvQueryField::get_exp_start() const
{
    return m_impl->m_expStart;
}

const std::string& OvQueryField::get_exp_end() const
{
    return m_impl->m_expEnd;
}

const std::string& OvQueryField::get_exp_division() const
{
    return m_impl->m_expDivision;
}

bool OvQueryField::is_expanded() const
{
    // Only the division decides this. The field type and the range start and end play no part, so
    // a true result does not promise that the range can be read.
    return !m_impl->m_expDivision.empty();
}

// Walks from the start to the end by the division, making each period from the current date to one
// second before the next. With a start of 1 January 2024 00:00, an end of 3 March and "1 month",
// the periods start on 1 January, 1 February and 1 March. The second ends on 29 February at
// 23:59:59 and the third on 31 March at 23:59:59, beyond the range end.
int OvQueryField::expand_periods(std::vector<OvDateSlot>& periods, bool* capped) const
{
    // Cleared before any parsing, so a bad start or end leaves an empty list rather than the
    // caller's old periods.
    periods.clear();
    if (capped)
        *capped = false;
    OvDate start;
    if (!start.parse(m_impl->m_expStart, nullptr, nullptr))
        return ov_err_message(OvErrC_InvalidValue, OV_HERE,
                              "The range start \"%s\" of the field \"%s\" is not a date.",
                              m_impl->m_expStart.c_str(), m_impl->m_title.c_str());
    OvDate end;
    if (!end.parse(m_impl->m_expEnd, nullptr, nullptr))
        return ov_err_message(OvErrC_InvalidValue, OV_HERE,
                              "The range end \"%s\" of the field \"%s\" is not a date.",
                              m_impl->m_expEnd.c_str(), m_impl->m_title.c_str());
    const OvDuration oneSecond(1, 0);
    // A plain step ("1 day") is read once, not for each of thousands of periods.
    OvDateStep step;
    // When the division is not a plain step, read gives false and the loop parses the expression
    // again for each period, relative to the current date.
    const bool readOnce = step.read(m_impl->m_expDivision);
    // The comparison is strict: a start equal to or after the end gives no periods and still
    // returns OvErrC_ok.
    for (OvDate current = start; current < end;) {
        // The step is read relative to the date itself, not appended to its text: a formatted
        // date need not read back whole (its format may drop the seconds or the year, and a
        // zone name before "+1" reads as a zone offset).
        const OvDate next = readOnce ? step.after(current)
                                     : OvDate(kStepMark + m_impl->m_expDivision, nullptr, &current);
        // An unreadable step would read as the invalid date, far in the future: one huge period.
        if (next.is_invalid())
            return ov_err_message(OvErrC_InvalidValue, OV_HERE,
                                  "The range division \"%s\" of the field \"%s\" is not a date "
                                  "step.",
                                  m_impl->m_expDivision.c_str(), m_impl->m_title.c_str());
        // A division that does not move the date would never reach the end.
        if (next <= current)
            break;
        // Tested only once a further period is due, so a range of exactly 15000 periods succeeds
        // and the 15001st sets capped. The list keeps the first 15000.
        if (static_cast<int>(periods.size()) == kMaxPeriodColumns) {
            if (capped)
                *capped = true;
            return ov_err_message(OvErrC_InvalidValue, OV_HERE,
                                  "The field \"%s\" has more than %d periods of \"%s\"; only the "
                                  "first %d are used.",
                                  m_impl->m_title.c_str(), kMaxPeriodColumns,
                                  m_impl->m_expDivision.c_str(), kMaxPeriodColumns);
        }
        // Taking off one second keeps neighbours from sharing a boundary: a day that starts at
        // 00:00:00 ends at 23:59:59, and the next starts at the following 00:00:00.
        periods.emplace_back(current, next - oneSecond);
        current = next;
    }
    // Also reached when the division did not advance the date; the list then holds the periods
    // made before that step, possibly none.
    return OvErrC_ok;
}

int OvQueryField::expand_columns(OvPtrArray<OvQueryField>& columns) const
{
    std::vector<OvDateSlot> periods;
    bool capped = false;
    // The result is kept and judged only after the loop below, so that periods made before a
    // failure still become columns.
    const int rc = expand_periods(periods, &capped);
    const std::string objectText = get_object_text();
    const std::string qualifierText = get_qualifier_text();
    for (const OvDateSlot& period : periods)
        columns.add(new OvQueryField(period.get_start().format(m_impl->m_title), objectText,
                                     get_field(), qualifierText, period));
    // An error that comes with capped set has already been reported by expand_periods, and its
    // periods are usable, so it is not passed on. Other errors are.
    if (ov_err_is_error(rc) && !capped)
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// One routine serves both reading and writing, so each member has a single tag and place. It stops
// at the first error, and the entries after it, including the base part, are then left unhandled.
int OvQueryField::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    int rc = serialise_string(in, out, prefix, "Title", m_impl->m_title);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlValue<int> fieldType(m_impl->m_fieldType);
    rc = serialise_value(in, out, prefix, "FieldType", fieldType);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlValue<OvDateSlot> dateRange(m_impl->m_dateRange);
    rc = serialise_value(in, out, prefix, "DateRange", dateRange);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string(in, out, prefix, "ExpStart", m_impl->m_expStart);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string(in, out, prefix, "ExpEnd", m_impl->m_expEnd);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string(in, out, prefix, "ExpDivision", m_impl->m_expDivision);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return serialise_base(in, out, "OvQueryCond");
}

std::ostream& OvQueryField::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    dump.entry("m_title", m_impl->m_title);
    // Shows the stored number itself, so a value outside FieldType stays visible here, unlike in
    // get_field_type.
    dump.entry("m_fieldType", std::to_string(m_impl->m_fieldType));
    dump.entry("m_dateRange", m_impl->m_dateRange.to_text(kSettingsFormat));
    dump.entry("m_expStart", m_impl->m_expStart);
    dump.entry("m_expEnd", m_impl->m_expEnd);
    dump.entry("m_expDivision", m_impl->m_expDivision);
    dump_base(dump, indent);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvQueryField& field)
{
    return field.dump(out, 0);
}

} // namespace Orvalin

/*
 * Implements periods as a pair of dates, with the set operations on them and the splitting of a
 * period into days, weeks or months. The comparisons in overlaps are strict, and intersect and cut
 * both rely on it before they pick their bounds, while merge has a looser test that also accepts
 * periods that touch. Splitting goes through date details rather than fixed numbers of seconds, so
 * that each piece follows the local calendar. The stream operators use the dates' own text form
 * with a separator between them.
 */
#include "ovdateslot.h"

#include "ovcalendar.h"
#include "ovdatedetails.h"
#include "overrfunctions.h"
#include "ovindent.h"

#include <climits>
#include <istream>
#include <ostream>
#include <utility>

namespace Orvalin {

namespace {

constexpr int kMaxSplitPeriods = 100000; // more than a century of days: no report asks for it

} // namespace

OvDateSlot::OvDateSlot(const OvDate& a, const OvDate& b)
    : m_start(a > b ? b : a), m_end(a > b ? a : b)
{
}

bool OvDateSlot::operator==(const OvDateSlot& other) const
{
    return m_start == other.m_start && m_end == other.m_end;
}

bool OvDateSlot::operator!=(const OvDateSlot& other) const
{
    return !(*this == other);
}

bool OvDateSlot::operator<(const OvDateSlot& other) const
{
    // Orders by start, and by end where the starts are equal, which agrees with operator==.
    return m_start < other.m_start || (m_start == other.m_start && m_end < other.m_end);
}

void OvDateSlot::clear()
{
    m_start = OvDate();
    m_end = OvDate();
}

void OvDateSlot::set_max()
{
    m_start = OvDate::max_date();
    m_end = OvDate::max_date();
}

void OvDateSlot::set_zone(int zone)
{
    m_start.set_zone(zone);
    m_end.set_zone(zone);
}

bool OvDateSlot::is_valid() const
{
    // The end has to be a real date, but a null start passes because it stands for an open start.
    return m_end.is_valid() && (m_start.is_null() || m_start.is_valid());
}

std::string OvDateSlot::to_text(const std::string& format) const
{
    return m_start.format(format) + " to " + m_end.format(format);
}

bool OvDateSlot::overlaps(const OvDateSlot& other) const
{
    // With strict comparisons 10:00-12:00 and 12:00-14:00 do not overlap, since 12:00 is not after
    // 12:00. A zero-length period overlaps another only when it lies strictly inside it.
    return m_start < other.m_end && m_end > other.m_start;
}

bool OvDateSlot::intersect(const OvDateSlot& other, OvDateSlot& out) const
{
    // out is written before other is read, so the two must be different objects.
    out = *this;
    if (!overlaps(other))
        return false;
    out.m_start = other.m_start > m_start ? other.m_start : m_start;
    out.m_end = other.m_end < m_end ? other.m_end : m_end;
    return true;
}

bool OvDateSlot::merge(OvDateSlot& other)
{
    // Only a real gap stops the merge. Merging 1-5 with 5-9 gives 1-9 here and leaves 9-9 in
    // other.
    if (m_start > other.m_end || m_end < other.m_start)
        return false;
    if (other.m_start < m_start)
        m_start = other.m_start;
    if (other.m_end > m_end)
        m_end = other.m_end;
    other.m_start = m_end;
    other.m_end = m_end;
    return true;
}

bool OvDateSlot::cut(const OvDateSlot& other, OvDateSlot& overlap, OvDateSlot& after)
{
    // Both results start as zero-length periods, so they are defined even when nothing overlaps,
    // and the branches below only set the bounds that differ.
    overlap.m_start = overlap.m_end = other.m_start;
    after.m_start = after.m_end = m_end;
    if (!overlaps(other))
        return false;
    const bool startsLater = other.m_start > m_start;
    const bool endsEarlier = other.m_end < m_end;
    // The other period lies inside: cutting 3-5 out of 1-10 leaves 1-3 here, 3-5 in overlap and
    // 5-10 in after. The end of after was saved above, before m_end is shortened.
    if (startsLater && endsEarlier) {
        overlap = other;
        after.m_start = other.m_end;
        m_end = other.m_start;
    } else if (startsLater) {
        // overlap already starts at the other start, so it only needs the old end, taken before
        // m_end moves. Cutting 6-12 out of 1-10 leaves 1-6 and an overlap of 6-10.
        overlap.m_end = m_end;
        m_end = other.m_start;
    } else if (endsEarlier) {
        overlap.m_start = m_start;
        overlap.m_end = other.m_end;
        m_start = other.m_end;
    } else {
        // Fully covered: the whole period is copied to overlap before this one shrinks to zero
        // length at its start.
        overlap = *this;
        m_end = m_start;
    }
    return true;
}

std::ostream& OvDateSlot::dump(std::ostream& out, int indent) const
{
    const std::string margin = ov_indent_text(indent);
    out << margin << "OvDateSlot\n";
    out << margin << " Start: " << m_start.format(std::string()) << "\n";
    out << margin << " End:   " << m_end.format(std::string()) << "\n";
    return out;
}

int ov_split_period(const OvDate& from, const OvDate& to, int step, std::vector<OvDateSlot>& out)
{
    if (step != OvPeriod_Days && step != OvPeriod_Weeks && step != OvPeriod_Months)
        return ov_err_error(OvErrC_InvalidValue, OV_HERE,
                            "A period splits into days (0), weeks (1) or months (2), not %d.",
                            step);
    // An open or missing end would split into millions of periods.
    if (!from.is_valid() || !to.is_valid())
        return ov_err_error(OvErrC_InvalidValue, OV_HERE,
                            "Only a period with a start and an end date can be split.");
    OvDateDetails first(from, OvZone_Keep);
    first.Hour = 0;
    first.Minute = 0;
    first.Second = 0;
    // DayMonth counts from 0, so this is the first of the month.
    if (step == OvPeriod_Months)
        first.DayMonth = 0;
    OvDate start = first.to_date(OvZone_Keep);

    // The caller's vector may already hold periods; on an error only those added by this call are
    // removed.
    const size_t before = out.size();
    const OvDuration oneSecond(1);
    // If to is not after the first midnight, nothing is added and the call still succeeds. Weeks
    // run from the weekday of from, not from a fixed first day of the week.
    while (start < to) {
        if (out.size() - before >= size_t(kMaxSplitPeriods)) {
            out.resize(before);
            return ov_err_error(OvErrC_InvalidValue, OV_HERE,
                                "Splitting the period gives more than %d periods.",
                                kMaxSplitPeriods);
        }
        // One second before the next local day, week or month begins.
        OvDateDetails end(start, OvZone_Keep);
        end.Hour = 0;
        end.Minute = 0;
        // Relies on to_date to carry fields that are out of range. For months from 1 March, Month
        // + 1 with second -1 becomes 31 March 23:59:59.
        end.Second = -1;
        if (step == OvPeriod_Months)
            end.Month += 1;
        else
            end.DayMonth += step == OvPeriod_Weeks ? kOvDaysPerWeek : 1;
        const OvDate last = end.to_date(OvZone_Keep);
        // The last period is not trimmed, so it may end after to.
        out.emplace_back(start, last);
        // A period that reaches the end needs no next start (past the last year there is none).
        if (last >= to)
            break;
        start = last + oneSecond;
    }
    return OvErrC_ok;
}

std::ostream& operator<<(std::ostream& out, const OvDateSlot& slot)
{
    return out << slot.get_start() << '=' << slot.get_end();
}

std::istream& operator>>(std::istream& in, OvDateSlot& slot)
{
    in >> slot.m_start;
    const int separator = in.get();
    if (separator == '=') {
        in >> slot.m_end;
    } else if (separator == '+') {
        long long seconds = 0;
        // The range is checked before an OvDuration is built from the number. A negative number is
        // allowed and gives a period that ends at the date read, by way of the swap below.
        const bool read = in >> seconds && seconds >= INT_MIN && seconds <= INT_MAX;
        // An end outside the year range would not be written back as itself.
        if (read && slot.m_start.can_move(OvDuration(seconds))) {
            slot.m_end = slot.m_start + OvDuration(seconds);
            if (slot.m_start > slot.m_end)
                std::swap(slot.m_start, slot.m_end);
        } else {
            in.setstate(std::ios::failbit);
        }
    } else {
        in.setstate(std::ios::failbit);
    }
    return in;
}

} // namespace Orvalin

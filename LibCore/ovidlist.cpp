/*
 * Keeps the pairs in one vector in the order they were added and searches it by a scan from the
 * front. Only add merges: it leaves at most one whole-object entry for an id, with no specific one
 * beside it, and its own narrowing step relies on that. Reads outside the list answer -1 instead
 * of failing.
 */
#include "ovidlist.h"
#include "ovdump.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace Orvalin {

namespace {

constexpr int kNone = -1; // the answer for a missing entry

} // namespace

OvIdList::OvIdList() = default;
OvIdList::OvIdList(const OvIdList& other) = default;
OvIdList& OvIdList::operator=(const OvIdList& other) = default;
OvIdList::~OvIdList() = default;

bool OvIdList::operator==(const OvIdList& other) const
{
    // Order counts: the same references added in another order compare unequal.
    return m_id == other.m_id;
}

bool OvIdList::operator!=(const OvIdList& other) const
{
    return !(*this == other);
}

void OvIdList::add(int id, int sub)
{
    if (sub < 0) {
        // With sub below 0 this drops every entry of the id, and the new one goes to the end:
        // (5,1), (7,2), (5,3) becomes (7,2), (5,-1) after add(5).
        remove(id, sub);
        m_id.emplace_back(id, sub);
        return;
    }
    for (auto& entry : m_id) {
        if (entry.first != id)
            continue;
        // Narrowing in place keeps the entry's position: (5,-1), (7,2) becomes (5,3), (7,2) after
        // add(5, 3). The scan can stop here because a whole-object entry is the only one of its
        // id.
        if (entry.second < 0) {
            entry.second = sub;
            return;
        }
        if (entry.second == sub)
            return;
    }
    m_id.emplace_back(id, sub);
}

void OvIdList::remove(int id, int sub)
{
    m_id.erase(std::remove_if(m_id.begin(), m_id.end(),
                              [&](const std::pair<int, int>& e) {
                                  return e.first == id && (sub < 0 || e.second == sub);
                              }),
               m_id.end());
}

bool OvIdList::contains(int id, int sub) const
{
    return std::any_of(m_id.begin(), m_id.end(), [&](const std::pair<int, int>& e) {
        return e.first == id && (sub < 0 || e.second == sub || e.second < 0);
    });
}

void OvIdList::clear()
{
    m_id.clear();
}

int OvIdList::count() const
{
    return static_cast<int>(m_id.size());
}

int OvIdList::first_id() const
{
    return get_id(0);
}

int OvIdList::first_sub_id() const
{
    return get_sub_id(0);
}

int OvIdList::get_id(int index) const
{
    return index >= 0 && index < count() ? m_id[static_cast<size_t>(index)].first : kNone;
}

int OvIdList::get_sub_id(int index) const
{
    // A whole-object entry may also answer -1, so only the index compared with count tells it from
    // a missing one.
    return index >= 0 && index < count() ? m_id[static_cast<size_t>(index)].second : kNone;
}

std::pair<int, int> OvIdList::take_first()
{
    if (m_id.empty())
        return {kNone, kNone};
    const std::pair<int, int> first = m_id.front();
    // The later entries move down one place, so emptying a long list this way takes quadratic
    // time.
    m_id.erase(m_id.begin());
    return first;
}

void OvIdList::get_ids(std::vector<int>& out) const
{
    out.clear();
    // An id held with several sub-ids is listed once for each.
    for (const auto& entry : m_id)
        out.push_back(entry.first);
}

std::ostream& OvIdList::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvIdList", out, indent);
    for (size_t i = 0; i < m_id.size(); ++i)
        dump.entry("m_id", std::to_string(m_id[i].first) + "," + std::to_string(m_id[i].second),
                   static_cast<int>(i));
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvIdList& list)
{
    return list.dump(out, 0);
}

} // namespace Orvalin

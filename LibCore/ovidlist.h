#pragma once

#include <iosfwd>
#include <utility>
#include <vector>

namespace Orvalin {

// An ordered list of object references, each an object id with a sub-id naming a part of the
// object (-1, or any value below 0, for the whole object); the selection passed between windows.
// Adding merges references to one object: a whole-object and a specific reference to the same id
// never both stay.
class OvIdList
{
public:
    OvIdList();
    OvIdList(const OvIdList& other);
    OvIdList& operator=(const OvIdList& other);
    virtual ~OvIdList();

    bool operator==(const OvIdList& other) const;
    bool operator!=(const OvIdList& other) const;

    // A whole-object reference replaces every reference to the id; a specific one narrows a
    // whole-object reference to itself and is not added twice.
    void add(int id, int sub = -1);
    // Removes the references to id with this sub-id, or all of them for a sub-id below 0.
    void remove(int id, int sub = -1);
    // A whole-object reference contains every part; a sub-id below 0 asks for any reference.
    bool contains(int id, int sub = -1) const;
    void clear();

    int count() const;
    int first_id() const;
    int first_sub_id() const;
    // -1 for an index outside the list.
    int get_id(int index) const;
    int get_sub_id(int index) const;
    // (-1, -1) when the list is empty.
    std::pair<int, int> take_first();
    void get_ids(std::vector<int>& out) const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    std::vector<std::pair<int, int>> m_id;
};

std::ostream& operator<<(std::ostream& out, const OvIdList& list);

} // namespace Orvalin

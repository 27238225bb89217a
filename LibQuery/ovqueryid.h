#pragma once

#include "ovstored.h"

#include <iosfwd>
#include <string>
#include <tuple>
#include <vector>

namespace Orvalin {

// One row of a query result: the ids of the objects whose combination produced it, in the
// order the run bound their types; the first is the row's object. Rows the table makes itself
// carry one synthetic id (a total row its caller's, a group row a negative multiple of ten).
class OvQueryId : public OvStored<OvQueryId, OvObject>
{
public:
    static constexpr const char* kName = "OvQueryId";
    static constexpr int kNoId = -1;

    OvQueryId();

    // Equal: base part and the ids in order.
    auto stored_members() const { return std::tie(m_id); }

    std::ostream& dump(std::ostream& out, int indent) const override;
    // One "i" entry per id, in order.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    // With full the unconsumed entries of the base part are dropped too.
    void reset(bool full);

    int add_id(int id);
    int clear();
    int get_count() const;
    // kNoId outside the list.
    int get_id(int index) const;

private:
    std::vector<int> m_id;
};

} // namespace Orvalin

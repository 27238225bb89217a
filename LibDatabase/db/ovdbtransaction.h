#pragma once

#include "ovstored.h"

#include <iosfwd>
#include <string>
#include <tuple>

namespace Orvalin {

// One named undo step of a database's transaction index. Its label ("3:Edit Transaction") heads
// the journal batch of the step, so replaying the journal finds the step of every batch.
class OvDBTransaction : public OvStored<OvDBTransaction, OvObject>
{
public:
    static constexpr const char* kName = "OvDBTransaction";

    enum Status { Done = 0, Undone = 1, Discarded = 2 };

    // What id_from_label answers for a digit run too long for an int: a corrupt label.
    static constexpr int kInvalidLabelId = -1;

    OvDBTransaction(int id = -1, const std::string& operation = std::string());

    // Equal: base part, id, status and operation.
    auto stored_members() const { return std::tie(m_id, m_status, m_operation); }

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    // With resetBase the unconsumed entries of the base part are dropped too.
    void reset(bool resetBase);

    int get_id() const;
    int get_status() const;
    void set_status(int status);
    const std::string& get_operation() const;

    // The id in decimal, a colon and the operation text.
    std::string get_label() const;
    // The number formed by the leading decimal digits; 0 when the text does not begin with a
    // digit, kInvalidLabelId when the digits do not fit an int.
    static int id_from_label(const std::string& label);

private:
    int m_id;
    int m_status;
    std::string m_operation;
};

} // namespace Orvalin

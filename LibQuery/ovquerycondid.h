#pragma once

#include "ovquerycond.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

// A test of the object's id, read from its "ID" field.
class OvQueryCondId : public OvQueryCond
{
public:
    static const std::string id_field;
    static constexpr int kAnyId = -1; // the id that every object passes

    explicit OvQueryCondId(const std::string& objectText = std::string(), int id = kAnyId,
                           const std::string& qualifierText = std::string());
    OvQueryCondId(const OvQueryCondId& other);
    OvQueryCondId& operator=(const OvQueryCondId& other);
    ~OvQueryCondId() override;

    bool operator==(const OvQueryCondId& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    void register_class() override;
    // The leading decimal integer of the value (0 when there is none) is the id.
    bool match(const std::string& value, OvDatabase* database) const override;

    void reset(bool resetBase);

    static int create(OvObject** out, const OvObject* from);

    int get_id() const { return m_id; }

private:
    int m_id;
};

std::ostream& operator<<(std::ostream& out, const OvQueryCondId& condition);

} // namespace Orvalin

#pragma once

#include "ovquerycondvalue.h"

#include <string>

namespace Orvalin {

// A test of the object's id, read from its "ID" field.
class OvQueryCondId : public OvQueryCondValue<OvQueryCondId, int>
{
public:
    static constexpr const char* kName = "OvQueryCondId";
    static constexpr const char* kValueTag = "id";
    static constexpr const char* kValueMember = "m_id";
    static constexpr int kAnyId = -1; // the id that every object passes
    static int no_value() { return kAnyId; }
    static const std::string id_field;

    explicit OvQueryCondId(const std::string& objectText = std::string(), int id = kAnyId,
                           const std::string& qualifierText = std::string());

    // The leading decimal integer of the value (0 when there is none) is the id.
    bool match(const std::string& value, OvDatabase* database) const override;

    int get_id() const { return value(); }
};

} // namespace Orvalin

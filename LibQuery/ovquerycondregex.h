/*
 * Declares the condition that tests a field's value against a pattern, supplying the names and the
 * reset value that its base template needs.
 */
#pragma once

#include "ovquerycondvalue.h"

#include <string>

namespace Orvalin {

// A regular-expression test: the whole value must match the pattern (the toolkit's syntax,
// case-sensitive).
class OvQueryCondRegex : public OvQueryCondValue<OvQueryCondRegex, std::string>
{
public:
    static constexpr const char* kName = "OvQueryCondRegex";
    // This tag is written with the serialised pattern, so changing it changes the stored format;
    // kValueMember only labels dump output.
    static constexpr const char* kValueTag = "text";
    static constexpr const char* kValueMember = "m_text";
    static std::string no_value() { return std::string(); }

    explicit OvQueryCondRegex(const std::string& objectText = std::string(),
                              const std::string& field = std::string(),
                              const std::string& pattern = std::string(),
                              const std::string& qualifierText = std::string());

    bool match(const std::string& value, OvDatabase* database) const override;

    const std::string& get_text() const { return value(); }
};

} // namespace Orvalin

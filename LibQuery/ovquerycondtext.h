/*
 * Declares the condition for exact text equality, giving its base template the stored tag, the
 * dump label and the value left by a reset.
 */
#pragma once

#include "ovquerycondvalue.h"

#include <string>

namespace Orvalin {

// An exact test: the value must equal the text byte for byte.
class OvQueryCondText : public OvQueryCondValue<OvQueryCondText, std::string>
{
public:
    static constexpr const char* kName = "OvQueryCondText";
    static constexpr const char* kValueTag = "text";
    static constexpr const char* kValueMember = "m_text";
    // After a reset the text is empty, so the condition then matches an empty value and nothing
    // else.
    static std::string no_value() { return std::string(); }

    explicit OvQueryCondText(const std::string& objectText = std::string(),
                             const std::string& field = std::string(),
                             const std::string& text = std::string(),
                             const std::string& qualifierText = std::string());

    bool match(const std::string& value, OvDatabase* database) const override;

    const std::string& get_text() const { return value(); }
};

} // namespace Orvalin

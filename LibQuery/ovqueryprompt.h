#pragma once

#include "ovstored.h"

#include <iosfwd>
#include <string>
#include <tuple>

namespace Orvalin {

// A named blank of a query text: the marker "$<" title ">" stands for its value, first the
// default of its Prompt section, later what a caller supplies.
class OvQueryPrompt : public OvStored<OvQueryPrompt, OvObject>
{
public:
    static constexpr const char* kName = "OvQueryPrompt";

    explicit OvQueryPrompt(const std::string& title = std::string(),
                           const std::string& value = std::string());

    // Equal: base part, title, value and the supplied flag.
    auto stored_members() const { return std::tie(m_title, m_value, m_supplied); }

    std::ostream& dump(std::ostream& out, int indent) const override;
    // The title and the value; the supplied flag is run-time state and not stored.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    void reset(bool resetBase);

    const std::string& get_title() const { return m_title; }
    const std::string& get_value() const { return m_value; }
    // Replaces the default; the supplied flag stays as it is.
    void set_value(const std::string& value);
    // A caller's value: sets the supplied flag.
    void supply_value(const std::string& value);
    // Answers the supplied flag and clears it.
    bool take_supplied();

private:
    std::string m_title;
    std::string m_value;
    bool m_supplied;
};

} // namespace Orvalin

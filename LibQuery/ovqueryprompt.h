#pragma once

#include "ovobject.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

// A named blank of a query text: the marker "$<" title ">" stands for its value, first the
// default of its Prompt section, later what a caller supplies.
class OvQueryPrompt : public OvObject
{
public:
    explicit OvQueryPrompt(const std::string& title = std::string(),
                           const std::string& value = std::string());
    OvQueryPrompt(const OvQueryPrompt& other);
    OvQueryPrompt& operator=(const OvQueryPrompt& other);
    ~OvQueryPrompt() override;

    bool operator==(const OvQueryPrompt& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    // The title and the value; the supplied flag is run-time state and not stored.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    void register_class() override;

    void reset(bool resetBase);

    static int create(OvObject** out, const OvObject* from);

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

std::ostream& operator<<(std::ostream& out, const OvQueryPrompt& prompt);

} // namespace Orvalin

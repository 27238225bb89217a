#pragma once

#include "ovstored.h"
#include "ovvarspec.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

class OvDBScriptCache;

// A stored object's value for a variable: the declaration part (shared with the declaration in
// the object's specification once the object is bound to it), the value text, whether the text
// holds the current value (cached, run-time state only) and whether it counts as filled in,
// and the memo of the script expressions embedded in the value.
//
// Changes made through a variable (assignment, reading a block, clearing, its setters) never
// reach a declaration record it shares: it takes a private copy first.
class OvVariable : public OvStored<OvVariable, OvVarSpec>
{
public:
    static constexpr const char* kName = "OvVariable";

    // A record of its own with that tag and no flags; the new variable is cached.
    OvVariable(const std::string& tag = std::string(), const std::string& value = std::string(),
               bool initialised = false);
    // Equal to other but not cached.
    OvVariable(const OvVariable& other);
    // Keeps this variable's cached flag.
    OvVariable& operator=(const OvVariable& other);
    ~OvVariable() override;

    // Declaration part, value, filled-in flag and script cache; the cached flag does not count.
    bool operator==(const OvVariable& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    // With all the declaration part (and the base's unconsumed entries) is emptied too.
    void clear(bool all);

    void set_value(const std::string& value, bool initialised);
    const std::string& get_value() const;
    bool is_initialised() const;
    bool is_cached() const;
    OvDBScriptCache* get_script_cache();
    const OvDBScriptCache* get_script_cache() const;

    // A derived variable, or one not filled in, takes the definition text (cached, not filled
    // in); a filled-in value that is not derived stays.
    void apply_spec_value();
    // Committing an edit fills in a prompt variable that is not derived; answers whether it did.
    bool mark_initialised();
    // A derived or system-value variable forgets its value, so the next request computes it.
    void reset_derived();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvalin

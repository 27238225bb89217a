#pragma once

#include <array>
#include <iosfwd>
#include <string>

namespace Orvalin {

// What a database's scripts may ask of the windows through OvGuiCall. The database holds one
// without owning it; nothing in the program installs one, so the call does nothing by default.
class OvDBActionManager
{
public:
    static constexpr int kTextCount = 5; // OvGuiCall passes five texts

    virtual ~OvDBActionManager() = default;

    // The script engine's caller text and the five texts of the call.
    virtual int action(const std::string& caller,
                       const std::array<std::string, kTextCount>& texts) = 0;
    virtual std::ostream& dump(std::ostream& out, int indent) const = 0;
};

} // namespace Orvalin

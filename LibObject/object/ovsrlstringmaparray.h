#pragma once

#include "ovobject.h"
#include "ovsrl.h"

#include <string>

namespace Orvalin {

// The binding of a keyed list of strings: one "key=value" entry per element, in array order.
class OvSrlStringMapArray : public OvSrl
{
public:
    // With forceUnique a read element replaces the one already under its key.
    OvSrlStringMapArray(OvStringMap& array, bool forceUnique);

    void print(FILE* file, int indent) const override;
    bool is_array() const override;
    int element_count() const override;
    int clear() override;
    int read(std::istream& in) override;
    int write(std::ostream& out, int index) override;

    // Adds one element from its text: the key up to the first "=", the value after it; a text
    // without "=" is a key with an empty value.
    void add_element(const std::string& text);

private:
    OvStringMap* m_array;
    bool m_forceUnique;
};

} // namespace Orvalin

#pragma once

#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Orvalin {

// The binding of one member to the text format: OvObject::serialise_value and
// OvObject::serialise_objects drive it, so that one serialise override serves both directions
// for members of any type. A binding only points at its member; a copy points at the same one.
class OvSrl
{
public:
    OvSrl() = default;
    OvSrl(const OvSrl& other) = default;
    OvSrl& operator=(const OvSrl& other) = default;
    virtual ~OvSrl();

    virtual void print(FILE* file, int indent) const;
    virtual bool is_array() const;
    // The number of elements to write, asked again before each one.
    virtual int element_count() const;
    // Empties the member before a read; a single value keeps its value.
    virtual int clear();
    // Reads one element from the text of one entry and stores or appends it.
    virtual int read(std::istream& in);
    // Writes the text of element index (no line end).
    virtual int write(std::ostream& out, int index);
    // read and write on a text, which a binding may do without making a stream: each makes a
    // stream in the "C" locale unless overridden.
    virtual int read_from_text(std::string_view text);
    virtual int write_to_text(std::string& text, int index);

protected:
    // The older debug print of a binding: its title line, then the base one level deeper.
    static void print_title(FILE* file, int indent, const char* className);
    void print_base(FILE* file, int indent) const;
};

} // namespace Orvalin

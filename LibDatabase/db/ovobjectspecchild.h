#pragma once

#include "ovstored.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

// One child definition of an object specification: the member tag under which such children
// hang from their parent, the specification they must have and the one a new child gets, and
// whether one must exist (mandatory) and whether several may (array). The two specification ids
// are filled in when specifications are resolved; the line is that of the child statement.
class OvObjectSpecChild : public OvStored<OvObjectSpecChild, OvObject>
{
public:
    static constexpr const char* kName = "OvObjectSpecChild";

    static constexpr int kUnresolved = -1; // a spec id before resolution, a line with no text

    OvObjectSpecChild(const std::string& specName = std::string(),
                      const std::string& defaultSpecName = std::string(),
                      const std::string& memberTag = std::string(), bool mandatory = false,
                      bool array = false, int lineNo = kUnresolved);
    OvObjectSpecChild(const OvObjectSpecChild& other);
    // Copies all eight members, ids and line included; the base part's entries are not copied.
    OvObjectSpecChild& operator=(const OvObjectSpecChild& other);
    ~OvObjectSpecChild() override;

    // All eight members: definitions that differ only in their line are different.
    bool operator==(const OvObjectSpecChild& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    // Names, member tag and flags; a definition read back is unresolved and has no line.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    // Ids and line unresolved, texts empty, flags false; the base part is kept.
    void clear(bool unused = false);

    const std::string& get_spec_name() const;
    const std::string& get_default_spec_name() const;
    const std::string& get_member_tag() const;
    int get_spec_id() const;
    void set_spec_id(int id);
    int get_default_spec_id() const;
    void set_default_spec_id(int id);
    bool is_mandatory() const;
    bool is_array() const;
    int get_line_no() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvObjectSpecChild& child);

} // namespace Orvalin

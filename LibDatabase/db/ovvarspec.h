#pragma once

#include "ovstored.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

// The data of one variable declaration: tag, definition text and flags.
struct OvVarSpecData;

// A variable declared in an object specification: its tag (a name, or a name, ':' and an
// associative key), its definition text and the flags that say where its value comes from.
//
// The data lives in a record that several var specs may share: binding an object to its
// specification makes each of its variables share the matching declaration's record, so the
// variables follow every later change of the declaration. A variable never writes into a record
// it shares: before its first change it takes a private copy, so changing one object's variable
// leaves the declaration and every other object's variables alone.
class OvVarSpec : public OvStored<OvVarSpec, OvObject>
{
public:
    static constexpr const char* kName = "OvVarSpec";

    // A true isPrompt clears isDerived, so with both true only the prompt flag stays set.
    OvVarSpec(const std::string& tag = std::string(), const std::string& spec = std::string(),
              bool isDerived = false, bool isPrompt = false, bool isSysValue = false,
              bool isAuto = false);
    // A record of its own, never shared with other's.
    OvVarSpec(const OvVarSpec& other);
    // Copies tag, definition and flags into the record held now (a variable's own copy).
    OvVarSpec& operator=(const OvVarSpec& other);
    ~OvVarSpec() override;

    // Tag, definition and the five flags; sharing does not count.
    bool operator==(const OvVarSpec& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    // With resetBase the unconsumed entries of the base part are dropped too.
    void clear(bool resetBase);

    // Lets its own record go and shares the declaration's. Sharing the record already held (or
    // sharing with itself) changes nothing.
    void share_spec_data(const OvVarSpec& declaration);
    bool shares_spec_data(const OvVarSpec& other) const;

    // A tag holding a '#' or a line break would not survive the stored variable line, so it is
    // refused with a message (OvErrC_InvalidValue) and the tag stays as it was.
    static bool is_storable_tag(const std::string& tag);
    static int check_tag(const std::string& tag);
    int set_tag(const std::string& tag);
    const std::string& get_tag() const;

    void set_spec(const std::string& spec);
    const std::string& get_spec() const;
    // The text alone when the definition is empty, else a line break and the text appended.
    void append_spec(const std::string& text);

    // Derived and prompt exclude each other: setting one true clears the other.
    void set_derived(bool isDerived);
    bool is_derived() const;
    void set_prompt(bool isPrompt);
    bool is_prompt() const;
    void set_auto(bool isAuto);
    bool is_auto() const;
    void set_sys_value(bool isSysValue);
    bool is_sys_value() const;
    void set_private(bool isPrivate);
    bool is_private() const;

    // At the first ':' of tag: the name before it and the associative key after it (later colons
    // stay in the key). Without a ':' answers false and leaves both untouched.
    static bool split_tag(const std::string& tag, std::string& name, std::string& assoc);
    bool split_tag(std::string& name, std::string& assoc) const;
    // The tag is name, ':' and an associative key.
    bool is_assoc_of(const std::string& name) const;
    // False only for a system value that is neither prompt nor derived and has no definition
    // text: the owning object supplies its value, so an inherited declaration may.
    bool has_definition() const;

protected:
    // For variables: every later change first takes a private copy of a shared record.
    void copy_on_write();

private:
    OvVarSpecData& data_for_write();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Writes the object's text block.
std::ostream& operator<<(std::ostream& out, const OvVarSpec& spec);

} // namespace Orvalin

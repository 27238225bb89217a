#pragma once

#include "ovdbstored.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

class OvObjectSpecChild;
class OvVarSpec;

// One object type declared in the specification language: its name, variable declarations,
// child definitions, the names it inherits from, the baseOnly and defunct flags, and the
// definition text that all of these are parsed from. The text is the source: the parsed parts
// are rebuilt from it whenever specifications are resolved. Scripts declared with @Script are
// the scripts of the stored-object part.
//
// A specification is itself a stored object, kept in the database's "OS" container; it is
// never bound to a specification of its own.
class OvObjectSpec : public OvDBStored<OvObjectSpec, OvDBObject>
{
public:
    static constexpr const char* kName = "OvObjectSpec";

    explicit OvObjectSpec(const std::string& name = std::string());
    OvObjectSpec(const OvObjectSpec& other);
    OvObjectSpec& operator=(const OvObjectSpec& other);
    ~OvObjectSpec() override;

    // The stored-object part and every member of its own, file location included.
    bool operator==(const OvObjectSpec& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    // The file location is not stored: read back, a specification has none.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    bool uses_object_specs() const override;

    // With resetBase the stored-object part is reset too.
    void clear(bool resetBase);

    const std::string& get_name() const;
    void set_name(const std::string& name);
    // Setting the text does not parse it.
    const std::string& get_text() const;
    void set_text(const std::string& text);
    bool is_base_only() const;
    void set_base_only(bool baseOnly);
    bool is_defunct() const;
    void set_defunct(bool defunct);
    // Where the text came from; a line is only meaningful with a non-empty file name.
    void set_file_location(const std::string& fileName, int fileLine);
    const std::string& get_file_name() const;
    int get_file_line() const;

    int get_var_spec_count() const;
    OvVarSpec* get_var_spec(int index) const;
    OvVarSpec* find_var_spec(const std::string& tag) const;
    // The declarations whose tags are name, ':' and an associative key, in order.
    int count_assoc_var_specs(const std::string& name) const;
    OvVarSpec* get_assoc_var_spec(const std::string& name, int n) const;
    // Takes ownership; a declaration whose tag is already declared is deleted instead.
    void add_var_spec(OvVarSpec* varSpec);

    int get_child_count() const;
    OvObjectSpecChild* get_child(int index) const;
    OvObjectSpecChild* find_child(const std::string& memberTag) const;
    // Takes ownership; member tags are not checked for duplicates.
    void add_child(OvObjectSpecChild* child);

    int get_inherit_count() const;
    std::string get_inherit(int index) const;
    void add_inherit(const std::string& name);
    // The name is inherited or is the specification of a child definition (default
    // specifications do not count).
    bool refers_to(const std::string& specName) const;

    // Drops everything parsed from the text (declarations, children, inherited names, scripts,
    // flags); name, text and file location stay.
    int clear_definition();
    // Checks the name and adds what the text declares. With line given, it receives -1 after
    // a success and, after a failure, the failing statement's line within the text.
    int parse(int* line);
    // Adds what base declares and this one lacks; this one's own declarations win. Merges base
    // alone, never what base inherits, so a cycle of inheritance cannot make it recurse.
    int merge_inherited(const OvObjectSpec& base);
    // The specification's block of a specification file: rule line, "{" and the name, the
    // text, "}". The text goes out as it is; refusing a text whose lines the block form cannot
    // carry is the business of the file export.
    int write_text(std::ostream& out) const;

private:
    struct Impl;
    OvImplPtr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvObjectSpec& spec);

} // namespace Orvalin

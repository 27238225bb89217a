/*
 * Holds an object specification: its name, text and file position as input, and the variables,
 * children, inherited names and flags as its definition. parse has an OvSpecParser read the text
 * with this object as its target, and merge_inherited adds what a base declares and this
 * specification lacks. Scripts are kept outside Impl, so both clearing and merging treat them in a
 * step of their own. serialise stores the text and the definition side by side, but not the file
 * position.
 */
#include "ovobjectspec.h"
#include "ovdbscript.h"
#include "ovdump.h"
#include "ovobjectspecchild.h"
#include "ovspecparser.h"
#include "ovsrlobjectarray.h"
#include "ovsrlvalue.h"
#include "ovvarspec.h"
#include "textutils.h"

#include <ostream>

namespace Orvalin {

namespace {

const char* const kBasePrefix = "DB"; // the stored-object part's entries

// Registered at start-up, so the specifications of a database file can be read.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvObjectSpec::kName, &OvObjectSpec::create);

} // namespace

struct OvObjectSpec::Impl {
    std::string m_name;
    // The arrays are created managed and own what is added to them: callers hand over heap objects
    // and do not delete them afterwards.
    OvPtrArray<OvVarSpec> m_varSpec{true};
    OvPtrArray<OvObjectSpecChild> m_child{true};
    OvPtrArray<std::string> m_inherit{true};
    bool m_baseOnly = false;
    bool m_defunct = false;
    std::string m_text;
    std::string m_fileName;
    int m_fileLine = 0;

    // Keeps the name, the text and the file position, which are what parse works from, so the same
    // text can be parsed again afterwards.
    void clear_definition()
    {
        m_varSpec.clear();
        m_child.clear();
        m_inherit.clear();
        m_baseOnly = false;
        m_defunct = false;
    }

    bool inherits(const std::string& name) const
    {
        for (int i = 0; i < m_inherit.length(); ++i)
            if (*m_inherit[i] == name)
                return true;
        return false;
    }
};

OvObjectSpec::OvObjectSpec(const std::string& name)
{
    // The base part has just been constructed and is left alone. The name is set after this call
    // because clear empties it.
    clear(false);
    m_impl->m_name = name;
}

// The managed arrays copy their elements.
OvObjectSpec::OvObjectSpec(const OvObjectSpec& other) = default;

// Onto itself a specification stays as it is, not even stamped.
OvObjectSpec& OvObjectSpec::operator=(const OvObjectSpec& other)
{
    if (this != &other) {
        OvDBStored::operator=(other);
        m_impl = other.m_impl;
    }
    return *this;
}

OvObjectSpec::~OvObjectSpec() = default;

bool OvObjectSpec::operator==(const OvObjectSpec& other) const
{
    const Impl& a = *m_impl;
    const Impl& b = *other.m_impl;
    // The file position counts too. Since serialise does not store it, a specification parsed from
    // a file differs from its copy read back from a database, even when the definitions match.
    return OvDBObject::operator==(other) && a.m_name == b.m_name &&
           ov_same_items(a.m_varSpec, b.m_varSpec) && ov_same_items(a.m_child, b.m_child) &&
           ov_same_items(a.m_inherit, b.m_inherit) && a.m_baseOnly == b.m_baseOnly &&
           a.m_defunct == b.m_defunct && a.m_text == b.m_text && a.m_fileName == b.m_fileName &&
           a.m_fileLine == b.m_fileLine;
}

std::ostream& OvObjectSpec::dump(std::ostream& out, int indent) const
{
    const Impl& d = *m_impl;
    OvDump dump(kName, out, indent);
    dump.entry("impl->m_name", d.m_name);
    for (int i = 0; i < d.m_varSpec.length(); ++i)
        d.m_varSpec[i]->dump(dump.section("impl->m_varSpec", i), indent + 1);
    for (int i = 0; i < d.m_child.length(); ++i)
        d.m_child[i]->dump(dump.section("impl->m_child", i), indent + 1);
    for (int i = 0; i < d.m_inherit.length(); ++i)
        dump.entry("impl->m_inherit", *d.m_inherit[i], i);
    dump.entry("impl->m_baseOnly", ov_bool_to_text(d.m_baseOnly));
    dump.entry("impl->m_defunct", ov_bool_to_text(d.m_defunct));
    dump.entry("impl->m_text", d.m_text);
    dump.entry("impl->m_fileName", d.m_fileName);
    dump.entry("impl->m_fileLine", std::to_string(d.m_fileLine));
    return dump_base(dump, indent);
}

std::ostream& operator<<(std::ostream& out, const OvObjectSpec& spec)
{
    return spec.dump(out, 0);
}

// Each entry goes through one call for both directions, so reading and writing keep the same tags
// in the same order. The first failure ends the work, and on a read the members handled before it
// already have their new values.
int OvObjectSpec::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    Impl& d = *m_impl;
    int rc = serialise_string(in, out, prefix, "name", d.m_name);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlObjectArray<OvVarSpec> varSpecs(d.m_varSpec);
    rc = serialise_objects(in, out, prefix, "varSpec", varSpecs);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlObjectArray<OvObjectSpecChild> children(d.m_child);
    rc = serialise_objects(in, out, prefix, "child", children);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlValue<bool> baseOnly(d.m_baseOnly);
    rc = serialise_value(in, out, prefix, "baseOnly", baseOnly);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlValue<bool> defunct(d.m_defunct);
    rc = serialise_value(in, out, prefix, "defunct", defunct);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string_array(in, out, prefix, "inherit", d.m_inherit);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string(in, out, prefix, "text", d.m_text);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    // The base part is stored under its own fixed prefix, whatever prefix the caller passed for
    // the entries above.
    rc = OvDBObject::serialise(in, out, kBasePrefix);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    if (in) {
        // A specification read from a database file has no file of its own.
        d.m_fileName.clear();
        d.m_fileLine = 0;
    }
    return OvErrC_ok;
}

bool OvObjectSpec::uses_object_specs() const
{
    return false;
}

// Goes further than clear_definition by also dropping the name, the text and the file position.
// The stored-object part is reset only on request.
void OvObjectSpec::clear(bool resetBase)
{
    if (resetBase)
        OvDBObject::reset();
    Impl& d = *m_impl;
    d.m_name.clear();
    d.clear_definition();
    d.m_text.clear();
    d.m_fileName.clear();
    d.m_fileLine = 0;
    register_class();
}

const std::string& OvObjectSpec::get_name() const
{
    return m_impl->m_name;
}

void OvObjectSpec::set_name(const std::string& name)
{
    m_impl->m_name = name;
}

const std::string& OvObjectSpec::get_text() const
{
    return m_impl->m_text;
}

void OvObjectSpec::set_text(const std::string& text)
{
    m_impl->m_text = text;
}

bool OvObjectSpec::is_base_only() const
{
    return m_impl->m_baseOnly;
}

void OvObjectSpec::set_base_only(bool baseOnly)
{
    m_impl->m_baseOnly = baseOnly;
}

bool OvObjectSpec::is_defunct() const
{
    return m_impl->m_defunct;
}

void OvObjectSpec::set_defunct(bool defunct)
{
    m_impl->m_defunct = defunct;
}

void OvObjectSpec::set_file_location(const std::string& fileName, int fileLine)
{
    m_impl->m_fileName = fileName;
    m_impl->m_fileLine = fileLine;
}

const std::string& OvObjectSpec::get_file_name() const
{
    return m_impl->m_fileName;
}

int OvObjectSpec::get_file_line() const
{
    return m_impl->m_fileLine;
}

int OvObjectSpec::get_var_spec_count() const
{
    return m_impl->m_varSpec.length();
}

// The result still belongs to the array. It must not be kept across clear_definition, which
// empties the array.
OvVarSpec* OvObjectSpec::get_var_spec(int index) const
{
    return ov_item_or_null(m_impl->m_varSpec, index);
}

// Returns the first match. Tags stay unique as long as variables come in through add_var_spec or
// merge_inherited, since both search here before adding.
OvVarSpec* OvObjectSpec::find_var_spec(const std::string& tag) const
{
    const OvPtrArray<OvVarSpec>& varSpecs = m_impl->m_varSpec;
    for (int i = 0; i < varSpecs.length(); ++i)
        if (varSpecs[i]->get_tag() == tag)
            return varSpecs[i];
    return nullptr;
}

int OvObjectSpec::count_assoc_var_specs(const std::string& name) const
{
    const OvPtrArray<OvVarSpec>& varSpecs = m_impl->m_varSpec;
    int n = 0;
    for (int i = 0; i < varSpecs.length(); ++i)
        if (varSpecs[i]->is_assoc_of(name))
            ++n;
    return n;
}

OvVarSpec* OvObjectSpec::get_assoc_var_spec(const std::string& name, int n) const
{
    const OvPtrArray<OvVarSpec>& varSpecs = m_impl->m_varSpec;
    // The order of the two tests matters: n is counted down only on a match. If the variables at
    // 1, 4 and 6 match, n = 1 passes over 1 and returns the one at 4. A negative n, or one not
    // below count_assoc_var_specs, ends in null.
    for (int i = 0; i < varSpecs.length(); ++i)
        if (varSpecs[i]->is_assoc_of(name) && n-- == 0)
            return varSpecs[i];
    return nullptr;
}

// Takes ownership in either case. The first declaration of a tag wins and a later one is deleted
// here, so the caller must not use the pointer after the call.
void OvObjectSpec::add_var_spec(OvVarSpec* varSpec)
{
    if (find_var_spec(varSpec->get_tag())) {
        delete varSpec;
        return;
    }
    m_impl->m_varSpec.add(varSpec);
}

int OvObjectSpec::get_child_count() const
{
    return m_impl->m_child.length();
}

OvObjectSpecChild* OvObjectSpec::get_child(int index) const
{
    return ov_item_or_null(m_impl->m_child, index);
}

OvObjectSpecChild* OvObjectSpec::find_child(const std::string& memberTag) const
{
    const OvPtrArray<OvObjectSpecChild>& children = m_impl->m_child;
    for (int i = 0; i < children.length(); ++i)
        if (children[i]->get_member_tag() == memberTag)
            return children[i];
    return nullptr;
}

// Takes ownership and, unlike add_var_spec, does not compare tags. With two children of one member
// tag, find_child answers the one added first.
void OvObjectSpec::add_child(OvObjectSpecChild* child)
{
    m_impl->m_child.add(child);
}

int OvObjectSpec::get_inherit_count() const
{
    return m_impl->m_inherit.length();
}

std::string OvObjectSpec::get_inherit(int index) const
{
    // A null item becomes an empty string, so callers can use the result without a check.
    const std::string* name = ov_item_or_null(m_impl->m_inherit, index);
    return name ? *name : std::string();
}

// Stores a copy of the name without looking for a duplicate; merge_inherited makes that test
// before it calls.
void OvObjectSpec::add_inherit(const std::string& name)
{
    m_impl->m_inherit.add(new std::string(name));
}

// Compares only the names held here and does not follow them to other specifications. Indirect
// bases are found once they are merged: if A inherits B and B inherits C, A refers to C after
// A.merge_inherited(B).
bool OvObjectSpec::refers_to(const std::string& specName) const
{
    if (m_impl->inherits(specName))
        return true;
    const OvPtrArray<OvObjectSpecChild>& children = m_impl->m_child;
    for (int i = 0; i < children.length(); ++i)
        if (children[i]->get_spec_name() == specName)
            return true;
    return false;
}

int OvObjectSpec::clear_definition()
{
    m_impl->clear_definition();
    // Scripts are not part of Impl. Without this call they would outlive the definition that
    // declared them.
    clear_scripts();
    return OvErrC_ok;
}

// Fills this object from its text and clears nothing here beforehand. The optional line receives
// the statement line the parser reports, or -1 when the name is refused before the parser runs.
int OvObjectSpec::parse(int* line)
{
    if (line)
        *line = -1;
    const std::string& name = m_impl->m_name;
    // The name is held apart from the text, as write_text shows, so it is checked here before the
    // text is read.
    if (!OvDBParser::is_valid_name(name))
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                              "The \"%s\" spec name is invalid - It should only contain "
                              "letters, numbers or the \"_\" character",
                              name.c_str());
    OvSpecParser parser;
    parser.tokenise(m_impl->m_text);
    int statementLine = -1;
    const int rc = parser.parse(statementLine, m_impl->m_fileName, m_impl->m_fileLine, *this);
    // Handed over before the error test, so the caller learns the line when the parse fails as
    // well.
    if (line)
        *line = statementLine;
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// What this specification defines itself wins over the base. Missing parts are added as copies, so
// the base stays unchanged and need not outlive the merge. With several bases the order of the
// calls counts: the first one to define a tag supplies it, and later ones find it taken.
int OvObjectSpec::merge_inherited(const OvObjectSpec& base)
{
    if (&base == this)
        return OvErrC_ok; // everything it declares is found already
    const Impl& b = *base.m_impl;
    for (int i = 0; i < b.m_varSpec.length(); ++i) {
        const OvVarSpec& inherited = *b.m_varSpec[i];
        // An unknown tag is appended, and a full definition of this specification is left alone. A
        // placeholder is overwritten in place, so the variable keeps its position in the list.
        OvVarSpec* own = find_var_spec(inherited.get_tag());
        if (!own)
            m_impl->m_varSpec.add(new OvVarSpec(inherited));
        else if (!own->has_definition())
            *own = inherited; // a placeholder only names the variable
    }
    for (int i = 0; i < b.m_child.length(); ++i) {
        const OvObjectSpecChild& inherited = *b.m_child[i];
        // Only the member tag is compared. An own child with the same tag therefore keeps the
        // inherited one out even if it names another specification.
        if (!find_child(inherited.get_member_tag()))
            add_child(new OvObjectSpecChild(inherited));
    }
    for (int i = 0; i < base.get_script_count(); ++i) {
        const OvDBScript& inherited = *base.get_script(i);
        bool found = false;
        // Scripts are matched by name alone, and the count is read anew on each turn, so a script
        // added earlier in this merge is found too.
        for (int j = 0; j < get_script_count() && !found; ++j)
            found = get_script(j)->get_name() == inherited.get_name();
        if (!found) {
            // The one step of the merge whose error is passed on. Variables and children merged
            // before it stay in place.
            const int rc = add_script(new OvDBScript(inherited));
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        }
    }
    // Takes over the names the base lists, not the name of the base itself.
    for (int i = 0; i < b.m_inherit.length(); ++i)
        if (!m_impl->inherits(*b.m_inherit[i]))
            add_inherit(*b.m_inherit[i]);
    return OvErrC_ok;
}

int OvObjectSpec::write_text(std::ostream& out) const
{
    const std::string& text = m_impl->m_text;
    out << OvDBParser::rule_line << '\n';
    out << OvSpecParser::block_open << m_impl->m_name << '\n';
    out << text;
    // The closing mark needs a line of its own, so a missing line end is supplied: texts "a" and
    // "a\n" produce the same output. The empty test comes first because back() must not be called
    // on an empty string.
    if (text.empty() || text.back() != '\n')
        out << '\n';
    out << OvSpecParser::block_close << '\n';
    out.flush();
    return OvErrC_ok;
}

} // namespace Orvalin

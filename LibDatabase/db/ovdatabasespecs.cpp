// The operations of OvDatabase on its object specifications: resolving them through inheritance,
// binding every stored object to its specification, the generated "Default" and "TopLevel",
// and the specification files that carry specifications and queries.

#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdatabase_p.h"
#include "ovdurablewrite.h"
#include "overrdetails.h"
#include "ovobjectspecchild.h"
#include "ovspecparser.h"
#include "textutils.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Orvalin {

namespace {

// Deeper than any type hierarchy a schema uses; the limit keeps a damaged file from
// exhausting the stack through the recursive resolution.
constexpr size_t kMaxInheritDepth = 32;

const char* const kDefaultSpecText = "# Default objects can also have default objects as children\n"
                                     "$[Object] = ${Default}[];\n";
const char* const kTopLevelSpecText = "# Allow Default objects at the top level of the database\n"
                                      "$[Object] = ${Default}[];\n";
const char* const kDeleteSpecText = "Delete objectspec";
const char* const kCommentMark = "#";
const char* const kCycleSeparator = " -> ";

bool begins_with(const std::string& text, const std::string& mark)
{
    return text.compare(0, mark.size(), mark) == 0;
}

// Tabs become blanks, and blanks, tabs and line breaks go at both ends.
std::string trimmed(const std::string& line)
{
    std::string text = line;
    ov_clean_whitespace(text, true, true, true, true);
    return text;
}

// Sets a flag for the time of a scope and gives it its old value back.
class FlagScope
{
public:
    explicit FlagScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    ~FlagScope() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};

// Resolves specifications for one caller. It keeps the chain of specifications being resolved,
// so that a cycle of inheritance is reported instead of recursing without end, and the ones
// it has already resolved, so that a base shared by many specifications is parsed once per
// pass and a long chain costs no more than its length. Resolution is rebuilt from the texts
// alone, so a second resolution in the same pass would give the same result.
class SpecResolver
{
public:
    explicit SpecResolver(OvDatabase& database) : m_database(database) {}

    // With a failingLine the specification is resolved even when this pass has resolved it.
    // depth receives the number of levels of inheritance, the specification's own included.
    int resolve(OvObjectSpec* spec, int* failingLine, size_t* depth = nullptr)
    {
        size_t levels = 0;
        const auto resolved = m_resolved.find(spec);
        if (!failingLine && resolved != m_resolved.end()) {
            levels = resolved->second;
        } else {
            if (m_chain.size() >= kMaxInheritDepth)
                return too_deep();
            m_chain.push_back(spec);
            const int rc = resolve_on_chain(spec, failingLine, levels);
            m_chain.pop_back();
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            m_resolved[spec] = levels;
        }
        if (depth)
            *depth = levels;
        return OvErrC_ok;
    }

private:
    int resolve_on_chain(OvObjectSpec* spec, int* failingLine, size_t& depth)
    {
        if (ov_err_is_error(spec->clear_definition()))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(m_database.object_spec_changed(spec)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(spec->parse(failingLine)))
            return ov_err_pass(OV_HERE, nullptr);
        size_t deepestBase = 0;
        // A merge appends the base's own inherited names, so the count is read at every step
        // and the bases of the bases are resolved and merged in turn.
        for (int i = 0; i < spec->get_inherit_count(); ++i) {
            const std::string name = spec->get_inherit(i);
            OvObjectSpec* base = m_database.find_object_spec(name);
            if (!base)
                return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                      "Spec Inheritance Error: %s Could not find inherited spec "
                                      "name %s.",
                                      spec->get_name().c_str(), name.c_str());
            const auto onChain = std::find(m_chain.begin(), m_chain.end(), base);
            if (onChain != m_chain.end())
                return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                      "Spec Inheritance Error: %s The inherited spec names form "
                                      "a cycle: %s.",
                                      m_chain.front()->get_name().c_str(),
                                      cycle_text(onChain).c_str());
            size_t baseDepth = 0;
            if (ov_err_is_error(resolve(base, nullptr, &baseDepth)))
                return ov_err_pass(OV_HERE, nullptr);
            deepestBase = std::max(deepestBase, baseDepth);
            if (ov_err_is_error(spec->merge_inherited(*base)))
                return ov_err_pass(OV_HERE, nullptr);
        }
        // A base resolved earlier in the pass was not followed again: its depth counts.
        if (deepestBase >= kMaxInheritDepth)
            return too_deep();
        depth = deepestBase + 1;
        return resolve_children(spec, failingLine);
    }

    int too_deep() const
    {
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                              "Spec Inheritance Error: %s Inherited specs are nested more than "
                              "%zu deep.",
                              m_chain.front()->get_name().c_str(), kMaxInheritDepth);
    }

    int resolve_children(OvObjectSpec* spec, int* failingLine)
    {
        for (int i = 0; i < spec->get_child_count(); ++i) {
            OvObjectSpecChild* child = spec->get_child(i);
            const OvObjectSpec* childSpec = m_database.find_object_spec(child->get_spec_name());
            if (!childSpec) {
                child->set_spec_id(OvObjectSpecChild::kUnresolved);
                if (failingLine)
                    *failingLine = child->get_line_no();
                return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                      "Child Spec Error: %s:%d Could not find child spec name %s.",
                                      spec->get_name().c_str(), child->get_line_no(),
                                      child->get_spec_name().c_str());
            }
            child->set_spec_id(childSpec->get_id());
            const std::string& defaultName = child->get_default_spec_name();
            if (defaultName.empty()) {
                child->set_default_spec_id(childSpec->get_id());
                continue;
            }
            const OvObjectSpec* defaultSpec = m_database.find_object_spec(defaultName);
            if (!defaultSpec) {
                if (failingLine)
                    *failingLine = child->get_line_no();
                return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                      "Child Default Spec Error: %s:%d Could not find child spec "
                                      "name %s.",
                                      spec->get_name().c_str(), child->get_line_no(),
                                      defaultName.c_str());
            }
            child->set_default_spec_id(defaultSpec->get_id());
        }
        return OvErrC_ok;
    }

    // "B -> C -> B" for a chain that meets B again.
    std::string cycle_text(std::vector<const OvObjectSpec*>::const_iterator from) const
    {
        std::string text;
        for (auto it = from; it != m_chain.end(); ++it)
            text += (*it)->get_name() + kCycleSeparator;
        return text + (*from)->get_name();
    }

    OvDatabase& m_database;
    std::vector<const OvObjectSpec*> m_chain;                   // outermost first
    std::unordered_map<const OvObjectSpec*, size_t> m_resolved; // with its depth
};

// Reads the lines of one specification file into a database. Blocks do not nest: a line opens
// a block, closes it, or is content of the open one.
class SpecFileReader
{
public:
    SpecFileReader(OvDatabase& database, const std::string& fileName)
        : m_database(database), m_fileName(fileName)
    {
    }

    // line is the raw line without its carriage returns and line feed.
    int read_line(const std::string& line, int lineNo)
    {
        const std::string text = trimmed(line);
        if (m_block == Block::None)
            return read_outside(text, lineNo);
        if (begins_with(text, OvSpecParser::block_close) ||
            begins_with(text, OvQueryParser::block_close)) {
            const bool spec = begins_with(text, OvSpecParser::block_close);
            if (m_block != (spec ? Block::Spec : Block::Query))
                return ov_err_message(
                    OvErrC_StringNull, OV_HERE, "(%s:%d): error: Extra \"%s\" tag.",
                    m_fileName.c_str(), lineNo,
                    (spec ? OvSpecParser::block_close : OvQueryParser::block_close).c_str());
            m_block = Block::None;
            if (ov_err_is_error(spec ? store_spec() : store_query()))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
        m_text += line + '\n';
        return OvErrC_ok;
    }

    int finish(int lastLine)
    {
        if (m_block == Block::Spec)
            return ov_err_message(OvErrC_StringNull, OV_HERE,
                                  "(%s:%d): error: Unterminated spec \"%s\"", m_fileName.c_str(),
                                  lastLine, m_name.c_str());
        if (m_block == Block::Query)
            return ov_err_message(OvErrC_StringNull, OV_HERE,
                                  "(%s:%d): error: Unterminated query \"%s\"", m_fileName.c_str(),
                                  lastLine, m_name.c_str());
        return OvErrC_ok;
    }

    // A specification or query was added or took a new text.
    bool changed() const { return m_changed; }

private:
    enum class Block { None, Spec, Query };

    int read_outside(const std::string& text, int lineNo)
    {
        if (text.empty() || begins_with(text, kCommentMark))
            return OvErrC_ok;
        const bool spec = begins_with(text, OvSpecParser::block_open);
        if (!spec && !begins_with(text, OvQueryParser::block_open))
            return ov_err_message(OvErrC_StringNull, OV_HERE,
                                  "(%s:%d): error: Unknown line \"%s\" outside spec definition.",
                                  m_fileName.c_str(), lineNo, text.c_str());
        const std::string& mark = spec ? OvSpecParser::block_open : OvQueryParser::block_open;
        m_name = trimmed(text.substr(mark.size()));
        if (m_name.empty())
            return spec ? ov_err_message(OvErrC_StringNull, OV_HERE,
                                         "(%s:%d): error: Empty spec name.", m_fileName.c_str(),
                                         lineNo)
                        : ov_err_message(OvErrC_StringNull, OV_HERE,
                                         "(%s:%d): error: Empty query name.", m_fileName.c_str(),
                                         lineNo);
        m_block = spec ? Block::Spec : Block::Query;
        m_text.clear();
        m_startLine = lineNo;
        return OvErrC_ok;
    }

    // A new one is added with its text, so that the step committed at the end holds it whole;
    // the reader commits once for the whole file.
    int store_spec()
    {
        OvObjectSpec* spec = m_database.find_object_spec(m_name);
        if (!spec) {
            auto* added = new OvObjectSpec(m_name);
            added->set_text(m_text);
            added->set_file_location(m_fileName, m_startLine);
            m_changed = true;
            if (ov_err_is_error(add_uncommitted(added, OvDB_ObjectSpecTag)))
                return ov_err_pass(OV_HERE, nullptr);
            if (ov_err_is_error(m_database.object_spec_changed(added)))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
        if (spec->get_text() != m_text) {
            spec->set_text(m_text);
            spec->mark_updated();
            m_changed = true;
        }
        spec->set_file_location(m_fileName, m_startLine);
        return OvErrC_ok;
    }

    int store_query()
    {
        OvQuery* query = m_database.find_query(m_name);
        if (!query) {
            OvQuery* added = m_database.create_query();
            added->set_name(m_name);
            added->set_text(m_text);
            added->set_file_location(m_fileName, m_startLine);
            m_changed = true;
            if (ov_err_is_error(add_uncommitted(added, OvDB_QueryTag)))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
        if (query->get_text() != m_text) {
            query->set_text(m_text);
            query->mark_updated();
            m_changed = true;
        }
        query->set_file_location(m_fileName, m_startLine);
        return OvErrC_ok;
    }

    // Under the database object, as its own add operations place specifications and queries.
    int add_uncommitted(OvDBObject* object, const char* containerTag)
    {
        if (ov_err_is_error(m_database.add_object(object, &m_database, containerTag, std::string(),
                                                  OvDBObject::kNoId, std::string())))
            return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }

    OvDatabase& m_database;
    const std::string& m_fileName;
    Block m_block = Block::None;
    std::string m_name;
    std::string m_text;
    int m_startLine = 0;
    bool m_changed = false;
};

// Whether a block written from the name and text reads back the same: the name must stand
// alone on the opening line, and no content line may look like the end of a block.
int check_exportable(const char* kind, const std::string& name, const std::string& text)
{
    if (name.empty() || trimmed(name) != name || name.find_first_of("\r\n") != std::string::npos)
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                              "Cannot export the %s \"%s\": its name cannot stand on the line "
                              "that opens its block.",
                              kind, name.c_str());
    std::istringstream lines(text);
    std::string line;
    for (int lineNo = 1; std::getline(lines, line); ++lineNo) {
        const std::string content = trimmed(line);
        if (begins_with(content, OvSpecParser::block_close) ||
            begins_with(content, OvQueryParser::block_close))
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                  "Cannot export the %s \"%s\": its line %d \"%s\" would end "
                                  "its block.",
                                  kind, name.c_str(), lineNo, content.c_str());
    }
    return OvErrC_ok;
}

} // namespace

// --- Resolution ----------------------------------------------------------------------------

int OvDatabase::resolve_spec(OvObjectSpec* spec, int* failingLine)
{
    try {
        SpecResolver resolver(*this);
        if (ov_err_is_error(resolver.resolve(spec, failingLine)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDatabase::resolve_specs(bool seriousOnly)
{
    try {
        SpecResolver resolver(*this);
        for (int i = 0; i < get_object_spec_count(); ++i) {
            const int rc = resolver.resolve(get_object_spec_at(i), nullptr);
            // A lesser failure stays recorded with the error service and the walk goes on.
            if (seriousOnly ? ov_err_is_serious(rc) : ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        }
        m_impl->m_isResolved = true;
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// --- Application ---------------------------------------------------------------------------

int OvDatabase::apply_spec(OvDBObject* object, int specId)
{
    try {
        if (!object->uses_object_specs())
            return OvErrC_ok;
        OvObjectSpec* spec = get_object_spec(specId);
        if (!spec && object->get_spec_id() >= 0)
            spec = get_object_spec(object->get_spec_id());
        if (!spec && get_object_spec_count() > 0) {
            spec = find_object_spec(OvDB_DefaultSpec);
            // The object's own specification is gone (deleted, or a damaged file): it falls
            // back to "Default" instead of making the file unopenable.
            if (spec && object->get_spec_id() >= 0)
                report_missing_spec(object);
        }
        if (!spec)
            return ov_err_error(OvErrC_Error, OV_HERE, "Could not find the object spec for ID %d",
                                object->get_id());
        if (ov_err_is_error(object->apply_object_spec(spec)))
            return ov_err_pass(OV_HERE, nullptr);
        for (int i = 0; i < spec->get_child_count(); ++i) {
            const OvObjectSpecChild* child = spec->get_child(i);
            if (child->get_member_tag().empty())
                continue;
            const OvDBObject* first = first_member_to_bind(*object, *child);
            if (!first)
                continue;
            OvPtrArray<OvDBObject> members(false);
            object->find_members(child->get_member_tag(), members);
            for (int m = std::max(0, members.find(first)); m < members.length(); ++m)
                if (!is_spec_based_on(child->get_spec_id(), members[m]->get_spec_id()) &&
                    ov_err_is_error(apply_spec(members[m], child->get_spec_id())))
                    return ov_err_pass(OV_HERE, nullptr);
        }
        if (!object->creates_member_children() || !object->is_expandable())
            return OvErrC_ok;
        for (int i = 0; i < spec->get_child_count(); ++i) {
            const OvObjectSpecChild* child = spec->get_child(i);
            const std::string& tag = child->get_member_tag();
            if (tag.empty() || child->get_spec_id() < 0 || !child->is_mandatory())
                continue;
            OvDBObject* member = object->find_member(tag);
            int rc = OvErrC_ok;
            if (!member) {
                OvDBObject* created = nullptr;
                rc = spare_hook(object, tag, child->get_default_spec_id(), &created);
            } else if (!is_spec_based_on(child->get_spec_id(), member->get_spec_id())) {
                rc = apply_spec(member, child->get_spec_id());
            }
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Looking changes nothing, so until a member is bound the members need not be listed: the
// database object of a large file would otherwise list every record under it for nothing, as
// nearly all of them already have a specification based on the child's.
const OvDBObject* OvDatabase::first_member_to_bind(const OvDBObject& object,
                                                   const OvObjectSpecChild& child) const
{
    // Neighbours mostly share their specification, and nothing changes while this looks.
    struct Look {
        const OvDatabase& m_database;
        int m_childSpecId;
        int m_lastSpecId;
        bool m_lastBased;
        bool m_answered;
    } look{*this, child.get_spec_id(), OvDBObject::kNoId, false, false};
    // One reference is all the test holds, so making it allocates nothing.
    return object.find_member_if(child.get_member_tag(), [&look](const OvDBObject& member) {
        const int specId = member.get_spec_id();
        if (!look.m_answered || specId != look.m_lastSpecId) {
            look.m_lastBased = look.m_database.is_spec_based_on(look.m_childSpecId, specId);
            look.m_lastSpecId = specId;
            look.m_answered = true;
        }
        return !look.m_lastBased;
    });
}

// A message for the user, not a failure of the application: the object is usable.
void OvDatabase::report_missing_spec(const OvDBObject* object)
{
    Impl::MissingSpecs& missing = m_impl->m_missingSpecs;
    if (!missing.m_collecting) {
        ov_err_message(OvErrC_ObjectIdNotFound, OV_HERE,
                       "Object %d has lost its object spec (ID %d) and is bound to \"%s\".",
                       object->get_id(), object->get_spec_id(), OvDB_DefaultSpec);
        return;
    }
    if (missing.m_count++ == 0) {
        missing.m_objectId = object->get_id();
        missing.m_specId = object->get_spec_id();
    }
}

void OvDatabase::report_collected_missing_specs()
{
    Impl::MissingSpecs& missing = m_impl->m_missingSpecs;
    missing.m_collecting = false;
    if (missing.m_count == 1)
        ov_err_message(OvErrC_ObjectIdNotFound, OV_HERE,
                       "Object %d has lost its object spec (ID %d) and is bound to \"%s\".",
                       missing.m_objectId, missing.m_specId, OvDB_DefaultSpec);
    else if (missing.m_count > 1)
        ov_err_message(OvErrC_ObjectIdNotFound, OV_HERE,
                       "Object %d has lost its object spec (ID %d) and is bound to \"%s\", as are "
                       "%d other objects whose spec is gone.",
                       missing.m_objectId, missing.m_specId, OvDB_DefaultSpec, missing.m_count - 1);
    missing = Impl::MissingSpecs();
}

int OvDatabase::create_default_specs()
{
    try {
        const auto generate = [this](const char* name, const char* text, OvObjectSpec** out) {
            auto* spec = new OvObjectSpec(name);
            spec->set_text(text);
            if (ov_err_is_error(add_object_spec(spec)))
                return ov_err_pass(OV_HERE, nullptr);
            *out = spec;
            if (ov_err_is_error(resolve_spec(spec)))
                return ov_err_pass(OV_HERE, nullptr);
            return int(OvErrC_ok);
        };
        OvObjectSpec* spec = nullptr;
        if (!find_object_spec(OvDB_DefaultSpec) &&
            ov_err_is_error(generate(OvDB_DefaultSpec, kDefaultSpecText, &spec)))
            return ov_err_pass(OV_HERE, nullptr);
        if (!find_object_spec(OvDB_TopLevelSpec)) {
            if (ov_err_is_error(generate(OvDB_TopLevelSpec, kTopLevelSpecText, &spec)))
                return ov_err_pass(OV_HERE, nullptr);
            if (ov_err_is_error(apply_object_spec(spec)))
                return ov_err_pass(OV_HERE, nullptr);
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDatabase::apply_specs()
{
    Impl& d = *m_impl;
    d.m_checker.reset_schedule();
    d.m_missingSpecs = Impl::MissingSpecs();
    d.m_missingSpecs.m_collecting = true;
    int rc = OvErrC_ok;
    try {
        rc = create_default_specs();
        // The count is read at every step: a hook may add members while they are bound.
        for (int i = 0; i < get_item_count() && !ov_err_is_error(rc); ++i) {
            prefetch_after(i);
            rc = apply_spec(item_at(i), item_at(i)->get_spec_id());
        }
        if (!ov_err_is_error(rc))
            rc = update_all_variables();
    } catch (OvErrDetails& e) {
        d.m_missingSpecs = Impl::MissingSpecs();
        ov_err_rethrow(e, OV_HERE);
    }
    report_collected_missing_specs();
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    d.m_lastStructureChange = OvDBObject::get_last_update();
    return OvErrC_ok;
}

int OvDatabase::reapply_specs()
{
    if (ov_err_is_error(apply_specs()))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDatabase::post_load(bool seriousOnly)
{
    // A file whose "Default" or "TopLevel" was damaged gets them before anything is resolved
    // against them, as the file a save writes then has them: both bind the objects alike.
    if (ov_err_is_error(create_default_specs()))
        return ov_err_pass(OV_HERE, nullptr);
    if (ov_err_is_error(resolve_specs(seriousOnly)))
        return ov_err_pass(OV_HERE, nullptr);
    if (ov_err_is_error(apply_specs()))
        return ov_err_pass(OV_HERE, nullptr);
    if (ov_err_is_error(parse_all_queries(seriousOnly)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void OvDatabase::get_derived_spec_names(const std::string& specName, OvPtrArray<std::string>& names,
                                        bool withBaseOnly, bool withDefunct) const
{
    names.clear();
    const OvObjectSpec* named = find_object_spec(specName);
    if (!named)
        return;
    std::unordered_set<const OvObjectSpec*> listed;
    const auto list = [&](const OvObjectSpec* spec) {
        if (listed.insert(spec).second)
            names.add(new std::string(spec->get_name()));
    };
    if (withBaseOnly || !named->is_base_only())
        list(named);
    for (int i = 0; i < get_object_spec_count(); ++i) {
        const OvObjectSpec* spec = get_object_spec_at(i);
        if ((!withBaseOnly && spec->is_base_only()) || (!withDefunct && spec->is_defunct()))
            continue;
        for (int n = 0; n < spec->get_inherit_count(); ++n)
            if (spec->get_inherit(n) == specName) {
                list(spec);
                break;
            }
    }
}

// The restored backup holds the parsed parts of the specification as they were, but not the
// ids its child definitions were bound to: resolving it again rebuilds both from its text.
int OvDatabase::cancel_spec_edit(int specId)
{
    try {
        if (ov_err_is_error(cancel_edit(specId)))
            return ov_err_pass(OV_HERE, nullptr);
        OvObjectSpec* spec = get_object_spec(specId);
        if (!spec)
            return ov_err_error(OvErrC_NullPointer, OV_HERE, "Could not locate object spec %d",
                                specId);
        if (ov_err_is_error(resolve_spec(spec)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(apply_specs()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDatabase::delete_spec(int specId)
{
    try {
        if (ov_err_is_error(delete_object(specId, kDeleteSpecText)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(apply_specs()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// --- Specification files -------------------------------------------------------------------

int OvDatabase::read_spec_file(const std::string& fileName)
{
    try {
        // Read whole and first, so that a file cut short by a failed read adds nothing, and
        // only as a regular file, which an open never waits for.
        std::string text;
        std::string why;
        if (!ov_file_read(fileName, text, &why)) {
            if (!why.empty())
                return ov_err_message(OvErrC_FileOpen, OV_HERE,
                                      "The file %s cannot be used: it %s.", fileName.c_str(),
                                      why.c_str());
            return ov_err_message(OvErrC_FileCreate, OV_HERE, "Could not open the file %s",
                                  fileName.c_str());
        }
        std::istringstream in(text);
        // A file is schema, never code to run: nothing it adds runs a trigger.
        FlagScope noTriggers(m_impl->m_triggersSuspended);
        SpecFileReader reader(*this, fileName);
        int rc = OvErrC_ok;
        int lineNo = 0;
        std::string line;
        while (!ov_err_is_error(rc) && std::getline(in, line)) {
            ++lineNo;
            // Files with carriage return and line feed read the same as with line feeds.
            line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
            rc = reader.read_line(line, lineNo);
        }
        if (!ov_err_is_error(rc))
            rc = reader.finish(lineNo);
        // The whole import is one undo step; what was stored before a failure stays in it.
        if (reader.changed() && ov_err_is_error(commit(OvDB_ImportSpecFileStep)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDatabase::export_specs(const std::string& fileName)
{
    try {
        // Built whole first: a refused block leaves the target as it was.
        std::ostringstream out;
        for (int i = 0; i < get_object_spec_count(); ++i) {
            const OvObjectSpec* spec = get_object_spec_at(i);
            if (ov_err_is_error(check_exportable("spec", spec->get_name(), spec->get_text())))
                return ov_err_pass(OV_HERE, nullptr);
            if (ov_err_is_error(spec->write_text(out)))
                return ov_err_pass(OV_HERE, nullptr);
        }
        for (int i = 0; i < get_query_count(); ++i) {
            const OvQuery* query = get_query_at(i);
            if (ov_err_is_error(check_exportable("query", query->get_name(), query->get_text())))
                return ov_err_pass(OV_HERE, nullptr);
            if (ov_err_is_error(query->write_definition(out)))
                return ov_err_pass(OV_HERE, nullptr);
        }
        if (!out)
            return ov_err_message(OvErrC_FileCreate, OV_HERE, "Could not write to the file %s",
                                  fileName.c_str());
        const OvWriteResult written = ov_file_write_durable(fileName, out.str());
        if (!written) {
            ov_err_message(OvErrC_FileCreate, OV_HERE, "Could not create the file %s",
                           fileName.c_str());
            return ov_err_pass(OV_HERE, "%s", written.m_text.c_str());
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDatabase::check_spec_file(const std::string& fileName)
{
    try {
        // A plain database: the file only adds specifications and queries, and the check runs
        // the base class's own post-load pass whatever this database overrides.
        const auto scratch = std::make_unique<OvDatabase>();
        // The scratch only resolves: no script of the copies runs there.
        scratch->m_impl->m_triggersSuspended = true;
        if (ov_err_is_error(scratch->create(std::string(), false, std::string(), false)))
            return ov_err_pass(OV_HERE, nullptr);
        for (int i = 0; i < get_object_spec_count(); ++i) {
            const OvObjectSpec* spec = get_object_spec_at(i);
            // The generated specifications of the scratch take this database's versions.
            if (OvObjectSpec* existing = scratch->find_object_spec(spec->get_name()))
                *existing = *spec;
            else if (ov_err_is_error(scratch->add_object_spec(new OvObjectSpec(*spec))))
                return ov_err_pass(OV_HERE, nullptr);
        }
        if (ov_err_is_error(scratch->read_spec_file(fileName)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(scratch->post_load(false)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDatabase::import_spec_file(const std::string& fileName)
{
    if (ov_err_is_error(check_spec_file(fileName)))
        return ov_err_pass(OV_HERE, nullptr);
    if (ov_err_is_error(read_spec_file(fileName)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

} // namespace Orvalin

#pragma once

#include "ovdateslot.h"
#include "ovdbobject.h"
#include "ovptrarray.h"
#include "ovqueryparser.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Orvalin {

class OvQueryCond;
class OvQueryField;
class OvQueryPrompt;

// A stored query: a named definition text of Field, Condition and Prompt sections, parsed into
// the result's columns (fields), the tests a row's objects must pass (conditions) and the blanks
// a caller may fill in (prompts). The query owns what its parse builds; the text is what counts,
// and every normal parse rebuilds the rest from it.
class OvQuery : public OvDBObject
{
public:
    static constexpr const char* kName = "OvQuery";
    // Prompt values may repeat markers of later prompts, so an expansion can multiply the text;
    // far more growth than any hand-written query needs stops it.
    static constexpr size_t kMaxExpansionGrowth = 1 << 20;

    OvQuery();
    OvQuery(const OvQuery& other);
    OvQuery& operator=(const OvQuery& other);
    ~OvQuery() override;

    // Stored part, date range, format, name, text, expanded text, conditions (their common
    // part and kind), fields, prompts and file location.
    bool operator==(const OvQuery& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    // Writing parses the text first, so the stored conditions, fields and prompts are those of
    // the text. A query whose text has an error is still written, with what the parse built up
    // to the error; only a serious failure stops the write. Reading does not parse.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    void register_class() override;
    bool uses_object_specs() const override;

    // With resetBase the stored-object part is reset too.
    void reset(bool resetBase);

    static int create(OvObject** out, const OvObject* from);

    const std::string& get_name() const;
    void set_name(const std::string& name);
    const std::string& get_text() const;
    // Sets the expanded text too, so the next parse reads exactly this text.
    void set_text(const std::string& text);
    // The text a parse reads: the text, or after expand_prompts the text with its markers
    // replaced; empty for a query read back and not yet parsed.
    const std::string& get_expanded_text() const;
    // Where the definition was read from a specification file; errors then name the file and
    // the line in it.
    void set_file_location(const std::string& fileName, int fileLine);
    const std::string& get_file_name() const;
    int get_file_line() const;

    // Null outside the lists. The query owns what is added to it.
    int get_condition_count() const;
    OvQueryCond* get_condition(int index) const;
    void add_condition(OvQueryCond* condition);
    int get_field_count() const;
    OvQueryField* get_field(int index) const;
    int add_field(OvQueryField* field);
    int clear_fields();
    int get_prompt_count() const;
    OvQueryPrompt* get_prompt(int index);
    const OvQueryPrompt* get_prompt(int index) const;
    // The first prompt of that exact title.
    OvQueryPrompt* find_prompt(const std::string& title) const;
    int add_prompt(OvQueryPrompt* prompt);
    int clear_prompts();

    // Rebuilds conditions and fields (and, unless useExpanded, the prompts) from the expanded
    // text. An error in the text is a severity-1 message that names the query (or its file)
    // and the line of the failing section, which failingLine receives; the sections before it
    // stay built. failingLine holds -1 for a text without sections or comments.
    int parse(bool useExpanded, int* failingLine);

    // The i-th value goes to the i-th prompt as a supplied value; extra values are ignored. A
    // value holding a quote, ',', ';', '#' or a line break would change the text's structure
    // once expanded: the list is then refused with a severity-1 message and nothing is supplied.
    int set_prompt_values(const std::vector<std::string>& values);
    // Replaces every marker "$<" title ">" by its prompt's value and parses the result in the
    // expanded mode, which keeps the prompts and their values. A query without prompts stays
    // as it is.
    int expand_prompts();

    // Writes the definition block of a specification file: the rule line, "<" and the name,
    // the text, ">".
    int write_definition(std::ostream& out) const;

    // The value of the first pair with the tag, taken out of the list; empty when none.
    static std::string take_tag_value(const std::string& tag, OvQueryTagList& list);

protected:
    // The period and number format of the value being computed.
    OvDateSlot m_dateRange;
    std::string m_format;

private:
    int parse_field(OvQueryParser& parser, const std::string& prefix);
    int parse_condition(OvQueryParser& parser, const std::string& prefix);
    int parse_prompt(OvQueryParser& parser, const std::string& prefix);
    // The prefix of the messages about the section that begins at line (counted from 1).
    std::string message_prefix(int line) const;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The query's block of the text format.
std::ostream& operator<<(std::ostream& out, const OvQuery& query);

} // namespace Orvalin

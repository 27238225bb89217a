#pragma once

#include "ovdateslot.h"
#include "ovdbobject.h"
#include "ovdbstored.h"
#include "ovptrarray.h"
#include "ovqueryparser.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Orvalin {

class OvDatabase;
class OvQueryCond;
class OvQueryField;
class OvQueryPrompt;
class OvQueryResult;

// A stored query: a named definition text of Field, Condition and Prompt sections, parsed into
// the result's columns (fields), the tests a row's objects must pass (conditions) and the blanks
// a caller may fill in (prompts). The query owns what its parse builds; the text is what counts,
// and every normal parse rebuilds the rest from it.
//
// Running a query fills a result table. Every value a condition tests and every cell shows comes
// from compute_value, which first reads the condition's or field's qualifiers through
// apply_qualifiers: the hooks through which a derived query adds computed values. An override of
// compute_value calls this one first and passes its failures on; OvErrC_ok means the value is
// final, OvErrC_okFailed that the field name is none the base knows (or there is no object), so
// the override may compute its own from the first object, reading m_dateRange (for a period
// column, that column's period) and m_format.
class OvQuery : public OvDBStored<OvQuery, OvDBObject>
{
public:
    static constexpr const char* kName = "OvQuery";
    // Prompt values may repeat markers of later prompts, so an expansion can multiply the text;
    // far more growth than any hand-written query needs stops it.
    static constexpr size_t kMaxExpansionGrowth = 1 << 20;
    // Each prompt rewrites the whole text, so many prompts over a long text cost their product
    // even when nothing grows; the texts the prompts produce together are bounded too.
    static constexpr size_t kMaxExpansionWork = 1 << 24;

    // The objects of a tuple, or of the object path of one value; the list does not own them.
    using ObjectList = OvPtrArray<OvDBObject>;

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
    bool uses_object_specs() const override;

    // With resetBase the stored-object part is reset too.
    void reset(bool resetBase);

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
    // stay built. failingLine holds -1 for a text without sections or comments. A text holding
    // a NUL byte or a carriage return, which would not be written back as itself, is refused
    // whole, naming the line of the first.
    int parse(bool useExpanded, int* failingLine);

    // The i-th value goes to the i-th prompt as a supplied value; extra values are ignored. A
    // value holding a quote, ',', ';', '#' or a line break would change the text's structure
    // once expanded: the list is then refused with a severity-1 message and nothing is supplied.
    int set_prompt_values(const std::vector<std::string>& values);
    // Replaces every marker "$<" title ">" by its prompt's value and parses the result in the
    // expanded mode, which keeps the prompts and their values. A query without prompts stays
    // as it is, and so does one whose expansion would pass kMaxExpansionGrowth or
    // kMaxExpansionWork (a severity-1 message).
    int expand_prompts();

    // Writes the definition block of a specification file: the rule line, "<" and the name,
    // the text, ">". A text holding a NUL byte or a carriage return is refused with a severity-1
    // message and nothing is written: the file would not give it back.
    int write_definition(std::ostream& out) const;

    // The value of the first pair with the tag, taken out of the list; empty when none.
    static std::string take_tag_value(const std::string& tag, OvQueryTagList& list);

    // Empties the table, then adds one column per field (a column per period for a date-range
    // field), one row per combination of objects, one per type the conditions name, that
    // passes every condition in order, and one text cell per row and column. A type is bound by
    // the first condition that names it; later conditions on it test the same object,
    // conditions on different types form a join. A failure is passed on at once and the table
    // keeps what was added before it. The run leaves m_dateRange and m_format as it found them.
    int run(OvDatabase* database, OvQueryResult& result);
    // Appends one row per complete tuple from condition conditionIndex on; tuple (unowned) is
    // extended and restored.
    int enumerate_tuples(OvDatabase* database, OvQueryResult& result, int conditionIndex,
                         ObjectList& tuple);
    // One cell per row and column, row after row. Many cells are computed in ranges of rows on
    // threads at once when the query offers concurrent copies; the cells are the same.
    int fill_cells(OvDatabase* database, OvQueryResult& result);

    // The value of the condition or field for the objects of its path (only the first is read
    // here): "ObjectSpec" its specification's name, "ID" its id, "*" every own variable's value
    // followed by a blank, any other name its own variable of that tag.
    virtual int compute_value(OvDatabase* database, const ObjectList& objects,
                              const OvQueryCond& item, std::string& value);
    // Sets m_dateRange to the period of a period column, or else of the "Start" and "End"
    // qualifiers (both at the maximum date unless both are given), and m_format to the
    // "Format" qualifier, for what is computed next. During a run a column's are read for its
    // first cell and kept for its others: the columns do not change while the run lasts.
    virtual int apply_qualifiers(const OvQueryCond& item);
    // A query whose compute_value answers every value of a run over the database as this one's
    // does, for computing cells on another thread while this one computes others: it may run at
    // once with this query's and with other copies', and changes nothing that any of them reads.
    // A new query serves better than a copy, whose assignment stamps it as changed. Null, the
    // base's answer, has every cell computed on the run's own thread.
    virtual std::unique_ptr<OvQuery> concurrent_copy(const OvDatabase& database) const;

protected:
    // For an override of compute_value that wrote a number's text as the value of a cell: the
    // number that text reads as (as ov_text_to_double reads it), which the cell then carries so
    // that totals need not read the text back. It holds for that one value only.
    void give_number(double number);

    // The period and number format of the value being computed.
    OvDateSlot m_dateRange;
    std::string m_format;

private:
    int parse_field(OvQueryParser& parser, const std::string& prefix);
    int parse_condition(OvQueryParser& parser, const std::string& prefix);
    int parse_prompt(OvQueryParser& parser, const std::string& prefix);
    // The prefix of the messages about the section that begins at line (counted from 1).
    std::string message_prefix(int line) const;
    // The date a qualifier text stands for, read once per run: a condition repeats its texts
    // for every tuple and a field for every row, and reading a date consults the zone rules.
    const OvDate& date_of(const std::string& text);

    struct Impl;
    OvImplPtr<Impl> m_impl;
};

// The query's block of the text format.
std::ostream& operator<<(std::ostream& out, const OvQuery& query);

} // namespace Orvalin

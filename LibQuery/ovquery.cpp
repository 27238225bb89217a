#include "ovquery.h"

#include "ovdatabase.h"
#include "ovdbaheadthreads.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovexecutor.h"
#include "ovobjectspec.h"
#include "ovquerycell.h"
#include "ovquerycondid.h"
#include "ovquerycondnum.h"
#include "ovquerycondregex.h"
#include "ovquerycondspec.h"
#include "ovquerycondtext.h"
#include "ovqueryfield.h"
#include "ovqueryid.h"
#include "ovqueryprompt.h"
#include "ovqueryresult.h"
#include "ovsrlobjectarray.h"
#include "ovvariable.h"
#include "textutils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvalin {

namespace {

const char* const kBasePrefix = "OvDBObject"; // the stored-object part's entries
// A date-range expansion for these range types; "Number" has always been read as a date range.
const std::string kRangeTypeDate = "Date";
const std::string kRangeTypeNumber = "Number";
constexpr char kCommentMark = '#';
constexpr char kQualifierAssign = '=';
constexpr char kQualifierSeparator = ',';
constexpr int kDecimalBase = 10;
// What a supplied prompt value may not hold: each would end or open a value, a list or a
// comment once the value stands in the text.
const char* const kStructureChars = "\",;#\n\r";
// An empty format writes a date in the date settings' format.
const std::string kSettingsFormat;
// What neither the stored form nor a definition file carries as it is: a text holding one
// would not read back as itself, so it is refused.
const std::string kUnwritableChars("\0\r", 2);
// The object type that stands for the database object itself.
const std::string kDatabaseType = "DB";
const std::string kAllVariablesField = "*";
constexpr char kValueSeparator = ' ';

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQuery::kName, &OvQuery::create);

template <class T>
void dump_elements(OvDump& dump, const std::string& member, const OvPtrArray<T>& elements)
{
    for (int i = 0; i < elements.length(); ++i) {
        std::ostringstream text;
        elements[i]->dump(text, 0);
        dump.entry(member, text.str(), i);
    }
}

// The pairs a section did not take as its own, as "tag=value" joined by ",".
std::string qualifier_text(const OvQueryTagList& rest)
{
    std::string text;
    for (const auto& [tag, value] : rest) {
        if (!text.empty())
            text += kQualifierSeparator;
        text += tag + kQualifierAssign + value;
    }
    return text;
}

// An id beyond the range of ids reads as the nearest bound, which no object has; a wrapped
// value could turn into the id that every object passes.
int id_from_text(const std::string& text)
{
    const long id = std::strtol(text.c_str(), nullptr, kDecimalBase);
    return static_cast<int>(std::clamp<long>(id, INT_MIN, INT_MAX));
}

// A bound of a numeric condition: its tag and the tag's text; no tag for a bound the kind does
// not read.
struct NumericBound {
    const std::string* tag = nullptr;
    const std::string* text = nullptr;
};

// The bound's number (0 for a bound not read, and for a text that is no number). A number that
// is not finite ("inf", "nan", one beyond the range of a double) is refused: no such number can
// be written, so the query could never be saved.
int read_bound(const NumericBound& bound, const std::string& prefix, double& number)
{
    number = bound.text ? ov_text_to_double(*bound.text) : 0;
    if (std::isfinite(number))
        return OvErrC_ok;
    return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                          "%s The number \"%s\" of %s is not finite", prefix.c_str(),
                          bound.text->c_str(), bound.tag->c_str());
}

// The first byte of the text that a query text may not hold, its line (from 1) and its name;
// false when there is none.
bool find_unwritable(const std::string& text, int& line, const char*& name)
{
    const size_t pos = text.find_first_of(kUnwritableChars);
    if (pos == std::string::npos)
        return false;
    line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + pos, '\n'));
    name = text[pos] == '\r' ? "carriage return" : "NUL byte";
    return true;
}

// The period of a period column, which it carries whole: its "Start" and "End" texts hold it
// only as exactly as the settings' date format writes a date (without the time of day, a
// period would end at the start of its last day). Null for anything else.
const OvDateSlot* period_of(const OvQueryCond& item)
{
    const auto* column = dynamic_cast<const OvQueryField*>(&item);
    if (!column || column->get_field_type() != OvQueryField::DateRange || column->is_expanded() ||
        !column->get_date_range().is_valid())
        return nullptr;
    return &column->get_date_range();
}

OvDBObject* first_of_type(const OvPtrArray<OvDBObject>& objects, const std::string& type)
{
    for (int i = 0; i < objects.length(); ++i)
        if (objects[i]->get_container_tag() == type)
            return objects[i];
    return nullptr;
}

// The live objects listed under the container tag, in the database's order. Only a few of a
// large database's objects are of the type asked for, so the objects are looked at in ranges on
// threads at once, as a filter that reads each object and changes nothing.
std::vector<OvDBObject*> live_of_type(const OvDatabase& database, const std::string& type)
{
    const int count = database.get_item_count();
    const size_t ranges = ov_db_walk_range_count(count);
    std::vector<std::vector<OvDBObject*>> found(ranges);
    OvExecOutcome outcome = ov_walk_ranges(count, ranges, [&](size_t range, int begin, int end) {
        for (int i = begin; i < end; ++i) {
            database.prefetch_after(i);
            OvDBObject* item = database.item_at(i);
            if (item->get_container_tag() == type && item->get_state() != OvDBObject::kStateDeleted)
                found[range].push_back(item);
        }
    });
    // The filter only reads and raises nothing; what it throws (out of memory) is thrown again.
    (void)outcome.report();
    std::vector<OvDBObject*> live;
    for (const std::vector<OvDBObject*>& part : found)
        live.insert(live.end(), part.begin(), part.end());
    return live;
}

// Whether the two read the objects of the same types, in the same order.
bool same_objects(const OvQueryCond& a, const OvQueryCond& b)
{
    if (a.get_object_count() != b.get_object_count())
        return false;
    for (int k = 0; k < a.get_object_count(); ++k)
        if (a.get_object(k) != b.get_object(k))
            return false;
    return true;
}

int no_database(const std::string& location)
{
    return ov_err_error(OvErrC_NullPointer, location, "No database to run the query over.");
}

// Below this many cells a range of rows is computed quicker on the run's own thread than a thread
// starts: a summary's cell takes about half a microsecond.
constexpr int kMinCellsPerRange = 8192;

// The object paths the columns read. They are few (a summary's thousands of period columns read
// one): each path's objects are found once per row, where a column first asks.
struct CellPaths {
    explicit CellPaths(const OvQueryResult& result)
        : m_pathOf(static_cast<size_t>(result.get_field_count()))
    {
        for (int c = 0; c < result.get_field_count(); ++c) {
            const OvQueryField* field = result.get_field(c);
            size_t path = 0;
            while (path < m_paths.size() && !same_objects(*m_paths[path], *field))
                ++path;
            if (path == m_paths.size())
                m_paths.push_back(field);
            m_pathOf[static_cast<size_t>(c)] = path;
        }
    }

    std::vector<const OvQueryField*> m_paths;
    std::vector<size_t> m_pathOf; // by column
};

// A cell computed in a range of rows on a thread, kept until every range has ended.
struct ComputedCell {
    std::string m_value;
    double m_number;
    bool m_numberGiven;
};

void add_cell(OvQueryResult& result, std::string&& value, bool numberGiven, double number)
{
    OvQueryCell& cell = result.add_new_cell();
    if (numberGiven)
        cell.set_value(std::move(value), number);
    else
        cell.set_value(value);
}

// What a run reads once and keeps for its length: the dates of the qualifier texts (a condition
// repeats its texts for every tuple and a field for every row, and reading a date consults the
// zone rules), and the period and format that each column sets (every cell of a column would
// otherwise look its qualifiers up again).
struct RunCache {
    struct Qualified {
        const OvQueryCond* m_item = nullptr;
        OvDateSlot m_range;
        std::string m_format;
    };

    using Dates = std::unordered_map<std::string, OvDate>;

    Dates m_dates;
    // By column; m_column is the column of the cell being computed, -1 for a condition.
    std::vector<Qualified> m_columns;
    int m_column = -1;
    bool m_running = false;

    void clear()
    {
        m_dates.clear();
        m_columns.clear();
        m_column = -1;
    }
};

// Puts back, however a run ends, the period and format its computations set, and forgets what
// it kept.
class RunScope
{
public:
    RunScope(OvDateSlot& range, std::string& format, RunCache& cache)
        : m_range(range), m_format(format), m_cache(cache), m_savedRange(range),
          m_savedFormat(format), m_wasRunning(cache.m_running)
    {
        m_cache.clear();
        m_cache.m_running = true;
    }
    ~RunScope()
    {
        m_range = m_savedRange;
        m_format = m_savedFormat;
        m_cache.clear();
        m_cache.m_running = m_wasRunning;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    OvDateSlot& m_range;
    std::string& m_format;
    RunCache& m_cache;
    const OvDateSlot m_savedRange;
    const std::string m_savedFormat;
    const bool m_wasRunning;
};

} // namespace

struct OvQuery::Impl {
    std::string m_name;
    std::string m_text;
    std::string m_expanded;
    // Each condition is copied with its own kind.
    OvPtrArray<OvQueryCond> m_condition{true};
    OvPtrArray<OvQueryField> m_field{true};
    OvPtrArray<OvQueryPrompt> m_prompt{true};
    std::string m_fileName;
    int m_fileLine = -1;

    // State of a run only, neither copied nor compared: the object list of the value being
    // computed (kept to spare an allocation per value), what the run keeps, and the number a
    // compute_value gave for the value it wrote.
    struct RunState {
        ObjectList m_objects{false};
        RunCache m_cache;
        double m_number = 0.0;
        bool m_numberGiven = false;

        RunState() = default;
        RunState(const RunState&) {}
        RunState& operator=(const RunState&) { return *this; }
    };
    RunState m_run;

    // Computes the cells of the rows from begin to end, row after row, with the query's
    // compute_value, and hands each to put(value, numberGiven, number).
    template <class Put>
    static int compute_rows(OvQuery& query, OvDatabase& database, const OvQueryResult& result,
                            const CellPaths& paths, int begin, int end, Put put);
    // Computes the cells in ranges of rows on threads at once, the query one range and a
    // concurrent copy of it each other, then adds them in order. False, with nothing added, when
    // the query offers no copy or a range failed or raised anything: the caller then computes
    // every cell on its own thread, where what is raised is reported.
    static bool fill_cells_at_once(OvQuery& query, OvDatabase& database, OvQueryResult& result,
                                   const CellPaths& paths, size_t ranges);
};

OvQuery::OvQuery()
{
    reset(false);
}

OvQuery::OvQuery(const OvQuery& other) = default;

// Onto itself a query stays as it is, not even stamped.
OvQuery& OvQuery::operator=(const OvQuery& other)
{
    if (this != &other) {
        OvDBStored::operator=(other);
        m_dateRange = other.m_dateRange;
        m_format = other.m_format;
        m_impl = other.m_impl;
    }
    return *this;
}

OvQuery::~OvQuery() = default;

bool OvQuery::operator==(const OvQuery& other) const
{
    const Impl& a = *m_impl;
    const Impl& b = *other.m_impl;
    return OvDBObject::operator==(other) && m_dateRange == other.m_dateRange &&
           m_format == other.m_format && a.m_name == b.m_name && a.m_text == b.m_text &&
           a.m_expanded == b.m_expanded && ov_same_items(a.m_condition, b.m_condition) &&
           ov_same_items(a.m_field, b.m_field) && ov_same_items(a.m_prompt, b.m_prompt) &&
           a.m_fileName == b.m_fileName && a.m_fileLine == b.m_fileLine;
}

void OvQuery::reset(bool resetBase)
{
    if (resetBase)
        OvDBObject::reset();
    m_dateRange.set_max();
    m_format.clear();
    Impl& d = *m_impl;
    d.m_name.clear();
    d.m_text.clear();
    d.m_expanded.clear();
    d.m_condition.clear();
    d.m_field.clear();
    d.m_prompt.clear();
    d.m_fileName.clear();
    d.m_fileLine = -1;
    register_class();
}

bool OvQuery::uses_object_specs() const
{
    return false;
}

const std::string& OvQuery::get_name() const
{
    return m_impl->m_name;
}

void OvQuery::set_name(const std::string& name)
{
    m_impl->m_name = name;
}

const std::string& OvQuery::get_text() const
{
    return m_impl->m_text;
}

void OvQuery::set_text(const std::string& text)
{
    m_impl->m_text = text;
    m_impl->m_expanded = text;
}

const std::string& OvQuery::get_expanded_text() const
{
    return m_impl->m_expanded;
}

void OvQuery::set_file_location(const std::string& fileName, int fileLine)
{
    m_impl->m_fileName = fileName;
    m_impl->m_fileLine = fileLine;
}

const std::string& OvQuery::get_file_name() const
{
    return m_impl->m_fileName;
}

int OvQuery::get_file_line() const
{
    return m_impl->m_fileLine;
}

int OvQuery::get_condition_count() const
{
    return m_impl->m_condition.length();
}

OvQueryCond* OvQuery::get_condition(int index) const
{
    return ov_item_or_null(m_impl->m_condition, index);
}

void OvQuery::add_condition(OvQueryCond* condition)
{
    m_impl->m_condition.add(condition);
}

int OvQuery::get_field_count() const
{
    return m_impl->m_field.length();
}

OvQueryField* OvQuery::get_field(int index) const
{
    return ov_item_or_null(m_impl->m_field, index);
}

int OvQuery::add_field(OvQueryField* field)
{
    m_impl->m_field.add(field);
    return OvErrC_ok;
}

int OvQuery::clear_fields()
{
    m_impl->m_field.clear();
    return OvErrC_ok;
}

int OvQuery::get_prompt_count() const
{
    return m_impl->m_prompt.length();
}

OvQueryPrompt* OvQuery::get_prompt(int index)
{
    return ov_item_or_null(m_impl->m_prompt, index);
}

const OvQueryPrompt* OvQuery::get_prompt(int index) const
{
    return ov_item_or_null(m_impl->m_prompt, index);
}

OvQueryPrompt* OvQuery::find_prompt(const std::string& title) const
{
    const OvPtrArray<OvQueryPrompt>& prompts = m_impl->m_prompt;
    for (int i = 0; i < prompts.length(); ++i)
        if (prompts[i]->get_title() == title)
            return prompts[i];
    return nullptr;
}

int OvQuery::add_prompt(OvQueryPrompt* prompt)
{
    m_impl->m_prompt.add(prompt);
    return OvErrC_ok;
}

int OvQuery::clear_prompts()
{
    m_impl->m_prompt.clear();
    return OvErrC_ok;
}

std::string OvQuery::take_tag_value(const std::string& tag, OvQueryTagList& list)
{
    const auto pair =
        std::find_if(list.begin(), list.end(), [&tag](const auto& p) { return p.first == tag; });
    if (pair == list.end())
        return std::string();
    std::string value = pair->second;
    list.erase(pair);
    return value;
}

std::string OvQuery::message_prefix(int line) const
{
    const Impl& d = *m_impl;
    if (d.m_fileName.empty())
        return ov_format("%s:%d: error ", d.m_name.c_str(), line);
    return ov_format("%s:%d: error ", d.m_fileName.c_str(), d.m_fileLine + line);
}

int OvQuery::parse(bool useExpanded, int* failingLine)
{
    if (failingLine)
        *failingLine = -1;
    Impl& d = *m_impl;
    d.m_condition.clear();
    d.m_field.clear();
    if (!useExpanded)
        d.m_prompt.clear();
    if (d.m_expanded.empty())
        d.m_expanded = d.m_text;

    int line = 0;
    const char* unwritable = nullptr;
    if (find_unwritable(d.m_expanded, line, unwritable)) {
        if (failingLine)
            *failingLine = line;
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s A query text cannot hold a %s",
                              message_prefix(line).c_str(), unwritable);
    }
    OvQueryParser parser;
    int rc = parser.tokenise(d.m_expanded);
    if (ov_err_is_serious(rc))
        return ov_err_pass(OV_HERE, "while reading the query %s", d.m_name.c_str());
    while (parser.count() > 0) {
        const int line = parser.current_line();
        const std::string prefix = message_prefix(line);
        if (failingLine)
            *failingLine = line;
        if (parser.take_char(kCommentMark)) {
            parser.take_text_token();
            rc = OvErrC_ok;
        } else if (parser.take_text(OvQueryParser::field_section)) {
            rc = parse_field(parser, prefix);
        } else if (parser.take_text(OvQueryParser::condition_section)) {
            rc = parse_condition(parser, prefix);
        } else if (parser.take_text(OvQueryParser::prompt_section)) {
            if (useExpanded) {
                // The prompts were made by the normal parse and hold their values.
                OvQueryTagList dropped;
                rc = parser.read_tag_list(dropped, prefix, OvQueryParser::prompt_section);
            } else {
                rc = parse_prompt(parser, prefix);
            }
        } else {
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Unknown symbol \"%s\"",
                                  prefix.c_str(), parser.take_first().c_str());
        }
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        parser.skip_space();
    }
    return OvErrC_ok;
}

int OvQuery::parse_field(OvQueryParser& parser, const std::string& prefix)
{
    OvQueryTagList list;
    if (ov_err_is_error(parser.read_tag_list(list, prefix, OvQueryParser::field_section)))
        return ov_err_pass(OV_HERE, nullptr);
    const std::string title = take_tag_value(OvQueryParser::tag_title, list);
    const std::string from = take_tag_value(OvQueryParser::tag_from, list);
    const std::string value = take_tag_value(OvQueryParser::tag_value, list);
    const std::string rangeType = take_tag_value(OvQueryParser::tag_range_type, list);
    const std::string rangeStart = take_tag_value(OvQueryParser::tag_range_start, list);
    const std::string rangeEnd = take_tag_value(OvQueryParser::tag_range_end, list);
    const std::string rangeDiv = take_tag_value(OvQueryParser::tag_range_div, list);
    const char* missing = title.empty()   ? OvQueryParser::tag_title.c_str()
                          : from.empty()  ? OvQueryParser::tag_from.c_str()
                          : value.empty() ? OvQueryParser::tag_value.c_str()
                                          : nullptr;
    if (missing)
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Missing %s for Field",
                              prefix.c_str(), missing);
    const std::string qualifiers = qualifier_text(list);
    if (rangeType.empty())
        return add_field(new OvQueryField(title, from, value, qualifiers));
    const bool dateRange = rangeType == kRangeTypeDate || rangeType == kRangeTypeNumber;
    return add_field(new OvQueryField(title, from, value, qualifiers,
                                      dateRange ? OvQueryField::DateRange : OvQueryField::Plain,
                                      rangeStart, rangeEnd, rangeDiv));
}

int OvQuery::parse_condition(OvQueryParser& parser, const std::string& prefix)
{
    OvQueryTagList list;
    if (ov_err_is_error(parser.read_tag_list(list, prefix, OvQueryParser::condition_section)))
        return ov_err_pass(OV_HERE, nullptr);
    const std::string from = take_tag_value(OvQueryParser::tag_from, list);
    const std::string value = take_tag_value(OvQueryParser::tag_value, list);
    const std::string lessThan = take_tag_value(OvQueryParser::tag_less_than, list);
    const std::string greaterThan = take_tag_value(OvQueryParser::tag_greater_than, list);
    const std::string equal = take_tag_value(OvQueryParser::tag_equal, list);
    const std::string notEqual = take_tag_value(OvQueryParser::tag_not_equal, list);
    const std::string regex = take_tag_value(OvQueryParser::tag_regex, list);
    const std::string text = take_tag_value(OvQueryParser::tag_text, list);
    const std::string id = take_tag_value(OvQueryParser::tag_id, list);
    const std::string spec = take_tag_value(OvQueryParser::tag_spec, list);
    // The message names Field in a Condition section too: it is the text users know.
    const char* missing = nullptr;
    if (from.empty())
        missing = OvQueryParser::tag_from.c_str();
    else if (value.empty() && spec.empty() && id.empty())
        missing = OvQueryParser::tag_value.c_str();
    if (missing)
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Missing %s for Field",
                              prefix.c_str(), missing);
    const std::string qualifiers = qualifier_text(list);

    OvQueryCond* condition = nullptr;
    if (!spec.empty()) {
        condition = new OvQueryCondSpec(from, spec, qualifiers);
    } else if (!id.empty()) {
        condition = new OvQueryCondId(from, id_from_text(id), qualifiers);
    } else if (!text.empty()) {
        condition = new OvQueryCondText(from, value, text, qualifiers);
    } else if (!regex.empty()) {
        condition = new OvQueryCondRegex(from, value, regex, qualifiers);
    } else {
        // The first row that applies; the tags of the later rows are ignored.
        int type = OvQueryCondNum::AnyValue;
        NumericBound minimum;
        NumericBound maximum;
        if (!lessThan.empty() && !greaterThan.empty()) {
            type = OvQueryCondNum::Between;
            minimum = {&OvQueryParser::tag_greater_than, &greaterThan};
            maximum = {&OvQueryParser::tag_less_than, &lessThan};
        } else if (!lessThan.empty()) {
            type = OvQueryCondNum::AtMost;
            maximum = {&OvQueryParser::tag_less_than, &lessThan};
        } else if (!greaterThan.empty()) {
            type = OvQueryCondNum::AtLeast;
            minimum = {&OvQueryParser::tag_greater_than, &greaterThan};
        } else if (!equal.empty()) {
            type = OvQueryCondNum::Equal;
            minimum = {&OvQueryParser::tag_equal, &equal};
        } else if (!notEqual.empty()) {
            type = OvQueryCondNum::NotEqual;
            minimum = {&OvQueryParser::tag_not_equal, &notEqual};
        } else {
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Unknown condition type",
                                  prefix.c_str());
        }
        double low = 0;
        double high = 0;
        if (ov_err_is_error(read_bound(minimum, prefix, low)) ||
            ov_err_is_error(read_bound(maximum, prefix, high)))
            return ov_err_pass(OV_HERE, nullptr);
        condition = new OvQueryCondNum(from, value, qualifiers, type, low, high);
    }
    add_condition(condition);
    return OvErrC_ok;
}

int OvQuery::parse_prompt(OvQueryParser& parser, const std::string& prefix)
{
    OvQueryTagList list;
    if (ov_err_is_error(parser.read_tag_list(list, prefix, OvQueryParser::prompt_section)))
        return ov_err_pass(OV_HERE, nullptr);
    const std::string title = take_tag_value(OvQueryParser::tag_title, list);
    const std::string value = take_tag_value(OvQueryParser::tag_value, list);
    if (title.empty())
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Missing %s for Prompt",
                              prefix.c_str(), OvQueryParser::tag_title.c_str());
    return add_prompt(new OvQueryPrompt(title, value));
}

int OvQuery::set_prompt_values(const std::vector<std::string>& values)
{
    const OvPtrArray<OvQueryPrompt>& prompts = m_impl->m_prompt;
    const int count = std::min(prompts.length(), static_cast<int>(values.size()));
    for (int i = 0; i < count; ++i)
        if (values[i].find_first_of(kStructureChars) != std::string::npos)
            return ov_err_message(OvErrC_InvalidValue, OV_HERE,
                                  "The value for the prompt \"%s\" of the query %s may not hold "
                                  "double quotes, commas, semicolons, '#' or line breaks.",
                                  prompts[i]->get_title().c_str(), m_impl->m_name.c_str());
    for (int i = 0; i < count; ++i)
        prompts[i]->supply_value(values[i]);
    return OvErrC_ok;
}

int OvQuery::expand_prompts()
{
    Impl& d = *m_impl;
    if (d.m_prompt.length() == 0)
        return OvErrC_ok;
    const size_t limit = d.m_text.size() + kMaxExpansionGrowth;
    std::string expanded = d.m_text;
    size_t produced = 0;
    for (int i = 0; i < d.m_prompt.length(); ++i) {
        produced += expanded.size();
        if (produced > kMaxExpansionWork)
            return ov_err_message(OvErrC_InvalidValue, OV_HERE,
                                  "Expanding the %d prompts of the query %s would rewrite more "
                                  "than %zu characters.",
                                  d.m_prompt.length(), d.m_name.c_str(), kMaxExpansionWork);
        const OvQueryPrompt& prompt = *d.m_prompt[i];
        const std::string marker =
            OvDBParser::var_open + prompt.get_title() + OvDBParser::var_close;
        const std::string& value = prompt.get_value();
        // One pass that copies the text between the markers: an inserted value is never
        // searched again, and a text with many markers costs no more than one copy.
        std::string replaced;
        size_t from = 0;
        for (size_t pos = expanded.find(marker); pos != std::string::npos;
             pos = expanded.find(marker, from)) {
            replaced.append(expanded, from, pos - from);
            replaced += value;
            from = pos + marker.size();
            if (replaced.size() + (expanded.size() - from) > limit)
                return ov_err_message(OvErrC_InvalidValue, OV_HERE,
                                      "The prompt values of the query %s make its text longer "
                                      "than %zu characters.",
                                      d.m_name.c_str(), limit);
        }
        replaced.append(expanded, from, std::string::npos);
        expanded.swap(replaced);
    }
    d.m_expanded = expanded;
    if (ov_err_is_error(parse(true, nullptr)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvQuery::run(OvDatabase* database, OvQueryResult& result)
{
    try {
        result.reset(false);
        const RunScope scope(m_dateRange, m_format, m_impl->m_run.m_cache);
        if (!database)
            return no_database(OV_HERE);
        for (int i = 0; i < get_field_count(); ++i)
            if (ov_err_is_error(result.add_column(get_field(i))))
                return ov_err_pass(OV_HERE, "while adding the columns of %s", get_name().c_str());
        ObjectList tuple(false);
        if (ov_err_is_error(enumerate_tuples(database, result, 0, tuple)))
            return ov_err_pass(OV_HERE, "while running %s", get_name().c_str());
        if (ov_err_is_error(fill_cells(database, result)))
            return ov_err_pass(OV_HERE, "while filling the cells of %s", get_name().c_str());
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvQuery::enumerate_tuples(OvDatabase* database, OvQueryResult& result, int conditionIndex,
                              ObjectList& tuple)
{
    try {
        if (!database)
            return no_database(OV_HERE);
        if (conditionIndex >= get_condition_count()) {
            auto* row = new OvQueryId;
            for (int i = 0; i < tuple.length(); ++i)
                row->add_id(tuple[i]->get_id());
            result.add_row(row);
            return OvErrC_ok;
        }
        const OvQueryCond& condition = *get_condition(conditionIndex);
        for (int k = 0; k < condition.get_object_count(); ++k) {
            const std::string& type = condition.get_object(k);
            if (first_of_type(tuple, type))
                continue;
            // The first unbound type takes each candidate in turn; the same condition then
            // binds its next type or is tested.
            if (type == kDatabaseType) {
                tuple.add(database);
                const int rc = enumerate_tuples(database, result, conditionIndex, tuple);
                tuple.remove(tuple.length() - 1);
                if (ov_err_is_error(rc))
                    return ov_err_pass(OV_HERE, nullptr);
                return OvErrC_ok;
            }
            for (OvDBObject* item : live_of_type(*database, type)) {
                tuple.add(item);
                const int rc = enumerate_tuples(database, result, conditionIndex, tuple);
                tuple.remove(tuple.length() - 1);
                if (ov_err_is_error(rc))
                    return ov_err_pass(OV_HERE, nullptr);
            }
            return OvErrC_ok;
        }

        ObjectList& objects = m_impl->m_run.m_objects;
        objects.clear();
        for (int k = 0; k < condition.get_object_count(); ++k)
            objects.add(first_of_type(tuple, condition.get_object(k)));
        std::string value;
        if (ov_err_is_error(compute_value(database, objects, condition, value)))
            return ov_err_pass(OV_HERE, nullptr);
        // A tuple that fails is abandoned with every combination below it.
        if (condition.match(value, database) &&
            ov_err_is_error(enumerate_tuples(database, result, conditionIndex + 1, tuple)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvQuery::fill_cells(OvDatabase* database, OvQueryResult& result)
{
    if (!database)
        return no_database(OV_HERE);
    const CellPaths paths(result);
    const int rows = result.get_row_count();
    const int columns = result.get_field_count();
    const int minRows = columns > 0 ? (kMinCellsPerRange + columns - 1) / columns : rows;
    const size_t ranges = ov_walk_range_count(rows, minRows, ov_exec_workers(kDBWalkMaxThreads));
    if (ranges > 1 && Impl::fill_cells_at_once(*this, *database, result, paths, ranges))
        return OvErrC_ok;
    const int rc =
        Impl::compute_rows(*this, *database, result, paths, 0, rows,
                           [&result](std::string&& value, bool numberGiven, double number) {
                               add_cell(result, std::move(value), numberGiven, number);
                           });
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

template <class Put>
int OvQuery::Impl::compute_rows(OvQuery& query, OvDatabase& database, const OvQueryResult& result,
                                const CellPaths& paths, int begin, int end, Put put)
{
    const int columns = result.get_field_count();
    std::vector<ObjectList> pathObjects(paths.m_paths.size(), ObjectList(false));
    std::vector<bool> found(paths.m_paths.size());
    ObjectList rowObjects(false);
    RunState& run = query.m_impl->m_run;
    for (int r = begin; r < end; ++r) {
        const OvQueryId& row = *result.get_row(r);
        rowObjects.clear();
        for (int i = 0; i < row.get_count(); ++i)
            if (OvDBObject* object = database.get_object(row.get_id(i)))
                rowObjects.add(object);
        std::fill(found.begin(), found.end(), false);
        for (int c = 0; c < columns; ++c) {
            const OvQueryField& field = *result.get_field(c);
            const size_t path = paths.m_pathOf[static_cast<size_t>(c)];
            ObjectList& objects = pathObjects[path];
            if (!found[path]) {
                objects.clear();
                for (int k = 0; k < field.get_object_count(); ++k) {
                    OvDBObject* object = first_of_type(rowObjects, field.get_object(k));
                    if (!object)
                        return ov_err_message(
                            OvErrC_MissingObjectType, OV_HERE,
                            "Object type %s used in %s field is missing from the query.",
                            field.get_object(k).c_str(), field.get_title().c_str());
                    objects.add(object);
                }
                found[path] = true;
            }
            std::string value;
            run.m_numberGiven = false;
            run.m_cache.m_column = c;
            const int rc = query.compute_value(&database, objects, field, value);
            run.m_cache.m_column = -1;
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            put(std::move(value), run.m_numberGiven, run.m_number);
        }
    }
    return OvErrC_ok;
}

bool OvQuery::Impl::fill_cells_at_once(OvQuery& query, OvDatabase& database, OvQueryResult& result,
                                       const CellPaths& paths, size_t ranges)
{
    std::vector<std::unique_ptr<OvQuery>> copies;
    for (size_t range = 1; range < ranges; ++range) {
        std::unique_ptr<OvQuery> copy = query.concurrent_copy(database);
        if (!copy)
            return false;
        copies.push_back(std::move(copy));
    }
    const size_t columns = static_cast<size_t>(result.get_field_count());
    std::vector<std::vector<ComputedCell>> computed(ranges);
    // A range that fails, raises anything (a message included) or throws makes every cell be
    // computed again on the run's own thread, where it is reported as one thread reports it.
    std::vector<char> failed(ranges, 0); // one byte each: the ranges write theirs at once
    const OvExecOutcome outcome =
        ov_walk_ranges(result.get_row_count(), ranges, [&](size_t range, int begin, int end) {
            OvQuery& walker = range == 0 ? query : *copies[range - 1];
            std::vector<ComputedCell>& cells = computed[range];
            cells.reserve(static_cast<size_t>(end - begin) * columns);
            // Each query keeps the qualifiers of the columns it computes, as a run does.
            const RunScope scope(walker.m_dateRange, walker.m_format, walker.m_impl->m_run.m_cache);
            const int rc =
                compute_rows(walker, database, result, paths, begin, end,
                             [&cells](std::string&& value, bool numberGiven, double number) {
                                 cells.push_back({std::move(value), number, numberGiven});
                             });
            failed[range] = ov_err_is_error(rc);
        });
    if (outcome.failed() || std::find(failed.begin(), failed.end(), 1) != failed.end())
        return false;
    for (std::vector<ComputedCell>& cells : computed)
        for (ComputedCell& cell : cells)
            add_cell(result, std::move(cell.m_value), cell.m_numberGiven, cell.m_number);
    return true;
}

std::unique_ptr<OvQuery> OvQuery::concurrent_copy(const OvDatabase& /*database*/) const
{
    return nullptr;
}

int OvQuery::compute_value(OvDatabase* database, const ObjectList& objects, const OvQueryCond& item,
                           std::string& value)
{
    if (ov_err_is_error(apply_qualifiers(item)))
        return ov_err_pass(OV_HERE, nullptr);
    const std::string& field = item.get_field();
    if (field == OvQueryCondSpec::spec_field) {
        if (objects.length() == 0)
            return ov_err_message(OvErrC_MissingObjectType, OV_HERE,
                                  "Spec conditions need an Entry");
        const OvDBObject& object = *objects[0];
        const OvObjectSpec* spec =
            database ? database->get_object_spec(object.get_spec_id()) : nullptr;
        if (spec) {
            value = spec->get_name();
            return OvErrC_ok;
        }
        // A deleted specification leaves its objects nameless, not the program stopped.
        value.clear();
        ov_err_message(OvErrC_ObjectIdNotFound, OV_HERE, "Could not find object spec for object %d",
                       object.get_id());
        return OvErrC_ok;
    }
    if (objects.length() == 0)
        return OvErrC_okFailed;
    const OvDBObject& object = *objects[0];
    if (field == OvQueryCondId::id_field) {
        value = ov_int_to_text(object.get_id());
        return OvErrC_ok;
    }
    if (field == kAllVariablesField) {
        for (int i = 0; i < object.get_variable_count(false); ++i) {
            value += object.get_variable(i, false)->get_value();
            value += kValueSeparator;
        }
        return OvErrC_ok;
    }
    const OvVariable* variable = object.find_variable(field, false);
    if (!variable)
        return OvErrC_okFailed;
    value = variable->get_value();
    return OvErrC_ok;
}

int OvQuery::apply_qualifiers(const OvQueryCond& item)
{
    RunCache& cache = m_impl->m_run.m_cache;
    const bool byColumn = cache.m_running && cache.m_column >= 0;
    const size_t column = static_cast<size_t>(cache.m_column);
    if (byColumn && column < cache.m_columns.size() && cache.m_columns[column].m_item == &item) {
        m_dateRange = cache.m_columns[column].m_range;
        m_format = cache.m_columns[column].m_format;
        return OvErrC_ok;
    }
    if (const OvDateSlot* period = period_of(item)) {
        m_dateRange = *period;
    } else {
        const std::string& start = item.get_qualifier(OvQueryCond::qualifier_start);
        const std::string& end = item.get_qualifier(OvQueryCond::qualifier_end);
        if (start.empty() || end.empty())
            m_dateRange.set_max();
        else
            m_dateRange = OvDateSlot(date_of(start), date_of(end));
    }
    m_format = item.get_qualifier(OvQueryCond::qualifier_format);
    // The columns stay as they are while the run lasts.
    if (byColumn) {
        if (column >= cache.m_columns.size())
            cache.m_columns.resize(column + 1);
        cache.m_columns[column] = RunCache::Qualified{&item, m_dateRange, m_format};
    }
    return OvErrC_ok;
}

void OvQuery::give_number(double number)
{
    m_impl->m_run.m_number = number;
    m_impl->m_run.m_numberGiven = true;
}

const OvDate& OvQuery::date_of(const std::string& text)
{
    RunCache::Dates& dates = m_impl->m_run.m_cache.m_dates;
    auto found = dates.find(text);
    if (found == dates.end())
        found = dates.emplace(text, OvDate(text)).first;
    return found->second;
}

int OvQuery::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    Impl& d = *m_impl;
    if (out) {
        d.m_expanded = d.m_text;
        // An error in the text is the query's own, reported wherever queries are parsed; it
        // must not stop the journal or the save that writes every object.
        if (ov_err_is_serious(parse(false, nullptr)))
            return ov_err_pass(OV_HERE, "while writing the query %s", d.m_name.c_str());
    }
    int rc = serialise_string(in, out, prefix, "name", d.m_name);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string(in, out, prefix, "text", d.m_text);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlObjectArray<OvQueryCond> conditions(d.m_condition);
    rc = serialise_objects(in, out, prefix, "cond", conditions);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlObjectArray<OvQueryField> fields(d.m_field);
    rc = serialise_objects(in, out, prefix, "field", fields);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    OvSrlObjectArray<OvQueryPrompt> prompts(d.m_prompt);
    rc = serialise_objects(in, out, prefix, "prompt", prompts);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return serialise_base(in, out, kBasePrefix);
}

int OvQuery::write_definition(std::ostream& out) const
{
    const Impl& d = *m_impl;
    int line = 0;
    const char* unwritable = nullptr;
    if (find_unwritable(d.m_text, line, unwritable))
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                              "Cannot export the query \"%s\": its line %d holds a %s.",
                              d.m_name.c_str(), line, unwritable);
    out << OvDBParser::rule_line << '\n';
    out << OvQueryParser::block_open << d.m_name << '\n';
    out << d.m_text;
    if (d.m_text.empty() || d.m_text.back() != '\n')
        out << '\n';
    out << OvQueryParser::block_close << '\n';
    return OvErrC_ok;
}

std::ostream& OvQuery::dump(std::ostream& out, int indent) const
{
    const Impl& d = *m_impl;
    OvDump dump(kName, out, indent);
    dump.entry("m_dateRange", m_dateRange.to_text(kSettingsFormat));
    dump.entry("m_format", m_format);
    dump.entry("impl->m_name", d.m_name);
    dump.entry("impl->m_text", d.m_text);
    dump.entry("impl->m_expanded", d.m_expanded);
    dump_elements(dump, "impl->m_condition", d.m_condition);
    dump_elements(dump, "impl->m_field", d.m_field);
    dump_elements(dump, "impl->m_prompt", d.m_prompt);
    dump.entry("impl->m_fileName", d.m_fileName);
    dump.entry("impl->m_fileLine", std::to_string(d.m_fileLine));
    return dump_base(dump, indent);
}

std::ostream& operator<<(std::ostream& out, const OvQuery& query)
{
    query.write(out);
    return out;
}

} // namespace Orvalin

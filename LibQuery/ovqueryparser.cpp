/*
 * Reads the tag list of a query section, such as a field or a condition, from the token stream of
 * OvDBParser into pairs of tag and value. read_tag_list checks only the punctuation and that a tag
 * starts with a letter. What a tag means, and whether it fits the section, is left to its caller.
 */
#include "ovqueryparser.h"

#include "ovdump.h"
#include "overrfunctions.h"
#include "textutils.h"

#include <ostream>

namespace Orvalin {

namespace {

constexpr char kQuote = '"';
constexpr char kEquals = '=';
constexpr char kPairSeparator = ',';
constexpr char kListEnd = ';';
const std::string kSectionColon = ":";

// The size test guards the index against an empty token and keeps a longer token that merely
// begins with a comma or semicolon as part of the value.
bool ends_value(const std::string& token)
{
    return token.size() == 1 && (token[0] == kPairSeparator || token[0] == kListEnd);
}

} // namespace

// The section and tag names of the query text format. read_tag_list does not compare what it reads
// with them, so an unknown tag reaches the list like a known one.
const std::string OvQueryParser::block_open = "<";
const std::string OvQueryParser::block_close = ">";
const std::string OvQueryParser::field_section = "Field";
const std::string OvQueryParser::condition_section = "Condition";
const std::string OvQueryParser::prompt_section = "Prompt";
const std::string OvQueryParser::tag_title = "Title";
const std::string OvQueryParser::tag_from = "From";
const std::string OvQueryParser::tag_value = "Value";
const std::string OvQueryParser::tag_range_type = "RangeType";
const std::string OvQueryParser::tag_range_start = "RangeStart";
const std::string OvQueryParser::tag_range_end = "RangeEnd";
const std::string OvQueryParser::tag_range_div = "RangeDiv";
const std::string OvQueryParser::tag_less_than = "LessThan";
const std::string OvQueryParser::tag_greater_than = "GreaterThan";
const std::string OvQueryParser::tag_equal = "Equal";
const std::string OvQueryParser::tag_not_equal = "NotEqual";
const std::string OvQueryParser::tag_regex = "Regex";
const std::string OvQueryParser::tag_id = "ID";
const std::string OvQueryParser::tag_spec = "Spec";
const std::string OvQueryParser::tag_text = "Text";

OvQueryParser::OvQueryParser() = default;

OvQueryParser::OvQueryParser(const OvQueryParser& other) = default;

OvQueryParser& OvQueryParser::operator=(const OvQueryParser& other)
{
    if (this != &other)
        OvDBParser::operator=(other);
    return *this;
}

OvQueryParser::~OvQueryParser() = default;

bool OvQueryParser::operator==(const OvQueryParser& other) const
{
    return OvDBParser::operator==(other);
}

// Starts at the colon, so the section word must already be consumed. Pairs are appended without
// clearing the list, and those read before an error stay in it. The input : Title=Order
// No,Value="a,b"; gives the pairs Title with Order No and Value with a,b.
int OvQueryParser::read_tag_list(OvQueryTagList& list, const std::string& prefix,
                                 const std::string& section)
{
    // Built once up front because every error below ends with it; for "Field" it shows the form
    // Field: Tag=Value,Tag="Value";
    const std::string help = ov_format("%s should be defined as %s: Tag=Value,Tag=\"Value\";",
                                       section.c_str(), section.c_str());
    if (!take_text(kSectionColon))
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Missing ':' - %s",
                              prefix.c_str(), help.c_str());
    for (;;) {
        skip_space();
        // This also refuses a comma with no pair after it: in Title=A,; the next token is the
        // semicolon, not a tag.
        if (!first_is_alpha())
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                  "%s Unknown '%s' - Should be a new tag - %s", prefix.c_str(),
                                  first().c_str(), help.c_str());
        const std::string tag = take_first();
        if (!take_char(kEquals))
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                  "%s Unknown '%s' - Should be '=' sign - %s", prefix.c_str(),
                                  first().c_str(), help.c_str());
        std::string value;
        if (take_char(kQuote)) {
            // The quoted text is one token, so commas and semicolons inside it stay in it.
            value = take_text_token();
            if (!take_char(kQuote))
                return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                      "%s Missing quote after '%s' - %s", prefix.c_str(),
                                      value.c_str(), help.c_str());
        } else {
            // Each run of white space inside or after a bare value becomes one blank.
            skip_space();
            // The count test ends the loop when the tokens run out; the missing semicolon is then
            // reported below. An equals sign does not end a bare value, and Title=; gives an empty
            // one.
            while (count() > 0 && !ends_value(first())) {
                value += take_first();
                // The blank after the last word is kept too, so Order   No ; is stored as "Order
                // No " with one trailing blank.
                value += skip_space();
            }
        }
        // Added before the separator is checked, so a pair followed by a wrong character is in the
        // list although the call fails. Repeated tags are kept in reading order.
        list.emplace_back(tag, value);
        if (take_char(kListEnd))
            return OvErrC_ok;
        // A comma leads to the next pair; anything else here, including the end of the input, is
        // an error because a list must close with a semicolon.
        if (!take_char(kPairSeparator))
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                  "%s Unknown '%s' - Should be ';' or ',' - %s", prefix.c_str(),
                                  first().c_str(), help.c_str());
    }
}

std::ostream& OvQueryParser::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvQueryParser", out, indent);
    // The base writes one level deeper, under its own section heading.
    OvDBParser::dump(dump.section("Base Class"), indent + 1);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvQueryParser& parser)
{
    return parser.dump(out, 0);
}

} // namespace Orvalin

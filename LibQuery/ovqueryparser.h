#pragma once

#include "ovdbparser.h"

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

// The (tag, value) pairs of one section of a query text, in text order; a tag may recur.
using OvQueryTagList = std::vector<std::pair<std::string, std::string>>;

// The token reader of query text: sections of a keyword, ":" and a list of Tag=Value pairs
// separated by "," and ended by ";", each value bare or in double quotes. The walk over the
// sections and the meaning of the tags belong to the query; this reads one list.
class OvQueryParser : public OvDBParser
{
public:
    // The lines that open ("<" and the name) and close a query block of a definition file.
    static const std::string block_open;
    static const std::string block_close;
    // Section keywords.
    static const std::string field_section;
    static const std::string condition_section;
    static const std::string prompt_section;
    // Tags; "Title", "From" and "Value" serve more than one section.
    static const std::string tag_title;
    static const std::string tag_from;
    static const std::string tag_value;
    static const std::string tag_range_type;
    static const std::string tag_range_start;
    static const std::string tag_range_end;
    static const std::string tag_range_div;
    static const std::string tag_less_than;
    static const std::string tag_greater_than;
    static const std::string tag_equal;
    static const std::string tag_not_equal;
    static const std::string tag_regex;
    static const std::string tag_id;
    static const std::string tag_spec;
    static const std::string tag_text;

    OvQueryParser();
    OvQueryParser(const OvQueryParser& other);
    OvQueryParser& operator=(const OvQueryParser& other);
    ~OvQueryParser() override;

    bool operator==(const OvQueryParser& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;

    // Reads ":" and the list of one section, positioned just after its keyword, appending the
    // pairs to list and consuming up to the closing ";". A malformed list is a severity-1
    // message that starts with prefix and names the section; reading stops at it, and the
    // offending token and everything after it stay.
    int read_tag_list(OvQueryTagList& list, const std::string& prefix, const std::string& section);
};

std::ostream& operator<<(std::ostream& out, const OvQueryParser& parser);

} // namespace Orvalin

/*
 * Checks how one parameter definition collects values, hands them to bound variables, stores
 * tagged settings, copies itself and describes itself in help texts. Values come in through
 * add_value() with a source text, apply() moves them into the bound variable, and a change stamp
 * records whether the values altered. Several tests draw a stamp with next_stamp(), make one call
 * and then ask is_changed_since(). The later part covers OvParamOption and OvParamValue, which add
 * synopses and help lines to OvParamBase. Larger sets of cases sit in tables, with SCOPED_TRACE
 * telling which one failed.
 */
#include "ovparambase.h"
#include "ovtesterror.h"

#include <cstdlib>
#include <sstream>
#include <vector>

using namespace Orvalin;

namespace {

const char* const kUserFile = "/home/user/.config/app.cfg";
const char* const kSystemFile = "/opt/app/app.cfg";
// The command line is the empty source. A parameter without values reports the same text, so
// get_latest_source() alone cannot tell the two apart.
const char* const kCommandLine = "";

// Each value followed by ";", so one empty value reads ";" and no value "".
std::string values_of(const OvParamBase& param)
{
    std::string text;
    for (int i = 0; i < param.get_value_count(); ++i)
        text += param.get_value(i) + ";";
    return text;
}

std::string list_text(const OvPtrArray<std::string>& list)
{
    std::string text;
    for (int i = 0; i < list.length(); ++i)
        text += *list[i] + ";";
    return text;
}

struct Given {
    const char* value;
    const char* source;
};

// The values in before are added first, as setup; last is the one call under test, and stamped
// tells whether that call counts as a change.
struct AddCase {
    const char* what;
    bool multiple;
    std::vector<Given> before;
    Given last;
    const char* values;
    const char* source;
    bool stamped;
};

// A value from the source used last is appended to a list or overwrites a single value; a value
// from a new source first drops the held ones. With a and b from the user file, c from the system
// file leaves only c. The stamp follows the resulting values, not the source: a replaced by a is
// no change even though the source moves on, but a and b cut down to a is one.
const AddCase kAddCases[] = {
    {"a single value keeps the last of one file",
     false,
     {{"a", kUserFile}},
     {"b", kUserFile},
     "b;",
     kUserFile,
     true},
    {"a list collects the values of one file",
     true,
     {{"a", kUserFile}},
     {"b", kUserFile},
     "a;b;",
     kUserFile,
     true},
    {"the system file replaces the user file",
     true,
     {{"a", kUserFile}, {"b", kUserFile}},
     {"c", kSystemFile},
     "c;",
     kSystemFile,
     true},
    {"the command line replaces both files",
     true,
     {{"a", kUserFile}, {"b", kUserFile}, {"c", kSystemFile}},
     {"d", kCommandLine},
     "d;",
     kCommandLine,
     true},
    {"the same text is one source",
     true,
     {{"a", kSystemFile}},
     {"b", kSystemFile},
     "a;b;",
     kSystemFile,
     true},
    {"the same value from a new source is no change",
     true,
     {{"a", kUserFile}},
     {"a", kSystemFile},
     "a;",
     kSystemFile,
     false},
    {"a single value given again is no change",
     false,
     {{"a", kUserFile}},
     {"a", kUserFile},
     "a;",
     kUserFile,
     false},
    {"a list given its value again holds it twice",
     true,
     {{"a", kUserFile}},
     {"a", kUserFile},
     "a;a;",
     kUserFile,
     true},
    {"a first empty value is a change", false, {}, {"", kCommandLine}, ";", kCommandLine, true},
    {"a list cut down to its first value is a change",
     true,
     {{"a", kUserFile}, {"b", kUserFile}},
     {"a", kSystemFile},
     "a;",
     kSystemFile,
     true},
};

} // namespace

TEST(ParamAddValue, ReplacesOrCollectsBySourceAndStampsChanges)
{
    for (const AddCase& c : kAddCases) {
        SCOPED_TRACE(c.what);
        OvParamBase param("p", "A parameter.", c.multiple, false);
        for (const Given& g : c.before)
            param.add_value(g.value, g.source);
        // Drawn after the setup, so only the call that follows can make is_changed_since() true.
        const int stamp = OvParamBase::next_stamp();
        param.add_value(c.last.value, c.last.source);
        EXPECT_EQ(c.values, values_of(param));
        EXPECT_EQ(c.source, param.get_latest_source());
        EXPECT_EQ(c.stamped, param.is_changed_since(stamp));
    }
}

TEST(ParamAddValue, ClearingEmptiesValuesAndSourceButKeepsTheStamp)
{
    OvParamBase param("p", "A parameter.", true, false);
    param.add_value("a", kUserFile);
    const int stamp = OvParamBase::next_stamp();
    // Clearing is not reported as a change, so a caller that goes by stamps alone will not notice
    // it.
    param.clear_values();
    EXPECT_EQ(0, param.get_value_count());
    EXPECT_EQ("", param.get_latest_source());
    EXPECT_FALSE(param.is_changed_since(stamp));
    // After clearing, the file's first value is collected afresh.
    param.add_value("b", kUserFile);
    EXPECT_EQ("b;", values_of(param));
}

TEST_F(OvErrorFixture, ParamValueOutOfRangeIsTheEmptyText)
{
    OvParamBase param("p", "A parameter.", false, false);
    param.add_value("a", kUserFile);
    EXPECT_EQ("a", param.get_value(0));
    EXPECT_EQ("", param.get_value(-1));
    EXPECT_EQ("", param.get_value(1));
    EXPECT_FALSE(m_error->has_error());
}

namespace {

enum class Target { String, List, Bool };

// A multi-valued definition bound to a string, which no constructor offers.
class MultiStringParam : public OvParamBase
{
public:
    // Needs the multiple flag: a single-valued definition would overwrite a with b, and the rule
    // that a string takes the first value could not be seen.
    explicit MultiStringParam(std::string* target) : OvParamBase("s", "A string.", true, false)
    {
        bind(target);
    }
};

struct ApplyCase {
    const char* what;
    Target target;
    std::vector<const char*> values;
    const char* expected;
};

// A flag turns true as soon as a value is held, and the text of the value does not matter, so 0
// and false also give true. Without values the variable stays as it was, which lets a default set
// beforehand survive.
const ApplyCase kApplyCases[] = {
    {"a string takes the first value", Target::String, {"a", "b"}, "a"},
    {"a string without values keeps its text", Target::String, {}, "keep"},
    {"a list is replaced by copies of the values", Target::List, {"a", "b"}, "a;b;"},
    {"a list without values keeps its items", Target::List, {}, "old;"},
    {"a flag holding 0 turns true", Target::Bool, {"0"}, "true"},
    {"a flag holding false turns true", Target::Bool, {"false"}, "true"},
    {"a flag holding the empty text turns true", Target::Bool, {""}, "true"},
    {"a flag without values is left alone", Target::Bool, {}, "false"},
};

} // namespace

TEST(ParamApply, FillsTheBoundVariableOnlyWhenHoldingValues)
{
    for (const ApplyCase& c : kApplyCases) {
        SCOPED_TRACE(c.what);
        std::string text = "keep";
        OvPtrArray<std::string> list;
        list.add(new std::string("old"));
        bool flag = false;
        // Whatever is built here is cut down to OvParamBase. That is enough, because the base
        // holds the three target pointers, of which one is set, and apply() works on them.
        OvParamBase option = c.target == Target::String ? MultiStringParam(&text)
                             : c.target == Target::List
                                 ? OvParamBase(OvParamOption("l", "A list.", &list, false))
                                 : OvParamBase(OvParamOption("f", "A flag.", &flag));
        for (const char* value : c.values)
            option.add_value(value, kCommandLine);
        const int stamp = OvParamBase::next_stamp();
        option.apply();
        EXPECT_FALSE(option.is_changed_since(stamp));
        const std::string result = c.target == Target::String ? text
                                   : c.target == Target::List ? list_text(list)
                                                              : (flag ? "true" : "false");
        EXPECT_EQ(c.expected, result);
    }
}

TEST(ParamApply, NeverWritesFalse)
{
    bool flag = true;
    OvParamOption option("f", "A flag.", &flag);
    // No value was added, so the variable keeps the true it started with.
    option.apply();
    EXPECT_TRUE(flag);
}

TEST(ParamApply, PositionalValuesFillTheirVariables)
{
    std::string file;
    OvPtrArray<std::string> files;
    OvParamValue single("file", "A file.", &file, true);
    OvParamValue many("files", "Files.", &files, false);
    // Both get the same two values from one source. single keeps only y.ovf, the last, so that is
    // also its first value when apply() runs; many keeps both in order.
    for (const char* value : {"x.ovf", "y.ovf"}) {
        single.add_value(value, kCommandLine);
        many.add_value(value, kCommandLine);
    }
    single.apply();
    many.apply();
    EXPECT_EQ("y.ovf", file);
    EXPECT_EQ("x.ovf;y.ovf;", list_text(files));
}

TEST(ParamTags, FindsReplacesAndAppendsTaggedEntries)
{
    // The three flags are, in order, multiple values, takes a value and mandatory. OvParamValue
    // has only the first and the last.
    OvParamOption settings(kOvParamSystemName, "System options", true, true, false);
    for (const char* entry : {"b=1", "a=2=3", "a=4", "abc", "k=v\nmore"})
        settings.add_value(entry, kUserFile);
    // The first matching entry wins, so a gives 2=3 and not 4. An entry without an equals sign has
    // the empty tag, and a value ends at a line break, so k gives v.
    EXPECT_EQ("2=3", settings.get_tag_value("a"));
    EXPECT_EQ("abc", settings.get_tag_value(""));
    EXPECT_EQ("v", settings.get_tag_value("k"));
    EXPECT_EQ("", settings.get_tag_value("missing"));
    EXPECT_EQ("", settings.get_tag_value("A"));

    struct Step {
        const char* tag;
        const char* value;
        const char* entries;
        bool stamped;
    };
    // Each step works on the result of the one before. Setting a replaces both of its entries,
    // repeating it is no change, c is new and goes to the end, and setting k drops the old second
    // line along with v.
    const Step steps[] = {
        {"a", "5", "b=1;a=5;a=5;abc;k=v\nmore;", true},
        {"a", "5", "b=1;a=5;a=5;abc;k=v\nmore;", false},
        {"c", "6", "b=1;a=5;a=5;abc;k=v\nmore;c=6;", true},
        {"k", "w", "b=1;a=5;a=5;abc;k=w;c=6;", true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.tag) + "=" + s.value);
        const int stamp = OvParamBase::next_stamp();
        EXPECT_EQ(OvErrC_ok, settings.set_tag_value(s.tag, s.value));
        EXPECT_EQ(s.entries, values_of(settings));
        EXPECT_EQ(s.stamped, settings.is_changed_since(stamp));
        EXPECT_EQ(kUserFile, settings.get_latest_source());
    }
}

TEST_F(OvErrorFixture, ParamTagOnASingleValueIsRefused)
{
    OvParamOption single("finance", "Name of the finance DB file.", false, true, false);
    single.add_value("x.ovf", kUserFile);
    EXPECT_THROW(single.set_tag_value("t", "v"), OvErrDetails);
    return_on_all();
    const int rc = single.set_tag_value("width", "640");
    EXPECT_EQ(3, OvErrDetails::value_severity(rc));
    EXPECT_EQ(OvErrC_ParamInvalid, m_error->get_code());
    EXPECT_EQ("Attempting to set tag width, value 640 on single value param finance.",
              m_error->get_details(OvErrAspect_Details));
    EXPECT_EQ("x.ovf;", values_of(single));
}

TEST(ParamTags, SplitsAnEntryAtTheFirstEqualsSign)
{
    struct Case {
        const char* entry;
        const char* tag;
        const char* value;
    };
    // Only the first equals sign splits, so a=2=3 gives a and 2=3. Text without one is all value,
    // and anything after a line break is cut off: ab, a break and cd give an empty tag and the
    // value ab.
    const Case cases[] = {
        {"a=b", "a", "b"}, {"a=2=3", "a", "2=3"}, {"abc", "", "abc"},   {"=x", "", "x"},
        {"a=", "a", ""},   {"t=v\nw", "t", "v"},  {"ab\ncd", "", "ab"}, {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        std::string tag = "old";
        std::string value = "old";
        ov_split_tag_value(c.entry, tag, value);
        EXPECT_EQ(c.tag, tag);
        EXPECT_EQ(c.value, value);
    }
}

TEST(ParamEnvironment, AppendsTheVariableAsAFurtherValue)
{
    const char* const variable = "OV_TEST_PARAM_ENVIRONMENT";
    OvParamBase param("p", "A parameter.", true, false);
    param.add_value("a", kUserFile);

    ::unsetenv(variable);
    int stamp = OvParamBase::next_stamp();
    param.read_environment(variable);
    EXPECT_EQ("a;", values_of(param));
    EXPECT_EQ(kUserFile, param.get_latest_source());
    EXPECT_FALSE(param.is_changed_since(stamp));

    for (const char* text : {"x", ""}) {
        SCOPED_TRACE(text);
        ::setenv(variable, text, 1);
        stamp = OvParamBase::next_stamp();
        // Unlike add_value(), this appends although the source differs from the last one, so a
        // from the user file stays. A variable set to empty text still counts as a value, which
        // gives a;x;; at the end.
        param.read_environment(variable);
        EXPECT_EQ("Environment", param.get_latest_source());
        EXPECT_TRUE(param.is_changed_since(stamp));
    }
    ::unsetenv(variable);
    EXPECT_EQ("a;x;;", values_of(param));
}

TEST(ParamWrite, WritesOneLinePerValue)
{
    OvParamBase param(kOvParamSystemName, "System options", true, false);
    for (const char* value : {"alpha=1", "beta=two words"})
        param.add_value(value, kUserFile);
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, param.write_values(out));
    EXPECT_EQ("System=alpha=1\nSystem=beta=two words\n", out.str());
}

TEST(ParamCopy, SharesTheTargetsAndTakesANewStamp)
{
    std::string file;
    OvParamOption original("file", "A file.", &file, true, std::string("input"));
    original.set_hidden(true);
    original.add_value("x.ovf", kUserFile);

    const int stamp = OvParamBase::next_stamp();
    OvParamOption copy(original);
    // A copy counts as changed from the moment it is made, though its values equal the original's.
    EXPECT_TRUE(copy.is_changed_since(stamp));
    EXPECT_FALSE(original.is_changed_since(stamp));
    EXPECT_TRUE(copy == original);
    EXPECT_TRUE(copy.is_hidden());
    EXPECT_EQ(kUserFile, copy.get_latest_source());
    EXPECT_EQ("input", copy.get_equivalent());
    // The copy shares the pointer that the original was bound to, so it fills the same variable.
    copy.apply();
    EXPECT_EQ("x.ovf", file);

    // The copy's values are its own.
    copy.add_value("y.ovf", kCommandLine);
    EXPECT_EQ("x.ovf;", values_of(original));

    const int before = OvParamBase::next_stamp();
    // Self-assignment must not lose the values it is copying from, and it still takes a new stamp.
    copy = copy;
    EXPECT_TRUE(copy.is_changed_since(before));
    EXPECT_EQ("y.ovf;", values_of(copy));
}

TEST(ParamCopy, EqualityComparesEverythingButTargetsAndStamps)
{
    std::string one;
    std::string two;
    const OvParamOption base("file", "A file.", &one, false);
    EXPECT_TRUE(base == OvParamOption("file", "A file.", &two, false));

    struct Change {
        const char* what;
        void (*apply)(OvParamOption&);
    };
    // Each change touches one compared member and must be enough to break equality. The
    // replacement options are bound to no variable, which does not disturb the result since
    // targets are not compared. The added value comes from the empty source, the same as before,
    // so only the value differs.
    const Change changes[] = {
        {"description",
         [](OvParamOption& o) { o = OvParamOption("file", "B", false, true, false); }},
        {"hidden", [](OvParamOption& o) { o.set_hidden(true); }},
        {"a value", [](OvParamOption& o) { o.add_value("a", kCommandLine); }},
        {"the equivalent", [](OvParamOption& o) { o.set_equivalent("input"); }},
        {"the mandatory flag",
         [](OvParamOption& o) { o = OvParamOption("file", "A file.", false, true, true); }},
        {"the takes-value flag",
         [](OvParamOption& o) { o = OvParamOption("file", "A file.", false, false, false); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        OvParamOption changed(base);
        c.apply(changed);
        EXPECT_FALSE(changed == base);
    }

    OvParamOption fromFile(base);
    OvParamOption fromCommandLine(base);
    fromFile.add_value("a", kUserFile);
    fromCommandLine.add_value("a", kCommandLine);
    EXPECT_FALSE(fromFile == fromCommandLine);
}

TEST(ParamReset, EmptiesAndUnbindsTheDefinition)
{
    std::string file = "keep";
    OvParamOption option("file", "A file.", &file, true, std::string("input"));
    option.add_value("x.ovf", kUserFile);

    // reset(false) keeps the name but clears the takes-value flag and the equivalent. It is tried
    // on a copy so that the option itself is still filled for reset(true).
    OvParamOption kept(option);
    kept.reset(false);
    EXPECT_EQ("file", kept.get_name());
    EXPECT_FALSE(kept.takes_value());
    EXPECT_EQ("", kept.get_equivalent());

    const int stamp = OvParamBase::next_stamp();
    option.reset(true);
    EXPECT_TRUE(option.is_changed_since(stamp));
    EXPECT_TRUE(option == OvParamOption("", "", false, false, false));
    EXPECT_EQ("", option.get_latest_source());
    // The definition still accepts values, but its link to file is gone, so apply() has nowhere to
    // put them.
    option.add_value("y.ovf", kCommandLine);
    option.apply();
    EXPECT_EQ("keep", file);
}

TEST(ParamConstruct, EachFormSetsItsFlags)
{
    bool flag = false;
    std::string text;
    OvPtrArray<std::string> list;
    struct Case {
        const char* what;
        // Stored as the base class, which has no takes_value(); that is why this flag is checked
        // on fresh options after the loop.
        OvParamBase param;
        bool multiple;
        bool mandatory;
    };
    const Case cases[] = {
        {"flag", OvParamOption("f", "", &flag), false, false},
        {"list option", OvParamOption("l", "", &list, true), true, true},
        {"string option", OvParamOption("s", "", &text, false), false, false},
        {"general option", OvParamOption("g", "", true, false, true), true, true},
        {"string value", OvParamValue("v", "", &text, true), false, true},
        {"list value", OvParamValue("w", "", &list, false), true, false},
        {"unbound value", OvParamValue("u", "", true, true), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.multiple, c.param.is_multiple_values());
        EXPECT_EQ(c.mandatory, c.param.is_mandatory());
        EXPECT_FALSE(c.param.is_hidden());
        EXPECT_EQ(0, c.param.get_value_count());
        EXPECT_EQ(OvErrC_ok, c.param.validate());
    }
    EXPECT_FALSE(OvParamOption("f", "", &flag).takes_value());
    EXPECT_TRUE(OvParamOption("l", "", &list, false).takes_value());
    EXPECT_TRUE(OvParamOption("s", "", &text, false).takes_value());
}

TEST(OptionName, ClassifiesCommandLineArguments)
{
    struct Case {
        const char* argument;
        const char* name;
    };
    // There are three outcomes. Two dashes with a longer name, or one dash with one letter, give
    // the name. Wrong dash counts, as in --x or -xyz, give the whole argument back. Arguments that
    // are no option give empty text, among them -5, which can thus be a negative number. An
    // attached =value is not split off.
    const Case cases[] = {
        {"--name", "name"}, {"--x", "--x"},   {"--", ""},
        {"-x", "x"},        {"-xyz", "-xyz"}, {"-5", ""},
        {"-", ""},          {"file", ""},     {"", ""},
        {"-5x", ""},        {"--5", "--5"},   {"--name=value", "name=value"},
        {"x-y", ""},        {"---", "---"},   {"--System", "System"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(c.name, OvParamOption::option_name(c.argument));
    }
}

TEST(OptionMatches, ComparesTheDashFormsExactly)
{
    // A one-letter form takes one dash and a longer one two, so h and help are matched as -h and
    // --help.
    const OvParamOption help("h", "Help.", false, false, false, "help");
    const OvParamOption version("version", "Version.", false, false, false);
    // Without a name the option matches nothing, not even its equivalent.
    const OvParamOption unnamed("", "Nothing.", false, false, false, "help");
    struct Case {
        const OvParamOption& option;
        const char* argument;
        bool matches;
    };
    const Case cases[] = {
        {help, "-h", true},           {help, "--help", true},       {help, "--h", false},
        {help, "-help", false},       {help, "help", false},        {help, "-H", false},
        {version, "--version", true}, {version, "-version", false}, {unnamed, "--help", false},
        {unnamed, "", false},         {unnamed, "--", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option.get_name() + " " + c.argument);
        EXPECT_EQ(c.matches, c.option.matches(c.argument));
    }
}

TEST(OptionSynopsis, WritesDashFormsEquivalentAndArgument)
{
    struct Case {
        const char* name;
        const char* equivalent;
        bool takesValue;
        bool trailingSpace;
        const char* synopsis;
    };
    // The name comes first, then the equivalent, then ARG if a value is taken. The blank at the
    // end is written only on request, and an option without a name gives empty text whatever else
    // is set.
    const Case cases[] = {
        {"v", "version", false, false, "-v|--version"},
        {"o", "output", true, false, "-o|--output ARG"},
        {"o", "output", true, true, "-o|--output ARG "},
        {"noLastDBLoad", "", false, false, "--noLastDBLoad"},
        {"man", "", false, true, "--man "},
        {"f", "", true, false, "-f ARG"},
        {"", "help", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.synopsis);
        const OvParamOption option(c.name, "", false, c.takesValue, false, c.equivalent);
        EXPECT_EQ(c.synopsis, option.get_synopsis(c.trailingSpace));
    }
}

TEST(ValueSynopsis, BracketsOptionalAndMarksLists)
{
    struct Case {
        const char* name;
        bool multiple;
        bool mandatory;
        const char* synopsis;
    };
    const Case cases[] = {
        {"finance", false, false, "[finance]"},
        {"file", true, false, "[file...]"},
        {"file", true, true, "file..."},
        {"file", false, true, "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.synopsis);
        EXPECT_EQ(c.synopsis, OvParamValue(c.name, "", c.multiple, c.mandatory).get_synopsis());
    }
}

TEST(HelpLine, RightAlignsTheSynopsisAndMarksRequiredValues)
{
    const std::string longName(30, 'n');
    struct Case {
        const char* what;
        OvParamOption option;
        const char* prefix;
        std::string line;
    };
    // Prefix and padding together make the synopsis end at column 25: 13 blanks and the 12
    // characters of -v|--version. When prefix and synopsis are longer than that, as with 3 plus 32
    // characters, nothing is cut and no blanks are added. Only an option that is mandatory and
    // takes a value is marked as required, so -q is not.
    const Case cases[] = {
        {"a flag",
         OvParamOption("v", "Output the program version information.", false, false, false,
                       "version"),
         "   ", "             -v|--version  Output the program version information."},
        {"a mandatory value option", OvParamOption("o", "Output.", false, true, true, "output"),
         "   ", "          -o|--output ARG  Output. (required)"},
        {"an optional value option", OvParamOption("o", "Output.", false, true, false), "   ",
         "                   -o ARG  Output."},
        {"a mandatory flag", OvParamOption("q", "Quiet.", false, false, true), "   ",
         "                       -q  Quiet."},
        {"a line too long to align", OvParamOption(longName, "Long.", false, false, false), "   ",
         "   --" + longName + "  Long."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.line, c.option.get_help_line(c.prefix, kOvParamHelpWidth, "  "));
    }
}

TEST(HelpLine, RightAlignsThePositionalValueName)
{
    const std::string longName(30, 'n');
    // Ends at the same column as the options although the prefix is one blank longer, so the width
    // includes the prefix. These lines use the bare name, without brackets, dots or a required
    // mark.
    EXPECT_EQ("                  finance  Name of the finance DB file.",
              OvParamValue("finance", "Name of the finance DB file.", false, false)
                  .get_help_line("    ", kOvParamHelpWidth, "  "));
    EXPECT_EQ("                     file  A file.",
              OvParamValue("file", "A file.", false, true)
                  .get_help_line("    ", kOvParamHelpWidth, "  "));
    EXPECT_EQ(
        "P" + longName + ": Long.",
        OvParamValue(longName, "Long.", true, false).get_help_line("P", kOvParamHelpWidth, ": "));
}

TEST(ParamDump, WritesTheMembersAndTheBaseClassSection)
{
    OvParamOption option("f", "A flag.", false, false, false, "flag");
    option.add_value("on", kUserFile);
    std::ostringstream out;
    out << option;
    // The stamp at the very end varies with what ran before, so the comparison stops after the
    // last blank, just in front of the number.
    const std::string text = out.str();
    EXPECT_EQ("OvParamOption\n"
              " takesValue: 0\n"
              " equivalent: flag\n"
              " Base Class\n"
              "    OvParamBase\n"
              "     stringTarget:   (nil)\n"
              "     listTarget:     (nil)\n"
              "     boolTarget:     (nil)\n"
              "     name:           f\n"
              "     description:    A flag.\n"
              "     latestSource:   /home/user/.config/app.cfg\n"
              "     multipleValues: 0\n"
              "     mandatory:      0\n"
              "     hidden:         0\n"
              "     value[0]:       on\n"
              "     changeStamp:    ",
              text.substr(0, text.rfind(' ') + 1));
}

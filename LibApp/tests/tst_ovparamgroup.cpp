/*
 * Checks how command line arguments are turned into named values, and how the groups describing
 * those arguments are built, validated, copied, printed and looked up. The parse tests build a
 * group, enter its items in two value sets, then hand an argument list to parse(), which fills
 * both sets and empties the list on success. A table of rows drives one parser test, and each row
 * gets fresh groups and sets. Tests on the OvErrorFixture share m_error, so looping ones clear it
 * per row. The remaining tests need no error object and compare exact help text, set contents or
 * group state.
 */
#include "ovparamoptiongroup.h"
#include "ovparamvaluegroup.h"
#include "ovtesterror.h"
#include "ovtestparams.h"

#include <sstream>

using namespace Orvalin;

namespace {

// Merely a source label handed to set() along with a value; the tests here never open it.
const char* const kUserFile = "/home/user/.config/app.cfg";

// The ways of calling a program that the parse cases use.
enum class Kind {
    // Short and long names sit side by side so that the dash rules can be tested: "-f" and
    // "--file" are accepted, "--f" and "-file" are not.
    Finance,       // the finance group with an option group "Extra": file ARG, -f, add ARG (list)
    NoValues,      // options only
    // Positional values are not filled simply from the left: a single argument goes to m, because
    // the mandatory value is served before the optional one.
    OptionalFirst, // [o] then m
    OptionalList,  // [file...]
    // The list must leave enough for what follows it: of three arguments, one is kept for dest and
    // files gets the other two.
    MandatoryList, // files... then dest
    Ledger,        // a mandatory option that takes a value
};

// The flags of an option are, in order, list, takes a value, mandatory; a positional value has
// just list and mandatory. The option groups built here are locals that end with their case, so
// the returned group must hold copies of them. The finance group is tied to the caller's targets,
// which callers therefore declare first so that they outlive it.
OvParamValueGroup make_group(Kind kind, OvTestFinanceTargets& targets)
{
    OvParamValueGroup group("", "The test group.", "");
    switch (kind) {
    case Kind::Finance: {
        // Replaces the placeholder group made above as a whole, so its name and description do not
        // survive for this kind.
        group = ov_test_finance_group(targets);
        OvParamOptionGroup extra("Extra", "More options.");
        extra.add_option(OvParamOption("file", "A file.", false, true, false));
        extra.add_option(OvParamOption("f", "A one-letter flag.", false, false, false));
        extra.add_option(OvParamOption("add", "Collected.", true, true, false));
        group.add_option_group(extra);
        break;
    }
    case Kind::NoValues: {
        OvParamOptionGroup options("Flags", "Flags.");
        options.add_option(OvParamOption("quiet", "Quiet.", false, false, false));
        group.add_option_group(options);
        break;
    }
    case Kind::OptionalFirst:
        group.add_value(OvParamValue("o", "Optional.", false, false));
        group.add_value(OvParamValue("m", "Mandatory.", false, true));
        break;
    case Kind::OptionalList:
        group.add_value(OvParamValue("file", "Files.", true, false));
        break;
    case Kind::MandatoryList:
        group.add_value(OvParamValue("files", "Files.", true, true));
        group.add_value(OvParamValue("dest", "Destination.", false, true));
        break;
    case Kind::Ledger: {
        OvParamOptionGroup options("Books", "Books.");
        options.add_option(OvParamOption("ledger", "The ledger.", false, true, true));
        group.add_option_group(options);
        break;
    }
    }
    return group;
}

// One row of the parser table: the arguments to give a group of some kind, and the outcome
// expected.
struct ParseCase {
    const char* what;
    Kind kind;
    std::vector<std::string> args;
    const char* message; // null: the parse succeeds
    // Written as name=value; per filled entry, with list items joined by commas; entries without a
    // value are left out, and a flag shows as "f=;".
    const char* values;  // recorded in both sets, also before a failure
};

// Options are taken from the right, each being removed with its value before the next is looked
// at. In "--file --noLastDBLoad x" the flag goes first, leaving "--file x", so file becomes x. For
// the same reason "--file a --file b" records b and then overwrites it with a, while the list
// option add collects b,a. Positional values come last, so an invalid option keeps them from being
// recorded, but options to its right are already in the sets.
const ParseCase kParseCases[] = {
    {"no arguments", Kind::Finance, {}, nullptr, ""},
    {"a positional value", Kind::Finance, {"x.ovf"}, nullptr, "finance=x.ovf;"},
    {"a negative number is a value", Kind::Finance, {"-5"}, nullptr, "finance=-5;"},
    {"a lone dash is a value", Kind::Finance, {"-"}, nullptr, "finance=-;"},
    {"two dashes are a value", Kind::Finance, {"--"}, nullptr, "finance=--;"},
    {"name=value is no option", Kind::Finance, {"--name=value"}, "Invalid option --name=value", ""},
    {"a value option last", Kind::Finance, {"--file"}, "Option --file requires a value", ""},
    {"a long name after one dash", Kind::Finance, {"-file"}, "Invalid option -file", ""},
    {"a one-letter name after two dashes", Kind::Finance, {"--f"}, "Invalid option --f", ""},
    {"a one-letter flag", Kind::Finance, {"-f"}, nullptr, "f=;"},
    {"a flag after the value",
     Kind::Finance,
     {"x", "--noLastDBLoad"},
     nullptr,
     "noLastDBLoad=;finance=x;"},
    {"a flag before the value",
     Kind::Finance,
     {"--noLastDBLoad", "x"},
     nullptr,
     "noLastDBLoad=;finance=x;"},
    {"an option's value skips the options after it",
     Kind::Finance,
     {"--file", "--noLastDBLoad", "x"},
     nullptr,
     "noLastDBLoad=;file=x;"},
    {"the leftmost single value wins",
     Kind::Finance,
     {"--file", "a", "--file", "b"},
     nullptr,
     "file=a;"},
    {"a list collects from the right",
     Kind::Finance,
     {"--add", "a", "--add", "b"},
     nullptr,
     "add=b,a;"},
    {"an option's value may look like a number",
     Kind::Finance,
     {"--file", "-5"},
     nullptr,
     "file=-5;"},
    {"an option's value may be two dashes", Kind::Finance, {"--file", "--"}, nullptr, "file=--;"},
    {"an option's value may not be an option",
     Kind::Finance,
     {"--file", "--noLastDBLoad"},
     "Option --file requires a value",
     "noLastDBLoad=;"},
    {"one value too many",
     Kind::Finance,
     {"a", "b"},
     "Too many parameters (starting from b).",
     "finance=a;"},
    {"an invalid option stops before the options to its left",
     Kind::Finance,
     {"--noLastDBRecord", "--bogus"},
     "Invalid option --bogus",
     ""},
    {"options to the right of an invalid one are recorded",
     Kind::Finance,
     {"--bogus", "--noLastDBRecord"},
     "Invalid option --bogus",
     "noLastDBRecord=;"},
    {"another group's option",
     Kind::NoValues,
     {"--noLastDBLoad"},
     "Invalid option --noLastDBLoad",
     ""},
    {"no positional values expected",
     Kind::NoValues,
     {"--quiet", "a"},
     "Too many parameters (starting from a).",
     "quiet=;"},
    {"one argument goes to the mandatory value", Kind::OptionalFirst, {"a"}, nullptr, "m=a;"},
    {"two arguments fill both", Kind::OptionalFirst, {"a", "b"}, nullptr, "o=a;m=b;"},
    {"a missing mandatory value", Kind::OptionalFirst, {}, "Too few parameters (missing m).", ""},
    {"three arguments for two values",
     Kind::OptionalFirst,
     {"a", "b", "c"},
     "Too many parameters (starting from c).",
     "o=a;m=b;"},
    {"an optional list takes every argument",
     Kind::OptionalList,
     {"a", "b", "c"},
     nullptr,
     "file=a,b,c;"},
    {"an optional list may stay empty", Kind::OptionalList, {}, nullptr, ""},
    {"a mandatory list leaves the values after it theirs",
     Kind::MandatoryList,
     {"a", "b", "c"},
     nullptr,
     "files=a,b;dest=c;"},
    {"a mandatory list takes one at least",
     Kind::MandatoryList,
     {"a", "b"},
     nullptr,
     "files=a;dest=b;"},
    {"a mandatory list without arguments",
     Kind::MandatoryList,
     {},
     "Too few parameters (missing files).",
     ""},
    {"a mandatory option not given",
     Kind::Ledger,
     {},
     "The ledger option must have a value supplied",
     ""},
    {"a mandatory option given", Kind::Ledger, {"--ledger", "l.ovf"}, nullptr, "ledger=l.ovf;"},
};

} // namespace

TEST_F(OvErrorFixture, ValueGroupParseTakesOptionsBackwardsThenPositionalValues)
{
    for (const ParseCase& c : kParseCases) {
        SCOPED_TRACE(c.what);
        // The error object outlives a row; without this, a failing row would make has_error() true
        // in the next succeeding one.
        m_error->clear();
        OvTestFinanceTargets targets;
        const OvParamValueGroup group = make_group(c.kind, targets);
        OvParamSet values;
        OvParamSet own;
        // Entering the group's items gives both sets the entries that parse() fills in.
        group.add_to_set(values);
        group.add_to_set(own);
        OvPtrArray<std::string> args;
        ov_test_fill_args(args, c.args);

        const int rc = group.parse(args, values, own);
        if (c.message) {
            // Failing rows share this code, so the message is what tells them apart. It is
            // returned, not thrown, although the test leaves the error action at its default.
            EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamInvalid, 1), rc);
            EXPECT_EQ(c.message, m_error->get_details(OvErrAspect_Message));
            EXPECT_EQ(c.message, m_error->get_details(OvErrAspect_Details));
        } else {
            EXPECT_EQ(OvErrC_ok, rc);
            EXPECT_FALSE(m_error->has_error());
            // A successful parse consumes the whole list, options and positional values alike.
            EXPECT_EQ(0, args.length());
        }
        // Checked after failures as well, since parse() does not roll back: "a b" for one value
        // leaves finance=a behind and then reports b.
        EXPECT_EQ(c.values, ov_test_set_values(values));
        EXPECT_EQ(c.values, ov_test_set_values(own));
    }
}

TEST_F(OvErrorFixture, ValueGroupParseReplacesFileValuesAndAcceptsThemForMandatoryOptions)
{
    OvTestFinanceTargets targets;
    const OvParamValueGroup group = make_group(Kind::Ledger, targets);
    OvParamSet values;
    OvParamSet own;
    group.add_to_set(values);
    group.add_to_set(own);
    // Stands for a value read from a settings file before the command line is parsed.
    values.set("ledger", "file.ovf", kUserFile);

    OvPtrArray<std::string> args;
    // No arguments are given, yet the mandatory option is satisfied by the value already in the
    // first set; the second set still has none.
    EXPECT_EQ(OvErrC_ok, group.parse(args, values, own));
    EXPECT_EQ("ledger=file.ovf;", ov_test_set_values(values));

    ov_test_fill_args(args, {"--ledger", "typed.ovf"});
    EXPECT_EQ(OvErrC_ok, group.parse(args, values, own));
    // The typed value replaces the earlier one instead of being added to it.
    EXPECT_EQ("ledger=typed.ovf;", ov_test_set_values(values));
    // Values from the command line carry an empty source, so the file's label must be gone too.
    EXPECT_EQ("", values.find("ledger")->get_latest_source());

    // A set that does not hold the option does not ask for it.
    OvParamSet without;
    ov_test_fill_args(args, {});
    EXPECT_EQ(OvErrC_ok, group.parse(args, without, own));
}

TEST(OptionGroup, ListsItsVisibleOptionsUnderItsName)
{
    OvTestFinanceTargets targets;
    const OvParamValueGroup finance = ov_test_finance_group(targets);
    // Works on a copy, because the finance group is const and an option is about to be added.
    OvParamOptionGroup db(*finance.get_option_group(0));
    OvParamOption secret("secret", "Hidden.", false, false, false);
    // Must come before add_option(), which stores a copy; hiding the local option afterwards would
    // not reach the group.
    secret.set_hidden(true);
    db.add_option(secret);
    std::ostringstream out;
    db.get_help(out);
    // Names are right-aligned to end in column 25, followed by two spaces and the description. The
    // hidden option leaves no line at all.
    EXPECT_EQ("  DB options:\n"
              "\n"
              "         --noLastDBRecord  Don't record this as the most recent DB.\n"
              "           --noLastDBLoad  Don't load the most recent DB.\n"
              "\n",
              out.str());
}

TEST(OptionGroup, FindsOptionsByNameAndEntersThemInOrder)
{
    OvParamOptionGroup group("G", "A group.");
    // The last argument is a second name for the option. Lookup goes by the first name, with case
    // respected, so "output" and "O" find nothing.
    group.add_option(OvParamOption("o", "Output.", false, true, false, "output"));
    group.add_option(OvParamOption("q", "Quiet.", false, false, false));
    EXPECT_EQ(2, group.get_option_count());
    EXPECT_EQ("q", group.get_option(1)->get_name());
    EXPECT_NE(nullptr, group.find_option("o"));
    EXPECT_EQ(nullptr, group.find_option("output"));
    EXPECT_EQ(nullptr, group.find_option("O"));
    EXPECT_EQ(OvErrC_ok, group.validate());

    OvParamSet set;
    // An entry of the same name is kept with its description and position, so add_to_set() appends
    // just o.
    set.add(OvParamBase("q", "Already there.", false, false));
    group.add_to_set(set);
    ASSERT_EQ(2, set.size());
    EXPECT_EQ("Already there.", set.get(0)->get_description());
    EXPECT_EQ("o", set.get(1)->get_name());
}

TEST(OptionGroup, HoldsCopiesAndComparesThemPairwise)
{
    OvParamOption option("o", "Output.", false, true, false);
    OvParamOptionGroup group("G", "A group.");
    group.add_option(option);
    // Changes the caller's option after it was added; the group's copy must keep a count of 0.
    option.add_value("changed", "");
    EXPECT_EQ(0, group.get_option(0)->get_value_count());

    OvParamOptionGroup copy(group);
    EXPECT_TRUE(copy == group);
    // A differing hidden flag is enough to make groups unequal, which also proves that the copy
    // does not share its options with the original.
    copy.get_option(0)->set_hidden(true);
    EXPECT_FALSE(copy == group);
    copy = group;
    EXPECT_TRUE(copy == group);
    copy.add_option(option);
    EXPECT_FALSE(copy == group);

    // With false the options go but the name stays; with true the name is cleared as well.
    copy.reset(false);
    EXPECT_EQ(0, copy.get_option_count());
    EXPECT_EQ("G", copy.get_name());
    copy.reset(true);
    EXPECT_EQ("", copy.get_name());
}

TEST(ValueGroup, WritesTheFinanceUsageBlock)
{
    OvTestFinanceTargets targets;
    const OvParamValueGroup group = ov_test_finance_group(targets);
    std::ostringstream out;
    group.get_help("P", out);
    EXPECT_EQ(ov_test_finance_group_usage("P"), out.str());
}

TEST(ValueGroup, UsageLeavesHiddenItemsOutOfTheSynopsis)
{
    bool flag = false;
    // The group has a name and an alternative, each getting dashes by its own length: "--run|-r".
    OvParamValueGroup group("run", "Run it.", &flag, "r");
    OvParamValue hidden("extra", "Hidden value.", false, true);
    hidden.set_hidden(true);
    group.add_value(OvParamValue("input", "The input.", false, true));
    group.add_value(hidden);
    OvParamOptionGroup secret("Secret", "Hidden options.");
    secret.set_hidden(true);
    secret.add_option(OvParamOption("x", "X.", false, false, false));
    group.add_option_group(secret);
    std::ostringstream out;
    group.get_help("prog", out);
    // The hidden value is missing from the first line but still described below it, whereas the
    // hidden option group appears in neither place.
    EXPECT_EQ("prog --run|-r input \n"
              "\n"
              "    Run it.\n"
              "\n"
              "                    input  The input.\n"
              "                    extra  Hidden value.\n"
              "\n",
              out.str());

    std::ostringstream bare;
    OvParamValueGroup("h", "Display this help page.", &flag, "help").get_help("P", bare);
    EXPECT_EQ("P -h|--help \n\n    Display this help page.\n\n", bare.str());
}

TEST_F(OvErrorFixture, ValueGroupAllowsOneOptionalOrListValue)
{
    // Makes validate() return its code; under the default action this error is thrown, as the next
    // test shows.
    return_on_all();
    struct Case {
        const char* what;
        std::vector<OvParamValue> values;
        bool valid;
    };
    // At most one value may be optional or a list, as two leave the split undecided. With an
    // optional a and a mandatory list b, the arguments "x y" could mean a=x, b=y or just b=x,y.
    const Case cases[] = {
        {"one optional",
         {OvParamValue("a", "", false, false), OvParamValue("b", "", false, true)},
         true},
        {"two optional",
         {OvParamValue("a", "", false, false), OvParamValue("b", "", false, false)},
         false},
        {"optional and a mandatory list",
         {OvParamValue("a", "", false, false), OvParamValue("b", "", true, true)},
         false},
        {"one mandatory list",
         {OvParamValue("a", "", true, true), OvParamValue("b", "", false, true)},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_error->clear();
        OvParamValueGroup group("", "", "");
        for (const OvParamValue& v : c.values)
            group.add_value(v);
        const int rc = group.validate();
        if (c.valid) {
            EXPECT_EQ(OvErrC_ok, rc);
            // The error checks below apply to invalid rows alone.
            continue;
        }
        EXPECT_EQ(OvErrDetails::make_value(OvErrC_ParamAmbiguous, 3), rc);
        EXPECT_EQ("Greater than 1 optional values.", m_error->get_details(OvErrAspect_Details));
    }
}

TEST_F(OvErrorFixture, ValueGroupValidationThrowsUnderTheDefaultAction)
{
    OvParamValueGroup group("", "", "");
    group.add_value(OvParamValue("a", "", false, false));
    group.add_value(OvParamValue("b", "", true, false));
    EXPECT_THROW(group.validate(), OvErrDetails);
}

TEST(ValueGroup, EntersOptionsThenValuesThenItself)
{
    OvTestFinanceTargets targets;
    OvParamValueGroup group = ov_test_finance_group(targets);
    // An option shared by two of its groups is entered once.
    group.add_option_group(*group.get_option_group(0));
    OvParamSet set;
    group.add_to_set(set);
    // Two options, one value and the group itself, whose name is empty, make four. The assertion
    // has to stop the test on a mismatch, because the loop indexes the four names by the set's
    // size.
    ASSERT_EQ(4, set.size());
    const char* names[] = {"noLastDBRecord", "noLastDBLoad", "finance", ""};
    for (int i = 0; i < set.size(); ++i)
        EXPECT_EQ(names[i], set.get(i)->get_name());

    // Options and values are looked up separately: a name of one sort is not found by the search
    // for the other.
    EXPECT_NE(nullptr, group.find_option("noLastDBLoad"));
    EXPECT_EQ(nullptr, group.find_option("finance"));
    EXPECT_NE(nullptr, group.find_value("finance"));
    EXPECT_EQ(nullptr, group.find_value("noLastDBLoad"));
}

TEST(ValueGroup, EqualityLeavesTheOptionGroupsOut)
{
    OvTestFinanceTargets targets;
    const OvParamValueGroup group = ov_test_finance_group(targets);
    OvParamValueGroup other(group);
    EXPECT_TRUE(other == group);
    // Adding an option group does not affect equality, while adding a value below does.
    other.add_option_group(OvParamOptionGroup("More", "More options."));
    EXPECT_TRUE(other == group);
    other.add_value(OvParamValue("more", "", false, true));
    EXPECT_FALSE(other == group);

    // Both lists are emptied, but the description remains until reset(true).
    other.reset(false);
    EXPECT_EQ(0, other.get_value_param_count());
    EXPECT_EQ(0, other.get_option_group_count());
    EXPECT_EQ("Specify the financial DB to load", other.get_description());
    other.reset(true);
    EXPECT_EQ("", other.get_description());
}

TEST(ValueGroup, FlaggedGroupTurnsItsSwitchOnWhenItsNameHoldsAValue)
{
    bool selected = false;
    // The group is given the address of the local switch, and apply() writes through it.
    const OvParamValueGroup group("run", "Run it.", &selected, "");
    OvParamSet set;
    group.add_to_set(set);
    // The entry for "run" exists by now but holds no value, so the switch stays off.
    set.apply();
    EXPECT_FALSE(selected);
    // An empty string still counts as a value: its presence turns the switch on, not its text.
    set.set("run", "", "");
    set.apply();
    EXPECT_TRUE(selected);
}

TEST(ValueGroup, DumpsItsListsAndItsBaseClass)
{
    OvTestFinanceTargets targets;
    std::ostringstream out;
    out << ov_test_finance_group(targets);
    const std::string text = out.str();
    EXPECT_EQ(0u, text.find("OvParamValueGroup\n Values\n    OvParamValue\n"));
    const size_t groups = text.find(" OptionGroups\n    OvParamOptionGroup\n");
    // A value group is itself an option, so the option's part of the dump comes after the group's
    // own lists.
    const size_t base = text.find("\n Base Class\n    OvParamOption\n");
    // Both searches must succeed before the order means anything: a missing base part would give
    // npos, which is greater than any position found and would pass the last check.
    EXPECT_NE(std::string::npos, groups);
    EXPECT_NE(std::string::npos, base);
    EXPECT_LT(groups, base);
}

/*
 * Tests of an object specification: a named text that is parsed into variable declarations, child
 * members, scripts and inherited names. Most cases start from parsed(), which sets the text and
 * parses it, and then flatten a list into one string with the helpers below, so a single
 * comparison covers count, order and content. Merging a base into a derived specification is
 * tested for precedence, repetition and cycles. The remaining cases take a specification out and
 * back, through the database text or through the block of a specification file, and compare the
 * result with the original.
 */
#include "ovdbparser.h"
#include "ovdbscript.h"
#include "ovobjectspec.h"
#include "ovobjectspecchild.h"
#include "ovtesterror.h"
#include "ovvarspec.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace Orvalin {

namespace {

const std::string kRule(72, '#');

OvObjectSpec parsed(const std::string& name, const std::string& text)
{
    // The specification is returned even if parsing fails; the failure is then recorded with the
    // text, and the calling test goes on.
    OvObjectSpec spec(name);
    spec.set_text(text);
    EXPECT_EQ(OvErrC_ok, spec.parse(nullptr)) << text;
    return spec;
}

std::string tags_of_var_specs(const OvObjectSpec& spec)
{
    // Gives for example "Shared=mine;Code=$<Colour>;", in list order, so a declaration moved to
    // another place fails the comparison too.
    std::string tags;
    for (int i = 0; i < spec.get_var_spec_count(); ++i)
        tags += spec.get_var_spec(i)->get_tag() + "=" + spec.get_var_spec(i)->get_spec() + ";";
    return tags;
}

std::string tags_of_children(const OvObjectSpec& spec)
{
    // Pairs each member tag with the specification it refers to, as in "Owner:Company;", which
    // shows whose declaration won after a merge.
    std::string tags;
    for (int i = 0; i < spec.get_child_count(); ++i)
        tags +=
            spec.get_child(i)->get_member_tag() + ":" + spec.get_child(i)->get_spec_name() + ";";
    return tags;
}

std::string names_of_scripts(const OvObjectSpec& spec)
{
    std::string names;
    for (int i = 0; i < spec.get_script_count(); ++i)
        names += spec.get_script(i)->get_name() + "=" + spec.get_script(i)->get_script() + "|";
    return names;
}

std::string inherited(const OvObjectSpec& spec)
{
    std::string names;
    for (int i = 0; i < spec.get_inherit_count(); ++i)
        names += spec.get_inherit(i) + ";";
    return names;
}

std::string block_of(const OvObjectSpec& spec)
{
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, spec.write_text(out));
    return out.str();
}

// Reads one block as a specification file holds it back into a name and a text.
bool read_block(const std::string& block, std::string& name, std::string& text)
{
    std::istringstream in(block);
    std::string line;
    // An empty second line is harmless here: line[0] of an empty string is the null character,
    // which is not a brace.
    if (!std::getline(in, line) || line != kRule || !std::getline(in, line) || line[0] != '{')
        return false;
    name = line.substr(1);
    text.clear();
    while (std::getline(in, line)) {
        // A line holding just the closing brace ends the block, and nothing may follow it. A block
        // that runs out before that line is rejected below.
        if (line == "}")
            return !std::getline(in, line);
        // Each line gets its newline back, so a text written without a final newline reads back
        // with one.
        text += line + "\n";
    }
    return false;
}

using ObjectSpecErrors = OvErrorFixture;

// Holds three variables, two children, two scripts and one inherited name, counts the tests below
// rely on. Colour and Shared differ in that derived_spec() declares the latter itself.
const char* const kBaseText = "inherits Root;\n"
                              "$<Colour> = init(\"red\");\n"
                              "$<Shared> = init(\"base\");\n"
                              "$<Code> = eval(\"$<Colour>\");\n"
                              "$[Owner] = ${Person};\n"
                              "$[Notes] = ${Note}[];\n"
                              "@Script on_create \"base();\";\n"
                              "@Script report \"list();\";\n";

// Declares Shared itself, Code only as a system value without a definition, the member Owner
// with another specification and its own create trigger.
OvObjectSpec derived_spec()
{
    OvObjectSpec spec = parsed("Car", "inherits Vehicle;\n"
                                      "$<Shared> = init(\"mine\");\n"
                                      "$[Owner] = ${Company};\n"
                                      "@Script on_create \"mine();\";\n");
    // The new declaration now belongs to the specification. It lands after the parsed Shared, and
    // that position is still visible in the merged order.
    spec.add_var_spec(new OvVarSpec("Code", "", false, false, true));
    return spec;
}

} // namespace

TEST(ObjectSpec, NewSpecIsEmptyAndNeverUsesASpecOfItsOwn)
{
    const OvObjectSpec spec("Account");
    EXPECT_EQ("Account", spec.get_name());
    EXPECT_EQ("", spec.get_text());
    EXPECT_EQ(0, spec.get_var_spec_count());
    EXPECT_EQ(0, spec.get_child_count());
    EXPECT_EQ(0, spec.get_inherit_count());
    EXPECT_FALSE(spec.is_base_only());
    EXPECT_FALSE(spec.is_defunct());
    EXPECT_EQ("", spec.get_file_name());
    EXPECT_EQ(0, spec.get_file_line());
    EXPECT_FALSE(spec.uses_object_specs());
    EXPECT_EQ("OvObjectSpec", spec.class_name());
}

TEST(ObjectSpec, AccessorsAnswerNullOrEmptyOutOfRange)
{
    const OvObjectSpec spec = parsed("Account", "inherits Base;\n$<A> = init();\n$[C] = ${S};");
    // The text declares one variable, one child and one base, so -1 and 1 are the nearest indexes
    // outside each list. Names give an empty string there, where pointers give null.
    for (int index : {-1, 1}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(nullptr, spec.get_var_spec(index));
        EXPECT_EQ(nullptr, spec.get_child(index));
        EXPECT_EQ("", spec.get_inherit(index));
    }
    EXPECT_EQ("A", spec.get_var_spec(0)->get_tag());
    EXPECT_EQ("C", spec.get_child(0)->get_member_tag());
    EXPECT_EQ("Base", spec.get_inherit(0));
    // Lookup by tag is case sensitive: "a" does not find "A".
    EXPECT_EQ(nullptr, spec.find_var_spec("a"));
    EXPECT_EQ(nullptr, spec.find_child("c"));
}

TEST(ObjectSpec, AddingATagTwiceKeepsTheFirstDeclaration)
{
    OvObjectSpec spec("Account");
    spec.add_var_spec(new OvVarSpec("Rate", "first"));
    spec.add_var_spec(new OvVarSpec("Rate", "second")); // deleted: the sanitiser sees a leak
    // The second declaration is dropped, not merged: its text "second" must not replace "first".
    ASSERT_EQ(1, spec.get_var_spec_count());
    EXPECT_EQ("first", spec.find_var_spec("Rate")->get_spec());
}

TEST(ObjectSpec, FindsAssociativeDeclarationsOfAName)
{
    const OvObjectSpec spec = parsed("Fx", "$<Rate> = init();\n$<Rate:GBP> = init(\"1\");\n"
                                           "$<Rates:X> = init();\n$<Rate:USD> = init(\"2\");");
    // A match needs the name followed by a colon, so neither plain "Rate" nor "Rates:X" counts.
    // The index runs over the matches alone: 1 gives "Rate:USD", although that is the fourth
    // declaration.
    EXPECT_EQ(2, spec.count_assoc_var_specs("Rate"));
    EXPECT_EQ("Rate:GBP", spec.get_assoc_var_spec("Rate", 0)->get_tag());
    EXPECT_EQ("Rate:USD", spec.get_assoc_var_spec("Rate", 1)->get_tag());
    EXPECT_EQ(nullptr, spec.get_assoc_var_spec("Rate", 2));
    EXPECT_EQ(0, spec.count_assoc_var_specs("Fee"));
}

TEST(ObjectSpec, RefersToInheritedAndChildSpecsButNotDefaults)
{
    const OvObjectSpec spec = parsed("Ledger", "inherits Book;\n$[Acc] = ${Account=NewAccount}[];");
    EXPECT_TRUE(spec.refers_to("Book"));
    EXPECT_TRUE(spec.refers_to("Account"));
    // In "${Account=NewAccount}" the part after the equals sign is a default and makes no
    // reference. The specification's own name does not count either.
    EXPECT_FALSE(spec.refers_to("NewAccount"));
    EXPECT_FALSE(spec.refers_to("Ledger"));
}

TEST(ObjectSpec, ClearingTheDefinitionKeepsNameTextAndFile)
{
    OvObjectSpec spec = parsed("Car", kBaseText);
    spec.set_base_only(true);
    spec.set_defunct(true);
    spec.set_file_location("specs.ovo", 12);
    // Drops what parsing produces, flags included, but keeps what is needed to parse again and to
    // say where the text came from.
    EXPECT_EQ(OvErrC_ok, spec.clear_definition());
    EXPECT_EQ(0, spec.get_var_spec_count());
    EXPECT_EQ(0, spec.get_child_count());
    EXPECT_EQ(0, spec.get_inherit_count());
    EXPECT_EQ(0, spec.get_script_count());
    EXPECT_FALSE(spec.is_base_only());
    EXPECT_FALSE(spec.is_defunct());
    EXPECT_EQ("Car", spec.get_name());
    EXPECT_EQ(kBaseText, spec.get_text());
    EXPECT_EQ("specs.ovo", spec.get_file_name());
    EXPECT_EQ(12, spec.get_file_line());

    // Parsing only adds, so a cleared definition parses to what it was.
    EXPECT_EQ(OvErrC_ok, spec.parse(nullptr));
    // Three and not six: had the old declarations survived the clearing, this count could not show
    // a fresh parse.
    EXPECT_EQ(3, spec.get_var_spec_count());
    // The full clear goes further than clear_definition() and drops name, text and file location
    // as well.
    spec.clear(true);
    EXPECT_EQ("", spec.get_name());
    EXPECT_EQ("", spec.get_text());
    EXPECT_EQ("", spec.get_file_name());
    EXPECT_EQ(0, spec.get_script_count());
}

TEST(ObjectSpec, CopiesAreCompleteAndIndependent)
{
    OvObjectSpec spec = parsed("Car", kBaseText);
    spec.set_file_location("specs.ovo", 3);
    OvObjectSpec copy(spec);
    EXPECT_TRUE(copy == spec);
    EXPECT_EQ("OvObjectSpec", copy.class_name());
    EXPECT_EQ(names_of_scripts(spec), names_of_scripts(copy));

    // Changing the copy's declaration and script must not reach the original, which would happen
    // if copying took over the pointers instead of the objects.
    copy.find_var_spec("Colour")->set_spec("blue");
    copy.get_script(0)->set_script("other();");
    EXPECT_EQ("red", spec.find_var_spec("Colour")->get_spec());
    EXPECT_EQ("base();", spec.get_script(0)->get_script());
    EXPECT_FALSE(copy == spec);

    copy = spec;
    EXPECT_TRUE(copy == spec);
    // Assigning a specification to itself must keep its lists; an assignment that emptied the
    // target before reading the source would lose them.
    const OvObjectSpec& itself = copy;
    copy = itself;
    EXPECT_TRUE(copy == spec);

    // Each member counts in the comparison, the file location included.
    copy.set_file_location("specs.ovo", 4);
    EXPECT_FALSE(copy == spec);
    // Assigned afresh before each change, so that every inequality has a single cause.
    copy = spec;
    copy.add_inherit("Other");
    EXPECT_FALSE(copy == spec);
    copy = spec;
    copy.set_text("");
    EXPECT_FALSE(copy == spec);
}

TEST(ObjectSpec, ReadBackFromTheDatabaseItHasNoFile)
{
    OvObjectSpec spec("Account");
    // The text declares just Rate, while Fee, the child, the bases and the script are added by
    // hand. Equality after reading therefore shows that the members themselves are stored, not
    // parsed again from the text.
    spec.set_text("$<Rate> = init(\"1\");\n");
    spec.add_var_spec(new OvVarSpec("Rate", "1"));
    spec.add_var_spec(new OvVarSpec("Fee", "0.5", true));
    spec.add_child(new OvObjectSpecChild("Txn", "NewTxn", "T", false, true));
    spec.add_inherit("Base");
    spec.add_inherit("Root");
    spec.set_base_only(true);
    spec.add_script(new OvDBScript("on_edit", "check();", "E"));
    spec.set_file_location("accounts.ovo", 40);

    std::string text;
    ASSERT_EQ(OvErrC_ok, spec.to_string(text));
    OvObject* read = nullptr;
    ASSERT_EQ(OvErrC_ok, OvObject::create_from_string(text, &read));
    std::unique_ptr<OvObject> owner(read);
    OvObjectSpec* back = dynamic_cast<OvObjectSpec*>(read);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ("", back->get_file_name());
    EXPECT_EQ(0, back->get_file_line());
    // The file location is not stored but does count in the comparison, so it has to be cleared on
    // the original before the two can be equal.
    spec.set_file_location("", 0);
    EXPECT_TRUE(*back == spec) << text;
    EXPECT_EQ("check();", back->get_script(0)->get_script());
}

TEST(ObjectSpec, StoresItsMembersInOrderThenItsBaseUnderDB)
{
    OvObjectSpec spec = parsed("Account", "inherits Base;\n$<Rate> = init();\n$[T] = ${Txn};");
    std::ostringstream out;
    ASSERT_EQ(OvErrC_ok, spec.serialise(nullptr, &out, ""));
    const std::string text = out.str();
    size_t at = 0;
    for (const char* entry : {"!name!Account", "varSpec", "child", "!baseOnly!0", "!defunct!0",
                              "!inherit!Base", "!text!inherits Base;", "!DB+I!-1", "!DB+S!N"}) {
        SCOPED_TRACE(entry);
        // Each search starts at the previous hit, so an entry that is present but stored too early
        // fails as well.
        const size_t found = text.find(entry, at);
        ASSERT_NE(std::string::npos, found) << text;
        at = found;
    }
}

TEST(ObjectSpec, MergeAddsWhatTheDerivedSpecLacksAndKeepsItsOwn)
{
    const OvObjectSpec base = parsed("Vehicle", kBaseText);
    OvObjectSpec spec = derived_spec();
    EXPECT_EQ(OvErrC_ok, spec.merge_inherited(base));

    // Own definitions first and unchanged; a placeholder takes the base's definition.
    EXPECT_EQ("Shared=mine;Code=$<Colour>;Colour=red;", tags_of_var_specs(spec));
    // A filled placeholder changes its kind: it now counts as derived and no longer as a system
    // value.
    EXPECT_TRUE(spec.find_var_spec("Code")->is_derived());
    EXPECT_FALSE(spec.find_var_spec("Code")->is_sys_value());
    // Owner keeps its own Company rather than the base's Person; children are matched by member
    // tag, not by the specification they refer to.
    EXPECT_EQ("Owner:Company;Notes:Note;", tags_of_children(spec));
    EXPECT_EQ("on_create=mine();|report=list();|", names_of_scripts(spec));
    // The base's own bases are taken over too, so Root appears although the derived text names
    // only Vehicle.
    EXPECT_EQ("Vehicle;Root;", inherited(spec));
    // Copies, not shared declarations.
    EXPECT_NE(base.find_var_spec("Colour"), spec.find_var_spec("Colour"));
    EXPECT_FALSE(spec.find_var_spec("Colour")->shares_spec_data(*base.find_var_spec("Colour")));
}

TEST(ObjectSpec, MergingTheSameBaseAgainAddsNothing)
{
    const OvObjectSpec base = parsed("Vehicle", kBaseText);
    OvObjectSpec spec = derived_spec();
    ASSERT_EQ(OvErrC_ok, spec.merge_inherited(base));
    const OvObjectSpec once(spec);
    // Everything the base offers is already there, so the second merge must find each item by its
    // tag or name and skip it, in all four lists.
    EXPECT_EQ(OvErrC_ok, spec.merge_inherited(base));
    EXPECT_TRUE(spec == once);
}

TEST(ObjectSpec, SpecsThatInheritEachOtherMergeWithoutEnd)
{
    OvObjectSpec a = parsed("A", "inherits B;\n$<X> = init();\n");
    OvObjectSpec b = parsed("B", "inherits A;\n$<Y> = init();\n");
    // Merging a specification into itself must change nothing, even though source and target lists
    // are the same objects.
    ASSERT_EQ(OvErrC_ok, a.merge_inherited(a));
    EXPECT_EQ("X=;", tags_of_var_specs(a));
    EXPECT_EQ("B;", inherited(a));
    // In the first round A gains Y and the name A, then B gains X and the name B. The second round
    // finds nothing missing, which is what keeps a cycle from growing.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(OvErrC_ok, a.merge_inherited(b));
        ASSERT_EQ(OvErrC_ok, b.merge_inherited(a));
    }
    EXPECT_EQ("X=;Y=;", tags_of_var_specs(a));
    EXPECT_EQ("Y=;X=;", tags_of_var_specs(b));
    // The cycle shows in the inherit lists, for the resolution to report.
    EXPECT_EQ("B;A;", inherited(a));
    EXPECT_EQ("A;B;", inherited(b));
}

TEST(ObjectSpec, WritesItsBlockForASpecificationFile)
{
    struct Case {
        const char* name;
        std::string text;
        std::string body;
    };
    // A newline is added just where the text does not end in one, since the closing brace needs a
    // line of its own. Blank lines in the text pass through unchanged.
    const Case kCases[] = {
        {"text ending in a newline", "baseOnly;\n", "baseOnly;\n"},
        {"newline added", "baseOnly;\ndefunct;", "baseOnly;\ndefunct;\n"},
        {"empty text gives an empty line", "", "\n"},
        {"blank lines kept", "\n\nbaseOnly;\n\n", "\n\nbaseOnly;\n\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OvObjectSpec spec("Account");
        spec.set_text(c.text);
        EXPECT_EQ(kRule + "\n{Account\n" + c.body + "}\n", block_of(spec));
    }
}

TEST(ObjectSpec, DefinitionBlockReadsBackToTheSameSpec)
{
    // The added comment line has to survive in the text, as the block is written from the text and
    // not from the parsed members. The text ends in a newline, so it can come back exactly equal.
    const std::string text = std::string(kBaseText) + "# done\nbaseOnly;\n";
    const OvObjectSpec spec = parsed("Vehicle", text);
    std::string name;
    std::string readText;
    ASSERT_TRUE(read_block(block_of(spec), name, readText));
    EXPECT_EQ("Vehicle", name);
    EXPECT_EQ(text, readText);
    EXPECT_TRUE(parsed(name, readText) == spec);
}

TEST_F(ObjectSpecErrors, CreatesNewSpecsAndCopiesButNothingElse)
{
    // Needed for the last case, where the failed cast is checked as a return code instead of an
    // exception.
    return_on_all();
    OvObject* made = nullptr;
    ASSERT_EQ(OvErrC_ok, OvObjectSpec::create(&made, nullptr));
    std::unique_ptr<OvObject> fresh(made);
    ASSERT_NE(nullptr, dynamic_cast<OvObjectSpec*>(made));
    EXPECT_EQ("", dynamic_cast<OvObjectSpec*>(made)->get_name());

    const OvObjectSpec spec = parsed("Account", "$<A> = init();");
    made = nullptr;
    ASSERT_EQ(OvErrC_ok, OvObjectSpec::create(&made, &spec));
    std::unique_ptr<OvObject> copy(made);
    EXPECT_TRUE(*dynamic_cast<OvObjectSpec*>(made) == spec);

    // Cleared first because it still points to the copy owned above; the check for null after the
    // failed call would otherwise prove nothing.
    made = nullptr;
    const OvVarSpec other("A");
    EXPECT_TRUE(ov_err_is_error(OvObjectSpec::create(&made, &other)));
    EXPECT_EQ(nullptr, made);
    EXPECT_EQ("Dynamic cast to OvObjectSpec failed.", m_error->get_details(OvErrAspect_Details));
}

TEST(ObjectSpec, DumpsItsMembersThenItsBase)
{
    const OvObjectSpec spec = parsed("Account", "inherits Base;\n$<A> = init();\n$[C] = ${S};");
    std::ostringstream out;
    out << spec;
    const std::string dump = out.str();
    size_t at = 0;
    // Fixes the order of the parts but not their layout, so spacing in the dump may change without
    // failing here.
    for (const char* part :
         {"OvObjectSpec", "name", "Account", "OvVarSpec", "OvObjectSpecChild", "inherit", "Base",
          "baseOnly", "defunct", "text", "fileName", "fileLine", "Base Class", "OvDBObject"}) {
        SCOPED_TRACE(part);
        const size_t found = dump.find(part, at);
        ASSERT_NE(std::string::npos, found) << dump;
        at = found;
    }
}

} // namespace Orvalin

/*
 * Checks the declaration of a variable: its tag, its definition text and its flags, kept in a
 * reference-counted record that several holders can share. Setters and the constructor keep
 * derived and prompt from both being on, and tags the stored line cannot hold are refused. Most
 * tests build a declaration, change it or send it through its text form, and compare getters,
 * equality or the dump. Unlike a variable, a plain declaration writes straight into a shared
 * record, while copying gives a separate one.
 */
#include "ovtesterror.h"
#include "ovtesttext.h"
#include "ovvarspec.h"

#include <gtest/gtest.h>

#include <sstream>

namespace Orvalin {

namespace {

// The order of the fields matters, since the tables and flags_of fill them by position. It differs
// from the constructor, which takes the system value before auto and has no argument for private.
struct Flags {
    bool derived, prompt, isAuto, sysValue, isPrivate;
};

Flags flags_of(const OvVarSpec& spec)
{
    return {spec.is_derived(), spec.is_prompt(), spec.is_auto(), spec.is_sys_value(),
            spec.is_private()};
}

// Compares flag by flag so that a failure names the one that differs.
void expect_flags(const Flags& want, const OvVarSpec& spec)
{
    const Flags got = flags_of(spec);
    EXPECT_EQ(want.derived, got.derived);
    EXPECT_EQ(want.prompt, got.prompt);
    EXPECT_EQ(want.isAuto, got.isAuto);
    EXPECT_EQ(want.sysValue, got.sysValue);
    EXPECT_EQ(want.isPrivate, got.isPrivate);
}

using VarSpecTest = OvErrorFixture;

} // namespace

TEST(VarSpec, ConstructorStoresDataAndPromptWinsOverDerived)
{
    const OvVarSpec both("Acc", "def", true, true, true, true);
    EXPECT_EQ("Acc", both.get_tag());
    EXPECT_EQ("def", both.get_spec());
    // Both flags were requested, but only prompt is kept. Private starts off and can be turned on
    // only by its setter or by reading.
    expect_flags({false, true, true, true, false}, both);

    const OvVarSpec derived("D", "", true, false, false, false);
    expect_flags({true, false, false, false, false}, derived);
}

TEST(VarSpec, DerivedAndPromptExcludeEachOther)
{
    OvVarSpec spec("P", "", false, true, false, false);
    // Turning one of the two flags off leaves the other alone; only turning one on clears its
    // counterpart.
    spec.set_derived(false);
    EXPECT_TRUE(spec.is_prompt());
    spec.set_derived(true);
    EXPECT_TRUE(spec.is_derived());
    EXPECT_FALSE(spec.is_prompt());
    spec.set_prompt(false);
    EXPECT_TRUE(spec.is_derived());
    spec.set_prompt(true);
    EXPECT_FALSE(spec.is_derived());
    EXPECT_TRUE(spec.is_prompt());
}

TEST(VarSpec, EveryFlagSurvivesWriteAndRead)
{
    const Flags kCases[] = {
        {false, false, false, false, false}, {true, false, false, false, false},
        {false, true, false, false, false},  {false, false, true, false, false},
        {false, false, false, true, false},  {false, false, false, false, true},
        {false, true, false, false, true},   {true, false, true, true, true},
    };
    for (const Flags& c : kCases) {
        // The trace shows the flags as digits, so the last row appears as 10111.
        SCOPED_TRACE(std::to_string(c.derived) + std::to_string(c.prompt) +
                     std::to_string(c.isAuto) + std::to_string(c.sysValue) +
                     std::to_string(c.isPrivate));
        // The line break and the quotes have to survive the text form, and so does the colon in
        // the tag.
        OvVarSpec spec("Name:Key", "first line\nsecond \"quoted\" line");
        // No row has both derived and prompt on, otherwise the second setter would undo the first
        // and the comparison with the row would fail.
        spec.set_derived(c.derived);
        spec.set_prompt(c.prompt);
        spec.set_auto(c.isAuto);
        spec.set_sys_value(c.sysValue);
        spec.set_private(c.isPrivate);

        OvObject* read = nullptr;
        ASSERT_EQ(OvErrC_ok, OvObject::create_from_string(ov_test_text_of(spec), &read));
        std::unique_ptr<OvObject> owner(read);
        const OvVarSpec* back = dynamic_cast<const OvVarSpec*>(read);
        ASSERT_NE(nullptr, back);
        EXPECT_EQ("Name:Key", back->get_tag());
        EXPECT_EQ(spec.get_spec(), back->get_spec());
        expect_flags(c, *back);
        EXPECT_TRUE(*back == spec);
    }
}

TEST(VarSpec, BothPromptAndPrivateFlagsShareTheTagP)
{
    OvVarSpec spec("V");
    spec.set_private(true);
    std::ostringstream out;
    ASSERT_EQ(OvErrC_ok, spec.serialise(nullptr, &out, "S"));
    const std::string text = out.str();
    // The search starts again one character after the first match, so the second find has to be a
    // separate entry.
    const size_t first = text.find("S+p");
    ASSERT_NE(std::string::npos, first);
    EXPECT_NE(std::string::npos, text.find("S+p", first + 1));
    EXPECT_EQ(std::string::npos, text.find("S+i"));

    OvVarSpec back;
    // Two entries with the same tag are told apart by their order: the first is prompt, the second
    // private. Here they hold 0 and 1, so swapping them on writing or reading would turn a private
    // variable into a prompt.
    ASSERT_EQ(OvErrC_ok, back.read_from_string(ov_test_text_of(spec)));
    EXPECT_FALSE(back.is_prompt());
    EXPECT_TRUE(back.is_private());
}

TEST(VarSpec, OnePEntryIsThePromptFlagAndLeavesPrivateAlone)
{
    OvVarSpec stored("V");
    stored.set_prompt(true);
    std::string text = ov_test_text_of(stored);
    // Drop the second "p" entry (the private flag), as an older file would lack it.
    const size_t first = text.find("p!");
    const size_t second = text.find("p!", first + 1);
    ASSERT_NE(std::string::npos, second);
    // Removes the whole line with its line break. If "!p!0" starts at position 40, its line break
    // is at 44 and 44 + 1 - 40 = 5 characters go.
    const size_t lineStart = text.rfind('\n', second) + 1;
    text.erase(lineStart, text.find('\n', second) + 1 - lineStart);

    OvVarSpec back;
    // Private is on before reading, so the test can tell a flag left alone from one reset to
    // false.
    back.set_private(true);
    ASSERT_EQ(OvErrC_ok, back.read_from_string(text));
    EXPECT_TRUE(back.is_prompt());
    EXPECT_TRUE(back.is_private());
}

TEST(VarSpec, SharedRecordShowsEveryDeclarationChange)
{
    OvVarSpec declaration("Amount", "0");
    // Held by pointer so that it can be destroyed while the declaration is still in use.
    auto holder = std::make_unique<OvVarSpec>("Other");
    holder->share_spec_data(declaration);
    EXPECT_TRUE(holder->shares_spec_data(declaration));
    EXPECT_EQ("Amount", holder->get_tag());

    declaration.set_spec("42");
    declaration.set_sys_value(true);
    EXPECT_EQ("42", holder->get_spec());
    EXPECT_TRUE(holder->is_sys_value());
    holder->set_spec("43"); // a plain declaration sharing a record writes into it
    EXPECT_EQ("43", declaration.get_spec());

    // Sharing again, or with itself, keeps the data.
    holder->share_spec_data(declaration);
    // Neither call may add a reference or drop the record: the count below is still 2, one for
    // each holder.
    declaration.share_spec_data(declaration);
    EXPECT_EQ("43", holder->get_spec());
    EXPECT_NE(std::string::npos, ov_test_dump_of(declaration).find(" referenceCount: 2\n"));

    // Destroying a holder gives up its reference only; the record goes with the last one.
    holder.reset();
    EXPECT_EQ("Amount", declaration.get_tag());
    EXPECT_NE(std::string::npos, ov_test_dump_of(declaration).find(" referenceCount: 1\n"));
}

TEST(VarSpec, CopyHasARecordOfItsOwn)
{
    OvVarSpec declaration("A", "x", false, true, false, false);
    OvVarSpec copy(declaration);
    EXPECT_TRUE(copy == declaration);
    // Equality compares the contents, so equal declarations need not share a record.
    EXPECT_FALSE(copy.shares_spec_data(declaration));
    copy.set_spec("y");
    EXPECT_EQ("x", declaration.get_spec());
    EXPECT_FALSE(copy == declaration);

    OvVarSpec assigned;
    assigned = declaration;
    EXPECT_TRUE(assigned == declaration);
    // Assignment copies the data too and does not bind the two together.
    EXPECT_FALSE(assigned.shares_spec_data(declaration));
}

TEST(VarSpec, ClearEmptiesDataAndKeepsTheClass)
{
    OvVarSpec spec("A", "x", true, false, true, true);
    spec.set_private(true);
    spec.clear(true);
    // Private was turned on separately, so equality with a new declaration shows that clear resets
    // it along with the rest.
    EXPECT_TRUE(spec == OvVarSpec());
    EXPECT_EQ(OvObject::class_id_of("OvVarSpec"), spec.get_class_id());
    EXPECT_EQ("OvVarSpec", spec.class_name());
}

TEST(VarSpec, SplitsAssociativeTags)
{
    struct Case {
        const char* tag;
        bool split;
        const char* name;
        const char* assoc;
    };
    // The split is at the first colon, so "A:B:C" gives "A" and "B:C", and either part may be
    // empty. Without a colon the result is false and both outputs keep what they held, which the
    // "unchanged" text makes visible.
    const Case kCases[] = {
        {"ACC", false, "unchanged", "unchanged"},
        {"ACC:", true, "ACC", ""},
        {":X", true, "", "X"},
        {"A:B:C", true, "A", "B:C"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tag);
        std::string name = "unchanged";
        std::string assoc = "unchanged";
        EXPECT_EQ(c.split, OvVarSpec::split_tag(c.tag, name, assoc));
        EXPECT_EQ(c.name, name);
        EXPECT_EQ(c.assoc, assoc);
        std::string memberName = "unchanged";
        std::string memberAssoc = "unchanged";
        EXPECT_EQ(c.split, OvVarSpec(c.tag).split_tag(memberName, memberAssoc));
        EXPECT_EQ(name, memberName);
        EXPECT_EQ(assoc, memberAssoc);
    }
}

TEST(VarSpec, KnowsItsAssociativeName)
{
    struct Case {
        const char* tag;
        bool assoc;
    };
    // The name must start the tag and be followed directly by a colon. "AB:C" fails because B
    // follows the A, "XA:B" because the A is not at the start; "A:" passes with an empty key.
    const Case kCases[] = {
        {"A:B", true}, {"A:", true}, {"AB:C", false}, {"XA:B", false}, {"A", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(c.assoc, OvVarSpec(c.tag).is_assoc_of("A"));
    }
}

TEST(VarSpec, OnlyABareSystemValueHasNoDefinition)
{
    struct Case {
        const char* spec;
        bool derived, prompt, sysValue, hasDefinition;
    };
    // Definition text, derived or prompt is enough to give a system value a definition. The last
    // row shows that an empty declaration that is no system value counts as defined.
    const Case kCases[] = {
        {"", false, false, true, false}, {"x", false, false, true, true},
        {"", true, false, true, true},   {"", false, true, true, true},
        {"", false, false, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.spec) + std::to_string(c.derived) + std::to_string(c.prompt) +
                     std::to_string(c.sysValue));
        EXPECT_EQ(c.hasDefinition,
                  OvVarSpec("T", c.spec, c.derived, c.prompt, c.sysValue, false).has_definition());
    }
}

TEST(VarSpec, AppendsDefinitionLines)
{
    OvVarSpec spec("T");
    spec.append_spec("one");
    spec.append_spec("two");
    // The line break goes between lines only; the first append to an empty definition adds none.
    EXPECT_EQ("one\ntwo", spec.get_spec());
}

TEST_F(VarSpecTest, RefusesTagsTheStoredLineCannotHold)
{
    return_on_all();
    const char* const kBad[] = {"A#1", "A\nB", "A\rB", "#"};
    for (const char* tag : kBad) {
        SCOPED_TRACE(tag);
        OvVarSpec spec("Good");
        const int rc = spec.set_tag(tag);
        EXPECT_TRUE(ov_err_is_error(rc));
        // Only the last five digits of the returned code identify the error here, so the higher
        // ones are cut off before comparing.
        EXPECT_EQ(OvErrC_InvalidValue, rc % 100000);
        EXPECT_EQ("Good", spec.get_tag());
        EXPECT_FALSE(OvVarSpec::is_storable_tag(tag));
    }
    // The message shows the line break as a backslash and an n, which keeps it on one line.
    EXPECT_NE(std::string::npos,
              m_echo.str().find("The variable tag \"A\\nB\" cannot be stored: it holds a '#' "
                                "or a line break."));

    // A constructor has no return code, so a refused tag is left empty while the definition is
    // still stored.
    const OvVarSpec made("X#Y", "def");
    EXPECT_EQ("", made.get_tag());
    EXPECT_EQ("def", made.get_spec());

    OvVarSpec spec;
    EXPECT_EQ(OvErrC_ok, spec.set_tag("Name:Key with blanks"));
    EXPECT_EQ("Name:Key with blanks", spec.get_tag());
}

TEST(VarSpec, CreateMakesOrCopiesOnlyVarSpecs)
{
    OvObject* made = nullptr;
    // A null source asks for a default declaration, any other for a copy. The caller owns the
    // result either way.
    ASSERT_EQ(OvErrC_ok, OvVarSpec::create(&made, nullptr));
    std::unique_ptr<OvObject> owner(made);
    EXPECT_TRUE(*dynamic_cast<OvVarSpec*>(made) == OvVarSpec());

    const OvVarSpec source("S", "v", true, false, false, false);
    OvObject* copy = nullptr;
    ASSERT_EQ(OvErrC_ok, OvVarSpec::create(&copy, &source));
    std::unique_ptr<OvObject> copyOwner(copy);
    EXPECT_TRUE(*dynamic_cast<OvVarSpec*>(copy) == source);
}

TEST(VarSpec, DumpListsTheRecord)
{
    const OvVarSpec spec("Tag", "Def", true, false, true, false);
    // The whole text is compared, so adding, renaming or reordering a dump line fails here. The
    // count is 1 because nothing else shares the record.
    EXPECT_EQ("OvVarSpec\n"
              " tag:            Tag\n"
              " spec:           Def\n"
              " isDerived:      1\n"
              " isPrompt:       0\n"
              " isSysValue:     1\n"
              " referenceCount: 1\n"
              " Base Class\n"
              "    OvObject\n"
              "     Read Entries\n",
              ov_test_dump_of(spec));
}

} // namespace Orvalin

/*
 * Tests an ordered set of named parameters: entries are added, given values by name, and read back
 * through lookup, comparison, apply() and the streamed dump. Options built with a pointer have
 * their value delivered to a variable of the test by apply(), so those tests look at the variables
 * after that call. Each test builds its own sets.
 */
#include "ovparamset.h"
#include "ovtesterror.h"
#include "ovtestparams.h"

#include <sstream>

using namespace Orvalin;

namespace {

const char* const kUserFile = "/home/user/.config/app.cfg";

} // namespace

// The second "x" is dropped without replacing the first. The failing dynamic_cast shows that the
// set keeps an OvParamBase made from the option, not the option itself.
TEST(ParamSet, KeepsTheFirstDefinitionOfANameAsAPlainCopy)
{
    OvParamSet set;
    set.add(OvParamOption("x", "The option.", false, true, false, "ex"));
    set.add(OvParamValue("x", "The value.", false, true));
    ASSERT_EQ(1, set.size());
    OvParamBase* entry = set.find("x");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ("The option.", entry->get_description());
    EXPECT_EQ(nullptr, dynamic_cast<OvParamOption*>(entry));

    set.set("x", "a", "");
    EXPECT_EQ("x=a;", ov_test_set_values(set));
}

// The entry built with true gathers its values (a, then b, gives "a,b"), while the other keeps the
// last one. Names match by exact case.
TEST(ParamSet, SetReachesTheEntryByNameAndIgnoresUnknownNames)
{
    OvParamSet set;
    set.add(OvParamBase("list", "A list.", true, false));
    set.add(OvParamBase("one", "One value.", false, false));
    set.set("list", "a", kUserFile);
    set.set("list", "b", kUserFile);
    set.set("one", "a", kUserFile);
    set.set("one", "b", kUserFile);
    EXPECT_EQ("list=a,b;one=b;", ov_test_set_values(set));

    // Copied after the values are in, so a stray change by an unknown name would break the
    // equality.
    const OvParamSet before(set);
    set.set("missing", "c", "");
    set.set("List", "c", "");
    EXPECT_TRUE(set == before);
    EXPECT_EQ(nullptr, set.find("missing"));
    EXPECT_EQ(nullptr, set.find("ONE"));
}

// An index outside the set is an ordinary answer, not a raised error, which is why the fixture's
// error state is checked last.
TEST_F(OvErrorFixture, ParamSetGetOutOfRangeIsNull)
{
    OvParamSet set;
    EXPECT_EQ(nullptr, set.get(0));
    set.add(OvParamBase("a", "A.", false, false));
    EXPECT_NE(nullptr, set.get(0));
    EXPECT_EQ(nullptr, set.get(-1));
    EXPECT_EQ(nullptr, set.get(set.size()));
    EXPECT_FALSE(m_error->has_error());
}

TEST(ParamSet, EqualityDependsOnOrder)
{
    const OvParamBase a("a", "A.", false, false);
    const OvParamBase b("b", "B.", false, false);
    OvParamSet ab;
    ab.add(a);
    ab.add(b);
    OvParamSet ba;
    ba.add(b);
    ba.add(a);
    OvParamSet alsoAb;
    alsoAb.add(a);
    alsoAb.add(b);
    EXPECT_TRUE(ab == alsoAb);
    EXPECT_FALSE(ab == ba);
    // Same names and order, but one value now differs.
    alsoAb.set("b", "1", "");
    EXPECT_FALSE(ab == alsoAb);
    OvParamSet onlyA;
    onlyA.add(a);
    EXPECT_FALSE(ab == onlyA);
}

TEST(ParamSet, CopiesAreEqualAndFillTheSameTargets)
{
    std::string file;
    bool flag = false;
    OvParamSet set;
    set.add(OvParamOption("file", "A file.", &file, false));
    set.add(OvParamOption("flag", "A flag.", &flag));
    set.set("file", "x.ovf", "");
    set.set("flag", "", "");

    // Taken after the values were set, so it is the copying that makes the entry count as changed.
    const int stamp = OvParamBase::next_stamp();
    OvParamSet copy(set);
    EXPECT_TRUE(copy == set);
    EXPECT_TRUE(copy.get(0)->is_changed_since(stamp));
    EXPECT_NE(set.get(0), copy.get(0));
    copy.apply();
    EXPECT_EQ("x.ovf", file);
    EXPECT_TRUE(flag);

    OvParamSet assigned;
    // An entry held beforehand must go: the size is 2 at the end, not 3.
    assigned.add(OvParamBase("other", "", false, false));
    assigned = set;
    EXPECT_TRUE(assigned == set);
    assigned = assigned;
    EXPECT_TRUE(assigned == set);
    EXPECT_EQ(2, assigned.size());
}

TEST(ParamSet, ApplyWithoutValuesLeavesEveryTarget)
{
    OvParamSet empty;
    empty.apply();

    // A non-empty start value would reveal an apply() that writes an empty string for an unset
    // option.
    std::string file = "keep";
    bool flag = false;
    OvParamSet set;
    set.add(OvParamOption("file", "A file.", &file, false));
    set.add(OvParamOption("flag", "A flag.", &flag));
    set.apply();
    EXPECT_EQ("keep", file);
    EXPECT_FALSE(flag);

    set.clear();
    EXPECT_EQ(0, set.size());
    EXPECT_EQ(nullptr, set.find("file"));
}

TEST(ParamSet, DumpsEveryEntryAsAnIndexedMember)
{
    OvParamSet set;
    set.add(OvParamBase("a", "A.", false, false));
    set.add(OvParamBase("b", "B.", false, false));
    std::ostringstream out;
    out << set;
    const std::string text = out.str();
    // Position 0 pins the header to the very start of the dump.
    EXPECT_EQ(0u, text.find("OvParamSet\n param[0]\n    OvParamBase\n"));
    EXPECT_NE(std::string::npos, text.find(" param[1]\n    OvParamBase\n"));
}

#include "fileutils.h"
#include "ovhelp.h"
#include "ovtestfilebytes.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvalin {

namespace {

// The build makes the collection only where it found Qt's help generator.
#ifdef OV_FINANCE_HELP_BUILT
constexpr bool kHelpBuilt = true;
#else
constexpr bool kHelpBuilt = false;
#endif

// A file named like the program, beside it, where Help looks for its collection.
std::string beside_program(const std::string& extension)
{
    return ov_file_strip_extension(OV_FINANCE_PROGRAM) + extension;
}

bool holds(const std::string& bytes, const std::string& text)
{
    return bytes.find(text) != std::string::npos;
}

} // namespace

// The collection and its documentation file are database files that keep their texts in plain
// bytes: the collection registers the documentation file and opens on the address that Help asks
// for first (namespace, folder and start page); the documentation file holds every page a window
// asks for.
TEST(FinanceHelp, CollectionBesideTheProgramHoldsEveryPageHelpAsksFor)
{
    if (!kHelpBuilt) {
        GTEST_SKIP() << "Qt's help generator was not found when the build was configured";
    }
    const std::string program = ov_file_strip_extension(ov_file_name(OV_FINANCE_PROGRAM));
    const std::string space = std::string(OvHelp::kDefaultNamespacePrefix) + "." + program;
    const std::string collection = ov_test_read_file(beside_program(".qhc"));
    const std::string documentation = ov_test_read_file(beside_program(".qch"));
    ASSERT_FALSE(collection.empty());
    ASSERT_FALSE(documentation.empty());
    EXPECT_TRUE(holds(collection, program + ".qch"));
    EXPECT_TRUE(holds(collection, "qthelp://" + space + "/doc/" + program + ".html"));
    EXPECT_TRUE(holds(documentation, space));
    for (const std::string& page :
         {program + ".html", std::string("fin_settings.html"), std::string("query.html"),
          std::string("spec.html"), std::string("script.html")})
        EXPECT_TRUE(holds(documentation, page)) << page;
}

} // namespace Orvalin

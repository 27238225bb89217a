/*
 * Checks OvDBScript as a stored value and as a program that runs. A script holds a name, a text
 * and a shortcut, which are stored and compared, and the outcome of its last run, an error line
 * and an error text, which copies carry but equality ignores. The tests run scripts without a
 * context object and read the outcome from the script, since run answers OvErrC_ok even when the
 * program throws. The run hook is shared by all scripts, so the fixture clears it after each test.
 */
#include "ovdbscript.h"
#include "ovtesterror.h"
#include "ovtestscriptbudget.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kShortBudgetMs = 200; // ends a runaway test quickly

} // namespace

class DBScript : public OvErrorFixture
{
protected:
    void TearDown() override
    {
        // The hook set by a test refers to that test's local variables, so it must be gone before
        // another script runs.
        OvDBScript::set_run_hook(nullptr);
        OvErrorFixture::TearDown();
    }

    // Hands the caller a script it owns. If the text gives an object of another class, the check
    // fails, the object is deleted and the result is null, so callers assert on it before use.
    std::unique_ptr<OvDBScript> read_back(const std::string& text)
    {
        OvObject* object = nullptr;
        EXPECT_EQ(OvObject::create_from_string(text, &object), OvErrC_ok);
        std::unique_ptr<OvObject> owned(object);
        auto* script = dynamic_cast<OvDBScript*>(owned.get());
        EXPECT_NE(script, nullptr);
        if (script)
            owned.release();
        return std::unique_ptr<OvDBScript>(script);
    }
};

TEST_F(DBScript, StoredScriptReadsBackWithItsTrigger)
{
    // The loop adds 0, 1 and 2, so the throw is not reached. The text carries newlines, quotes,
    // backslashes and a three-byte character through storing and reading.
    const std::string text = "var total = 0;\n"
                             "for (var i = 0; i < 3; i++) { total += i; }\n"
                             "if (total != 3) throw \"bad \\\\ sum\"; // \xE2\x82\xAC\n";
    OvDBScript script("on_create", text, "Ctrl+Shift+E");
    script.run(nullptr);
    std::string stored;
    ASSERT_EQ(script.to_string(stored), OvErrC_ok);
    EXPECT_EQ(stored.rfind("{OvDBScript\n!name!on_create\n!script!", 0), 0u) << stored;

    const std::unique_ptr<OvDBScript> back = read_back(stored);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_name(), "on_create");
    EXPECT_EQ(back->get_script(), text);
    EXPECT_EQ(back->get_shortcut(), "Ctrl+Shift+E");
    EXPECT_EQ(back->get_error_line(), -1);
    EXPECT_EQ(back->get_error_text(), "");
    EXPECT_TRUE(*back == script);
}

TEST_F(DBScript, OutcomeOfARunIsNotPartOfEquality)
{
    OvDBScript failing("check", "throw new Error('no')", "");
    // Copied before the run, so the two differ only in the outcome that the run leaves on the
    // first.
    const OvDBScript clean(failing);
    failing.run(nullptr);
    EXPECT_FALSE(failing.get_error_text().empty());
    EXPECT_TRUE(failing == clean);
    OvDBScript renamed(clean);
    renamed.set_name("other");
    EXPECT_FALSE(renamed == clean);
    OvDBScript reshortcut(clean);
    reshortcut.set_shortcut("F5");
    EXPECT_FALSE(reshortcut == clean);
}

TEST_F(DBScript, CopiesCarryTheOutcome)
{
    OvDBScript failing("check", "\n\nthrow new Error('late')", "");
    failing.run(nullptr);
    OvDBScript copy(failing);
    EXPECT_EQ(copy.get_error_line(), 2);
    EXPECT_EQ(copy.get_error_text(), "Error: late");
    OvDBScript assigned;
    assigned = failing;
    EXPECT_EQ(assigned.get_error_text(), "Error: late");
    assigned.clear_error();
    EXPECT_EQ(assigned.get_error_line(), -1);
    EXPECT_EQ(assigned.get_error_text(), "");
    assigned.reset();
    EXPECT_TRUE(assigned == OvDBScript());
}

TEST_F(DBScript, RunRecordsTheUncaughtException)
{
    struct Case {
        const char* text;
        int line;
        const char* error;
    };
    // Line -1 with an empty text means that nothing was left uncaught. A thrown Error gives its
    // name and message, a thrown string just itself, and an exception that the program catches
    // leaves no trace. None of these reaches the program's own error handler, as the count after
    // the loop shows.
    const Case kCases[] = {
        {"", -1, ""},
        {"1 + 2", -1, ""},
        {"throw new Error('boom')", 0, "Error: boom"},
        {"var a = 1;\nvar b = 2;\nnoSuchFunction();", 2,
         "ReferenceError: Can't find variable: noSuchFunction"},
        {"throw 'plain text'", 0, "plain text"},
        {"try { noSuchFunction(); } catch (e) {}\n'caught'", -1, ""},
        {"var s = '\xC3\xA9t\xC3\xA9';\nthrow s", 1, "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        OvDBScript script("test", c.text, "");
        EXPECT_EQ(script.run(nullptr), OvErrC_ok);
        EXPECT_EQ(script.get_error_line(), c.line);
        EXPECT_EQ(script.get_error_text(), c.error);
    }
    EXPECT_EQ(m_error->get_error_count(), 0);
}

TEST_F(DBScript, SyntaxErrorIsRecorded)
{
    OvDBScript script("broken", "var a = ;", "");
    EXPECT_EQ(script.run(nullptr), OvErrC_ok);
    EXPECT_EQ(script.get_error_line(), 0);
    // Just the start is compared, because the rest of the message is the script engine's wording.
    EXPECT_EQ(script.get_error_text().rfind("SyntaxError", 0), 0u) << script.get_error_text();
}

TEST_F(DBScript, SuccessfulRunClearsAnEarlierFailure)
{
    OvDBScript script("fix", "throw new Error('first')", "");
    script.run(nullptr);
    EXPECT_EQ(script.get_error_text(), "Error: first");
    script.set_script("var fixed = true;");
    script.run(nullptr);
    EXPECT_EQ(script.get_error_line(), -1);
    EXPECT_EQ(script.get_error_text(), "");
}

TEST_F(DBScript, RunawayLoopIsStoppedByTheTimeBudget)
{
    // A script stopped by the budget gets a fixed text and no line. The stop does not carry over:
    // the next script runs normally.
    OvShortScriptBudget budget(kShortBudgetMs);
    OvDBScript script("on_edit", "var n = 0;\nwhile (true) { n++; }", "");
    EXPECT_EQ(script.run(nullptr), OvErrC_ok);
    EXPECT_EQ(script.get_error_text(), "Script time limit exceeded");
    EXPECT_EQ(script.get_error_line(), -1);
    EXPECT_EQ(m_error->get_error_count(), 0);

    OvDBScript next("on_edit", "'fine'", "");
    next.run(nullptr);
    EXPECT_EQ(next.get_error_text(), "");
}

TEST_F(DBScript, HookSeesEveryRunWithItsContext)
{
    std::vector<std::string> seen;
    OvDBObject* context = nullptr;
    OvDBScript::set_run_hook([&](const OvDBScript& script, OvDBObject* object) {
        seen.push_back(script.get_name());
        context = object;
    });
    OvDBScript create("on_create", "", "");
    OvDBScript edit("on_edit", "", "");
    create.run(nullptr);
    edit.run(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"on_create", "on_edit"}));
    EXPECT_EQ(context, nullptr);
}

TEST_F(DBScript, UnknownEntriesSurviveACopy)
{
    // The entry "later" is not one the script knows. It has to come through reading, copying and
    // storing, or data would be lost on the way.
    const std::unique_ptr<OvDBScript> back =
        read_back("{OvDBScript\n!name!calc\n!later!kept\n!script!1\n!shortcut!\n}\n");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->get_name(), "calc");
    const OvDBScript copy(*back);
    std::string text;
    copy.to_string(text);
    EXPECT_NE(text.find("!later!kept\n"), std::string::npos) << text;
}

TEST_F(DBScript, CreateRefusesAnotherClass)
{
    // Makes the error come back as a return value, so that the code, the details and the untouched
    // out pointer can be checked.
    return_on_all();
    OvObject other;
    OvObject* out = nullptr;
    EXPECT_TRUE(ov_err_is_error(OvDBScript::create(&out, &other)));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m_error->get_code(), OvErrC_DynamicCast);
    EXPECT_EQ(m_error->get_details(OvErrAspect_Details), "Dynamic cast to OvDBScript failed.");
}

TEST_F(DBScript, DumpShowsTextsAndOutcome)
{
    OvDBScript script("on_create", "a();\nb();", "F2");
    script.run(nullptr);
    std::ostringstream out;
    out << script;
    EXPECT_EQ(out.str(), "OvDBScript\n"
                         " name:      on_create\n"
                         " script:    a();\n"
                         "            b();\n"
                         " shortcut:  F2\n"
                         " errorLine: 0\n"
                         " errorText: ReferenceError: Can't find variable: a\n");
}

} // namespace Orvalin

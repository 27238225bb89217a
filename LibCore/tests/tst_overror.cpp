/*
 * Checks the error service from raising an error to handling it. An error is recorded, offered to
 * the immediate handlers, echoed to a stream, and then returned or thrown according to the action
 * for its severity; delayed handlers run when asked for. Callers further up extend the same record
 * by passing or rethrowing it. Two tests repeat this with memory running out at successive
 * allocations. Handlers that live on the stack must be removed from the service before they go out
 * of scope.
 */
#include "overrfunctions.h"
#include "overrhandler.h"
#include "overrhandlerlogfile.h"
#include "overrhandlerscope.h"
#include "overrhandlerstream.h"
#include "ovtestallocfail.h"
#include "ovtesterror.h"

#include <QTemporaryDir>

#include <exception>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

// Records the order in which handlers were called; optionally ends the pass.
class RecordingHandler : public OvErrHandler
{
public:
    // The last argument to the base class is false because these handlers are locals of the tests,
    // and the service must not delete them.
    RecordingHandler(std::vector<char>* calls, char name, bool immediate, bool delayed,
                     bool handles)
        : OvErrHandler(immediate, delayed, false), m_calls(calls), m_name(name), m_handles(handles)
    {
    }
    int handle(OvErrDetails& details) override
    {
        m_calls->push_back(m_name);
        // OvErrC_okHandled ends the pass, so no further handler is called. Returning the record's
        // own value lets the pass go on.
        return m_handles ? OvErrC_okHandled : details.get_value();
    }

private:
    std::vector<char>* m_calls;
    char m_name;
    bool m_handles;
};

// Tells the test when the service deletes it.
class CountedHandler : public OvErrHandler
{
public:
    // Passing true as the last argument hands ownership to the service, so the handler has to be
    // made with new.
    explicit CountedHandler(int* deleted) : OvErrHandler(false, true, true), m_deleted(deleted) {}
    ~CountedHandler() override { ++*m_deleted; }

private:
    int* m_deleted;
};

std::string read_file(const QString& path)
{
    std::ifstream in(path.toStdString());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Raises an error in an inner call and passes it on from a middle one, so the caught record should
// carry both locations, innermost first. The return is reached only when nothing throws.
int fail_deep()
{
    try {
        ov_err_error(OvErrC_FileOpen, "inner.cpp:1", "Could not open %s", "x.ovf");
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, "middle.cpp:2");
    }
    return OvErrC_ok;
}

} // namespace

TEST_F(OvErrorFixture, SeverityThreeThrowsAndTraceGrowsThroughRethrow)
{
    try {
        fail_deep();
        FAIL() << "nothing thrown";
    } catch (OvErrDetails& e) {
        EXPECT_EQ("inner.cpp:1, middle.cpp:2", e.get_location());
        // A value is the severity times 100000 plus the code, so severity 3 with code 34 gives
        // 300034.
        EXPECT_EQ(300034, e.get_value());
        EXPECT_EQ("Could not open x.ovf", e.get_details(OvErrAspect_Details));
    }
    EXPECT_EQ(300034, m_error->get_value());
    // Rethrowing extends the recorded error instead of adding another, so the count stays at 1.
    EXPECT_EQ(1, m_error->get_error_count());
    // Echoed once when raised and once more when passed on.
    const std::string echo = m_echo.str();
    const size_t first = echo.find(" OvError Code (");
    // Searching from first + 1 skips the header already found. The third search proves that there
    // are exactly two.
    const size_t second = echo.find(" OvError Code (", first + 1);
    EXPECT_NE(std::string::npos, second);
    EXPECT_EQ(std::string::npos, echo.find(" OvError Code (", second + 1));
    EXPECT_NE(std::string::npos, echo.find("Location: inner.cpp:1, middle.cpp:2", second));
}

TEST_F(OvErrorFixture, RethrowWithEmptyStackKeepsTheCaughtRecord)
{
    OvErrDetails caught;
    caught.set_code(OvErrC_Error);
    caught.set_severity_level(3);
    caught.set_location("a.cpp:1");
    try {
        // Nothing was recorded in the service, so the location and the value have to come from the
        // caught record itself.
        ov_err_rethrow(caught, "b.cpp:2");
    } catch (OvErrDetails& e) {
        EXPECT_EQ("a.cpp:1, b.cpp:2", e.get_location());
        EXPECT_EQ(300013, e.get_value());
    }
}

TEST_F(OvErrorFixture, LowerSeveritiesReturnTheirValue)
{
    EXPECT_EQ(200013, ov_err_warning(OvErrC_Error, "w.cpp:3", "careful"));
    EXPECT_NE(std::string::npos, m_echo.str().find("Aspect 0: careful"));
    // Takes the echo away for severity 1, so the next message is still recorded but writes
    // nothing.
    m_error->set_stream(nullptr, 1);
    m_echo.str("");
    EXPECT_EQ(100013, ov_err_message(OvErrC_Error, "m.cpp:4", "Hello %d", 5));
    EXPECT_EQ("", m_echo.str());
    EXPECT_EQ("Hello 5", ov_err_get_message());
    // For a message the text serves as both the user's message and the details.
    EXPECT_EQ("Hello 5", ov_err_get_details());
}

TEST_F(OvErrorFixture, LongMessagesAreKeptWhole)
{
    // Far longer than a fixed formatting buffer is likely to be, so a cut-off text would show in
    // the comparison.
    const std::string path = "/" + std::string(150000, 'd') + "/file";
    return_on_all();
    ov_err_error(OvErrC_Error, "e.cpp:1", "Could not open %s.", path.c_str());
    EXPECT_EQ("Could not open " + path + ".", ov_err_get_details());
    ov_err_warning(OvErrC_Error, "w.cpp:2", "%s", path.c_str());
    EXPECT_EQ(path, ov_err_get_details());
}

TEST_F(OvErrorFixture, SeverityFourAborts)
{
    // The statement runs in a child process, so the abort does not end the test program. The empty
    // pattern accepts whatever is printed.
    EXPECT_DEATH(ov_err_fatal(OvErrC_Error, "f.cpp:1", "the end"), "");
}

TEST_F(OvErrorFixture, FailureTestsAndCurrentValue)
{
    return_on_all();
    // The argument -1 asks about the recorded error rather than about a value, so the answer turns
    // true once something has been raised.
    EXPECT_FALSE(ov_err_is_error(-1));
    EXPECT_EQ(0, ov_err_current());
    EXPECT_EQ("Internal program error.", ov_err_get_message());
    EXPECT_EQ("Error: No details supplied.", ov_err_get_details());
    ov_err_error(OvErrC_FileOpen, "x.cpp:1", "nope");
    EXPECT_EQ(300034, ov_err_current());
    EXPECT_TRUE(ov_err_is_error(-1));
    EXPECT_TRUE(ov_err_is_serious(300034));
    // Severity 2 is not serious, while severity 3 is, with the same code 34 in both values.
    EXPECT_FALSE(ov_err_is_serious(200034));
    EXPECT_FALSE(ov_err_is_error(OvErrC_okEndOfFile));
}

TEST_F(OvErrorFixture, PassAddsLocationAndMessage)
{
    return_on_all();
    ov_err_error(OvErrC_FileOpen, "raise.cpp:5", "base");
    // A null format adds the location and leaves the details as they were.
    EXPECT_EQ(300034, ov_err_pass("l2.cpp:6", nullptr));
    EXPECT_EQ("raise.cpp:5, l2.cpp:6", ov_err_get_location());
    EXPECT_EQ("base", ov_err_get_details());
    EXPECT_EQ(300034, ov_err_pass_value("l3.cpp:7", "while %s", "saving"));
    // The added message starts a new line below the existing details. The count stays at 1 because
    // passing an error on does not record another.
    EXPECT_EQ("base\nwhile saving", ov_err_get_details());
    EXPECT_EQ(1, m_error->get_error_count());
}

TEST_F(OvErrorFixture, PassWithNothingRecordedKeepsTheFailure)
{
    const int failure = OvErrDetails::make_value(OvErrC_FileRead, 2);
    ASSERT_TRUE(ov_err_is_error(failure));
    // With no record to extend, the failure must still come back as a failure, so that the caller
    // does not go on as if all were well. Nothing is recorded on the way.
    EXPECT_EQ(failure, ov_err_pass("here.cpp:1", nullptr));
    EXPECT_FALSE(m_error->has_error());
}

// A pass, and a rethrow, where memory runs out at each step in turn, and again just after: neither
// throws anything but the error, each answers its value, and the error keeps its text, the new
// location and message either added whole or left out.
TEST_F(OvErrorFixture, PassingOnWhereMemoryRunsOutGoesOnWithTheErrorAsItStands)
{
    return_on_all();
    std::string faults;
    // The second number places another failure after the first, so code that recovers from one
    // failed allocation meets the next while recovering. kNever leaves the first failure on its
    // own.
    for (const size_t again : {OvTestAllocFail::kNever, size_t(0), size_t(1), size_t(2)})
        for (size_t step = 0;; ++step) {
            m_error->clear();
            ov_err_error(OvErrC_FileOpen, "raise.cpp:5", "base");
            const std::string at =
                "steps " + std::to_string(step) + ", " + std::to_string(again) + ": ";
            int rc = 0;
            bool threwMemory = false;
            bool rethrown = false;
            bool failed = false;
            // Thrown again without a copy, which would need memory of the test's own.
            const std::exception_ptr pending =
                std::make_exception_ptr(OvErrDetails(*m_error->get_error()));
            // OV_HERE yields the position of the call, and the expected text is worked out from
            // here: the pass stands four lines below and the rethrow four lines below that. Adding
            // or removing a line between them breaks the test.
            const int line = __LINE__ + 4;
            {
                const OvTestAllocFail fail(step, again);
                try {
                    rc = ov_err_pass(OV_HERE, "while %s", "saving");
                    try {
                        std::rethrow_exception(pending);
                    } catch (const OvErrDetails& e) {
                        ov_err_rethrow(e, OV_HERE);
                    }
                } catch (const OvErrDetails&) {
                    rethrown = true;
                } catch (const std::bad_alloc&) {
                    threwMemory = true;
                }
                // Read while the failing object still exists. The block then ends, so the strings
                // built below can allocate normally.
                failed = fail.failed();
            }
            if (threwMemory || !rethrown || rc != 300034)
                faults += at + "threw or answered " + std::to_string(rc) + "\n";
            const std::string passed = ", tst_overror.cpp:" + std::to_string(line);
            const std::string rethrownAt = ", tst_overror.cpp:" + std::to_string(line + 4);
            const std::string& location = ov_err_get_location();
            // Each of the two additions may be missing on its own, which leaves four acceptable
            // locations. A cut-off text such as half a file name matches none of them.
            if (location != "raise.cpp:5" && location != "raise.cpp:5" + passed &&
                location != "raise.cpp:5" + rethrownAt &&
                location != "raise.cpp:5" + passed + rethrownAt)
                faults += at + "location " + location + "\n";
            const std::string& details = ov_err_get_details();
            if (details != "base" && details != "base\nwhile saving")
                faults += at + "details " + details + "\n";
            // No allocation failed in this round, so there is no excuse for a missing part: the
            // location and the message must both be complete. Later steps would only repeat it, so
            // the loop ends.
            if (!failed) {
                EXPECT_EQ("raise.cpp:5" + passed + rethrownAt, location);
                EXPECT_EQ("base\nwhile saving", details);
                break;
            }
        }
    EXPECT_EQ("", faults);
}

// A raising function, as a test calls it: the record's expected value, its text once whole.
struct RaiseCase {
    const char* name;
    // Set for severity 3 before each round. The message case raises severity 1, so this setting
    // does not decide its outcome.
    int action; // severity 3's
    int value;
    std::function<int()> raise;
};

const std::string kLongName = "/" + std::string(300, 'r') + ".ovf"; // allocated wherever held

// A raise where memory runs out at each step in turn, and again just after: it answers the
// error's value, or throws the record where its action throws, and nothing else; the error is
// recorded with its code and severity, and its message and location are either whole or both
// left out, in the record and in what is thrown.
TEST_F(OvErrorFixture, RaisingWhereMemoryRunsOutGoesOnWithTheErrorWholeOrWithoutItsText)
{
    const std::string text = "Could not open " + kLongName;
    const RaiseCase cases[] = {
        {"error", OvErrAction_Return, 300034,
         [] {
             return ov_err_error(OvErrC_FileOpen, OV_HERE, "Could not open %s", kLongName.c_str());
         }},
        {"error thrown", OvErrAction_Throw, 300034,
         [] {
             return ov_err_error(OvErrC_FileOpen, OV_HERE, "Could not open %s", kLongName.c_str());
         }},
        {"message", OvErrAction_Return, 100034,
         [] {
             return ov_err_message(OvErrC_FileOpen, OV_HERE, "Could not open %s",
                                   kLongName.c_str());
         }},
        {"error now", OvErrAction_Return, 300034,
         [] {
             return ov_err_error_now(OvErrC_FileOpen, OV_HERE, "Could not open %s",
                                     kLongName.c_str());
         }},
    };
    // A handler that takes part, as the program's do, with text of its own.
    std::vector<std::string> handled;
    // Takes part in both the immediate and the delayed pass. Copying the text into the list needs
    // memory, so the handler itself can fail as well.
    class Keeping : public OvErrHandler
    {
    public:
        explicit Keeping(std::vector<std::string>* kept)
            : OvErrHandler(true, true, false), m_kept(kept)
        {
        }
        int handle(OvErrDetails& details) override
        {
            m_kept->push_back(details.get_details(OvErrAspect_Details));
            return details.get_value();
        }

    private:
        std::vector<std::string>* m_kept;
    };
    Keeping keeping(&handled);
    m_error->add_handler(&keeping);
    // Accepts a record with its full text and a single location, or one with neither. A comma
    // separates locations, so finding one would mean that the raise was noted twice.
    const auto whole = [&](const std::string& details, const std::string& location) {
        return (details == text && location.rfind("tst_overror.cpp:", 0) == 0 &&
                location.find(',') == std::string::npos) ||
               (details.empty() && location.empty());
    };
    std::string faults;
    for (const RaiseCase& c : cases)
        for (const size_t again : {OvTestAllocFail::kNever, size_t(0), size_t(1), size_t(2)})
            for (size_t step = 0;; ++step) {
                return_on_all();
                // Has to follow return_on_all, which would otherwise set the action for this
                // severity back to returning.
                m_error->set_action(c.action, OvErrSeverity_Error);
                m_error->clear();
                handled.clear();
                handled.reserve(4); // the test's own list grows before the failures
                const std::string at = std::string(c.name) + ", steps " + std::to_string(step) +
                                       ", " + std::to_string(again) + ": ";
                int rc = 0;
                std::optional<OvErrDetails> thrown;
                bool threwOther = false;
                bool failed = false;
                {
                    const OvTestAllocFail fail(step, again);
                    try {
                        rc = c.raise();
                    } catch (OvErrDetails& e) {
                        // Moved rather than copied, because allocations may still be failing here
                        // and a copy of the texts could throw.
                        thrown.emplace(std::move(e));
                    } catch (...) {
                        threwOther = true;
                    }
                    failed = fail.failed();
                }
                // Puts the returning action back before the checks, so a round that throws does
                // not influence what comes after it.
                return_on_all();
                // Something must be thrown exactly when the action is to throw. In the other cases
                // the value has to come back from the call.
                if (threwOther || (c.action == OvErrAction_Throw) != thrown.has_value() ||
                    (!thrown && rc != c.value))
                    faults += at + "threw another or answered " + std::to_string(rc) + "\n";
                if (thrown &&
                    (thrown->get_value() != c.value ||
                     !whole(thrown->get_details(OvErrAspect_Details), thrown->get_location())))
                    faults += at + "threw " + std::to_string(thrown->get_value()) + " \"" +
                              thrown->get_details(OvErrAspect_Details) + "\"\n";
                // The service's own record is checked apart from the thrown one, since text could
                // be lost in either of them.
                if (m_error->get_value() != c.value || m_error->get_error_count() != 1 ||
                    !whole(ov_err_get_details(), ov_err_get_location()))
                    faults += at + "recorded " + std::to_string(m_error->get_value()) + " \"" +
                              ov_err_get_details() + "\" at " + ov_err_get_location() + "\n";
                if (!failed) {
                    EXPECT_EQ(text, ov_err_get_details()) << c.name;
                    // ov_err_error_now runs the delayed pass as well as the immediate one, so the
                    // handler sees the text twice there and once in the other cases. The
                    // conversion to std::string compares the names by content and not by pointer.
                    EXPECT_EQ(
                        std::vector<std::string>(c.name == std::string("error now") ? 2 : 1, text),
                        handled)
                        << c.name;
                    break;
                }
            }
    m_error->remove_handler(&keeping);
    EXPECT_EQ("", faults);
}

TEST(ErrorLocation, BaseNameLineAndText)
{
    EXPECT_STREQ("file.cpp:12", ov_err_location("/a/b/file.cpp", 12, nullptr));
    // A backslash counts as a separator too, so paths written in the Windows manner lose their
    // directories as well.
    EXPECT_STREQ("file.cpp:3", ov_err_location("c:\\src\\file.cpp", 3, nullptr));
    EXPECT_STREQ("plain:1:why", ov_err_location("plain", 1, "why"));
    const std::string longName(300, 'n');
    // The name and ":1" would need 302 characters. The result is cut to 199.
    EXPECT_EQ(199u, strlen(ov_err_location(longName.c_str(), 1, nullptr)));
}

TEST_F(OvErrorFixture, ImmediateHandlerThatHandlesSuppressesEchoAndAction)
{
    std::vector<char> calls;
    RecordingHandler handler(&calls, 'I', true, false, true);
    m_error->add_handler(&handler);
    // A handled error of severity 3 comes back as a value although its action is to throw. It is
    // still recorded, but not echoed.
    EXPECT_EQ(300013, ov_err_error(OvErrC_Error, "h.cpp:1", "quiet")); // no throw
    EXPECT_EQ("", m_echo.str());
    EXPECT_TRUE(m_error->has_error());
    EXPECT_EQ(std::vector<char>{'I'}, calls);
    m_error->remove_handler(&handler);
}

TEST_F(OvErrorFixture, DelayedPassRunsLastInstalledFirstAndStopsWhenHandled)
{
    return_on_all();
    std::vector<char> calls;
    RecordingHandler a(&calls, 'A', false, true, false);
    RecordingHandler b(&calls, 'B', false, true, true);
    EXPECT_EQ(OvErrC_ok, m_error->run_handlers(false)); // nothing recorded: no call
    m_error->add_handler(&a);
    m_error->add_handler(&b);
    ov_err_warning(OvErrC_Error, "d.cpp:1", "w");
    EXPECT_TRUE(calls.empty()); // delayed handlers stay out of the report
    // B was installed last and so runs first. It handles the error, and A is not reached.
    EXPECT_EQ(OvErrC_okHandled, m_error->run_handlers(false));
    EXPECT_EQ(std::vector<char>{'B'}, calls);
    m_error->remove_handler(&b);
    a.set_enabled(false); // not consulted by any pass
    EXPECT_EQ(200013, m_error->run_handlers(false));
    // A was called although it had been disabled: the passes do not look at the enabled flag.
    EXPECT_EQ((std::vector<char>{'B', 'A'}), calls);
    // The comma expression puts B back and then raises. B handles the error in the delayed pass,
    // so okHandled is returned and not 300013.
    EXPECT_EQ(OvErrC_okHandled,
              (m_error->add_handler(&b), ov_err_error_now(OvErrC_Error, "n.cpp:1", "x")));
    m_error->remove_handler(&a);
    m_error->remove_handler(&b);
    // Removing a handler that is no longer installed is not an error.
    EXPECT_EQ(OvErrC_ok, m_error->remove_handler(&a));
}

TEST_F(OvErrorFixture, ScopeRemovesAndDeletesItsHandlerOnException)
{
    int deleted = 0;
    try {
        // The error raised below leaves the block by an exception, and unwinding destroys the
        // scope. That removes the handler and deletes it exactly once, as the counter shows.
        OvErrHandlerScope scope(new CountedHandler(&deleted));
        EXPECT_EQ(1, m_error->get_handler_count());
        ov_err_error(OvErrC_Error, "s.cpp:1", "thrown");
    } catch (OvErrDetails&) {
    }
    EXPECT_EQ(1, deleted);
    EXPECT_EQ(0, m_error->get_handler_count());
}

TEST_F(OvErrorFixture, StreamHandlerWritesTheUserText)
{
    return_on_all();
    std::ostringstream out;
    OvErrHandlerStream handler(out, false, true, false);
    m_error->add_handler(&handler);
    ov_err_warning(OvErrC_Error, "x.cpp:1", "technical");
    m_error->run_handlers(false);
    ov_err_message(OvErrC_Error, "x.cpp:2", "Please choose a file");
    m_error->run_handlers(false);
    // The handler writes the user's message and not the details. The warning has no message of its
    // own, so the general text appears in place of "technical".
    EXPECT_EQ("Internal program error.\nPlease choose a file\n", out.str());
    m_error->remove_handler(&handler);
}

TEST_F(OvErrorFixture, LogfileHandlerKeepsOnlyTheLatestSeriousRecord)
{
    return_on_all();
    QTemporaryDir dir;
    const QString log = dir.filePath("app_error.log");
    OvErrHandlerLogfile handler(log.toStdString(), false, true, false);
    m_error->add_handler(&handler);
    ov_err_warning(OvErrC_FileOpen, "a.cpp:1", "first");
    m_error->run_handlers(false);
    ov_err_error(OvErrC_FileRead, "b.cpp:2", "second");
    m_error->run_handlers(false);
    std::string text = read_file(log);
    // Position 0 shows that the second record replaced the first instead of following it.
    EXPECT_EQ(0u, text.find(" OvError Code (OvErrC_FileRead) at "));
    EXPECT_NE(
        std::string::npos,
        text.find(
            "  Aspect 0: second\n  Aspect 1: Internal program error.\n  Location: b.cpp:2\n"));
    EXPECT_EQ(std::string::npos, text.find("first"));
    ov_err_message(OvErrC_Error, "c.cpp:3", "only for the user");
    m_error->run_handlers(false);
    // A record of severity 1 does not touch the file, so the last serious error stays available.
    EXPECT_EQ(text, read_file(log));
    m_error->remove_handler(&handler);
}

TEST_F(OvErrorFixture, LogfileHandlerFailureGoesToStandardErrorNotTheCaller)
{
    return_on_all();
    OvErrHandlerLogfile handler("/nonexistent-dir/x/app_error.log", false, true, false);
    m_error->add_handler(&handler);
    ov_err_warning(OvErrC_FileOpen, "a.cpp:1", "w");
    // Capturing has to begin before the handlers run, or the text would go to the real standard
    // error.
    testing::internal::CaptureStderr();
    // The pass still returns the value of the original warning, so a failing log does not hide the
    // error being reported.
    EXPECT_EQ(200034, m_error->run_handlers(false));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStderr().find("Could not write the error log"));
    m_error->remove_handler(&handler);
}

TEST_F(OvErrorFixture, EchoHeaderAndSettings)
{
    return_on_all();
    m_error->set_program("Prog", "");
    m_error->set_vendor("Maker");
    ov_err_warning(OvErrC_Error, "e.cpp:1", "x");
    // An empty version leaves out the brackets. With "1.0" the name is followed by "(1.0)".
    EXPECT_EQ(0u, m_echo.str().find("Prog - Maker\n OvError Code (OvErrC_Error)"));
    m_error->set_program("Prog", "1.0");
    std::ostringstream out;
    out << *m_error;
    EXPECT_EQ(0u, out.str().find("Prog (1.0) - Maker\n"));
    m_error->set_stream(nullptr, kOvErrAllSeverities);
    m_echo.str("");
    ov_err_error(OvErrC_Error, "e.cpp:2", "silent");
    EXPECT_EQ("", m_echo.str());
    m_error->pop_error();
    // Removing the newest error brings the earlier warning back as the current one, with value 2 *
    // 100000 + 13.
    EXPECT_EQ(200013, m_error->get_value());
    m_error->clear();
    EXPECT_FALSE(m_error->has_error());
}

TEST_F(OvErrorFixture, CopyAndDump)
{
    return_on_all();
    // Gives new records a fixed time, so the check below does not depend on the clock.
    m_error->set_def_time(1356998400);
    ov_err_warning(OvErrC_Error, "c.cpp:1", "w");
    EXPECT_EQ(1356998400, m_error->get_error()->get_time());
    OvError copy(*m_error);
    EXPECT_TRUE(copy == *m_error);
    EXPECT_EQ(0, copy.get_handler_count());
    std::ostringstream out;
    m_error->dump(out, 0);
    // Searches for parts of the dump instead of comparing it whole, so other settings can change
    // without breaking this test.
    EXPECT_NE(std::string::npos, out.str().find("OvError\n Error Details\n    OvErrDetails\n"));
    EXPECT_NE(std::string::npos, out.str().find("  Combination S4\n   Action = 2\n Handlers\n"));
}

#include "overrfunctions.h"
#include "overrthreadscope.h"
#include "ovexecutor.h"
#include "ovtesterror.h"

#include <string>
#include <vector>

using namespace Orvalin;

namespace {

// What one thread saw of its own errors inside a scope.
struct Seen {
    bool failed = false;
    bool raisedBefore = true;
    bool raised = false;
    bool raisedAfterPop = false;
    std::string message;
    std::string location;
};

Seen raise_in_scope(int line)
{
    Seen seen;
    OvErrThreadScope scope;
    seen.raisedBefore = scope.raised();
    // An error would throw with the process's actions; the scope's return.
    const int rc = ov_err_error(OvErrC_FileOpen, ov_err_location("walk.cpp", line, nullptr),
                                "Could not open %d.ovf", line);
    seen.failed = ov_err_is_error(rc);
    seen.raised = scope.raised();
    seen.message = ov_err_get_details();
    seen.location = ov_err_get_location();
    OvErrThreadScope::thread_error()->pop_error();
    seen.raisedAfterPop = scope.raised();
    return seen;
}

} // namespace

TEST_F(OvErrorFixture, ThreadScopesKeepWhatTheirThreadsRaiseFromTheProcessService)
{
    OvReportCounter counter;
    std::vector<Seen> seen(4);
    OvExecTasks tasks;
    for (size_t i = 1; i < seen.size(); ++i) {
        const auto raise = [&seen, i] { seen[i] = raise_in_scope(static_cast<int>(i)); };
        if (!tasks.start(raise))
            raise();
    }
    // The caller's own thread walks a range too.
    seen[0] = raise_in_scope(0);
    EXPECT_FALSE(tasks.wait().failed()); // each scope was the innermost of its thread
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(seen[i].raisedBefore);
        EXPECT_TRUE(seen[i].failed);
        EXPECT_TRUE(seen[i].raised);
        EXPECT_TRUE(seen[i].raisedAfterPop);
        EXPECT_EQ("Could not open " + std::to_string(i) + ".ovf", seen[i].message);
        EXPECT_EQ("walk.cpp:" + std::to_string(i), seen[i].location);
    }
    EXPECT_EQ(0, counter.reports());
    EXPECT_FALSE(m_error->has_error());
    EXPECT_EQ("", m_echo.str());
    EXPECT_EQ(nullptr, OvErrThreadScope::thread_error());

    // Once the scope has ended, the thread reports to the process again.
    return_on_all();
    EXPECT_TRUE(ov_err_is_error(ov_err_error(OvErrC_FileOpen, "after.cpp:1", "after")));
    EXPECT_EQ(1, counter.reports());
    EXPECT_EQ("after", ov_err_get_details());
}

TEST_F(OvErrorFixture, InnerThreadScopeGivesTheOuterOneBack)
{
    OvErrThreadScope outer;
    {
        OvErrThreadScope inner;
        ov_err_message(OvErrC_Error, "inner.cpp:1", "inner");
        EXPECT_TRUE(inner.raised());
    }
    EXPECT_FALSE(outer.raised());
    ov_err_message(OvErrC_Error, "outer.cpp:1", "outer");
    EXPECT_TRUE(outer.raised());
    EXPECT_EQ("outer", ov_err_get_details());
    EXPECT_FALSE(m_error->has_error());
}

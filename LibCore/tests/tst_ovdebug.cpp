/*
 * Checks the trace by comparing everything it writes, mostly to a stream in memory, with the
 * varying times masked. A text given to print() can also steer the trace: ">>" enters a top-level
 * function, ">" a nested one and "<" leaves, as enter() and leave() do directly. Each open
 * function puts one more "| " before the lines. State is kept per thread id, and tests play
 * several threads by changing s_thread between calls, without starting any.
 */
#include "ovdebug.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

using namespace Orvalin;

namespace {

// The thread the trace believes it runs on.
long s_thread = 0;
long fake_thread()
{
    return s_thread;
}

// Collects what a trace writes, with the elapsed seconds shown as "(s)".
class TraceText
{
public:
    TraceText() : m_file(open_memstream(&m_data, &m_size)) {}
    ~TraceText()
    {
        // Closing comes first because it still updates the buffer; open_memstream leaves freeing
        // that buffer to the caller.
        std::fclose(m_file);
        std::free(m_data);
    }
    FILE* file() const { return m_file; }
    std::string text() const
    {
        // The buffer's address and size are only up to date after a flush.
        std::fflush(m_file);
        return std::regex_replace(std::string(m_data, m_size), std::regex("\\(\\d+\\)"), "(s)");
    }

private:
    // The stream keeps the addresses of these two members and updates them. They are declared
    // before m_file so that their initial values are set before the stream is opened, not over
    // what it stored.
    char* m_data = nullptr;
    size_t m_size = 0;
    FILE* m_file;
};

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DebugTrace : public ::testing::Test
{
protected:
    void SetUp() override { s_thread = 0; }
    // As a member it outlives the OvDebug each test creates on its stream.
    TraceText m_out;
};

} // namespace

TEST_F(DebugTrace, TopLevelFunctionFramesItsLines)
{
    OvDebug debug(m_out.file());
    debug.print(">>main");
    debug.print("hello %d", 1);
    EXPECT_STREQ("main", debug.current_function());
    // Without a name the mark leaves the current function.
    debug.print("<");
    EXPECT_EQ(nullptr, debug.current_function());
    EXPECT_EQ("\n"
              " ---- main (s)\n"
              "| \n"
              "| hello 1\n"
              "| \n"
              " ---- main (s)\n",
              m_out.text());
}

TEST_F(DebugTrace, NestedFunctionIndentsOneLevelDeeper)
{
    OvDebug debug(m_out.file());
    debug.print(">>main");
    debug.print(">inner");
    debug.print("text");
    debug.print("<inner");
    // The heading of a function stands at its caller's depth, so that of inner has one bar and its
    // text two.
    EXPECT_EQ("\n"
              " ---- main (s)\n"
              "| \n"
              "| \n"
              "|  ---- inner (s)\n"
              "| | \n"
              "| | text\n"
              "| | \n"
              "|  ---- inner (s)\n"
              "| \n",
              m_out.text());
}

TEST_F(DebugTrace, LeavingAnOuterFunctionBailsOutOfInnerOnes)
{
    OvDebug debug(m_out.file());
    debug.enter("outer", true);
    debug.enter("inner", false);
    // The inner function is still open, so it is closed first, with a line saying so, and then the
    // outer one.
    debug.leave("outer");
    EXPECT_EQ("\n"
              " ---- outer (s)\n"
              "| \n"
              "| \n"
              "|  ---- inner (s)\n"
              "| | \n"
              "| | BAILING from inner\n"
              "| | \n"
              "|  ---- inner (s)\n"
              "| \n"
              "| \n"
              " ---- outer (s)\n",
              m_out.text());
}

TEST_F(DebugTrace, LinesSplitAtLineBreaksAndEmptyLeaveWritesNothing)
{
    OvDebug debug(m_out.file());
    // With no function open, neither a null name nor an unknown one may write anything.
    debug.leave(nullptr);
    debug.leave("nowhere");
    EXPECT_EQ("", m_out.text());
    debug.print("a\nb");
    // The trace adds its own line end, so the one in the text leads to an empty line after "c".
    debug.print("c\n");
    debug.print("%s", "100% literal");
    EXPECT_EQ("a\nb\nc\n\n100% literal\n", m_out.text());
}

TEST_F(DebugTrace, DisabledTraceWritesNothing)
{
    OvDebug debug(m_out.file());
    debug.set_disabled(true);
    debug.print(">>main");
    debug.print("hidden");
    // While disabled there is no output stream at all; enabling the trace again gives back the
    // same one.
    EXPECT_EQ(nullptr, debug.get_thread_output());
    EXPECT_EQ("", m_out.text());
    debug.set_disabled(false);
    EXPECT_EQ(m_out.file(), debug.get_thread_output());
}

TEST_F(DebugTrace, EachThreadWritesThroughItsOwnInstance)
{
    OvDebug debug(m_out.file(), 0, fake_thread);
    debug.print(">>main");
    s_thread = 2;
    EXPECT_EQ(nullptr, debug.current_function()); // thread 2 has no instance yet
    // The first print gives thread 2 its own state with no function open, so the line has no bar
    // although main is open in thread 0.
    debug.print("from two");
    debug.enter("work", true);
    EXPECT_STREQ("work", debug.current_function());
    s_thread = 0;
    EXPECT_STREQ("main", debug.current_function());
    debug.print("from main");
    EXPECT_EQ("\n ---- main (s)\n| \n"
              "from two\n"
              "\n ---- work (s)\n| \n"
              "| from main\n",
              m_out.text());
}

TEST_F(DebugTrace, FilesCarryTheThreadId)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/trace";
    s_thread = 3;
    {
        OvDebug debug(base, 0, fake_thread);
        debug.print("three");
        s_thread = 4;
        debug.print("four");
    }
    // The thread id is added to the base name: 3 gives "trace.3".
    EXPECT_EQ("three\n", read_file(base + ".3"));
    EXPECT_EQ("four\n", read_file(base + ".4"));
}

TEST_F(DebugTrace, UncreatableFileFallsBackToStandardOutput)
{
    OvDebug debug(m_out.file());
    ::testing::internal::CaptureStderr();
    // The failure is told on standard error, with the thread id 0 already added to the name.
    EXPECT_EQ(OvDebug::kSetFileFailed, debug.set_file("/nonexistent/dir/trace"));
    EXPECT_EQ("OvDebug::set_file: Could not create /nonexistent/dir/trace.0\n",
              ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(stdout, debug.get_thread_output());
}

TEST_F(DebugTrace, StateAndTimesAreReadable)
{
    OvDebug debug(m_out.file(), 1000);
    debug.enter("main", true);
    debug.enter("inner", false);
    debug.print_times();
    EXPECT_TRUE(std::regex_search(
        m_out.text(),
        std::regex("\\| \\| Elapsed Time \\[\\d+\\] secs, Actual \\[\\d+\\], Function \\[\\d+\\] "
                   "usecs\n$")));
    ::testing::internal::CaptureStdout();
    // The state goes to standard output and not to the trace, hence the capture. The level counts
    // from 0, so it is 1 with two functions open.
    debug.dump_state();
    EXPECT_EQ("Start    = 1000\n"
              "Level    = 1\n"
              "ArrayLen = 2\n"
              "Thread   = 0\n"
              "    0 main\n",
              ::testing::internal::GetCapturedStdout());
}

TEST_F(DebugTrace, CopiesKeepStateAndAppendToTheFile)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/trace";
    OvDebug debug(base);
    debug.print(">>main");
    OvDebug copy(debug);
    // The copy knows that main is open and indents its line. It must append: emptying the file
    // would lose the heading already written.
    copy.print("copy");
    EXPECT_STREQ("main", copy.current_function());
    debug.print("<");
    EXPECT_EQ("\n ---- main (0)\n| \n| copy\n| \n ---- main (0)\n",
              std::regex_replace(read_file(base + ".0"), std::regex("\\(\\d+\\)"), "(0)"));
}

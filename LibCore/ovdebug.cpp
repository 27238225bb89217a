/*
 * Writes an indented call trace in which a thread finds its own level stack and output by walking
 * a linked chain from the instance it was given. Text passed to print is formatted first, then its
 * leading marker decides whether it becomes an enter, a leave or plain lines at the current depth.
 * The level stack drives the indentation, so an enter needs a matching leave. A chained instance
 * takes its output, start time and thread-id function from the instance asked at the moment it is
 * made, so these must be set before other threads begin to trace.
 */
#include "ovdebug.h"
#include "textutils.h"

#include <atomic>
#include <cstdarg>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace Orvalin {

namespace {

// Stands in wherever no thread-id function is given, so that the pointer can be called without a
// null check. With it every thread matches the first instance and no chain grows.
long no_thread_id()
{
    return 0;
}

constexpr long kMicrosecondsPerSecond = 1000000;
constexpr mode_t kTraceFileMode = 0644;

} // namespace

// m_name, m_ticks and m_depth are parallel arrays indexed by m_level, where -1 means that no
// function is entered. They grow with the deepest nesting and keep their length on leaving, so
// m_level and not their size tells how many entries are live.
struct OvDebug::Impl {
    time_t m_start = 0;
    std::vector<std::string> m_name;
    std::vector<clock_t> m_ticks;
    int m_level = -1;
    std::vector<int> m_depth;
    // The name as given, without the thread id. It is non-empty only while m_out is a file opened
    // here, and close_output relies on that to leave a caller's stream open.
    std::string m_fileName;
    std::string m_auxFileName;
    FILE* m_out = stdout;
    FILE* m_auxOut = nullptr;
    ThreadIdFunction m_threadIdFunction = no_thread_id;
    long m_threadId = 0;
    // Threads add their instances at the end of the chain without a lock: an instance is
    // published with one compare-and-swap, and each thread then writes only through its own.
    std::atomic<OvDebug*> m_next{nullptr};
    bool m_disabled = false;

    long elapsed() const { return static_cast<long>(time(nullptr) - m_start); }

    std::string indentation() const
    {
        if (m_level < 0 || m_depth[m_level] < 0)
            return std::string();
        std::string text;
        // The bound is inclusive: depth 0 gives one bar, depth 2 gives three, and the depth of -1
        // used for unindented headings has returned above.
        for (int i = 0; i <= m_depth[m_level]; ++i)
            text += "| ";
        return text;
    }

    // Every handle appends, so that a copy's lines and the source's never overwrite each other.
    bool open_file(const std::string& name, bool truncate)
    {
        // The thread id keeps the threads' files apart: the name "trace" in thread 7 opens
        // "trace.7".
        const std::string full = ov_format("%s.%ld", name.c_str(), m_threadId);
        const int fd = ::open(full.c_str(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0),
                              kTraceFileMode);
        FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "a");
        if (!file) {
            // When fdopen fails, the descriptor is still open and no stream owns it, so it is
            // closed here.
            if (fd >= 0)
                ::close(fd);
            std::fprintf(stderr, "OvDebug::set_file: Could not create %s\n", full.c_str());
            m_out = stdout;
            m_fileName.clear();
            return false;
        }
        m_out = file;
        m_fileName = name;
        return true;
    }

    void close_output()
    {
        if (!m_fileName.empty() && m_out && m_out != stdout)
            std::fclose(m_out);
        m_out = stdout;
        m_fileName.clear();
    }

    void close_aux()
    {
        if (m_auxOut && m_auxOut != stdout)
            std::fclose(m_auxOut);
        m_auxOut = nullptr;
    }

    // Takes the link out before deleting it. The destructor of the deleted instance does the same
    // with its own link, so the whole rest of the chain goes, one instance after another. No other
    // thread may still be tracing through it.
    void delete_chain() { delete m_next.exchange(nullptr); }

    // Everything but the chain and the outputs.
    void copy_state(const Impl& other)
    {
        m_start = other.m_start;
        m_level = other.m_level;
        m_name = other.m_name;
        m_ticks = other.m_ticks;
        m_depth = other.m_depth;
        m_auxFileName = other.m_auxFileName;
        m_threadIdFunction = other.m_threadIdFunction;
        m_threadId = other.m_threadId;
        m_disabled = other.m_disabled;
    }

    // A copy shares a given stream; a named file is opened again without emptying it.
    void copy_output(const Impl& other)
    {
        // An empty name means that the stream was given from outside; the copy uses it too, and
        // neither side closes it.
        if (other.m_fileName.empty())
            m_out = other.m_out;
        else
            open_file(other.m_fileName, false);
    }
};

OvDebug::OvDebug() : m_impl(std::make_unique<Impl>())
{
    reset();
}

OvDebug::OvDebug(FILE* output, time_t start, ThreadIdFunction threadId) : OvDebug()
{
    m_impl->m_out = output ? output : stdout;
    set_thread_id_function(threadId);
    if (start != 0)
        m_impl->m_start = start;
}

OvDebug::OvDebug(const std::string& fileName, time_t start, ThreadIdFunction threadId) : OvDebug()
{
    // The thread id must be known before set_file opens the output, because it becomes part of the
    // file's name.
    set_thread_id_function(threadId);
    if (start != 0)
        m_impl->m_start = start;
    set_file(fileName);
}

// The copy starts without a chain and makes instances for other threads as they trace through it.
OvDebug::OvDebug(const OvDebug& other) : OvSingleton<OvDebug>(), m_impl(std::make_unique<Impl>())
{
    m_impl->copy_state(*other.m_impl);
    m_impl->copy_output(*other.m_impl);
}

OvDebug& OvDebug::operator=(const OvDebug& other)
{
    // Without this check, close_output would forget the file name before copy_output could read
    // it, and the trace would move to standard output.
    if (this == &other)
        return *this;
    m_impl->close_output();
    m_impl->close_aux();
    m_impl->copy_state(*other.m_impl);
    m_impl->copy_output(*other.m_impl);
    return *this;
}

OvDebug::~OvDebug()
{
    m_impl->delete_chain();
    m_impl->close_output();
    m_impl->close_aux();
}

void OvDebug::reset()
{
    m_impl->close_output();
    m_impl->close_aux();
    m_impl->delete_chain();
    m_impl->m_start = time(nullptr);
    m_impl->m_level = -1;
    m_impl->m_name.clear();
    m_impl->m_ticks.clear();
    m_impl->m_depth.clear();
    m_impl->m_auxFileName.clear();
    m_impl->m_threadIdFunction = no_thread_id;
    m_impl->m_threadId = 0;
    m_impl->m_disabled = false;
}

int OvDebug::set_file(const std::string& name)
{
    m_impl->close_output();
    return m_impl->open_file(name, true) ? 0 : kSetFileFailed;
}

void OvDebug::set_output(FILE* output)
{
    m_impl->close_output();
    m_impl->m_out = output ? output : stdout;
}

void OvDebug::set_aux_file(const std::string& name)
{
    m_impl->m_auxFileName = name;
}

const std::string& OvDebug::get_aux_file() const
{
    return m_impl->m_auxFileName;
}

FILE* OvDebug::get_aux_output()
{
    // A file that could not be opened leaves m_auxOut null, so the next call tries again.
    if (!m_impl->m_auxOut && !m_impl->m_auxFileName.empty())
        m_impl->m_auxOut = std::fopen(m_impl->m_auxFileName.c_str(), "w");
    return m_impl->m_auxOut ? m_impl->m_auxOut : stdout;
}

void OvDebug::set_thread_id_function(ThreadIdFunction threadId)
{
    m_impl->m_threadIdFunction = threadId ? threadId : no_thread_id;
    // The id is asked in the calling thread, which makes this instance that thread's own.
    // for_calling_thread depends on this when it constructs an instance.
    m_impl->m_threadId = m_impl->m_threadIdFunction();
}

void OvDebug::set_disabled(bool disabled)
{
    m_impl->m_disabled = disabled;
}

void OvDebug::print(const char* fmt, ...)
{
    if (m_impl->m_disabled)
        return;
    va_list args;
    va_start(args, fmt);
    const std::string text = ov_format_args(fmt, args);
    va_end(args);
    // The formatted text, not the format, is searched for markers, so an argument can supply one:
    // "%s" with ">load" enters load.
    OvDebug* own = for_calling_thread();
    own->write_text(text);
    std::fflush(own->m_impl->m_out);
}

void OvDebug::enter(const char* name, bool topLevel)
{
    OvDebug* own = for_calling_thread();
    Impl& d = *own->m_impl;
    // Closes off the caller's text with a line at the old depth, so it has to come before the
    // level changes.
    own->write_line(std::string());
    ++d.m_level;
    // A level reached before reuses its entry; only a new deepest level adds one to each array.
    if (static_cast<size_t>(d.m_level) >= d.m_name.size()) {
        d.m_name.emplace_back();
        d.m_ticks.push_back(0);
        d.m_depth.push_back(0);
    }
    d.m_name[d.m_level] = name ? name : "";
    d.m_ticks[d.m_level] = clock();
    const std::string heading =
        ov_format(" ---- %s (%ld)", d.m_name[d.m_level].c_str(), d.elapsed());
    // A nested heading stands at its parent's depth, its content one deeper; a top-level
    // heading stands unindented.
    const bool nested = !topLevel && d.m_level > 0;
    const int parentDepth = nested ? d.m_depth[d.m_level - 1] : -1;
    // The depth is set twice because write_line indents by it. Under a parent at depth 0 the
    // heading gets one bar and the content, at depth 1, two; a top-level heading uses -1 and its
    // content 0.
    d.m_depth[d.m_level] = parentDepth;
    own->write_line(heading);
    d.m_depth[d.m_level] = parentDepth + 1;
    own->write_line(std::string());
    std::fflush(d.m_out);
}

void OvDebug::leave(const char* name)
{
    OvDebug* own = for_calling_thread();
    Impl& d = *own->m_impl;
    if (name) {
        // With a, b and c entered, leaving a reports and closes c and b first. A name that was
        // never entered unwinds every level, and the last leave_one then finds nothing to do.
        while (d.m_level >= 0 && d.m_name[d.m_level] != name) {
            own->write_line("BAILING from " + d.m_name[d.m_level]);
            own->leave_one();
        }
    }
    own->leave_one();
    std::fflush(d.m_out);
}

void OvDebug::print_times()
{
    const Impl& d = *for_calling_thread()->m_impl;
    // clock counts the processor time of the whole process, so the function figure leaves out time
    // spent sleeping and includes the work of other threads.
    const long ticks = d.m_level >= 0 ? static_cast<long>(clock() - d.m_ticks[d.m_level]) : 0;
    print("Elapsed Time [%ld] secs, Actual [%ld], Function [%ld] usecs", d.elapsed(),
          static_cast<long>(time(nullptr)), ticks * kMicrosecondsPerSecond / CLOCKS_PER_SEC);
}

// Only searches the chain, so asking creates no instance. The pointer leads into the level's
// stored name and must not be kept past the thread's next enter or leave.
const char* OvDebug::current_function() const
{
    const OvDebug* own = find_calling_thread();
    if (!own || own->m_impl->m_level < 0)
        return nullptr;
    return own->m_impl->m_name[own->m_impl->m_level].c_str();
}

FILE* OvDebug::get_thread_output()
{
    if (m_impl->m_disabled)
        return nullptr;
    OvDebug* own = for_calling_thread();
    return own->m_impl->m_disabled ? nullptr : own->m_impl->m_out;
}

void OvDebug::dump_state() const
{
    const Impl& d = *m_impl;
    std::printf("Start    = %ld\n", static_cast<long>(d.m_start));
    std::printf("Level    = %d\n", d.m_level);
    std::printf("ArrayLen = %d\n", static_cast<int>(d.m_name.size()));
    std::printf("Thread   = %ld\n", d.m_threadId);
    for (int i = 0; i < d.m_level; ++i)
        std::printf("  %3d %s\n", d.m_depth[i], d.m_name[i].c_str());
    std::fflush(stdout);
}

// The created instance asks the same id function in the same thread, so its id matches and the
// loop ends on it. If another thread linked first, the exchange puts that instance into next and
// the walk goes on from there, adding at the new end if the id still differs.
OvDebug* OvDebug::for_calling_thread()
{
    const long id = m_impl->m_threadIdFunction();
    OvDebug* own = this;
    while (own->m_impl->m_threadId != id) {
        OvDebug* next = own->m_impl->m_next.load();
        if (!next) {
            Impl& d = *m_impl;
            OvDebug* created = d.m_fileName.empty()
                                   ? new OvDebug(d.m_out, d.m_start, d.m_threadIdFunction)
                                   : new OvDebug(d.m_fileName, d.m_start, d.m_threadIdFunction);
            if (own->m_impl->m_next.compare_exchange_strong(next, created))
                next = created;
            else
                delete created; // another thread linked its own first; next now holds it
        }
        own = next;
    }
    return own;
}

const OvDebug* OvDebug::find_calling_thread() const
{
    const long id = m_impl->m_threadIdFunction();
    const OvDebug* own = this;
    while (own && own->m_impl->m_threadId != id)
        own = own->m_impl->m_next.load();
    return own;
}

void OvDebug::write_text(const std::string& text)
{
    // The double marker is tested first, since the single one would match it too. The nested enter
    // or leave looks up the thread's instance again and stops at once, because the search starts
    // from it.
    if (text.compare(0, 2, ">>") == 0) {
        enter(text.c_str() + 2, true);
    } else if (text.compare(0, 1, ">") == 0) {
        enter(text.c_str() + 1, false);
    } else if (text.compare(0, 1, "<") == 0) {
        leave(text.size() > 1 ? text.c_str() + 1 : nullptr);
    } else {
        // Every piece, an empty last one included, is a line of its own.
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            write_line(text.substr(start, end - start));
        write_line(text.substr(start));
    }
}

void OvDebug::write_line(const std::string& text)
{
    if (!m_impl->m_disabled)
        std::fprintf(m_impl->m_out, "%s%s\n", m_impl->indentation().c_str(), text.c_str());
}

void OvDebug::leave_one()
{
    Impl& d = *m_impl;
    if (d.m_level < 0)
        return;
    const std::string name = d.m_name[d.m_level];
    // Depth 0 marks a top-level function, including the first one entered by a nested call.
    const bool topLevel = d.m_depth[d.m_level] == 0;
    write_line(std::string());
    d.m_name[d.m_level].clear();
    // The level drops before the closing line is written, so that it lines up with the heading at
    // the parent's depth.
    --d.m_level;
    const std::string closing = ov_format(" ---- %s (%ld)", name.c_str(), d.elapsed());
    if (topLevel) {
        // Written directly, because write_line would now indent by the enclosing level, which may
        // be deep when a top-level function was entered from inside another.
        if (!d.m_disabled)
            std::fprintf(d.m_out, "%s\n", closing.c_str());
    } else {
        write_line(closing);
        write_line(std::string());
    }
}

void ov_debug_enter(const char* name)
{
    // A null name enters nothing, so it must not be paired with ov_debug_leave, which would close
    // the enclosing function instead.
    if (name)
        OvDebug::instance()->enter(name, false);
}

void ov_debug_leave()
{
    OvDebug::instance()->leave(nullptr);
}

} // namespace Orvalin

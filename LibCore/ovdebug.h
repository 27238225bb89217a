#pragma once

#include "ovsingleton.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

namespace Orvalin {

// A trace writer for developers: nested lines for entering and leaving functions, with elapsed
// times, and free lines indented by the nesting depth, to standard output or to a file per
// thread. Each thread writes through its own instance, chained behind the singleton and found
// through the thread-id function.
class OvDebug : public OvSingleton<OvDebug>
{
public:
    // Answers the id of the calling thread.
    using ThreadIdFunction = long (*)();

    static constexpr int kSetFileFailed = 10; // set_file's answer when the file cannot be made

    // Standard output, started now, every thread id 0.
    OvDebug();
    // A start of 0 means now; a null function answers 0 for every thread.
    explicit OvDebug(FILE* output, time_t start = 0, ThreadIdFunction threadId = nullptr);
    // Writes to the file named fileName + "." + thread id.
    explicit OvDebug(const std::string& fileName, time_t start = 0,
                     ThreadIdFunction threadId = nullptr);
    OvDebug(const OvDebug& other);
    OvDebug& operator=(const OvDebug& other);
    ~OvDebug() override;

    void reset();

    // 0, or kSetFileFailed after a message on the standard error stream (output then goes to
    // standard output).
    int set_file(const std::string& name);
    void set_output(FILE* output);
    void set_aux_file(const std::string& name);
    const std::string& get_aux_file() const;
    // The second output, opened on first use; standard output without a name or a file.
    FILE* get_aux_output();
    void set_thread_id_function(ThreadIdFunction threadId);
    void set_disabled(bool disabled);

    // Writes the formatted text at the current depth; ">>name" enters a top-level function,
    // ">name" a nested one and "<name" (or "<") leaves it.
    void print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void enter(const char* name, bool topLevel);
    // Leaves the named level, bailing out of every inner one on the way; null leaves the
    // innermost one.
    void leave(const char* name);
    void print_times();

    // The innermost function entered by the calling thread; null when it has none.
    const char* current_function() const;
    // The calling thread's output; null when disabled.
    FILE* get_thread_output();
    // The state of this instance, on standard output.
    void dump_state() const;

private:
    OvDebug* for_calling_thread();
    const OvDebug* find_calling_thread() const;
    void write_text(const std::string& text);
    void write_line(const std::string& text);
    void leave_one();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Enter a nested function on the singleton (nothing for a null name) and leave the innermost.
void ov_debug_enter(const char* name);
void ov_debug_leave();

} // namespace Orvalin

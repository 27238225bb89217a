#pragma once

#include "overrcode.h"
#include "overrcodes.h"
#include "overrdetails.h"
#include "ovsingleton.h"

#include <ctime>
#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

class OvErrHandler;

// The process-wide error service: the registered codes, the stack of errors raised (newest
// first), an echo stream and an action per severity, and the installed handlers.
class OvError : public OvSingleton<OvError>
{
public:
    OvError();
    OvError(const std::string& program, const std::string& release, const std::string& vendor);
    OvError(const OvError& other);
    OvError& operator=(const OvError& other);
    ~OvError() override;

    // The singleton, with the whole code table registered on its first use.
    static OvError* instance();

    bool operator==(const OvError& other) const;

    void reset();

    // Stores the error, runs the immediate handlers, echoes it and takes its severity's action.
    // Where memory runs out, the record is stored whole or, in the room kept for telling it, as
    // its code and severity alone; the handlers and the echo do what that room allows; a throw
    // throws the given record itself (moved) where the stored one cannot be copied. Only a record
    // that cannot be stored at all is left out: its value is then the failure the passes give.
    int report(OvErrDetails& details);
    // A handler that runs out of memory gets the report once more in the room, and is passed by
    // where that fails too.
    int run_handlers(bool immediate);
    // An echo that runs out of memory is made again in the room, and left out where that fails.
    int echo(OvErrDetails& details);
    int perform_action();

    bool has_error() const;
    int get_value() const;
    int get_code() const;
    int get_severity() const;
    const std::string& get_details(OvErrAspect aspect) const;
    const std::string& get_location() const;
    OvErrDetails* get_error() const;
    int get_error_count() const;

    int set_details(const std::string& text, OvErrAspect aspect);
    int append_details(const std::string& text, OvErrAspect aspect, const std::string& location);
    void pop_error();
    void clear();

    void fill_details(OvErrDetails& details, int code, int severity, const std::string& message,
                      OvErrAspect aspect, time_t time, const std::string& location) const;

    void set_stream(std::ostream* stream, int severity);
    std::ostream* get_stream(int severity) const;
    void set_action(int action, int severity);
    int get_action(int severity) const;
    void set_program(const std::string& program, const std::string& release);
    void set_vendor(const std::string& vendor);
    void set_def_time(time_t time);
    void set_default_details(const std::string& text, OvErrAspect aspect);
    // The text a record is given for the aspect when its raise tells none.
    const std::string& get_default_details(OvErrAspect aspect) const;
    const std::string& get_program() const;
    const std::string& get_release() const;
    const std::string& get_vendor() const;

    void add_handler(OvErrHandler* handler);
    int remove_handler(OvErrHandler* handler);
    int get_handler_count() const;

    int register_code(const std::string& name, const std::string& description);
    const OvErrCode* get_error_code(int code) const;
    int get_code_count() const;

    // The failure value that ov_err_is_error saw last; what a pass answers with nothing recorded.
    void note_failure(int value);
    int last_failure() const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    void register_table();
    void flush_streams() const;
    bool store(const OvErrDetails& details);
    void act(int severity, OvErrDetails* given);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The echo text: the header line (when a program text is set) and the latest error's record.
std::ostream& operator<<(std::ostream& out, const OvError& error);

} // namespace Orvalin

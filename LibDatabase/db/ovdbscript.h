#pragma once

#include "ovstored.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

class OvDBObject;
class OvDBScript;

// Told of every run before it starts, with the script and its context object; for tests.
using OvDBScriptRunHook = std::function<void(const OvDBScript& script, OvDBObject* context)>;

// A script carried by a stored object or an object specification: its name ("on_create",
// "on_edit" and "on_recalculate" are triggers), its program text, a shortcut text, and the
// outcome of its last run. A run never fails as an operation: an uncaught exception of the
// script is recorded as its error line and error text, which are never stored.
class OvDBScript : public OvStored<OvDBScript, OvObject>
{
public:
    static constexpr const char* kName = "OvDBScript";

    OvDBScript(const std::string& name = std::string(), const std::string& script = std::string(),
               const std::string& shortcut = std::string());
    OvDBScript(const OvDBScript& other);
    OvDBScript& operator=(const OvDBScript& other);
    ~OvDBScript() override;

    // Name, program text and shortcut; the outcome of the last run does not count.
    bool operator==(const OvDBScript& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    void reset();

    const std::string& get_name() const;
    void set_name(const std::string& name);
    const std::string& get_script() const;
    void set_script(const std::string& script);
    const std::string& get_shortcut() const;
    void set_shortcut(const std::string& shortcut);

    // The line of the last run's uncaught exception, counted from 0; -1 when there was none.
    int get_error_line() const;
    // Its text; empty when the last run raised none. A script has failed when it is not empty.
    const std::string& get_error_text() const;
    void clear_error();

    // Runs the program in a fresh engine whose script functions act on the context object,
    // under the time budget and nesting limit of every script evaluation, and records the
    // outcome; always answers OvErrC_ok.
    int run(OvDBObject* context);

    static void set_run_hook(OvDBScriptRunHook hook);

private:
    struct Impl;
    OvImplPtr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvDBScript& script);

} // namespace Orvalin

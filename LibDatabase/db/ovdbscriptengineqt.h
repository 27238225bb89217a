#pragma once

#include <QScriptEngine>

#include <memory>
#include <string>

namespace Orvalin {

class OvDBObject;

// Removes from the engine's global object what the toolkit adds to the language's built-ins
// (print, gc, version): output to the program's streams and control of its collector, neither
// of which a script from a file may have. Every engine that evaluates such a script calls it.
void ov_script_remove_toolkit_globals(QScriptEngine& engine);

// The engine of one script run. It holds the stored object the script runs on and offers the
// script the database's script functions on its global object, besides the language's own
// built-ins: read and set the object's variables, change its specification, run scripts of the
// object, its parent, its member children or every item, compare and read dates, and pass a
// request to the windows. Scripts come with the files a user opens, so nothing else is
// reachable from them: no extension, file, process, network or toolkit object, and the
// toolkit's own additions to the global object (print, gc, version) are removed.
//
// Failures of the functions are thrown into the script as script errors; none becomes an error
// value of the program.
class OvDBScriptEngineQt : public QScriptEngine
{
public:
    // The context object is not owned; the caller text goes to the windows with OvGuiCall.
    explicit OvDBScriptEngineQt(OvDBObject* context, const std::string& caller = std::string());
    ~OvDBScriptEngineQt() override;
    OvDBScriptEngineQt(const OvDBScriptEngineQt&) = delete;
    OvDBScriptEngineQt& operator=(const OvDBScriptEngineQt&) = delete;

    OvDBObject* get_context() const;
    const std::string& get_caller() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvalin

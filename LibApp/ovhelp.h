#pragma once

#include "ovsingleton.h"

#include <iosfwd>
#include <string>

class QProcess;

namespace Orvalin {

// Shows the program's help pages in the toolkit's help viewer, started on first need and driven
// by remote control. Showing help never fails for the caller: without a viewer or a collection,
// or for a page or prefix that is not a plain name, nothing happens.
class OvHelp : public OvSingleton<OvHelp>
{
public:
    // The namespace prefix that the help collection is built with when nobody sets another.
    static constexpr const char* kDefaultNamespacePrefix = "orvalin";

    OvHelp();
    // Starts no viewer of its own and takes nothing from the other.
    OvHelp(const OvHelp& other);
    OvHelp& operator=(const OvHelp& other);
    // The toolkit ends a viewer that still runs.
    ~OvHelp() override;

    bool operator==(const OvHelp& other) const;

    void reset();
    virtual std::ostream& dump(std::ostream& out, int indent) const;

    void set_namespace_prefix(const std::string& prefix) { m_prefix = prefix; }
    const std::string& get_namespace_prefix() const { return m_prefix; }

    // An empty page is the program's default page.
    int show_help(const std::string& page);
    // Closes the viewer's input and waits until it has ended.
    void close_viewer();

private:
    bool start_viewer(const std::string& executable);

    QProcess* m_process;
    std::string m_prefix = kDefaultNamespacePrefix;
};

std::ostream& operator<<(std::ostream& out, const OvHelp& help);

} // namespace Orvalin

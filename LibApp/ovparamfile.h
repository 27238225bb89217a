#pragma once

#include "ovparamcmdline.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

// A configuration file of name=value lines bound to its path: the definitions it may hold are
// those of a command line, and its own set keeps what the file gave. The user's file also keeps
// the user settings as "System=tag=value" lines and is rewritten when one changes.
class OvParamFile : public OvParamCmdLine
{
public:
    OvParamFile(const std::string& fileName, bool userConfig);
    OvParamFile(const OvParamFile& other);
    OvParamFile& operator=(const OvParamFile& other);
    ~OvParamFile() override;

    // The read stamp is not compared.
    bool operator==(const OvParamFile& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int validate() const override;

    // With all the command line too.
    void reset(bool all);

    const std::string& get_file_name() const;
    bool is_user_config() const;

    // Gives the file's values to current and to its own set; a missing or unreadable file
    // answers OvErrC_okEndOfFile and gives nothing.
    int read(OvParamSet& current);
    // Rewrites the file in one replacement: its comment, empty and unknown lines in their
    // order, then the values of its own definitions. It is read and replaced under the lock
    // "<file>.lock", so programs that rewrite it at once each merge what the one before wrote.
    // On any failure the file stays as it was.
    int write();
    // Some definition changed after the last complete read.
    bool is_modified() const;

private:
    std::string m_fileName;
    bool m_userConfig = false;
    int m_readStamp = 0;
};

std::ostream& operator<<(std::ostream& out, const OvParamFile& file);

} // namespace Orvalin

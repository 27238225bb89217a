#pragma once

#include "ovparamcmdline.h"
#include "ovparamfile.h"
#include "ovsingleton.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

// The process-wide parameters: the program's information that the help, manual and version
// texts print, the command line, the configuration files and the current values of every
// parameter. It is also the store of user settings, the tag=value entries of the hidden
// parameter "System", kept in the user configuration file and written back as they change.
class OvParam : public OvSingleton<OvParam>
{
public:
    OvParam();
    // A count above 0 takes the program's path from the running program itself (the first
    // argument only when the system cannot tell); a non-empty name replaces the derived one.
    OvParam(int argc, char** argv, const std::string& progName, const std::string& progVer,
            const std::string& progDesc, const std::string& progVendor,
            const std::string& progAuthors, const std::string& buildDate, const std::string& relTag,
            const std::string& bldTag);
    // The arguments and texts only: a copy has a fresh command line, no files, no values.
    OvParam(const OvParam& other);
    OvParam& operator=(const OvParam& other);
    ~OvParam() override;

    // The tags are not compared.
    bool operator==(const OvParam& other) const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;

    // The flag changes nothing; the description becomes "1.0".
    void reset(bool all);

    // The directory part with its separator ("./" without one) and, when no name is set yet,
    // the program name without ".exe".
    void set_program_path(const std::string& path);
    int get_argc() const;
    char** get_argv() const;
    // Every argument as given, each followed by a blank.
    std::string get_command_line() const;
    // New copies of the arguments; the caller deletes the texts and the array with delete[].
    char** copy_argv() const;
    void set_man_page(const std::string& text);
    std::string get_user_file_name() const;
    std::string get_system_file_name() const;

    void set_cmd_line(const OvParamCmdLine& cmdLine);
    // Files are read in the order they are added.
    void add_file(const OvParamFile& file);
    OvParamFile* get_user_file() const;
    int save_user_file();

    // Validates, reads the files, parses the arguments, applies the values and prints what a
    // built-in flag asks for (OvErrC_okShutdown then); a null stream prints nothing.
    int process(std::ostream* out);
    int validate() const;
    void collect_definitions(OvParamSet& set);
    int print_info(std::ostream& out) const;
    void print_usage(std::ostream& out) const;
    void print_man_page(std::ostream& out) const;
    void print_version(std::ostream& out) const;
    void print_tag(std::ostream& out) const;
    void print_release(std::ostream& out) const;

    // 0, and the empty text, for a name no entry has.
    int get_value_count(const std::string& name) const;
    const std::string& get_value(const std::string& name, int index) const;
    std::string get_system_value(const std::string& tag) const;
    // In effect at once and written to the user file at once; without writeNow the write is
    // left to the next one, or to write_user_file_changes.
    int set_system_value(const std::string& tag, const std::string& value, bool writeNow = true);
    // Writes the user file when a setting was stored without writing since the last write; a
    // failed write has raised its own warning.
    void write_user_file_changes();

private:
    std::string copyright_line() const;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvParam& param);

} // namespace Orvalin

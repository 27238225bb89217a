/*
 * Holds the program's texts, command line, configuration files and current parameter values, and
 * runs the startup through process. That call validates the definitions, gathers them into one
 * parameter set, lets the files and then the arguments fill it, and finally applies the set to the
 * bound variables. The value getters look only into that set, so they find nothing before process
 * has run. A user setting goes the other way: set_system_value stores it in the user file's object
 * first and then in the set, and the file is written at once or later.
 */
#include "ovparam.h"

#include "fileutils.h"
#include "ovdirs.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overrhandlerscope.h"

#include <cstring>
#include <ostream>
#include <sstream>

namespace Orvalin {

namespace {

constexpr char kExeSuffix[] = ".exe";
// Shared by the user and the system file, whose names differ only in the directory.
constexpr char kConfigSuffix[] = ".cfg";
constexpr size_t kYearLength = 4; // the build date ends in the year
// The source recorded for a value that set_system_value puts into the parameter set.
const char* const kUserSource = "User";

} // namespace

// The state falls into two groups: the arguments and texts, which copy_texts carries from one
// object to another, and the unwritten flag, command line, files and values, which stay with the
// object they were built in.
struct OvParam::Impl {
    // A setting stored without writing waits for write_user_file_changes.
    bool m_unwritten = false;
    // The loops over the arguments read this many entries of m_argv without checking them, so the
    // two are set and copied together.
    int m_argc = 0;
    // Borrowed from the caller and shared by copies, so the array must outlive every object that
    // holds it; copy_argv gives an independent one.
    char** m_argv = nullptr;
    std::string m_exePath;
    std::string m_progName;
    std::string m_progVer;
    std::string m_progDesc;
    std::string m_progVendor;
    std::string m_progAuthors;
    std::string m_buildDate;
    std::string m_relTag;
    std::string m_bldTag;
    std::string m_manPage;
    OvParamCmdLine m_cmdLine;
    // The array owns the file objects that add_file creates.
    OvPtrArray<OvParamFile> m_files{true};
    // Filled by process; get_value, get_value_count and get_system_value read from here, not from
    // the files.
    OvParamSet m_paramSet;

    // Serves both assignment and reset, which passes a default Impl to blank the fields. A new
    // text field has to be added here, or a copy would lack it and reset would leave its old
    // content.
    void copy_texts(const Impl& other)
    {
        m_argc = other.m_argc;
        m_argv = other.m_argv;
        m_exePath = other.m_exePath;
        m_progName = other.m_progName;
        m_progVer = other.m_progVer;
        m_progDesc = other.m_progDesc;
        m_progVendor = other.m_progVendor;
        m_progAuthors = other.m_progAuthors;
        m_buildDate = other.m_buildDate;
        m_relTag = other.m_relTag;
        m_bldTag = other.m_bldTag;
        m_manPage = other.m_manPage;
    }
};

OvParam::OvParam() : m_impl(std::make_unique<Impl>())
{
    reset(true);
}

OvParam::OvParam(int argc, char** argv, const std::string& progName, const std::string& progVer,
                 const std::string& progDesc, const std::string& progVendor,
                 const std::string& progAuthors, const std::string& buildDate,
                 const std::string& relTag, const std::string& bldTag)
    : OvParam()
{
    Impl& d = *m_impl;
    d.m_argc = argc;
    d.m_argv = argv;
    if (argc > 0) {
        // argv[0] of a start through the search path has no directory, which would make the
        // system file whatever lies in the working directory.
        const std::string& running = ov_program_path();
        set_program_path(running.empty() ? std::string(argv[0]) : running);
    }
    // A name derived from the path may already be set, and an empty argument keeps it. With no
    // arguments and no name the program name stays empty, and the configuration files are then
    // called just ".cfg".
    if (!progName.empty())
        d.m_progName = progName;
    d.m_progVer = progVer;
    d.m_progDesc = progDesc;
    d.m_progVendor = progVendor;
    d.m_progAuthors = progAuthors;
    d.m_buildDate = buildDate;
    d.m_relTag = relTag;
    d.m_bldTag = bldTag;
}

OvParam::OvParam(const OvParam& other) : OvParam()
{
    *this = other;
}

// Replaces the arguments and texts only; the target keeps its own command line, files, values and
// unwritten flag.
OvParam& OvParam::operator=(const OvParam& other)
{
    if (this != &other)
        m_impl->copy_texts(*other.m_impl);
    return *this;
}

OvParam::~OvParam() = default;

// Arguments are compared by their text, not by pointer, so two objects with separate argument
// arrays can be equal. The counts are compared first because the loop indexes both arrays by one
// count.
bool OvParam::operator==(const OvParam& other) const
{
    const Impl& a = *m_impl;
    const Impl& b = *other.m_impl;
    if (a.m_argc != b.m_argc)
        return false;
    for (int i = 0; i < a.m_argc; ++i)
        if (std::strcmp(a.m_argv[i], b.m_argv[i]) != 0)
            return false;
    return a.m_exePath == b.m_exePath && a.m_progName == b.m_progName &&
           a.m_progVer == b.m_progVer && a.m_progDesc == b.m_progDesc &&
           a.m_progVendor == b.m_progVendor && a.m_progAuthors == b.m_progAuthors &&
           a.m_buildDate == b.m_buildDate && a.m_manPage == b.m_manPage;
}

void OvParam::reset(bool)
{
    Impl& d = *m_impl;
    d.copy_texts(Impl());
    d.m_progDesc = "1.0";
    d.m_cmdLine.reset();
    d.m_files.clear();
    d.m_paramSet.clear();
}

void OvParam::set_program_path(const std::string& path)
{
    Impl& d = *m_impl;
    // Both separators are accepted on every platform. The directory keeps its last separator
    // because get_system_file_name appends the program name directly: "/opt/app/tool.exe" gives
    // "/opt/app/" and "tool".
    const size_t separator = path.find_last_of("/\\");
    d.m_exePath = separator == std::string::npos ? "./" : path.substr(0, separator + 1);
    if (!d.m_progName.empty())
        return;
    d.m_progName = ov_file_name(path);
    // Everything from the first ".exe" on is dropped; a name without it stays whole.
    const size_t exe = d.m_progName.find(kExeSuffix);
    if (exe != std::string::npos)
        d.m_progName.erase(exe);
}

int OvParam::get_argc() const
{
    return m_impl->m_argc;
}

char** OvParam::get_argv() const
{
    return m_impl->m_argv;
}

// Arguments are joined without quoting, so one that contains a blank can't be told from two, and
// the text ends in a blank unless there are no arguments.
std::string OvParam::get_command_line() const
{
    std::string text;
    for (int i = 0; i < m_impl->m_argc; ++i)
        text += std::string(m_impl->m_argv[i]) + " ";
    return text;
}

// The array has exactly get_argc entries and no closing null pointer, so the caller needs the
// count to walk and free it.
char** OvParam::copy_argv() const
{
    const Impl& d = *m_impl;
    char** copy = new char*[d.m_argc];
    for (int i = 0; i < d.m_argc; ++i) {
        const size_t length = std::strlen(d.m_argv[i]);
        // One more than the length, so that the copy below takes the terminating zero along.
        copy[i] = new char[length + 1];
        std::memcpy(copy[i], d.m_argv[i], length + 1);
    }
    return copy;
}

void OvParam::set_man_page(const std::string& text)
{
    m_impl->m_manPage = text;
}

std::string OvParam::get_user_file_name() const
{
    return ov_get_data_dir() + "/" + m_impl->m_progName + kConfigSuffix;
}

std::string OvParam::get_system_file_name() const
{
    return m_impl->m_exePath + m_impl->m_progName + kConfigSuffix;
}

void OvParam::set_cmd_line(const OvParamCmdLine& cmdLine)
{
    m_impl->m_cmdLine = cmdLine;
}

// Stores its own copy, so later changes to the caller's object have no effect here; get_user_file
// gives access to the stored one.
void OvParam::add_file(const OvParamFile& file)
{
    m_impl->m_files.add(new OvParamFile(file));
}

// The first file marked as user configuration counts. The pointer belongs to this object and
// becomes invalid when reset clears the files.
OvParamFile* OvParam::get_user_file() const
{
    for (int i = 0; i < m_impl->m_files.length(); ++i)
        if (m_impl->m_files[i]->is_user_config())
            return m_impl->m_files[i];
    return nullptr;
}

// Writes whether or not a change is pending and leaves the unwritten flag as it is. Having no user
// file counts as success.
int OvParam::save_user_file()
{
    OvParamFile* file = get_user_file();
    if (file && ov_err_is_error(file->write()))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void OvParam::write_user_file_changes()
{
    OvParamFile* file = get_user_file();
    if (!m_impl->m_unwritten || !file)
        return;
    // Cleared before the write, so a failed write isn't repeated by later calls until another
    // setting has been stored.
    m_impl->m_unwritten = false;
    if (file->is_modified())
        file->write();
}

int OvParam::process(std::ostream* out)
{
    Impl& d = *m_impl;
    std::ostringstream usage;
    // The usage text is produced first because the error handler carries it, and the handler has
    // to be in place before validate, the first step that can fail.
    print_usage(usage);
    OvErrHandlerScope scope(new OvParamErrHandler(usage.str(), out, true, true, true));
    try {
        if (ov_err_is_error(validate()))
            return ov_err_pass(OV_HERE, nullptr);
        collect_definitions(d.m_paramSet);
        // Files fill the set in the order they were added and the arguments follow, because a
        // value from a newer source replaces those held: a file's value gives way to the same
        // parameter on the command line.
        for (int i = 0; i < d.m_files.length(); ++i)
            if (ov_err_is_error(d.m_files[i]->read(d.m_paramSet)))
                return ov_err_pass(OV_HERE, nullptr);
        OvPtrArray<std::string> args(true);
        // Starts at 1 to leave out the program's own name.
        for (int i = 1; i < d.m_argc; ++i)
            args.add(new std::string(d.m_argv[i]));
        if (ov_err_is_error(d.m_cmdLine.parse(args, d.m_paramSet)))
            return ov_err_pass(OV_HERE, nullptr);
        // Applied only after the files and arguments have succeeded, since an error above returns
        // before the set reaches the bound variables.
        d.m_paramSet.apply();
        if (!out)
            return OvErrC_ok;
        return print_info(*out);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
}

// Stops at the first definition that fails, the command line before the files.
int OvParam::validate() const
{
    if (ov_err_is_error(m_impl->m_cmdLine.validate()))
        return ov_err_pass(OV_HERE, nullptr);
    for (int i = 0; i < m_impl->m_files.length(); ++i)
        if (ov_err_is_error(m_impl->m_files[i]->validate()))
            return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void OvParam::collect_definitions(OvParamSet& set)
{
    for (int i = 0; i < m_impl->m_files.length(); ++i)
        m_impl->m_files[i]->add_definitions(set);
    m_impl->m_cmdLine.add_definitions(set);
}

// Prints one text at most: if several flags are given, the earliest test in this chain wins, so
// help and version together print only the help. The shutdown code tells the caller that the
// request is answered and the program should end.
int OvParam::print_info(std::ostream& out) const
{
    if (OvParamCmdLine::is_man_page_requested())
        print_man_page(out);
    else if (OvParamCmdLine::is_help_requested())
        print_usage(out);
    else if (OvParamCmdLine::is_version_requested())
        print_version(out);
    else if (OvParamCmdLine::is_tag_requested())
        print_tag(out);
    else if (OvParamCmdLine::is_release_requested())
        print_release(out);
    else
        return OvErrC_ok;
    return OvErrC_okShutdown;
}

void OvParam::print_usage(std::ostream& out) const
{
    m_impl->m_cmdLine.get_usage(m_impl->m_progName, out);
}

std::string OvParam::copyright_line() const
{
    const std::string& date = m_impl->m_buildDate;
    // The size test keeps the unsigned subtraction from wrapping; a date shorter than four
    // characters gives an empty year.
    const std::string year =
        date.size() > kYearLength - 1 ? date.substr(date.size() - kYearLength) : std::string();
    return "Copyright (c) " + year + " " + m_impl->m_progVendor;
}

void OvParam::print_man_page(std::ostream& out) const
{
    const Impl& d = *m_impl;
    out << "NAME\n"
        << "        " << d.m_progName << " - " << d.m_progDesc << "\n"
        << "\n"
        << "SYNOPSIS\n";
    print_usage(out);
    out << "\n"
        << "DESCRIPTION\n"
        << "\n"
        << d.m_manPage << "\n"
        << "FILES\n"
        << "\n";
    for (int i = 0; i < d.m_files.length(); ++i)
        out << "    " << d.m_files[i]->get_file_name() << "\n";
    out << "\n"
        << "AUTHORS\n"
        << "        " << d.m_progAuthors << "\n"
        << "\n"
        << "COPYRIGHT\n"
        << copyright_line() << "\n"
        << "\n"
        << d.m_progName << "  " << d.m_progVer << " (" << d.m_bldTag << ") " << d.m_buildDate
        << std::endl;
}

void OvParam::print_version(std::ostream& out) const
{
    const Impl& d = *m_impl;
    out << d.m_progName << " " << d.m_progVer << "\n"
        << "\n"
        << "  Build Tag:  " << d.m_bldTag << "\n"
        << "  Build Date: " << d.m_buildDate << "\n"
        << "\n"
        << copyright_line() << "\n"
        << "\n"
        << "Written by " << d.m_progAuthors << std::endl;
}

void OvParam::print_tag(std::ostream& out) const
{
    out << m_impl->m_bldTag << std::endl;
}

void OvParam::print_release(std::ostream& out) const
{
    out << m_impl->m_relTag << std::endl;
}

int OvParam::get_value_count(const std::string& name) const
{
    const OvParamBase* entry = m_impl->m_paramSet.find(name);
    return entry ? entry->get_value_count() : 0;
}

const std::string& OvParam::get_value(const std::string& name, int index) const
{
    // Static because the function returns a reference, which must stay valid after the call. A
    // reference to a real value lasts only until that entry's values are replaced.
    static const std::string empty;
    const OvParamBase* entry = m_impl->m_paramSet.find(name);
    return entry ? entry->get_value(index) : empty;
}

std::string OvParam::get_system_value(const std::string& tag) const
{
    const OvParamBase* system = m_impl->m_paramSet.find(kOvParamSystemName);
    return system ? system->get_tag_value(tag) : std::string();
}

// The file's object is changed before the running values, so when there is no user file, or it
// refuses the setting, nothing in the set changes.
int OvParam::set_system_value(const std::string& tag, const std::string& value, bool writeNow)
{
    OvParamFile* file = get_user_file();
    if (!file)
        return ov_err_warning(OvErrC_FileNotExist, OV_HERE, "No user config file set.");
    if (ov_err_is_error(file->set_tag_value(kOvParamSystemName, tag, value)))
        return ov_err_pass(OV_HERE, nullptr);
    // A failed write has raised its own warning; the setting still holds for this run.
    m_impl->m_unwritten = true;
    if (writeNow)
        write_user_file_changes();
    // The entry exists only after process has collected the definitions. When it is missing, the
    // user file's object already holds the setting and just the running values lack it.
    OvParamBase* system = m_impl->m_paramSet.find(kOvParamSystemName);
    if (!system)
        return ov_err_warning(OvErrC_ParamMissing, OV_HERE, "Could not get the system parameters.");
    if (ov_err_is_error(system->set_tag_value(tag, value)))
        return ov_err_pass(OV_HERE, nullptr);
    m_impl->m_paramSet.set(tag, value, kUserSource);
    return OvErrC_ok;
}

std::ostream& OvParam::dump(std::ostream& out, int indent) const
{
    const Impl& d = *m_impl;
    OvDump dump("OvParam", out, indent);
    dump.entry("impl->m_argc", std::to_string(d.m_argc));
    for (int i = 0; i < d.m_argc; ++i)
        dump.entry("impl->m_argv", d.m_argv[i], i);
    dump.entry("impl->m_exePath", d.m_exePath);
    dump.entry("impl->m_progName", d.m_progName);
    dump.entry("impl->m_progVer", d.m_progVer);
    dump.entry("impl->m_progDesc", d.m_progDesc);
    dump.entry("impl->m_progVendor", d.m_progVendor);
    dump.entry("impl->m_progAuthors", d.m_progAuthors);
    dump.entry("impl->m_buildDate", d.m_buildDate);
    dump.entry("impl->m_relTag", d.m_relTag);
    dump.entry("impl->m_bldTag", d.m_bldTag);
    dump.entry("impl->m_manPage", d.m_manPage);
    d.m_cmdLine.dump(dump.section("impl->m_cmdLine"), indent + 1);
    for (int i = 0; i < d.m_files.length(); ++i)
        d.m_files[i]->dump(dump.section("impl->m_files", i), indent + 1);
    return d.m_paramSet.dump(dump.section("impl->m_paramSet"), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const OvParam& param)
{
    return param.dump(out, 0);
}

} // namespace Orvalin

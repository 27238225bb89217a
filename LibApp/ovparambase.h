#pragma once

#include "ovptrarray.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

// The hidden multi-valued option of every command line and configuration file that stores the
// user settings as tag=value entries.
constexpr const char kOvParamSystemName[] = "System";
// The column in which the help lines of options and positional values end their names.
constexpr int kOvParamHelpWidth = 25;

// One item the program accepts from outside: the values given to it, the source that gave them
// (a configuration file's path, "User", "Environment", or the empty text for the command line)
// and the program variables they are applied to. Copies share the bound variables, which outlive
// every definition, so whichever copy applies fills the same variable.
class OvParamBase
{
public:
    explicit OvParamBase(const std::string& name = std::string(),
                         const std::string& description = std::string(),
                         bool multipleValues = false, bool mandatory = false);
    OvParamBase(const OvParamBase& other);
    OvParamBase& operator=(const OvParamBase& other);
    virtual ~OvParamBase();

    // Targets and change stamps are not compared.
    bool operator==(const OvParamBase& other) const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;
    virtual int validate() const;

    const std::string& get_name() const;
    const std::string& get_description() const;
    int get_value_count() const;
    // The empty text for an index out of range.
    const std::string& get_value(int index) const;
    const std::string& get_latest_source() const;
    bool is_multiple_values() const;
    bool is_mandatory() const;
    bool is_hidden() const;
    void set_hidden(bool hidden);

    // A value from another source than the latest, or any value of a single-valued definition,
    // replaces the values held; a multi-valued definition collects the values of one source.
    void add_value(const std::string& value, const std::string& source);
    // Keeps the stamp: emptying before a file is read is no change of the file.
    void clear_values();
    void reset();

    // Fills the bound variables when the definition holds a value: the string with the first, the
    // list with copies of all (an unmanaged list receives new strings that its owner deletes), the
    // bool with true whatever the values say; apply never writes false.
    void apply() const;

    // Tagged entries "tag=value" of a multi-valued definition; the first entry of the tag counts.
    std::string get_tag_value(const std::string& tag) const;
    // Replaces every entry of the tag, or appends one; raises on a single-valued definition.
    int set_tag_value(const std::string& tag, const std::string& value);

    // Appends the variable's text (when set) as a value from "Environment".
    void read_environment(const std::string& variable);
    // One line "name=value" per value.
    int write_values(std::ostream& out) const;

    bool is_changed_since(int stamp) const;
    void mark_changed();
    // Every stamp handed out is greater than all earlier ones.
    static int next_stamp();

protected:
    void bind(std::string* target);
    void bind(OvPtrArray<std::string>* target);
    void bind(bool* target);

private:
    std::string* m_stringTarget = nullptr;
    OvPtrArray<std::string>* m_listTarget = nullptr;
    bool* m_boolTarget = nullptr;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_changeStamp;
};

// A named option: "-x" for a one-letter name, "--name" otherwise, a flag or followed by a value.
class OvParamOption : public OvParamBase
{
public:
    OvParamOption(const std::string& name, const std::string& description, bool multipleValues,
                  bool takesValue, bool mandatory, const std::string& equivalent = std::string());
    OvParamOption(const std::string& name, const std::string& description, bool* target,
                  const std::string& equivalent = std::string());
    OvParamOption(const std::string& name, const std::string& description,
                  OvPtrArray<std::string>* target, bool mandatory,
                  const std::string& equivalent = std::string());
    OvParamOption(const std::string& name, const std::string& description, std::string* target,
                  bool mandatory, const std::string& equivalent = std::string());
    OvParamOption(const OvParamOption& other);
    OvParamOption& operator=(const OvParamOption& other);
    ~OvParamOption() override;

    bool operator==(const OvParamOption& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int validate() const override;

    void reset(bool all);

    bool takes_value() const;
    const std::string& get_equivalent() const;
    void set_equivalent(const std::string& equivalent);

    // "-v|--version", " ARG" after an option that takes a value; empty for an empty name.
    std::string get_synopsis(bool trailingSpace) const;
    // The synopsis right-aligned to column width (nothing is cut), the separator, the description
    // and " (required)" for a mandatory option that takes a value.
    std::string get_help_line(const std::string& prefix, int width,
                              const std::string& separator) const;
    // The argument is exactly the dash form of the name or of the equivalent.
    bool matches(const std::string& argument) const;
    // The name an argument gives: "--name" gives "name", "-x" gives "x"; the empty text for a
    // positional value ("-", "--", "-5", anything without a dash); "--x" and "-xyz" come back
    // whole, which matches no option.
    static std::string option_name(const std::string& argument);

private:
    bool m_takesValue = false;
    std::string m_equivalent;
};

// A positional value of the command line.
class OvParamValue : public OvParamBase
{
public:
    OvParamValue(const std::string& name, const std::string& description, std::string* target,
                 bool mandatory);
    OvParamValue(const std::string& name, const std::string& description,
                 OvPtrArray<std::string>* target, bool mandatory);
    OvParamValue(const std::string& name, const std::string& description, bool multipleValues,
                 bool mandatory);
    OvParamValue(const OvParamValue& other);
    OvParamValue& operator=(const OvParamValue& other);
    ~OvParamValue() override;

    bool operator==(const OvParamValue& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int validate() const override;

    void reset(bool all);

    // "[file...]": brackets unless mandatory, "..." when multi-valued.
    std::string get_synopsis() const;
    // The name right-aligned to column width, the separator and the description.
    std::string get_help_line(const std::string& prefix, int width,
                              const std::string& separator) const;
};

std::ostream& operator<<(std::ostream& out, const OvParamBase& param);
std::ostream& operator<<(std::ostream& out, const OvParamOption& option);
std::ostream& operator<<(std::ostream& out, const OvParamValue& value);

// "tag=value": the text before the first "=" and the text after it up to the first line feed; an
// entry without "=" has the empty tag and is all value.
void ov_split_tag_value(const std::string& entry, std::string& tag, std::string& value);

} // namespace Orvalin

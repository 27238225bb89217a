#pragma once

#include "ovsingleton.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

class OvParam;
class OvParamCmdLine;
class OvParamFile;

// The application object: the program's identity texts, its arguments and the start-up
// sequence (error set-up, parameter set-up, then the start hook). A concrete application
// derives from it and supplies add_parameters and start; the entry point constructs one and
// calls run once.
class OvApplication : public OvSingleton<OvApplication>
{
public:
    OvApplication();
    // The first object becomes the singleton; every one sets the toolkit's application name,
    // version and organisation, from which the toolkit derives the data directory.
    OvApplication(int argc, char** argv, const std::string& application, const std::string& title,
                  const std::string& extension, const std::string& release, const std::string& tag,
                  const std::string& date, const std::string& description,
                  const std::string& company, const std::string& copyright,
                  const std::string& authors, const std::string& logo, const std::string& email,
                  const std::string& web, const std::string& fullWeb);
    // Neither becomes the singleton nor touches the toolkit.
    OvApplication(const OvApplication& other);
    OvApplication& operator=(const OvApplication& other);
    // Deletes the parameter store and the error service where they are owned and clears both
    // pointers, and its own when it is the singleton.
    ~OvApplication() override;

    bool operator==(const OvApplication& other) const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;
    virtual int init_errors();
    virtual int init_parameters();
    virtual int add_parameters(OvParam* param, OvParamCmdLine* cmdLine, OvParamFile* userFile,
                               OvParamFile* systemFile);
    // Stops before the parameters, and before start, whenever the latest recorded error is a
    // failure, and then writes its user text to standard output.
    virtual int run();
    virtual int start();

    void reset();

    int get_argc() const { return m_argc; }
    char** get_argv() const { return m_argv; }
    // The running program's own file, links resolved.
    const std::string& get_executable() const { return m_executable; }
    const std::string& get_application() const { return m_application; }
    const std::string& get_title() const { return m_title; }
    const std::string& get_extension() const { return m_extension; }
    const std::string& get_release() const { return m_release; }
    const std::string& get_tag() const { return m_tag; }
    const std::string& get_date() const { return m_date; }
    const std::string& get_description() const { return m_description; }
    const std::string& get_company() const { return m_company; }
    const std::string& get_copyright() const { return m_copyright; }
    const std::string& get_authors() const { return m_authors; }
    const std::string& get_attribution() const { return m_attribution; }
    const std::string& get_logo() const { return m_logo; }
    const std::string& get_email() const { return m_email; }
    const std::string& get_web() const { return m_web; }
    const std::string& get_full_web() const { return m_fullWeb; }
    void set_attribution(const std::string& attribution) { m_attribution = attribution; }

    // The application name, "-" and the release.
    std::string get_release_tag() const;

protected:
    // The steps of run that the GUI application shares, each with its failure traced: parameter
    // set-up answers its value (OvErrC_okShutdown once a text was printed), start its own.
    int run_init_parameters();
    int run_start();

private:
    int make_data_dir() const;

    int m_argc = 0;
    char** m_argv = nullptr;
    std::string m_executable;
    std::string m_application;
    std::string m_title;
    std::string m_extension;
    std::string m_release;
    std::string m_tag;
    std::string m_date;
    std::string m_description;
    std::string m_company;
    std::string m_copyright;
    std::string m_authors;
    std::string m_attribution;
    std::string m_logo;
    std::string m_email;
    std::string m_web;
    std::string m_fullWeb;
};

std::ostream& operator<<(std::ostream& out, const OvApplication& application);

} // namespace Orvalin

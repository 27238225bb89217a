#pragma once

#include "ovapplicationqt.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

class FinanceMainQt;
class OvApplication;

// The finance program's application object: its identity, its one value "finance" (the file to
// open, from the command line or either configuration file) with the database window's options,
// a start hook that opens the file in the main window and runs the event loop, and the files the
// desktop hands to the running program.
class AppFinance : public OvApplicationQt
{
public:
    static constexpr const char* kApplication = "OrvalinFinance";
    static constexpr const char* kTitle = "Orvalin Finance";
    static constexpr const char* kRelease = "1.0";
    static constexpr const char* kLogo = ":/images/original/OrvalinFinance.png";
    static constexpr const char* kFinanceValue = "finance";
    // The file opened when none is named: "finance.ovf" in the program's documents folder.
    static constexpr const char* kDefaultFile = "finance";
    static constexpr int kRecalcIntervalMs = 20000;

    AppFinance(int argc, char** argv, OvQtApp* app);
    // The copy has no main window: the windows belong to the object that made them.
    AppFinance(const AppFinance& other);
    // Stops receiving the desktop's requests.
    ~AppFinance() override;

    AppFinance& operator=(const AppFinance& other);
    bool operator==(const AppFinance& other) const;

    // Registers the compiled-in icons and forgets the file named; all is not used.
    void reset(bool all);

    std::ostream& dump(std::ostream& out, int indent) const override;
    int add_parameters(OvParam* param, OvParamCmdLine* cmdLine, OvParamFile* userFile,
                       OvParamFile* systemFile) override;
    // Runs the event loop once the main window has its file; after "&Quit" in a start-up question
    // it answers OvErrC_ok at once. A start-up failure is shown in the error dialog before it is
    // answered. A run that ends with changes no save wrote (a window closed after its save
    // failed, or a serious error ended the loop) answers the latest failure.
    int start() override;
    // Before the main window exists, and after it has closed, a request does nothing. A program
    // started on a named file, or one with unsaved changes, opens the file in a further window;
    // otherwise the main window closes its file and opens this one.
    int open_file(const std::string& fileName) override;

    // The file named on the command line or in a configuration file; empty when none was.
    const std::string& get_finance_file() const;
    // Null before start and once the window has closed.
    FinanceMainQt* get_main_window() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const AppFinance& app);

// The process's exit status for what the application's run answered: 0 for success, otherwise
// the value's low eight bits, which the system passes on, or 1 where those are all 0.
int ov_finance_exit_status(int value);

// The entry point's work on a constructed application: runs it, traces a failure (also one
// thrown) at the entry point, and on success releases the debug log. Answers the exit status.
int ov_finance_run(OvApplication& app);

// Ends the process with the status, once the application and the toolkit objects are gone. When
// every database of the pool is closed (its file saved or given up, its journal and lock gone),
// nothing is left to write, and the process ends without destroying what outlives those objects:
// the databases with the objects Quit left them and their indexes, which the system frees at
// once. Otherwise, and in the sanitizer builds for their leak check, everything is destroyed.
[[noreturn]] void ov_finance_end_process(int status);

} // namespace Orvalin

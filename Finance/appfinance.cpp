#include "appfinance.h"

#include "financebuilddate.h"
#include "financedb.h"
#include "financemainqt.h"
#include "financeresources.h"
#include "ovdbmanagerqt.h"
#include "ovdebug.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overrhandlerqt.h"
#include "overror.h"
#include "ovparamcmdline.h"
#include "ovparamfile.h"
#include "ovparamoptiongroup.h"
#include "ovparamvaluegroup.h"
#include "ovqtapp.h"
#include "ovresourcesqt.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <ostream>

namespace Orvalin {

namespace {

// The identity texts the program only shows (version, about box, error reports); invented,
// neutral values. The build date comes from the build.
constexpr char kTag[] = "orvalin-finance-1.0";
constexpr char kDescription[] = "Personal Finance";
constexpr char kCompany[] = "Orvalin Works";
constexpr char kNotice[] = "Free to use, copy and change.";
constexpr char kAuthors[] = "The Orvalin Finance developers";
constexpr char kEmail[] = "finance@example.org";
constexpr char kWeb[] = "www.example.org";
constexpr char kFullWeb[] = "https://www.example.org/orvalin-finance";

constexpr int kExitStatusMask = 0xFF; // the system passes on only the low eight bits

// A new window on a new database of the pool, deleted when it closes.
FinanceMainQt* make_window()
{
    auto* window = new FinanceMainQt(OvDBFactory<FinanceDB>::create());
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

} // namespace

struct AppFinance::Impl {
    std::string m_financeDB;
    // The window deletes itself when it closes; the pointer then reads null.
    QPointer<FinanceMainQt> m_mainWindow;
};

AppFinance::AppFinance(int argc, char** argv, OvQtApp* app)
    : OvApplicationQt(argc, argv, app, kApplication, kTitle, FinanceDB::kExtension, kRelease, kTag,
                      kOvBuildDate, kDescription, kCompany, kNotice, kAuthors, kLogo, kEmail, kWeb,
                      kFullWeb),
      m_impl(std::make_unique<Impl>())
{
    reset(false);
}

AppFinance::AppFinance(const AppFinance& other)
    : OvApplicationQt(other), m_impl(std::make_unique<Impl>())
{
    reset(false);
    operator=(other);
}

AppFinance::~AppFinance()
{
    // The toolkit object outlives this one: a later request must not reach it.
    get_qt_app()->set_application(nullptr);
}

AppFinance& AppFinance::operator=(const AppFinance& other)
{
    if (this != &other) {
        OvApplicationQt::operator=(other);
        m_impl->m_financeDB = other.m_impl->m_financeDB;
    }
    return *this;
}

bool AppFinance::operator==(const AppFinance& other) const
{
    return OvApplicationQt::operator==(other) && m_impl->m_financeDB == other.m_impl->m_financeDB;
}

void AppFinance::reset(bool)
{
    ov_finance_init_resources();
    ov_init_gui_resources();
    // The logo for every window, so that the questions and dialogs without a parent carry it too.
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(kLogo)));
    m_impl->m_financeDB.clear();
}

std::ostream& AppFinance::dump(std::ostream& out, int indent) const
{
    OvDump dump("AppFinance", out, indent);
    dump.entry("impl->m_financeDB", m_impl->m_financeDB);
    dump.section("Base Class");
    return OvApplicationQt::dump(out, indent + 1);
}

int AppFinance::add_parameters(OvParam*, OvParamCmdLine* cmdLine, OvParamFile* userFile,
                               OvParamFile* systemFile)
{
    OvParamValueGroup group("", "Specify the financial DB to load", "");
    OvParamOptionGroup options("DB", "Options for standard database mode.");
    OvDBManagerQt::add_options(options);
    group.add_option_group(options);
    group.add_value(
        OvParamValue(kFinanceValue, "Name of the finance DB file.", &m_impl->m_financeDB, false));
    cmdLine->add_value_group(group);
    userFile->add_value_group(group);
    systemFile->add_value_group(group);
    return OvErrC_ok;
}

int AppFinance::start()
{
    // A start-up that fails ends the program before any window or error handler pass could show
    // why: the error dialog shows it first, as it shows a failure of the parameters.
    try {
        FinanceMainQt* window = make_window();
        m_impl->m_mainWindow = window;
        const int rc = window->startup(m_impl->m_financeDB, false, kRecalcIntervalMs, kDefaultFile);
        if (ov_err_is_error(rc)) {
            delete window;
            const int failure = ov_err_pass(OV_HERE, nullptr);
            OvErrHandlerQt::show_error_dialog(OvError::instance()->get_error());
            return failure;
        }
        // "&Quit" in a start-up question: the window was never shown, and the program ends.
        if (rc == OvErrC_okShutdown) {
            delete window;
            return OvErrC_ok;
        }
    } catch (OvErrDetails& e) {
        delete m_impl->m_mainWindow;
        OvErrHandlerQt::show_error_dialog(OvError::instance()->get_error());
        ov_err_rethrow(e, OV_HERE);
    }
    // However the loop ended (the last window closed, Quit, or a serious error), the run is over.
    QApplication::exec();
    // Changes that no save wrote, from a window that closed after its save failed or one still
    // open when a serious error ended the loop, are in the journal for the next start; the run
    // still failed, with the failure the user saw last.
    const OvPtrArray<FinanceDB>& pool = OvDBFactory<FinanceDB>::get_pool();
    for (int i = 0; i < pool.length(); ++i)
        if (pool[i]->is_loaded() && pool[i]->is_modified())
            return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int AppFinance::open_file(const std::string& fileName)
{
    FinanceMainQt* mainWindow = m_impl->m_mainWindow;
    if (!mainWindow)
        return OvErrC_ok;
    // A window of this request that has not been shown; it goes when the open fails.
    QPointer<FinanceMainQt> hidden;
    try {
        if (!m_impl->m_financeDB.empty() || mainWindow->is_modified()) {
            hidden = make_window();
            const int rc = hidden->open_file(fileName, true, false);
            if (ov_err_is_error(rc)) {
                delete hidden;
                return ov_err_pass(OV_HERE, nullptr);
            }
            // "&No" or "&Quit" in the question about a missing file: the request is withdrawn.
            if (!hidden->get_database()->is_loaded()) {
                delete hidden;
                return OvErrC_ok;
            }
            FinanceMainQt* window = hidden;
            hidden = nullptr;
            if (ov_err_is_error(window->show()))
                return ov_err_pass(OV_HERE, nullptr);
            if (ov_err_is_error(window->refresh()))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
        // Kept open even when other windows exist: the file comes into this window.
        if (ov_err_is_error(mainWindow->close_file(true)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(mainWindow->open_file(fileName, true, false)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(mainWindow->refresh()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        delete hidden;
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

const std::string& AppFinance::get_finance_file() const
{
    return m_impl->m_financeDB;
}

FinanceMainQt* AppFinance::get_main_window() const
{
    return m_impl->m_mainWindow;
}

std::ostream& operator<<(std::ostream& out, const AppFinance& app)
{
    return app.dump(out, 0);
}

int ov_finance_exit_status(int value)
{
    if (value >= 0 && value < kOvErrSeverityFactor)
        return 0;
    const int low = static_cast<int>(static_cast<unsigned>(value) & kExitStatusMask);
    return low ? low : 1;
}

int ov_finance_run(OvApplication& app)
{
    int rc = OvErrC_ok;
    try {
        rc = app.run();
        if (ov_err_is_error(rc))
            rc = ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        const int passed = ov_err_pass(OV_HERE, nullptr);
        rc = ov_err_is_error(passed) ? passed : e.get_value();
    }
    if (ov_err_is_error(rc))
        return ov_finance_exit_status(rc);
    OvSingleton<OvDebug>::delete_instance();
    return 0;
}

void ov_finance_end_process(int status)
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const OvPtrArray<FinanceDB>& pool = OvDBFactory<FinanceDB>::get_pool();
    bool closed = true;
    for (int i = 0; i < pool.length(); ++i)
        closed = closed && !pool[i]->is_loaded();
    if (closed) {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(status);
    }
#endif
    std::exit(status);
}

} // namespace Orvalin

#pragma once

#include "fileutils.h"
#include "ovapplication.h"
#include "ovdbmanagerqt.h"
#include "overrhandlerscope.h"
#include "ovparam.h"
#include "ovparamcmdline.h"
#include "ovparamfile.h"
#include "ovparamoptiongroup.h"
#include "ovparamvaluegroup.h"
#include "ovtestenv.h"
#include "ovtesterrhandler.h"
#include "ovtestfiles.h"
#include "ovtestslottrap.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orvalin {

// A database window that counts the calls of its hooks and records the ids they were given; a
// test may give pre_recalc, post_recalc and select_object a body of its own.
class TestManager : public OvDBManagerQt
{
public:
    using OvDBManagerQt::OvDBManagerQt;

    int pre_recalc() override
    {
        ++m_preRecalcs;
        return m_pre ? m_pre() : OvErrC_ok;
    }
    int post_recalc() override
    {
        ++m_postRecalcs;
        return m_post ? m_post() : OvErrC_ok;
    }
    int activate_object(int objectId) override
    {
        m_activated.push_back(objectId);
        return OvErrC_ok;
    }
    int select_object(int objectId) override
    {
        m_selected.push_back(objectId);
        return m_select ? m_select(objectId) : OvErrC_ok;
    }
    int refresh() override
    {
        ++m_refreshes;
        return OvErrC_ok;
    }

    int m_preRecalcs = 0;
    int m_postRecalcs = 0;
    int m_refreshes = 0;
    std::vector<int> m_activated;
    std::vector<int> m_selected;
    std::function<int()> m_pre;
    std::function<int()> m_post;
    std::function<int(int)> m_select;
};

// The world of a database window: database files in the temporary directory (every severity
// returning), a fresh home whose documents directory exists, the application object "Sample",
// the settings store with a user file and the command line a test gives (the application's
// database options among its definitions), and the recording error handler in place of the
// error dialog.
class DBManagerFixture : public DatabaseFilesFixture
{
protected:
    static constexpr const char* kApplication = "Sample";
    // What an event loop answers when nothing ended it.
    static constexpr int kStillRunning = 1234;

    void SetUp() override
    {
        DatabaseFilesFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(documents_dir())));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_home.path("config"))));
        // The toolkit's own dialogs keep their history there.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(m_home.path("config")));
        m_handlerScope.emplace(&m_handler);
        // A test's event loop ends when the test says so, not when its last window closes.
        m_quitOnLastWindowClosed = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(false);
        make_app("ovf");
        use_arguments({});
    }
    void TearDown() override
    {
        // Their geometry is stored while the settings and the error service still stand.
        m_windows.clear();
        // As the program's pool leaves them: deleted, never closed.
        m_databases.clear();
        m_handlerScope.reset();
        // The application object takes the parameter and error singletons with it.
        m_app.reset();
        QGuiApplication::setQuitOnLastWindowClosed(m_quitOnLastWindowClosed);
        DatabaseFilesFixture::TearDown();
    }

    void make_app(const std::string& extension)
    {
        m_app.reset();
        m_app = std::make_unique<OvApplication>(
            0, nullptr, kApplication, "Sample Books", extension, "1.0", "t-1", "1 Jan 2026",
            "Keeps samples.", "Sample Works", "(c) 2026", "A. Writer", "", "", "", "");
    }

    // Replaces the settings store with one that has processed these arguments; the user file
    // stays, so the stored settings do too.
    void use_arguments(const std::vector<std::string>& args)
    {
        m_args = {"sample"};
        m_args.insert(m_args.end(), args.begin(), args.end());
        m_argv.clear();
        for (std::string& arg : m_args)
            m_argv.push_back(arg.data());
        OvParamOptionGroup options("DB", "Options for standard database mode.");
        OvDBManagerQt::add_options(options);
        OvParamValueGroup group("", "Specify the DB to load", "");
        group.add_value(OvParamValue("file", "Name of the DB file.", &m_fileArgument, false));
        group.add_option_group(options);
        OvParamCmdLine cmdLine;
        cmdLine.add_value_group(group);
        auto* param = new OvParam(static_cast<int>(m_argv.size()), m_argv.data(), "sample", "1.0",
                                  "", "", "", "", "", "");
        param->set_cmd_line(cmdLine);
        OvParamFile user(m_home.path("user.cfg"), true);
        user.add_value_group(group);
        param->add_file(user);
        OvParam::replace_instance(param);
        ASSERT_EQ(OvErrC_ok, param->process(nullptr)) << m_echo.str();
    }

    static std::string setting(const std::string& tag)
    {
        return OvParam::instance()->get_system_value(tag);
    }

    std::string documents_dir() const { return m_home.path("home") + "/Documents"; }

    TestDatabase& make_database()
    {
        m_databases.push_back(std::make_unique<TestDatabase>());
        return *m_databases.back();
    }
    // A window on a new database, both kept until the test ends.
    TestManager& make_window()
    {
        TestDatabase& db = make_database();
        m_windows.push_back(std::make_unique<TestManager>(&db));
        return *m_windows.back();
    }
    static TestDatabase& database_of(const OvDBManagerQt& window)
    {
        return *static_cast<TestDatabase*>(window.get_database());
    }
    // The window and its database go as after a crash: nothing is closed or saved.
    void drop_windows()
    {
        m_windows.clear();
        m_databases.clear();
    }

    // Runs fn inside the toolkit's event loop, as the program's slots run; answers the code the
    // loop ended with, kStillRunning when nothing in fn ended it.
    static int run_in_event_loop(const std::function<void()>& fn)
    {
        QObject scope;
        QTimer::singleShot(0, &scope, [&fn] {
            // A loop of its own tells whether fn ended the loops: an ended loop is not running.
            QEventLoop inner;
            bool ended = false;
            QTimer::singleShot(0, &inner, [&] {
                fn();
                ended = !inner.isRunning();
                inner.exit();
            });
            inner.exec();
            if (!ended)
                QCoreApplication::exit(kStillRunning);
        });
        return QCoreApplication::exec();
    }

    // Whether the file's journal is there.
    static bool has_journal(const std::string& file)
    {
        return ov_file_exists(file + OvDB_PartialSuffix);
    }
    // The node names a fresh read of the file and its journal find.
    std::vector<std::string> names_in(const std::string& file, bool withJournal)
    {
        TestDatabase db;
        EXPECT_EQ(OvErrC_ok, db.open_read_only(file, true, withJournal, std::string(), false))
            << m_echo.str();
        return ov_test_node_names(db);
    }

    OvTestHome m_home;
    OvTestSlotTrap m_trap;
    OvTestErrHandler m_handler;
    std::optional<OvErrHandlerScope> m_handlerScope;
    std::unique_ptr<OvApplication> m_app;
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
    std::string m_fileArgument;
    std::vector<std::unique_ptr<TestDatabase>> m_databases;
    std::vector<std::unique_ptr<TestManager>> m_windows;
    bool m_quitOnLastWindowClosed = true;
};

} // namespace Orvalin

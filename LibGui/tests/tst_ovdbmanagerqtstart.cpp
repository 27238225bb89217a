#include "ovtestchild.h"
#include "ovtestdbmanager.h"
#include "ovtestdialogdriver.h"
#include "ovtestentries.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

using namespace Orvalin;

namespace {

constexpr int kInterval = 20000; // the finance application's period

// Start-up on a file that cannot be opened: the named one, the most recent one or the default
// one, each left damaged or held open by another database.
class DBManagerStart : public DBManagerFixture
{
protected:
    // The file the window's start-up takes when it is given none: the recent one, or with no
    // recent file the default "finance.ovf" in the application's documents folder.
    std::string unnamed_file(bool recent) const
    {
        return recent ? path("recent.ovf") : documents_dir() + "/" + kApplication + "/finance.ovf";
    }
    void store_recent(const std::string& file)
    {
        ASSERT_EQ(OvErrC_ok,
                  OvParam::instance()->set_system_value(OvDBManagerQt::kLastFileKey, file + ";"));
    }
    static void write_text(const std::string& file, const char* text)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(file)).path()));
        QFile out(QString::fromStdString(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
};

// How the file is left for the start-up.
enum class Fault { Damaged, OpenElsewhere, OtherApplication };

struct UnopenedCase {
    const char* title;
    bool recent; // the recent file; else the default file
    Fault fault;
    bool thrown;             // an error of severity 3 is thrown, as the program's default is
    const char* dialogTitle; // of the error dialog
    const char* text;        // its text, "@" standing for the file
};

const UnopenedCase kUnopenedCases[] = {
    {"a damaged recent file", true, Fault::Damaged, false, "Error", "@ contains invalid data."},
    {"a damaged recent file, thrown", true, Fault::Damaged, true, "Error",
     "@ contains invalid data."},
    {"a damaged default file", false, Fault::Damaged, true, "Error", "@ contains invalid data."},
    {"a recent file open elsewhere", true, Fault::OpenElsewhere, false, "Warning",
     "The file @ is open elsewhere."},
    {"a default file open elsewhere", false, Fault::OpenElsewhere, false, "Warning",
     "The file @ is open elsewhere."},
    {"a recent file of another application", true, Fault::OtherApplication, false, "Warning",
     "@ is not a TestApp data file (it is a OtherApp data file)."},
};

std::string with_file(const char* text, const std::string& file)
{
    std::string result = text;
    result.replace(result.find('@'), 1, file);
    return result;
}

} // namespace

TEST_F(DBManagerStart, AnUnnamedFileThatCannotBeOpenedIsShownAndTheWindowStartsWithoutAFile)
{
    for (const UnopenedCase& c : kUnopenedCases) {
        SCOPED_TRACE(c.title);
        const std::string file = unnamed_file(c.recent);
        ASSERT_TRUE(
            QDir(QString::fromStdString(documents_dir() + "/" + kApplication)).removeRecursively());
        QFile::remove(QString::fromStdString(file));
        ASSERT_NO_FATAL_FAILURE(store_recent(c.recent ? file : std::string()));
        std::unique_ptr<TestDatabase> holder;
        std::unique_ptr<OvDatabase> other;
        switch (c.fault) {
        case Fault::Damaged:
            ASSERT_NO_FATAL_FAILURE(write_text(file, "not a database file\n"));
            break;
        case Fault::OpenElsewhere:
            ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(file)).path()));
            ASSERT_NO_FATAL_FAILURE(make_file(file, {"A"}));
            holder = std::make_unique<TestDatabase>();
            ASSERT_EQ(OvErrC_ok, holder->open_file(file, false, std::string(), true, false, true,
                                                   std::string(), true))
                << m_echo.str();
            break;
        case Fault::OtherApplication:
            other = std::make_unique<OvDatabase>("OtherApp");
            ASSERT_EQ(OvErrC_ok, other->create(file, false, std::string(), false));
            ASSERT_EQ(OvErrC_ok, other->close());
            break;
        }
        const std::string before = ov_test_read_file(file);
        const int errorsBefore = m_error->get_error_count();
        m_error->set_action(c.thrown ? OvErrAction_Throw : OvErrAction_Return, OvErrSeverity_Error);
        TestManager& window = make_window();
        int rc = OvErrC_ok;
        {
            OvTestDialogDriver driver;
            driver.arm(c.dialogTitle, {"OK"});
            rc = window.startup(std::string(), false, kInterval, "finance");
            ASSERT_EQ(1u, driver.seen().size());
            EXPECT_EQ(with_file(c.text, file), driver.seen()[0].text.toStdString());
        }
        m_error->set_action(OvErrAction_Return, OvErrSeverity_Error);
        EXPECT_EQ(OvErrC_ok, rc) << m_echo.str();
        // Shown directly, not through the handlers, and dealt with.
        EXPECT_TRUE(m_handler.errors().empty());
        EXPECT_EQ(errorsBefore, m_error->get_error_count());
        // The window without a file, started as after any other start-up.
        TestDatabase& db = database_of(window);
        EXPECT_FALSE(db.is_loaded());
        EXPECT_TRUE(db.get_complete_file().empty());
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(1, window.m_refreshes);
        EXPECT_TRUE(window.get_timer().isActive());
        EXPECT_TRUE(window.get_recalc_timer().isActive());
        EXPECT_EQ(before, ov_test_read_file(file));
        EXPECT_FALSE(ov_file_exists(file + OvDB_PartialSuffix));
        // From there the user opens another file.
        const std::string good = path("good.ovf");
        ASSERT_NO_FATAL_FAILURE(make_file(good, {"G"}));
        EXPECT_EQ(OvErrC_ok, window.open_file(good, true, false)) << m_echo.str();
        EXPECT_EQ(std::vector<std::string>{"G"}, ov_test_node_names(db));
        EXPECT_EQ(OvErrC_ok, window.close_file(true)) << m_echo.str();
        drop_windows();
        holder.reset();
        ASSERT_TRUE(QFile::remove(QString::fromStdString(good)));
    }
}

TEST_F(DBManagerStart, ANamedFileThatCannotBeOpenedIsAnsweredToTheCaller)
{
    const std::string file = path("named.ovf");
    ASSERT_NO_FATAL_FAILURE(write_text(file, "not a database file\n"));
    // The recent file is not taken in its place.
    const std::string recent = path("recent.ovf");
    ASSERT_NO_FATAL_FAILURE(make_file(recent, {"A"}));
    ASSERT_NO_FATAL_FAILURE(store_recent(recent));
    TestManager& window = make_window();
    // Armed for nothing: the caller decides how to show the failure.
    OvTestDialogDriver driver;
    const int rc = window.startup(file, false, kInterval, "finance");
    EXPECT_TRUE(ov_err_is_error(rc));
    EXPECT_EQ(file + " contains invalid data.", ov_err_get_message());
    EXPECT_FALSE(database_of(window).is_loaded());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.get_timer().isActive());
    EXPECT_TRUE(m_handler.errors().empty());
}

// Opened, a named pipe waits for a writer for ever, and no window would ever appear: at the file
// named on the command line, or at the most recent file, reached directly or through a link.
TEST_F(DBManagerStart, APipeOrALinkToOneAsTheNamedOrTheRecentFileIsRefusedWithoutWaiting)
{
    const std::string pipe = path("pipe.ovf");
    ASSERT_TRUE(ov_test_make_entry(OvTestEntry::Pipe, pipe));
    const std::string link = path("link.ovf");
    ASSERT_EQ(0, ::symlink(pipe.c_str(), link.c_str()));
    for (const std::string& file : {pipe, link}) {
        for (const bool recent : {false, true}) {
            SCOPED_TRACE(file + (recent ? " as the recent file" : " named"));
            const std::string said = "The file " + file + " cannot be used: it is a named pipe.";
            // The named file's failure is the caller's to show; the recent one's is shown, and
            // the window starts without a file.
            const std::string expected = recent ? "shown: " + said + "; started, shown, no file"
                                                : "refused: " + said + ", hidden, no file";
            EXPECT_EQ(expected, ov_test_child_answer([&] {
                          store_recent(recent ? file : std::string());
                          TestManager& window = make_window();
                          OvTestDialogDriver driver;
                          if (recent)
                              driver.arm("Warning", {"OK"});
                          const int rc =
                              window.startup(recent ? std::string() : file, false, kInterval, "");
                          std::string answer;
                          for (const auto& seen : driver.seen())
                              answer += "shown: " + seen.text.toStdString() + "; ";
                          answer += ov_err_is_error(rc) ? "refused: " + ov_err_get_message()
                                                        : std::string("started");
                          answer += window.isVisible() ? ", shown" : ", hidden";
                          return answer +
                                 (database_of(window).is_loaded() ? ", loaded" : ", no file");
                      }));
        }
    }
}

#include "ovtestenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

using namespace Orvalin;

namespace {

// Runs the GUI test program, a process of its own because it makes its own application object,
// with a fresh home and data directory; answers what it wrote to either stream.
std::string run_gui_app(const QStringList& args, bool dataDirBlocked)
{
    OvTestHome home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.path("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home.path("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString data = QString::fromStdString(home.path("data"));
    if (dataDirBlocked) {
        // A file where the data directory's parent would be.
        QFile blocker(data);
        blocker.open(QIODevice::WriteOnly);
    }
    env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(OV_TEST_GUI_APP), args);
    if (!child.waitForFinished(60000))
        return "<hung>";
    return child.readAllStandardOutput().toStdString();
}

} // namespace

TEST(ApplicationQtRun, HelpShowsNoDialogAndNoWindow)
{
    const std::string out = run_gui_app({QStringLiteral("--help")}, false);
    EXPECT_EQ(out.find("dialog"), std::string::npos) << out;
    EXPECT_EQ(out.find("start"), std::string::npos) << out;
    EXPECT_NE(out.find("run 0 windows 0\n"), std::string::npos) << out;
}

TEST(ApplicationQtRun, StartUpFailureIsShownOnceWithoutHandlerPass)
{
    const std::string out = run_gui_app({}, true);
    const std::string label = "dialog Warning: ";
    const size_t first = out.find(label);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("dialog", first + 1), std::string::npos) << out;
    // The stream handler would repeat the user text on standard error in a handler pass.
    const size_t textStart = first + label.size();
    const std::string text = out.substr(textStart, out.find('\n', textStart) - textStart);
    EXPECT_EQ(out.find(text, textStart + text.size()), std::string::npos) << out;
    EXPECT_EQ(out.find("start"), std::string::npos) << out;
    EXPECT_EQ(out.find("run 0 "), std::string::npos) << out;
}

TEST(ApplicationQtRun, FailedFileOpenRequestShowsWarningAndEndsTheLoopWithOne)
{
    const std::string out = run_gui_app({}, false);
    const size_t dialog =
        out.find("dialog Warning: Internal program error.\n", out.find("start\n"));
    ASSERT_NE(dialog, std::string::npos) << out;
    EXPECT_NE(out.find("loop 1\nrun 0 ", dialog), std::string::npos) << out;
}

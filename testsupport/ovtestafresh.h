#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <string>

namespace Orvalin {

// Runs the current test again as a program of its own, with the variable name set to value, and
// answers its exit status, -1 where it did not exit normally or within two minutes. The test
// does its part where the variable is set. For a test of what happens as a program ends: a fork
// would carry this program's workers over, whose own objects the copy's leak checker cannot see.
inline int ov_test_run_afresh(const char* name, const std::string& value)
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromUtf8(name), QString::fromStdString(value));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(
        QStringLiteral("/proc/self/exe"),
        {QStringLiteral("--gtest_filter=%1.%2")
             .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit)
        return -1;
    return child.exitCode();
}

} // namespace Orvalin

#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>

namespace Orvalin {

// Sets an environment variable (or unsets it, for a null value) and puts the old one back.
class OvTestEnv
{
public:
    OvTestEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~OvTestEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }
    OvTestEnv(const OvTestEnv&) = delete;
    OvTestEnv& operator=(const OvTestEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A temporary home and data directory, and the toolkit's three names as they were before: the
// shared test main's application object keeps whatever a test sets.
class OvTestHome
{
public:
    OvTestHome()
        : m_home("HOME", path("home").c_str()), m_data("XDG_DATA_HOME", path("data").c_str()),
          m_config("XDG_CONFIG_HOME", path("config").c_str()),
          m_name(QCoreApplication::applicationName()),
          m_version(QCoreApplication::applicationVersion()),
          m_organisation(QCoreApplication::organizationName())
    {
    }
    ~OvTestHome()
    {
        QCoreApplication::setApplicationName(m_name);
        QCoreApplication::setApplicationVersion(m_version);
        QCoreApplication::setOrganizationName(m_organisation);
    }
    OvTestHome(const OvTestHome&) = delete;
    OvTestHome& operator=(const OvTestHome&) = delete;

    std::string path(const std::string& name) const
    {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }

private:
    QTemporaryDir m_dir;
    OvTestEnv m_home;
    OvTestEnv m_data;
    OvTestEnv m_config;
    QString m_name;
    QString m_version;
    QString m_organisation;
};

} // namespace Orvalin

#include "ovtestguifixture.h"

#include <QDir>
#include <QSettings>

namespace Orvalin {

namespace {

// The documents directory of a home whose configuration names no other.
const char* const kDocumentsName = "Documents";

} // namespace

void OvGuiFixture::SetUp()
{
    OvErrorFixture::SetUp();
    for (const char* name : {"home", "data", "config"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path(name))));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(documents_dir())));
    // The toolkit reads XDG_CONFIG_HOME once, at the first use of its settings; its own dialogs
    // keep their history there.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString(path("config")));
    m_handlerScope.emplace(&m_handler);
}

void OvGuiFixture::TearDown()
{
    // Removed from the service it was added to, before the fixture replaces that one.
    m_handlerScope.reset();
    OvErrorFixture::TearDown();
}

std::string OvGuiFixture::documents_dir() const
{
    return path("home") + "/" + kDocumentsName;
}

} // namespace Orvalin

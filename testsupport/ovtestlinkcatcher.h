#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace Orvalin {

// Takes the "mailto:" links the desktop would open. A refusing one names a slot it lacks, which
// the desktop answers as a link it could not open.
class OvTestLinkCatcher : public QObject
{
    Q_OBJECT
public:
    explicit OvTestLinkCatcher(bool opens)
    {
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), this,
                                        opens ? "take" : "no_such_slot");
    }
    ~OvTestLinkCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }

    const QList<QUrl>& links() const { return m_links; }

public slots:
    void take(const QUrl& link) { m_links << link; }

private:
    QList<QUrl> m_links;
};

} // namespace Orvalin

#pragma once

#include <QProxyStyle>

namespace Orvalin {

// The program's widget style: the desktop's own, except that a disabled icon is drawn faded.
// The toolkit only turns a disabled icon grey, and a grey icon of strong colours (a green tick,
// a red cross) looks like one that can be pressed; faded, a tool-bar button looks as unavailable
// as its greyed menu entry.
class OvStyleQt : public QProxyStyle
{
    Q_OBJECT

public:
    // The style of the key (a name of QStyleFactory) with faded disabled icons.
    explicit OvStyleQt(const QString& key);

    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap,
                                const QStyleOption* option) const override;
};

} // namespace Orvalin

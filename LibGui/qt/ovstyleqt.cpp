#include "ovstyleqt.h"

#include <QPainter>

namespace Orvalin {

namespace {

// The share of its opacity a disabled icon keeps: faint beside every enabled icon, yet its shape
// still shows.
constexpr double kDisabledOpacity = 0.35;

} // namespace

OvStyleQt::OvStyleQt(const QString& key) : QProxyStyle(key) {}

QPixmap OvStyleQt::generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap,
                                       const QStyleOption* option) const
{
    const QPixmap generated = QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    if (mode != QIcon::Disabled || generated.isNull())
        return generated;
    QPixmap faded(generated.size());
    faded.setDevicePixelRatio(generated.devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(kDisabledOpacity);
    painter.drawPixmap(0, 0, generated);
    return faded;
}

} // namespace Orvalin

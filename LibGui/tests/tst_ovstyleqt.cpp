/*
 * Runs one opaque icon through OvStyleQt and through a plain style made from the same key, and
 * compares the results for the four icon modes. The disabled icon is judged by its alpha alone;
 * the other three modes must match the base style pixel for pixel.
 */
#include "ovstyleqt.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QStyleFactory>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <memory>

using namespace Orvalin;

namespace {

// An icon of strong colours, as the tool bars have: their grey looked like an enabled icon.
QPixmap green_tick()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor(0, 140, 40));
    return pixmap;
}

// The largest alpha of any pixel, 0 for an image without pixels. Being a maximum, an upper bound
// on it holds for every pixel, while a lower bound needs just one.
int highest_alpha(const QImage& image)
{
    int highest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            highest = std::max(highest, qAlpha(image.pixel(x, y)));
    return highest;
}

} // namespace

TEST(OvStyle, ADisabledIconIsFadedAndTheOthersAreTheBaseStyles)
{
    const QString key = QStringLiteral("fusion");
    OvStyleQt style(key);
    const std::unique_ptr<QStyle> base(QStyleFactory::create(key));
    ASSERT_NE(nullptr, base);
    QStyleOption option;
    option.palette = QApplication::palette();
    const QPixmap icon = green_tick();

    const QImage disabled = style.generatedIconPixmap(QIcon::Disabled, icon, &option).toImage();
    // Checked first, since an empty image has a highest alpha of 0 and would pass the upper bound.
    ASSERT_EQ(icon.size(), disabled.size());
    // Faint, yet there: the shape still shows.
    EXPECT_LT(highest_alpha(disabled), 128);
    EXPECT_GT(highest_alpha(disabled), 32);
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Selected}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(base->generatedIconPixmap(mode, icon, &option).toImage(),
                  style.generatedIconPixmap(mode, icon, &option).toImage());
    }
}

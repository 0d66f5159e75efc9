// The pages' label factory: plain text, white, and the line limit.
#include "Lanscout/PWCreatAndTools.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

using lanscout::ui::PWCreatAndTools;
using lanscout::ui::PWLabel;

// Builds labels through creatLabelWithFrame with a 15-pixel font. The frame is given in
// bottom-left points, so a 200x200 frame at y 10 in a 300-high parent becomes Qt geometry y 90
// (300 − 10 − 200). A line limit of 2 caps an 80-word text at two visible lines, 0 lets it use
// more, and empty text shows none. The "<b></b>" label is rendered onto black, and pixels with a
// grey level above 200 are counted, which shows the markup is drawn as white characters.
TEST(LanscoutLabel, KeepsItsLineLimitAndShowsPlainText)
{
    QWidget parent;
    parent.resize(400, 300);
    QFont font;
    font.setPixelSize(15);
    const QString longText = QString("word ").repeated(80);
    PWLabel *two = PWCreatAndTools::creatLabelWithFrame(QRectF(10, 10, 200, 200), font, 2, longText,
                                                       Qt::AlignLeft, &parent);
    EXPECT_EQ(two->geometry(), QRect(10, 90, 200, 200));  // bottom-left frame, Qt top-left geometry
    EXPECT_EQ(two->visibleLineCount(), 2);
    PWLabel *any = PWCreatAndTools::creatLabelWithFrame(QRectF(0, 0, 200, 200), font, 0, longText,
                                                       Qt::AlignLeft, &parent);
    EXPECT_GT(any->visibleLineCount(), 2);
    PWLabel *empty = PWCreatAndTools::creatLabelWithFrame(QRectF(0, 0, 200, 40), font, 1, "", Qt::AlignLeft);
    EXPECT_EQ(empty->visibleLineCount(), 0);
    delete empty;

    // Markup is drawn as its characters: white pixels where "<b>" stands.
    PWLabel *markup = PWCreatAndTools::creatLabelWithFrame(QRectF(0, 0, 200, 40), font, 1, "<b></b>",
                                                          Qt::AlignLeft, &parent);
    QImage img(markup->size(), QImage::Format_ARGB32);
    img.fill(Qt::black);
    markup->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    int white = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            white += qGray(img.pixel(x, y)) > 200;
    EXPECT_GT(white, 10);
}

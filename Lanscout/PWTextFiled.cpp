/*
 * Lays out a titled entry: a label on the left quarter and a multi-segment entry row filling the
 * rest, both placed by two static frame functions that depend only on the field's size and the
 * title font's height. The constructor, setTitleText and every resize all re-run layOut, so the
 * frames always follow the current size and font.
 */
#include "Lanscout/PWTextFiled.h"

#include "Lanscout/PWCreatAndTools.h"
#include "uikit/Geometry.h"

namespace lanscout::ui {
namespace {
constexpr qreal kEntryHeight = 35;
}

PWTextFiled::PWTextFiled(const QRectF &frame, int groupNum, int kindsOfValue, quint64 attribuites, QWidget *parent)
    : QWidget(parent)
{
    QFont font;
    font.setPixelSize(14);
    title_ = PWCreatAndTools::creatLabelWithFrame(QRectF(0, 0, frame.width() / 4, 20), font, 1,
                                                  QStringLiteral("  子网掩码  "), Qt::AlignLeft, this);
    TFView_ = new NetInfoTFView(QRectF(QPointF(0, 0), frame.size()), groupNum, attribuites, kindsOfValue, this);
    // With a parent the frame is applied in the parent's coordinates; without one only the frame's
    // size is kept, converted to pixels.
    if (parent)
        wz::geo::setFrame(this, frame);
    else
        resize(wz::geo::toPixels(QRectF(QPointF(0, 0), frame.size())).size());
    layOut();
}

void PWTextFiled::setTitleText(const QString &text)
{
    title_->setText(text);
    layOut();
}

// The font's line height plus 5 points of room, e.g. 17 + 5 = 22.
qreal PWTextFiled::titleHeight() const { return QFontMetricsF(title_->font()).height() + 5; }

QRectF PWTextFiled::titleFrame(const QSizeF &size, qreal titleHeight)
{
    // Its top (H − 30) / 2 + 3 below the field's top.
    const qreal top = (size.height() - 30) / 2 + 3;
    // Worked case: H = 45 and a title 22 high give top = 10.5 and y = 45 − 10.5 − 22 = 12.5.
    return QRectF(0, size.height() - top - titleHeight, size.width() / 4, titleHeight);
}

QRectF PWTextFiled::entryFrame(const QSizeF &size, qreal titleHeight)
{
    const QRectF t = titleFrame(size, titleHeight);
    // Starts where the title ends and is vertically centred on it: for 300 × 45 with a 22 title, x
    // = 75, y = 23.5 − 17.5 = 6, width 225, height 35.
    return QRectF(t.right(), t.center().y() - kEntryHeight / 2, size.width() - t.right(), kEntryHeight);
}

void PWTextFiled::layOut()
{
    wz::geo::setFrame(title_, titleFrame(size(), titleHeight()));
    wz::geo::setFrame(TFView_, entryFrame(size(), titleHeight()));
}

void PWTextFiled::resizeEvent(QResizeEvent *) { layOut(); }

}  // namespace lanscout::ui

#include "Lanscout/PWCreatAndTools.h"

#include "WZP2PForMac/shell/Geometry.h"

namespace lanscout::ui {

PWLabel *PWCreatAndTools::creatLabelWithFrame(const QRectF &frame, const QFont &font, int lines,
                                              const QString &text, Qt::Alignment aligment, QWidget *parent)
{
    auto *label = new PWLabel(parent);
    label->setFont(font);
    label->setMaximumNumberOfLines(lines);
    label->setAlignment(aligment);
    label->setText(text);
    if (parent)
        wz::geo::setFrame(label, frame);
    else
        label->resize(wz::geo::toPixels(QRectF(QPointF(0, 0), frame.size())).size());
    return label;
}

}  // namespace lanscout::ui

#include "Lanscout/PWCreatAndTools.h"

#include "uikit/Geometry.h"

namespace lanscout::ui {
namespace {
std::shared_ptr<LanscoutSDK> g_standIn;
}

std::shared_ptr<LanscoutSDK> PWCreatAndTools::sharedSDK()
{
    // Passing null to setSharedSDKForTests restores the library's instance.
    return g_standIn ? g_standIn : lanscout::PWCreatAndTools::sharedSDK();
}

void PWCreatAndTools::setSharedSDKForTests(std::shared_ptr<LanscoutSDK> standIn) { g_standIn = std::move(standIn); }

PWLabel *PWCreatAndTools::creatLabelWithFrame(const QRectF &frame, const QFont &font, int lines,
                                              const QString &text, Qt::Alignment aligment, QWidget *parent)
{
    auto *label = new PWLabel(parent);
    label->setFont(font);
    label->setMaximumNumberOfLines(lines);
    label->setAlignment(aligment);
    label->setText(text);
    // With a parent the frame is placed in the parent's bottom-left points; without one only its
    // size, converted to pixels, is used.
    if (parent)
        wz::geo::setFrame(label, frame);
    else
        label->resize(wz::geo::toPixels(QRectF(QPointF(0, 0), frame.size())).size());
    return label;
}

}  // namespace lanscout::ui

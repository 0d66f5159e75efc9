#include "WZP2PForMac/liveview/LiveShowTempTwoBottomView.h"

#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QPushButton>

LiveShowTempTwoBottomView::LiveShowTempTwoBottomView(const QRectF &frame, QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, wz::shell::windowBackgroundColor());
    setPalette(pal);
    const auto tab = [this](const char *title) {
        auto *b = new QPushButton(wz::shell::localizedString(title), this);
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgb(48,68,84); border: none; }"));
        return b;
    };
    cloudDeckBtn_ = tab("云台");
    prePositionBtn_ = tab("预置点");
    resize(int(frame.width()), int(frame.height()));
}

void LiveShowTempTwoBottomView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    // Folded: "云台" above "预置点", each 20 high across the panel.
    const double w = width(), h = height();
    cloudDeckBtn_->setGeometry(wz::geo::toPixels(wz::geo::toQt(QRectF(0, 20, w, 20), h)));
    prePositionBtn_->setGeometry(wz::geo::toPixels(wz::geo::toQt(QRectF(0, 0, w, 20), h)));
}

/*
 * Drives the final wizard page: a grey waiting bar whose blue fill grows and pulses while set-up
 * results are awaited, and a button showing the chosen record's address that opens its web page.
 * viewWillAppear starts both animations, but only when couldShow has been set beforehand, and it
 * clears that flag. stopAnimationAndHidden and showNoAnswer end the wait. isStop is shared state:
 * beginChangeColor only starts the pulse while it is 0. layoutFor is a pure function of the page
 * size, and refreshFrame applies it.
 */
#include "Lanscout/StepFourViewController.h"

#include "Lanscout/Interaction.h"
#include "Lanscout/LanscoutStrings.h"
#include "Lanscout/LanscoutStyle.h"
#include "Lanscout/PWCreatAndTools.h"
#include "uikit/Geometry.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace lanscout::ui {
namespace {

// A widget that paints its whole rectangle in one solid colour; it is used for the bar and for its
// fill.
class Fill : public QWidget {
public:
    Fill(QColor colour, QWidget *parent) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

}  // namespace

StepFourViewController::StepFourViewController(QWidget *parent) : StepViewController(parent)
{
    mainV_ = new BorderedPanel(this);
    mainToplab_ = PWCreatAndTools::creatLabelWithFrame(QRectF(0, 0, 100, 40), systemFont(15), 2,
                                                       lsText("fin_TipTitle1"), Qt::AlignLeft, mainV_);
    centerBtn_ = new QPushButton(mainV_);
    centerBtn_->setFlat(true);
    centerBtn_->setFont(systemFont(17, true));
    centerBtn_->setCursor(Qt::PointingHandCursor);
    centerBtn_->setStyleSheet(QStringLiteral("QPushButton { color: rgb(60, 150, 255); border: none; }"));
    connect(centerBtn_, &QPushButton::clicked, this, [this] { clickJump(); });
    // The bar is grey and the fill is a blue child of it, so the fill's geometry is relative to
    // the bar.
    waitV_ = new Fill(QColor(200, 200, 200), mainV_);
    colorV_ = new Fill(QColor(40, 120, 230), waitV_);
    mainBotlab_ = PWCreatAndTools::creatLabelWithFrame(QRectF(0, 0, 100, 40), systemFont(15), 2,
                                                       lsText("fin_TipTitle2"), Qt::AlignLeft, mainV_);
    waitV_->hide();

    // The fill's width grows by animating its geometry; its start and end values are set on each
    // showing.
    grow_ = new QPropertyAnimation(colorV_, "geometry", this);
    grow_->setDuration(kGrowMs);
    auto *opacity = new QGraphicsOpacityEffect(colorV_);
    opacity->setOpacity(1.0);
    colorV_->setGraphicsEffect(opacity);
    // Full and 0.7 opacity in turn, one change a second.
    pulse_ = new QPropertyAnimation(opacity, "opacity", this);
    pulse_->setDuration(2000);
    pulse_->setKeyValueAt(0, 1.0);
    pulse_->setKeyValueAt(0.5, 0.7);
    pulse_->setKeyValueAt(1, 1.0);
    // A loop count of −1 repeats the pulse until it is stopped.
    pulse_->setLoopCount(-1);
    refreshFrame();
}

StepFourViewController::Layout StepFourViewController::layoutFor(const QSizeF &size)
{
    Layout l;
    // The panel is centred at 60% of the page's width and two thirds of its height: a 1000 × 600
    // page gives 600 × 400 at (200, 100).
    l.mainV = wz::geo::centered(QRectF(QPointF(0, 0), size), QSizeF(0.6 * size.width(), 2 * size.height() / 3));
    const qreal w = l.mainV.width(), h = l.mainV.height();
    // For a 600 × 400 panel: x = 60, y = 400 − 30 − 100 = 270, size 480 × 100.
    l.mainToplab = QRectF(0.1 * w, h - 30 - 0.25 * h, 0.8 * w, 0.25 * h);
    l.centerBtn = wz::geo::centered(QRectF(0, 0, w, h), QSizeF(w / 3, 40));
    l.mainBotlab = QRectF(0.1 * w, 30, 0.8 * w, 0.25 * h);
    return l;
}

void StepFourViewController::refreshFrame()
{
    const Layout l = layoutFor(size());
    wz::geo::setFrame(mainV_, l.mainV);
    wz::geo::setFrame(mainToplab_, l.mainToplab);
    wz::geo::setFrame(centerBtn_, l.centerBtn);
    wz::geo::setFrame(mainBotlab_, l.mainBotlab);
    // The waiting bar takes the button's own frame, so while shown and raised it covers the
    // button.
    wz::geo::setFrame(waitV_, l.centerBtn);
}

void StepFourViewController::setFillWidth(qreal width)
{
    // The width is rounded to whole pixels, and the height always matches the bar's current
    // height.
    colorV_->setGeometry(QRect(0, 0, qRound(width), waitV_->height()));
}

void StepFourViewController::viewWillAppear()
{
    refreshFrame();
    // An empty title is used when there is no record.
    centerBtn_->setText(selectresult_ ? selectresult_->ip : QString());
    // The animation starts once per arming of couldShow; later showings only relayout and refresh
    // the button text.
    if (!couldShow)
        return;
    isStop = 0;
    mainToplab_->setText(lsText("fin_TipTitle1"));
    waitV_->show();
    waitV_->raise();
    setFillWidth(1);
    couldShow = false;
    grow_->stop();
    grow_->setStartValue(QRect(0, 0, 1, waitV_->height()));
    // The fill grows from 1 pixel to seven eighths of the bar over kGrowMs: a 200-wide bar ends at
    // 175 after 8 seconds.
    grow_->setEndValue(QRect(0, 0, qRound(waitV_->width() * 7.0 / 8), waitV_->height()));
    grow_->start();
    beginChangeColor();
}

void StepFourViewController::beginChangeColor()
{
    if (isStop == 0)
        pulse_->start();
}

void StepFourViewController::stopAnimationAndHidden()
{
    // Setting isStop to 1 keeps a later beginChangeColor from restarting the pulse.
    isStop = 1;
    grow_->stop();
    pulse_->stop();
    waitV_->hide();
    setFillWidth(3);
}

void StepFourViewController::showNoAnswer()
{
    // Stops only a running wait, but the message is replaced either way.
    if (isStop == 0)
        stopAnimationAndHidden();
    mainToplab_->setText(lsText("noAnswer_tip"));
}

void StepFourViewController::viewDidDisappear() { PWCreatAndTools::sharedSDK()->stopAllRecvThread(); }

void StepFourViewController::clickJump()
{
    if (!selectresult_)
        return;
    // When no URL can be built from the address and port, a warning alert is shown instead of
    // opening anything.
    if (const std::optional<QUrl> url = webPageUrl(selectresult_->ip, selectresult_->port))
        interaction().openUrl(*url);
    else
        interaction().runAlert(this, {AlertSpec::Warning, lsText("tip_title"), lsText("badAddress_tip"),
                                      {lsText("OK")}});
}

}  // namespace lanscout::ui

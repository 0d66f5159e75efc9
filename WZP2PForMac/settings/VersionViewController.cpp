/*
 * Builds the version page each time it appears and removes its widgets when it disappears. The
 * name label is a LongPressLabel: a left-button press starts a single-shot timer, release stops
 * it, and expiry emits longPressBegan. That signal calls checkIsOpenLogAndGoToStartLog, which asks
 * the run log to unlock, shows a toast and calls openLogBlock. One function-local value holds the
 * press duration for every page.
 */
#include "WZP2PForMac/settings/VersionViewController.h"

#include "WZP2PForMac/settings/PageNotices.h"
#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/RunLog.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/p2p/VantrelSDK.h"
#include "platform/foundation/Paths.h"
#include "glviews/WzClientVariant.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

using wz::shell::localizedString;

namespace {

// A function-local static shared by all pages. Each label copies it into its timer when built, so
// a change reaches only labels built afterwards.
std::chrono::milliseconds &pressDurationValue() {
    static std::chrono::milliseconds d{5000};
    return d;
}

QLabel *centredLabel(QWidget *page, const QString &text, double points, const QRectF &frame) {
    auto *l = new QLabel(text, page);
    // Plain text, so a version or name string is never read as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(wz::shell::systemFont(points));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, wz::shell::lightGrayTextColor());
    l->setPalette(p);
    wz::settings::place(l, frame);
    l->show();
    return l;
}

}  // namespace

LongPressLabel::LongPressLabel(std::chrono::milliseconds minimum, QWidget *parent)
    : QLabel(parent), timer_(new QTimer(this)) {
    // Single-shot, so one held press emits longPressBegan at most once.
    timer_->setSingleShot(true);
    timer_->setInterval(minimum);
    connect(timer_, &QTimer::timeout, this, &LongPressLabel::longPressBegan);
}

void LongPressLabel::mousePressEvent(QMouseEvent *e) {
    // Only the left button starts the timer. Starting an active timer restarts its count.
    if (e->button() == Qt::LeftButton) timer_->start();
    QLabel::mousePressEvent(e);
}

void LongPressLabel::mouseReleaseEvent(QMouseEvent *e) {
    // Releasing any button stops the timer, so letting go before the minimum emits nothing.
    timer_->stop();
    QLabel::mouseReleaseEvent(e);
}

std::chrono::milliseconds VersionViewController::pressDuration() { return pressDurationValue(); }
void VersionViewController::setPressDuration(std::chrono::milliseconds d) { pressDurationValue() = d; }

VersionViewController::VersionViewController(RunLog &runLog, QWidget *parent)
    : SettingsChildPage(parent), runLog_(runLog) {}

void VersionViewController::viewWillAppear() {
    // Minimized, the page keeps its widgets; viewWillDisappear skips its removal in the same
    // state, so build and removal stay paired.
    if (isInMiniaturizeState()) return;
    const double cx = width() / 2.0, cy = height() / 2.0;
    auto centred = [cx](double w, double h, double centreY) { return QRectF(cx - w / 2, centreY - h / 2, w, h); };
    // The version value is 35 points above the centre and its caption 35 above that. The SDK
    // caption and value sit 35 and 70 below it. On a 400-point-high page the name's frame starts
    // at 200 − 35 − 140 = 25.
    const double versionY = cy - 35;
    // A new label on each appearance. The QPointer members turn null once removeAllSubviews
    // deletes their widgets.
    name_ = new LongPressLabel(pressDuration(), this);
    name_->setText(wz::displayName());
    name_->setTextFormat(Qt::PlainText);
    name_->setAlignment(Qt::AlignCenter);
    name_->setFont(wz::shell::systemFont(50));
    QPalette p = name_->palette();
    p.setColor(QPalette::WindowText, wz::shell::lightGrayTextColor());
    name_->setPalette(p);
    wz::settings::place(name_, QRectF(cx - 200, versionY - 70 - 70, 400, 70));
    name_->show();
    connect(name_, &LongPressLabel::longPressBegan, this, &VersionViewController::checkIsOpenLogAndGoToStartLog);
    centredLabel(this, localizedString("版本号:"), 15, centred(200, 35, versionY - 35));
    version_ = centredLabel(this, QCoreApplication::applicationVersion(), 15, centred(200, 35, versionY));
    centredLabel(this, localizedString("SDK版本号:"), 15, centred(200, 35, cy + 35));
    sdkVersion_ = centredLabel(this, VantrelSDK::getSDKVersion(), 15, centred(200, 35, cy + 70));
}

void VersionViewController::viewWillDisappear() {
    if (isInMiniaturizeState()) return;
    wz::settings::removeAllSubviews(this);
}

void VersionViewController::checkIsOpenLogAndGoToStartLog() {
    // The OpenGL build has no run log to unlock.
    if (!clientVariant().runLogPage || !runLog_.checkIsOpenLogAndGoToStartLog()) return;
    PageNotices::shared().toast(this, localizedString("日志已打开"));
    // The callback is optional; nothing is told when none was set.
    if (openLogBlock) openLogBlock();
}

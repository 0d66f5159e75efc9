/*
 * Builds the seven kinds of message window and a progress window. A kind picks a row of
 * proportions and a starting size; messageWindowLayout scales the row to the window's width to
 * give the frames of the buttons and the text field, counted up from the window's bottom.
 * MessageWindowController builds its buttons and label from that layout in its constructor.
 * Afterwards setTipText and fitTextFieldToText size the label to its text, and kinds with no line
 * limit grow the whole window to fit. ProgressWindowController is a plain dialog that closes
 * itself when the named notification is posted.
 */
#include "WZP2PForMac/shell/MessageWindows.h"

#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TextMeasure.h"
#include "WZP2PForMac/shell/images/ShellArt.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/QueuedCall.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

using wz::shell::localizedString;

namespace {


// Button numbers are in points for a window of width base, and text numbers are for width
// textBase; messageWindowLayout multiplies them by width over each. A maxLines of 0 means no
// limit, and the window grows to the text instead.
struct Proportions {
    double base;                 // the width the numbers below are written for
    double btnW, btnH, btnBottom, btnGap;
    double textGap, textH;       // in units of textBase
    double textBase;
    int maxLines;
    double btnFont, textFont;
    bool twoButtons;
};

Proportions proportionsOf(MessageWindowKind kind) {
    switch (kind) {
    case MessageWindowKind::TipOfDevManage: return {280, 100, 30, 10, 0, 11, 30, 280, 0, 15, 15, false};
    case MessageWindowKind::LongTipOfDevManage: return {672, 143, 43, 7, 0, 10, 38, 672, 2, 15, 15, false};
    case MessageWindowKind::WarnOfDevManage: return {350, 140, 37, 20, 19, 11, 30, 280, 0, 13, 17, true};
    case MessageWindowKind::ChoseAndTip: return {340, 140, 36, 15, 20, 10, 39, 340, 2, 15, 15, true};
    // its gap is written for a 350-point window, as in the warning window
    case MessageWindowKind::LongWarning: return {672, 143, 43, 7, 19.0 * 672 / 350, 10, 52, 672, 2, 13, 15, true};
    case MessageWindowKind::QuitAppNoitce:
    case MessageWindowKind::UserLogout: return {340, 140, 36, 15, 20, 10, 32, 340, 0, 15, 15, true};
    }
    return {};
}

}  // namespace

// Example: WarnOfDevManage at its own width of 350 gives k = 1 and kt = 1.25. Its buttons are 140
// x 37 at y 20, with OK at x = 175 − 9.5 − 140 = 25.5 and cancel at 184.5. The text field starts
// at 20 + 37 + 11 × 1.25 = 70.75 and is 37.5 high.
MessageWindowLayout messageWindowLayout(MessageWindowKind kind, double width) {
    const Proportions p = proportionsOf(kind);
    const double k = width / p.base, kt = width / p.textBase;
    const double bw = p.btnW * k, bh = p.btnH * k, bottom = p.btnBottom * k;
    MessageWindowLayout l;
    if (p.twoButtons) {
        const double gap = p.btnGap * k;
        // Two buttons sit gap apart, mirrored about the centre line; a single button is centred.
        l.sureBtn = QRectF(width / 2 - gap / 2 - bw, bottom, bw, bh);
        l.cancelBtn = QRectF(width / 2 + gap / 2, bottom, bw, bh);
    } else {
        l.sureBtn = QRectF(width / 2 - bw / 2, bottom, bw, bh);
    }
    // The text field spans the full width and sits textGap above the buttons' top.
    l.textField = QRectF(0, bottom + bh + p.textGap * kt, width, p.textH * kt);
    l.maxLines = p.maxLines;
    l.buttonFontSize = p.btnFont;
    l.textFontSize = p.textFont;
    return l;
}

QRectF messageTitleBarFrame(const QSizeF &size) { return TitledDialog::titleBarFrame(size); }

QRectF messageTitleTextFrame(const QSizeF &size) { return TitledDialog::titleTextFrame(size); }

// These are starting heights; growToText adds to them for kinds with maxLines 0.
QSize messageWindowSize(MessageWindowKind kind) {
    switch (kind) {
    case MessageWindowKind::TipOfDevManage: return {280, 120};
    case MessageWindowKind::LongTipOfDevManage: return {672, 150};
    case MessageWindowKind::WarnOfDevManage: return {350, 150};
    case MessageWindowKind::ChoseAndTip: return {340, 150};
    case MessageWindowKind::LongWarning: return {672, 160};
    case MessageWindowKind::QuitAppNoitce:
    case MessageWindowKind::UserLogout: return {340, 140};
    }
    return {340, 150};
}

const char *messageWindowTitle(MessageWindowKind kind) {
    switch (kind) {
    case MessageWindowKind::TipOfDevManage:
    case MessageWindowKind::LongTipOfDevManage: return "提示";
    default: return "警告";
    }
}

// For these kinds present() ignores the caller's text and the label keeps the text set in
// setUpAllViews; other kinds return null.
const char *messageWindowFixedText(MessageWindowKind kind) {
    switch (kind) {
    case MessageWindowKind::QuitAppNoitce: return "你确定要退出系统？";
    case MessageWindowKind::UserLogout: return "你确定要注销用户？";
    default: return nullptr;
    }
}

MessageWindowController::MessageWindowController(MessageWindowKind kind, QWidget *parent)
    : TitledDialog(parent), kind_(kind) {
    // The size is fixed first because setUpAllViews lays out from width(). dialogWillClose is
    // relayed as windowWillClose carrying the window itself, which MessageWindowHost listens for.
    setFixedSize(messageWindowSize(kind));
    connect(this, &TitledDialog::dialogWillClose, this, [this] { emit windowWillClose(this); });
    setTitleAndIcon();
    setUpAllViews();
    setUpTitleBarV();
}

void MessageWindowController::setTitleAndIcon() { setWindowTitle(localizedString(messageWindowTitle(kind_))); }

void MessageWindowController::setUpAllViews() {
    const MessageWindowLayout l = messageWindowLayout(kind_, width());
    auto makeButton = [&](const char *title, const QRectF &frame) {
        auto *b = new QMRButton(localizedString(title), this);
        b->setImage(wz::shell::imageNamed(QStringLiteral("DeviceManage_Button_nor")));
        b->setAlternateImage(wz::shell::imageNamed(QStringLiteral("DeviceManage_Button_sel")));
        b->setAutoDefault(false);
        wz::shell::setTitleColorToColor(b, Qt::black, l.buttonFontSize, true);
        wz::geo::setFrame(b, frame);
        return b;
    };
    sureBtn_ = makeButton("确定", l.sureBtn);
    sureBtn_->setObjectName(QStringLiteral("sureBtn"));
    sureBtn_->setDefault(true);  // Return and Enter press OK
    // With a cancel button, cancel closes the window and OK is left for the host to wire; with one
    // button, OK closes it itself.
    if (l.cancelBtn) {
        cancelBtn_ = makeButton("取消", *l.cancelBtn);
        cancelBtn_->setObjectName(QStringLiteral("cancelBtn"));
        connect(cancelBtn_, &QPushButton::clicked, this, &QWidget::close);
    } else {
        connect(sureBtn_, &QPushButton::clicked, this, &QWidget::close);
    }

    tipContentLabel_ = new QLabel(this);
    tipContentLabel_->setObjectName(QStringLiteral("tipContentLabel"));
    tipContentLabel_->setAlignment(Qt::AlignCenter);
    // Every kind's row has 0 or 2 lines, so the label wraps for all of them.
    tipContentLabel_->setWordWrap(l.maxLines != 1);
    tipContentLabel_->setFont(wz::shell::systemFont(l.textFontSize));
    QPalette pal = tipContentLabel_->palette();
    pal.setColor(QPalette::WindowText, wz::shell::lightGrayTextColor());
    tipContentLabel_->setPalette(pal);
    wz::geo::setFrame(tipContentLabel_, l.textField);
    if (const char *fixed = messageWindowFixedText(kind_)) tipContentLabel_->setText(localizedString(fixed));
}

void MessageWindowController::setTipText(const QString &text) {
    // Kinds with a line limit get the text cut to that many lines at the window's width; unlimited
    // kinds keep the whole text and grow instead.
    const int maxLines = messageWindowLayout(kind_, width()).maxLines;
    tipContentLabel_->setText(
        maxLines > 0 ? wz::shell::textLimitedToLines(text, width(), tipContentLabel_->font(), maxLines) : text);
    if (maxLines == 0) growToText();
}

// Example: TipOfDevManage's text field is 30 high. A text needing 74.2 gives extra = 45, so the
// window grows from 120 to 165 and moves 22 toward the screen top. The height starts from
// messageWindowSize and not from the current height, so a second call with shorter text shrinks
// the window back.
void MessageWindowController::growToText() {
    const MessageWindowLayout l = messageWindowLayout(kind_, width());
    const double need = wz::shell::sizeForLblContent(tipContentLabel_->text(), width(), tipContentLabel_->font()).height();
    const int extra = int(std::ceil(std::max(0.0, need - l.textField.height())));
    const QSize size(width(), messageWindowSize(kind_).height() + extra);
    if (size == this->size()) return;
    // it stays centred where it was put
    const int grownBy = size.height() - height();
    setFixedSize(size);
    move(x(), y() - grownBy / 2);
    // the frames are measured from the bottom, which has moved
    wz::geo::setFrame(sureBtn_, l.sureBtn);
    if (cancelBtn_) wz::geo::setFrame(cancelBtn_, *l.cancelBtn);
    // The label keeps its layout origin and takes the extra height, filling the space added above
    // the buttons.
    wz::geo::setFrame(tipContentLabel_, QRectF(l.textField.topLeft(), QSizeF(width(), l.textField.height() + extra)));
}

void MessageWindowController::fitTextFieldToText() {
    // Only the label's height follows the measured text; the window's size and the label's origin
    // stay as they were.
    const QSizeF s = wz::shell::sizeForLblContent(tipContentLabel_->text(), width(), tipContentLabel_->font());
    const QRectF old = wz::geo::frameOf(tipContentLabel_);
    wz::geo::setFrame(tipContentLabel_, QRectF(old.topLeft(), QSizeF(width(), s.height())));
}

MessageWindowController *createMessageWindow(MessageWindowKind kind, QWidget *parent) {
    MessageWindowController *w = nullptr;
    // A kind outside the switch leaves w null, and the naming step below is skipped.
    switch (kind) {
    case MessageWindowKind::TipOfDevManage: w = new TipOfDevManageWindowController(parent); break;
    case MessageWindowKind::LongTipOfDevManage: w = new LongTipOfDevManageWindowController(parent); break;
    case MessageWindowKind::WarnOfDevManage: w = new WarnOfDevManageWindowController(parent); break;
    case MessageWindowKind::ChoseAndTip: w = new ChoseAndTipWindowController(parent); break;
    case MessageWindowKind::LongWarning: w = new LongWarningWindowController(parent); break;
    case MessageWindowKind::QuitAppNoitce: w = new QuitAppNoitceWindowController(parent); break;
    case MessageWindowKind::UserLogout: w = new UserLogoutWindowController(parent); break;
    }
    // named like the class, as the window's interface file is
    if (w) w->setObjectName(QString::fromLatin1(w->metaObject()->className()));
    return w;
}

ProgressWindowController::ProgressWindowController(QWidget *parent) : QDialog(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, wz::shell::windowBackgroundColor());
    setPalette(pal);
    // The observer is registered here and removed both at close and at destruction; stopObserving
    // zeroes it, so the second removal is skipped.
    observer_ = wz::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("Notifiy"), [this](const wz::Notification &) {
            // a post may come from any thread; the window closes on its own
            if (wz::isMainThread())
                getTheNotification();
            else
                wz::invokeQueued(this, [this] { getTheNotification(); });
        });
}

ProgressWindowController::~ProgressWindowController() { stopObserving(); }

// Closing goes through closeEvent, which drops the observer, so later posts do not reach this
// window.
void ProgressWindowController::getTheNotification() { close(); }

void ProgressWindowController::closeEvent(QCloseEvent *e) {
    stopObserving();
    QDialog::closeEvent(e);
}

void ProgressWindowController::stopObserving() {
    if (observer_) wz::NotificationCenter::defaultCenter().removeObserver(observer_);
    observer_ = 0;
}

#include "WZP2PForMac/shell/MessageWindows.h"

#include "WZP2PForMac/shell/ButtonTitle.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/TextMeasure.h"
#include "WZP2PForMac/shell/images/ShellArt.h"
#include "platform/foundation/NotificationCenter.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

using wz::shell::localizedString;

namespace {

constexpr double kTitleBarHeight = 27;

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

MessageWindowLayout messageWindowLayout(MessageWindowKind kind, double width) {
    const Proportions p = proportionsOf(kind);
    const double k = width / p.base, kt = width / p.textBase;
    const double bw = p.btnW * k, bh = p.btnH * k, bottom = p.btnBottom * k;
    MessageWindowLayout l;
    if (p.twoButtons) {
        const double gap = p.btnGap * k;
        l.sureBtn = QRectF(width / 2 - gap / 2 - bw, bottom, bw, bh);
        l.cancelBtn = QRectF(width / 2 + gap / 2, bottom, bw, bh);
    } else {
        l.sureBtn = QRectF(width / 2 - bw / 2, bottom, bw, bh);
    }
    l.textField = QRectF(0, bottom + bh + p.textGap * kt, width, p.textH * kt);
    l.maxLines = p.maxLines;
    l.buttonFontSize = p.btnFont;
    l.textFontSize = p.textFont;
    return l;
}

QRectF messageTitleBarFrame(const QSizeF &size) {
    return QRectF(0, size.height() - kTitleBarHeight, size.width(), kTitleBarHeight);
}

QRectF messageTitleTextFrame(const QSizeF &size) {
    return QRectF(3, size.height() - 27, size.width() - 3, 20);
}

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

const char *messageWindowFixedText(MessageWindowKind kind) {
    switch (kind) {
    case MessageWindowKind::QuitAppNoitce: return "你确定要退出系统？";
    case MessageWindowKind::UserLogout: return "你确定要注销用户？";
    default: return nullptr;
    }
}

MessageWindowController::MessageWindowController(MessageWindowKind kind, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), kind_(kind) {
    setFixedSize(messageWindowSize(kind));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, wz::shell::windowBackgroundColor());
    setPalette(pal);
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
    tipContentLabel_->setWordWrap(l.maxLines != 1);
    tipContentLabel_->setFont(wz::shell::systemFont(l.textFontSize));
    QPalette pal = tipContentLabel_->palette();
    pal.setColor(QPalette::WindowText, wz::shell::lightGrayTextColor());
    tipContentLabel_->setPalette(pal);
    wz::geo::setFrame(tipContentLabel_, l.textField);
    if (const char *fixed = messageWindowFixedText(kind_)) tipContentLabel_->setText(localizedString(fixed));
}

void MessageWindowController::setUpTitleBarV() {
    titleBarImage_ = new QLabel(this);
    titleBarImage_->setScaledContents(true);
    titleBarImage_->setPixmap(wz::shell::imageNamed(QStringLiteral("titleBar_Image")));
    titleLabel_ = new QLabel(windowTitle(), this);
    titleLabel_->setObjectName(QStringLiteral("titleLabel"));
    titleLabel_->setFont(wz::shell::systemFont(13, true));
    QPalette pal = titleLabel_->palette();
    pal.setColor(QPalette::WindowText, wz::shell::gridColor());
    titleLabel_->setPalette(pal);
    titleBarImage_->raise();
    titleLabel_->raise();
    wz::geo::setFrame(titleBarImage_, messageTitleBarFrame(size()));
    wz::geo::setFrame(titleLabel_, messageTitleTextFrame(size()));
}

namespace {

// A one-point line round its parent, above the parent's other children and
// blind to the pointer.
class WindowFrameLine : public QWidget {
public:
    explicit WindowFrameLine(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("windowFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(QPen(wz::shell::gridColor(), 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}  // namespace

void MessageWindowController::setFramed(bool framed) {
    if (framed == isFramed()) return;
    if (!framed) {
        delete frame_;
        frame_ = nullptr;
        return;
    }
    frame_ = new WindowFrameLine(this);
    frame_->setGeometry(rect());
    frame_->raise();
    frame_->show();
}

void MessageWindowController::resizeEvent(QResizeEvent *e) {
    QDialog::resizeEvent(e);
    if (frame_) frame_->setGeometry(rect());
    // the title strip is pinned to the top; the content keeps its first frames
    if (titleBarImage_) wz::geo::setFrame(titleBarImage_, messageTitleBarFrame(size()));
    if (titleLabel_) wz::geo::setFrame(titleLabel_, messageTitleTextFrame(size()));
}

void MessageWindowController::setTipText(const QString &text) {
    const int maxLines = messageWindowLayout(kind_, width()).maxLines;
    tipContentLabel_->setText(
        maxLines > 0 ? wz::shell::textLimitedToLines(text, width(), tipContentLabel_->font(), maxLines) : text);
}

void MessageWindowController::fitTextFieldToText() {
    const QSizeF s = wz::shell::sizeForLblContent(tipContentLabel_->text(), width(), tipContentLabel_->font());
    const QRectF old = wz::geo::frameOf(tipContentLabel_);
    wz::geo::setFrame(tipContentLabel_, QRectF(old.topLeft(), QSizeF(width(), s.height())));
}

void MessageWindowController::done(int result) {
    if (!closing_) {
        closing_ = true;
        emit windowWillClose(this);
    }
    QDialog::done(result);
    closing_ = false;
}

void MessageWindowController::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton) dragFrom_ = e->globalPosition() - QPointF(pos());
    QDialog::mousePressEvent(e);
}

void MessageWindowController::mouseMoveEvent(QMouseEvent *e) {
    if (dragFrom_ && (e->buttons() & Qt::LeftButton)) move((e->globalPosition() - *dragFrom_).toPoint());
    else dragFrom_.reset();
    QDialog::mouseMoveEvent(e);
}

MessageWindowController *createMessageWindow(MessageWindowKind kind, QWidget *parent) {
    MessageWindowController *w = nullptr;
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
    observer_ = wz::NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("Notifiy"), [this](const wz::Notification &) {
            // a post may come from any thread; the window closes on its own
            QMetaObject::invokeMethod(this, [this] { getTheNotification(); }, Qt::AutoConnection);
        });
}

ProgressWindowController::~ProgressWindowController() { stopObserving(); }

void ProgressWindowController::getTheNotification() { close(); }

void ProgressWindowController::closeEvent(QCloseEvent *e) {
    stopObserving();
    QDialog::closeEvent(e);
}

void ProgressWindowController::stopObserving() {
    if (observer_) wz::NotificationCenter::defaultCenter().removeObserver(observer_);
    observer_ = 0;
}

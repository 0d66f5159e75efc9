/*
 * Draws and lays out the top navigation bar. Free functions give each element's frame in
 * bottom-left points, each button's image names and title key. imageNamed falls back to pictures
 * drawn here when the built-in art has none, and caches every result. TopBar builds the caption,
 * seven checkable buttons tagged 1000 to 1006, the user-name label and the clock. layoutFrames
 * re-places them on each resize. A repeating one-second timer refreshes the clock until the
 * destructor removes it.
 */
#include "WZP2PForMac/shell/TopBar.h"

#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/images/ShellArt.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegion>

namespace wz::topbar {

namespace {

// Translation keys, one per button index, passed through localizedString.
constexpr const char *kTitles[kButtonCount] = {"预览", "自动添加设备", "本地回放", "远程回放", "设置", "注销用户", "退出程序"};

// Image numbers 1-5, 7, 8: there is no 6.
int imageNumber(int index) { return index <= 4 ? index + 1 : index + 2; }
// Indices 1, 5 and 6 use "oneline_down_" images for their on state, and the rest use
// "oneline_select_". The caller turns them back off with setButtonOff.
bool isActionButton(int index) { return index == 1 || index == 5 || index == 6; }

// Starts from a transparent pixmap so the corners outside a drawn shape stay see-through.
QPixmap paint(int w, int h, const std::function<void(QPainter &)> &f) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    f(p);
    return pm;
}

// A navigation face: a ring with a small symbol per number; brighter when on.
QPixmap navigationFace(int number, bool on) {
    return paint(134, 134, [&](QPainter &p) {
        const QColor ring = on ? QColor(90, 180, 250) : QColor(150, 170, 190);
        p.setBrush(on ? QColor(40, 90, 140) : QColor(44, 64, 80));
        p.setPen(QPen(ring, 6));
        p.drawEllipse(QRectF(5, 5, 124, 124));
        p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // Picks the symbol by image number, not button index, so 7 is the logout person and any
        // other number, such as 8, gets the power sign.
        switch (number) {
        case 1:  // preview: a screen
            p.drawRoundedRect(QRectF(35, 40, 64, 44), 5, 5);
            p.drawLine(QPointF(55, 98), QPointF(79, 98));
            break;
        case 2:  // add: a plus
            p.drawLine(QPointF(67, 37), QPointF(67, 97));
            p.drawLine(QPointF(37, 67), QPointF(97, 67));
            break;
        case 3:  // local playback: a play triangle
        case 4: {  // remote playback: a triangle in a cloud line
            QPainterPath tri;
            tri.moveTo(52, 40);
            tri.lineTo(92, 67);
            tri.lineTo(52, 94);
            tri.closeSubpath();
            p.drawPath(tri);
            if (number == 4) p.drawArc(QRectF(30, 28, 74, 78), 30 * 16, 120 * 16);
            break;
        }
        case 5:  // settings: a gear-like ring
            p.drawEllipse(QRectF(47, 47, 40, 40));
            for (int i = 0; i < 8; ++i) {
                p.save();
                p.translate(67, 67);
                p.rotate(i * 45);
                p.drawLine(QPointF(0, 26), QPointF(0, 34));
                p.restore();
            }
            break;
        case 7:  // logout: a person
            p.drawEllipse(QRectF(52, 32, 30, 30));
            p.drawArc(QRectF(38, 66, 58, 50), 0, 180 * 16);
            break;
        default:  // quit: a power sign
            p.drawArc(QRectF(40, 42, 54, 54), 120 * 16, 300 * 16);
            p.drawLine(QPointF(67, 32), QPointF(67, 66));
            break;
        }
    });
}

// A title-bar button: a small rounded face with its symbol.
QPixmap windowButtonFace(char kind, bool sel) {
    return paint(86, 47, [&](QPainter &p) {
        p.setBrush(sel ? QColor(200, 60, 50) : QColor(60, 80, 96));
        if (kind != 'c') p.setBrush(sel ? QColor(90, 130, 160) : QColor(60, 80, 96));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(0, 0, 86, 47), 6, 6);
        p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        if (kind == 'c') {
            p.drawLine(QPointF(33, 13), QPointF(53, 34));
            p.drawLine(QPointF(53, 13), QPointF(33, 34));
        } else if (kind == 'm') {
            p.drawRect(QRectF(32, 13, 22, 21));
        } else {
            p.drawLine(QPointF(32, 30), QPointF(54, 30));
        }
    });
}

QPixmap splashPicture() {
    return paint(960, 576, [](QPainter &p) {
        QLinearGradient g(0, 0, 0, 576);
        g.setColorAt(0, QColor(24, 44, 64));
        g.setColorAt(1, QColor(8, 16, 26));
        p.fillRect(0, 0, 960, 576, g);
        p.setPen(QPen(QColor(90, 180, 250), 10));
        p.setBrush(QColor(32, 48, 61));
        p.drawEllipse(QRectF(400, 130, 160, 160));
        p.setBrush(QColor(90, 180, 250));
        p.drawEllipse(QRectF(450, 180, 60, 60));
        p.setPen(Qt::white);
        QFont f;
        f.setPixelSize(72);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 320, 960, 100), Qt::AlignCenter, QStringLiteral("IP CAMERA"));
    });
}

}  // namespace

QRectF captionFrame() { return QRectF(12.5, 27.5, 175, 45); }

QRectF navigationButtonFrame(int index) {
    // Buttons advance 71.67 points each and are 66.67 wide, leaving 5-point gaps. Index 6 starts
    // at x = 635 and ends at about 701.7.
    return QRectF(205 + index * 71.66667, 16.666664, 66.66667, 66.66667);
}

// A band 20 high and 170 wide, from 50 to 70 up, ending 10 points before the bar's right edge.
QRectF userNameFrame(double width) { return QRectF(width - 180, kHeight - 50, 170, 20); }

QRectF clockFrame(double width) {
    // A band 240 wide, flush with the right edge, from 16.67 to 43.33 up.
    return QRectF(width - 240.00002, kHeight - 83.333336, 240.00002, 83.333336 - 56.666668);
}

QString normalImageName(int index) { return QStringLiteral("oneline_%1").arg(imageNumber(index)); }

QString selectedImageName(int index) {
    // For example, index 1 gives "oneline_down_2" and index 4 gives "oneline_select_5".
    return QString::fromLatin1(isActionButton(index) ? "oneline_down_%1" : "oneline_select_%1").arg(imageNumber(index));
}

// The index is not checked, so it must be 0 to 6.
const char *buttonTitle(int index) { return kTitles[index]; }

QPixmap imageNamed(const QString &name) {
    // Null results are cached too, so an unknown name is looked up and drawn for at most once.
    static QHash<QString, QPixmap> cache;
    if (auto it = cache.constFind(name); it != cache.constEnd()) return *it;
    QPixmap pm = wz::shell::imageNamed(name);
    if (pm.isNull()) {
        static const QString kNormal = QStringLiteral("oneline_"), kDown = QStringLiteral("oneline_down_"),
                             kSelect = QStringLiteral("oneline_select_");
        bool ok = false;
        // The down and select prefixes are tested before "oneline_" because they also begin with
        // it. The number is the text after the last '_', so "oneline_down_2" gives 2.
        if (name.startsWith(kDown) || name.startsWith(kSelect)) {
            const int n = name.mid(name.lastIndexOf(QLatin1Char('_')) + 1).toInt(&ok);
            if (ok) pm = navigationFace(n, true);
        } else if (name.startsWith(kNormal)) {
            // "oneline_3" gives 3. A non-numeric tail leaves the pixmap null.
            const int n = name.mid(kNormal.size()).toInt(&ok);
            if (ok) pm = navigationFace(n, false);
        } else if (name.startsWith(QLatin1String("app_Window_"))) {
            const bool sel = name.endsWith(QLatin1String("_sel"));
            // Any name with "close" gets the close face, otherwise one with "max" gets the
            // maximise face, and any other gets the minimise face.
            const char kind = name.contains(QLatin1String("close")) ? 'c' : name.contains(QLatin1String("max")) ? 'm' : 'n';
            pm = windowButtonFace(kind, sel);
        } else if (name == QLatin1String("splashLaunchImg")) {
            pm = splashPicture();
        }
    }
    cache.insert(name, pm);
    return pm;
}

}  // namespace wz::topbar

using namespace wz::topbar;

TopBar::TopBar(QWidget *parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, wz::shell::topBarColor());
    setPalette(pal);

    caption_ = new QLabel(QStringLiteral("IP CAMERA"), this);
    // 30 points bold, smaller where the font at hand is wider than the frame.
    QFont captionFont = wz::shell::systemFont(30, true);
    // Drops one pixel at a time until the text fits 4 points inside the 175-point frame. It stops
    // at 12 even if the text is still too wide.
    while (captionFont.pixelSize() > 12 &&
           QFontMetrics(captionFont).horizontalAdvance(caption_->text()) > captionFrame().width() - 4)
        captionFont.setPixelSize(captionFont.pixelSize() - 1);
    caption_->setFont(captionFont);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    for (int i = 0; i < kButtonCount; ++i) {
        auto *b = new QPushButton(this);
        const QString title = wz::shell::localizedString(buttonTitle(i));
        b->setAccessibleName(title);
        b->setToolTip(title);
        b->setCheckable(true);
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        QIcon icon;
        icon.addPixmap(imageNamed(normalImageName(i)), QIcon::Normal, QIcon::Off);
        icon.addPixmap(imageNamed(selectedImageName(i)), QIcon::Normal, QIcon::On);
        b->setIcon(icon);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        // Tag 1000 + i is the number the clickTheButton signal and button() use.
        b->setProperty("tag", 1000 + i);
        // The button has already toggled its own checked state when this fires.
        connect(b, &QPushButton::clicked, this, [this, i] { emit clickTheButton(1000 + i); });
        buttons_[i] = b;
    }
    // Matches selectedTag_'s starting value of 1000.
    buttons_[0]->setChecked(true);

    userName_ = new QLabel(wz::shell::localizedString("用户：") + wz::shell::localizedString("无"), this);
    userName_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    userName_->setFont(wz::shell::systemFont(18));
    userName_->setStyleSheet(QStringLiteral("color: rgb(170,170,170); background: transparent;"));

    time_ = new QLabel(QStringLiteral("time"), this);
    time_->setAlignment(Qt::AlignCenter);
    time_->setFont(wz::shell::systemFont(20));
    time_->setAutoFillBackground(true);
    time_->setStyleSheet(QStringLiteral("color: white; background: black;"));
    // Fills the clock at once, rather than leaving "time" shown until the first tick.
    repeatCountTime();
    setUpTheTimeCountTimer();
    layoutFrames();
}

// Stops the repeating timer so it holds no callback for this bar after it is gone.
TopBar::~TopBar() { removeTheTimeCountTimer(); }

QAbstractButton *TopBar::button(int tag) const {
    const int i = tag - 1000;
    // Any tag outside 1000 to 1006 gives null, so setButtonOff ignores it.
    return i >= 0 && i < kButtonCount ? buttons_[i] : nullptr;
}

void TopBar::setSelectedTag(int tag) {
    selectedTag_ = tag;
    // Any tag is stored. One outside 1000 to 1006 turns every button off.
    for (int i = 0; i < kButtonCount; ++i) buttons_[i]->setChecked(1000 + i == tag);
}

void TopBar::setButtonOff(int tag) {
    if (QAbstractButton *b = button(tag)) b->setChecked(false);
}

void TopBar::setUserNameText(const QString &text) { userName_->setText(text); }

void TopBar::setUpTheTimeCountTimer() {
    // A second call keeps the running timer instead of starting another.
    if (timeCountTimer_) return;
    // A tick that arrives after the bar is destroyed finds the pointer null and does nothing.
    QPointer<TopBar> weak(this);
    timeCountTimer_ = wz::RunLoopTimer::scheduled(std::chrono::milliseconds(1000), true, [weak](wz::RunLoopTimer &) {
        if (weak) weak->repeatCountTime();
    });
    timeCountTimer_->setFireDate(std::chrono::milliseconds(0));
}

void TopBar::repeatCountTime() {
    // kClockFormat yields, for example, "2024-01-05 09:03:07", always 19 characters.
    time_->setText(QDateTime::currentDateTime().toString(QString::fromLatin1(kClockFormat)));
}

void TopBar::removeTheTimeCountTimer() {
    // Invalidates before dropping the pointer, since other holders of the shared timer would keep
    // it alive.
    if (timeCountTimer_) timeCountTimer_->invalidate();
    timeCountTimer_.reset();
}

void TopBar::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    layoutFrames();
}

void TopBar::layoutFrames() {
    const double h = height();
    // Caption and buttons are converted against the actual height, so they follow the bar's bottom
    // edge.
    caption_->setGeometry(wz::geo::toPixels(wz::geo::toQt(captionFrame(), h)));
    for (int i = 0; i < kButtonCount; ++i) {
        const QRect r = wz::geo::toPixels(wz::geo::toQt(navigationButtonFrame(i), h));
        buttons_[i]->setGeometry(r);
        buttons_[i]->setIconSize(r.size());
        // An elliptical mask limits clicks and painting to the round face.
        buttons_[i]->setMask(QRegion(QRect(QPoint(0, 0), r.size()), QRegion::Ellipse));
    }
    // The name and clock hang from the top edge: measured in a full bar.
    userName_->setGeometry(wz::geo::toPixels(wz::geo::toQt(userNameFrame(width()), kHeight)));
    time_->setGeometry(wz::geo::toPixels(wz::geo::toQt(clockFrame(width()), kHeight)));
}

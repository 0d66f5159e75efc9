/*
 * Lays out and drives the bar's five buttons, their image views and the volume slider, and the
 * layout chooser's grid of buttons. A press goes through clickWithButton, which swaps the image,
 * flips the on state and reports the button's 1-based position. A slider move disables the buttons
 * and restarts a 1 s timer; only when that timer fires is the value reported and the buttons
 * enabled again. Frames are worked out in points from the height given at construction, with
 * origin bottom-left, and applied on every resize.
 */
#include "WZP2PForMac/liveview/LiveControlBarView.h"

#include "WZP2PForMac/liveview/LiveArt.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/JumpSlider.h"
#include "platform/foundation/RunLoopTimer.h"

#include <QPointer>

using wz::liveview::ImageLabel;

namespace {

// The slider runs in integer steps 0..1000 mapped to a float 0..1: setSliderValue(0.42) stores
// 420, and sliderValue() reads it back as 0.42.
constexpr int kSliderSteps = 1000;
// How long the slider must stay still before its value is reported.
constexpr std::chrono::milliseconds kRest{1000};

void place(QWidget *w, const QRectF &frame) { wz::geo::setFrame(w, frame); }

}  // namespace

// Flat, unfocusable and transparent, so what shows is the image view above it or, for the snapshot
// button, its icon.
LiveBarButton::LiveBarButton(int tag, QWidget *parent) : QPushButton(parent), tag_(tag) {
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
}

LiveControlBarView::LiveControlBarView(const QSizeF &frame, QWidget *parent) : QWidget(parent), h_(frame.height()) {
    resize(int(frame.width()), int(frame.height()));
    // Tags run kTalk..kChooser (101..105), so buttons_[i] and images_[i] are indexed by tag -
    // kTalk.
    for (int i = 0; i < 5; ++i) {
        const int tag = kTalk + i;
        auto *b = new LiveBarButton(tag, this);
        buttons_[i] = b;
        connect(b, &QPushButton::clicked, this, [this, b] { clickWithButton(b); });
        if (tag == kPhoto) {
            // The snapshot button shows its own image, and the alternate one while pressed.
            QIcon icon;
            icon.addPixmap(wz::liveart::imageNamed(QStringLiteral("takePhoto")), QIcon::Normal, QIcon::Off);
            icon.addPixmap(wz::liveart::imageNamed(QStringLiteral("takePhoto_moveOn")), QIcon::Active, QIcon::Off);
            b->setIcon(icon);
            // No image view is made for the snapshot button, so images_[3] stays null; every use
            // of images_ checks for null.
            continue;
        }
        // The image view lies above its button and lets clicks through to it.
        images_[i] = new ImageLabel(this);
        images_[i]->setImageNamed(imageOf(tag, false));
    }
    voiceSlider_ = new wz::shell::JumpSlider(Qt::Horizontal, this);
    voiceSlider_->setRange(0, kSliderSteps);
    voiceSlider_->setFocusPolicy(Qt::NoFocus);
    // Every value change, each step of a drag included, goes to moveSlider; a value set through
    // setSliderValue does not.
    connect(voiceSlider_, &QSlider::valueChanged, this, [this] { moveSlider(); });
}

// Invalidating the timer keeps it from calling back into a destroyed bar.
LiveControlBarView::~LiveControlBarView() { deleteJudgeTimer(); }

QString LiveControlBarView::imageOf(int tag, bool on) {
    switch (tag) {
    case kTalk: return on ? QStringLiteral("talkback_sel") : QStringLiteral("talkback_nor");
    case kListen: return on ? QStringLiteral("barV_Voice_open") : QStringLiteral("barV_Voice_close");
    case kRecord: return on ? QStringLiteral("record_sel") : QStringLiteral("record_nor");
    case kPhoto: return on ? QStringLiteral("takePhoto_moveOn") : QStringLiteral("takePhoto");
    case kChooser: return on ? QStringLiteral("showMode_sel") : QStringLiteral("showMode");
    // An unknown tag yields an empty name.
    default: return {};
    }
}

float LiveControlBarView::sliderValue() const { return float(voiceSlider_->value()) / kSliderSteps; }

void LiveControlBarView::setSliderValue(float v) {
    const QSignalBlocker quiet(voiceSlider_);  // a value set by the page is no movement
    // Out-of-range values are clamped: 1.3 gives 1300, bounded to 1000.
    voiceSlider_->setValue(qBound(0, qRound(v * kSliderSteps), kSliderSteps));
}

void LiveControlBarView::setButtonState(LiveBarButton *button, bool on) {
    button->setSelectedState(on);
    const int i = button->tag() - kTalk;
    // The snapshot button (index 3) has no image view, so only its state changes.
    if (i >= 0 && i < 5 && images_[i]) images_[i]->setImageNamed(imageOf(button->tag(), on));
}

void LiveControlBarView::clickWithButton(LiveBarButton *button) {
    const int tag = button->tag();
    const int i = tag - kTalk;
    // The image is switched to the state about to be set, before the flip below; the snapshot
    // button is left to its icon.
    if (tag != kPhoto && i >= 0 && i < 5 && images_[i]) images_[i]->setImageNamed(imageOf(tag, !button->selectedState()));
    button->setSelectedState(!button->selectedState());
    // Reports the 1-based position (talk 101 - 100 = 1 through chooser 5) with the new state.
    if (clickButtonBlock) clickButtonBlock(tag - kTagBase, button->selectedState());
}

void LiveControlBarView::setButtonsEnabled(bool on) {
    for (auto *b : buttons_) b->setEnabled(on);
}

void LiveControlBarView::moveSlider() {
    // The buttons stay disabled from the first move until the value is reported.
    setButtonsEnabled(false);
    // Deleting first matters: setJudgeTimer does nothing while a timer exists, so without it the 1
    // s wait would count from the first move rather than the last.
    deleteJudgeTimer();
    setJudgeTimer();
}

void LiveControlBarView::setJudgeTimer() {
    if (judgeTouchEnd_Timer_) return;
    QPointer<LiveControlBarView> weak(this);
    // The timer repeats, but its first firing runs leaveHandIfTouchEnd, which deletes it, so it
    // acts once; the QPointer drops a firing after the bar is gone.
    judgeTouchEnd_Timer_ = wz::RunLoopTimer::scheduled(kRest, true, [weak](wz::RunLoopTimer &) {
        if (weak) weak->leaveHandIfTouchEnd();
    });
}

void LiveControlBarView::deleteJudgeTimer() {
    if (judgeTouchEnd_Timer_) judgeTouchEnd_Timer_->invalidate();
    judgeTouchEnd_Timer_.reset();
}

void LiveControlBarView::leaveHandIfTouchEnd() {
    deleteJudgeTimer();
    // The timer is already cleared here, so judgeTimerRunning() is false when the value goes out.
    if (sendSliderValueBlock) sendSliderValueBlock(sliderValue());
    setButtonsEnabled(true);
}

QRectF LiveControlBarView::frameOf(int tag) const {
    // h_ is the height given at construction and sizes every control, while W and H are the bar's
    // current size.
    const double h = h_, W = width(), H = height();
    // With h = 25: buttons 35 by 20; talk at (15, 2.5), listen 17.5 square at (52.5, 3.75); the
    // other three keep 0.1 h from the top edge, which equals talk's 2.5 from the bottom only when
    // H == h.
    const double bw = 1.4 * h, bh = 0.8 * h, top = H - 0.1 * h - bh;
    switch (tag) {
    case kTalk: return QRectF(0.6 * h, 0.1 * h, bw, bh);
    case kListen: return QRectF(2.1 * h, 0.15 * h, 0.7 * h, 0.7 * h);
    // Record and snapshot sit 0.8 h either side of the centre: with h = 25 their left edges are
    // W/2 - 37.5 and W/2 + 2.5; the chooser's is W - 40.
    case kRecord: return QRectF(W / 2 - 0.8 * h - bw / 2, top, bw, bh);
    case kPhoto: return QRectF(W / 2 + 0.8 * h - bw / 2, top, bw, bh);
    case kChooser: return QRectF(W - 0.2 * h - bw, top, bw, bh);
    default: return {};
    }
}

// With h = 25: x 72.5, y 6.25, 75 wide and 12.5 high, right of the listen button, which ends at
// 70.
QRectF LiveControlBarView::sliderFrame() const { return QRectF(2.9 * h_, 0.25 * h_, 3 * h_, 0.5 * h_); }

void LiveControlBarView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    for (int i = 0; i < 5; ++i) {
        const QRectF f = frameOf(kTalk + i);
        place(buttons_[i], f);
        // The icon fills the button, which is what sizes the snapshot image.
        buttons_[i]->setIconSize(buttons_[i]->size());
        if (images_[i]) {
            place(images_[i], f);
            // Keeps each image view above its button after placement.
            images_[i]->raise();
        }
    }
    place(voiceSlider_, sliderFrame());
}

// ---------------------------------------------------------------- chooser

QRectF ChoseWindowNumModeView::buttonFrame(int tag, const QSizeF &panel) {
    const double W = panel.width(), H = panel.height();
    // The margin m and side s are fixed fractions of the panel width; with W = 200, m is about
    // 11.39 and s about 27.72.
    const double m = double(0.05693069472908974f) * W, s = double(0.13861386477947235f) * W;
    // Tag 5 lands in row 1, column 1: x = m + (m + s) ≈ 50.5 and y = H - 78.2; y counts up from
    // the bottom, so row 0 is the top row.
    const int r = tag / 4, c = tag % 4;
    return QRectF(m + c * (m + s), H - (m + r * (m + s)) - s, s, s);
}

ChoseWindowNumModeView::ChoseWindowNumModeView(const QSizeF &frame, int count, QWidget *parent) : QWidget(parent) {
    resize(int(frame.width()), int(frame.height()));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(33, 50, 62));
    setPalette(pal);
    // An inert cover under the buttons: a press between them goes nowhere.
    auto *cover = new QPushButton(this);
    cover->setFlat(true);
    cover->setFocusPolicy(Qt::NoFocus);
    cover->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    cover->setGeometry(0, 0, int(frame.width()), int(frame.height()));
    // count is bounded to 0..8, so at most two rows of four; a count of 0 or less makes no
    // buttons.
    for (int tag = 0; tag < qBound(0, count, 8); ++tag) {
        // buttonFrame gives bottom-left points; these are turned into a Qt pixel rect by the panel
        // height.
        const QRect r = wz::geo::toPixels(wz::geo::toQt(buttonFrame(tag, frame), frame.height()));
        auto *b = new LiveBarButton(tag, this);
        b->setGeometry(r);
        connect(b, &QPushButton::clicked, this, [this, b] { clickChoseWindowNumMode(b); });
        // Made after its button, so the image lies above it; it is not kept.
        auto *img = new ImageLabel(this);
        img->setImageNamed(QStringLiteral("choseWinModeIMG_%1").arg(tag + 1));
        img->setGeometry(r);
        buttons_.append(b);
    }
}

void ChoseWindowNumModeView::clickChoseWindowNumMode(LiveBarButton *button) {
    // The button never stays on; a press only reports its tag, the layout.
    button->setSelectedState(false);
    if (choseWinNumModeBlock) choseWinNumModeBlock(button->tag());
}

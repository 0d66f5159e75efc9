/*
 * Builds the playback control strip and turns its clicks, speed choices and slider drags into
 * calls on the page's three blocks. The constructor makes each button with an icon label laid over
 * it, the speed combo box, two sliders and the time label. layoutControls then places them all
 * from barLayout, and does so again on every resize. A click reports the button's flag, redraws
 * the play or sound icon and flips the flag. A slider move restarts a 100 ms timer, and only when
 * that timer fires is the value sent and the moving flags cleared.
 */
#include "WZP2PForMac/localplayback/LocalPlayBackControlBarView.h"

#include "WZP2PForMac/localplayback/LocalPlayArt.h"
#include "WZP2PForMac/localplayback/LocalPlayLayout.h"
#include "WZP2PForMac/localplayback/LocalPlayTexts.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "platform/foundation/RunLoopTimer.h"

#include <QComboBox>
#include <QLabel>

namespace {

// Adapts the run-loop timer to LocalBarTimer; the action is copied into the run-loop callback,
// which ignores its timer argument.
class RunLoopBarTimer : public LocalBarTimer {
public:
    RunLoopBarTimer(std::chrono::milliseconds interval, std::function<void()> action)
        : timer_(wz::RunLoopTimer::scheduled(interval, true, [action](wz::RunLoopTimer &) { action(); })) {
        // Sets the first firing one interval from now, as the factory promises; with this factory
        // the bar invalidates the timer on that first firing, so it acts once.
        timer_->setFireDate(interval);
    }
    bool isValid() const override { return timer_->isValid(); }
    void invalidate() override { timer_->invalidate(); }

private:
    std::shared_ptr<wz::RunLoopTimer> timer_;
};

// The name goes with the picture, so that what an icon shows can be read back.
void showImage(QLabel *view, const QString &name) {
    view->setPixmap(wz::localplay::imageNamed(name));
    // The name is kept as the "imageName" property, so which name a label shows can be read back
    // even when imageNamed gave a null pixmap.
    view->setProperty("imageName", name);
}

}  // namespace

LocalPlayBackControlBarView::LocalPlayBackControlBarView(const QRectF &frame, QWidget *parent) : QWidget(parent) {
    wz::geo::setFrame(this, frame);
    // The default factory builds run-loop timers; setTimerFactory can swap it before any slider
    // moves.
    timerFactory_ = [](std::chrono::milliseconds interval, std::function<void()> action) {
        return std::make_shared<RunLoopBarTimer>(interval, std::move(action));
    };

    // Tags run from kPlayTag (100), so clickButtonBlock sees 0 for play, 1 for stop, 2 for next
    // frame, 3 for snapshot, 4 for scale, 5 for full screen and 6 for sound.
    pauseOrPlayBtn_ = addButton(kPlayTag, QStringLiteral("playPlay"), &pauseOrPlayImgV_);
    stopBtn_ = addButton(kStopTag, QStringLiteral("stopPlay"), &stopImgV_);
    nextFrameBtn_ = addButton(kNextFrameTag, QStringLiteral("nextFrame"), &nextFrameImgV_);
    // The snapshot button shows its own images: the second while it is on.
    photoBtn_ = addButton(kSnapshotTag, QString(), nullptr);
    QIcon photo;
    photo.addPixmap(wz::localplay::imageNamed(QStringLiteral("takePhoto")), QIcon::Normal, QIcon::Off);
    photo.addPixmap(wz::localplay::imageNamed(QStringLiteral("takePhoto_moveOn")), QIcon::Normal, QIcon::On);
    photoBtn_->setIcon(photo);
    // Checkable so the On pixmap can show; clickWithButton unchecks it after each click, so it
    // returns to the Off image.
    photoBtn_->setCheckable(true);
    zoomScaleBtn_ = addButton(kScaleTag, QStringLiteral("scale_nor"), &zoomScaleImgV_);
    fullScreenBtn_ = addButton(kFullScreenTag, QStringLiteral("fullScreeen"), &fullScreenImgV_);

    // The item index goes straight to selectMenuItemBlock: 0 for the localized first item, then 1,
    // 2 and 3 for X 2, X 4 and X 8.
    speedTypeArr_ = {wz::shell::localizedString("常速"), QStringLiteral("X 2"), QStringLiteral("X 4"),
                     QStringLiteral("X 8")};
    speedPopBtn_ = new QComboBox(this);
    speedPopBtn_->addItems(speedTypeArr_);
    speedPopBtn_->setCurrentIndex(0);
    speedPopBtn_->setFocusPolicy(Qt::NoFocus);
    // QComboBox emits activated only on a user's choice, so setCurrentIndex calls from the page
    // never reach selectMenuItemBlock.
    connect(speedPopBtn_, &QComboBox::activated, this, [this](int) { handlePopBtn(); });

    // The sound button starts with its flag set and the closed-voice icon, because the first image
    // is replaced at once; a first click therefore sends (6, true) and then shows barV_Voice_open.
    closeAudioNumBtn_ = addButton(kSoundTag, QStringLiteral("barV_Voice_open"), &ccloseAudioNumImgV_);
    closeAudioNumBtn_->setAccessibilitySelected(true);
    showImage(ccloseAudioNumImgV_, QStringLiteral("barV_Voice_close"));

    voiceSlider_ = new LocalBarSlider(kVoiceTag, this);
    progressSlider_ = new LocalBarSlider(kProgressTag, this);
    // Both sliders share one handler; the lambda passes the slider that moved, so moveSlider can
    // set the matching flag.
    for (LocalBarSlider *s : {voiceSlider_, progressSlider_})
        connect(s, &LocalBarSlider::moved, this, [this, s] { moveSlider(s); });

    playTimeLabel_ = new QLabel(wz::localplay::idleTimeText(), this);
    playTimeLabel_->setAlignment(Qt::AlignCenter);
    // Plain text, so a time string is never read as rich text.
    playTimeLabel_->setTextFormat(Qt::PlainText);
    playTimeLabel_->setStyleSheet(QStringLiteral("color: rgb(170,170,170); background: transparent;"));
    playTimeLabel_->setFont(wz::shell::systemFont(11));
    // Places everything once for the starting frame; resizeEvent repeats this.
    layoutControls();
}

// Stops a pending timer whose action captures this, so it cannot fire after the bar is gone.
LocalPlayBackControlBarView::~LocalPlayBackControlBarView() { deleteJudgeTimer(); }

// Creates a tagged button wired to clickWithButton. When imageView is given, it also creates a
// mouse-transparent icon label and stores it through that pointer; nullptr skips the label, as the
// snapshot button does.
LocalFlagButton *LocalPlayBackControlBarView::addButton(int tag, const QString &image, QLabel **imageView) {
    auto *b = new LocalFlagButton(tag, this);
    connect(b, &QPushButton::clicked, this, [this, b] { clickWithButton(b); });
    if (imageView) {
        // The icon lies over the button; clicks go through to the button.
        *imageView = new QLabel(this);
        (*imageView)->setScaledContents(true);
        (*imageView)->setAttribute(Qt::WA_TransparentForMouseEvents);
        showImage(*imageView, image);
    }
    return b;
}

void LocalPlayBackControlBarView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    layoutControls();
}

void LocalPlayBackControlBarView::layoutControls() {
    const wz::localplay::BarLayout l = wz::localplay::barLayout(QSizeF(size()));
    // A button and the icon over it share a frame; a control without size is hidden.
    const auto place = [](QWidget *w, QLabel *icon, const QRectF &frame) {
        for (QWidget *v : {w, static_cast<QWidget *>(icon)}) {
            if (!v) continue;
            wz::geo::setFrame(v, frame);
            v->setVisible(frame.width() > 0 && frame.height() > 0);
        }
    };
    place(pauseOrPlayBtn_, pauseOrPlayImgV_, l.play);
    place(stopBtn_, stopImgV_, l.stop);
    place(nextFrameBtn_, nextFrameImgV_, l.nextFrame);
    place(photoBtn_, nullptr, l.snapshot);
    // Set after placing, so the icon fills the button at its new size.
    photoBtn_->setIconSize(photoBtn_->size());
    place(zoomScaleBtn_, zoomScaleImgV_, l.scale);
    place(fullScreenBtn_, fullScreenImgV_, l.fullScreen);
    place(speedPopBtn_, nullptr, l.speed);
    place(closeAudioNumBtn_, ccloseAudioNumImgV_, l.sound);
    place(voiceSlider_, nullptr, l.volume);
    place(playTimeLabel_, nullptr, l.time);
    place(progressSlider_, nullptr, l.progress);
    for (QLabel *v : {pauseOrPlayImgV_, stopImgV_, fullScreenImgV_, ccloseAudioNumImgV_}) v->raise();
}

// Writes the flag directly, without clickWithButton, so no block is called.
void LocalPlayBackControlBarView::setPlayButton(bool selected, const QString &image) {
    pauseOrPlayBtn_->setAccessibilitySelected(selected);
    setPlayImage(image);
}

void LocalPlayBackControlBarView::setSoundButton(bool selected, const QString &image) {
    closeAudioNumBtn_->setAccessibilitySelected(selected);
    setSoundImage(image);
}

void LocalPlayBackControlBarView::setPlayImage(const QString &image) {
    showImage(pauseOrPlayImgV_, image);
}

void LocalPlayBackControlBarView::setSoundImage(const QString &image) {
    showImage(ccloseAudioNumImgV_, image);
}

void LocalPlayBackControlBarView::setTimeText(const QString &text) { playTimeLabel_->setText(text); }

QString LocalPlayBackControlBarView::timeText() const { return playTimeLabel_->text(); }

void LocalPlayBackControlBarView::clickWithButton(LocalFlagButton *b) {
    const int tag = b->tag();
    // The block sees the flag from before the click; for example, the stop button (tag 101) with
    // its flag false reports (1, false).
    if (clickButtonBlock) clickButtonBlock(tag - 100, b->isAccessibilitySelected());
    // The icon follows the flag as it is now: the page may have changed it.
    const bool flag = b->isAccessibilitySelected();
    switch (tag) {
    // Flag true shows playPlay and false shows pausePlay; for example, a flag still false after
    // the block gives pausePlay, and the flag then becomes true.
    case kPlayTag: setPlayImage(flag ? QStringLiteral("playPlay") : QStringLiteral("pausePlay")); break;
    case kSnapshotTag: b->setChecked(false); break;
    case kSoundTag: setSoundImage(flag ? QStringLiteral("barV_Voice_open") : QStringLiteral("barV_Voice_close")); break;
    default: break;
    }
    // Flips whatever flag the page left, so the next click reports the opposite value.
    b->setAccessibilitySelected(!flag);
}

void LocalPlayBackControlBarView::handlePopBtn() {
    const int i = speedPopBtn_->currentIndex();
    speedPopBtn_->setCurrentIndex(i);
    if (selectMenuItemBlock) selectMenuItemBlock(i);
}

void LocalPlayBackControlBarView::moveSlider(LocalBarSlider *slider) {
    moveSlider_ = slider;
    if (slider == voiceSlider_) isVoiceSliderMoving_ = true;
    if (slider == progressSlider_) isProgressSliderMoving_ = true;
    // Each move discards the old timer before starting a new one, so the value goes out 100 ms
    // after the last move. For example, moves at 0, 60 and 120 ms send once, at about 220 ms.
    deleteJudgeTimer();
    setJudgeTimer();
}

void LocalPlayBackControlBarView::deleteJudgeTimer() {
    if (judgeTouchEnd_Timer_ && judgeTouchEnd_Timer_->isValid()) judgeTouchEnd_Timer_->invalidate();
    judgeTouchEnd_Timer_.reset();
}

void LocalPlayBackControlBarView::setJudgeTimer() {
    // Keeps an existing timer rather than replacing it; moveSlider deletes the old one first, so
    // its restart still happens.
    if (judgeTouchEnd_Timer_) return;
    judgeTouchEnd_Timer_ = timerFactory_(kDragEndInterval, [this] { leaveHandIfTouchEnd(); });
}

void LocalPlayBackControlBarView::leaveHandIfTouchEnd() {
    // The timer is dropped first, so its repeat cannot send a second time.
    deleteJudgeTimer();
    // Slider tags give index 0 for volume (10000) and 1 for progress (10001); moveSlider_ holds
    // the last slider moved, so only that slider's value is sent.
    if (sendSliderValueBlock && moveSlider_)
        sendSliderValueBlock(moveSlider_->tag() - 10000, float(moveSlider_->doubleValue()));
    // Both moving flags clear even when no block is set.
    isVoiceSliderMoving_ = false;
    isProgressSliderMoving_ = false;
}

/*
 * Builds the playback control strip: six PictureButtons with tags 100 to 105, optional QLabel
 * picture overlays on top of them, two RealSliders and a time label. layoutFor places all of them
 * from the bar's height, and layoutViews applies the result on construction and on every resize. A
 * click is passed to clickButtonBlock with the button's index and its selected state before the
 * press, and the bar then swaps the overlay picture from kPictures and flips that state. Moving a
 * slider sets a moving flag and restarts a one-second timer; only when the slider has rested that
 * long is it reported through sendSliderValueBlock, and the flags are cleared.
 */
#include "WZP2PForMac/onlineplayback/OnlinePlayBackControlBarView.h"

#include "WZP2PForMac/onlineplayback/OnlineImages.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "platform/foundation/RunLoopTimer.h"

#include <QIcon>
#include <QPointer>

using wz::online::PictureButton;
using wz::online::RealSlider;
using wz::online::setPicture;

namespace {

// This must match the six-element arrays in the header and the tags 100 to 105.
constexpr int kButtonCount = 6;

// Pictures of the image views, and for each the picture after a press on a
// button that was on and on one that was off (empty: it stays).
struct Pictures {
    const char *initial;
    const char *afterOn;
    const char *afterOff;
};
// Indexed by tag - kPauseOrPlay. For example, the sound button (index 5) starts selected, so its
// first press picks afterOn, "barV_Voice_open".
constexpr Pictures kPictures[kButtonCount] = {
    {"playPlay", "playPlay", "pausePlay"},
    {"stopPlay", nullptr, nullptr},
    {nullptr, nullptr, nullptr},  // the snapshot button draws its own picture
    {"scale_nor", "scale_sel", "scale_nor"},
    {"fullScreeen", nullptr, nullptr},
    {"barV_Voice_close", "barV_Voice_open", "barV_Voice_close"},
};

}  // namespace

std::chrono::milliseconds OnlinePlayBackControlBarView::restInterval() { return std::chrono::milliseconds(1000); }

OnlinePlayBackControlBarView::Layout OnlinePlayBackControlBarView::layoutFor(const QSizeF &size)
{
    // Every frame scales with the bar height H. For H = 40: buttons are 56 x 32, the first at x =
    // 16 and the second at x = 80 (72 + 8); the volume slider spans x = 428 to 548; and the time
    // label is about 183 x 23, placed 8 points from the right edge.
    const double H = size.height(), W = size.width();
    Layout l;
    const QSizeF button(1.4 * H, 0.8 * H);
    l.buttons[0] = QRectF(QPointF(0.4 * H, 0.1 * H), button);
    l.buttons[1] = QRectF(QPointF(l.buttons[0].right() + 0.2 * H, 0.1 * H), button);
    l.buttons[2] = QRectF(QPointF(l.buttons[1].right() + 2.2 * H, 0.1 * H), button);
    // Scale and full screen have no size: they are not offered.
    l.buttons[3] = QRectF(l.buttons[2].right() + 0.2 * H, 0.1 * H, 0, 0);
    l.buttons[4] = QRectF(l.buttons[3].right() + 0.2 * H, 0.1 * H, 0, 0);
    l.buttons[5] = QRectF(l.buttons[4].right() + 2.6 * H, 0.15 * H, 0.7 * H, 0.7 * H);
    l.voiceSlider = QRectF(l.buttons[5].right(), 0.25 * H, 3 * H, 0.5 * H);
    const QSizeF label(55.0 / 12 * H, 7.0 / 12 * H);
    l.playTimeLabel = QRectF(QPointF(W - 0.2 * H - label.width(), (H - label.height()) / 2), label);
    const double left = l.voiceSlider.right() + 5.0 / 3 * H;
    // The progress slider takes whatever lies between the volume slider and the label. For H = 40
    // and W = 1000 that is 808.7 - 8 - 614.7 = 186 points wide; at W = 800 the difference is
    // negative and the max makes it 0.
    l.progressSlider = QRectF(left, 0.25 * H, std::max(0.0, l.playTimeLabel.left() - 0.2 * H - left), 0.5 * H);
    return l;
}

OnlinePlayBackControlBarView::OnlinePlayBackControlBarView(const QRectF &frame, QWidget *parent) : QWidget(parent)
{
    wz::geo::setFrame(this, frame);
    for (int i = 0; i < kButtonCount; ++i) {
        // The tag is kPauseOrPlay + i, so array index and tag always map onto each other.
        auto *b = new PictureButton(kPauseOrPlay + i, this);
        buttons_[size_t(i)] = b;
        connect(b, &QPushButton::clicked, this, [this, b] { clickWithButton(b); });
        if (kPictures[i].initial) {
            auto *v = new QLabel(this);
            // The overlay lets clicks through to the button underneath.
            v->setAttribute(Qt::WA_TransparentForMouseEvents);
            setPicture(v, QString::fromLatin1(kPictures[i].initial));
            imageViews_[size_t(i)] = v;
        }
    }
    // The snapshot button shows its own picture, the alternate one while it is on.
    PictureButton *snapshot = button(kSnapshot);
    // The snapshot button is checkable so its icon shows the On pixmap while pressed;
    // clickWithButton unchecks it after each press.
    snapshot->setCheckable(true);
    QIcon face;
    face.addPixmap(wz::online::imageNamed(QStringLiteral("takePhoto")), QIcon::Normal, QIcon::Off);
    face.addPixmap(wz::online::imageNamed(QStringLiteral("takePhoto_moveOn")), QIcon::Normal, QIcon::On);
    snapshot->setIcon(face);
    // The sound starts on, showing the closed speaker.
    closeAudioNumBtn()->setAccessibilitySelected(true);

    voiceSlider_ = new RealSlider(kVoiceSlider, this);
    progressSlider_ = new RealSlider(kProgressSlider, this);
    // Both sliders feed the same handler; lastMoved_ tells them apart.
    for (RealSlider *s : {voiceSlider_, progressSlider_})
        connect(s, &RealSlider::userMoved, this, &OnlinePlayBackControlBarView::moveSlider);

    playTimeLabel_ = new QLabel(QStringLiteral("00:00:00/00:00:00"), this);
    playTimeLabel_->setAlignment(Qt::AlignCenter);
    playTimeLabel_->setTextFormat(Qt::PlainText);
    playTimeLabel_->setStyleSheet(QStringLiteral("color: rgb(170,170,170); background: transparent;"));
    playTimeLabel_->setFont(wz::shell::systemFont(11));
    // The constructor lays the children out once, so they are placed before any resize event
    // arrives.
    layoutViews();
}

// The timer is invalidated so it does not keep firing for a bar that is gone.
OnlinePlayBackControlBarView::~OnlinePlayBackControlBarView() { deleteJudgeTimer(); }

PictureButton *OnlinePlayBackControlBarView::button(int tag) const
{
    // Any tag outside 100 to 105, such as a slider tag, gives null.
    const int i = tag - kPauseOrPlay;
    return i >= 0 && i < kButtonCount ? buttons_[size_t(i)] : nullptr;
}

QLabel *OnlinePlayBackControlBarView::imageView(int tag) const
{
    // Null also for buttons that have no overlay: the snapshot button, and any entry whose initial
    // picture is null.
    const int i = tag - kPauseOrPlay;
    return i >= 0 && i < kButtonCount ? imageViews_[size_t(i)] : nullptr;
}

void OnlinePlayBackControlBarView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    layoutViews();
}

void OnlinePlayBackControlBarView::layoutViews()
{
    const Layout l = layoutFor(size());
    for (int i = 0; i < kButtonCount; ++i) {
        wz::geo::setFrame(buttons_[size_t(i)], l.buttons[size_t(i)]);
        // The icon fills the whole button, so a 56 x 32 button draws a 56 x 32 icon.
        buttons_[size_t(i)]->setIconSize(buttons_[size_t(i)]->size());
        if (QLabel *v = imageViews_[size_t(i)]) {
            wz::geo::setFrame(v, l.buttons[size_t(i)]);
            // Raising keeps each overlay above its button after the move.
            v->raise();
        }
    }
    wz::geo::setFrame(voiceSlider_, l.voiceSlider);
    wz::geo::setFrame(progressSlider_, l.progressSlider);
    wz::geo::setFrame(playTimeLabel_, l.playTimeLabel);
}

void OnlinePlayBackControlBarView::clickWithButton(PictureButton *sender)
{
    // While the progress slider is held every button waits.
    if (!sender || isProgressSliderMoving)
        return;
    const int tag = sender->tag();
    // canNotClickPauseOrPlayBtn blocks only the play/pause button.
    if (tag == kPauseOrPlay && canNotClickPauseOrPlayBtn)
        return;
    // The block may go with the bar (a page rebuilds its views): keep watch.
    QPointer<OnlinePlayBackControlBarView> self(this);
    // The state is read before the block runs, because the block may change it.
    const bool wasSelected = sender->isAccessibilitySelected();
    if (clickButtonBlock)
        clickButtonBlock(tag - kPauseOrPlay, wasSelected);
    // The block can delete the bar; nothing below may touch it then.
    if (!self)
        return;
    const Pictures &p = kPictures[tag - kPauseOrPlay];
    // The picture changes only where afterOn is set. Stop and full screen keep their picture, and
    // the snapshot button has no overlay.
    if (QLabel *v = imageView(tag); v && p.afterOn)
        setPicture(v, QString::fromLatin1(wasSelected ? p.afterOn : p.afterOff));
    if (tag == kSnapshot)
        sender->setChecked(false);
    // The flip reads the state again after the block, so if the block set the state itself, that
    // value is the one inverted.
    sender->setAccessibilitySelected(!sender->isAccessibilitySelected());
}

void OnlinePlayBackControlBarView::moveSlider(RealSlider *sender)
{
    // Only the slider moved last is reported when the rest period ends.
    lastMoved_ = sender;
    if (sender == voiceSlider_)
        isVoiceSliderMoving = true;
    else if (sender == progressSlider_)
        isProgressSliderMoving = true;
    // Deleting and setting restarts the wait on every move. Moves at 0, 0.4 and 0.9 s give one
    // report at about 1.9 s.
    deleteJudgeTimer();
    setJudgeTimer();
}

void OnlinePlayBackControlBarView::setJudgeTimer()
{
    if (judgeTimer_)
        return;
    QPointer<OnlinePlayBackControlBarView> self(this);
    // The QPointer keeps a timer that outlives the bar from calling into it.
    judgeTimer_ = wz::RunLoopTimer::scheduled(restInterval(), true, [self](wz::RunLoopTimer &) {
        if (self)
            self->leaveHandIfTouchEnd();
    });
    judgeTimer_->setFireDate(restInterval());
}

void OnlinePlayBackControlBarView::deleteJudgeTimer()
{
    // Only a timer that is still valid is invalidated; the pointer is dropped either way.
    if (judgeTimer_ && judgeTimer_->isValid())
        judgeTimer_->invalidate();
    judgeTimer_.reset();
}

void OnlinePlayBackControlBarView::leaveHandIfTouchEnd()
{
    // The repeating timer is removed at its first firing, so each rest is reported once.
    deleteJudgeTimer();
    QPointer<OnlinePlayBackControlBarView> self(this);
    // The index is tag - kVoiceSlider: 0 for volume, 1 for progress.
    if (sendSliderValueBlock && lastMoved_)
        sendSliderValueBlock(lastMoved_->tag() - kVoiceSlider, float(lastMoved_->value()));
    // The block may have deleted the bar.
    if (!self)
        return;
    // Both flags clear, even the one for the slider that was not moved.
    isVoiceSliderMoving = false;
    isProgressSliderMoving = false;
}

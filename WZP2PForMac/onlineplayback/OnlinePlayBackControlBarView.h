#pragma once
// The strip under the remote playback picture: play/pause, stop, snapshot,
// sound, volume, progress and the time text. It decides nothing: a button
// press goes to clickButtonBlock with (tag - 100, the state before the
// press), then the bar turns the picture and inverts the state; a slider is
// reported once it has rested for a second.
#include "WZP2PForMac/onlineplayback/PictureButton.h"

#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace wz {
class RunLoopTimer;
}

class OnlinePlayBackControlBarView : public QWidget {
    Q_OBJECT
public:
    enum Tag : int {
        kPauseOrPlay = 100,
        kStop = 101,
        kSnapshot = 102,
        kScale = 103,
        kFullScreen = 104,
        kSound = 105,
        kVoiceSlider = 10000,
        kProgressSlider = 10001,
    };

    // Frames in the bar, bottom-left points, for a bar of `size`.
    struct Layout {
        std::array<QRectF, 6> buttons;  // tags 100 to 105
        QRectF voiceSlider, progressSlider, playTimeLabel;
    };
    static Layout layoutFor(const QSizeF &size);

    // `frame` in the parent's bottom-left points.
    explicit OnlinePlayBackControlBarView(const QRectF &frame, QWidget *parent = nullptr);
    ~OnlinePlayBackControlBarView() override;

    wz::online::PictureButton *button(int tag) const;
    wz::online::PictureButton *pauseOrPlayBtn() const { return button(kPauseOrPlay); }
    wz::online::PictureButton *closeAudioNumBtn() const { return button(kSound); }
    // The image view over a button (none for the snapshot button).
    QLabel *imageView(int tag) const;
    QLabel *pauseOrPlayImgV() const { return imageView(kPauseOrPlay); }
    QLabel *ccloseAudioNumImgV() const { return imageView(kSound); }
    wz::online::RealSlider *progressSlider() const { return progressSlider_; }
    wz::online::RealSlider *voiceSlider() const { return voiceSlider_; }
    QLabel *playTimeLabel() const { return playTimeLabel_; }

    std::function<void(int64_t index, bool wasSelected)> clickButtonBlock;
    std::function<void(int64_t index, float value)> sendSliderValueBlock;
    bool isProgressSliderMoving = false;
    bool isVoiceSliderMoving = false;
    bool canNotClickPauseOrPlayBtn = false;
    const std::shared_ptr<wz::RunLoopTimer> &judgeTouchEnd_Timer() const { return judgeTimer_; }

    void clickWithButton(wz::online::PictureButton *sender);
    void moveSlider(wz::online::RealSlider *sender);
    void setJudgeTimer();
    void deleteJudgeTimer();
    void leaveHandIfTouchEnd();

    // How long a slider must rest before it is reported (1 s).
    static std::chrono::milliseconds restInterval();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void layoutViews();

    std::array<wz::online::PictureButton *, 6> buttons_{};
    std::array<QLabel *, 6> imageViews_{};
    wz::online::RealSlider *voiceSlider_ = nullptr;
    wz::online::RealSlider *progressSlider_ = nullptr;
    wz::online::RealSlider *lastMoved_ = nullptr;
    QLabel *playTimeLabel_ = nullptr;
    std::shared_ptr<wz::RunLoopTimer> judgeTimer_;
};

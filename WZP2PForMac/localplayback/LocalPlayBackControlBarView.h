#pragma once
// The strip of controls under the local player grid: play/pause, stop,
// snapshot, full screen, the speed pop-up, sound on/off, volume, progress and
// the time text. It plays nothing itself: it keeps each button's flag and
// icon and hands every action to the page through three blocks. A slider's
// value goes out once the slider has rested 0.1 s, never during a drag.
#include "WZP2PForMac/localplayback/LocalBarControls.h"

#include <QStringList>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;

// The bar's drag-end timer: repeating on the main loop until invalidated.
class LocalBarTimer {
public:
    virtual ~LocalBarTimer() = default;
    virtual bool isValid() const = 0;
    virtual void invalidate() = 0;
};
// Makes a running timer that first fires `interval` from now.
using LocalBarTimerFactory =
    std::function<std::shared_ptr<LocalBarTimer>(std::chrono::milliseconds interval, std::function<void()> action)>;

class LocalPlayBackControlBarView : public QWidget {
    Q_OBJECT
public:
    enum ButtonTag { kPlayTag = 100, kStopTag, kNextFrameTag, kSnapshotTag, kScaleTag, kFullScreenTag, kSoundTag };
    enum SliderTag { kVoiceTag = 10000, kProgressTag };
    static constexpr std::chrono::milliseconds kDragEndInterval{100};

    // `frame` in the parent's bottom-left points; the controls follow its height.
    explicit LocalPlayBackControlBarView(const QRectF &frame, QWidget *parent = nullptr);
    ~LocalPlayBackControlBarView() override;

    LocalFlagButton *pauseOrPlayBtn() const { return pauseOrPlayBtn_; }
    QLabel *pauseOrPlayImgV() const { return pauseOrPlayImgV_; }
    LocalFlagButton *stopBtn() const { return stopBtn_; }
    LocalFlagButton *nextFrameBtn() const { return nextFrameBtn_; }
    LocalFlagButton *photoBtn() const { return photoBtn_; }
    LocalFlagButton *zoomScaleBtn() const { return zoomScaleBtn_; }
    LocalFlagButton *fullScreenBtn() const { return fullScreenBtn_; }
    LocalFlagButton *closeAudioNumBtn() const { return closeAudioNumBtn_; }
    QLabel *ccloseAudioNumImgV() const { return ccloseAudioNumImgV_; }
    QComboBox *speedPopBtn() const { return speedPopBtn_; }
    const QStringList &speedTypeArr() const { return speedTypeArr_; }
    LocalBarSlider *voiceSlider() const { return voiceSlider_; }
    LocalBarSlider *progressSlider() const { return progressSlider_; }
    QLabel *playTimeLabel() const { return playTimeLabel_; }
    bool isVoiceSliderMoving() const { return isVoiceSliderMoving_; }
    bool isProgressSliderMoving() const { return isProgressSliderMoving_; }
    void setIsVoiceSliderMoving(bool v) { isVoiceSliderMoving_ = v; }
    void setIsProgressSliderMoving(bool v) { isProgressSliderMoving_ = v; }
    bool hasJudgeTimer() const { return judgeTouchEnd_Timer_ != nullptr; }

    // (tag - 100, the button's flag before the click).
    std::function<void(int64_t index, bool flag)> clickButtonBlock;
    // The chosen speed item.
    std::function<void(int64_t item)> selectMenuItemBlock;
    // (tag - 10000, value) once a slider has rested.
    std::function<void(int64_t index, float value)> sendSliderValueBlock;

    // The page's writes: a button's flag with the icon its image view shows.
    void setPlayButton(bool selected, const QString &image);
    void setSoundButton(bool selected, const QString &image);
    void setPlayImage(const QString &image);
    void setSoundImage(const QString &image);
    void setTimeText(const QString &text);
    QString timeText() const;

    // The actions, as the controls call them.
    void clickWithButton(LocalFlagButton *button);
    void handlePopBtn();
    void moveSlider(LocalBarSlider *slider);
    void setJudgeTimer();
    void deleteJudgeTimer();
    void leaveHandIfTouchEnd();

    // Replaces how the drag-end timer is made (tests drive time themselves).
    void setTimerFactory(LocalBarTimerFactory factory) { timerFactory_ = std::move(factory); }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    LocalFlagButton *addButton(int tag, const QString &image, QLabel **imageView);
    void layoutControls();

    LocalFlagButton *pauseOrPlayBtn_ = nullptr, *stopBtn_ = nullptr, *nextFrameBtn_ = nullptr, *photoBtn_ = nullptr,
                    *zoomScaleBtn_ = nullptr, *fullScreenBtn_ = nullptr, *closeAudioNumBtn_ = nullptr;
    QLabel *pauseOrPlayImgV_ = nullptr, *stopImgV_ = nullptr, *nextFrameImgV_ = nullptr, *zoomScaleImgV_ = nullptr,
           *fullScreenImgV_ = nullptr, *ccloseAudioNumImgV_ = nullptr;
    QComboBox *speedPopBtn_ = nullptr;
    QStringList speedTypeArr_;
    LocalBarSlider *voiceSlider_ = nullptr, *progressSlider_ = nullptr;
    LocalBarSlider *moveSlider_ = nullptr;
    QLabel *playTimeLabel_ = nullptr;
    bool isVoiceSliderMoving_ = false, isProgressSliderMoving_ = false;
    std::shared_ptr<LocalBarTimer> judgeTouchEnd_Timer_;
    LocalBarTimerFactory timerFactory_;
};

#pragma once
// The control bar under the live grid (talk, listen, volume, record,
// snapshot, layout chooser) and the layout chooser panel. Neither decides
// anything: a press flips the button's on state and image and is reported;
// the volume is reported once the slider has rested for 1 s. Main thread.
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <memory>

class QSlider;

namespace wz {
class RunLoopTimer;
}
namespace wz::liveview {
class ImageLabel;
}

// A bar button: its on state (the "selected" flag) and, for the bar's own
// buttons, the image view above it that shows its image.
class LiveBarButton : public QPushButton {
    Q_OBJECT
public:
    explicit LiveBarButton(int tag, QWidget *parent);
    int tag() const { return tag_; }
    bool selectedState() const { return selected_; }
    void setSelectedState(bool on) { selected_ = on; }

private:
    const int tag_;
    bool selected_ = false;
};

class LiveControlBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTagBase = 100;
    enum Tag { kTalk = 101, kListen = 102, kRecord = 103, kPhoto = 104, kChooser = 105 };

    // The controls take their sizes from the frame's height (25 on the page).
    LiveControlBarView(const QSizeF &frame, QWidget *parent = nullptr);
    ~LiveControlBarView() override;

    std::function<void(int index, bool selected)> clickButtonBlock;
    std::function<void(float value)> sendSliderValueBlock;

    QSlider *voiceSlider() const { return voiceSlider_; }
    float sliderValue() const;
    void setSliderValue(float v);
    LiveBarButton *micPhoneBtn() const { return buttons_[0]; }
    LiveBarButton *voiceBtn() const { return buttons_[1]; }
    LiveBarButton *recordBtn() const { return buttons_[2]; }
    LiveBarButton *photoBtn() const { return buttons_[3]; }
    LiveBarButton *chooseVideoNumBtn() const { return buttons_[4]; }
    wz::liveview::ImageLabel *micPhoneImgV() const { return images_[0]; }
    wz::liveview::ImageLabel *voiceImgV() const { return images_[1]; }
    wz::liveview::ImageLabel *recordImgV() const { return images_[2]; }
    wz::liveview::ImageLabel *chooseVideoNumImgV() const { return images_[4]; }
    // The image a button shows in a state.
    static QString imageOf(int tag, bool on);
    // Sets a toggling button's on state and its image together.
    void setButtonState(LiveBarButton *button, bool on);

    void clickWithButton(LiveBarButton *button);
    void moveSlider();
    void setJudgeTimer();
    void deleteJudgeTimer();
    void leaveHandIfTouchEnd();
    bool judgeTimerRunning() const { return judgeTouchEnd_Timer_ != nullptr; }
    // Frames of the controls in the bar's points (origin bottom-left).
    QRectF frameOf(int tag) const;
    QRectF sliderFrame() const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void setButtonsEnabled(bool on);

    const double h_;
    LiveBarButton *buttons_[5] = {};
    wz::liveview::ImageLabel *images_[5] = {};
    QSlider *voiceSlider_ = nullptr;
    std::shared_ptr<wz::RunLoopTimer> judgeTouchEnd_Timer_;
};

class ChoseWindowNumModeView : public QWidget {
    Q_OBJECT
public:
    // Buttons for the layouts 0 to count - 1 (count 2 to 8), four to a row.
    ChoseWindowNumModeView(const QSizeF &frame, int count, QWidget *parent = nullptr);

    std::function<void(int layout)> choseWinNumModeBlock;
    void clickChoseWindowNumMode(LiveBarButton *button);
    const QList<LiveBarButton *> &layoutButtons() const { return buttons_; }
    // A layout button's frame in the panel's points (origin bottom-left).
    static QRectF buttonFrame(int tag, const QSizeF &panel);

private:
    QList<LiveBarButton *> buttons_;
};

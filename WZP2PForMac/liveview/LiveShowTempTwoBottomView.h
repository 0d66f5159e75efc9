#pragma once
// The pan-tilt and preset panel under the live page's device tree. Folded it
// shows its two tab buttons "云台" and "预置点"; a click on a tab unfolds it
// upward to that tab (the pad and lens buttons, or the 256-row preset list),
// a click on the raised tab of the open content folds it. Clicks are reported
// through the blocks (PtzPanelBlocks); the panel knows nothing of cameras.
// Main thread.
#include <QWidget>

#include <functional>

#include "WZP2PForMac/liveview/PtzControls.h"

class QPushButton;

class LiveShowTempTwoBottomView : public QWidget, public wz::ptz::PtzPanelBlocks {
    Q_OBJECT
public:
    static constexpr double kFoldedHeight = 40, kOpenHeight = 167.5, kTabHeight = 20;

    // `frame` in the parent's points; the page uses (0, 0, 200, 40).
    explicit LiveShowTempTwoBottomView(const QRectF &frame, QWidget *parent = nullptr);

    std::function<void(bool editing)> editStateBlock;

    bool isEditingState() const { return isEditingState_; }
    QPushButton *cloudDeckBtn() const { return cloudDeckBtn_; }
    QPushButton *prePositionBtn() const { return prePositionBtn_; }
    QWidget *editCloudDeckV() const { return editCloudDeckV_; }
    QWidget *editPrePositionV() const { return editPrePositionV_; }
    // A tab button's raised flag.
    static bool isRaised(const QPushButton *tab);
    // The frames as set, in the panel's points (origin bottom-left).
    QRectF frameOf(const QWidget *child) const;
    double panelHeight() const { return height_; }

    void clickThreeButton(QPushButton *tab);
    void clickTheSelectedButton(QPushButton *tab);
    void closeToShortestLength();
    void showCloudDeckModel();
    void showPrePositionModel();
    void setScrollView(float offset) { setScrollViewContentOff(offset); }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void setPanelHeight(double h);
    void place(QWidget *child, const QRectF &frame);
    static void setRaised(QPushButton *tab, bool raised);
    void unfold(bool toPresets);

    bool isEditingState_ = false;
    double height_ = kFoldedHeight;
    QPushButton *cloudDeckBtn_ = nullptr;
    QPushButton *prePositionBtn_ = nullptr;
    QWidget *editCloudDeckV_ = nullptr;
    QWidget *editPrePositionV_ = nullptr;
    QHash<const QWidget *, QRectF> frames_;
};

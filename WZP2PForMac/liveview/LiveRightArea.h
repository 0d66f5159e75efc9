#pragma once
// The right area of the live page: the grid (made once, on the first
// appearance, and placed again at every later one), the control bar under it
// and the event area below, the layout restored when the page is shown, and
// the bar kept in step with the selected window's camera. The bar's handlers
// (talk, listen, record, snapshot, the layout chooser, the volume as the
// application's own gain) are in LiveBarHandlers.cpp.
#include <QPointer>
#include <QSizeF>
#include <QTableView>

#include "WZP2PForMac/liveview/LiveControlBarView.h"

class LiveShowViewController;
class LiveTotalView;

class LiveRightArea {
public:
    static constexpr double kBarHeight = 25;
    static constexpr double kLeftGap = 6.25;
    static constexpr QSizeF kChooserSize{150, 70};

    explicit LiveRightArea(LiveShowViewController &page) : page_(page) {}
    ~LiveRightArea();

    void setUpRightTotalViews();
    void setUpRightViews();
    void getTheLiveShowPictureNumMode();
    void checkAndRefrenshTheViewsOfBarV();
    // The bar's reports.
    void sendSliderValue(float value);
    void clickButton(int index, bool selected);

    // Places the areas in the page's root view; `left` is where the right
    // area starts.
    void layoutRightArea(const QSizeF &root, double left);

    LiveTotalView *liveTotal_V() const { return liveTotal_V_; }
    LiveControlBarView *liveContBarV() const { return liveContBarV_; }
    ChoseWindowNumModeView *choseWinModeV() const { return choseWinModeV_; }
    void setChoseWinModeV(ChoseWindowNumModeView *v) { choseWinModeV_ = v; }
    QWidget *rightV() const { return rightV_; }
    QWidget *btm_RightV() const { return btm_RightV_; }
    QTableView *botLogsTabV() const { return botLogsTabV_; }
    bool eventAreaOpen() const { return eventAreaOpen_; }
    // The number of layouts the chooser offers for a style.
    static int chooserCount(int style);
    void openChooser();
    void closeChooser();
    bool barShown() const { return barShown_; }
    void setBarShown(bool shown) { barShown_ = shown; }

private:
    LiveShowViewController &page_;
    // Made once and kept for the page's life; the areas around it are made
    // at each appearance and dropped when the page is left.
    LiveTotalView *liveTotal_V_ = nullptr;
    QPointer<LiveControlBarView> liveContBarV_;
    QPointer<ChoseWindowNumModeView> choseWinModeV_;
    QPointer<QWidget> rightV_, btm_RightV_;
    QPointer<QTableView> botLogsTabV_;
    bool eventAreaOpen_ = false;
    bool barShown_ = true;
};

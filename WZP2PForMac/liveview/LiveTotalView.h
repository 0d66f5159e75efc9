#pragma once
// The grid of live windows: every window is made once, for the style in
// force at creation (N x N windows), and the eight layouts only move and
// size them. Exactly one window is selected; single and right clicks and
// double clicks are reported to the page through its blocks; one window can
// take the whole grid (single-window mode). Main thread, except the three
// calls marked as callable from anywhere.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <atomic>
#include <functional>

#include "WZP2PForMac/liveview/LiveGridGeometry.h"

class LiveShowSingleView;
class QLabel;
class QProgressBar;

class LiveTotalView : public QWidget {
    Q_OBJECT
public:
    // kind 0: a left click (on mouse up), 1: a right click (on mouse down).
    using ClickBlock = std::function<void(LiveShowSingleView *window, int kind, const QPointF &point)>;
    using DoubleClickBlock = std::function<void(LiveShowSingleView *window)>;

    // `style` is the stored "Total_Picture_Number_Mode" (read with
    // getLocalTotalPictureNumStyle); `frame` the creation size.
    LiveTotalView(qint64 storedStyle, bool showStatusBar, const QSizeF &frame = {}, QWidget *parent = nullptr);

    // How the running build numbers its layouts.
    static wz::livegrid::LayoutNumbering layoutNumbering();
    static int getLocalTotalPictureNumStyle(qint64 stored) {
        return wz::livegrid::styleFromStored(stored, layoutNumbering());
    }
    static int getLocalOneLinePicNum(int style) { return wz::livegrid::windowsPerRowOfStyle(style, layoutNumbering()); }

    int pictureNumMod() const { return pictureNumMod_.load(); }
    void setPictureNumMod(int mode) { pictureNumMod_ = mode; }
    int oneLinePicNum() const { return oneLinePicNum_; }
    int localOneLinePicNum() const { return localOneLinePicNum_; }
    // Windows of the current layout (outside 0-7: 9, or none in the OpenGL build).
    int getNowTotalNumberOfPictures() const { return wz::livegrid::windowsOfLayout(pictureNumMod(), numbering_); }

    // Every window, by ascending number.
    const QList<LiveShowSingleView *> &allLiveShowV_Arr() const { return windows_; }
    LiveShowSingleView *windowWithNumber(int number) const;
    LiveShowSingleView *selectLiveShowV() const { return selectLiveShowV_; }
    LiveShowSingleView *douClickOneLiveSingleV() const { return douClickOneLiveSingleV_; }
    void setDouClickOneLiveSingleV(LiveShowSingleView *v) { douClickOneLiveSingleV_ = v; }
    // A hidden host for the video of a camera that has a number but no window.
    QWidget *tempPlaceHolder_liveShowImgV() const { return tempPlaceHolder_; }
    bool isUnfold() const { return isUnfold_; }
    void setIsUnfold(bool v) { isUnfold_ = v; }

    ClickBlock liveShowToClickOrRightMouseClickBlock;
    DoubleClickBlock leftMouseDoubleClickBlock;
    void setLiveShowToClickOrRightMouseClickBlock(ClickBlock b) { liveShowToClickOrRightMouseClickBlock = std::move(b); }
    void setLeftMouseDoubleClickBlock(DoubleClickBlock b) { leftMouseDoubleClickBlock = std::move(b); }

    // Stores the layout at once, then lays it out on the main queue; any thread.
    void creatTotalLiveShowViewWithPicNumType(int layout);
    void creatSudokuStyleWithOneLinePicNum(int perRow);
    void creatSudokuStyleForIrregularShapeWithTotalNumber(int count);
    void setAllSingleViewsLayOutForRegularShapeWithTotalNumber(int total, int perRow);
    void setSingleViewsLayOutForIrregularShapeWithTotalNumber(int count);
    // Re-applies the current arrangement to the grid's size (a resize does it).
    void drawRect();
    void creatNewShapeWithShowStatusBar(bool show);
    void doubleClickToMakeJustOneLiveShowViewForLiveSingleView(LiveShowSingleView *window);

    // Clicks at a point in the grid's points (origin bottom-left) with the
    // press's click count; the mouse events come here.
    void mouseUp(const QPointF &point, int clickCount);
    void rightMouseDown(const QPointF &point);
    void mouseDownInWindow(const QPointF &point, int clickCount);

    // The busy box (any thread).
    void startTheProgressWithStr(const QString &text);
    void stopTheProgressAnimation();
    bool isProgressShown() const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void makeTheTotalViewForFirstTimeWithLocalOneLinePicNum(int perRow, const QSizeF &frame, bool showStatusBar);
    void checkSelectionForCount(int count);
    void placeWindow(LiveShowSingleView *w, const QRectF &frame);
    void click(const QPointF &point, int kind);
    QPointF toPoints(const QPointF &qtPos) const;
    int pressCount(QMouseEvent *e);

    const wz::livegrid::LayoutNumbering numbering_ = layoutNumbering();
    std::atomic<int> pictureNumMod_{0};
    int oneLinePicNum_ = 0;
    int localOneLinePicNum_ = 0;
    int style_ = 0;
    bool isUnfold_ = false;
    QList<LiveShowSingleView *> windows_;
    LiveShowSingleView *selectLiveShowV_ = nullptr;
    LiveShowSingleView *douClickOneLiveSingleV_ = nullptr;
    QWidget *tempPlaceHolder_ = nullptr;
    QWidget *totalProgressV_ = nullptr;
    QProgressBar *progIndicator_ = nullptr;
    QLabel *showNoticeLabel_ = nullptr;
    wz::livegrid::ClickCounter clicks_;
    int lastPressCount_ = 0;
};

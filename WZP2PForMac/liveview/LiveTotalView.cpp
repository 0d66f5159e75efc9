/*
 * Holds a square grid of live windows made once at construction, lays them out for the current
 * layout, tracks which one is selected and turns mouse events into click reports. Windows are
 * created perRow by perRow and sorted by position number. Every later layout change only moves and
 * resizes them through the livegrid geometry functions, each followed by fitCameraVideo.
 * pictureNumMod_ is atomic because creatTotalLiveShowViewWithPicNumType writes it from any thread
 * before queueing the layout on the main thread. Mouse positions are flipped to a bottom-left
 * origin before hit tests, and a press's click count is kept until its release.
 */
#include "WZP2PForMac/liveview/LiveTotalView.h"

#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "glviews/WzClientVariant.h"
#include "platform/foundation/Dispatch.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>

namespace G = wz::livegrid;

G::LayoutNumbering LiveTotalView::layoutNumbering() {
    return clientVariant().squareLayoutsOnly ? G::LayoutNumbering::squareOnly : G::LayoutNumbering::newer;
}

LiveTotalView::LiveTotalView(qint64 storedStyle, bool showStatusBar, const QSizeF &frame, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("LiveTotalView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    resize(int(frame.width()), int(frame.height()));

    // Made before the windows and hidden. Its size goes through G::even and stays at the creation
    // size.
    tempPlaceHolder_ = new QWidget(this);
    tempPlaceHolder_->setGeometry(0, 0, int(G::even(frame.width())), int(G::even(frame.height())));
    tempPlaceHolder_->hide();

    // style_ is derived from the stored value first, because both the per-row count and every
    // window's creation read it.
    style_ = getLocalTotalPictureNumStyle(storedStyle);
    localOneLinePicNum_ = getLocalOneLinePicNum(style_);
    makeTheTotalViewForFirstTimeWithLocalOneLinePicNum(localOneLinePicNum_, frame, showStatusBar);
}

void LiveTotalView::makeTheTotalViewForFirstTimeWithLocalOneLinePicNum(int perRow, const QSizeF &frame,
                                                                      bool showStatusBar) {
    windows_.clear();
    pictureNumMod_ = style_;
    // For perRow 3 this makes nine windows. The one at i 0, j 2 starts selected and becomes
    // selectLiveShowV_; all others start unselected.
    for (int i = 0; i < perRow; ++i) {
        for (int j = 0; j < perRow; ++j) {
            auto *w = new LiveShowSingleView(j, i, G::creationFrame(j, i, perRow, frame), style_, isUnfold_,
                                             showStatusBar, this);
            QPointer<LiveTotalView> weak(this);
            // The window's block forwards through a QPointer, so it does nothing once the grid is
            // gone. It reads the grid's block at call time, so a block set after construction
            // still receives double clicks.
            w->leftMouseDoubleClickBlock = [weak](LiveShowSingleView *window) {
                if (weak && weak->leftMouseDoubleClickBlock) weak->leftMouseDoubleClickBlock(window);
            };
            const bool topLeft = i == 0 && j == perRow - 1;
            w->setIsSelected(topLeft);
            if (topLeft) selectLiveShowV_ = w;
            windows_.append(w);
        }
    }
    // Sorting by position number keeps windows_ ascending, which windowWithNumber's first match
    // and the starter's early break at the layout end both rely on.
    std::stable_sort(windows_.begin(), windows_.end(),
                     [](auto *a, auto *b) { return a->postionIndexNum() < b->postionIndexNum(); });

    // The busy box, above the windows.
    totalProgressV_ = new QWidget(this);
    totalProgressV_->setAutoFillBackground(true);
    totalProgressV_->setStyleSheet(QStringLiteral("background: white; border-radius: 5px;"));
    // A fixed 100 by 100 box; resizeEvent centres it and raises it above the windows.
    totalProgressV_->resize(100, 100);
    progIndicator_ = new QProgressBar(totalProgressV_);
    // Range 0 to 100 is the idle state. startTheProgressWithStr switches it to 0 to 0, and
    // stopTheProgressAnimation restores it.
    progIndicator_->setRange(0, 100);
    progIndicator_->setTextVisible(false);
    progIndicator_->setGeometry(25, 17, 50, 50);
    showNoticeLabel_ = new QLabel(totalProgressV_);
    showNoticeLabel_->setTextFormat(Qt::PlainText);
    showNoticeLabel_->setAlignment(Qt::AlignCenter);
    showNoticeLabel_->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    showNoticeLabel_->setGeometry(0, 80, 100, 20);
    totalProgressV_->hide();
}

// A linear scan that returns nullptr when no window has that number, for example a number beyond
// the created grid.
LiveShowSingleView *LiveTotalView::windowWithNumber(int number) const {
    for (auto *w : windows_)
        if (w->postionIndexNum() == number) return w;
    return nullptr;
}

void LiveTotalView::creatTotalLiveShowViewWithPicNumType(int layout) {
    // The layout is stored before queueing so that getNowTotalNumberOfPictures sees the new layout
    // at once; the queued step stores it again on the main thread.
    pictureNumMod_ = layout;
    QPointer<LiveTotalView> weak(this);
    wz::dispatchMain([weak, layout] {
        if (!weak) return;
        weak->pictureNumMod_ = layout;
        const G::LayoutNumbering numbering = weak->numbering_;
        // Irregular layouts have a fixed window count: layout 2 uses 6 and any other irregular
        // layout uses 8. Otherwise regularPerRow gives the per-row count, and a result of 0 means
        // the layout has no regular grid.
        if (G::isIrregular(layout, numbering)) weak->creatSudokuStyleForIrregularShapeWithTotalNumber(layout == 2 ? 6 : 8);
        else if (const int n = G::regularPerRow(layout, numbering)) weak->creatSudokuStyleWithOneLinePicNum(n);
        // The OpenGL build's layouts 4 and 5 show no windows.
        else if (numbering == G::LayoutNumbering::squareOnly && layout >= 0 && layout < G::kLayoutCount)
            weak->creatSudokuStyleWithOneLinePicNum(0);
    });
}

void LiveTotalView::creatSudokuStyleWithOneLinePicNum(int perRow) {
    // oneLinePicNum_ is kept so drawRect can repeat the layout after a resize. The mode is read
    // again here, so an irregular mode still wins over perRow.
    oneLinePicNum_ = perRow;
    const int mode = pictureNumMod();
    if (G::isIrregular(mode, numbering_)) setSingleViewsLayOutForIrregularShapeWithTotalNumber(mode == 2 ? 6 : 8);
    else setAllSingleViewsLayOutForRegularShapeWithTotalNumber(perRow * perRow, perRow);
}

void LiveTotalView::creatSudokuStyleForIrregularShapeWithTotalNumber(int count) {
    setSingleViewsLayOutForIrregularShapeWithTotalNumber(count);
}

void LiveTotalView::checkSelectionForCount(int count) {
    // A negative result from selectionAfterLayout leaves the selection as it is. Any other result
    // moves the selection to window number 0 and deselects the rest.
    if (!selectLiveShowV_ || G::selectionAfterLayout(selectLiveShowV_->postionIndexNum(), count) < 0) return;
    LiveShowSingleView *zero = windowWithNumber(0);
    for (auto *w : windows_) w->setIsSelected(w == zero);
    if (zero) selectLiveShowV_ = zero;
}

void LiveTotalView::placeWindow(LiveShowSingleView *w, const QRectF &frame) {
    // The frame is set first, so fitCameraVideo runs against the window's new frame.
    w->setFrame(frame);
    w->fitCameraVideo();
}

void LiveTotalView::setAllSingleViewsLayOutForRegularShapeWithTotalNumber(int total, int perRow) {
    checkSelectionForCount(total);
    // Each window's frame comes from its number alone, so the order of windows_ does not matter
    // here.
    for (auto *w : windows_) placeWindow(w, G::regularFrame(w->postionIndexNum(), perRow, size()));
}

void LiveTotalView::setSingleViewsLayOutForIrregularShapeWithTotalNumber(int count) {
    checkSelectionForCount(count);
    for (auto *w : windows_) placeWindow(w, G::irregularFrame(w->postionIndexNum(), count, size()));
}

void LiveTotalView::drawRect() {
    // Single-window mode overrides the layout. The double-clicked window fills the grid, and every
    // other window gets an empty rect and loses its selection.
    if (douClickOneLiveSingleV_) {
        for (auto *w : windows_) {
            const bool alone = w == douClickOneLiveSingleV_;
            placeWindow(w, alone ? G::singleFrame(size()) : QRectF());
            w->setIsSelected(alone);
        }
        selectLiveShowV_ = douClickOneLiveSingleV_;
        return;
    }
    // A zero per-row count, which is the state before any regular layout has been applied, lays
    // nothing out.
    const int mode = pictureNumMod();
    if (G::isIrregular(mode, numbering_)) setSingleViewsLayOutForIrregularShapeWithTotalNumber(mode == 2 ? 6 : 8);
    else if (oneLinePicNum_ != 0)
        setAllSingleViewsLayOutForRegularShapeWithTotalNumber(oneLinePicNum_ * oneLinePicNum_, oneLinePicNum_);
}

void LiveTotalView::creatNewShapeWithShowStatusBar(bool show) {
    for (auto *w : windows_) w->showOrHideStatusBarWithShowStatusBar(show);
}

void LiveTotalView::doubleClickToMakeJustOneLiveShowViewForLiveSingleView(LiveShowSingleView *window) {
    // Layout 0 is recorded as the mode. douClickOneLiveSingleV_ keeps the first window recorded
    // until setDouClickOneLiveSingleV changes it, and drawRect redraws from that window. A null
    // window collapses every window to an empty rect and keeps the old selection.
    pictureNumMod_ = 0;
    if (!douClickOneLiveSingleV_) douClickOneLiveSingleV_ = window;
    for (auto *w : windows_) {
        const bool alone = w == window;
        placeWindow(w, alone ? G::singleFrame(size()) : QRectF());
        w->setIsSelected(alone);
    }
    if (window) selectLiveShowV_ = window;
}

void LiveTotalView::click(const QPointF &point, int kind) {
    // Every window that contains the point is selected, and the last one becomes hit. With no hit,
    // all windows are deselected, selectLiveShowV_ keeps its old value and the block still
    // receives nullptr.
    LiveShowSingleView *hit = nullptr;
    for (auto *w : windows_) {
        const bool in = G::hits(w->frame(), point);
        w->setIsSelected(in);
        if (in) hit = selectLiveShowV_ = w;
    }
    if (liveShowToClickOrRightMouseClickBlock) liveShowToClickOrRightMouseClickBlock(hit, kind, point);
}

void LiveTotalView::mouseUp(const QPointF &point, int clickCount) {
    if (clickCount == 2) return;  // the window reported its own double click
    click(point, 0);
}

void LiveTotalView::rightMouseDown(const QPointF &point) { click(point, 1); }

void LiveTotalView::mouseDownInWindow(const QPointF &point, int clickCount) {
    // Only the first window under the point, in ascending number order, gets the press and its
    // click count.
    for (auto *w : windows_)
        if (G::hits(w->frame(), point)) {
            w->mouseDown(clickCount);
            return;
        }
}

// Example: in a grid 400 high, Qt's y of 100 becomes 300 measured from the bottom.
QPointF LiveTotalView::toPoints(const QPointF &qtPos) const { return QPointF(qtPos.x(), height() - qtPos.y()); }

int LiveTotalView::pressCount(QMouseEvent *e) {
    // ClickCounter decides the count from the press time, the press position and the system
    // double-click interval.
    return clicks_.press(qint64(e->timestamp()), e->position(), QApplication::doubleClickInterval());
}

void LiveTotalView::mousePressEvent(QMouseEvent *e) {
    // A right click is reported on press and a left click on release; other buttons go to QWidget.
    if (e->button() == Qt::RightButton) {
        rightMouseDown(toPoints(e->position()));
        e->accept();
        return;
    }
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    // The count is kept for the release, which has no count of its own. The second press of a
    // double click gives 2, so mouseUp skips that release.
    lastPressCount_ = pressCount(e);
    mouseDownInWindow(toPoints(e->position()), lastPressCount_);
    e->accept();
}

// Qt reports the second press of a double click on its own; it is a press.
void LiveTotalView::mouseDoubleClickEvent(QMouseEvent *e) { mousePressEvent(e); }

void LiveTotalView::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(e);
    mouseUp(toPoints(e->position()), lastPressCount_);
    e->accept();
}

void LiveTotalView::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    if (totalProgressV_) {
        // The box is centred by hand: in an 800 by 600 grid it goes to 350, 250.
        totalProgressV_->move((width() - 100) / 2, (height() - 100) / 2);
        totalProgressV_->raise();
    }
    drawRect();
}

void LiveTotalView::startTheProgressWithStr(const QString &text) {
    QPointer<LiveTotalView> weak(this);
    wz::dispatchMain([weak, text] {
        if (!weak) return;
        weak->totalProgressV_->show();
        weak->totalProgressV_->raise();
        weak->progIndicator_->setRange(0, 0);  // spinning
        weak->showNoticeLabel_->setText(text);
    });
}

void LiveTotalView::stopTheProgressAnimation() {
    QPointer<LiveTotalView> weak(this);
    wz::dispatchMain([weak] {
        if (!weak) return;
        // Restores the idle range and clears the text so that the next start begins blank.
        weak->totalProgressV_->hide();
        weak->progIndicator_->setRange(0, 100);
        weak->showNoticeLabel_->setText(QString());
    });
}

bool LiveTotalView::isProgressShown() const { return totalProgressV_ && !totalProgressV_->isHidden(); }

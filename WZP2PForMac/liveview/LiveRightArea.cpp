/*
 * Builds and lays out the right side of the live page: a coloured event strip holding a read-only
 * four-column event table, and a coloured container (rightV_) that holds the control bar and the
 * picture grid. setUpRightTotalViews must run before setUpRightViews, because the bar and the grid
 * are parented to the rightV_ it creates. The grid is created only on the first setUpRightViews
 * call; later calls move it into the new rightV_ and attach its callbacks again. layoutRightArea
 * then positions everything from the root size, the event-area flag and the bar flag.
 */
#include "WZP2PForMac/liveview/LiveRightArea.h"

#include "WZP2PForMac/liveview/LiveAlarms.h"
#include "WZP2PForMac/liveview/LiveControlBarView.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/ChangeColorScrollView.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/UserDefaults.h"

#include <QHeaderView>
#include <QTableView>

namespace K = wz::keys;

namespace {

// Height of the event strip when it is open; when closed it is 0, so rightV_ starts at y 0 and
// takes the full height.
constexpr double kEventAreaHeight = 125;

// The palette's Window colour is painted only because autoFillBackground is on; without it the
// colour would not show.
QWidget *colouredView(QWidget *parent, const QColor &colour, const char *name) {
    auto *v = new QWidget(parent);
    v->setObjectName(QLatin1String(name));
    v->setAutoFillBackground(true);
    QPalette pal = v->palette();
    pal.setColor(QPalette::Window, colour);
    v->setPalette(pal);
    return v;
}

}  // namespace

LiveRightArea::~LiveRightArea() = default;

void LiveRightArea::setUpRightTotalViews() {
    QWidget *root = page_.rootView();
    btm_RightV_ = colouredView(root, QColor(81, 117, 141), "btm_RightV");
    // Closed means layoutRightArea gives the strip zero height, even though the table inside it is
    // built here.
    eventAreaOpen_ = false;  // the event area starts closed
    botLogsTabV_ = new QTableView(btm_RightV_);
    auto *model = new LiveEventTableModel(botLogsTabV_);
    botLogsTabV_->setModel(model);
    ChangeColorScrollView::applyListLook(botLogsTabV_);
    // Rows are 20 pixels high with no row header; the four columns are sized 30, 180, 180, 180.
    botLogsTabV_->verticalHeader()->setDefaultSectionSize(20);
    botLogsTabV_->verticalHeader()->hide();
    const int widths[] = {30, 180, 180, 180};
    for (int i = 0; i < 4; ++i) botLogsTabV_->horizontalHeader()->resizeSection(i, widths[i]);
    botLogsTabV_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btm_RightV_->show();
    rightV_ = colouredView(root, Qt::cyan, "rightV");
    rightV_->show();
}

void LiveRightArea::setUpRightViews() {
    liveContBarV_ = new LiveControlBarView(QSizeF(500, kBarHeight), rightV_);
    liveContBarV_->setAutoFillBackground(true);
    QPalette pal = liveContBarV_->palette();
    pal.setColor(QPalette::Window, QColor(33, 50, 62));
    liveContBarV_->setPalette(pal);
    // The saved volume is applied on a later main-loop turn; the QPointer makes that step do
    // nothing if the bar has been destroyed by then.
    QPointer<LiveControlBarView> bar = liveContBarV_;
    page_.onMain([this, bar] {
        if (bar) bar->setSliderValue(page_.defaults().floatForKey(K::kLiveShowVoiceNumber));
    });
    liveContBarV_->sendSliderValueBlock = [this](float v) { sendSliderValue(v); };
    liveContBarV_->clickButtonBlock = [this](int index, bool selected) { clickButton(index, selected); };
    liveContBarV_->show();
    page_.oneWindow().reloadAssignments();
    // Created only once; on later appearances the existing grid is reparented into the new rightV_
    // and its click callbacks are installed again.
    if (!liveTotal_V_) {
        liveTotal_V_ = new LiveTotalView(page_.defaults().integerForKey(K::kTotal_Picture_Number_Mode),
                                         page_.defaults().boolForKey(K::kShowStatusBar), QSizeF(), rightV_);
    }
    liveTotal_V_->setParent(rightV_);
    liveTotal_V_->show();
    // The grid callbacks capture the page rather than this object and forward to the page's
    // layouts and full-screen handlers.
    LiveShowViewController *page = &page_;
    liveTotal_V_->setLeftMouseDoubleClickBlock([page](LiveShowSingleView *w) { page->layouts().leftMouseDoubleClick(w); });
    liveTotal_V_->setLiveShowToClickOrRightMouseClickBlock(
        [page](LiveShowSingleView *w, int kind, const QPointF &p) { page->fullScreen().windowClick(w, kind, p); });
    getTheLiveShowPictureNumMode();
}

// Picks two modes. The page state's picturesMod comes from the saved local mode and falls back to
// 4 outside 0..7. The grid's mode comes from the saved picture mode once isNotFirstTimeIntoVC is
// set, and otherwise uses the same local value. Example: on the first entry with a saved local
// value of 9, picturesMod becomes 4, m is also 9, and the grid stays at 4.
void LiveRightArea::getTheLiveShowPictureNumMode() {
    LivePageState &st = page_.state();
    st.picturesMod = 4;
    const qint64 n = page_.defaults().integerForKey(K::kSaved_Local_Picture_Number_Mode);
    if (n >= 0 && n <= 7) st.picturesMod = int(n);
    const qint64 m = st.isNotFirstTimeIntoVC ? page_.defaults().integerForKey(K::kSaved_Picture_Number_Mode) : n;
    // 4 is set first so that an out-of-range m leaves the grid at 4.
    liveTotal_V_->setPictureNumMod(4);
    if (m >= 0 && m <= 7) liveTotal_V_->setPictureNumMod(int(m));
    // The grid's windows are built for whichever mode was finally chosen.
    liveTotal_V_->creatTotalLiveShowViewWithPicNumType(liveTotal_V_->pictureNumMod());
}

// The bar's listen, talk and record buttons mirror the selected window's camera; with no grid, no
// selected window or no camera, all three show as off.
void LiveRightArea::checkAndRefrenshTheViewsOfBarV() {
    if (!liveContBarV_) return;
    LiveShowSingleView *w = liveTotal_V_ ? liveTotal_V_->selectLiveShowV() : nullptr;
    const auto cam = w ? w->camera() : nullptr;
    liveContBarV_->setButtonState(liveContBarV_->voiceBtn(), cam && cam->isListening);
    liveContBarV_->setButtonState(liveContBarV_->micPhoneBtn(), cam && cam->isTalking);
    liveContBarV_->setButtonState(liveContBarV_->recordBtn(), cam && cam->isRecording);
}

void LiveRightArea::layoutRightArea(const QSizeF &root, double left) {
    // The right area spans from `left` to the root's right edge, clamped at zero width.
    const double x = left, w = qMax(0.0, root.width() - x);
    const double eventHeight = eventAreaOpen_ ? kEventAreaHeight : 0;
    if (btm_RightV_) {
        wz::geo::setFrame(btm_RightV_, QRectF(x, 0, w, eventHeight));
        if (botLogsTabV_) botLogsTabV_->setGeometry(btm_RightV_->rect());
    }
    if (!rightV_) return;
    const double h = qMax(0.0, root.height() - eventHeight);
    wz::geo::setFrame(rightV_, QRectF(x, eventHeight, w, h));
    const double bar = barShown_ ? kBarHeight : 0;
    // The bar's y is bar minus 25: 0 while shown, -25 while hidden, which puts it above rightV_'s
    // top edge. The grid then starts at y 0 and takes the whole height.
    if (liveContBarV_) wz::geo::setFrame(liveContBarV_, QRectF(0, bar - kBarHeight, w, kBarHeight));
    // The grid is positioned only while it is a child of rightV_; when it has another parent, its
    // frame is left alone.
    if (liveTotal_V_ && liveTotal_V_->parentWidget() == rightV_)
        wz::geo::setFrame(liveTotal_V_, QRectF(0, bar, w, qMax(0.0, h - bar)));
    // The chooser sits on the bar's right end, above the bar.
    if (choseWinModeV_) {
        // The chooser is placed against the root width, 25 down and 150 wide; for example, with a
        // root width of 1000 it sits at x 850. raise keeps it above the widgets it overlaps.
        wz::geo::setFrame(choseWinModeV_, QRectF(root.width() - kChooserSize.width(), kBarHeight, kChooserSize.width(),
                                                 kChooserSize.height()));
        choseWinModeV_->raise();
    }
}

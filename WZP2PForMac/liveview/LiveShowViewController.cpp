/*
 * Drives the live page. A black root view lays out the tree, the full-screen button and the right
 * area on every resize. A set of helper objects, each built over the page, is called in turn by
 * the lifecycle methods. viewDidLoad runs once and sets up defaults, connections, capability flags
 * and the shared main video view. viewWillAppear rebuilds the areas and restarts play;
 * viewWillDisappear stops decoding and talk, saves state and deletes the areas while keeping the
 * grid. Deferred steps go through onMain and afterMain, which check a shared alive flag so none
 * runs once the page is destroyed.
 */
#include "WZP2PForMac/liveview/LiveShowViewController.h"

#include "WZP2PForMac/liveview/LiveFrameHandoff.h"
#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveSupportRules.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/metalview/WzMainMTKView.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"

#include <QResizeEvent>
#include <QTableView>
#include <QWidget>

namespace K = wz::keys;

namespace {

// The page's root view: black, and it lays its areas out when resized.
class LiveShowRootView : public QWidget {
public:
    LiveShowRootView(LiveShowViewController &page, QWidget *parent) : QWidget(parent), page_(page) {
        setObjectName(QStringLiteral("LiveShowViewController"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::black);
        setPalette(pal);
    }

protected:
    void resizeEvent(QResizeEvent *e) override {
        QWidget::resizeEvent(e);
        page_.layoutPageAreas();
    }

private:
    LiveShowViewController &page_;
};

GeneralSetsSingleClass &general() { return GeneralSetsSingleClass::shareGeneralSetsSingleClass(); }

}  // namespace

LiveShowViewController::LiveShowViewController(LiveShowServices services, QWidget *parent)
    : services_(std::move(services)),
      root_(new LiveShowRootView(*this, parent)),
      links_(*this),
      starter_(*this),
      sessions_(*this),
      replies_(*this),
      alarms_(*this),
      tree_(*this),
      oneWindow_(*this),
      right_(*this),
      dialogs_(*this),
      deviceMenu_(*this),
      recording_(*this),
      quality_(*this),
      fullScreen_(*this),
      panTilt_(*this),
      layouts_(*this) {
    // A stop the page asks for is marked on the camera at once, before the
    // camera acts, so that the stopped stream's late replies and reports
    // cannot mark it running again; a start clears the mark.
    if (auto start = services_.calls.startLiveShow)
        services_.calls.startLiveShow = [start](const std::shared_ptr<MyDefCamera> &cam, int stream) {
            // The start and stop calls are wrapped only when they were supplied; a missing call
            // stays empty.
            if (cam) cam->isLiveStopRequested = false;
            start(cam, stream);
        };
    if (auto stop = services_.calls.stopLiveShow)
        services_.calls.stopLiveShow = [stop](const std::shared_ptr<MyDefCamera> &cam) {
            if (cam) cam->isLiveStopRequested = true;
            stop(cam);
        };
    // Capability probes and timers that were not supplied fall back to the machine's own checks
    // and to main-loop timers.
    if (!services_.supportsVideo) services_.supportsVideo = wz::livesupport::machineSupportsVideo;
    if (!services_.retinaScreen) services_.retinaScreen = wz::livesupport::machineHasRetinaScreen;
    if (!services_.timers) services_.timers = LiveTimers::mainLoop();
}

LiveShowViewController::~LiveShowViewController() {
    *alive_ = false;
    links_.deleteEveryTimeBlocks();
    delete root_.data();
}

QWidget *LiveShowViewController::pageView() { return root_; }

void LiveShowViewController::onMain(std::function<void()> step) {
    // Only a weak reference is captured, so a queued step neither keeps the flag alive nor runs
    // once the page has gone.
    std::weak_ptr<bool> alive = alive_;
    wz::dispatchMain([alive, step = std::move(step)] {
        if (auto a = alive.lock(); a && *a) step();
    });
}

void LiveShowViewController::afterMain(std::chrono::milliseconds delay, std::function<void()> step) {
    std::weak_ptr<bool> alive = alive_;
    services_.timers->after(delay, [alive, step = std::move(step)] {
        if (auto a = alive.lock(); a && *a) step();
    });
}

bool LiveShowViewController::isOnFactoryPassword(const std::shared_ptr<MyDefCamera> &camera) {
    // A null camera counts as not being on the factory password.
    return camera && camera->getIfNowUserIsAdminNeedStateLogin(false);
}

QString LiveShowViewController::factoryPasswordText() { return wz::shell::localizedString("为了隐私安全，请修改摄像机密码"); }

// ------------------------------------------------------------------ life

void LiveShowViewController::viewDidLoad() {
    // This guard lets viewWillAppear call viewDidLoad on every appearance while the setup itself
    // runs once.
    if (loaded_) return;
    loaded_ = true;
    // The layout style, the status bar's first setting.
    K::loadLiveViewLayoutDefaults(defaults(), general());
    addAllNeedConnectToSingleArrayAndConnect();
    // On the next main-loop turn, the stored system volume is copied into the live-show volume
    // setting.
    onMain([this] { defaults().setFloat(defaults().floatForKey(K::kSystemVoiceNumber), K::kLiveShowVoiceNumber); });
    general().setNeedStopLiveShowWhenDoubleClick(true);
    // The machine's probes decide (the model rules are the Mac's).
    state_.isSupportMetal = services_.supportsVideo();
    state_.isSupportRetina = services_.retinaScreen();
    defaults().setBool(state_.isSupportMetal, K::kIsSupportMetal);
    defaults().setBool(state_.isSupportRetina, K::kIsSupportRetina);
    // The one main video view makes the render objects every draw shares.
    auto *mainView = new WzMainMTKView(QRectF(), QStringLiteral("123456"), root_);
    mainView->hide();
    mainView->setDelegate(&general());
    general().setMwzmainmtkview(mainView);
    mainView->customInit();
}

void LiveShowViewController::viewWillAppear() {
    viewDidLoad();
    // While the application is minimised, appearing changes nothing, not even the first-time
    // flags.
    if (general().isInMiniaturizeState()) return;
    state_.isInLiewShowVC = true;
    setAllCamerasBlocksAndMutableArr(store().allCameras_QmrSet().snapshot());
    if (state_.isNeedToRefrenshViews) connectAllCameras();
    if (!state_.isOneKeyAdding) tree_.getDatasFirstTime();
    // From the second appearance on, device rows not yet in a connect state are refreshed. Offline
    // cameras are reconnected unless one-key adding is in progress.
    if (state_.isNotFirstTimeIntoVC) {
        for (const auto &item : tree_.allDeviceListArr())
            if (!item->isNodeAsRegion() && !item->isDevConctStateItem) refrenshTheInfosOfDevItem(*item);
        if (!state_.isOneKeyAdding) connectAllOffLineCameras();
    }
    setUpLeftTotalViews();
    setUpLeftViews();
    makeOutLineViewExpand();
    setUpRightTotalViews();
    setUpRightViews();
    setUpCloseShowLeftViewsButton();
    setUpEveryTimeBlocks();
    layoutPageAreas();

    if (state_.isNotFirstTimeIntoVC) {
        LiveTotalView *grid = liveTotal_V();
        // Cameras remote playback borrowed draw nothing until placed again.
        for (const auto &cam : store().onlineSearchArr_QmrSet().snapshot()) {
            if (LiveShowSingleView *w = wz::liveview::windowOfUid(grid, cam->uid())) {
                w->liveShowImgV()->hide();
                if (auto c = w->camera()) {
                    c->isInOnlinePlay = false;
                    c->isCloseOnlinePlay = true;
                    // Shown again by the camera's next picture once restarted.
                    c->hasHiddenLiveShowImgV = true;
                }
            }
        }
        startPlayAllChangedPwdCameras();
        // The double-clicked window is looked up again by its position number, because the grid
        // may hold different windows by now. If none matches, the saved pointer becomes null.
        if (state_.douClickLiveShowSingleV) {
            LiveShowSingleView *alone = grid->windowWithNumber(state_.douClickLiveShowSingleV->postionIndexNum());
            state_.douClickLiveShowSingleV = alone;
            if (alone) {
                QPointer<LiveShowSingleView> w(alone);
                // The step runs 10 ms later. The QPointer drops it if the window is deleted in
                // between.
                afterMain(std::chrono::milliseconds(10), [this, w] {
                    if (!w) return;
                    liveTotal_V()->doubleClickToMakeJustOneLiveShowViewForLiveSingleView(w);
                    dealWhenStartLiveshowForLiveShowSingleViewWithDoubleClickCameraUID(w, QString());
                    checkAndRefrenshTheViewsOfBarV();
                });
            }
        } else {
            // Without a single enlarged window, every window restarts under the grid's current
            // picture mode.
            startPlayWithLittleDelayZeroPointZeroFiveSecWithPictureNumStyle(grid->pictureNumMod());
        }
    }
    state_.isNotFirstTimeIntoVC = true;
    state_.isNeedToRefrenshViews = false;
}

void LiveShowViewController::viewDidAppear() {
    if (general().isInMiniaturizeState()) return;
    afterMain(std::chrono::milliseconds(500), [this] {
        if (!general().isInMiniaturizeState()) startPlayAllOnlineSearchedCameras();
    });
}

void LiveShowViewController::viewWillDisappear() {
    saveTheLiveShowPictureNumMode();
    // The picture mode is saved even when minimised or not shown; the teardown runs only while the
    // page is active.
    if (general().isInMiniaturizeState() || !state_.isInLiewShowVC) return;
    state_.isInLiewShowVC = false;
    stopOrStartGetDataDecodeForCamerasIsDecode(true, nullptr);
    stopAllCamerasTalkListening();
    for (const auto &cam : needConnectCameras().snapshot()) links_.unregisterPage(cam);
    tree_.saveDeviceList();
    // The areas go; the grid stays for the next appearance.
    if (LiveTotalView *grid = liveTotal_V()) {
        grid->hide();
        // Reparenting the grid to root_ keeps it alive while the root's other direct children are
        // deleted below.
        grid->setParent(root_);
    }
    for (QWidget *child : root_->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child == liveTotal_V() || child == general().mwzmainmtkview()) continue;
        child->hide();
        // deleteLater defers each deletion to the event loop, so a child still handling an event
        // is not freed during the call.
        child->deleteLater();
    }
    deleteEveryTimeBlocks();
}

void LiveShowViewController::layoutPageAreas() {
    if (!root_) return;
    const QSizeF size = root_->size();
    tree_.layoutLeftArea(size);
    // The right area starts after the tree's right edge plus the width of the close-show button.
    const double left = tree_.leftAreaRight();
    fullScreen_.layoutButton(size, left);
    right_.layoutRightArea(size, left + fullScreen_.closeShowWidth());
}

void LiveShowViewController::viewRefrenshAllViewByAddingAllDevicesIsInLiveShowVC(bool isInLiveShowVC) {
    // The store has made the added devices' cameras (the shell asks it first).
    setAllCamerasBlocksAndMutableArr(store().keyAddCam_Arr_QmrSet().snapshot());
    tree_.saveDeviceList();
    tree_.getDatasFirstTime();
    for (const auto &item : tree_.allDeviceListArr()) {
        if (item->isNodeAsRegion() || item->isDevConctStateItem) continue;
        // Each device row takes its connect state, camera and first child's state from the first
        // saved row with the same uid. Rows without a match keep what getDatasFirstTime gave them.
        for (const auto &saved : tree_.savedAllDevListArr()) {
            if (saved->dev_uid != item->dev_uid) continue;
            item->devConctState = saved->devConctState;
            const DevItemList sons = item->getBelowSonArray();
            if (!sons.isEmpty()) sons.first()->devConctState = saved->devConctState;
            item->myDefCam = saved->myDefCam;
            if (item->myDefCam) item->myDefCam->devNameTitle = item->dev_name;
            break;
        }
    }
    if (!isInLiveShowVC) return;
    // The tree is reloaded and the added cameras connected 100 ms later, and only when the page is
    // showing.
    afterMain(std::chrono::milliseconds(100), [this] {
        reloadTree();
        makeOutLineViewExpand();
        connectAllOffLineCamerasByKeyAdd();
    });
}

void LiveShowViewController::saveTheLiveShowPictureNumMode() {
    if (LiveTotalView *grid = liveTotal_V())
        defaults().setInteger(getTheSavePictureModNumByPictrueMod(grid->pictureNumMod()), K::kSaved_Picture_Number_Mode);
    K::saveLocalPictureNumberMode(defaults(), general(), getTheSavePictureModNumByPictrueMod(state_.picturesMod));
    defaults().synchronize();
}

// Modes 1 to 7 are saved as they are; anything else, such as 0, 8 or a negative value, saves as 0.
int LiveShowViewController::getTheSavePictureModNumByPictrueMod(int mode) { return mode >= 1 && mode <= 7 ? mode : 0; }

bool LiveShowViewController::checkIsSupportTheMetalWithDevTypeStr(const QString &model, const QString &version) {
    return wz::livesupport::checkIsSupportTheMetalWithDevTypeStr(model, version);
}

bool LiveShowViewController::checkIsSupportRitinaWithDevTypeStr(const QString &model, bool retinaScreen) {
    return wz::livesupport::checkIsSupportRitinaWithDevTypeStr(model, retinaScreen);
}

bool LiveShowViewController::compareVersionStr(const QString &version, const QString &base) {
    return wz::livesupport::compareVersionStr(version, base);
}

bool LiveShowViewController::biggerCompareTheDevTypeStr(const QString &number, const QString &base) {
    return wz::livesupport::biggerCompareTheDevTypeStr(number, base);
}

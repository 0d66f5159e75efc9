/*
 * Ties each camera to the live page and its windows. It registers a frame handoff as each camera's
 * session delegate, and adds report blocks that copy a camera's replies and states on the camera's
 * thread and pass them to the main thread. It places each camera's video, either a metal view or
 * the camera's own image view, into a window's host widget. A shared `alive_` flag, set false in
 * the destructor, lets main-thread tasks that are already queued skip a page that is gone.
 * `observed_` keeps each camera's block tokens, so blocks are added once and removed at teardown.
 * In the older-handler build, a LiveOlderPage takes most reports, and the page keeps only the
 * password answer and the recording ends.
 */
#include "WZP2PForMac/liveview/LiveCameraLinks.h"

#include "WZP2PForMac/liveview/LiveFrameHandoff.h"
#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveOlderPage.h"
#include "WZP2PForMac/liveview/LiveReplies.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/imageview/WzImageViewPath.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "WzP2PSDK/metalview/WzVideoGeometry.h"
#include "glviews/WzClientVariant.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>

using namespace wz::liveview;

namespace {

// The replies the page handles; the others never leave the camera's thread.
// With the older handlers (which take the live start and stop) the page
// keeps only the answer its own password form waits for.
bool pageHandles(int command, bool older) {
    // Password-change answers reach the page in both builds. The live start, live stop,
    // video-parameter and alarm replies reach it only when no older handlers are present. Any
    // other command is dropped on the camera's thread.
    switch (uint32_t(command)) {
    case WZ_P2P_SET_USER_PARAM_EXT:
    case WZ_P2P_SET_USER_PARAM:
        return true;
    case WZ_P2P_START_LIVE:
    case WZ_P2P_STOP_LIVE:
    case WZ_P2P_SET_VIDEO_PARAM_EXT:
    case LiveReplies::kAlarmEvent:
        return !older;
    default:
        return false;
    }
}

// The blocks get a raw pointer. This turns it into a shared owner, so the main-thread task keeps
// the camera alive until it runs. The camera must already be owned by a shared_ptr for
// shared_from_this to work.
std::shared_ptr<MyDefCamera> held(MyDefCamera *camera) {
    return std::static_pointer_cast<MyDefCamera>(camera->shared_from_this());
}

}  // namespace

// The handoff draws through the page's draw service when one is set. Otherwise it draws into the
// camera's video view, and only while videoViewOf still matches the view the camera points at.
LiveCameraLinks::LiveCameraLinks(LiveShowViewController &page) : page_(page) {
    LiveFrameHandoff::Hooks hooks;
    hooks.draw = [this](MyDefCamera &camera, const CVPixelBufferRef &buffer) {
        if (page_.services().draw) return page_.services().draw(camera, buffer);
        if (WzSubMTKView *view = videoViewOf(camera))
            view->WzrenderWithPixelBuffer(buffer, GeneralSetsSingleClass::shareGeneralSetsSingleClass().renderShared());
    };
    hooks.disableFrames = [this](const std::shared_ptr<MyDefCamera> &camera) { page_.calls().disableFrames(camera); };
    hooks.showHiddenHost = [this](const std::shared_ptr<MyDefCamera> &camera) { showHiddenHost(camera); };
    handoff_ = LiveFrameHandoff::create(page_.needConnectCameras(), std::move(hooks));
    if (clientVariant().olderLiveHandlers) older_ = std::make_unique<LiveOlderPage>(page_);
}

// The flag goes false first, so tasks already queued on the main thread find the page gone. A
// token of 0 means that block was never added; in the older build this is always true of the
// session-state block.
LiveCameraLinks::~LiveCameraLinks() {
    *alive_ = false;
    handoff_->setOn(false);
    for (auto it = observed_.cbegin(); it != observed_.cend(); ++it) {
        if (auto cam = it->camera.lock()) {
            // Only cameras still alive are touched. Each one loses its blocks and both delegates.
            for (int token : {it->sessionState, it->replies, it->playState})
                if (token) cam->removeCamerarecBlock(token);
            cam->unregisterIOSessionDelegate(handoff_.get());
            if (older_) cam->unregisterIOSessionDelegate(older_->handlers().get());
            // The views go with the page's widgets.
            if (cam->mwzsubmtkview && videoViews_.contains(cam.get())) cam->mwzsubmtkview = nullptr;
        }
    }
}

// ------------------------------------------------------------------ connecting

void LiveCameraLinks::registerPage(const std::shared_ptr<MyDefCamera> &camera) {
    if (camera) camera->registerIOSessionDelegate(handoff_);
}

void LiveCameraLinks::unregisterPage(const std::shared_ptr<MyDefCamera> &camera) {
    if (camera) camera->unregisterIOSessionDelegate(handoff_.get());
}

// The blocks and the page's delegate go in before the connect call, so the first login reports
// find the page listening.
void LiveCameraLinks::connectCamera(const std::shared_ptr<MyDefCamera> &camera) {
    // The page hears of the camera before it can log in.
    setAllCamerasBlocksAndMutableArr({camera});
    registerPage(camera);
    page_.calls().connect(camera);
}

void LiveCameraLinks::addAllNeedConnectToSingleArrayAndConnect() {
    page_.store().connectCameras();
    connectAllCameras();
}

void LiveCameraLinks::connectAllCameras() {
    CameraQmrSet &needConnect = page_.needConnectCameras();
    // On the first entry with auto-connect set, every stored camera is connected. A camera not yet
    // in the need-connect set is added to it and marked isAutoConnect. A camera already there
    // keeps its flag. Otherwise only the need-connect set is connected.
    if (!page_.state().isNotFirstTimeIntoVC &&
        page_.defaults().boolForKey(wz::keys::kIsNeed_AutoConnectAllDevices_WhenLuanch)) {
        for (const auto &cam : page_.store().allCameras_QmrSet().snapshot()) {
            connectCamera(cam);
            if (!setHolds(needConnect, cam.get())) {
                needConnect.addObjectForItemArrayObject(cam);
                cam->isAutoConnect = true;
            }
        }
        return;
    }
    for (const auto &cam : needConnect.snapshot()) connectCamera(cam);
}

void LiveCameraLinks::connectAllOffLineCameras() {
    for (const auto &cam : page_.needConnectCameras().snapshot()) {
        // A camera that is already logged in gets the page registered again but is not connected
        // again.
        if (cam->getConnectState() != WZ_CONNECT_STATE_LOGGED_IN) connectCamera(cam);
        else registerPage(cam);
    }
}

void LiveCameraLinks::connectAllOffLineCamerasByKeyAdd() {
    for (const auto &cam : page_.store().keyAddCam_Arr_QmrSet().snapshot()) {
        setAllCamerasBlocksAndMutableArr({cam});
        registerPage(cam);
        // Blocks and the delegate are set at once; each camera's connect is put off 50 ms through
        // afterMain.
        page_.afterMain(std::chrono::milliseconds(50), [this, cam] { page_.calls().connect(cam); });
    }
}

void LiveCameraLinks::refrenshTheInfosOfDevItem(DevItem &item) {
    // The row's login (perhaps just edited) reaches the cameras; their next
    // login uses it.
    const auto takeLogin = [&item](MyDefCamera &camera) {
        camera.setUsername(item.view_acc);
        camera.setPassword(item.dev_pwd);
    };
    for (const auto &saved : page_.tree().savedAllDevListArr()) {
        if (saved->dev_uid != item.dev_uid) continue;
        // Without a camera, state 0 is mapped to a shown state. Only the first child row mirrors
        // the parent's shown state.
        const int state = item.myDefCam ? item.myDefCam->getConnectState() : 0;
        item.devConctState = LiveDeviceTree::shownStateForCameraState(state);
        const DevItemList sons = item.getBelowSonArray();
        if (!sons.isEmpty()) sons.first()->devConctState = item.devConctState;
        if (saved->myDefCam) takeLogin(*saved->myDefCam);
        break;
    }
    // The camera with that uid in the need-connect set also takes the login; it need not be the
    // same object as the saved row's camera.
    if (const auto camera = wz::liveview::cameraWithUid(page_.needConnectCameras(), item.dev_uid)) takeLogin(*camera);
}

// ------------------------------------------------------------------ observers

void LiveCameraLinks::setAllCamerasBlocksAndMutableArr(const QList<std::shared_ptr<MyDefCamera>> &cameras) {
    std::weak_ptr<bool> alive = alive_;
    for (const auto &cam : cameras) {
        if (!cam) continue;
        auto it = observed_.find(cam.get());
        // Entries are keyed by address. A camera already observed as the same object is skipped. A
        // new camera that reuses a dead camera's address gets fresh blocks, and insert at 489
        // replaces the old entry.
        if (it != observed_.end() && it->camera.lock() == cam) continue;
        Tokens t;
        t.camera = cam;
        LiveShowViewController *page = &page_;
        // The older handlers take connect states, play states and the
        // start/stop replies; the page's own blocks keep the password
        // change's answer and the recordings' ends.
        const bool older = older_ != nullptr;
        if (older) cam->registerIOSessionDelegate(older_->handlers());
        // Each report is copied on the camera's thread and handled on the main one.
        if (!older)
            t.sessionState = cam->addCamerarecSessionStateBlock([alive, page](MyDefCamera *c, int state) {
            auto camera = held(c);
            wz::dispatchMain([alive, page, camera, state] {
                if (auto a = alive.lock(); a && *a) page->sessions().handleSessionState(camera, state);
            });
        });
        t.replies = cam->addCamerarecIOCtrlBlock(
            [alive, page, older](MyDefCamera *c, int command, const uint8_t *data, int size, int status) {
                if (!pageHandles(command, older)) return;
                QByteArray bytes;
                // Bytes are copied only when data is present, size is positive and status is
                // non-negative. Otherwise the copy is empty, but size and status still travel to
                // the handler.
                if (data && size > 0 && status >= 0) bytes = QByteArray(reinterpret_cast<const char *>(data), size);
                // Worked out on the camera's thread: a live-start reply from a camera whose chip
                // version is 1.
                const bool isGoke = uint32_t(command) == WZ_P2P_START_LIVE && c->getChipVersion() == 1;
                auto camera = held(c);
                wz::dispatchMain([alive, page, camera, command, bytes, size, status, isGoke] {
                    if (auto a = alive.lock(); a && *a)
                        page->replies().handleReply(camera, command, bytes, size, status, isGoke);
                });
            });
        // The older handlers take every play state but the recording's ends,
        // which decide the page's segments in both builds.
        t.playState = cam->addCamerarecPlayStateBlock([alive, page, older](MyDefCamera *c, int state, int width,
                                                                           int height) {
            // In the older build only RECORD_DONE and RECORD_FAILED pass this point.
            const bool fileEnd = state == WZ_PLAY_STATE_RECORD_DONE || state == WZ_PLAY_STATE_RECORD_FAILED;
            if (older && !fileEnd) return;
            // Read on the recording thread, which reports its own file's end.
            const QString file = fileEnd ? QString::fromStdString(c->recordingPath()) : QString();
            auto camera = held(c);
            // A report of a run stopped (or restarted) before it is handled
            // belongs to no stream any more.
            const uint64_t run = c->streamRun();
            wz::dispatchMain([alive, page, camera, state, width, height, file, run] {
                // A stream report from an older run is dropped. This check comes before the alive
                // check.
                if (MyDefCamera::isStreamReport(state) && camera->streamRun() != run) return;
                if (auto a = alive.lock(); a && *a) page->replies().handlePlayState(camera, state, width, height, file);
            });
        });
        observed_.insert(cam.get(), t);
    }
}

void LiveCameraLinks::setUpEveryTimeBlocks() {
    handoff_->setOn(true);
    if (older_) older_->followActivity(true);
}

void LiveCameraLinks::deleteEveryTimeBlocks() {
    handoff_->setOn(false);
    if (older_) older_->followActivity(false);
}

// ------------------------------------------------------------------ video views

WzSubMTKView *LiveCameraLinks::videoViewOf(const MyDefCamera &camera) const {
    // The QPointer goes null once the widget is deleted. A view the camera no longer points at
    // also counts as none, so ensureVideoView then builds a fresh one.
    const QPointer<WzSubMTKView> view = videoViews_.value(&camera);
    return view && view.data() == camera.mwzsubmtkview ? view.data() : nullptr;
}

WzSubMTKView *LiveCameraLinks::ensureVideoView(const std::shared_ptr<MyDefCamera> &camera, QWidget *host) {
    if (WzSubMTKView *view = videoViewOf(*camera)) return view;
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The first size is the primary screen's available size plus 100 each way, e.g. 1440x875 gives
    // 1540x975; with no screen it is 100x100. placeVideoView sets the real frame later.
    const QSizeF size = screen ? QSizeF(screen->availableGeometry().size()) + QSizeF(100, 100) : QSizeF(100, 100);
    auto *view = new WzSubMTKView(QRectF(QPointF(0, 0), size), camera->uid(), host);
    // The camera and this page's map both point at the new view; the destructor clears the
    // camera's pointer only for views found in the map.
    camera->mwzsubmtkview = view;
    videoViews_.insert(camera.get(), view);
    return view;
}

void LiveCameraLinks::setPlayImgViewWithCameraAndSingleView(const std::shared_ptr<MyDefCamera> &camera,
                                                           LiveShowSingleView *window) {
    if (!camera || !window) return;
    QWidget *host = window->liveShowImgV();
    // The image-view path fits the picture to the host and returns before the metal setup, so
    // enableFrames is not called for it.
    if (camera->imageViewPath()) {
        placeImageView(camera, host,
                       WzVideoFitFrame(host->size(), int(camera->u32VideoWidth.load()),
                                       int(camera->u32VideoHeight.load()), camera->isAutoSizeModel));
        return;
    }
    const bool created = !videoViewOf(*camera);
    WzSubMTKView *view = ensureVideoView(camera, host);
    // The host of a newly made view stays hidden until showHiddenHost shows it; that call only
    // acts on a host that is hidden.
    if (created) host->hide();
    view->setISRetina(page_.state().isSupportRetina);
    view->setParent(host);
    // The frame comes from the host's size, the camera's current video width and height, and its
    // auto-size mode.
    const QRectF fit = WzVideoFitFrame(host->size(), int(camera->u32VideoWidth.load()),
                                       int(camera->u32VideoHeight.load()), camera->isAutoSizeModel);
    LiveShowSingleView::placeVideoView(view, host, fit);
    view->show();
    camera->isCloseOnlinePlay = false;
    page_.calls().enableFrames(camera);
    registerPage(camera);
    camera->hasHiddenLiveShowImgV = true;
}

// Here the view fills the whole host, the host is not hidden, and hasHiddenLiveShowImgV is left as
// it is.
void LiveCameraLinks::setPlayImgViewWithCameraAndLiveShowImgView(const std::shared_ptr<MyDefCamera> &camera,
                                                                QWidget *host) {
    if (!camera || !host) return;
    if (camera->imageViewPath()) {
        placeImageView(camera, host, QRectF(QPointF(0, 0), QSizeF(host->size())));
        return;
    }
    WzSubMTKView *view = ensureVideoView(camera, host);
    view->setISRetina(page_.state().isSupportRetina);
    view->setParent(host);
    LiveShowSingleView::placeVideoView(view, host, QRectF(QPointF(0, 0), QSizeF(host->size())));
    view->show();
    camera->isCloseOnlinePlay = false;
    page_.calls().enableFrames(camera);
    registerPage(camera);
}

void LiveCameraLinks::placeImageView(const std::shared_ptr<MyDefCamera> &camera, QWidget *host,
                                     const QRectF &frame) {
    // The image view covers the host and shows its pictures at `frame`; the
    // host shows once the window's video starts.
    camera->SetImgview(host);
    camera->SetImgviewFrame(frame);
    camera->isCloseOnlinePlay = false;
    registerPage(camera);
    // The pages of this build get no pictures of their own: a host hidden
    // until the camera's next picture (single-window mode, a restart) shows
    // again when the image view has shown one.
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<MyDefCamera> shown = camera;
    // The callback holds the page and camera only weakly, so it does nothing after either is gone.
    camera->imageViewPath()->setPictureShown([this, alive, shown] {
        const auto a = alive.lock();
        const auto c = shown.lock();
        if (a && *a && c && c->hasHiddenLiveShowImgV) showHiddenHost(c);
    });
}

void LiveCameraLinks::removeVideoView(const std::shared_ptr<MyDefCamera> &camera) {
    if (!camera) return;
    if (camera->imageViewPath()) {
        camera->RemImgview();
        return;
    }
    // The metal view stays in videoViews_, so the next placement reuses it instead of making
    // another.
    if (WzSubMTKView *view = videoViewOf(*camera)) {
        // Out of its window, kept by the page until it is placed again.
        view->setParent(page_.rootView());
        view->hide();
    }
}

void LiveCameraLinks::showHiddenHost(const std::shared_ptr<MyDefCamera> &camera) {
    LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), camera->uid());
    // The flag is cleared only when the host was actually hidden.
    if (w && w->liveShowImgV()->isHidden()) {
        w->liveShowImgV()->show();
        camera->hasHiddenLiveShowImgV = false;
    }
}

// ------------------------------------------------------------------ restarts

void LiveCameraLinks::restartInItsWindow(const std::shared_ptr<MyDefCamera> &camera) {
    LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), camera->uid());
    // A camera still on the factory password gets the notice in its window, and no view and no
    // stream.
    const bool factory = LiveShowViewController::isOnFactoryPassword(camera);
    if (w) {
        // The QPointer guards against the window closing before onMain runs the placement.
        QPointer<LiveShowSingleView> window(w);
        if (factory) {
            w->setShowLabelWithStr(LiveShowViewController::factoryPasswordText(), camera->uid());
        } else {
            page_.onMain([this, camera, window] {
                if (window) setPlayImgViewWithCameraAndSingleView(camera, window);
            });
            camera->isInChannelLiveShow = true;
        }
    }
    if (!factory) page_.starter().startCameraStream(camera);
}

void LiveCameraLinks::startPlayAllChangedPwdCameras() {
    LivePageState &st = page_.state();
    for (const auto &cam : page_.store().changePwd_Arr_QmrSet().snapshot()) {
        registerPage(cam);
        // The double-clicked single window is served first. The stream is chosen now and started
        // on the main thread. The return ends the whole loop, so cameras later in the set are not
        // handled by this call.
        LiveShowSingleView *alone = st.douClickLiveShowSingleV;
        if (alone && sameUid(alone->camera(), cam->uid())) {
            const int stream = page_.starter().streamAfterFishRule(cam);
            QPointer<LiveShowSingleView> window(alone);
            page_.onMain([this, cam, window, stream] {
                if (!window) return;
                if (LiveShowViewController::isOnFactoryPassword(cam)) {
                    window->setShowLabelWithStr(LiveShowViewController::factoryPasswordText(), cam->uid());
                    return;
                }
                setPlayImgViewWithCameraAndSingleView(cam, window);
                cam->isInChannelLiveShow = true;
                page_.calls().setDecode(cam, 1);
                page_.calls().startLiveShow(cam, stream);
            });
            return;
        }
        // Only logged-in cameras that are not already live are restarted.
        if (cam->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN && !cam->isLiveShow) restartInItsWindow(cam);
    }
}

void LiveCameraLinks::startPlayAllOnlineSearchedCameras() {
    CameraQmrSet &borrowed = page_.store().onlineSearchArr_QmrSet();
    for (const auto &cam : borrowed.snapshot()) {
        registerPage(cam);
        if (cam->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN) restartInItsWindow(cam);
    }
    // The set is emptied under its lock after the loop, including cameras that were not logged in
    // and so were not restarted.
    borrowed.letOperationLock();
    borrowed.itemArray().clear();
    borrowed.letOperationUnlock();
}

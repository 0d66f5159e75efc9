/*
 * Gives the older live page's operations their bodies over the current page. Windows are addressed
 * by their index in the grid's window array. Cameras, saved positions, lists and page properties
 * go through the page's store, state and calls. The handlers object is built over this adapter,
 * and its front-ground flag follows the application's activity: followActivity subscribes to the
 * become-active and resign-active notifications, and each change also switches decoding on or off.
 */
#include "WZP2PForMac/liveview/LiveOlderPage.h"

#include <algorithm>

#include "WZP2PForMac/liveview/LiveGridGeometry.h"
#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"

using namespace wz::liveview;

LiveOlderPage::LiveOlderPage(LiveShowViewController &page)
    : page_(page), handlers_(std::make_shared<WzOlderLiveHandlers>(*this)) {}

// The observers' lambdas capture this, so they are removed before the adapter goes away.
LiveOlderPage::~LiveOlderPage() { followActivity(false); }

void LiveOlderPage::followActivity(bool on) {
    auto &center = wz::NotificationCenter::defaultCenter();
    if (!on) {
        // A token of 0 means no subscription. Both are reset so that a later call with on
        // subscribes again.
        for (wz::NotificationCenter::Token *token : {&activeToken_, &resignToken_}) {
            if (*token) center.removeObserver(*token);
            *token = 0;
        }
        return;
    }
    // Already following; subscribing again would add a second pair of observers.
    if (activeToken_) return;
    // The flag starts from what the application knows now: a page shown in
    // an active window would otherwise switch off the decoding of its first
    // pictures until the user left the window and came back.
    handlers_->setIsInTheFrontGround(GeneralSetsSingleClass::shareGeneralSetsSingleClass().isInTheFrontGround());
    activeToken_ = center.addObserver(QStringLiteral("WillBecomeActive"),
                                          [this](const wz::Notification &) { activityChanged(true); });
    resignToken_ = center.addObserver(QStringLiteral("WillResignActive"),
                                          [this](const wz::Notification &) { activityChanged(false); });
}

void LiveOlderPage::activityChanged(bool active) {
    // Becoming active switches decoding on and resigning switches it off; null is passed as the
    // camera.
    handlers_->setIsInTheFrontGround(active);
    page_.stopOrStartGetDataDecodeForCamerasIsDecode(active, nullptr);
}

LiveShowSingleView *LiveOlderPage::window(int w) const {
    const LiveTotalView *grid = page_.liveTotal_V();
    // Bounds are those of the whole window array, not windowCount, so a window made for a larger
    // layout is still returned.
    if (!grid || w < 0 || w >= grid->allLiveShowV_Arr().size()) return nullptr;
    return grid->allLiveShowV_Arr().at(w);
}

OlderLivePage::Camera LiveOlderPage::storedCamera(const QString &uid) {
    // Looked up by UID among the cameras the page needs to connect; null when none has the UID.
    return cameraWithUid(page_.needConnectCameras(), uid);
}

// ------------------------------------------------------------------ the grid

int LiveOlderPage::windowCount() {
    const LiveTotalView *grid = page_.liveTotal_V();
    if (!grid) return 0;
    // The grid keeps windows made for larger layouts; only the layout's own count.
    return int(std::min<qsizetype>(grid->allLiveShowV_Arr().size(), grid->getNowTotalNumberOfPictures()));
}

OlderLivePage::Camera LiveOlderPage::windowCamera(int w) {
    LiveShowSingleView *v = window(w);
    return v ? v->camera() : nullptr;
}

void LiveOlderPage::setWindowCamera(int w, Camera camera) {
    if (LiveShowSingleView *v = window(w)) v->setCamera(std::move(camera));
}

bool LiveOlderPage::windowNeedsLive(int w) {
    LiveShowSingleView *v = window(w);
    return v && v->isNeedLiveShow;
}

void LiveOlderPage::setWindowNeedsLive(int w, bool on) {
    if (LiveShowSingleView *v = window(w)) v->isNeedLiveShow = on;
}

LiveOlderPage::GridPlace LiveOlderPage::placeInLayout(int w) const {
    const LiveShowSingleView *v = window(w);
    if (!v) return {};
    // The grid keeps the windows it made for its largest layout and places
    // them by number, so a smaller layout shows window p in row n - 1 - p / n
    // (0 the bottom row), column p % n; the row and column the window was
    // made at belong to the larger grid.
    const int n = wz::livegrid::regularPerRow(page_.liveTotal_V()->pictureNumMod(), LiveTotalView::layoutNumbering());
    const int p = v->postionIndexNum();
    // Example: a layout of 9 windows (n = 3) and window 5 give row 3 - 1 - 1 = 1 and column 2. A
    // number of n * n or more keeps its creation place.
    if (n > 0 && p >= 0 && p < n * n) return {n - 1 - p / n, p % n};
    return {v->rowNum(), v->columnNum()};
}

int LiveOlderPage::windowRow(int w) { return placeInLayout(w).row; }

int LiveOlderPage::windowColumn(int w) { return placeInLayout(w).column; }

int LiveOlderPage::pictureNumMod() {
    const LiveTotalView *grid = page_.liveTotal_V();
    return grid ? grid->pictureNumMod() : 0;
}

// ------------------------------------------------------------------ saved assignment and lists

SqlRows LiveOlderPage::needLiveShowDev_Arr() { return page_.needLiveShowDev_Arr(); }

bool LiveOlderPage::insertSavedPosition(const QString &uid, int position) {
    const bool ok = page_.store().insertIntoInLiveShowViewDevicesListWithAnDeviceUID(uid, position);
    // The one-window part reloads its assignments whether or not the insert succeeded; the result
    // is the insert's.
    page_.oneWindow().reloadAssignments();
    return ok;
}

void LiveOlderPage::deleteSavedPosition(const QString &uid) {
    page_.refrenshAndDeleteOneDevNeedInLiveShowViewFromDevicesListWithDeleteConditionDict({{DbSchema::dev_uid, uid}});
}

bool LiveOlderPage::isInLiveShowCameras(const QString &uid) {
    return cameraWithUid(page_.store().LiveShowCameras_QmrSet(), uid) != nullptr;
}

void LiveOlderPage::addToLiveShowCameras(const Camera &camera) {
    page_.store().LiveShowCameras_QmrSet().addObjectForItemArrayObject(camera);
}

void LiveOlderPage::removeFromLiveShowCameras(const QString &uid) {
    CameraQmrSet &shown = page_.store().LiveShowCameras_QmrSet();
    // Removing a UID the set does not hold changes nothing.
    if (const Camera c = cameraWithUid(shown, uid)) shown.removeObjectForItemArrayObject(c);
}

bool LiveOlderPage::removeFromDisconnectList(const QString &uid) {
    CameraQmrSet &asked = page_.state().needDisconnectDevices_Arr_QmrSet;
    if (const Camera c = cameraWithUid(asked, uid)) asked.removeObjectForItemArrayObject(c);
    // True when no camera is left to disconnect, including when the UID was absent and the list
    // was already empty.
    return asked.count() == 0;
}

// ------------------------------------------------------------------ page properties

OlderLivePage::Camera LiveOlderPage::talkingCam() { return page_.state().talkingCam; }
void LiveOlderPage::setTalkingCam(Camera camera) { page_.state().talkingCam = std::move(camera); }
OlderLivePage::Camera LiveOlderPage::listeningCam() { return page_.state().listeningCam; }
void LiveOlderPage::setListeningCam(Camera camera) { page_.state().listeningCam = std::move(camera); }
OlderLivePage::Camera LiveOlderPage::douClickToLiveCam() { return page_.state().douClickToLiveCam; }
void LiveOlderPage::setDouClickToLiveCam(Camera camera) { page_.state().douClickToLiveCam = std::move(camera); }
OlderLivePage::Camera LiveOlderPage::singleLiveShowViewCam() { return page_.state().singleLiveShowViewCam; }

// ------------------------------------------------------------------ page operations

void LiveOlderPage::refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(const QString &uid, int state) {
    page_.refrenshListOfOutlineVWithCamUIDAndShouldBeStatus(uid, state);
}

void LiveOlderPage::reloadTree() { page_.reloadTree(); }

void LiveOlderPage::stopRecordingForTheCamera(const Camera &camera) { page_.stopRecordingForTheCamera(camera); }

void LiveOlderPage::startRecordWithTheCamera(const Camera &camera, int w) {
    page_.startRecordWithTheCameraAndSingleView(camera, window(w));
}

void LiveOlderPage::stopLiveShowForTheCamera(const Camera &camera) { page_.stopLiveShowForTheCamera(camera); }

void LiveOlderPage::setTheUIDLabelForTheSingleView(int w, const QString &uid) {
    if (LiveShowSingleView *v = window(w)) page_.setTheUIDLabelForTheSingleViewWithCameraUIDStr(v, uid);
}

void LiveOlderPage::checkAndRefrenshTheViewsOfBarV() { page_.checkAndRefrenshTheViewsOfBarV(); }

void LiveOlderPage::singleViewSetImgViewFrameToLiveShow(int w) {
    if (LiveShowSingleView *v = window(w)) page_.singleViewSetImgViewFrameToLiveShowForAutoSizeOrNotWithTheSingleV(v);
}

void LiveOlderPage::stopTheProgressAnimation(const QString &uid) {
    // The tree may start this camera again.
    page_.state().startsFromTree.remove(uid);
    // The grid's animation stops as a whole, not only for this camera.
    if (LiveTotalView *grid = page_.liveTotal_V()) grid->stopTheProgressAnimation();
}

void LiveOlderPage::removeBlockingOverlay() {
    if (QWidget *root = page_.rootView()) AddProgressView::deleteProgressViewIsCanTouch(root->window(), false);
}

// ------------------------------------------------------------------ a window's views

void LiveOlderPage::setWindowIcons(int w, const char *talk, const char *listen, const char *record) {
    LiveShowSingleView *v = window(w);
    if (!v) return;
    // A null name leaves that icon as it is.
    if (talk) v->micPhoneImgV()->setImageNamed(QString::fromLatin1(talk));
    if (listen) v->monitorImgV()->setImageNamed(QString::fromLatin1(listen));
    if (record) v->recordImgV()->setImageNamed(QString::fromLatin1(record));
}

void LiveOlderPage::checkStatusOfItemTalkAndMonitor(int w) {
    if (LiveShowSingleView *v = window(w)) v->checkStatusOfItemTalkAndMonitor();
}

void LiveOlderPage::showNoVideo(int w) {
    LiveShowSingleView *v = window(w);
    if (!v) return;
    v->devUIDLabel()->setText(wz::shell::localizedString("无视频"));
    v->liveShowImgV()->hide();
    // No picture is awaited: one still on its way must not show the host.
    if (const Camera c = v->camera()) c->hasHiddenLiveShowImgV = false;
}

void LiveOlderPage::setHostVisible(int w, bool visible) {
    LiveShowSingleView *v = window(w);
    if (!v) return;
    v->liveShowImgV()->setVisible(visible);
    // A host hidden here waits for the camera's next picture, whichever of
    // the start reply and the first-picture report is handled first: the
    // image view's display step shows it again.
    if (const Camera c = v->camera()) c->hasHiddenLiveShowImgV = !visible;
}

void LiveOlderPage::startLiveInWindow(int w, const Camera &camera, int quality) {
    LiveShowSingleView *v = window(w);
    // Nothing starts without both a window and a camera. The window's image view is set up for the
    // camera first, then decoding is switched on, then the stream starts at `quality`.
    if (!v || !camera) return;
    page_.setPlayImgViewWithCameraAndSingleView(camera, v);
    page_.calls().setDecode(camera, 1);
    page_.calls().startLiveShow(camera, quality);
}

// ------------------------------------------------------------------ the camera

void LiveOlderPage::stopCameraLive(const Camera &camera) { page_.calls().stopLiveShow(camera); }
void LiveOlderPage::connectCamera(const Camera &camera) { page_.calls().connect(camera); }
void LiveOlderPage::startTalk(const Camera &camera) { page_.calls().startTalk(camera); }
void LiveOlderPage::startListening(const Camera &camera) { page_.calls().startListening(camera); }
// true maps to decode mode 1 and false to 0, the same values the layouts part passes.
void LiveOlderPage::setDecoding(const Camera &camera, bool on) { page_.calls().setDecode(camera, on ? 1 : 0); }
void LiveOlderPage::syncWithPhoneTime(const Camera &camera) { camera->syncWithPhoneTime(); }
// False for a null camera; otherwise only the chip version the camera reports decides.
bool LiveOlderPage::chipIsGoke(const Camera &camera) { return camera && camera->getChipVersion() == 1; }

void LiveOlderPage::onMain(std::function<void()> step) { page_.onMain(std::move(step)); }

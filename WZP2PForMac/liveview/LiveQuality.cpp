/*
 * Switches a tree device's stream quality and its picture fit, writing each change to the device
 * table and then the need-connect table. The quality path refuses region nodes, fish-eye cameras
 * going to fluency, unsupported machines and cameras that are not logged in. A running stream is
 * taken down through restartForQuality, which puts the camera in the switch set, ends any
 * recording segment and disconnects with reconnection. The fit path stores the new value, sets the
 * camera's auto-size flag and refits its window on the main thread.
 */
#include "WZP2PForMac/liveview/LiveQuality.h"

#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/UserDefaults.h"

using namespace wz::liveview;

namespace {

// Quality codes kept in video_quality; they match the stream index passed to startLiveShow.
const QString kHighDefinition = QStringLiteral("0");
const QString kFluency = QStringLiteral("1");

}  // namespace

void LiveQuality::changeQualityToHighDefinitionWithTheDeviceItem(const std::shared_ptr<DevItem> &item) {
    changeQuality(item, true);
}
void LiveQuality::changeQualityToFluencyWithTheDeviceItem(const std::shared_ptr<DevItem> &item) {
    changeQuality(item, false);
}
void LiveQuality::changeQualityToHighDefinition() { changeQuality(page_.tree().nowHighLightItem(), true); }
void LiveQuality::changeQualityToFluency() { changeQuality(page_.tree().nowHighLightItem(), false); }

void LiveQuality::adjustsEquipmentScreenAutomaticallyWithTheDeviceItem(const std::shared_ptr<DevItem> &item) {
    changeFit(item, true);
}
void LiveQuality::adjustsEquipmentScreenFullWithTheDeviceItem(const std::shared_ptr<DevItem> &item) {
    changeFit(item, false);
}
void LiveQuality::adjustsEquipmentScreenAutomatically() { changeFit(page_.tree().nowHighLightItem(), true); }
void LiveQuality::adjustsEquipmentScreenFull() { changeFit(page_.tree().nowHighLightItem(), false); }

void LiveQuality::singleViewSetImgViewFrameToLiveShowForAutoSizeOrNotWithTheSingleV(LiveShowSingleView *window) {
    if (window) window->fitCameraVideo();
}

bool LiveQuality::storeDeviceItem(const DevItem &item, const QVariantMap &condition) {
    const QVariantMap change = item.rowValues();
    // The condition holds the row's old values, so it must be taken before the item changes. The
    // need-connect table is edited only when the main edit succeeds.
    if (!page_.store().editTheInfosOfSelectedDevItemWithChangeDict(change, condition)) return false;
    page_.store().editTheOneNeedConnectedInfosOfSelectedDevItemWithChangeDict(change, condition);
    return true;
}

void LiveQuality::changeQuality(const std::shared_ptr<DevItem> &d, bool highDefinition) {
    if (!d || d->isNodeAsRegion() || !d->isNodeInLiveShowVC()) return;
    const QString q = highDefinition ? kHighDefinition : kFluency;
    // A fish-eye camera stays in high definition.
    if (!highDefinition && page_.defaults().boolForKey(MyDefCamera::fishDeviceKey(d->dev_uid))) return;
    // Asking for the current quality does nothing, so no restart happens.
    if (d->video_quality == q) return;
    const auto c = cameraWithUid(page_.needConnectCameras(), d->dev_uid);
    if (!c) return;
    if (!page_.state().isSupportMetal || c->getConnectState() != WZ_CONNECT_STATE_LOGGED_IN) return;
    LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), d->dev_uid);
    // In a window the pictures must be arriving; outside one the stream asked for.
    if (w ? c->isNowLiveShow.load() : c->isLiveShow.load()) restartForQuality(c, w);
    const QVariantMap condition = d->rowValues();
    d->video_quality = q;
    storeDeviceItem(*d, condition);
    c->isHighDefinition = highDefinition;
}

void LiveQuality::restartForQuality(const std::shared_ptr<MyDefCamera> &c, LiveShowSingleView *w) {
    c->isChangeQuality = true;
    CameraQmrSet &switching = page_.state().changeQuality_Arr_QmrSet;
    // The camera enters the switch set once, however many switches are asked for.
    if (!setHolds(switching, c.get())) switching.addObjectForItemArrayObject(c);
    if (c->isRecording) {
        // The segment ends here; isRecording stays, so the recording goes on
        // in a new file once the pictures are back.
        page_.calls().stopRecording(c);
        if (w) {
            w->recordImgV()->setImageNamed(QStringLiteral("videoRec_nor"));
            page_.checkAndRefrenshTheViewsOfBarV();
        } else {
            page_.onMain([this] { page_.checkAndRefrenshTheViewsOfBarV(); });
        }
        page_.stopRecordToSaveVideoItemInfoWithCamera(c);
    }
    c->isNeedToKeepCameraToReLiveShow = true;
    c->isCloseOnlinePlay = true;
    page_.onMain([this, c] { page_.links().removeVideoView(c); });
    c->isInChannelLiveShow = false;
    page_.calls().stopLiveShow(c);
    // The disconnect is asked for with reconnection, which carries the camera back to live with
    // the new isHighDefinition value set by changeQuality.
    page_.disConnectTheDeviceCameraIfNeedReConnect(c, true);
}

void LiveQuality::changeFit(const std::shared_ptr<DevItem> &d, bool autoSize) {
    if (!d || d->isNodeAsRegion() || !d->isNodeInLiveShowVC()) return;
    // "1" stores auto size and "0" stores full.
    const QString a = autoSize ? QStringLiteral("1") : QStringLiteral("0");
    if (d->isAutoSize == a) return;
    const QVariantMap condition = d->rowValues();
    d->isAutoSize = a;
    const QVariantMap change = d->rowValues();
    // When the main table edit fails, neither the camera nor the need-connect table is changed.
    if (!page_.store().editTheInfosOfSelectedDevItemWithChangeDict(change, condition)) return;
    if (const auto c = cameraWithUid(page_.store().allCameras_QmrSet(), d->dev_uid)) {
        c->isAutoSizeModel = autoSize;
        const QString uid = d->dev_uid;
        // The window is looked up again by UID on the main thread, since it may have changed or
        // gone by then.
        page_.onMain([this, uid] {
            if (LiveShowSingleView *w = windowOfUid(page_.liveTotal_V(), uid))
                singleViewSetImgViewFrameToLiveShowForAutoSizeOrNotWithTheSingleV(w);
        });
    }
    page_.store().editTheOneNeedConnectedInfosOfSelectedDevItemWithChangeDict(change, condition);
}

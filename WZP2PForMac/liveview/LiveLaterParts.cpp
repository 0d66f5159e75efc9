// The bodies of the parts whose own work comes later: each does the least
// the page's other parts rely on now, and nothing more.
#include "WZP2PForMac/liveview/LiveLaterParts.h"

#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"

// ------------------------------------------------------------------ dialogs

void LiveDialogs::prensentToWindowForUserLogin() {
    if (page_.services().prensentToWindowForUserLogin) page_.services().prensentToWindowForUserLogin();
}
void LiveDialogs::clickForUserToLogin() {}
void LiveDialogs::clickCancelForUserLogin() {}
void LiveDialogs::showNoticeForWrongWithNoticeString(const QString &text) {
    if (page_.services().showNotice) page_.services().showNotice(text);
}
void LiveDialogs::showLongLongNoticeForWrongWithNoticeString(const QString &text) {
    if (page_.services().showLongNotice) page_.services().showLongNotice(text);
}
void LiveDialogs::showLongWarningForWrongWithNoticeString(const QString &text) {
    if (page_.services().showLongWarning) page_.services().showLongWarning(text, [this] { clickToChangePassword(); });
}
void LiveDialogs::windowWillClose() {}
void LiveDialogs::clickToChangePassword() {}
void LiveDialogs::creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(const std::shared_ptr<MyDefCamera> &) {}
void LiveDialogs::setInfosToChangePasswordForDevice() {}
void LiveDialogs::changePwdDismissAndShowNoticeAndShowchangePwdByNotice(const QString &) {}
void LiveDialogs::setUpCameraWithNewUserNameNewPassword(const std::shared_ptr<MyDefCamera> &, const QString &,
                                                        const QString &) {}
void LiveDialogs::changePasswordReply(const std::shared_ptr<MyDefCamera> &, int) {}

// ------------------------------------------------------------------ device menu

void LiveDeviceMenu::outlineViewMouseRightToMenuForRows(int) {}
void LiveDeviceMenu::rightMouseDown(const QPointF &) {}
void LiveDeviceMenu::creatAnMenuForDeviceListWithEvent(const QPointF &) {}
void LiveDeviceMenu::connectDevice() {}
void LiveDeviceMenu::disConnectDevice() {}
void LiveDeviceMenu::connectAllDevice() {}
void LiveDeviceMenu::disConnectAllDevice() {}
void LiveDeviceMenu::startAllRecordTheVideo() {}
void LiveDeviceMenu::stopAllRecordTheVideo() {}
void LiveDeviceMenu::changeAllQualityToHighDefinition() {}
void LiveDeviceMenu::changeAllQualityToFluency() {}
void LiveDeviceMenu::adjustsAllEquipmentScreenAutomatically() {}
void LiveDeviceMenu::adjustsAllEquipmentScreenFull() {}
void LiveDeviceMenu::disConnectTheDeviceCameraIfNeedReConnect(const std::shared_ptr<MyDefCamera> &, bool) {}
QList<std::shared_ptr<DevItem>> LiveDeviceMenu::getDevItemListArrForSelectOneRegionWithDevItem(const std::shared_ptr<DevItem> &) {
    return {};
}
QList<std::shared_ptr<DevItem>> LiveDeviceMenu::getAllDeviceItemsOfTheRegionItem(const std::shared_ptr<DevItem> &) {
    return {};
}
QList<std::shared_ptr<MyDefCamera>> LiveDeviceMenu::getAllDevicesCameraOfTheRegionItem(const std::shared_ptr<DevItem> &) {
    return {};
}

// ------------------------------------------------------------------ recording

QString LiveRecording::getTheRecordSaveVideoPathWithUIDStr(const QString &) { return {}; }
QString LiveRecording::getTheTakePhotoSavePicturePath() { return {}; }
bool LiveRecording::shouldSaveRecordWithTheCamera(const std::shared_ptr<MyDefCamera> &) { return false; }
void LiveRecording::startRecordWithTheCameraAndSingleView(const std::shared_ptr<MyDefCamera> &, LiveShowSingleView *) {}
// Until recordings are kept, a stop only ends the camera's recording.
void LiveRecording::stopRecordingForTheCamera(const std::shared_ptr<MyDefCamera> &camera) {
    page_.calls().stopRecording(camera);
}
void LiveRecording::stopRecordToSaveVideoItemInfoWithCamera(const std::shared_ptr<MyDefCamera> &) {}
void LiveRecording::showNoticeForRecordingForTheFirstTime() {}
void LiveRecording::recordVideoForLiveShowView() {}
void LiveRecording::startRecordVideoWithTheDeviceItemUID(const QString &) {}
void LiveRecording::stopRecordVideoWithTheDeviceItemUID(const QString &) {}
void LiveRecording::startRecordTheVideo() {}
void LiveRecording::stopRecordTheVideo() {}
void LiveRecording::takePhoto() {}
void LiveRecording::getSnapshotForLiveShowView() { takePhoto(); }

// ------------------------------------------------------------------ quality and fit

void LiveQuality::changeQualityToHighDefinitionWithTheDeviceItem(const std::shared_ptr<DevItem> &) {}
void LiveQuality::changeQualityToFluencyWithTheDeviceItem(const std::shared_ptr<DevItem> &) {}
void LiveQuality::changeQualityToHighDefinition() {}
void LiveQuality::changeQualityToFluency() {}
void LiveQuality::adjustsEquipmentScreenAutomaticallyWithTheDeviceItem(const std::shared_ptr<DevItem> &) {}
void LiveQuality::adjustsEquipmentScreenFullWithTheDeviceItem(const std::shared_ptr<DevItem> &) {}
void LiveQuality::adjustsEquipmentScreenAutomatically() {}
void LiveQuality::adjustsEquipmentScreenFull() {}
void LiveQuality::singleViewSetImgViewFrameToLiveShowForAutoSizeOrNotWithTheSingleV(LiveShowSingleView *window) {
    if (window) window->fitCameraVideo();
}

#pragma once
// The live page's remaining concerns, each a part of its own with the
// operations the page names, so that the page and its other parts already
// call them by those names. What each does now is the least the parts built
// so far rely on; each part's own work replaces its body here (move a part
// to files of its own when it grows).
#include <QPointF>
#include <QString>

#include <memory>

#include "WZP2PForMac/database/DevItem.h"

class LiveShowSingleView;
class LiveShowViewController;
class MyDefCamera;

// Client login and notice windows; the camera password change.
class LiveDialogs {
public:
    explicit LiveDialogs(LiveShowViewController &page) : page_(page) {}
    void prensentToWindowForUserLogin();
    void clickForUserToLogin();
    void clickCancelForUserLogin();
    void showNoticeForWrongWithNoticeString(const QString &text);
    void showLongLongNoticeForWrongWithNoticeString(const QString &text);
    void showLongWarningForWrongWithNoticeString(const QString &text);
    void windowWillClose();
    void clickToChangePassword();
    void creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(const std::shared_ptr<MyDefCamera> &camera);
    void setInfosToChangePasswordForDevice();
    void changePwdDismissAndShowNoticeAndShowchangePwdByNotice(const QString &message);
    void setUpCameraWithNewUserNameNewPassword(const std::shared_ptr<MyDefCamera> &camera, const QString &user,
                                               const QString &password);
    // The camera's reply to a password change, with its size.
    void changePasswordReply(const std::shared_ptr<MyDefCamera> &camera, int size);

private:
    LiveShowViewController &page_;
};

// The device tree's menu and the device and region actions.
class LiveDeviceMenu {
public:
    explicit LiveDeviceMenu(LiveShowViewController &page) : page_(page) {}
    void outlineViewMouseRightToMenuForRows(int row);
    void rightMouseDown(const QPointF &point);
    void creatAnMenuForDeviceListWithEvent(const QPointF &point);
    void connectDevice();
    void disConnectDevice();
    void connectAllDevice();
    void disConnectAllDevice();
    void startAllRecordTheVideo();
    void stopAllRecordTheVideo();
    void changeAllQualityToHighDefinition();
    void changeAllQualityToFluency();
    void adjustsAllEquipmentScreenAutomatically();
    void adjustsAllEquipmentScreenFull();
    void disConnectTheDeviceCameraIfNeedReConnect(const std::shared_ptr<MyDefCamera> &camera, bool reconnect);
    QList<std::shared_ptr<DevItem>> getDevItemListArrForSelectOneRegionWithDevItem(const std::shared_ptr<DevItem> &region);
    QList<std::shared_ptr<DevItem>> getAllDeviceItemsOfTheRegionItem(const std::shared_ptr<DevItem> &region);
    QList<std::shared_ptr<MyDefCamera>> getAllDevicesCameraOfTheRegionItem(const std::shared_ptr<DevItem> &region);

private:
    LiveShowViewController &page_;
};

// Live recordings and snapshots.
class LiveRecording {
public:
    explicit LiveRecording(LiveShowViewController &page) : page_(page) {}
    QString getTheRecordSaveVideoPathWithUIDStr(const QString &uid);
    QString getTheTakePhotoSavePicturePath();
    bool shouldSaveRecordWithTheCamera(const std::shared_ptr<MyDefCamera> &camera);
    void startRecordWithTheCameraAndSingleView(const std::shared_ptr<MyDefCamera> &camera, LiveShowSingleView *window);
    void stopRecordingForTheCamera(const std::shared_ptr<MyDefCamera> &camera);
    void stopRecordToSaveVideoItemInfoWithCamera(const std::shared_ptr<MyDefCamera> &camera);
    void showNoticeForRecordingForTheFirstTime();
    void recordVideoForLiveShowView();
    void startRecordVideoWithTheDeviceItemUID(const QString &uid);
    void stopRecordVideoWithTheDeviceItemUID(const QString &uid);
    void startRecordTheVideo();
    void stopRecordTheVideo();
    void takePhoto();
    void getSnapshotForLiveShowView();

private:
    LiveShowViewController &page_;
};

// Stream quality and the picture fit.
class LiveQuality {
public:
    explicit LiveQuality(LiveShowViewController &page) : page_(page) {}
    void changeQualityToHighDefinitionWithTheDeviceItem(const std::shared_ptr<DevItem> &item);
    void changeQualityToFluencyWithTheDeviceItem(const std::shared_ptr<DevItem> &item);
    void changeQualityToHighDefinition();
    void changeQualityToFluency();
    void adjustsEquipmentScreenAutomaticallyWithTheDeviceItem(const std::shared_ptr<DevItem> &item);
    void adjustsEquipmentScreenFullWithTheDeviceItem(const std::shared_ptr<DevItem> &item);
    void adjustsEquipmentScreenAutomatically();
    void adjustsEquipmentScreenFull();
    void singleViewSetImgViewFrameToLiveShowForAutoSizeOrNotWithTheSingleV(LiveShowSingleView *window);

private:
    LiveShowViewController &page_;
};

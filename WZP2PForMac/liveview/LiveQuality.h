#pragma once
// Stream quality (high definition or fluency) and picture fit of one device
// or of every device of the menu's row. A quality switch of a camera that
// shows live video stops it and reconnects the session; the live start after
// the new login asks for the other stream. Main thread.
#include <QVariantMap>

#include <memory>

#include "WZP2PForMac/database/DevItem.h"

class LiveShowSingleView;
class LiveShowViewController;
class MyDefCamera;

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

    // Writes the item's values over the device row that held `condition`
    // (its values before the change), then the need-connect row; false when
    // the device table refused, and the need-connect table is left alone.
    bool storeDeviceItem(const DevItem &item, const QVariantMap &condition);

private:
    void changeQuality(const std::shared_ptr<DevItem> &item, bool highDefinition);
    void restartForQuality(const std::shared_ptr<MyDefCamera> &camera, LiveShowSingleView *window);
    void changeFit(const std::shared_ptr<DevItem> &item, bool autoSize);

    LiveShowViewController &page_;
};

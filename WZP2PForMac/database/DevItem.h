#pragma once
// One row of the device tables and one node of the device tree: a region,
// a device, or the connection-state line hung under a device.
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class MyDefCamera;

class DevItem {
public:
    // The twelve columns of the device tables, all as text.
    QString dev_uid, dev_nickname, dev_name, dev_pwd, view_acc, view_pwd, channel;
    QString video_quality;  // decimal text: "0" high definition, else the fluent stream
    QString regionName;
    QString isTheRegion;  // "1" region, "0" device
    QString fatherRegion;
    QString isAutoSize;  // "1" automatic picture size, "0" full window

    // In memory only.
    bool isNeedCollapse = false;
    bool isDevConctStateItem = false;
    int devConctState = 0;
    std::shared_ptr<MyDefCamera> myDefCam;

    static std::shared_ptr<DevItem> initWithdev_uid(const QString &dev_uid, const QString &dev_nickname,
                                                    const QString &dev_name, const QString &dev_pwd,
                                                    const QString &view_acc, const QString &view_pwd,
                                                    const QString &channel, qint64 video_quality,
                                                    const QString &regionName, qint64 isTheRegion,
                                                    const QString &fatherRegion, qint64 isAutoSize);
    // From a row dictionary of a device table.
    static std::shared_ptr<DevItem> initWithNSDictionary(const QVariantMap &row);
    static std::shared_ptr<DevItem> initAsOneDeviceDeStateItem();

    bool isNodeAsRegion() const { return isTheRegion == QLatin1String("1"); }
    bool isNodeInLiveShowVC() const { return !isDevConctStateItem; }
    // Appends a child; a connection-state line has no children and ignores it.
    void addSonItem(std::shared_ptr<DevItem> son);
    QList<std::shared_ptr<DevItem>> getBelowSonArray() const {
        return belowArr_ ? *belowArr_ : QList<std::shared_ptr<DevItem>>();
    }
    int getBelowSonArrayNumbers() const { return belowArr_ ? int(belowArr_->size()) : 0; }
    // A region's name; for a device its UID directly followed by its name.
    QString description() const { return isNodeAsRegion() ? regionName : dev_uid + dev_name; }

    // The row written by the insert operations: the twelve texts by column.
    QVariantMap rowValues() const;

private:
    std::shared_ptr<QList<std::shared_ptr<DevItem>>> belowArr_ = std::make_shared<QList<std::shared_ptr<DevItem>>>();
};

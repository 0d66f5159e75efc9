/*
 * Builds DevItem nodes either from typed arguments or from a row dictionary, and turns a node back
 * into a row keyed by the DbSchema column names. Every column value is kept as text: the quality
 * number becomes decimal text, and the two flags become "1" or "0". The row-dictionary path
 * forwards to the typed constructor, so both paths apply the same conversions.
 */
#include "WZP2PForMac/database/DevItem.h"

#include "WZP2PForMac/database/DbSchema.h"

namespace {

// Only exactly 1 counts as set, so 2 or -1 both become "0".
QString flagText(qint64 v) { return v == 1 ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

std::shared_ptr<DevItem> DevItem::initWithdev_uid(const QString &dev_uid, const QString &dev_nickname,
                                                  const QString &dev_name, const QString &dev_pwd,
                                                  const QString &view_acc, const QString &view_pwd,
                                                  const QString &channel, qint64 video_quality,
                                                  const QString &regionName, qint64 isTheRegion,
                                                  const QString &fatherRegion, qint64 isAutoSize) {
    // Every stored field is assigned below. The in-memory fields keep their defaults, and the
    // child list starts empty.
    auto item = std::make_shared<DevItem>();
    item->dev_uid = dev_uid;
    item->dev_nickname = dev_nickname;
    item->dev_name = dev_name;
    item->dev_pwd = dev_pwd;
    item->view_acc = view_acc;
    item->view_pwd = view_pwd;
    item->channel = channel;
    // For example, 1 becomes "1". This text is what the model and rowValues see.
    item->video_quality = QString::number(video_quality);
    item->regionName = regionName;
    item->isTheRegion = flagText(isTheRegion);
    item->fatherRegion = fatherRegion;
    item->isAutoSize = flagText(isAutoSize);
    return item;
}

std::shared_ptr<DevItem> DevItem::initWithNSDictionary(const QVariantMap &row) {
    namespace S = DbSchema;
    // A missing key reads as an invalid QVariant, which gives empty text here.
    auto text = [&row](const QString &key) { return row.value(key).toString(); };
    return initWithdev_uid(text(S::dev_uid), text(S::dev_nickname), text(S::dev_name), text(S::dev_pwd),
                           text(S::view_acc), text(S::view_pwd), text(S::channel),
                           row.value(S::video_quality).toLongLong(), text(S::regionName),
                           row.value(S::isTheRegion).toBool() ? 1 : 0, text(S::fatherRegion),
                           row.value(S::isAutoSize).toBool() ? 1 : 0);
}

std::shared_ptr<DevItem> DevItem::initAsOneDeviceDeStateItem() {
    auto item = std::make_shared<DevItem>();
    item->isDevConctStateItem = true;
    // With no child list, addSonItem ignores children and the child count reads 0. isTheRegion
    // stays empty, so this node is never taken for a region.
    item->belowArr_.reset();
    return item;
}

void DevItem::addSonItem(std::shared_ptr<DevItem> son) {
    // Null sons are dropped. Duplicates are not checked, so a node added twice appears twice in
    // the list.
    if (belowArr_ && son) belowArr_->append(std::move(son));
}

QVariantMap DevItem::rowValues() const {
    namespace S = DbSchema;
    return {{S::dev_uid, dev_uid},           {S::dev_nickname, dev_nickname}, {S::dev_name, dev_name},
            {S::dev_pwd, dev_pwd},           {S::view_acc, view_acc},         {S::view_pwd, view_pwd},
            {S::channel, channel},           {S::video_quality, video_quality}, {S::regionName, regionName},
            {S::isTheRegion, isTheRegion},   {S::fatherRegion, fatherRegion}, {S::isAutoSize, isAutoSize}};
}

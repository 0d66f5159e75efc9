// The system page's controls: the time box, the information box and the two
// buttons under it. Frames follow the page's design in points: boxes from
// the page's top left, rows from their box's bottom.
#include "WZP2PForMac/settings/SystemSettingsViewController.h"

#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QCheckBox>
#include <QComboBox>

#include <algorithm>

using wz::settings::fromBottom;
using wz::shell::localizedString;

namespace {

// Boxes sit this far in from the page's left. On narrow pages it is also subtracted from the page
// width. On wide pages it is also the gap between the time box and the information box.
constexpr double kInset = 13.9;
constexpr double kBoxWidth = 444.4;
constexpr double kRowGap = 13.9;
constexpr double kButtonH = 25, kButtonW = 75;
constexpr double kNarrowButtonW = 66.7, kNarrowButtonH = 22.2;
constexpr double kFieldH = 22.2, kLabelH = 19.4;

// A narrow page stretches the box to the page less one inset (400 → 386.1); a wide page keeps the
// designed 444.4 whatever its width.
double boxWidth(double pageWidth) {
    return SystemSettingsViewController::isNarrow(pageWidth) ? pageWidth - kInset : kBoxWidth;
}

// The time box's rows, from its bottom: three rows of a button's height and
// the NTP check box above them, one gap apart.
struct TimeRows {
    QSizeF button;
    double firstRow, gap;
    // The check box's bottom edge sits one gap above the third row. Wide layout: 27.8 + 3 × 25 + 3
    // × 13.9 = 144.5 points from the box's bottom.
    double checkBoxY() const { return firstRow + 3 * button.height() + 3 * gap; }
};

// Narrow layouts scale the first row's offset and the gap with the page. A 400-point page gives a
// first row at 0.071 × 386.1 ≈ 27.4 and a gap of 0.024 × 386.1 ≈ 9.3.
TimeRows timeRows(double pageWidth) {
    const bool narrow = SystemSettingsViewController::isNarrow(pageWidth);
    const double W = boxWidth(pageWidth);
    return {narrow ? QSizeF(kNarrowButtonW, kNarrowButtonH) : QSizeF(kButtonW, kButtonH),
            narrow ? 0.071 * (pageWidth - kInset) : 27.8, narrow ? 0.024 * W : kRowGap};
}

constexpr double kCheckBoxH = 25;

}  // namespace

// The frame is computed from the page width alone. infoBoxFrame and setUpSettingButtons call it
// again rather than read the box widget, so they agree with it before any widget exists.
QRectF SystemSettingsViewController::timeBoxFrame(double pageWidth) {
    const double w = boxWidth(pageWidth);
    // 0.401 of its width, and no less than keeps the NTP check box under the
    // box's title (a designed 178 points put the two on one line)
    const double clear = timeRows(pageWidth).checkBoxY() + kCheckBoxH +
                         CircleBorderView::initialTitleFrame(QSizeF(w, 0)).height();
    // Wide layout: 0.401 × 444.4 ≈ 178.2 against 144.5 + 25 + the title's height. The check-box
    // term wins once the title is taller than about 8.7 points.
    return QRectF(kInset, 0, w, std::max(0.401 * w, clear));
}

// The box sits one gap below the time box and is as wide as it. Its height follows its width: a
// wide 444.4 gives about 328 points.
QRectF SystemSettingsViewController::infoBoxFrame(double pageWidth) {
    const QRectF time = timeBoxFrame(pageWidth);
    const double gap = isNarrow(pageWidth) ? 0.0286 * time.width() : kInset;
    return QRectF(kInset, time.bottom() + gap, time.width(), 0.738 * time.width());
}

// The page must already have its width, since every frame comes from width(). Controls go into
// members before the signals are connected, and the zone pop-up is filled last, after
// timeZone_PopBtn_ is assigned.
void SystemSettingsViewController::setUpuserChoseAllTimeZoneArrViews() {
    const double pageW = width();
    const bool narrow = isNarrow(pageW);
    auto *box = wz::settings::makeGroupBox(this, localizedString("时间设置"), timeBoxFrame(pageW));
    changeDeviceTime_V_ = box;
    const double W = box->width();
    // Narrow pages scale the caption width with the page: a 400-point page gives 0.212 × 386.1 ≈
    // 81.9 points, close to the 83.3 used on wide pages.
    const double labelW = narrow ? 0.212 * (pageW - kInset) : 83.3;
    const TimeRows rows = timeRows(pageW);
    const QSizeF button = rows.button;
    const double firstRow = rows.firstRow, gap = rows.gap;

    // Rows from the bottom: time zone, interval, NTP server; each row is as
    // high as its button, its controls centred on it.
    auto row = [&](int n, const QString &caption, const QStringList &items, const QString &buttonTitle,
                   QComboBox **popUp, QMRButton **btn) {
        // Row n's bottom edge: wide row 2 sits at 27.8 + 2 × (25 + 13.9) = 105.6 points from the
        // box's bottom.
        const double y = firstRow + n * (button.height() + gap);
        // The caption and pop-up are centred on this line. The button spans the full row from y to
        // y plus its height, right-aligned 10 points in from the box's edge.
        const double mid = y + button.height() / 2;
        wz::settings::makeCaption(box, caption, fromBottom(box, QRectF(10, mid - kLabelH / 2, labelW, kLabelH)));
        *popUp = wz::settings::makePopUp(box, items, fromBottom(box, QRectF(10 + labelW, mid - kFieldH / 2, W / 2, kFieldH)));
        *btn = wz::settings::makeActionButton(
            box, buttonTitle, fromBottom(box, QRectF(W - 10 - button.width(), y, button.width(), button.height())));
    };
    // The lambda writes through these pointers. The members are assigned from them afterwards, in
    // one place.
    QComboBox *zone = nullptr, *interval = nullptr, *server = nullptr;
    QMRButton *sync = nullptr, *set = nullptr, *get = nullptr;
    // n counts up from the box's bottom, so the time-zone row is lowest and the NTP-server row
    // highest.
    row(0, localizedString("时区："), timeZone_Arr_, localizedString("时间同步"), &zone, &sync);
    row(1, localizedString("同步间隔："), synchronizeInterval_Arr_, localizedString("设置"), &interval, &set);
    row(2, localizedString("NTP服务器："), ntpServer_Arr_, localizedString("获取"), &server, &get);
    timeZone_PopBtn_ = zone;
    synchronizeInterval_PopBtn_ = interval;
    NTPServer_PopBtn_ = server;
    synchronizeTime_Btn_ = sync;
    setInfosOfDeviceTime_Btn_ = set;
    getInfosOfDeviceTime_Btn_ = get;

    // The check box uses the same checkBoxY that timeBoxFrame used to size the box's height, so it
    // stays below the title.
    synchronizeNetTime_Btn_ = wz::settings::makeCheckBox(box, localizedString("网络时间同步"),
                                                         fromBottom(box, QRectF(12, rows.checkBoxY(), 200, kCheckBoxH)));
    // The daylight-saving check box is created and hidden here; nothing in this function shows it.
    dstSwitch_Btn_ = wz::settings::makeCheckBox(box, localizedString("夏令时"), fromBottom(box, QRectF(12, 5, 200, 25)));
    dstSwitch_Btn_->hide();

    // QComboBox::activated fires only on a user's choice. Filling or selecting items from code
    // does not call choseTheTimeZone.
    connect(zone, &QComboBox::activated, this, &SystemSettingsViewController::choseTheTimeZone);
    connect(sync, &QPushButton::clicked, this, &SystemSettingsViewController::clickToSynchronizeDeviceTime);
    connect(set, &QPushButton::clicked, this, &SystemSettingsViewController::clickToSetTheInfosOfDeviceTime);
    connect(get, &QPushButton::clicked, this, &SystemSettingsViewController::clickToGetTheInfosOfDeviceTime);
    box->show();
    fillTimeZonePopUp();
}

// Rows are placed from the box's bottom, so caption 0 is the top row and the last caption sits at
// `bottom`. Each value field goes into infoValues_ at its caption's index.
void SystemSettingsViewController::setUpDeviceInfosViews() {
    const double pageW = width();
    const bool narrow = isNarrow(pageW);
    auto *box = wz::settings::makeGroupBox(this, localizedString("设备信息"), infoBoxFrame(pageW));
    deviceInfos_V_ = box;
    const double W = box->width();
    static constexpr const char *kCaptions[kInfoRows] = {"设备名称：", "设备类型：", "网络连接状态：", "用户连接数：",
                                                         "版本：",     "网页版本：", "IP地址：",       "子网掩码：",
                                                         "网关：",     "首选DNS：",  "Mac地址："};
    const double labelW = narrow ? 0.262 * (pageW - kInset) : 108.3;
    const double bottom = narrow ? 0.0167 * (pageW - kInset) : 9.7;
    const double gap = narrow ? 0.0119 * W : 8.3;
    for (int i = 0; i < kInfoRows; ++i) {
        // Rows are kLabelH + gap apart: 19.4 + 8.3 = 27.7 points on a wide page. Row i sits
        // (kInfoRows − 1 − i) steps above the bottom row.
        const double y = bottom + (kInfoRows - 1 - i) * (kLabelH + gap);
        wz::settings::makeCaption(box, localizedString(kCaptions[i]), fromBottom(box, QRectF(10, y, labelW, kLabelH)));
        // The value field is centred on the caption's row and starts right after the caption, half
        // the box wide.
        infoValues_[i] = wz::settings::makeValueField(
            box, fromBottom(box, QRectF(10 + labelW, y + kLabelH / 2 - kFieldH / 2, W / 2, kFieldH)));
    }
    // The fetch button is vertically centred on the bottom row and right-aligned 10 points in from
    // the box's edge.
    const QSizeF button = narrow ? QSizeF(kNarrowButtonW, kNarrowButtonH) : QSizeF(kButtonW, kButtonH);
    getDeviceInfos_Btn_ = wz::settings::makeActionButton(
        box, localizedString("获取"),
        fromBottom(box, QRectF(W - 10 - button.width(), bottom + kLabelH / 2 - button.height() / 2, button.width(),
                               button.height())));
    connect(getDeviceInfos_Btn_, &QPushButton::clicked, this, &SystemSettingsViewController::clickToGetTheDeviceInfos);
    box->show();
}

// Both buttons belong to the page, not a box. Their frames use the page's top-down coordinates (no
// fromBottom), just below infoBoxFrame.
void SystemSettingsViewController::setUpSettingButtons() {
    const double pageW = width();
    const bool narrow = isNarrow(pageW);
    const QRectF box = infoBoxFrame(pageW);
    const double h = narrow ? kNarrowButtonH : kButtonH;
    const double top = box.bottom() + (narrow ? 5 : 10);
    // The reset button's right edge is 10 points inside the box's right edge. The restart button
    // is 97.2 + 10 points to its left, the same size and row.
    const QRectF reset(box.right() - 10 - 97.2, top, 97.2, h);
    restoreFactorySet_Btn_ = wz::settings::makeActionButton(this, localizedString("恢复出厂设置"), reset);
    restartSystem_Btn_ =
        wz::settings::makeActionButton(this, localizedString("重启系统"), reset.translated(-97.2 - 10, 0));
    connect(restoreFactorySet_Btn_, &QPushButton::clicked, this,
            &SystemSettingsViewController::clickToRestoreFactorySetting);
    connect(restartSystem_Btn_, &QPushButton::clicked, this, &SystemSettingsViewController::clickToRestartSystem);
    restoreFactorySet_Btn_->show();
    restartSystem_Btn_->show();
}

/*
 * Builds the alert page's three sections, stacked from the top: each is a group box with a title,
 * one row of controls and its own 设置 button, with one 获取 button below them. Each 设置 button only
 * passes a line describing its section's current choices to the older log, and 获取 is connected to
 * clickToGetAlertInfos. Widgets are built on each appearance and removed on disappearance; both
 * steps are skipped while the window is miniaturized.
 */
#include "WZP2PForMac/settings/OlderAlertSettingsViewController.h"

#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/imageview/WzOlderLog.h"

using wz::settings::makeCaption;
using wz::settings::place;
using wz::shell::localizedString;

namespace {

constexpr double kInset = 13.9, kBoxWidth = 444.4, kBoxGap = 10;
// A section is 26 for its title, 22.2 for its row and 10 below, so 58.2 high.
constexpr double kTitleBand = 26, kRowH = 22.2, kBottomPad = 10;
constexpr double kLabelW = 108.3, kButtonW = 75, kButtonH = 25;

// The row of a section, under its title.
QRectF rowFrame(double x, double w, double h = kRowH) { return QRectF(x, kTitleBand + (kRowH - h) / 2, w, h); }

// Two choices of one section; they exclude each other (same box).
void makeChoices(QWidget *box, const char *first, const char *second, QPointer<QRadioButton> &a,
                 QPointer<QRadioButton> &b, double x) {
    a = new QRadioButton(localizedString(first), box);
    b = new QRadioButton(localizedString(second), box);
    // Both labels are drawn in the light grey text colour.
    for (QRadioButton *r : {a.data(), b.data()}) {
        QPalette p = r->palette();
        p.setColor(QPalette::WindowText, wz::shell::lightGrayTextColor());
        r->setPalette(p);
    }
    place(a, rowFrame(x, 80, 20));
    // The second choice starts 85 right of the first, 5 past its 80-point width.
    place(b, rowFrame(x + 85, 80, 20));
    // The first choice starts checked, so each pair begins with one selected.
    a->setChecked(true);
}

}  // namespace

void OlderAlertSettingsViewController::viewWillAppear() {
    if (isInMiniaturizeState()) return;
    setUpAlertViews();
}

void OlderAlertSettingsViewController::viewWillDisappear() {
    if (isInMiniaturizeState()) return;
    wz::settings::removeAllSubviews(this);
}

CircleBorderView *OlderAlertSettingsViewController::section(const char *title, double top, double height,
                                                           QPointer<QMRButton> &set) {
    // The box is 444.4 wide when the page fits it plus the inset, else the page width less 13.9.
    const double w = width() < kBoxWidth + kInset ? width() - kInset : kBoxWidth;
    auto *box = wz::settings::makeGroupBox(this, localizedString(title), QRectF(kInset, top, w, height));
    // 设置 sits 10 from the box's right edge, centred in the row.
    set = wz::settings::makeActionButton(box, localizedString("设置"),
                                         rowFrame(box->width() - kButtonW - 10, kButtonW, kButtonH));
    return box;
}

void OlderAlertSettingsViewController::setUpAlertViews() {
    // 58.2: the title band, the row and the bottom padding.
    const double boxH = kTitleBand + kRowH + kBottomPad;
    moveDetection_V_ = section("移动侦测", 0, boxH, moveDetectionSet_Btn_);
    makeCaption(moveDetection_V_, localizedString("灵敏度："), rowFrame(10, kLabelW, 19.4));
    sensitivity_PopBtn_ = wz::settings::makePopUp(
        moveDetection_V_, {localizedString("灵敏度:高"), localizedString("灵敏度:中"), localizedString("灵敏度:低")},
        rowFrame(10 + kLabelW, 150));

    // Section tops are 0, 68.2 and 136.4, each 10 below the one before.
    soundAlarm_V_ = section("声音报警", boxH + kBoxGap, boxH, soundAlarmSet_Btn_);
    makeCaption(soundAlarm_V_, localizedString("报警阈值："), rowFrame(10, kLabelW, 19.4));
    soundValue_TF_ = wz::settings::makeTextField(soundAlarm_V_, rowFrame(10 + kLabelW, 60));
    soundValue_TF_->setPlaceholderText(QStringLiteral("1-100"));
    // 开启 and 关闭 start at 188.3, 10 past the end of the 60-wide field at 178.3.
    makeChoices(soundAlarm_V_, "开启", "关闭", soundOn_Btn_, soundOff_Btn_, 10 + kLabelW + 70);

    externalAlarm_V_ = section("外置报警", 2 * (boxH + kBoxGap), boxH, externalAlarmSet_Btn_);
    makeCaption(externalAlarm_V_, localizedString("报警模式："), rowFrame(10, kLabelW, 19.4));
    makeChoices(externalAlarm_V_, "常开", "常关", normallyOpen_Btn_, normallyClosed_Btn_, 10 + kLabelW);

    const double w = moveDetection_V_->width();
    // 获取 is right-aligned with the sections at y 204.6, where a fourth section would start, and
    // its parent is the page, not a box.
    getAlertInfos_Btn_ = wz::settings::makeActionButton(
        this, localizedString("获取"), QRectF(kInset + w - kButtonW, 3 * (boxH + kBoxGap), kButtonW, kButtonH));

    connect(moveDetectionSet_Btn_, &QPushButton::clicked, this,
            &OlderAlertSettingsViewController::clickToSetMoveDetection);
    connect(soundAlarmSet_Btn_, &QPushButton::clicked, this, &OlderAlertSettingsViewController::clickToSetSoundAlarm);
    connect(externalAlarmSet_Btn_, &QPushButton::clicked, this,
            &OlderAlertSettingsViewController::clickToSetExternalAlarm);
    connect(getAlertInfos_Btn_, &QPushButton::clicked, this, &OlderAlertSettingsViewController::clickToGetAlertInfos);
    // Only direct children are shown; the widgets inside each box were made before the box was
    // shown, so they become visible with it.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) w->show();
}

QString OlderAlertSettingsViewController::moveDetectionStates() const {
    // Empty until the page has been built.
    if (!sensitivity_PopBtn_) return {};
    return localizedString("移动侦测") + QLatin1Char(' ') + sensitivity_PopBtn_->currentText();
}

QString OlderAlertSettingsViewController::soundAlarmStates() const {
    // For example "声音报警 50 开启", with the checked choice's own label.
    if (!soundValue_TF_) return {};
    return localizedString("声音报警") + QLatin1Char(' ') + soundValue_TF_->text() + QLatin1Char(' ') +
           (soundOn_Btn_->isChecked() ? soundOn_Btn_->text() : soundOff_Btn_->text());
}

QString OlderAlertSettingsViewController::externalAlarmStates() const {
    // Reads the chosen mode's own label, as in "外置报警 常开".
    if (!normallyOpen_Btn_) return {};
    return localizedString("外置报警") + QLatin1Char(' ') +
           (normallyOpen_Btn_->isChecked() ? normallyOpen_Btn_->text() : normallyClosed_Btn_->text());
}

// Each handler passes its section's text to WZ_OLDER_LOG and sends no request to the camera.
void OlderAlertSettingsViewController::clickToSetMoveDetection() { WZ_OLDER_LOG(moveDetectionStates()); }
void OlderAlertSettingsViewController::clickToSetSoundAlarm() { WZ_OLDER_LOG(soundAlarmStates()); }
void OlderAlertSettingsViewController::clickToSetExternalAlarm() { WZ_OLDER_LOG(externalAlarmStates()); }

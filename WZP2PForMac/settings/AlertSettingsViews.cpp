// The alarm page's views: five group boxes stacked from the top, each under
// the one built before it, and the "获取" button under the last. Builders give
// their controls the built defaults and read none of the camera's records
// (the page fills the recognition section once all five exist). Frames are
// Qt's top-left points inside each box.
#include "WZP2PForMac/settings/AlertSettingsViewController.h"

#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

using wz::settings::makeActionButton;
using wz::settings::makeCaption;
using wz::settings::makeCheckBox;
using wz::settings::makePopUp;
using wz::settings::place;
using wz::shell::localizedString;

namespace {

using Page = AlertSettingsViewController;

// The left x of every box on the page, and part of the "获取" button's x.
constexpr double kInset = 13.9;
constexpr double kBoxGap = 6;
constexpr double kTitleBand = 22;  // the first row starts under the title
constexpr double kRowPitch = 25;
constexpr double kBottomPad = 6;
constexpr double kRowH = 20;
constexpr double kListH = 22;
constexpr double kButtonW = 75, kButtonH = 25;
constexpr double kLabelW = 100;
constexpr double kRadioW = 70;
const QColor kDarkGrey(110, 110, 110);

// Row n's top is 22 + 25·n. boxHeight(rows) is the top of the row after the last one plus 6, so
// boxHeight(2) = 22 + 50 + 6 = 78 and boxHeight(8) = 228.
double rowTop(int row) { return kTitleBand + row * kRowPitch; }
double boxHeight(int rows) { return rowTop(rows) + kBottomPad; }

// Centres a control of height h in the 20-high row band. A 22-high list sits at rowTop − 1, a
// 25-high button at rowTop − 2.5, and the default h at rowTop.
QRectF rowFrame(int row, double x, double w, double h = kRowH) {
    return QRectF(x, rowTop(row) + (kRowH - h) / 2, w, h);
}

// Places the button 10 px from the box's right edge; box->width() must already be set, which
// addBox does.
QRectF setButtonFrame(const QWidget *box, int row) {
    return rowFrame(row, box->width() - kButtonW - 10, kButtonW, kButtonH);
}

QRadioButton *makeRadio(QWidget *box, const char *titleKey, const QRectF &frame, bool on) {
    auto *r = new QRadioButton(localizedString(titleKey), box);
    place(r, frame);
    // The tooltip repeats the translated title.
    r->setToolTip(r->text());
    r->setFocusPolicy(Qt::NoFocus);
    // Each pair excludes itself through the page's actions.
    r->setAutoExclusive(false);
    r->setChecked(on);
    // WindowText is set in the Active, Inactive and Disabled groups, so the title stays light grey
    // when the window is inactive or the button is disabled.
    QPalette p = r->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::WindowText, wz::shell::lightGrayTextColor());
    r->setPalette(p);
    return r;
}

QCheckBox *makeSwitch(QWidget *box, const char *titleKey, const QRectF &frame) {
    // Like makeRadio, the check box carries its own title as a tooltip.
    QCheckBox *c = makeCheckBox(box, localizedString(titleKey), frame);
    c->setToolTip(c->text());
    return c;
}

QMRTextField *makeLabel(QWidget *box, const char *key, const QRectF &frame,
                        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    // Translates the key before makeCaption; the default is left-aligned and vertically centred.
    return makeCaption(box, localizedString(key), frame, alignment);
}

QMRColorTextField *makeNumberField(QWidget *box, const QRectF &frame) {
    auto *f = new QMRColorTextField(box);
    place(f, frame);
    // Turns off the macOS focus ring around the field.
    f->setAttribute(Qt::WA_MacShowFocusRect, false);
    return f;
}

}  // namespace

// The base four rows are the switch, draw-rect, trigger and notice rows. Newer adds the
// sensitivity row, and newer with typeRow adds the type row, so the height is 128, 153 or 178. The
// builder must create exactly this many rows.
double AlertSettingsViewController::recognitionBoxHeight(bool newer, bool typeRow) {
    return boxHeight(4 + (newer ? 1 : 0) + (newer && typeRow ? 1 : 0));
}

CircleBorderView *AlertSettingsViewController::addBox(const char *titleKey, double height) {
    // While nextBoxTop_ is not above 0 the box starts at y 0; each later box starts 6 px below the
    // previous bottom. With a 78-high first box, the second starts at 84. The order of the setUp
    // calls therefore sets the vertical order.
    const double top = nextBoxTop_ > 0 ? nextBoxTop_ + kBoxGap : 0;
    CircleBorderView *box =
        wz::settings::makeGroupBox(this, localizedString(titleKey), QRectF(kInset, top, kBoxWidth, height));
    nextBoxTop_ = top + height;
    return box;
}

// ---------------------------------------------------------------- motion detection

void AlertSettingsViewController::setUpMoveDetectionViews() {
    // Two rows, 78 px. The sensitivity items are listed low, medium, high, so index 0 is low.
    CircleBorderView *box = addBox("移动侦测", boxHeight(2));
    moveDetection_V_ = box;
    makeLabel(box, "灵敏度：", rowFrame(0, 10, 70));
    sensitivity_PopBtn_ = makePopUp(
        box, {localizedString("灵敏度:低"), localizedString("灵敏度:中"), localizedString("灵敏度:高")},
        rowFrame(0, 85, 130, kListH));
    setMoveDetection_Btn_ = makeActionButton(box, localizedString("设置"), setButtonFrame(box, 0));
    moveDetection_Btn_ = makeSwitch(box, "移动侦测", rowFrame(1, 10, 200));
    connect(setMoveDetection_Btn_, &QPushButton::clicked, this, &Page::setForTheInfosOfMoveDetection);
    box->show();
}

// ---------------------------------------------------------------- recognition

void AlertSettingsViewController::setUpHumanCarRecogenationViewsIsNewType(bool newer) {
    const std::shared_ptr<MyDefCamera> cam = camera();
    // Without a camera, or with the older layout, there is no type row.
    const bool typeRow = newer && cam && cam->NewCHRParam()->nowIsIntelligentForCarHuman();
    // Records which rows this box was built with.
    builtNewer_ = newer;
    builtTypeRow_ = typeRow;
    CircleBorderView *box =
        addBox(typeRow ? "智能人车识别" : "智能人形识别", recognitionBoxHeight(newer, typeRow));
    humanCarRecAlert_V_ = box;

    // The row counter moves only past rows that are included, so optional rows push the later ones
    // down; the total must equal recognitionBoxHeight's count.
    int row = 0;
    Rec_Switch_label_ = makeLabel(box, newer ? "AI报警" : "人形报警", rowFrame(row, 10, kLabelW));
    on_rec_Switch_Btn_ = makeRadio(box, "开启", rowFrame(row, 115, kRadioW), false);
    // Both switches start with the off choice checked.
    off_rec_Switch_Btn_ = makeRadio(box, "关闭", rowFrame(row, 115 + kRadioW + 5, kRadioW), true);
    ++row;
    DrawRect_Switch_label_ = makeLabel(box, newer ? "框住识别对象" : "框住人形", rowFrame(row, 10, kLabelW));
    on_drawRect_Switch_Btn_ = makeRadio(box, "开启", rowFrame(row, 115, kRadioW), false);
    off_drawRect_Switch_Btn_ = makeRadio(box, "关闭", rowFrame(row, 115 + kRadioW + 5, kRadioW), true);
    if (newer) {
        ++row;
        makeLabel(box, "灵敏度", rowFrame(row, 10, kLabelW));
        recSensitivity_TF_ = makeNumberField(box, rowFrame(row, 115, 80, kListH));
        // The sensitivity field starts inactive and empty; the builder reads no camera values.
        setNumberFieldActive(recSensitivity_TF_, false);
        makeCaption(box, QStringLiteral("1-100"), rowFrame(row, 200, 50));
        restoreDefaultSensitivity_Btn_ =
            makeActionButton(box, localizedString("恢复默认"), rowFrame(row, 255, kButtonW, kButtonH));
        // textEdited fires only for edits by the user, not for text the page sets itself.
        connect(recSensitivity_TF_, &QLineEdit::textEdited, this,
                [this] { controlTextDidChange(recSensitivity_TF_); });
        connect(restoreDefaultSensitivity_Btn_, &QPushButton::clicked, this, &Page::restoreSensitivityDefault);
    }
    if (typeRow) {
        ++row;
        makeLabel(box, "识别类型", rowFrame(row, 10, kLabelW));
        rec_RecogType_PopBtn_ = makePopUp(box, {localizedString("人形识别"), localizedString("人车识别")},
                                          rowFrame(row, 115, 120, kListH));
        // The type, trigger and 设置 controls all start disabled, and this builder enables none of
        // them.
        rec_RecogType_PopBtn_->setEnabled(false);
    }
    ++row;
    makeLabel(box, "报警触发", rowFrame(row, 10, kLabelW));
    rec_ResponeType_PopBtn_ = makePopUp(box, {localizedString("单独触发"), localizedString("联动触发")},
                                        rowFrame(row, 115, 120, kListH));
    rec_ResponeType_PopBtn_->setEnabled(false);
    ++row;
    // The notice ends at width − 90, 5 px left of the 设置 button that shares its row at width − 85.
    QMRTextField *notice = makeCaption(
        box, QStringLiteral("(%1)").arg(localizedString("联动触发功能需同时开启移动侦测与人形识别才能生效")),
        rowFrame(row, 10, box->width() - kButtonW - 25));
    notice->setFont(wz::shell::systemFont(11));
    setHumanCarRec_Btn_ = makeActionButton(box, localizedString("设置"), setButtonFrame(box, row));
    setHumanCarRec_Btn_->setEnabled(false);

    connect(on_rec_Switch_Btn_, &QRadioButton::clicked, this, &Page::clickToTurnOn_RecSwitch_ButtonSelect);
    connect(off_rec_Switch_Btn_, &QRadioButton::clicked, this, &Page::clickToTurnOff_RecSwitch_ButtonDisSelect);
    connect(on_drawRect_Switch_Btn_, &QRadioButton::clicked, this, &Page::clickToTurnOn_DrawRect_ButtonSelect);
    connect(off_drawRect_Switch_Btn_, &QRadioButton::clicked, this, &Page::clickToTurnOff_DrawRect_ButtonDisSelect);
    connect(setHumanCarRec_Btn_, &QPushButton::clicked, this, &Page::setForTheInfosOfHumanCarRec);
    box->show();
}

// ---------------------------------------------------------------- sound and external alarms

void AlertSettingsViewController::setUpVoiceAlertViews() {
    CircleBorderView *box = addBox("声音报警", boxHeight(2));
    voiceAlert_V_ = box;
    makeLabel(box, "声音范围：", rowFrame(0, 10, 80));
    voiceRange_TF_ = makeNumberField(box, rowFrame(0, 95, 80, kListH));
    setNumberFieldActive(voiceRange_TF_, false);
    makeCaption(box, QStringLiteral("1-100"), rowFrame(0, 180, 50));
    setVoiceAlert_Btn_ = makeActionButton(box, localizedString("设置"), setButtonFrame(box, 0));
    makeLabel(box, "声音报警", rowFrame(1, 10, 80));
    on_voiceAlert_Btn_ = makeRadio(box, "开启", rowFrame(1, 95, kRadioW), false);
    // Starts with 关闭 checked.
    off_voiceAlert_Btn_ = makeRadio(box, "关闭", rowFrame(1, 95 + kRadioW + 5, kRadioW), true);

    connect(voiceRange_TF_, &QLineEdit::textEdited, this, [this] { controlTextDidChange(voiceRange_TF_); });
    connect(on_voiceAlert_Btn_, &QRadioButton::clicked, this, &Page::clickToTurnOnCollectAudioButtonSelect);
    connect(off_voiceAlert_Btn_, &QRadioButton::clicked, this, &Page::clickToTurnOffCollectAudioButtonDisSelect);
    connect(setVoiceAlert_Btn_, &QPushButton::clicked, this, &Page::setForTheInfosOfVoiceAlert);
    box->show();
}

void AlertSettingsViewController::setUpExternalAlertViews() {
    CircleBorderView *box = addBox("外置报警", boxHeight(2));
    externalAlert_V_ = box;
    makeLabel(box, "外置报警模式", rowFrame(0, 10, kLabelW));
    // External alarm mode starts on 常开.
    on_Always_externalAlertMode_Btn_ = makeRadio(box, "常开", rowFrame(0, 115, kRadioW), true);
    off_Always_externalAlertMode_Btn_ = makeRadio(box, "常关", rowFrame(0, 115 + kRadioW + 5, kRadioW), false);
    setExternalAlert_Btn_ = makeActionButton(box, localizedString("设置"), setButtonFrame(box, 0));
    externalAlert_Btn_ = makeSwitch(box, "外置报警", rowFrame(1, 10, 200));

    connect(on_Always_externalAlertMode_Btn_, &QRadioButton::clicked, this,
            &Page::clickToTurnOnAlwaysExternalAlertModeButtonSelect);
    connect(off_Always_externalAlertMode_Btn_, &QRadioButton::clicked, this,
            &Page::clickToTurnOffAlwaysExternalAlertModeButtonDisSelect);
    connect(setExternalAlert_Btn_, &QPushButton::clicked, this, &Page::setForTheInfosOfExternalAlert);
    box->show();
}

// ---------------------------------------------------------------- alarm actions and alarm sound

void AlertSettingsViewController::setUpActionWithAlarmViews() {
    // Eight rows, 228 px; this must be the last box built, because "获取" is placed under
    // nextBoxTop_.
    CircleBorderView *box = addBox("报警联动", boxHeight(8));
    alarmLinkage_V_ = box;
    // Read after addBox has given the box its width.
    const double W = box->width();
    const double listX = 110, listW = 100;

    emailSend_Alert_Btn_ = makeSwitch(box, "E-mail报警并发送报警图片", rowFrame(0, 10, 260));
    setEmailAlert_Btn_ = makeActionButton(box, localizedString("E-mail设置"), setButtonFrame(box, 0));
    // The email and FTP buttons are hidden but stay connected to their actions.
    setEmailAlert_Btn_->hide();
    ftp_SavePicutre_Alert_Btn_ = makeSwitch(box, "保存图片到FTP服务器", rowFrame(1, 10, 260));
    setFTPAlert_Btn_ = makeActionButton(box, localizedString("FTP设置"), setButtonFrame(box, 1));
    setFTPAlert_Btn_->hide();
    ftp_SaveVideo_Alert_Btn_ = makeSwitch(box, "保存视频到FTP服务器", rowFrame(2, 10, 260));
    // 95 px wide, ending 5 px before the duration list at x 110.
    relayOutput_Btn_ = makeSwitch(box, "继电器输出", rowFrame(3, 10, listX - 15));
    relayOutput_PopBtn_ = makePopUp(box, wz::alarms::durationItems(), rowFrame(3, listX, listW, kListH));
    savePictureToSDCard_Btn_ = makeSwitch(box, "保存图片到SD卡", rowFrame(4, 10, 200));
    saveVideoToSDCard_Btn_ = makeSwitch(box, "保存录像到SD卡", rowFrame(5, 10, 150));
    // Spans from x 160 to 10 px short of the box's right edge, with its text flush right.
    makeLabel(box, "(提示：开启报警录像将停止计划录像)", rowFrame(5, 160, W - 170),
              Qt::AlignRight | Qt::AlignVCenter);

    alerrtVoice_Btn_ = makeSwitch(box, "报警声音", rowFrame(6, 10, 90));
    // Gives only the alarm-sound switch a darker grey title, in all three colour groups.
    QPalette dark = alerrtVoice_Btn_->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        dark.setColor(group, QPalette::WindowText, kDarkGrey);
    alerrtVoice_Btn_->setPalette(dark);
    makeLabel(box, "声音类别", rowFrame(6, 100, 65), Qt::AlignCenter);
    voiceType_PopBtn_ = makePopUp(box, wz::alarms::soundTypeItems(), rowFrame(6, 165, 85, kListH));
    // Both sound lists start disabled.
    voiceType_PopBtn_->setEnabled(false);
    makeLabel(box, "持续时间", rowFrame(6, 255, 65), Qt::AlignCenter);
    timeLength_PopBtn_ = makePopUp(box, wz::alarms::durationItems(), rowFrame(6, 320, 85, kListH));
    timeLength_PopBtn_->setEnabled(false);

    makeLabel(box, "报警预置位：", rowFrame(7, 10, listX - 15));
    alarmPresetPosition_PopBtn_ = makePopUp(box, wz::alarms::presetItems(), rowFrame(7, listX, listW, kListH));
    setAlarmLinkage_Btn_ = makeActionButton(box, localizedString("设置"), setButtonFrame(box, 7));

    // "获取" under the box, right-aligned with its "设置".
    getAllInfos_btn_ = makeActionButton(
        this, localizedString("获取"), QRectF(kInset + W - kButtonW - 10, nextBoxTop_ + 8, kButtonW, kButtonH));

    QCheckBox *alarmSound = alerrtVoice_Btn_;
    // The lambda captures the check box pointer by value for clickUselessForButton.
    connect(alerrtVoice_Btn_, &QCheckBox::clicked, this, [this, alarmSound] { clickUselessForButton(alarmSound); });
    connect(setEmailAlert_Btn_, &QPushButton::clicked, this, &Page::setForEmailSettings);
    connect(setFTPAlert_Btn_, &QPushButton::clicked, this, &Page::setForFTPSettings);
    connect(setAlarmLinkage_Btn_, &QPushButton::clicked, this, &Page::setForAlarmLinkage);
    connect(getAllInfos_btn_, &QPushButton::clicked, this, &Page::clickToGetAllInfos);
    box->show();
    // As a direct child of the page, the button is not shown by box->show() and needs its own
    // call.
    getAllInfos_btn_->show();
}

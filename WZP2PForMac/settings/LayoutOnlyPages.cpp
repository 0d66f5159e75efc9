/*
 * Builds the widgets of the layout-only device pages each time a page appears, and removes them
 * when it disappears; both steps are skipped while the window is miniaturized. The audio and
 * picture pages lay out a light group box holding captions, fields, pop-ups and 设置/获取 buttons,
 * with frames measured from the box's bottom. The title-button pages show one large button titled
 * by a localized key, and EmptyDevicePage only names itself. Only the audio page wires its
 * controls: its radio pair and its volume fields' length cap.
 */
#include "WZP2PForMac/settings/LayoutOnlyPages.h"

#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using wz::settings::fromBottom;
using wz::shell::localizedString;

namespace {

// Layout sizes in points: the box's left inset and width, and the size of a caption row.
constexpr double kInset = 13.9;
constexpr double kBoxWidth = 444.4;
constexpr double kLabelW = 108.3, kLabelH = 19.4;
// The fill that lightBox gives every box it makes.
const QColor kBoxGround(231, 231, 231);

// A group box at the page's top, kInset from the left, with the light fill; the caller picks the
// height.
CircleBorderView *lightBox(QWidget *page, const QString &title, double height) {
    auto *box = wz::settings::makeGroupBox(page, title, QRectF(kInset, 0, kBoxWidth, height));
    box->setTotalBgColor(kBoxGround);
    return box;
}

}  // namespace

// ---------------------------------------------------------------- audio

AudioSettingsViewController::~AudioSettingsViewController() {
    // The volume fields report to this page; they stop before it goes.
    if (inputVolume_TF_) inputVolume_TF_->disconnect(this);
    if (outputVolume_TF_) outputVolume_TF_->disconnect(this);
}

void AudioSettingsViewController::viewWillAppear() {
    // A miniaturized window neither builds nor tears down, so the widgets built before are kept
    // across the round trip.
    if (isInMiniaturizeState()) return;
    setUpAudioSettingViews();
}

void AudioSettingsViewController::viewWillDisappear() {
    if (isInMiniaturizeState()) return;
    // Paired with viewWillAppear, which builds a new box on each appearance.
    wz::settings::removeAllSubviews(this);
}

void AudioSettingsViewController::setUpAudioSettingViews() {
    // 181.6 holds six rows: row 5 starts at 9.7 + 5 × 25 = 134.7 and ends at 154.1, leaving the
    // rest for the title.
    auto *box = lightBox(this, localizedString("音频设置"), 181.6);
    audioSetting_V_ = box;
    const double W = box->width();
    // Rows from the bottom; each label 5.6 above the one below.
    auto rowY = [](int n) { return 9.7 + n * (kLabelH + 5.6); };
    // Caption n sits at x 10, kLabelW wide, on row n counted from the box's bottom.
    auto caption = [&](int n, const char *key) {
        wz::settings::makeCaption(box, localizedString(key), fromBottom(box, QRectF(10, rowY(n), kLabelW, kLabelH)));
    };
    // A control of height h is centred on row n's caption, just right of the caption column: a
    // 22.2-high one in row 0 gets y = 9.7 + 9.7 − 11.1 = 8.3.
    auto controlFrame = [&](int n, double w, double h) {
        return fromBottom(box, QRectF(10 + kLabelW, rowY(n) + kLabelH / 2 - h / 2, w, h));
    };
    caption(0, "输出音量：");
    outputVolume_TF_ = wz::settings::makeTextField(box, controlFrame(0, 177.8, 22.2));
    // The range hint sits 5 past the field's right end, on the caption's row.
    wz::settings::makeCaption(box, QStringLiteral("1-13"),
                              fromBottom(box, QRectF(10 + kLabelW + 177.8 + 5, rowY(0), 100, kLabelH)));
    caption(1, "输入音量：");
    inputVolume_TF_ = wz::settings::makeTextField(box, controlFrame(1, 177.8, 22.2));
    wz::settings::makeCaption(box, QStringLiteral("1-16"),
                              fromBottom(box, QRectF(10 + kLabelW + 177.8 + 5, rowY(1), 100, kLabelH)));
    caption(2, "音频输入：");
    audioInput_PopBtn_ = wz::settings::makePopUp(
        box, {localizedString("麦克风输入"), localizedString("线性输入")}, controlFrame(2, 177.8, 22.2));
    caption(3, "音频格式：");
    audioFormat_PopBtn_ =
        wz::settings::makePopUp(box, {QStringLiteral("G711"), QStringLiteral("Gfdfd")}, controlFrame(3, 177.8, 22.2));
    caption(4, "采集音频：");
    on_CollectAudio_Btn_ = new QRadioButton(localizedString("开启"), box);
    off_CollectAudio_Btn_ = new QRadioButton(localizedString("关闭"), box);
    // The two exclude each other through their own actions.
    on_CollectAudio_Btn_->setAutoExclusive(false);
    off_CollectAudio_Btn_->setAutoExclusive(false);
    wz::settings::place(on_CollectAudio_Btn_, controlFrame(4, 90.3, 20));
    // The off button uses the same frame moved one button width to the right.
    wz::settings::place(off_CollectAudio_Btn_, controlFrame(4, 90.3, 20).translated(90.3, 0));
    // The pair starts with 开启 chosen.
    on_CollectAudio_Btn_->setChecked(true);
    caption(5, "码流类型：");
    codeStramType_PopBtn_ = wz::settings::makePopUp(
        box, {localizedString("主码流"), localizedString("次码流")}, controlFrame(5, 177.8, 22.2));

    // 设置 is centred on row 2 by its 25-point height: 9.7 + 2 × 25 + 9.7 − 12.5 = 56.9. 获取 goes 35
    // further from the bottom, and both sit 85 from the box's right edge.
    const double setY = rowY(2) + kLabelH / 2 - 12.5;
    setInfoOfAudioSettingV_btn_ =
        wz::settings::makeActionButton(box, localizedString("设置"), fromBottom(box, QRectF(W - 85, setY, 75, 25)));
    getInfoOfAudioSettingV_btn_ = wz::settings::makeActionButton(
        box, localizedString("获取"), fromBottom(box, QRectF(W - 85, setY + 25 + 10, 75, 25)));

    // With exclusivity off, clicking a checked radio button would uncheck it; the handlers set
    // both buttons by hand so the clicked one always ends up checked and the other unchecked.
    connect(on_CollectAudio_Btn_, &QRadioButton::clicked, this,
            &AudioSettingsViewController::clickToTurnOnCollectAudioButtonSelect);
    connect(off_CollectAudio_Btn_, &QRadioButton::clicked, this,
            &AudioSettingsViewController::clickToTurnOffCollectAudioButtonDisSelect);
    // Only textEdited, which typing emits, triggers the cap. The setText inside
    // controlTextDidChange does not emit it, so the cap never calls itself again.
    for (QLineEdit *field : {inputVolume_TF_.data(), outputVolume_TF_.data()})
        connect(field, &QLineEdit::textEdited, this, [this, field] { controlTextDidChange(field); });
    // The box is created as a child of a page that may already be visible, so it is shown
    // explicitly.
    box->show();
}

void AudioSettingsViewController::clickToTurnOnCollectAudioButtonSelect() {
    on_CollectAudio_Btn_->setChecked(true);
    off_CollectAudio_Btn_->setChecked(false);
}

void AudioSettingsViewController::clickToTurnOffCollectAudioButtonDisSelect() {
    off_CollectAudio_Btn_->setChecked(true);
    on_CollectAudio_Btn_->setChecked(false);
}

void AudioSettingsViewController::controlTextDidChange(QLineEdit *edited) {
    // Typing a fourth character, as in 1234, leaves 123; pasting 12345 also leaves 123.
    for (QLineEdit *field : {inputVolume_TF_.data(), outputVolume_TF_.data()})
        if (field && field == edited && field->text().size() >= 4) field->setText(field->text().left(3));
}

// ---------------------------------------------------------------- picture

void PicutreSettingsViewController::viewWillAppear() {
    if (isInMiniaturizeState()) return;
    setSmartTrackViews();
}

void PicutreSettingsViewController::viewWillDisappear() {
    if (isInMiniaturizeState()) return;
    wz::settings::removeAllSubviews(this);
}

// A box 77.3 high: the check box takes the left half, and at 20 from the bottom 设置 sits 85 from
// the right edge with 获取 170 from it. None of the three is connected.
void PicutreSettingsViewController::setSmartTrackViews() {
    auto *box = lightBox(this, localizedString("智能追踪"), 77.3);
    smartTrack_V_ = box;
    const double W = box->width();
    smartTrack_Btn_ =
        wz::settings::makeCheckBox(box, localizedString("智能追踪"), fromBottom(box, QRectF(10, 20, W / 2, 25)));
    setSmartTrackInfos_Btn_ =
        wz::settings::makeActionButton(box, localizedString("设置"), fromBottom(box, QRectF(W - 85, 20, 75, 25)));
    getSmartTrackInfos_Btn_ =
        wz::settings::makeActionButton(box, localizedString("获取"), fromBottom(box, QRectF(W - 170, 20, 75, 25)));
    box->show();
}

// ---------------------------------------------------------------- title-button pages

TitleButtonSettingsPage::TitleButtonSettingsPage(const char *titleKey, QWidget *parent)
    : CameraSettingsPage(parent), titleKey_(titleKey) {}

void TitleButtonSettingsPage::viewWillAppear() {
    if (isInMiniaturizeState()) return;
    // A new button is made on each appearance; button_, a QPointer, becomes null if the button is
    // destroyed.
    button_ = new QPushButton(localizedString(titleKey_), this);
    // A 300×300 frame at x 10, measured with fromBottom like the boxes' rows.
    wz::settings::place(button_, wz::settings::fromBottom(this, QRectF(10, 20, 300, 300)));
    button_->show();
}

void TitleButtonSettingsPage::viewWillDisappear() {
    if (isInMiniaturizeState()) return;
    wz::settings::removeAllSubviews(this);
}

// Only the object name is set; the page adds no widgets of its own.
EmptyDevicePage::EmptyDevicePage(const QString &name, QWidget *parent) : CameraSettingsPage(parent) {
    setObjectName(name);
}

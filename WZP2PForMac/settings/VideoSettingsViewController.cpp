/*
 * Builds the video page's two group boxes, stacked with a 6-point gap, whenever the page appears.
 * It removes every widget and clears the matching members when the page disappears. Controls
 * within a box are placed top-down on a fixed row pitch below the box's title band. The two
 * rate-control radio buttons are kept exclusive by their own slots rather than by Qt. Each set
 * button is wired to its handler as it is made.
 */
#include "WZP2PForMac/settings/VideoSettingsViewController.h"

#include "WZP2PForMac/settings/AlertSettingsViewController.h"
#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

using wz::settings::makeActionButton;
using wz::settings::makePopUp;
using wz::settings::place;
using wz::shell::localizedString;

namespace {

using Page = VideoSettingsViewController;

constexpr double kInset = 13.9;
// kTitleBand is the space under each box's title; rows start below it and advance kRowPitch apart.
constexpr double kTitleBand = 22, kRowPitch = 25, kBottomPad = 6;
constexpr double kRowH = 20, kListH = 22, kButtonW = 75, kButtonH = 25;
constexpr double kLabelW = 110, kControlX = 125;
const QColor kBoxGround(231, 231, 231);

// Two rows give 22 + 50 + 6 = 78 points; nine give 22 + 225 + 6 = 253.
double boxHeight(int rows) { return kTitleBand + rows * kRowPitch + kBottomPad; }

// Controls of another height are centred on the 20-point row band. A 22-point list starts 1 point
// higher and a 25-point button 2.5 points higher.
QRectF rowFrame(int row, double x, double w, double h = kRowH) {
    return QRectF(x, kTitleBand + row * kRowPitch + (kRowH - h) / 2, w, h);
}

// The button is right-aligned 10 points in from the box's edge. The box must already have its
// width.
QRectF setButtonFrame(const QWidget *box, int row) {
    return rowFrame(row, box->width() - kButtonW - 10, kButtonW, kButtonH);
}

// The width is AlertSettingsViewController's box width, so both pages' boxes line up.
CircleBorderView *lightBox(QWidget *page, const char *titleKey, double top, double height) {
    CircleBorderView *box = wz::settings::makeGroupBox(
        page, localizedString(titleKey), QRectF(kInset, top, AlertSettingsViewController::kBoxWidth, height));
    box->setTotalBgColor(kBoxGround);
    return box;
}

QLabel *label(QWidget *box, const QString &text, const QRectF &frame) {
    auto *l = new QLabel(text, box);
    l->setTextFormat(Qt::PlainText);
    l->setFont(wz::shell::systemFont(13));
    // The label's background lets the box's gray ground show through.
    l->setAttribute(Qt::WA_TranslucentBackground);
    place(l, frame);
    return l;
}

QLabel *caption(QWidget *box, const char *key, int row) {
    return label(box, localizedString(key), rowFrame(row, 10, kLabelW));
}

QLineEdit *field(QWidget *box, const QString &text, const QRectF &frame) {
    auto *f = new QLineEdit(text, box);
    place(f, frame);
    return f;
}

QStringList numbers(int first, int last) {
    QStringList out;
    for (int n = first; n <= last; ++n) out << QString::number(n);
    return out;
}

QRadioButton *radio(QWidget *box, const char *key, const QRectF &frame, bool on) {
    auto *r = new QRadioButton(localizedString(key), box);
    // Auto-exclusion is off; the two selection slots below keep exactly one choice checked.
    r->setAutoExclusive(false);
    r->setChecked(on);
    place(r, frame);
    return r;
}

}  // namespace

VideoSettingsViewController::VideoSettingsViewController(QWidget *parent) : CameraSettingsPage(parent) {
    setObjectName(QStringLiteral("VideoSettingsViewController"));
}

void VideoSettingsViewController::viewWillAppear() {
    if (isInMiniaturizeState()) return;
    setUpVideoSetViews();
}

void VideoSettingsViewController::viewWillDisappear() {
    if (isInMiniaturizeState()) return;
    wz::settings::removeAllSubviews(this);
    // The members are cleared with the removal, so none refers to a widget of the removed page
    // until the next setUpVideoSetViews.
    videoCode_V_ = videoParam_V_ = nullptr;
    videoCodeType_PopBtn_ = frequency_PopBtn_ = videoCodeQuality_PopBtn_ = frameRate_PopBtn_ = nullptr;
    codeStream_PopBtn_ = resolution_PopBtn_ = nullptr;
    fixFrameRate_Btn_ = variableFrameRate_Btn_ = nullptr;
    mainFrameInterval_TF_ = bitRate_TF_ = nullptr;
    videoCode_Set_Btn_ = VideoParam_resolution_Set_Btn_ = VideoParam_Set_Btn_ = nullptr;
}

void VideoSettingsViewController::setUpVideoSetViews() {
    // The second box starts at 78 + 6 = 84 points, below the first.
    videoCode_V_ = lightBox(this, "视频编码", 0, boxHeight(2));
    videoParam_V_ = lightBox(this, "视频参数", boxHeight(2) + 6, boxHeight(9));
    // Both boxes must exist before these calls, which read videoCode_V_ and videoParam_V_.
    setUpVideoCodeAllViews();
    setUpVideoParamAllViews();
    videoCode_V_->show();
    videoParam_V_->show();
}

void VideoSettingsViewController::setUpVideoCodeAllViews() {
    CircleBorderView *box = videoCode_V_;
    caption(box, "视频编码：", 0);
    videoCodeType_PopBtn_ =
        makePopUp(box, {QStringLiteral("mainprofile"), QStringLiteral("22323profileasasfdsfadsfsdfsd")},
                  rowFrame(0, kControlX, 180, kListH));
    caption(box, "频率：", 1);
    frequency_PopBtn_ =
        makePopUp(box, {QStringLiteral("50HZ"), QStringLiteral("60HZ")}, rowFrame(1, kControlX, 180, kListH));
    videoCode_Set_Btn_ = makeActionButton(box, localizedString("设置"), setButtonFrame(box, 1));
    connect(videoCode_Set_Btn_, &QPushButton::clicked, this, &Page::setTheVideoCodeInfos);
}

void VideoSettingsViewController::setUpVideoParamAllViews() {
    CircleBorderView *box = videoParam_V_;
    // Row 0 of the parameter box holds only this hint, so the first control row is row 1.
    label(box, QStringLiteral("(%1)").arg(localizedString("值越小，图像质量越高")), rowFrame(0, 10, 300));
    caption(box, "视频编码质量：", 1);
    videoCodeQuality_PopBtn_ = makePopUp(box, numbers(1, 6), rowFrame(1, kControlX, 100, kListH));
    caption(box, "视频编码控制：", 2);
    // Fixed rate starts checked and variable unchecked.
    fixFrameRate_Btn_ = radio(box, "固定码率", rowFrame(2, kControlX, 90), true);
    variableFrameRate_Btn_ = radio(box, "可变码率", rowFrame(2, kControlX + 95, 90), false);
    caption(box, "主帧间隔", 3);
    mainFrameInterval_TF_ = field(box, QStringLiteral("25"), rowFrame(3, kControlX, 100, kListH));
    label(box, QStringLiteral("(%1)").arg(QStringLiteral("2-150")), rowFrame(3, kControlX + 105, 80));
    caption(box, "帧率：", 4);
    frameRate_PopBtn_ = makePopUp(box, numbers(1, 12), rowFrame(4, kControlX, 100, kListH));
    label(box, QStringLiteral("fps"), rowFrame(4, kControlX + 105, 40));
    caption(box, "码率：", 5);
    bitRate_TF_ = field(box, QStringLiteral("1025"), rowFrame(5, kControlX, 100, kListH));
    label(box, QStringLiteral("20-2048"), rowFrame(5, kControlX + 105, 80));
    caption(box, "码流类型：", 6);
    codeStream_PopBtn_ = makePopUp(box, {localizedString("主码流"), localizedString("次码流")},
                                   rowFrame(6, kControlX, 100, kListH));
    caption(box, "分辨率：", 7);
    resolution_PopBtn_ =
        makePopUp(box, {QStringLiteral("640*252"), QStringLiteral("1640*552"), QStringLiteral("260*52")},
                  rowFrame(7, kControlX, 100, kListH));
    // The row-7 button sets the resolution beside its list. The row-8 button, alone in the box's
    // last row, sets the other parameters.
    VideoParam_resolution_Set_Btn_ = makeActionButton(box, localizedString("设置"), setButtonFrame(box, 7));
    VideoParam_Set_Btn_ = makeActionButton(box, localizedString("设置"), setButtonFrame(box, 8));

    // Each slot checks its own button and unchecks the other, so a click on either leaves exactly
    // one checked.
    connect(fixFrameRate_Btn_, &QRadioButton::clicked, this, &Page::setFixFrameRateButtonSelect);
    connect(variableFrameRate_Btn_, &QRadioButton::clicked, this, &Page::setVariableFrameRateButtonSelect);
    connect(VideoParam_resolution_Set_Btn_, &QPushButton::clicked, this, &Page::setTheVideoResolution);
    connect(VideoParam_Set_Btn_, &QPushButton::clicked, this, &Page::setTheVideoParamInfos);
}

void VideoSettingsViewController::setFixFrameRateButtonSelect() {
    // A click on a button that is already checked leaves it checked, because this sets it again.
    fixFrameRate_Btn_->setChecked(true);
    variableFrameRate_Btn_->setChecked(false);
}

void VideoSettingsViewController::setVariableFrameRateButtonSelect() {
    fixFrameRate_Btn_->setChecked(false);
    variableFrameRate_Btn_->setChecked(true);
}

void VideoSettingsViewController::setTheVideoParamInfos() {
    // The fixed-rate choice is all this set looks at; nothing is sent.
    (void)fixFrameRate_Btn_->isChecked();
}

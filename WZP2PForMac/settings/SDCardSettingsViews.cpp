// The SD-card page's controls: the plan-recording rows, the two capacity
// rows, the schedule editor and the buttons under it. Frames are Qt's
// top-left points in the page, in the page design's sizes.
#include "WZP2PForMac/settings/SDCardSettingsViewController.h"

#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/ShellStyle.h"

#include <QLabel>

using wz::shell::localizedString;

namespace {

// Left margin of every row in the page design's units.
constexpr double kLeft = 13.9;
constexpr double kButtonW = 75, kButtonH = 25;
constexpr double kLabelH = 19.4;
constexpr double kCaptionW = 133.3, kValueW = 100;
constexpr QSizeF kEditorSize(512, 240);

// A light grey label that is not a caption field.
QLabel *makeNote(QWidget *parent, const QString &text, const QRectF &frame, double points = 13) {
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(wz::shell::systemFont(points));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, wz::shell::lightGrayTextColor());
    l->setPalette(p);
    wz::settings::place(l, frame);
    return l;
}

// A row's control of height h centred on a row of button height from top y.
QRectF centred(double x, double top, double w, double h) { return QRectF(x, top + (kButtonH - h) / 2, w, h); }

}  // namespace

void SDCardSettingsViewController::setUpSDCardInfosViews() {
    using namespace wz::settings;
    // Row 1: plan recording.
    startUsePlanRecord_Btn_ = makeCheckBox(this, localizedString("启用计划录像"), QRectF(kLeft, 0, 200, kButtonH));

    // Row 2: stream and file length.
    const double row2 = kButtonH + 5.6;
    streamType_Label_ = makeCaption(this, localizedString("码流类型："), centred(kLeft, row2, kCaptionW, kLabelH));
    // applyRecAutoParam replaces these three entries with two once the camera answers.
    streamType_PopBtn_ = makePopUp(this, {localizedString("主码流"), localizedString("次码流"), localizedString("第三码流")},
                                   QRectF(kLeft + 100, row2, 100, kButtonH));
    // Disabled until a recording read enables them, unless the camera is a fisheye or
    // factory-locked.
    streamType_Label_->setEnabled(false);
    streamType_PopBtn_->setEnabled(false);
    // The length group starts at 243.9: two 100-wide controls plus a 30 gap after the margin.
    const double lengthX = kLeft + 100 + 100 + 30;
    recordTimeLength_Label_ = makeCaption(this, localizedString("录像长度："), centred(lengthX, row2, 80, kLabelH));
    recordTimeLength_TF_ = makeTextField(this, centred(lengthX + 80, row2, 50, kLabelH));
    recordTimeLength_Unit_Notice_Label_ = makeNote(this, localizedString("秒"), centred(lengthX + 140, row2, 40, kLabelH));
    // The range note follows the form and matches the check that form applies: only the full form
    // refuses values outside 15 to 900.
    const QString range = earlier_ ? QStringLiteral("1~900") : QStringLiteral("15~900");
    recordTimeLength_Range_Notice_Label_ =
        makeNote(this, localizedString("(%1)").arg(range), centred(lengthX + 163.3, row2, 80, kLabelH), 13);
    // textEdited fires only for user edits, so the filter's own setText does not retrigger it.
    connect(recordTimeLength_TF_, &QLineEdit::textEdited, this,
            [this] { controlTextDidChange(recordTimeLength_TF_); });

    // Rows 3 and 4: the card.
    const double row3 = row2 + kButtonH + 20.6;
    // Values start at 147.2 and the buttons start at 267.2.
    const double valueX = kLeft + kCaptionW, buttonX = valueX + kValueW + 20;
    sdCard_TotalCapacity_Label_ = makeCaption(this, localizedString("SD卡总空间："), centred(kLeft, row3, kCaptionW, kLabelH));
    sdCard_TotalCapacity_Range_Label_ = makeCaption(this, QString(), centred(valueX, row3, kValueW, kLabelH));
    getSDCardInfos_Btn222_ = makeActionButton(this, localizedString("获取"), QRectF(buttonX, row3, kButtonW, kButtonH));
    // Row 4 starts at 106.8.
    const double row4 = row3 + kButtonH + 5.6;
    sdCard_UsefulCapacity_Label_ =
        makeCaption(this, localizedString("SD卡可用空间："), centred(kLeft, row4, kCaptionW, kLabelH));
    sdCard_UsefulCapacity_Range_Label_ = makeCaption(this, QString(), centred(valueX, row4, kValueW, kLabelH));
    formatSDCard_Btn_ = makeActionButton(this, localizedString("格式化"), QRectF(buttonX, row4, kButtonW, kButtonH));
    // Formatting stays off until a card reply reports a nonzero total.
    formatSDCard_Btn_->setEnabled(false);

    // Row 5: the schedule editor (the earlier form has none).
    const double row5 = row4 + kButtonH + 10;
    double row6 = row4 + kButtonH + 25.6;
    if (!earlier_) {
        oneWeekSelctView_ = new OneWeekRecSelectHalfAnHourView(kEditorSize, this);
        place(oneWeekSelctView_, QRectF(QPointF(kLeft, row5), kEditorSize));
        // The offsets are copied at build time, so their setters must run before the page appears.
        oneWeekSelctView_->setSuperView_window_Offset_Min_X(window_Offset_Min_X_);
        oneWeekSelctView_->setSuperView_window_Offset_Min_Y(window_Offset_Min_Y_);
        row6 = row5 + kEditorSize.height() + 25.6;
    }

    // Row 6: "获取" under "格式化", "设置", and the schedule's buttons.
    getSDCardInfos_Btn_ = makeActionButton(this, localizedString("获取"), QRectF(buttonX, row6, kButtonW, kButtonH));
    setSDCardInfos_Btn_ =
        makeActionButton(this, localizedString("设置"), QRectF(buttonX + kButtonW + 20, row6, kButtonW, kButtonH));
    if (!earlier_) {
        // "清除列表" sits at 172.2 and "全选列表" at 77.2, both left of "获取"; "设置" sits at 362.2.
        clearAllList_Btn_ = makeActionButton(this, localizedString("清除列表"),
                                             QRectF(buttonX - 20 - kButtonW, row6, kButtonW, kButtonH));
        selectAllList_Btn_ = makeActionButton(this, localizedString("全选列表"),
                                              QRectF(buttonX - 2 * (20 + kButtonW), row6, kButtonW, kButtonH));
        connect(selectAllList_Btn_, &QPushButton::clicked, this, &SDCardSettingsViewController::clickToSelectAllList);
        connect(clearAllList_Btn_, &QPushButton::clicked, this, &SDCardSettingsViewController::clickToClearAllList);
    }

    // Both "获取" buttons share one handler, and only one of them is visible at a time.
    connect(getSDCardInfos_Btn222_, &QPushButton::clicked, this, &SDCardSettingsViewController::clickToGetInfosOfSDCard);
    connect(getSDCardInfos_Btn_, &QPushButton::clicked, this, &SDCardSettingsViewController::clickToGetInfosOfSDCard);
    connect(formatSDCard_Btn_, &QPushButton::clicked, this, &SDCardSettingsViewController::clickToFormatSDCard);
    connect(setSDCardInfos_Btn_, &QPushButton::clicked, this, &SDCardSettingsViewController::clickToSetInfosOfSDCard);
    // Children created after the page is shown stay hidden unless shown explicitly.
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) w->show();
}

// The recording views show together, the upper "获取" instead of them.
void SDCardSettingsViewController::setHiddenForSomeSDCardRecordViewsIsHidden(bool hidden) {
    const QList<QWidget *> recording = {startUsePlanRecord_Btn_,   streamType_Label_,
                                        streamType_PopBtn_,        recordTimeLength_Label_,
                                        recordTimeLength_TF_,      recordTimeLength_Unit_Notice_Label_,
                                        recordTimeLength_Range_Notice_Label_, oneWeekSelctView_,
                                        selectAllList_Btn_,        clearAllList_Btn_,
                                        getSDCardInfos_Btn_,       setSDCardInfos_Btn_};
    for (QWidget *w : recording)
        if (w) w->setHidden(hidden);
    // The upper "获取" takes the opposite state, so it shows exactly when the recording views are
    // hidden.
    if (getSDCardInfos_Btn222_) getSDCardInfos_Btn222_->setHidden(!hidden);
}

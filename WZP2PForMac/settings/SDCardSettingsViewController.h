#pragma once
// The SD-card page of one camera: the card's total and free space and its
// format, and plan recording: the switch, the stream, the length of each
// recording file (15 to 900 s) and the weekly half-hour schedule, which the
// schedule editor shows and edits. A set is one cycle of up to two commands
// (recording parameters, then the schedule) that ends in one notice; a
// changed stream restarts the camera, which the page marks. Replies are
// parsed on the camera's receive thread and applied on the main thread.
// The OpenGL build's earlier form shows the card and its format only: no
// plan-recording exchange and no schedule, "设置" sends nothing, the file
// length is only cut to three characters (range "1~900"), and it has no
// miniaturised-window check.
#include "WZP2PForMac/settings/DeviceSettingsPage.h"
#include "WZP2PForMac/settings/OneWeekRecSelectHalfAnHourView.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <memory>

class QuantumTime;
class RecAutoParam;
class SDCard;

class SDCardSettingsViewController : public DeviceSettingsPage {
    Q_OBJECT
public:
    explicit SDCardSettingsViewController(QWidget *parent = nullptr);
    ~SDCardSettingsViewController() override;

    void setWindow_Offset_Min_X(double x) { window_Offset_Min_X_ = x; }
    void setWindow_Offset_Min_Y(double y) { window_Offset_Min_Y_ = y; }

    // ---- requests
    void getTheInfosOfSDCard();       // 0x4187 when supported, else 0x7112
    void getTheSDCardRecordInfos();   // 0x6105, then 0x6107

    // ---- actions
    void clickToGetInfosOfSDCard();
    void clickToFormatSDCard();
    void clickToSetInfosOfSDCard();
    void clickToSelectAllList();
    void clickToClearAllList();
    // The format question and its confirm; the stream question and its confirm.
    void prensentToWindowForRestartDevice();
    void restartDevice();
    void prensentToWindowForSetInfosToChangeStreamForDevice();
    void setInfosToChangeStreamForDevice();
    void respondsToTheSetBtn();
    void setTheSDCardRecordInfos();
    // Keeps only digits, at most three, and no lone "0" (the earlier form:
    // only the first three characters).
    void controlTextDidChange(QLineEdit *edited);
    static QString filterFileLength(const QString &text);
    bool isEarlierForm() const { return earlier_; }

    // ---- state
    const std::shared_ptr<RecAutoParam> &recAutoParam() const { return recAutoParam_; }
    const std::shared_ptr<QuantumTime> &quantumTime() const { return quantumTime_; }
    const std::shared_ptr<SDCard> &sdcard() const { return sdcard_; }
    int32_t now_u32Stream() const { return now_u32Stream_; }
    bool setSuccess_recAutoParam() const { return setSuccess_recAutoParam_; }
    bool setSuccess_quantumTime() const { return setSuccess_quantumTime_; }
    bool isSetting() const { return cycle_.active; }

    // ---- controls (null while the page is not shown)
    QCheckBox *startUsePlanRecord_Btn() const { return startUsePlanRecord_Btn_; }
    QMRTextField *streamType_Label() const { return streamType_Label_; }
    QComboBox *streamType_PopBtn() const { return streamType_PopBtn_; }
    QLineEdit *recordTimeLength_TF() const { return recordTimeLength_TF_; }
    QMRTextField *sdCard_TotalCapacity_Range_Label() const { return sdCard_TotalCapacity_Range_Label_; }
    QMRTextField *sdCard_UsefulCapacity_Range_Label() const { return sdCard_UsefulCapacity_Range_Label_; }
    QMRButton *getSDCardInfos_Btn222() const { return getSDCardInfos_Btn222_; }
    QMRButton *formatSDCard_Btn() const { return formatSDCard_Btn_; }
    OneWeekRecSelectHalfAnHourView *oneWeekSelctView() const { return oneWeekSelctView_; }
    QMRButton *selectAllList_Btn() const { return selectAllList_Btn_; }
    QMRButton *clearAllList_Btn() const { return clearAllList_Btn_; }
    QMRButton *getSDCardInfos_Btn() const { return getSDCardInfos_Btn_; }
    QMRButton *setSDCardInfos_Btn() const { return setSDCardInfos_Btn_; }

    // ---- texts
    static QString formatQuestion();  // "格式化将清除SD卡中的所有数据，是否继续?"
    static QString streamQuestion();  // "切换码流将会导致设备重启，是否继续?"
    static QString rangeNotice();     // "时间范围为15秒至900秒!"

protected:
    void pageWillAppear() override;
    void pageWillDisappear() override;
    ReplyHandler replyHandler() const override;
    void factoryPasswordLockApplied(bool locked) override;
    bool checksMiniaturizedWindow() const override { return !earlier_; }

private:
    // Commands of this page still unanswered, so that replies to commands
    // others sent change nothing here.
    struct Outstanding {
        int recSet = 0, scheduleSet = 0, format = 0;
    };
    struct SetCycle {
        bool active = false;
        bool recSent = false, scheduleSent = false;
        int replies = 0;
        bool changedStream = false;
    };

    void setUpSDCardInfosViews();
    void setHiddenForSomeSDCardRecordViewsIsHidden(bool hidden);
    void showCapacities(const QString &total, const QString &available);

    // reply steps (main thread)
    void applyRecAutoParam(const std::shared_ptr<RecAutoParam> &rec);
    void applyQuantumTime(const std::shared_ptr<QuantumTime> &record);
    void lowerGetBackLater();
    void applyBasicCard(int status, const std::shared_ptr<SDCard> &card);
    void applyCardState(const std::shared_ptr<SDCard> &card);
    void onFormatReply(bool ok);
    void onRecSetReply(bool ok);
    void onScheduleSetReply(bool ok);
    void showSetBtnInfosForClick();
    void endCycle(const QString &notice);

    const bool earlier_;
    double window_Offset_Min_X_ = 0, window_Offset_Min_Y_ = 0;
    std::shared_ptr<RecAutoParam> recAutoParam_;
    std::shared_ptr<QuantumTime> quantumTime_;
    std::shared_ptr<SDCard> sdcard_;
    int32_t now_u32Stream_ = 0;
    bool setSuccess_recAutoParam_ = false, setSuccess_quantumTime_ = false;
    Outstanding outstanding_;
    SetCycle cycle_;

    QPointer<QCheckBox> startUsePlanRecord_Btn_;
    QPointer<QMRTextField> streamType_Label_, recordTimeLength_Label_, sdCard_TotalCapacity_Label_,
        sdCard_UsefulCapacity_Label_;
    QPointer<QComboBox> streamType_PopBtn_;
    QPointer<QLineEdit> recordTimeLength_TF_;
    QPointer<QWidget> recordTimeLength_Unit_Notice_Label_, recordTimeLength_Range_Notice_Label_;
    QPointer<QMRTextField> sdCard_TotalCapacity_Range_Label_, sdCard_UsefulCapacity_Range_Label_;
    QPointer<QMRButton> getSDCardInfos_Btn222_, formatSDCard_Btn_, selectAllList_Btn_, clearAllList_Btn_,
        getSDCardInfos_Btn_, setSDCardInfos_Btn_;
    QPointer<OneWeekRecSelectHalfAnHourView> oneWeekSelctView_;
};

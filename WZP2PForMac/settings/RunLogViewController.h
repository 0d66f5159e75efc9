#pragma once
// The run-log page, listed while the run log is unlocked: its switch turns
// the log off again (and the settings page drops the page from its menu),
// two choices keep all messages or errors only, and the log folder is shown
// with a right-click menu that opens it. Main thread only.
#include "WZP2PForMac/settings/FolderMenu.h"
#include "WZP2PForMac/settings/SettingsChildPage.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/QMRTextField.h"

#include <QCheckBox>
#include <QPointer>
#include <QRadioButton>

#include <functional>

class RunLog;

class RunLogViewController : public SettingsChildPage {
    Q_OBJECT
public:
    explicit RunLogViewController(RunLog &runLog, QWidget *parent = nullptr);

    std::function<void()> closeLogBlock;
    void setCloseLogBlock(std::function<void()> block) { closeLogBlock = std::move(block); }

    void viewWillAppear() override;
    void viewWillDisappear() override;

    // The switch: the log goes off, whatever the box's new state.
    void clickRunLogSwitch();
    // 1 all messages, 2 errors only.
    void chooseLogType(int type);
    void rightMouseDown(const QPoint &pagePos, const QPoint &globalPos);
    void openFolder();

    QCheckBox *runLogIsOn_Btn() const { return runLogIsOn_Btn_; }
    QRadioButton *allLogOn_Btn() const { return allLogOn_Btn_; }
    QRadioButton *errorLogOn_Btn() const { return errorLogOn_Btn_; }
    QMRTextField *runLog_Path_Label() const { return runLog_Path_Label_; }
    const QString &localPathForMenu() const { return localPathForMenu_; }

    static QRectF boxFrame(double pageWidth);

private:
    RunLog &runLog_;
    QString localPathForMenu_;
    QPointer<CircleBorderView> border_V_;
    QPointer<QCheckBox> runLogIsOn_Btn_;
    QPointer<QRadioButton> allLogOn_Btn_, errorLogOn_Btn_;
    QPointer<QMRTextField> runLog_Path_Label_;
};

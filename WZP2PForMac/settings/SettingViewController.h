#pragma once
// The settings page of the main window: a menu column on the left and, on
// the right, one child page at a time: device and region management,
// parameters, client users, client options, version and, while the run log
// is unlocked, the run log. The child pages are made once and kept. A child
// page that changed the stored devices, regions or users reports it here,
// and the main window's callback makes the live view reload its tree.
// Switching the run log on or off rebuilds the menu. Main thread only.
#include "WZP2PForMac/settings/OtherManageViewController.h"
#include "WZP2PForMac/settings/ParametersViewController.h"
#include "WZP2PForMac/settings/RunLogViewController.h"
#include "WZP2PForMac/settings/VersionViewController.h"
#include "WZP2PForMac/shell/PageNavigation.h"
#include "WZP2PForMac/shell/UserManagePage.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class AlarmLinkageViewController;
class DataBase;
class RunLog;
class VideoManageViewController;

namespace wz {
class UserDefaults;
}

class SettingViewController : public QWidget, public SettingPage {
    Q_OBJECT
public:
    // A child page as the settings page hosts it: its view and its steps.
    struct ChildPage {
        QPointer<QWidget> view;
        std::function<void()> viewWillAppear, viewWillDisappear;
    };

    SettingViewController(DataBase *store, wz::UserDefaults &defaults, RunLog &runLog, QWidget *parent = nullptr);
    ~SettingViewController() override;

    // ---- SettingPage
    QWidget *pageView() override { return this; }
    bool isNeedLiveShowRefrenshData() const override { return isNeedLiveShowRefrenshData_; }
    void setIsNeedLiveShowRefrenshData(bool v) override { isNeedLiveShowRefrenshData_ = v; }
    void setFinalNeedLiveShowRefrenshDataBlock(std::function<void()> block) override {
        finalNeedLiveShowRefrenshDataBlock = std::move(block);
    }
    void resignAllSettingVCTextFieldToBecomeInValid() override;

    std::function<void()> finalNeedLiveShowRefrenshDataBlock;

    // ---- the menu
    void clickToPresentSetItemVCwithButton(int tag);
    void prensentToDeviceManageVC();
    void prensentToParamsSettingVC();
    void prensentToUserManageVC();
    void prensentToOtherManageVC();
    void prensentToVersionVC();
    void presentToRunLogVC();
    // A child page changed the stored devices, regions or users.
    void reportChange();
    // The log callbacks of the version and run-log pages.
    void logOpened();
    void logClosed();

    // ---- state
    QList<QMRButton *> menuButtons() const;
    quint64 devManage_Tag() const { return devManage_Tag_; }
    quint64 version_Tag() const { return version_Tag_; }
    quint64 runLog_Tag() const { return runLog_Tag_; }
    QWidget *currentVC() const { return current_ ? current_->view.data() : nullptr; }
    QWidget *leftV() const { return leftV_; }
    QWidget *rightV() const { return rightV_; }
    QWidget *devManageVC() const { return devManage_.view; }
    ParametersViewController *paramsVC() const { return paramsVC_; }
    UserManageViewController *userManageVC() const { return userManageVC_; }
    OtherManageViewController *OtherManageVC() const { return otherManageVC_; }
    VersionViewController *vesrionVC() const { return versionVC_; }
    RunLogViewController *runLogVC() const { return runLogVC_; }

    // The menu's texts in order (translation keys): five always, the run
    // log's sixth while the log is unlocked.
    static QStringList menuItems(bool runLogShown);
    static QRectF menuButtonFrame(int index);
    static constexpr double kMenuWidth = 200;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void setUpLeftTotalViews();
    void setUpLeftViews();
    void setUpRightView();
    void addAllChildVCs();
    void rebuildMenu();
    void transitionTo(ChildPage *page);
    ChildPage hostPage(QWidget *view, std::function<void()> appear, std::function<void()> disappear);
    // The device and region management page of this build (DeviceManageSlot.cpp).
    ChildPage makeDeviceManagePage();

    DataBase *store_;
    wz::UserDefaults &defaults_;
    RunLog &runLog_;
    bool isNeedLiveShowRefrenshData_ = false;
    bool visible_ = false;
    quint64 devManage_Tag_ = 0, version_Tag_ = 0, runLog_Tag_ = 0;

    QPointer<QWidget> leftV_, rightV_;
    ChildPage devManage_, params_, videoManage_, alarmLinkage_, userManage_, otherManage_, version_, runLog_Page_;
    ChildPage *current_ = nullptr;
    QPointer<ParametersViewController> paramsVC_;
    QPointer<UserManageViewController> userManageVC_;
    QPointer<OtherManageViewController> otherManageVC_;
    QPointer<VersionViewController> versionVC_;
    QPointer<RunLogViewController> runLogVC_;
};

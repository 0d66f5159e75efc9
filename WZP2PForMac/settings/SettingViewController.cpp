/*
 * Builds the settings page: a fixed-width menu column of checkable buttons on the left and a
 * right-hand area that shows one hosted child page at a time. The constructor builds both columns
 * and then creates every child page once, parking each hidden inside the right-hand view. Menu
 * clicks go through clickToPresentSetItemVCwithButton to transitionTo, which swaps the current
 * ChildPage and runs its appear and disappear steps only while the page itself is visible. The
 * version and run-log pages call back when logging is switched, which rebuilds the menu and
 * selects a page. Child pages that change stored data set the refresh flag and fire the main
 * window's callback.
 */
#include "WZP2PForMac/settings/SettingViewController.h"

#include "WZP2PForMac/settings/OtherManageViewController.h"
#include "WZP2PForMac/settings/ParametersViewController.h"
#include "WZP2PForMac/settings/RunLogViewController.h"
#include "WZP2PForMac/settings/SettingsChildPage.h"
#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/settings/VersionViewController.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/RunLog.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/SimplePages.h"
#include "WZP2PForMac/shell/UserManagePage.h"
#include "glviews/WzClientVariant.h"

#include <QHideEvent>
#include <QResizeEvent>
#include <QShowEvent>

using wz::shell::localizedString;

namespace {

// Tags run from 100 in menu order, so button i carries tag 100 + i and the MenuTag values below
// line up with the order of menuItems.
constexpr int kFirstTag = 100;
enum MenuTag { kDevManage = 100, kParams, kUserManage, kOtherManage, kVersion, kRunLog };

}  // namespace

SettingViewController::SettingViewController(DataBase *store, wz::UserDefaults &defaults, RunLog &runLog,
                                             QWidget *parent)
    : QWidget(parent), store_(store), defaults_(defaults), runLog_(runLog) {
    setObjectName(QStringLiteral("SettingViewController"));
    wz::settings::setPageBackground(this);
    setUpLeftTotalViews();
    setUpLeftViews();
    setUpRightView();
    addAllChildVCs();
}

SettingViewController::~SettingViewController() = default;

// The texts are translation keys, passed through localizedString when the buttons are made; their
// order fixes each button's tag.
QStringList SettingViewController::menuItems(bool runLogShown) {
    QStringList items{QStringLiteral("设备管理"), QStringLiteral("参数设置"), QStringLiteral("用户管理"),
                      QStringLiteral("其他管理"), QStringLiteral("版本信息")};
    if (runLogShown) items << QStringLiteral("运行日志");
    return items;
}

// Buttons stack 37.5 apart from a top inset of 13.89; index 2, for example, gives y = 13.89 + 75 =
// 88.89.
QRectF SettingViewController::menuButtonFrame(int index) { return QRectF(12.5, 13.89 + 37.5 * index, 175, 23.61); }

// ---------------------------------------------------------------- building

void SettingViewController::setUpLeftTotalViews() {
    leftV_ = new QWidget(this);
    leftV_->setObjectName(QStringLiteral("leftV"));
}

void SettingViewController::setUpLeftViews() {
    // The run-log entry appears only when the client variant allows the page and the log is
    // currently written to a document.
    const QStringList items = menuItems(clientVariant().runLogPage && runLog_.isOpenLogToDoc());
    // Reset first so that a rebuild with five items leaves both tags at 0.
    runLog_Tag_ = version_Tag_ = 0;
    for (int i = 0; i < items.size(); ++i) {
        const QByteArray key = items[i].toUtf8();
        QMRButton *b = wz::settings::makeMenuButton(leftV_, localizedString(key.constData()), kFirstTag + i,
                                                    menuButtonFrame(i));
        // The tag is captured by value per button, so each button reports its own tag however
        // often the menu is rebuilt.
        connect(b, &QPushButton::clicked, this, [this, tag = kFirstTag + i] { clickToPresentSetItemVCwithButton(tag); });
        // A rebuild always checks the first button again; logOpened and logClosed then move the
        // check by clicking a tag.
        if (i == 0) {
            b->setChecked(true);
            devManage_Tag_ = quint64(kFirstTag);
        }
        b->show();
    }
    // Six items means the run-log entry exists; only then are the version and run-log tags
    // recorded, and logOpened relies on runLog_Tag_ being nonzero to select it.
    if (items.size() == 6) {
        version_Tag_ = kVersion;
        runLog_Tag_ = kRunLog;
    }
}

void SettingViewController::setUpRightView() {
    rightV_ = new QWidget(this);
    rightV_->setObjectName(QStringLiteral("rightV"));
}

// The page is reparented into the right-hand view and hidden until transitionTo picks it.
SettingViewController::ChildPage SettingViewController::hostPage(QWidget *view, std::function<void()> appear,
                                                                 std::function<void()> disappear) {
    view->setParent(rightV_);
    view->hide();
    return ChildPage{view, std::move(appear), std::move(disappear)};
}

void SettingViewController::addAllChildVCs() {
    devManage_ = makeDeviceManagePage();

    // Each controller is kept both as a typed QPointer for the accessors and as a ChildPage whose
    // steps call its own appear and disappear.
    paramsVC_ = new ParametersViewController(store_, &defaults_);
    params_ = hostPage(paramsVC_, [p = paramsVC_] { p->viewWillAppear(); }, [p = paramsVC_] { p->viewWillDisappear(); });
    // Hosted with empty steps, so transitionTo would only show and hide these views.
    videoManage_ = hostPage(new VideoManageViewController, {}, {});
    alarmLinkage_ = hostPage(new AlarmLinkageViewController, {}, {});

    userManageVC_ = new UserManageViewController(store_, defaults_);
    // The QPointer guard makes the callback do nothing if it fires after this page is destroyed;
    // the same guard is used for the log callbacks below.
    userManageVC_->setNeedLiveShowRefrenshDataBlock([self = QPointer<SettingViewController>(this)] {
        if (self) self->reportChange();
    });
    userManage_ = hostPage(userManageVC_, [p = userManageVC_] { p->viewWillAppear(); },
                           [p = userManageVC_] { p->viewWillDisappear(); });

    otherManageVC_ = new OtherManageViewController(defaults_);
    otherManage_ = hostPage(otherManageVC_, [p = otherManageVC_] { p->viewWillAppear(); },
                            [p = otherManageVC_] { p->viewWillDisappear(); });

    versionVC_ = new VersionViewController(runLog_);
    versionVC_->setOpenLogBlock([self = QPointer<SettingViewController>(this)] {
        if (self) self->logOpened();
    });
    version_ = hostPage(versionVC_, [p = versionVC_] { p->viewWillAppear(); }, [p = versionVC_] { p->viewWillDisappear(); });

    runLogVC_ = new RunLogViewController(runLog_);
    runLogVC_->setCloseLogBlock([self = QPointer<SettingViewController>(this)] {
        if (self) self->logClosed();
    });
    runLog_Page_ = hostPage(runLogVC_, [p = runLogVC_] { p->viewWillAppear(); }, [p = runLogVC_] { p->viewWillDisappear(); });

    // The device page starts current without its appear step; showEvent runs that step once the
    // page is first shown.
    current_ = &devManage_;
    if (devManage_.view) devManage_.view->show();
}

void SettingViewController::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    leftV_->setGeometry(0, 0, int(kMenuWidth), height());
    // The right-hand width is clamped at 0, so a window 150 wide gives a zero-width area rather
    // than a negative one.
    rightV_->setGeometry(int(kMenuWidth), 0, qMax(0, width() - int(kMenuWidth)), height());
    // Only the current page is resized; the others get the area's rect when transitionTo shows
    // them.
    if (current_ && current_->view) current_->view->setGeometry(rightV_->rect());
}

// ---------------------------------------------------------------- appearance

// Only the page's own showing and hiding counts: the window's (a
// miniaturised window) does not rebuild the child pages.
void SettingViewController::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // visible_ also guards against running the appear step twice for repeated show events.
    if (e->spontaneous() || visible_) return;
    visible_ = true;
    if (current_ && current_->view) {
        current_->view->setGeometry(rightV_->rect());
        if (current_->viewWillAppear) current_->viewWillAppear();
        current_->view->show();
    }
}

void SettingViewController::hideEvent(QHideEvent *e) {
    QWidget::hideEvent(e);
    if (e->spontaneous() || !visible_) return;
    visible_ = false;
    if (current_ && current_->viewWillDisappear) current_->viewWillDisappear();
}

// Views are swapped even while hidden, but the appear and disappear steps run only while visible_,
// so a page never sees a disappear without an appear.
void SettingViewController::transitionTo(ChildPage *page) {
    // Picking the current page again, or a null page, changes nothing.
    if (!page || page == current_) return;
    if (current_) {
        if (visible_ && current_->viewWillDisappear) current_->viewWillDisappear();
        if (current_->view) current_->view->hide();
    }
    current_ = page;
    // current_ is updated even when the page's view is gone, so the next transition still sees
    // this entry.
    if (!page->view) return;
    page->view->setGeometry(rightV_->rect());
    if (visible_ && page->viewWillAppear) page->viewWillAppear();
    page->view->show();
}

// ---------------------------------------------------------------- menu

QList<QMRButton *> SettingViewController::menuButtons() const {
    // Buttons are ordered by tag, not by child order, so callers get them in menu order.
    QList<QMRButton *> buttons = leftV_->findChildren<QMRButton *>(Qt::FindDirectChildrenOnly);
    std::sort(buttons.begin(), buttons.end(),
              [](QMRButton *a, QMRButton *b) { return wz::settings::tagOf(a) < wz::settings::tagOf(b); });
    return buttons;
}

void SettingViewController::clickToPresentSetItemVCwithButton(int tag) {
    // Exactly one button, the one with the clicked tag, stays checked; an unknown tag unchecks all
    // and switches no page.
    for (QMRButton *b : menuButtons()) b->setChecked(wz::settings::tagOf(b) == tag);
    switch (tag) {
    case kDevManage: prensentToDeviceManageVC(); break;
    case kParams: prensentToParamsSettingVC(); break;
    case kUserManage: prensentToUserManageVC(); break;
    case kOtherManage: prensentToOtherManageVC(); break;
    case kVersion: prensentToVersionVC(); break;
    case kRunLog: presentToRunLogVC(); break;
    default: break;
    }
}

void SettingViewController::prensentToDeviceManageVC() { transitionTo(&devManage_); }
void SettingViewController::prensentToParamsSettingVC() { transitionTo(&params_); }
void SettingViewController::prensentToUserManageVC() { transitionTo(&userManage_); }
void SettingViewController::prensentToOtherManageVC() { transitionTo(&otherManage_); }
void SettingViewController::prensentToVersionVC() { transitionTo(&version_); }
void SettingViewController::presentToRunLogVC() { transitionTo(&runLog_Page_); }

void SettingViewController::rebuildMenu() {
    // The old buttons are detached at once, so the rebuilt menu's findChildren sees only the new
    // ones.
    wz::settings::removeAllSubviews(leftV_);
    setUpLeftViews();
}

void SettingViewController::logOpened() {
    // Guards against a stale callback: nothing happens unless the log really is on, and logClosed
    // below checks the reverse.
    if (!runLog_.isOpenLogToDoc()) return;
    rebuildMenu();
    // After the rebuild the run-log button exists only if the variant allows it; with a zero tag
    // the first button simply stays checked.
    if (runLog_Tag_ != 0) clickToPresentSetItemVCwithButton(int(runLog_Tag_));
}

void SettingViewController::logClosed() {
    if (runLog_.isOpenLogToDoc()) return;
    rebuildMenu();
    if (devManage_Tag_ != 0) clickToPresentSetItemVCwithButton(int(devManage_Tag_));
}

void SettingViewController::reportChange() {
    // The flag stays set until the main window clears it through setIsNeedLiveShowRefrenshData.
    isNeedLiveShowRefrenshData_ = true;
    if (finalNeedLiveShowRefrenshDataBlock) finalNeedLiveShowRefrenshDataBlock();
}

void SettingViewController::resignAllSettingVCTextFieldToBecomeInValid() {
    // Only the parameters and user pages are asked to end editing, and only when one of them is
    // the page being shown.
    if (current_ == &params_ && paramsVC_) paramsVC_->resignAllParamsVCTextFieldToBecomeInValid();
    else if (current_ == &userManage_ && userManageVC_) userManageVC_->allTextFieldBecomeInValid();
}

/*
 * Runs the password change for the playback page's camera. After a short delay it opens a modal
 * ModifyDeviceWindowController filled with the camera's old password and UID, and checks the
 * entries when the form's OK button is clicked. A refused entry closes the form, shows the refusal
 * as a toast and reopens the form; an accepted one records the camera in the store's change set
 * and sends the request. The camera's answer comes in through onReply, which swaps the progress
 * notice, stores the new password on success and shows the result a second later. Each delayed
 * step goes through after() and is dropped once life_ is reset.
 */
#include "WZP2PForMac/onlineplayback/OnlinePasswordChange.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/devicemanage/CameraPasswordChange.h"
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackViewController.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/DefineSettings.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/Dispatch.h"

#include <QLineEdit>

using wz::shell::localizedString;

namespace {

// Runs `step` after `ms` on the main thread while `life` lasts.
void after(int ms, const std::shared_ptr<int> &life, std::function<void()> step)
{
    // Only a weak copy is queued, so the delayed step never keeps life_ alive; once the owner
    // resets life_, lock() fails and the step is skipped.
    std::weak_ptr<int> weak = life;
    wz::dispatchMainAfter(std::chrono::milliseconds(ms), [weak, step = std::move(step)] {
        if (weak.lock())
            step();
    });
}

}  // namespace

// page_ is a reference, so the page must outlive this object.
OnlinePasswordChange::OnlinePasswordChange(OnlinePlayBackViewController &page) : page_(page) {}

OnlinePasswordChange::~OnlinePasswordChange()
{
    // Resetting first makes any step still queued by after() find an expired pointer and do
    // nothing, even if it runs during or after teardown.
    life_.reset();
    if (form_) {
        // The form's signals are cut before it is deleted, so nothing it emits while dying reaches
        // the sureBtn lambda that captures this.
        QObject::disconnect(form_, nullptr, nullptr, nullptr);
        delete form_.data();
    }
}

// Notices go on the page view's top-level window; this is null when the page has no view, and the
// callers then skip their toast.
QWidget *OnlinePasswordChange::noticeView() const { return page_.pageView() ? page_.pageView()->window() : nullptr; }

void OnlinePasswordChange::clickToChangePassword()
{
    // The camera is taken at the click, so the form is for the camera the page had then, even if
    // the page switches within the 50 ms delay.
    std::shared_ptr<MyDefCamera> camera = page_.wzCamera();
    after(kWarningToFormMs, life_, [this, camera] {
        creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(camera);
    });
}

void OnlinePasswordChange::creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(
    const std::shared_ptr<MyDefCamera> &camera)
{
    // There is no form without a camera, and none while one is open: form_ is a QPointer and only
    // becomes null after formWillClose or deletion, so this blocks a second form.
    if (!camera || form_)
        return;
    auto *form = new ModifyDeviceWindowController(page_.pageView()->window());
    form->setObjectName(QStringLiteral("ModifyDeviceWindowController"));
    form->changeUIToRelayoutForChangePwd();
    form_ = form;
    myDealCamera_ = camera;
    // The form is the connection's context, so the connection goes away with the form.
    QObject::connect(form->sureBtn(), &QPushButton::clicked, form, [this] { setInfosToChangePasswordForDevice(); });
    form->oldPassWord_TF()->setText(camera->password());
    form->devUID_TF()->setText(camera->uid());
    // formWillClose is the close callback, so form_ is cleared however the form closes.
    page_.presentModal(form, [this] { formWillClose(); });
}

void OnlinePasswordChange::formWillClose()
{
    // deleteLater defers the deletion past the close that is still running. Clearing form_ at once
    // lets the reopen step in the refusal path pass the form_ check.
    if (form_)
        form_->deleteLater();
    form_ = nullptr;
}

void OnlinePasswordChange::closeForm()
{
    if (form_)
        form_->close();
}

void OnlinePasswordChange::setInfosToChangePasswordForDevice()
{
    ModifyDeviceWindowController *form = form_;
    if (!form || !myDealCamera_)
        return;
    form->sureBtn()->setChecked(false);
    wz::devmanage::PasswordChangeEntries e;
    // The checks are told whether the camera is logged in right now.
    e.cameraLoggedIn = myDealCamera_->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN;
    e.newPassword = form->anewPassWord_TF()->text();
    e.confirmation = form->surePassWord_TF()->text();
    e.oldPassword = form->oldPassWord_TF()->text();
    e.currentPassword = myDealCamera_->password();
    e.userName = myDealCamera_->username();
    // An empty refusal means the entries passed. The confirmation, not the first new-password
    // field, is what gets sent.
    const QString refusal =
        wz::devmanage::passwordChangeRefusal(e, myDealCamera_->changePasswordFits(e.userName, e.confirmation));
    if (!refusal.isEmpty()) {
        changePwdDismissAndShowNoticeAndShowchangePwdByNotice(refusal);
        return;
    }
    setUpCameraWithNewUserNameNewPassword(myDealCamera_, e.userName, e.confirmation);
}

// The order is: the form closes, a toast shows after 1 ms for kToastMs (1000 / 1000.0 = 1.0 s),
// and after another 1000 ms the form reopens for myDealCamera_ as it is at that moment. The reopen
// only works if formWillClose has cleared form_ by then.
void OnlinePasswordChange::changePwdDismissAndShowNoticeAndShowchangePwdByNotice(const QString &text)
{
    closeForm();
    after(kRefusalToToastMs, life_, [this, text] {
        if (QWidget *view = noticeView())
            AddProgressView::addProgressViewWithTime(view, kToastMs / 1000.0, false, text);
        // The form comes back empty but for the old password and the UID.
        after(kToastMs, life_, [this] { creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(myDealCamera_); });
    });
}

void OnlinePasswordChange::setUpCameraWithNewUserNameNewPassword(const std::shared_ptr<MyDefCamera> &camera,
                                                                 const QString &userName, const QString &password)
{
    // toPassword_ is what onReply stores on success; it is emptied when DefineSettings::isEmpty
    // calls the password empty.
    toPassword_ = DefineSettings::isEmpty(password) ? QString() : password;
    closeForm();
    if (!camera)
        return;
    // The live view restarts these cameras' video when it is next shown.
    if (DataBase *store = page_.store())
        store->changePwd_Arr_QmrSet().addObjectForItemArrayObject(camera);
    // The request goes out after the form has closed and the camera has been added to the store's
    // change set.
    camera->requestChangePassword(userName, password);
}

void OnlinePasswordChange::onReply(const QString &uid, int size, int status)
{
    // Replies for other cameras, or with no camera chosen, are ignored.
    if (!myDealCamera_ || myDealCamera_->uid() != uid)
        return;
    QWidget *view = noticeView();
    if (!view)
        return;
    // Any progress notice already showing is removed first, so only one stays on the window.
    AddProgressView::deleteProgressViewIsCanTouch(view, false);
    AddProgressView::addProgressViewIsCanTouch(view, false, localizedString("密码修改中……"));
    // Whether the change worked is judged from the reply's size and status alone.
    const bool ok = wz::devmanage::passwordChangeSucceeded(size, status);
    if (ok)
        wz::devmanage::storeChangedCameraPassword(page_.store(), *myDealCamera_, toPassword_);
    // A second later the progress notice gives way to a one-second result toast. The window is
    // looked up again because it may have gone in the meantime.
    after(kWaitToResultMs, life_, [this, ok] {
        QWidget *v = noticeView();
        if (!v)
            return;
        AddProgressView::deleteProgressViewIsCanTouch(v, false);
        AddProgressView::addProgressViewWithTime(v, kToastMs / 1000.0, false,
                                                 localizedString(ok ? "密码修改成功!" : "密码修改失败!"));
    });
}

/*
 * Handles the live page's login request, its notices and the camera password change. For a change,
 * clickToChangePassword picks the highlighted row's camera and formRunner_ opens the form. onSure
 * saves the three fields, and setInfosToChangePasswordForDevice checks them. If the check refuses,
 * a one-second notice shows and the form reopens. If it accepts, the new password is kept in
 * pending_ under the UID and the change is sent. changePasswordReply later takes that entry,
 * stores the password on success and replaces the blocking progress view with a result notice. The
 * page state's myDealCamera holds the camera these steps work on.
 */
#include "WZP2PForMac/liveview/LiveDialogs.h"

#include "WZP2PForMac/devicemanage/CameraPasswordChange.h"
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"
#include "WZP2PForMac/liveview/LiveLookups.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/shell/AddOrRemoveOneThinFilm.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/DefineSettings.h"
#include "WZP2PForMac/shell/Geometry.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/QMRButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"

#include <QLineEdit>

using namespace wz::liveview;
using namespace std::chrono_literals;

namespace {

// Every user-visible text in this file goes through the shell's localization lookup.
QString tr(const char *text) { return wz::shell::localizedString(text); }

// The device page's edit window in its password layout, modal over the
// page's window.
LiveDialogs::FormRunner modalForm(LiveShowViewController &page) {
    // The runner holds the page by reference, so it must not be called after that page is gone.
    return [&page](const LiveDialogs::PasswordForm &form) {
        QWidget *root = page.rootView();
        // Without a root view, the form opens with no owner, is not centred and gets no dimming
        // film.
        QWidget *own = root ? root->window() : nullptr;
        auto *w = new ModifyDeviceWindowController(own);
        w->setObjectName(QStringLiteral("ModifyDeviceWindowController"));
        w->changeUIToRelayoutForChangePwd();
        w->devUID_TF()->setText(form.uid);
        w->oldPassWord_TF()->setText(form.oldPassword);
        // Only OK sets this. Any other way of closing leaves it false, so onSure is not called.
        bool sure = false;
        QObject::connect(w->sureBtn(), &QAbstractButton::clicked, w, [w, &sure] {
            sure = true;
            w->close();
        });
        // Every close, by OK or not, removes the film and ends the modal loop that
        // runModalForWindow below is blocked in.
        QObject::connect(w, &TitledDialog::dialogWillClose, w, [own](TitledDialog *) {
            if (own) AddOrRemoveOneThinFilm::removeTheThinFilm(own);
            ModalSession::shared().stopModal();
        });
        if (own) {
            const QRectF frame = wz::geo::centered(QRectF(own->geometry()), QSizeF(w->size()));
            w->move(wz::geo::toPixels(frame).topLeft());
            AddOrRemoveOneThinFilm::addOneThinFilm(own);
        }
        // Blocks until dialogWillClose stops the modal session.
        ModalSession::shared().runModalForWindow(w);
        // The fields are read after the loop ends but before deleteLater, while the window still
        // exists.
        const QString oldField = w->oldPassWord_TF()->text(), newField = w->anewPassWord_TF()->text(),
                      confirm = w->surePassWord_TF()->text();
        w->deleteLater();
        if (sure && form.onSure) form.onSure(oldField, newField, confirm);
    };
}

}  // namespace

LiveDialogs::LiveDialogs(LiveShowViewController &page) : page_(page), formRunner_(modalForm(page)) {}

// ------------------------------------------------------------------ login and notices

// The shell's login window runs the login check, stores the user and tells
// the shell's top bar; the page only asks for it.
void LiveDialogs::prensentToWindowForUserLogin() {
    // If the shell gave no login hook, this does nothing.
    if (page_.services().prensentToWindowForUserLogin) page_.services().prensentToWindowForUserLogin();
}
void LiveDialogs::clickForUserToLogin() {}
void LiveDialogs::clickCancelForUserLogin() {}
void LiveDialogs::windowWillClose() {}

void LiveDialogs::showNoticeForWrongWithNoticeString(const QString &text) {
    if (page_.services().showNotice) page_.services().showNotice(text);
}

void LiveDialogs::showLongLongNoticeForWrongWithNoticeString(const QString &text) {
    if (page_.services().showLongNotice) page_.services().showLongNotice(text);
}

void LiveDialogs::showLongWarningForWrongWithNoticeString(const QString &text) {
    // The factory-password warning first empties the highlighted camera's window if that window
    // still shows the UID. The warning's action then opens the password form through
    // clickToChangePassword.
    if (text == LiveShowViewController::factoryPasswordText()) {
        if (const auto item = page_.tree().nowHighLightItem()) emptyWindowShowingUid(item->dev_uid);
    }
    if (page_.services().showLongWarning) page_.services().showLongWarning(text, [this] { clickToChangePassword(); });
}

// The window whose name label still reads the camera's UID (it never showed
// the camera's name) is emptied; one showing a device name stays.
void LiveDialogs::emptyWindowShowingUid(const QString &uid) {
    LiveTotalView *grid = page_.liveTotal_V();
    // An empty UID would match windows whose label is empty, so it is turned away here.
    if (!grid || uid.isEmpty()) return;
    for (LiveShowSingleView *w : grid->allLiveShowV_Arr()) {
        if (w->devUIDLabel()->text() != uid) continue;
        w->devUIDLabel()->setText(tr("无视频"));
        w->liveShowImgV()->hide();
        w->setShowLabelWithStr(QString(), QString());
        // Only the first matching window is emptied.
        return;
    }
}

// ------------------------------------------------------------------ the password form

void LiveDialogs::clickToChangePassword() {
    const auto item = page_.tree().nowHighLightItem();
    if (!item) return;
    // The row's own camera is used first. Otherwise the camera to connect with the same UID is
    // used; with neither, no form opens.
    const auto cam = item->myDefCam ? item->myDefCam : cameraWithUid(page_.needConnectCameras(), item->dev_uid);
    if (!cam) return;
    // The form opens 50 ms later on the main thread. The camera is held by shared_ptr in the
    // lambda, so a change of row in the meantime does not change which camera it is for.
    page_.afterMain(50ms, [this, cam] { creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(cam); });
}

void LiveDialogs::creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(
    const std::shared_ptr<MyDefCamera> &camera) {
    if (!camera) return;
    // Kept in the page state so that the check step, a reopened form and the send all work on this
    // camera.
    page_.state().myDealCamera = camera;
    PasswordForm form;
    form.uid = camera->uid();
    form.oldPassword = camera->password();
    form.onSure = [this](const QString &oldField, const QString &newField, const QString &confirm) {
        oldField_ = oldField;
        newField_ = newField;
        confirmField_ = confirm;
        setInfosToChangePasswordForDevice();
    };
    // Returns only when the form has closed. By then onSure may already have run the whole
    // check-and-send step.
    formRunner_(form);
}

void LiveDialogs::setInfosToChangePasswordForDevice() {
    const auto cam = page_.state().myDealCamera;
    if (!cam) return;
    wz::devmanage::PasswordChangeEntries entries;
    // The refusal check gets every field, plus whether the camera itself accepts the user name and
    // confirmed password. Any non-empty text means the change is refused.
    entries.cameraLoggedIn = cam->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN;
    entries.newPassword = newField_;
    entries.confirmation = confirmField_;
    entries.oldPassword = oldField_;
    entries.currentPassword = cam->password();
    entries.userName = cam->username();
    const QString refusal =
        wz::devmanage::passwordChangeRefusal(entries, cam->changePasswordFits(cam->username(), confirmField_));
    if (!refusal.isEmpty()) {
        changePwdDismissAndShowNoticeAndShowchangePwdByNotice(refusal);
        return;
    }
    // The confirmation field, not the new field, is the password that is sent.
    setUpCameraWithNewUserNameNewPassword(cam, cam->username(), confirmField_);
}

void LiveDialogs::showTimedNotice(const QString &text) {
    // A one-second progress notice on the page's window. With no root view, nothing shows.
    if (QWidget *root = page_.rootView()) AddProgressView::addProgressViewWithTime(root->window(), 1.0, false, text);
}

// The form has closed already; the message shows for a second, then the
// form comes back for the same camera.
void LiveDialogs::changePwdDismissAndShowNoticeAndShowchangePwdByNotice(const QString &message) {
    // Posting to the main thread lets the current call, the form's onSure, return before the
    // notice shows.
    page_.afterMain(1ms, [this, message] {
        showTimedNotice(message);
        page_.afterMain(1000ms, [this] {
            // myDealCamera is read when the timer fires, so whichever camera is stored at that
            // moment is the one the form reopens for.
            creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(page_.state().myDealCamera);
        });
    });
}

void LiveDialogs::setUpCameraWithNewUserNameNewPassword(const std::shared_ptr<MyDefCamera> &camera,
                                                        const QString &user, const QString &password) {
    if (!camera) return;
    LivePageState &st = page_.state();
    // A confirmation that DefineSettings counts as empty is stored as an empty QString.
    st.toPassword = DefineSettings::isEmpty(confirmField_) ? QString() : confirmField_;
    // Keyed by UID, so a second change for the same camera before its reply replaces the first
    // entry.
    pending_.insert(camera->uid(), st.toPassword);
    page_.calls().changePassword(camera, user, password);
    // Until the camera answers (the blocking notice ends itself after its
    // time-out when it never does).
    if (QWidget *root = page_.rootView())
        AddProgressView::addProgressViewIsCanTouch(root->window(), false, tr("密码修改中……"));
}

// A reply for a camera with no pending change is ignored. So is a repeated reply, because take
// below removes the entry.
void LiveDialogs::changePasswordReply(const std::shared_ptr<MyDefCamera> &camera, int size, int status) {
    if (!camera || !pending_.contains(camera->uid())) return;
    const QString newPassword = pending_.take(camera->uid());
    const bool ok = wz::devmanage::passwordChangeSucceeded(size, status);
    // The new password is stored only on success. On failure, the stored password stays as it was.
    if (ok) wz::devmanage::storeChangedCameraPassword(&page_.store(), *camera, newPassword);
    // The result notice shows one second after the reply, and the blocking progress view is
    // removed at the same time.
    page_.afterMain(1000ms, [this, ok] {
        if (QWidget *root = page_.rootView()) AddProgressView::deleteProgressViewIsCanTouch(root->window(), false);
        showTimedNotice(tr(ok ? "密码修改成功!" : "密码修改失败!"));
    });
}

/*
 * Runs the camera password change. It builds three password fields and a 设置 button, checks the
 * entries through passwordChangeRefusal, may warn about the reconnect, then sends the request and
 * waits. pending_ keeps the request code and the password that was sent. The reply handler passes
 * only the two set-user-param replies to onChangeReply, which drops any reply that does not match
 * pending_. On success the sent password goes to the camera object and the store and, after a
 * one-second delay, the fields are cleared; failures and time-outs end the wait with a toast.
 */
#include "WZP2PForMac/settings/LoginInInfoSettingsViewController.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/devicemanage/CameraPasswordChange.h"
#include "WZP2PForMac/settings/SettingsCamera.h"
#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/CircleBorderView.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "glviews/WzClientVariant.h"

using wz::shell::localizedString;

namespace {

using Page = LoginInInfoSettingsViewController;
// The pause between the camera's answer and the result toast.
constexpr std::chrono::milliseconds kResultDelay{1000};
constexpr double kInset = 13.9, kBoxWidth = 444.4;
// Fields are 22.2 high with 13.9 between rows, and the lowest row sits 9.7 above the box's bottom.
constexpr double kLabelW = 108.3, kLabelH = 19.4, kFieldH = 22.2, kRowGap = 13.9, kBottom = 9.7;
constexpr double kButtonW = 75, kButtonH = 25;

}  // namespace

LoginInInfoSettingsViewController::LoginInInfoSettingsViewController(DataBase *store, QWidget *parent)
    : DeviceSettingsPage(parent), store_(store) {}

LoginInInfoSettingsViewController::~LoginInInfoSettingsViewController() = default;

QString LoginInInfoSettingsViewController::reconnectWarning() {
    return localizedString("修改密码会导致设备重连，是否继续?");
}
QString LoginInInfoSettingsViewController::passwordRule() {
    return localizedString("密码必须同时包含8位以上的大小写字母和数字");
}

// ---------------------------------------------------------------- views

void LoginInInfoSettingsViewController::pageWillAppear() { setUpLoginInInfosViews(); }

void LoginInInfoSettingsViewController::pageWillDisappear() {
    // A change still unanswered is not this page's any more.
    pending_.reset();
}

void LoginInInfoSettingsViewController::setUpLoginInInfosViews() {
    using namespace wz::settings;
    const double pageW = width();
    // The box is 444.4 wide when the page is at least 458.3 wide, else the page width less the
    // inset: a 400-wide page gives 386.1.
    const double W = pageW < kBoxWidth + kInset ? pageW - kInset : kBoxWidth;
    // Height follows width at 0.285, so a 444.4-wide box is about 126.65 high.
    auto *box = makeGroupBox(this, localizedString("密码修改"), QRectF(kInset, 0, W, 0.285 * W));
    changePassWord_V_ = box;
    const double H = box->height();
    // Fields end 90 short of the box's right edge, 5 left of the 75-wide button placed 10 from
    // that edge.
    const double fieldRight = W - kButtonW - 15;
    const char *captions[3] = {"旧密码：", "新密码：", "确认密码："};
    QLineEdit *fields[3] = {};
    // With H = 126.65 the rows start at y 22.55 (old), 58.65 (new) and 94.75 (confirmation), each
    // step 36.1.
    for (int n = 0; n < 3; ++n) {
        // Rows from the bottom: confirmation, new, old.
        const double y = H - kBottom - kFieldH - (2 - n) * (kFieldH + kRowGap);
        makeCaption(box, localizedString(captions[n]), QRectF(10, y + (kFieldH - kLabelH) / 2, kLabelW, kLabelH));
        fields[n] = makeTextField(box, QRectF(10 + kLabelW, y, fieldRight - 10 - kLabelW, kFieldH), true);
        // Only the new and confirmation fields show the rule as a placeholder, and only when the
        // client variant enforces it.
        if (n > 0 && clientVariant().loginPasswordRule)
            static_cast<QMRTextField *>(fields[n])->setSmallBluePlaceholder(passwordRule());
    }
    oldPassWord_TF_ = fields[0];
    anewPassWord_TF_ = fields[1];
    surePassWord_TF_ = fields[2];
    // 设置 is centred on the confirmation row: it is 25 high against the field's 22.2, so it starts
    // 1.4 above it.
    const double lastRow = H - kBottom - kFieldH;
    setLoginInfos_Btn_ = makeActionButton(box, localizedString("设置"),
                                          QRectF(W - 10 - kButtonW, lastRow + (kFieldH - kButtonH) / 2, kButtonW, kButtonH));
    connect(setLoginInfos_Btn_, &QPushButton::clicked, this,
            &LoginInInfoSettingsViewController::clickToSetTheInfosOfChangePassWord);
    // Children created after their parent is visible stay hidden until shown, so each is shown
    // here.
    for (QWidget *w : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) w->show();
    box->show();
}

// ---------------------------------------------------------------- checks and warning

void LoginInInfoSettingsViewController::clickToSetTheInfosOfChangePassWord() {
    allTextFieldBecomeInValid();
    // The button is unchecked again whatever the outcome.
    if (setLoginInfos_Btn_) setLoginInfos_Btn_->setChecked(false);
    // Without fields the page was never built, so there is nothing to check.
    if (!oldPassWord_TF_) return;
    wz::devmanage::PasswordChangeEntries entries;
    entries.cameraLoggedIn = isLoggedIn();
    entries.newPassword = anewPassWord_TF_->text();
    entries.confirmation = surePassWord_TF_->text();
    entries.oldPassword = oldPassWord_TF_->text();
    // With no camera the current password and user name are empty, and `fits` is false.
    entries.currentPassword = camera_ ? camera_->password() : QString();
    entries.userName = camera_ ? camera_->username() : QString();
    entries.strengthRule = clientVariant().loginPasswordRule;
    const bool fits = camera_ && camera_->changePasswordFits(entries.userName, entries.confirmation);
    // An empty refusal means every check passed; otherwise its text is shown and nothing is sent.
    const QString refusal = wz::devmanage::passwordChangeRefusal(entries, fits);
    if (!refusal.isEmpty()) {
        toast(refusal);
        return;
    }
    if (pending_) return;  // one change at a time
    // The warning path passes changeThePwd as its callback; without the rule the request goes out
    // at once.
    if (clientVariant().loginPasswordRule) createAnWarnWindowForSettingPwd();
    else changeThePwd();
}

void LoginInInfoSettingsViewController::createAnWarnWindowForSettingPwd() {
    messageHost().showLongWarningForWrongWithNoticeString(reconnectWarning(), [this] { changeThePwd(); });
}

void LoginInInfoSettingsViewController::changeThePwd() {
    if (!camera_ || !surePassWord_TF_) return;
    // The confirmation field's text is sent, with the camera's own user name.
    setUpCameraWithNewUserNameNewPassword(camera_->username(), surePassWord_TF_->text());
}

// ---------------------------------------------------------------- sending

bool LoginInInfoSettingsViewController::setUpCameraWithNewUserNameNewPassword(const QString &userName,
                                                                             const QString &newPassword) {
    // Checked again here because the warning's callback can run after the click's own check.
    if (!camera_ || pending_) return false;
    if (store_) {
        // The client camera is added to the store's changePwd list before sending, even if the
        // request is then refused.
        if (auto client = camera_->clientCamera()) store_->changePwd_Arr_QmrSet().addObjectForItemArrayObject(client);
    }
    const uint32_t code = camera_->requestChangePassword(userName, newPassword);
    if (code == 0) {
        // Its Base64 form does not fit the camera's field: refused, never cut.
        toast(localizedString("密码过长!"));
        return false;
    }
    // The code is kept to match the reply. The password is kept because the fields may change
    // before the answer comes.
    pending_ = Pending{int(code), newPassword};
    // The callback runs on the wait's time-out and ignores its bool. It drops pending_, so a late
    // reply is ignored, and reports the failure.
    beginWait(localizedString("密码修改中……"), [this](bool) {
        pending_.reset();
        toast(localizedString("密码修改失败!"));
    });
    return true;
}

// ---------------------------------------------------------------- reply

DeviceSettingsPage::ReplyHandler LoginInInfoSettingsViewController::replyHandler() const {
    return [](const Reply &r) -> PageStep {
        // Any other reply returns an empty step.
        if (r.code != WZ_P2P_SET_USER_PARAM_EXT && r.code != WZ_P2P_SET_USER_PARAM) return {};
        // Judged by the size and the status; the payload is never read.
        const int code = r.code;
        const bool ok = !r.failed();
        // Only the code and the failure flag are copied into the step, which reaches the page
        // through onPage.
        return onPage<Page>([code, ok](Page &p) { p.onChangeReply(code, ok); });
    };
}

void LoginInInfoSettingsViewController::onChangeReply(int code, bool ok) {
    // A reply to another request is dropped, as is one arriving after pending_ was cleared by the
    // time-out or by leaving the page.
    if (!pending_ || pending_->code != code) return;
    const QString sent = pending_->password;
    // Cleared before the delay, so a new click can start another change while the result toast is
    // still pending.
    pending_.reset();
    if (!ok) {
        after(kResultDelay, [this] { finish(localizedString("密码修改失败!"), false); });
        return;
    }
    // The camera takes the password that was sent, whatever the fields hold now.
    camera_->setPassword(sent);
    // A store failure still counts as success on the camera; only the message differs.
    const bool stored = storeNewPassword(sent);
    after(kResultDelay, [this, stored] {
        finish(localizedString(stored ? "密码修改成功!" : "密码修改成功，但保存失败!"), true);
    });
}

bool LoginInInfoSettingsViewController::storeNewPassword(const QString &password) {
    // With no store the password counts as stored.
    return !store_ || wz::devmanage::storeCameraPassword(store_, camera_->uid(), password);
}

void LoginInInfoSettingsViewController::finish(const QString &notice, bool clearFields) {
    if (!isWaiting()) return;  // the time-out told it already
    endWait();
    toast(notice);
    // After a failure the fields keep their text so the user can try again.
    if (!clearFields) return;
    for (QLineEdit *f : {oldPassWord_TF_.data(), anewPassWord_TF_.data(), surePassWord_TF_.data()})
        if (f) f->clear();
}

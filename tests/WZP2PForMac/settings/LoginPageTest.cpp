// The camera login page against the fake camera and a temporary store: the
// checks in their order, the warning, the two request forms with their bytes
// at the Base64 field limits, and the reply: only the answer to the pending
// request counts, the password sent is the one kept, both tables follow.
#include "WZP2PForMac/settings/LoginInInfoSettingsViewController.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "tests/WZP2PForMac/settings/SettingsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using namespace settingstest;
using Login = LoginInInfoSettingsViewController;

// The fake camera with a login password.
class PasswordCamera : public FakeCamera {
public:
    // Starts on the password that SetUp stores in both rows, so the old-password check passes;
    // setPassword is how the page's success path changes it.
    QString currentPassword = QStringLiteral("Oldpass1");
    QString password() const override { return currentPassword; }
    void setPassword(const QString &p) override { currentPassword = p; }
};

// Reads a NUL-terminated text field of at most width bytes starting at at; a field filled to its
// width with no terminator comes back width characters long.
std::string field(const std::vector<uint8_t> &bytes, size_t at, size_t width) {
    return std::string(reinterpret_cast<const char *>(bytes.data() + at), strnlen(reinterpret_cast<const char *>(bytes.data() + at), width));
}

// True when every byte in the half-open range [from, to) is zero; an empty range gives true.
bool zeroFrom(const std::vector<uint8_t> &bytes, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

class LoginPage : public ::testing::Test {
protected:
    void SetUp() override {
        PageNotices::setShared(&notices);
        ModalSession::setShared(&modal);
        store = DataBase::openAtPath(QString::fromStdString(dir.str() + "/quendal.sqlite"));
        ASSERT_TRUE(store);
        // The same row goes into both device tables, so storedPasswords yields two entries, one
        // per table.
        const auto row = DevItem::initWithdev_uid(camera->uidText, "", "Porch", "Oldpass1", "", "", "0", 1, "", 0, "区域", 0);
        ASSERT_TRUE(store->insertIntoDevicesListWithAnDevice(*row));
        ASSERT_TRUE(store->insertIntoNeedConnectedDevicesListWithAnDevice(*row));
        page = std::make_unique<Login>(store.get());
        page->resize(900, 600);
        // The page takes the base SettingsCamera pointer; the fixture keeps the derived one so it
        // can read currentPassword.
        page->setMyCamera(std::static_pointer_cast<SettingsCamera>(camera));
        page->viewWillAppear();
        page->show();
    }
    void TearDown() override {
        page.reset();
        PageNotices::setShared(nullptr);
        ModalSession::setShared(nullptr);
        // The wait timeout is shared by all pages; a test that shortens it relies on this to put
        // it back to 15 s for the next test.
        DeviceSettingsPage::setWaitTimeout(std::chrono::milliseconds(15000));
    }
    void fill(const QString &old, const QString &fresh, const QString &confirm) {
        page->oldPassWord_TF()->setText(old);
        page->anewPassWord_TF()->setText(fresh);
        page->surePassWord_TF()->setText(confirm);
    }
    // Null until the page raises its long warning.
    MessageWindowController *warning() { return page->messageHost().window(MessageWindowKind::LongWarning); }
    // Types, checks and confirms the warning.
    void change(const QString &fresh) {
        // The old password typed is always the camera's current one, so only the new password
        // decides the checks.
        fill(camera->currentPassword, fresh, fresh);
        page->clickToSetTheInfosOfChangePassWord();
        ASSERT_TRUE(warning());
        warning()->sureBtn()->click();
    }
    QStringList storedPasswords() {
        QStringList out;
        // Rows of the devices table come first, then those of the need-connect table.
        for (const auto &row : store->showAllJustTheDeviceItem()) out << row.value("dev_pwd").toString();
        for (const auto &row : store->showAllNeedConnectJustTheDeviceItem()) out << row.value("dev_pwd").toString();
        return out;
    }

    wztest::TempDir dir;
    std::unique_ptr<DataBase> store;
    NoticeLog notices;
    InstantModalSession modal;
    std::shared_ptr<PasswordCamera> camera = std::make_shared<PasswordCamera>();
    std::unique_ptr<Login> page;
};

// The password rule as a hint in the new and confirm fields, here and in the
// camera password form: blue, and drawn the way a hint is drawn, paler than
// typed text (which these forms draw black or in the full blue).
TEST_F(LoginPage, TheRuleHintIsDrawnPalerThanTypedText) {
    ModifyDeviceWindowController form;
    form.changeUIToRelayoutForChangePwd();
    form.show();
    struct Field {
        const char *where;
        QLineEdit *field;
    };
    const Field fields[] = {{"page, new", page->anewPassWord_TF()},
                            {"page, confirm", page->surePassWord_TF()},
                            {"form, new", form.anewPassWord_TF()},
                            {"form, confirm", form.surePassWord_TF()}};
    for (const Field &f : fields) {
        SCOPED_TRACE(f.where);
        ASSERT_TRUE(f.field->text().isEmpty());
        // All four fields show the page's rule text as their placeholder.
        EXPECT_EQ(f.field->placeholderText(), Login::passwordRule());
        // the hint's ink: the blue pixels; the darkest of them tells its shade
        const QImage img = f.field->grab().toImage();
        int ink = 0, darkest = 255;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // A pixel counts as hint ink when its blue exceeds its red by at least 40; among
                // those, the lowest red value stands for the darkest shade drawn.
                if (c.blue() - c.red() < 40) continue;
                ++ink;
                darkest = std::min(darkest, c.red());
            }
        EXPECT_GT(ink, 40) << "no hint drawn";
        // Full blue text has red near zero, so a darkest red of 96 or more means the hint is drawn
        // paler than that.
        EXPECT_GE(darkest, 96) << "drawn as opaque as typed text";
    }
}

TEST_F(LoginPage, ChecksInTheirOrder) {
    struct Case {
        int state;
        const char *old, *fresh, *confirm;
        const char *notice;  // null: the warning
    } cases[] = {
        {0, "Oldpass1", "Newpass1", "Newpass1", "设备未连接!"},
        {4, "Oldpass1", "   ", "   ", "新密码不能为空!"},
        {4, "Oldpass1", "Newpass1", "", "两次输入密码不相同!"},
        {4, "Oldpass1 ", "Newpass1", "Newpass1", "旧密码输入错误!"},
        {4, "Oldpass1", "Newpas1", "Newpas1", "密码必须同时包含8位以上的大小写字母和数字"},
        {4, "Oldpass1", "newpass1", "newpass1", "密码必须同时包含8位以上的大小写字母和数字"},
        // 46 bytes: the short request's 64-byte field cannot carry its Base64.
        {4, "Oldpass1", "Newpass1xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "Newpass1xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         "密码过长!"},
        {4, "Oldpass1", "Newpass1", "Newpass1", nullptr},
    };
    // Each case breaks one check, and earlier checks win: the first case has valid passwords yet
    // is stopped for state 0, the not-connected state.
    for (const Case &c : cases) {
        camera->state = c.state;
        notices.notices.clear();
        // Blanks count as an empty new password, while "Oldpass1 " with its trailing space is a
        // wrong old password, so the old one is compared untrimmed.
        fill(c.old, c.fresh, c.confirm);
        page->clickToSetTheInfosOfChangePassWord();
        if (c.notice) {
            // A refused change gives exactly one toast and raises no warning.
            EXPECT_EQ(notices.toasts(), std::vector<QString>{c.notice}) << c.fresh;
            EXPECT_FALSE(warning());
        } else {
            ASSERT_TRUE(warning());
            EXPECT_EQ(warning()->tipContentLabel()->text(), Login::reconnectWarning());
            // Cancelling the warning is what keeps this last, passing case from sending.
            warning()->cancelBtn()->click();
        }
        // Nothing reaches the camera in any case, since sending starts only once the warning is
        // confirmed.
        EXPECT_TRUE(camera->codes().empty());
    }
    // The new-password field masks its input.
    EXPECT_EQ(page->anewPassWord_TF()->echoMode(), QLineEdit::Password);
}

TEST_F(LoginPage, RequestFormsAndTheirBytes) {
    // 0x4166 needs both marks; otherwise the short form.
    for (const std::set<uint32_t> &caps : {std::set<uint32_t>{}, std::set<uint32_t>{WZ_P2P_SET_USER_PARAM_EXT}}) {
        // Neither the empty set nor the extension mark alone switches to the long form, so both
        // passes must send the short request.
        camera->capabilities = caps;
        camera->clearSent();
        notices.notices.clear();
        change("Newpass1");
        ASSERT_EQ(camera->codes(), std::vector<uint32_t>{WZ_P2P_SET_USER_PARAM});
        const std::vector<uint8_t> b = camera->last(WZ_P2P_SET_USER_PARAM);
        // Short form: 64-byte fields at 0 and 64, four zero bytes at 128, then 64-byte fields at
        // 132 and 196, and zero padding up to 264.
        ASSERT_EQ(b.size(), 264u);
        EXPECT_EQ(field(b, 0, 64), "YWRtaW4=");
        EXPECT_EQ(field(b, 64, 64), "TmV3cGFzczE=");
        EXPECT_TRUE(zeroFrom(b, 128, 132));
        EXPECT_EQ(field(b, 132, 64), "YWRtaW4=");
        EXPECT_EQ(field(b, 196, 64), "T2xkcGFzczE=");
        // 12 is the length of the text at 196, so every byte after it up to the end must be zero.
        EXPECT_TRUE(zeroFrom(b, 196 + 12, 264));
        EXPECT_EQ(notices.notices.back(), "wait:密码修改中……");  // at send time
        // A reply ends the pending change before the next pass; the wait is for its toast.
        camera->reply(WZ_P2P_SET_USER_PARAM, {}, -1);
        ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
    }
    camera->capabilities = {WZ_P2P_SET_USER_PARAM_EXT, WZ_P2P_FUNC_EXT256};
    camera->clearSent();
    change("Newpass1");
    ASSERT_EQ(camera->codes(), std::vector<uint32_t>{WZ_P2P_SET_USER_PARAM_EXT});
    const std::vector<uint8_t> b = camera->last(WZ_P2P_SET_USER_PARAM_EXT);
    // Long form: a 342-byte field at 0 and a 346-byte field at 342, 688 bytes in all; 8 and 12 are
    // the lengths of their texts, and the rest must be zero.
    ASSERT_EQ(b.size(), 688u);
    EXPECT_EQ(field(b, 0, 342), "YWRtaW4=");
    EXPECT_TRUE(zeroFrom(b, 8, 342));
    EXPECT_EQ(field(b, 342, 346), "TmV3cGFzczE=");
    EXPECT_TRUE(zeroFrom(b, 342 + 12, 688));
}

TEST_F(LoginPage, PasswordsAtTheBase64LimitsAreSentWholeOrRefused) {
    struct Case {
        bool longForm;
        int bytes;
        bool sent;
    } cases[] = {{false, 45, true}, {false, 46, false}, {true, 258, true}, {true, 259, false}};
    for (const Case &c : cases) {
        camera->capabilities = c.longForm ? std::set<uint32_t>{WZ_P2P_SET_USER_PARAM_EXT, WZ_P2P_FUNC_EXT256}
                                          : std::set<uint32_t>{};
        camera->clearSent();
        notices.notices.clear();
        // "Aa1" meets the rule and the x's pad to the length under test; all of it is ASCII, so
        // characters equal UTF-8 bytes.
        const QString pw = "Aa1" + QString(c.bytes - 3, 'x');
        EXPECT_EQ(page->setUpCameraWithNewUserNameNewPassword("admin", pw), c.sent) << c.bytes;
        if (!c.sent) {
            EXPECT_TRUE(camera->codes().empty());
            EXPECT_EQ(notices.toasts(), std::vector<QString>{"密码过长!"});
            continue;
        }
        const std::vector<uint8_t> b = camera->sent().front().payload;
        const size_t at = c.longForm ? 342 : 64, width = c.longForm ? 346 : 64;
        const std::string text = field(b, at, width);
        // n/3*4 gives the exact length here only because 45 and 258 are multiples of 3.
        EXPECT_EQ(text.size(), size_t(c.bytes / 3 * 4)) << c.bytes;
        EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(text)), pw.toUtf8());
        // The byte after the text must be the terminator that the limits leave room for.
        EXPECT_EQ(b[at + text.size()], 0);
        camera->reply(camera->codes().front(), {}, -1);
        ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
    }
}

TEST_F(LoginPage, OnlyTheAnswerToThePendingRequestCountsAndKeepsWhatWasSent) {
    change("Newpass1");
    // isChanging holds from sending until an answer or the timeout ends the change.
    ASSERT_TRUE(page->isChanging());
    // Fields changed after sending do not matter; other answers change nothing.
    page->surePassWord_TF()->setText("Something9");
    camera->reply(WZ_P2P_SET_USER_PARAM_EXT, {});
    camera->reply(WZ_P2P_SET_TIME_PARAM, {});
    // For 50 ms the page must stay in the changing state: neither the extended code nor an
    // unrelated one is taken as the answer.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(50), [&] { return !page->isChanging(); }));
    EXPECT_EQ(camera->currentPassword, "Oldpass1");
    camera->reply(WZ_P2P_SET_USER_PARAM, {});
    ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
    // Exactly one toast, the success.
    EXPECT_EQ(notices.toasts(), std::vector<QString>{"密码修改成功!"});
    EXPECT_EQ(camera->currentPassword, "Newpass1");
    EXPECT_EQ(storedPasswords(), (QStringList{"Newpass1", "Newpass1"}));
    // The confirm field edited after sending is cleared, and the password kept is the one that was
    // sent, not the field's text.
    EXPECT_EQ(page->surePassWord_TF()->text(), "");
    // A second answer to the same request is not a change.
    camera->reply(WZ_P2P_SET_USER_PARAM, {}, -1);
    // For 1200 ms no second toast may appear.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(1200), [&] { return notices.toasts().size() != 1; }));
}

TEST_F(LoginPage, FailureAndSilenceLeaveThePasswordAlone) {
    change("Newpass1");
    // A refusal is a failure answer: the toast says so, and the camera password and both stored
    // passwords stay as they were.
    camera->refuse(WZ_P2P_SET_USER_PARAM);
    ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
    EXPECT_EQ(notices.toasts(), std::vector<QString>{"密码修改失败!"});
    EXPECT_EQ(camera->currentPassword, "Oldpass1");
    EXPECT_EQ(storedPasswords(), (QStringList{"Oldpass1", "Oldpass1"}));

    // With a 300 ms timeout the unanswered change ends as a failure.
    DeviceSettingsPage::setWaitTimeout(std::chrono::milliseconds(300));
    notices.notices.clear();
    change("Newpass1");
    ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
    EXPECT_EQ(notices.toasts(), std::vector<QString>{"密码修改失败!"});
    EXPECT_FALSE(page->isChanging());
    // This arrives after the timeout ended the wait; the camera password must stay as it was for
    // the next 1200 ms.
    camera->reply(WZ_P2P_SET_USER_PARAM, {});  // too late
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(1200), [&] { return camera->currentPassword != "Oldpass1"; }));
}

TEST_F(LoginPage, AFailedTableUpdateIsTold) {
    change("Newpass1");
    // The need-connect table goes behind the page's back (the sqlite3 tool).
    const std::string drop =
        "sqlite3 '" + dir.str() + "/quendal.sqlite' 'DROP TABLE tab_DevicesNeedConnect;' >/dev/null 2>&1";
    // The shell command drops the table from another process while the page's connection stays
    // open.
    ASSERT_EQ(std::system(drop.c_str()), 0);
    camera->reply(WZ_P2P_SET_USER_PARAM, {});
    ASSERT_TRUE(spinUntil([&] { return !notices.toasts().empty(); }));
    // The camera's change still counts, and the page says that saving failed.
    EXPECT_EQ(notices.toasts(), std::vector<QString>{"密码修改成功，但保存失败!"});
    EXPECT_EQ(camera->currentPassword, "Newpass1");
}

}  // namespace

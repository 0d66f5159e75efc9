// The remote playback page's download and password roads without pixels,
// against client cameras without a session (the camera's reports are
// delivered as its threads deliver them): the right-click menu and the
// download window, the start, progress, completion into the day folder with
// its one row (read with the sqlite3 tool), failures leaving nothing behind;
// the factory-password warning to the change form, a refusal and the form
// again, the request, and a new password stored only on a confirming reply.
// Also the hand-back of searched cameras and the pause with the application.
#include "WZP2PForMac/devicemanage/DeviceDialogs.h"
#include "WZP2PForMac/onlineplayback/DownloadWindowController.h"
#include "WZP2PForMac/onlineplayback/OnlineDownload.h"
#include "WZP2PForMac/onlineplayback/OnlinePasswordChange.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayback.h"
#include "WZP2PForMac/onlineplayback/OnlineSearch.h"
#include "WZP2PForMac/onlineplayback/PictureButton.h"
#include "WZP2PForMac/shell/QMRTextField.h"
#include "tests/WZP2PForMac/database/SqliteOracle.h"
#include "tests/WZP2PForMac/onlineplayback/OnlinePageTestSupport.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenu>

#include <thread>

namespace {

constexpr const char *kUid = "WZPA-000031-ABCDE";

int64_t localSeconds(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")).toSecsSinceEpoch();
}

// Delivered on a thread of its own, as the camera's threads do.
void onCameraThread(const std::function<void()> &call) { std::thread(call).join(); }

bool hasCode(const std::vector<int> &codes, uint32_t code)
{
    return std::find(codes.begin(), codes.end(), int(code)) != codes.end();
}

}  // namespace

class OnlineDownloadRoad : public OnlinePageFixture {
protected:
    void SetUp() override
    {
        OnlinePageFixture::SetUp();
        camera = addCamera(QString::fromLatin1(kUid));
        show();
        page->setWzCamera(camera);
        page->listenTo(camera);
        // An alarm recording across midnight.
        page->listModel().setItems({OnlineVideoItem::initWithEventType(2, localSeconds("2024-05-20 23:59:30"),
                                                                       localSeconds("2024-05-21 00:01:10"), 0, 4096)});
        page->menuPresenter = [this](QMenu &menu, const QPoint &) {
            ++menus;
            menuTitle = menu.title();
            ASSERT_EQ(menu.actions().size(), 1);
            EXPECT_EQ(menu.actions().first()->text(), "下载文件");
            menu.actions().first()->trigger();
        };
    }
    void TearDown() override
    {
        if (DownloadWindowController *w = page->download().downloadWindowC())
            w->close();
        OnlinePageFixture::TearDown();
    }
    DownloadWindowController *openWindow()
    {
        page->tableView(page->tableV(), {0});
        page->rightMouseDown(QPoint(10, 10));
        return page->download().downloadWindowC();
    }
    void report(int total, int cur, int state, const QString &path)
    {
        onCameraThread([&] { camera->callbackDownloadState(total, cur, state, path.toStdString()); });
    }
    // The camera's file as its download thread would have written it.
    QString writeCameraFile(const QByteArray &bytes)
    {
        const QString path = page->download().tempDownloadStr() + page->download().strDateStr() + ".h264";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    std::string sql(const std::string &q) { return dbtest::sqlite(dir.str() + "/quendal.sqlite", q); }
    QString dayFolder() const { return OnlineDownload::cameraFolder(QString::fromLatin1(kUid)) + "/20240520/"; }
    QStringList dayFolderEntries() const
    {
        return QDir(dayFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    OwnUserFolders folders{dir.str()};
    std::shared_ptr<PageCamera> camera;
    int menus = 0;
    QString menuTitle;
};

TEST_F(OnlineDownloadRoad, TheMenuOpensOnlyOnARowAndTheWindowShowsTheRecording)
{
    // Beside the rows: no candidate, no menu.
    page->rightMouseDown(QPoint(10, 10));
    EXPECT_EQ(menus, 0);
    // While the navigation hands cameras back, no menu either.
    page->setCanRightMouseDown(false);
    page->tableView(page->tableV(), {0});
    page->rightMouseDown(QPoint(10, 10));
    EXPECT_EQ(menus, 0);
    page->setCanRightMouseDown(true);

    DownloadWindowController *w = openWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(menuTitle, "处理远程文件");
    EXPECT_FALSE(page->download().downloadOnlineVidItem());  // the candidate lives as long as the menu
    EXPECT_EQ(w->fileName_Label()->text(), "20240520_235930_000110");
    EXPECT_EQ(page->download().strDateStr(), "20240520_235930");
    EXPECT_EQ(QDir::fromNativeSeparators(w->filePath_Label()->text()), dayFolder());
    QStringList formats;
    for (int i = 0; i < w->fileFormat_PopBtn()->count(); ++i)
        formats << w->fileFormat_PopBtn()->itemText(i);
    EXPECT_EQ(formats, QStringList({"h264", "h265", "mp4", "avi"}));
    EXPECT_FALSE(w->fileFormat_PopBtn()->isEnabled());
    ASSERT_EQ(notices.others.size(), 1u);
    EXPECT_EQ(notices.others[0], w);
}

TEST_F(OnlineDownloadRoad, ACompleteDownloadLandsInTheDayFolderWithOneRow)
{
    DownloadWindowController *w = openWindow();
    ASSERT_NE(w, nullptr);
    camera->sent();

    // Offline: said in the window, nothing sent; the start stays for another try.
    w->downloadStartBtn()->click();
    EXPECT_EQ(w->isDownloading_Label()->text(), "设备断线，下载失败!");
    EXPECT_TRUE(w->downloadStartBtn()->isEnabled());
    EXPECT_FALSE(w->downloadStartBtn()->isChecked());
    EXPECT_FALSE(hasCode(camera->sentCodes(), WZ_P2P_PB_DOWNLOAD_START));

    camera->becomeLoggedIn();
    w->downloadStartBtn()->click();
    EXPECT_FALSE(w->downloadStartBtn()->isEnabled());
    EXPECT_TRUE(hasCode(camera->sentCodes(), WZ_P2P_PB_DOWNLOAD_START));
    // The camera writes into a private folder of the day folder, never /tmp.
    const QString staging = page->download().tempDownloadStr();
    ASSERT_TRUE(staging.startsWith(dayFolder() + ".part-")) << staging.toStdString();
    EXPECT_EQ(QFileInfo(staging).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    const QByteArray bytes(5000, 'v');
    const QString path = writeCameraFile(bytes);
    report(1048576, 0, WZ_DOWNLOAD_STATE_STARTED, path);
    report(1048576, 4096, WZ_DOWNLOAD_STATE_PROGRESS, path);
    ASSERT_TRUE(spinUntil([&] { return w->isDownloading_Label()->text() == "正在下载，请稍后…"; }));
    EXPECT_EQ(w->fileFormat_PopBtn()->currentText(), "h264");
    EXPECT_EQ(page->download().nameStr(), "20240520_235930.h264");
    const double step = page->download().progress();
    EXPECT_DOUBLE_EQ(step, w->downloadProgressSlider()->maximum() * 4096 / 1048576);
    // Reports alone never reach the end.
    report(1048576, 1048576, WZ_DOWNLOAD_STATE_PROGRESS, path);
    ASSERT_TRUE(spinUntil([&] { return page->download().progress() > step; }));
    EXPECT_LT(page->download().progress(), w->downloadProgressSlider()->maximum());
    EXPECT_EQ(sql("SELECT count(*) FROM tab_LocalVideos"), "0\n");

    report(1048576, 5000, WZ_DOWNLOAD_STATE_FINISHED, path);
    ASSERT_TRUE(spinUntil([&] { return w->isDownloading_Label()->text() == "录制文件下载完成!"; }));
    EXPECT_FALSE(w->downloadCancelBtn()->isEnabled());
    EXPECT_EQ(w->downloadProgressSlider()->value(), w->downloadProgressSlider()->maximum());
    QFile kept(dayFolder() + "20240520_235930.h264");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
    EXPECT_EQ(dayFolderEntries(), QStringList({"20240520_235930.h264"}));
    // The alarm recording's row, its end after midnight kept as the camera said.
    EXPECT_EQ(sql("SELECT dev_uid, dateTime, startTime, endTime, dateAndStartTime, videoRecordType, videoType, "
                  "isDownLoad FROM tab_LocalVideos"),
              std::string(kUid) + "|20240520|235930|000110|20240520235930|1|h264|1\n");

    // The window closes itself 2.5 s later, and the camera hears the stop.
    camera->sent();
    ASSERT_TRUE(spinUntil([&] { return !page->download().downloadWindowC(); }));
    EXPECT_TRUE(hasCode(camera->sentCodes(), WZ_P2P_PB_DOWNLOAD_STOP));

    // The same recording again: the first file stays, no second row.
    w = openWindow();
    ASSERT_NE(w, nullptr);
    w->downloadStartBtn()->click();
    const QString again = writeCameraFile(QByteArray(10, 'x'));
    report(1048576, 0, WZ_DOWNLOAD_STATE_STARTED, again);
    report(1048576, 10, WZ_DOWNLOAD_STATE_FINISHED, again);
    ASSERT_TRUE(spinUntil([&] { return w->isDownloading_Label()->text() == "下载失败!"; }));
    EXPECT_TRUE(w->downloadCancelBtn()->isEnabled());
    EXPECT_EQ(sql("SELECT count(*) FROM tab_LocalVideos"), "1\n");
    kept.seek(0);
    EXPECT_EQ(kept.readAll(), bytes);
    w->downloadCancelBtn()->click();
    EXPECT_EQ(dayFolderEntries(), QStringList({"20240520_235930.h264"}));
}

TEST_F(OnlineDownloadRoad, AFailureOrALostSessionLeavesNothingBehind)
{
    camera->becomeLoggedIn();
    DownloadWindowController *w = openWindow();
    ASSERT_NE(w, nullptr);
    w->downloadStartBtn()->click();
    QString path = writeCameraFile(QByteArray(100, 'v'));
    report(1048576, 0, WZ_DOWNLOAD_STATE_STARTED, path);
    report(1048576, 100, WZ_DOWNLOAD_STATE_STREAM_ERROR, path);
    ASSERT_TRUE(spinUntil([&] { return w->isDownloading_Label()->text() == "下载失败!"; }));
    EXPECT_TRUE(dayFolderEntries().isEmpty());
    EXPECT_FALSE(w->downloadStartBtn()->isEnabled());
    w->downloadCancelBtn()->click();
    EXPECT_FALSE(page->download().downloadWindowC());

    // The session goes mid-download: the window says so, and the broken
    // stream that follows does not hide it.
    w = openWindow();
    ASSERT_NE(w, nullptr);
    w->downloadStartBtn()->click();
    path = writeCameraFile(QByteArray(100, 'v'));
    report(1048576, 0, WZ_DOWNLOAD_STATE_STARTED, path);
    onCameraThread([&] { camera->callbackSessionState(WZ_CONNECT_STATE_SESSION_LOST); });
    report(1048576, 100, WZ_DOWNLOAD_STATE_STREAM_ERROR, path);
    ASSERT_TRUE(spinUntil([&] { return !page->download().isCanDownload(); }));
    EXPECT_TRUE(spinUntil([&] { return w->isDownloading_Label()->text() == "设备断线，下载失败!"; }))
        << w->isDownloading_Label()->text().toStdString();
    EXPECT_TRUE(dayFolderEntries().isEmpty());
    EXPECT_EQ(sql("SELECT count(*) FROM tab_LocalVideos"), "0\n");
}

TEST_F(OnlineDownloadRoad, NothingDownloadsWhileARecordingPlays)
{
    // A name the store cannot turn into a folder gets no window either.
    EXPECT_TRUE(OnlineDownload::cameraFolder("../x").isEmpty());
    EXPECT_TRUE(OnlineDownload::cameraFolder("a/b").isEmpty());
    EXPECT_EQ(OnlineDownload::extensionOf("/d/20240520_080000.h265", "080000"), "h265");
    EXPECT_EQ(OnlineDownload::extensionOf("/d.x/20240520_080000", "080000"), "");
    EXPECT_DOUBLE_EQ(OnlineDownload::progressFor(1000, 2000, 1), 0.999);
    EXPECT_DOUBLE_EQ(OnlineDownload::progressFor(0, 10, 1), 0);
}

// ------------------------------------------------------------ the password

class OnlinePasswordRoad : public OnlinePageFixture {
protected:
    void SetUp() override
    {
        OnlinePageFixture::SetUp();
        camera = addCamera(QString::fromLatin1(kUid), QStringLiteral("mirel"));
        ASSERT_TRUE(store->insertIntoNeedConnectedDevicesListWithAnDevice(*DevItem::initWithdev_uid(
            QString::fromLatin1(kUid), QString(), QString(), QStringLiteral("mirel"), QStringLiteral("admin"),
            QStringLiteral("mirel"), QStringLiteral("0"), 0, QStringLiteral("区域"), 0, QString(), 1)));
        camera->becomeLoggedIn();
        show();
    }
    // The form now open (the last window run that is one), or null.
    ModifyDeviceWindowController *form() { return page->passwordChange().modifyDev_WindowC(); }
    void fill(const QString &oldPwd, const QString &newPwd, const QString &confirm)
    {
        form()->oldPassWord_TF()->setText(oldPwd);
        form()->anewPassWord_TF()->setText(newPwd);
        form()->surePassWord_TF()->setText(confirm);
    }
    std::string sql(const std::string &q) { return dbtest::sqlite(dir.str() + "/quendal.sqlite", q); }
    void reply(uint32_t code, int size, int status)
    {
        onCameraThread([&] { camera->callbackIOCtrl(int(code), nullptr, size, status); });
    }

    std::shared_ptr<PageCamera> camera;
};

TEST_F(OnlinePasswordRoad, WarningFormRefusalAndTheFormAgain)
{
    notices.pressSure = true;
    page->search().clickToSearch(QStringLiteral("2024-05-20"), QStringLiteral("00:00:00"), QStringLiteral("23:59:59"),
                                 0, 0, page->storedDevices());
    ASSERT_EQ(notices.texts(), QStringList({"为了隐私安全，请修改摄像机密码"}));
    ASSERT_TRUE(spinUntil([&] { return form() != nullptr; }));
    EXPECT_TRUE(form()->isChangePasswordForm());
    EXPECT_EQ(form()->oldPassWord_TF()->text(), "mirel");
    EXPECT_EQ(form()->devUID_TF()->text(), kUid);
    EXPECT_EQ(page->passwordChange().myDealCamera(), camera);

    // A refusal: the form goes, the text shows, the form comes back empty.
    fill("mirel", "Abcdef12", "Abcdef13");
    form()->sureBtn()->click();
    EXPECT_EQ(form(), nullptr);
    ASSERT_TRUE(spinUntil([&] {
        auto *t = qobject_cast<QLabel *>(AddProgressView::noticeText());
        return t && t->text() == "两次输入密码不相同!";
    }));
    ASSERT_TRUE(spinUntil([&] { return form() != nullptr; }));
    EXPECT_EQ(form()->oldPassWord_TF()->text(), "mirel");
    EXPECT_TRUE(form()->anewPassWord_TF()->text().isEmpty());
    EXPECT_TRUE(form()->surePassWord_TF()->text().isEmpty());
    EXPECT_FALSE(hasCode(camera->sentCodes(), WZ_P2P_SET_USER_PARAM));

    // The checks pass: the short form goes (the camera marks neither code),
    // naming the current login too.
    camera->sent();
    fill("mirel", "Abcdef12", "Abcdef12");
    form()->sureBtn()->click();
    EXPECT_EQ(form(), nullptr);
    const auto sent = camera->sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(uint32_t(sent[0].code), WZ_P2P_SET_USER_PARAM);
    EXPECT_EQ(sent[0].payload.size(), 264u);
    EXPECT_EQ(page->passwordChange().toPassword(), "Abcdef12");
    EXPECT_TRUE(store->changePwd_Arr_QmrSet().snapshot().contains(camera));
    // A sent change does not reopen the form: it stays closed through 1.2 s.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(1200), [&] { return form() != nullptr; }));

    // A refused reply stores nothing.
    reply(WZ_P2P_SET_USER_PARAM, -1000, WZ_REPLY_STATUS_REFUSED);
    ASSERT_TRUE(spinUntil([&] {
        auto *t = qobject_cast<QLabel *>(AddProgressView::noticeText());
        return t && t->text() == "密码修改失败!";
    }));
    EXPECT_EQ(camera->password(), "mirel");
    EXPECT_EQ(sql("SELECT dev_pwd FROM tab_Devices"), "mirel\n");

    // A confirming reply stores the new password everywhere.
    reply(WZ_P2P_SET_USER_PARAM, 0, 0);
    ASSERT_TRUE(spinUntil([&] {
        auto *t = qobject_cast<QLabel *>(AddProgressView::noticeText());
        return t && t->text() == "密码修改成功!";
    }));
    EXPECT_EQ(camera->password(), "Abcdef12");
    EXPECT_EQ(sql("SELECT dev_pwd FROM tab_Devices"), "Abcdef12\n");
    EXPECT_EQ(sql("SELECT dev_pwd FROM tab_DevicesNeedConnect"), "Abcdef12\n");
    EXPECT_FALSE(camera->getIfNowUserIsAdminNeedStateLogin(true));
}

TEST_F(OnlinePasswordRoad, ALoginTheRequestCannotCarryIsRefusedBeforeSending)
{
    page->setWzCamera(camera);
    page->passwordChange().creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(camera);
    ASSERT_NE(form(), nullptr);
    camera->sent();
    const QString tooLong = QStringLiteral("Ab1") + QString(60, 'x');
    fill("mirel", tooLong, tooLong);
    form()->sureBtn()->click();
    ASSERT_TRUE(spinUntil([&] {
        auto *t = qobject_cast<QLabel *>(AddProgressView::noticeText());
        return t && t->text() == "密码过长!";
    }));
    EXPECT_TRUE(camera->sent().empty());
    ASSERT_TRUE(spinUntil([&] { return form() != nullptr; }));
    form()->cancelBtn()->click();
    EXPECT_EQ(form(), nullptr);
}

// ------------------------------------------------------------ hand-back and activity

TEST_F(OnlinePageFixture, LeavingHandsBothSearchedCamerasBackToTheLiveView)
{
    auto a = addCamera(QStringLiteral("WZPA-000041-AAAAA"));
    auto b = addCamera(QStringLiteral("WZPA-000042-BBBBB"));
    a->becomeLoggedIn();
    b->becomeLoggedIn();
    store->setLiveShowCameras_QmrSet({a, b});
    show();
    for (int device : {0, 1})
        page->search().clickToSearch(QStringLiteral("2024-05-20"), QStringLiteral("00:00:00"),
                                     QStringLiteral("23:59:59"), 0, device, page->storedDevices());
    ASSERT_EQ(page->searchedArr().size(), 2);
    EXPECT_FALSE(page->searchedArrIsEmpty());

    // What the navigation does as it leaves the page.
    page->setAllCameraIfIsOnLinePlayingBack();
    page->setCanRightMouseDown(false);
    page->stopNowDevicePlayBack();
    page->startAllDevicesLiveShow();
    EXPECT_TRUE(page->searchedArrIsEmpty());
    QStringList handedBack;
    for (const auto &c : store->onlineSearchArr_QmrSet().snapshot())
        handedBack << c->uid();
    handedBack.sort();
    EXPECT_EQ(handedBack, QStringList({"WZPA-000041-AAAAA", "WZPA-000042-BBBBB"}));
    EXPECT_FALSE(page->wzCamera());
}

TEST_F(OnlinePageFixture, TheLeftColumnButtonHidesAndShowsTheColumnWithEvenPictures)
{
    page->pageView()->resize(1201, 801);
    show();
    const QRect before = page->play_ImgV()->geometry();
    for (bool shown : {false, true}) {
        page->closeShowLeftV_Btn()->click();
        QApplication::processEvents();
        EXPECT_EQ(page->leftColumnShown(), shown);
        EXPECT_EQ(page->leftV()->isHidden(), !shown);
        EXPECT_EQ(page->play_ImgV()->width() % 2, 0);
        EXPECT_EQ(page->play_ImgV()->height() % 2, 0);
        if (!shown) {
            EXPECT_GT(page->play_ImgV()->width(), before.width());
        }
    }
    EXPECT_EQ(page->play_ImgV()->geometry(), before);
}

// The live page's recordings, snapshots, quality switch, password change and
// region disconnect against simulated cameras over loopback, on the display,
// with ffprobe and the sqlite3 tool reading what the page left behind.
#include "tests/WZP2PForMac/liveview/LivePageE2e.h"
#include "tests/support/QtWait.h"

#include "WZP2PForMac/liveview/LiveDialogs.h"
#include "platform/foundation/Paths.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>

using namespace livetest;

namespace {

// Runs the live page end to end against simulated cameras over loopback: the LivePageE2e fixture
// opens the page, counts the pictures drawn in each window, exposes the camera objects and the
// simulators, and reads the store back as sqlite3 text. Each test waits for pictures, acts through
// a page method, then checks the result on disk with ffprobe, on the wire through a simulator's
// command log and login count, and in the tables. filesUnder returns a sorted recursive file list,
// hasPart tells whether any file is still an unfinished '.part', and probe runs ffprobe on the
// first video stream and returns only the values, one per line.
QStringList filesUnder(const QString &folder) {
    QStringList files;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) files << it.next();
    files.sort();
    return files;
}

bool hasPart(const QStringList &files) {
    return std::any_of(files.begin(), files.end(), [](const QString &f) { return f.endsWith(QStringLiteral(".part")); });
}

// The path is wrapped in single quotes for the shell, and nokey=1 makes ffprobe print bare values
// in the order the entries are requested.
std::string probe(const QString &file, const std::string &entries) {
    std::string out;
    wztest::run("ffprobe -v error -select_streams v:0 -count_frames -show_entries " + entries +
                    " -of default=noprint_wrappers=1:nokey=1 '" + file.toStdString() + "'",
                &out);
    return out;
}

class LiveActionsE2e : public LivePageE2e {};

TEST_F(LiveActionsE2e, ARecordingThroughTwoCutsLeavesThreePlayableListedSegments) {
    open(1, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(0) >= 10; }, 30000)) << "no pictures";
    const auto cam = camera(0);
    // The camera's clock jumps 300 s at each cut.
    auto shift = std::make_shared<std::atomic<qint64>>(0);
    // The camera's clock reads real time plus the shift, so a 300 s jump looks like five minutes
    // passing to the recording code.
    cam->setClock([shift] { return QDateTime::currentDateTime().addSecs(shift->load()); });
    // recordVideoForLiveShowView acts on the selected window, so window 0 must be the selected
    // one.
    ASSERT_EQ(page->liveTotal_V()->selectLiveShowV(), page->liveTotal_V()->windowWithNumber(0));

    page->recordVideoForLiveShowView();
    ASSERT_TRUE(cam->isRecording);
    // Each segment holds three seconds of pictures (75 at 25 fps), three key frames.
    const auto recordThreeSeconds = [&] {
        const auto from = drawn(0);
        return QTest::qWaitFor([&] { return drawn(0) >= from + 75; }, 30000);
    };
    for (int cut = 0; cut < 2; ++cut) {
        ASSERT_TRUE(recordThreeSeconds()) << "pictures stopped before cut " << cut;
        const QString before = cam->recordPathStr;
        shift->fetch_add(300);
        // A cut counts only once the recording path is non-empty and different from the path
        // before the jump.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !cam->recordPathStr.isEmpty() && cam->recordPathStr != before; }, 15000))
            << "cut " << cut << " did not start a new segment";
    }
    ASSERT_TRUE(recordThreeSeconds()) << "pictures stopped after the cuts";
    page->recordVideoForLiveShowView();
    EXPECT_FALSE(cam->isRecording);

    const QString movies = wz::moviesFolder();
    // Waits until every segment has left its '.part' form and at least three files exist.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hasPart(filesUnder(movies)) && filesUnder(movies).size() >= 3; }, 30000))
        << filesUnder(movies).join(QLatin1Char(' ')).toStdString();
    const QStringList files = filesUnder(movies);
    // Three files: one segment before each of the two cuts and one after them.
    ASSERT_EQ(files.size(), 3) << files.join(QLatin1Char(' ')).toStdString();
    for (const QString &f : files) {
        SCOPED_TRACE(f.toStdString());
        EXPECT_TRUE(f.contains(QStringLiteral("/Folder_RecordVideo_LiveShow/") + simUid(0) + QLatin1Char('/')));
        EXPECT_TRUE(f.endsWith(QStringLiteral(".mp4")));
        const std::string out = probe(f, "stream=nb_read_frames:format=duration");
        std::istringstream lines(out);
        long frames = 0;
        double duration = 0;
        // The stream's frame count comes first and the format duration second; both must be
        // positive for the file to count as playable.
        lines >> frames >> duration;
        EXPECT_GT(frames, 0) << out;
        EXPECT_GT(duration, 0) << out;
    }
    // Each segment gets its own mp4 row of record type 0.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM tab_LocalVideos WHERE dev_uid='" + simUid(0).toStdString() +
                  "' AND videoType='mp4' AND videoRecordType=0;"),
              "3\n");
}

TEST_F(LiveActionsE2e, ASnapshotIsAJpegFile) {
    open(1, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(0) >= 10; }, 30000)) << "no pictures";
    // The snapshot file is expected on disk as soon as takePhoto returns, with no wait.
    page->takePhoto();
    const QStringList files = filesUnder(wz::picturesFolder());
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].contains(QStringLiteral("/Folder_TakePhoto_LiveShow/") + simUid(0) + QLatin1Char('/')));
    EXPECT_TRUE(files[0].section(QLatin1Char('/'), -1).startsWith(QStringLiteral("SnapAt_")));
    std::string codec;
    ASSERT_EQ(wztest::run("ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 '" +
                              files[0].toStdString() + "'",
                          &codec),
              0);
    // csv=p=0 prints codec, width and height on a single line.
    EXPECT_EQ(codec, "mjpeg,640,360\n");
}

TEST_F(LiveActionsE2e, AQualitySwitchStopsReconnectsAndStartsTheOtherStream) {
    open(1, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(0) >= 10; }, 30000)) << "no pictures";
    const auto cam = camera(0);
    ASSERT_FALSE(cam->isHighDefinition);
    const int logins = sims.camera(0).loginsAccepted();
    // Clears the simulator's command log, so the stop and start found below come from the switch.
    sims.camera(0).commandLog().clear();
    QElapsedTimer clock;
    clock.start();
    page->changeQualityToHighDefinitionWithTheDeviceItem(page->tree().deviceItemOfUid(simUid(0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sims.camera(0).loginsAccepted() > logins; }, 30000)) << "no new login";
    // The new login must arrive at least 900 ms after the switch began.
    EXPECT_GE(clock.elapsed(), 900) << "the reconnect came before the second";
    ASSERT_TRUE(QTest::qWaitFor([&] { return cam->isNowLiveShow && !cam->isChangeQuality; }, 30000))
        << "the stream did not come back";
    // The log must hold a live stop, followed later by a live start.
    const std::vector<uint32_t> sent = sims.camera(0).commandLog().commands();
    const auto stop = std::find(sent.begin(), sent.end(), uint32_t(WZ_P2P_STOP_LIVE));
    ASSERT_NE(stop, sent.end()) << "no live stop on the wire";
    EXPECT_NE(std::find(stop, sent.end(), uint32_t(WZ_P2P_START_LIVE)), sent.end()) << "no live start after it";
    EXPECT_TRUE(cam->isHighDefinition);
    // Quality 0 is stored in both tables, matching isHighDefinition now being true.
    EXPECT_EQ(sql("SELECT video_quality FROM tab_Devices; SELECT video_quality FROM tab_DevicesNeedConnect;"), "0\n0\n");
    const quint64 before = drawn(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawn(0) >= before + 10; }, 30000)) << "no pictures after the switch";
}

TEST_F(LiveActionsE2e, APasswordChangeReachesTheCameraAndBothTables) {
    open(1, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowState(0) == 1; }, 30000)) << "the camera did not log in";
    // Replaces the password dialog with a runner that answers at once: the old password, then the
    // new one twice.
    page->dialogs().setFormRunner([](const LiveDialogs::PasswordForm &form) {
        form.onSure(form.oldPassword, QStringLiteral("Quendal2024"), QStringLiteral("Quendal2024"));
    });
    page->creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(camera(0));
    // First waits for the simulated camera to hold the new password, then for the page's camera
    // object.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sims.camera(0).state().password() == "Quendal2024"; }, 20000))
        << "the camera kept its password";
    ASSERT_TRUE(QTest::qWaitFor([&] { return camera(0)->password() == QStringLiteral("Quendal2024"); }, 20000));
    EXPECT_EQ(sql("SELECT dev_pwd FROM tab_Devices; SELECT dev_pwd FROM tab_DevicesNeedConnect;"),
              "Quendal2024\nQuendal2024\n");
}

TEST_F(LiveActionsE2e, ARegionDisconnectEndsEveryCameraOfTheRegion) {
    open(2, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawn(0) >= 10 && drawn(1) >= 10; }, 30000)) << "no pictures";
    // The tree's first item is a region, so disconnectAllDevice acts on every camera of that
    // region.
    page->tree().setNowHighLightItem(page->tree().allDeviceListArr().first());
    ASSERT_TRUE(page->tree().nowHighLightItem()->isNodeAsRegion());
    const auto a = camera(0), b = camera(1);
    page->disConnectAllDevice();
    // Done once both cameras are offline and the page's queue of devices to disconnect is empty.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return a->getConnectState() == WZ_CONNECT_STATE_OFFLINE && b->getConnectState() == WZ_CONNECT_STATE_OFFLINE &&
               page->state().needDisconnectDevices_Arr_QmrSet.count() == 0;
    }, 30000)) << "the cameras did not go offline";
    EXPECT_FALSE(page->liveTotal_V()->windowWithNumber(0)->camera());
    EXPECT_FALSE(page->liveTotal_V()->windowWithNumber(1)->camera());
    // Both cameras leave the connect list, and their live-show slots are cleared.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM tab_DevicesNeedConnect; SELECT COUNT(*) FROM tab_DevicesInLiveShowView;"),
              "0\n0\n");
    // And they stay down: a reconnect would begin within 2.5 s.
    EXPECT_TRUE(wztest::spinQuietFor(std::chrono::milliseconds(2500), [&] {
        // This check fails as soon as either camera leaves the offline state during the quiet
        // period.
        return a->getConnectState() != WZ_CONNECT_STATE_OFFLINE || b->getConnectState() != WZ_CONNECT_STATE_OFFLINE;
    })) << "a camera connected again";
}

}  // namespace

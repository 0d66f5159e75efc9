// The live page's device menu and device actions, recordings, quality and
// fit, and the camera password change, against cameras that never connect
// (their states and replies are played to them), a temporary store and a
// clock the test moves.
#include "tests/WZP2PForMac/liveview/LivePageTestSupport.h"

#include "WZP2PForMac/liveview/LiveDeviceMenu.h"
#include "WZP2PForMac/liveview/LiveDialogs.h"
#include "WZP2PForMac/liveview/LiveRecording.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WzP2PSDK/control/LocalVideoItem.h"
#include "WzP2PSDK/data/AnnexB.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "platform/foundation/Paths.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace livetest;
using namespace std::chrono_literals;

namespace {

const QString A = QStringLiteral("WZSIM-100001-AAAAA");
const QString B = QStringLiteral("WZSIM-100002-BBBBB");

// Builds a bare tree node: a region carries its name in regionName with an empty dev_uid, and a
// device carries its UID. The quality defaults to '0'.
std::shared_ptr<DevItem> node(const QString &uid, bool region = false, const QString &quality = QStringLiteral("0")) {
    auto n = std::make_shared<DevItem>();
    n->dev_uid = region ? QString() : uid;
    n->regionName = region ? uid : QString();
    n->isTheRegion = region ? QStringLiteral("1") : QStringLiteral("0");
    n->video_quality = quality;
    return n;
}

// ------------------------------------------------------------------ the menu

TEST(LiveDeviceMenu, TheEightItemsOfARegionAndOfADevice) {
    struct Case {
        const char *name;
        std::shared_ptr<DevItem> row;
        std::vector<const char *> titles;
        // The index of the item shown as on; the menu is expected to have eight items in every
        // case.
        int marked;  // -1: none
    };
    const std::vector<const char *> device{"连接设备", "断开设备", "开始设备手动录像", "停止设备手动录像",
                                           "画质:高清", "画质:流畅", "设备自动调整画面", "设备满屏显示画面"};
    // Quality '0' marks item 4 and quality '1' marks item 5. A region marks none.
    const Case cases[] = {
        {"region", node(QStringLiteral("r"), true),
         {"全部连接", "全部断开", "开始区域手动录像", "停止区域手动录像", "画质:高清", "画质:流畅", "全部自动调整画面",
          "全部满屏显示画面"},
         -1},
        {"high definition device", node(A, false, QStringLiteral("0")), device, 4},
        {"fluent device", node(A, false, QStringLiteral("1")), device, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = LiveDeviceMenu::menuItems(*c.row);
        ASSERT_EQ(items.size(), 8);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(items[i].title, QString::fromUtf8(c.titles[size_t(i)]));
            EXPECT_EQ(items[i].on, i == c.marked) << i;
        }
    }
}

TEST(LiveDeviceMenu, TheMenuOpensOnlyForALoggedInUserAndAQuietCamera) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.enter();
    int shown = 0;
    QString title;
    // Replaces the real popup: it counts each opening and keeps the title, and returning -1
    // chooses no item.
    h.page->deviceMenu().setPopUp([&](const QString &t, const QList<LiveDeviceMenu::Item> &, const QPoint &) {
        ++shown;
        title = t;
        return -1;
    });
    const auto row = h.page->tree().deviceItemOfUid(A);
    // A right click needs the row both highlighted and set as the right-click item before the
    // mouse-down.
    const auto rightClick = [&] {
        h.page->tree().setNowHighLightItem(row);
        h.page->tree().setRightMouseClickItem(row);
        h.page->rightMouseDown(QPoint());
    };
    rightClick();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(title, QStringLiteral("编辑设备"));
    // Once the menu has run, the right-click item is cleared.
    EXPECT_FALSE(h.page->tree().rightMouseClickItem());
    // A right mouse-down without a right click on a row opens nothing.
    h.page->rightMouseDown(QPoint());
    EXPECT_EQ(shown, 1);

    auto a = h.camera(A);
    // Alert states 101, 102 and 103 each keep the menu closed, and so does a quality switch in
    // progress.
    for (int alert : {101, 102, 103}) {
        a->isAlertState = alert;
        rightClick();
    }
    a->isAlertState = 0;
    a->isChangeQuality = true;
    rightClick();
    a->isChangeQuality = false;
    EXPECT_EQ(shown, 1) << "a restarting or switching camera has no menu";

    // When the user is not logged in, a right click opens the login window instead, but only once
    // the page has left its launch state.
    h.defaults().setBool(false, wz::keys::kUserHasLogined);
    rightClick();
    EXPECT_EQ(h.loginWindows, 0) << "no login window while the splash shows";
    h.page->setIsNotInAppLaunchState(true);
    rightClick();
    EXPECT_EQ(h.loginWindows, 1);
    EXPECT_EQ(shown, 1);
}

TEST(LiveDeviceMenu, RegionListsAreDepthFirstWithParentsFirst) {
    PageHarness h;
    h.enter();
    const auto r = node(QStringLiteral("r"), true), s = node(QStringLiteral("s"), true);
    const auto d1 = node(QStringLiteral("d1")), d2 = node(QStringLiteral("d2")), d3 = node(QStringLiteral("d3"));
    r->addSonItem(d1);
    r->addSonItem(s);
    s->addSonItem(d2);
    r->addSonItem(d3);
    // r holds d1, s and d3, and s holds d2, so the depth-first list is d1, s, d2, d3 with s before
    // its child.
    EXPECT_EQ(h.page->getDevItemListArrForSelectOneRegionWithDevItem(r), (DevItemList{d1, s, d2, d3}));
    // The device-only list drops the sub-region; an empty region gives an empty list.
    EXPECT_EQ(h.page->getAllDeviceItemsOfTheRegionItem(r), (DevItemList{d1, d2, d3}));
    EXPECT_TRUE(h.page->getAllDeviceItemsOfTheRegionItem(node(QStringLiteral("empty"), true)).isEmpty());
}

TEST(LiveDeviceMenu, ARegionDisconnectEndsItsCamerasAndTheirRowsAndWindows) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.addDevice({B, QStringLiteral("b")});
    h.assign(A, 0);
    h.enter();
    ASSERT_NO_FATAL_FAILURE(playInWindowZero(h, A));
    // Empties the log, so the checks see only the disconnect's calls.
    h.log->take();
    h.page->tree().setNowHighLightItem(h.page->tree().allDeviceListArr().first());
    ASSERT_TRUE(h.page->tree().nowHighLightItem()->isNodeAsRegion());

    h.page->disConnectAllDevice();
    // B never connected: only A is taken down.
    EXPECT_EQ(h.page->state().needDisconnectDevices_Arr_QmrSet.count(), 1);
    h.settle();
    EXPECT_TRUE(h.log->has("stop " + A.toStdString()));
    EXPECT_TRUE(h.log->has("disconnect " + A.toStdString()));
    EXPECT_FALSE(h.log->has("disconnect " + B.toStdString()));
    // A leaves the connect list, while B, never connected, stays on it.
    EXPECT_EQ(sql(h, "SELECT dev_uid FROM tab_DevicesNeedConnect ORDER BY dev_uid;"), B.toStdString() + "\n");
    EXPECT_EQ(sql(h, "SELECT COUNT(*) FROM tab_DevicesInLiveShowView;"), "0\n");
    EXPECT_FALSE(h.window(0)->camera());
    EXPECT_FALSE(h.camera(A)->isLiveShow);

    // A second disconnect while the first runs does nothing, nor a right click.
    h.log->take();
    // While A is still queued, a second disconnect and a right-click menu request are both
    // ignored.
    h.page->disConnectAllDevice();
    h.page->outlineViewMouseRightToMenuForRows(0);
    EXPECT_FALSE(h.page->tree().rightMouseClickItem());
    EXPECT_FALSE(h.log->has("stop " + A.toStdString()));
    // Once A reports offline, the disconnect queue drains.
    h.camera(A)->setConnectState(WZ_CONNECT_STATE_OFFLINE);
    h.settle(600);
    EXPECT_EQ(h.page->state().needDisconnectDevices_Arr_QmrSet.count(), 0);
}

TEST(LiveDeviceMenu, ConnectPutsTheDeviceBackAmongTheCamerasToConnect) {
    PageHarness h;
    // The device is stored with quality 1 and its last flag false, and the test expects it to be
    // off the connect list until connectDevice runs.
    h.addDevice({A, QStringLiteral("a"), QStringLiteral("s3cret"), 1, false});
    h.enter();
    h.log->take();
    h.page->tree().setNowHighLightItem(h.page->tree().deviceItemOfUid(A));
    h.page->connectDevice();
    EXPECT_TRUE(h.log->has("connect " + A.toStdString()));
    EXPECT_EQ(sql(h, "SELECT dev_uid FROM tab_DevicesNeedConnect;"), A.toStdString() + "\n");
    EXPECT_TRUE(DataBase::cameraWithUid(h.store().cameras_QmrSet(), A));
}

// ------------------------------------------------------------------ recording

TEST(LiveRecording, TheKeepRuleOnAClock) {
    const QDate day(2026, 3, 14);
    const QDateTime midnight(day.addDays(1), QTime(0, 0));
    struct Case {
        const char *name;
        QTime start;
        QDateTime stop;
        qint64 bytes;
        bool midnightRule, keep;
        const char *endTime;
    };
    // Each case gives a segment's start time, its stop time, its byte count and whether the
    // midnight rule applies. The cases set the limits: 2 s with 1000 bytes is kept, while 1 s with
    // 5000 bytes or 5 minutes with 999 bytes is not. For example, a segment from 10:00:00 to
    // 10:00:02 ends at '100002'.
    const Case cases[] = {
        {"two seconds, big", QTime(10, 0, 0), QDateTime(day, QTime(10, 0, 2)), 1000, true, true, "100002"},
        {"one second, big", QTime(10, 0, 0), QDateTime(day, QTime(10, 0, 1)), 5000, true, false, "100001"},
        {"long but small", QTime(10, 0, 0), QDateTime(day, QTime(10, 5, 0)), 999, true, false, "100500"},
        {"cut at midnight, big", QTime(23, 59, 59), midnight, 1000, true, true, "235959"},
        {"cut at midnight, small", QTime(23, 55, 0), midnight, 10, true, false, "235959"},
        {"past midnight without the rule", QTime(23, 59, 59), midnight, 1000, false, false, "000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto item = LocalVideoItem::initWithUidStr(A, day.toString(QStringLiteral("yyyyMMdd")),
                                                         c.start.toString(QStringLiteral("HHmmss")),
                                                         c.start.toString(QStringLiteral("HHmmss")), 0,
                                                         QStringLiteral("mp4"), false);
        const auto end = LiveRecording::segmentEnd(c.bytes, *item, c.stop, midnight, c.midnightRule);
        EXPECT_EQ(end.keep, c.keep);
        EXPECT_EQ(end.endTime, QString::fromLatin1(c.endTime));
    }
}

// Twelve minutes of recording on the camera's clock: three segments, each
// with a ".part" path of its own; with no file written none is listed.
TEST(LiveRecording, TwelveMinutesGiveThreeSegments) {
    wztest::TempDir home;
    ScopedHome scoped(home.str());
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.assign(A, 0);
    h.enter();
    ASSERT_NO_FATAL_FAILURE(playInWindowZero(h, A));
    auto a = h.camera(A);
    QDateTime now(QDate(2026, 3, 14), QTime(10, 0, 0));
    // The camera reads the test's variable, so the time moves only when the test changes it.
    a->setClock([&now] { return now; });
    ASSERT_EQ(h.grid()->selectLiveShowV(), h.window(0));
    h.log->take();

    h.page->recordVideoForLiveShowView();
    EXPECT_TRUE(a->isRecording);
    EXPECT_EQ(h.log->count("record-on "), 1);
    // The first segment's temporary path is named after the clock's time and ends in '.mp4.part'.
    EXPECT_TRUE(a->tempRecordPath.endsWith(QStringLiteral("20260314_100000.mp4.part")));
    for (int cut = 1; cut <= 2; ++cut) {
        // Each 300 s step ends one segment and starts the next: the off count reaches the cut
        // number, and the on count is one ahead.
        now = now.addSecs(300);
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.log->count("record-off ") == cut; }, 10000)) << "cut " << cut;
        h.settle(20);
        EXPECT_EQ(h.log->count("record-on "), cut + 1);
    }
    // Five minutes, five minutes and two minutes make three segments and twelve minutes.
    now = now.addSecs(120);
    h.page->recordVideoForLiveShowView();
    // These cameras never report their files' end: each segment is decided
    // after its wait.
    h.settle(int(LiveRecording::kFileEndTimeout.count()) + 100);
    EXPECT_FALSE(a->isRecording);
    EXPECT_EQ(h.log->count("record-off "), 3);
    QStringList left;
    for (QDirIterator it(wz::moviesFolder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) left << it.next();
    // No segment file was ever written, so nothing is left on disk and nothing is listed.
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(sql(h, "SELECT COUNT(*) FROM tab_LocalVideos;"), "0\n");
}

// What a camera's recording thread leaves at a segment's ".part" path.
enum class PartFile { Ended, EndDidNotFit, Tiny, Junk };

// Writes 3 s of the fixture's pictures through our MP4 writer; with
// EndDidNotFit in a child process that ends before the writer does, as when
// the disk had no room for the moov: the samples and their journal, no moov.
void writePart(const QString &path, PartFile kind) {
    // Converts the path to the local file-system encoding for the C writer.
    const QByteArray p = QFile::encodeName(path);
    if (kind == PartFile::Tiny || kind == PartFile::Junk) {
        // Tiny is 500 bytes and Junk is 5000 bytes of one repeated byte, neither with any MP4
        // structure.
        wztest::writeFile(p.toStdString(), std::vector<uint8_t>(kind == PartFile::Tiny ? 500 : 5000, 0x5a));
        return;
    }
    const std::vector<uint8_t> es = wztest::readFile(wztest::fixture("recording/h264_320x240.h264"));
    const auto write = [&] {
        MP4Writer *w = nullptr;
        if (MP4_CreateWriter(&w, p.constData(), 0) != 0 || MP4_BeginWriting(w) != 0) return false;
        uint32_t ts = 0;
        for (const wz::ByteRange &r : wz::splitAccessUnits(es.data(), es.size(), 4)) {
            const uint8_t *f = es.data() + r.offset;
            bool key = false;
            // NAL type 5 is an H.264 IDR slice, so any access unit that holds one is written as a
            // key frame.
            for (const wz::NalUnit &n : wz::splitNalUnits(f, r.size, 4)) key = key || n.type == 5;
            // Timestamps rise by 40 ms per frame (25 fps), and writing stops at 3000 ms, which
            // gives 75 frames.
            MP4_WriteFrame(w, f, int(r.size), key ? kMp4KeyVideo : kMp4Video, ts += 40);
            if (ts >= 3000) break;
        }
        // For EndDidNotFit the writer is never destroyed, so the file never gets its ending.
        return kind == PartFile::EndDidNotFit || MP4_DestroyWriter(w) == 0;
    };
    if (kind == PartFile::Ended) {
        ASSERT_TRUE(write());
        return;
    }
    // The child leaves through _Exit without running destructors, so the writer's file is left as
    // it was. The parent checks that the child exited with 0 and that the journal file exists.
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(write() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral(".journal")));
}

bool plays(const QString &path) {
    // Playable means ffmpeg decodes with no error output, so grep finds nothing and returns
    // non-zero, and ffprobe exits with 0.
    return wztest::run("ffmpeg -v error -i '" + path.toStdString() + "' -f null - 2>&1 | grep -q .") != 0 &&
           wztest::run("ffprobe -v error '" + path.toStdString() + "' >/dev/null 2>&1") == 0;
}

QString noticeShown() {
    auto *text = qobject_cast<QLabel *>(AddProgressView::noticeText());
    // Returns the notice label's text only while the label is visible, and an empty string
    // otherwise.
    return text && text->isVisible() ? text->text() : QString();
}

// A recording the disk could not take (state 5 with the running segment's
// file): the recording ends with the idle icon, the user is told, and what
// was written is kept: listed when it plays, once finished from its journal
// if its writer could not end it, never listed when it does not play.
TEST(LiveRecording, AFailedWriteEndsTheRecordingKeepsWhatPlaysAndSaysSo) {
    if (!wztest::haveTool("ffprobe") || !wztest::haveTool("ffmpeg")) GTEST_SKIP() << "ffprobe/ffmpeg missing";
    struct Case {
        const char *name;
        PartFile file;
        LiveRecording::SegmentFile outcome;
    };
    const Case cases[] = {
        {"ended by its writer", PartFile::Ended, LiveRecording::SegmentFile::Listed},
        {"no room for its end", PartFile::EndDidNotFit, LiveRecording::SegmentFile::Listed},
        {"a few bytes", PartFile::Tiny, LiveRecording::SegmentFile::Deleted},
        {"no picture in it", PartFile::Junk, LiveRecording::SegmentFile::Unplayable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wztest::TempDir home;
        ScopedHome scoped(home.str());
        PageHarness h;
        h.addDevice({A, QStringLiteral("a")});
        h.assign(A, 0);
        h.enter();
        ASSERT_NO_FATAL_FAILURE(playInWindowZero(h, A));
        auto a = h.camera(A);
        QDateTime now(QDate(2026, 3, 14), QTime(10, 0, 0));
        a->setClock([&now] { return now; });
        h.page->recordVideoForLiveShowView();
        h.settle();
        ASSERT_TRUE(a->isRecording);
        ASSERT_EQ(h.window(0)->recordImgV()->imageName(), QStringLiteral("videoRec_sel"));
        // Keeps both paths before the failure, since the failure clears the camera's temporary
        // path.
        const QString part = a->tempRecordPath, finalPath = a->recordPathStr;
        // Moves the clock 3 s, so a listed segment ends at '100003'.
        now = now.addSecs(3);
        ASSERT_NO_FATAL_FAILURE(writePart(part, c.file));
        h.log->take();

        // Reports a write failure for the segment that is running now.
        h.page->replies().handlePlayState(a, WZ_PLAY_STATE_RECORD_FAILED, 0, 0, part);
        // Read at once: the notice goes after its seconds of real time, and
        // a loaded machine can take that long to paint the page below.
        const QString notice = noticeShown();
        h.settle();
        EXPECT_FALSE(a->isRecording);
        EXPECT_TRUE(a->tempRecordPath.isEmpty());
        EXPECT_EQ(h.log->count("record-off "), 1);
        EXPECT_EQ(h.window(0)->recordImgV()->imageName(), QStringLiteral("videoRec_nor"));
        // The expected text depends on whether the disk is full, so it is built the same way the
        // page builds it.
        const bool full = LiveRecording::diskFullAt(QFileInfo(part).absolutePath());
        EXPECT_EQ(notice, LiveRecording::recordingFailedText(c.outcome, full));
        // The journal is removed in every case.
        EXPECT_FALSE(QFileInfo::exists(part + QStringLiteral(".journal")));
        const bool listed = c.outcome == LiveRecording::SegmentFile::Listed;
        // The final file exists only for a listed segment, and the '.part' file stays only when it
        // cannot be played. The tiny file is deleted outright.
        EXPECT_EQ(QFileInfo::exists(finalPath), listed);
        if (listed) {
            EXPECT_TRUE(plays(finalPath));
        }
        EXPECT_EQ(QFileInfo::exists(part), c.outcome == LiveRecording::SegmentFile::Unplayable);
        EXPECT_EQ(sql(h, "SELECT dev_uid, startTime, endTime FROM tab_LocalVideos;"),
                  listed ? A.toStdString() + "|100000|100003\n" : std::string());
    }
}

// A stopped segment whose end fails while the next one runs: that one is
// decided, the running recording goes on.
TEST(LiveRecording, AStoppedSegmentsFailureLeavesTheRunningOneAlone) {
    if (!wztest::haveTool("ffprobe")) GTEST_SKIP() << "ffprobe missing";
    wztest::TempDir home;
    ScopedHome scoped(home.str());
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.assign(A, 0);
    h.enter();
    ASSERT_NO_FATAL_FAILURE(playInWindowZero(h, A));
    auto a = h.camera(A);
    QDateTime now(QDate(2026, 3, 14), QTime(10, 0, 0));
    a->setClock([&now] { return now; });
    h.page->recordVideoForLiveShowView();
    // Keeps the first segment's paths so its failure can be reported after the next recording has
    // started.
    const QString first = a->tempRecordPath, firstFinal = a->recordPathStr;
    now = now.addSecs(3);
    h.page->recordVideoForLiveShowView();  // stop
    // The stopped segment's file is left unfinished, with only its journal.
    ASSERT_NO_FATAL_FAILURE(writePart(first, PartFile::EndDidNotFit));
    h.page->recordVideoForLiveShowView();  // the next recording
    ASSERT_TRUE(a->isRecording);
    const QString second = a->tempRecordPath;
    ASSERT_NE(first, second);

    // The failure names the stopped segment's path, not the running one.
    h.page->replies().handlePlayState(a, WZ_PLAY_STATE_RECORD_FAILED, 0, 0, first);
    h.settle();
    // The running recording, its path and its icon are untouched.
    EXPECT_TRUE(a->isRecording);
    EXPECT_EQ(a->tempRecordPath, second);
    EXPECT_EQ(h.window(0)->recordImgV()->imageName(), QStringLiteral("videoRec_sel"));
    // The stopped segment is finished from its journal, plays, and is listed from 10:00:00 to
    // 10:00:03.
    EXPECT_TRUE(plays(firstFinal));
    EXPECT_EQ(sql(h, "SELECT startTime, endTime FROM tab_LocalVideos;"), "100000|100003\n");
}

// ------------------------------------------------------------------ quality and fit

TEST(LiveQuality, ASwitchOfALiveCameraReconnectsAndStoresTheNewStream) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});  // fluency
    h.assign(A, 0);
    h.enter();
    ASSERT_NO_FATAL_FAILURE(playInWindowZero(h, A));
    auto a = h.camera(A);
    const auto item = h.page->tree().deviceItemOfUid(A);
    h.log->take();

    // Asking for the quality already stored sends nothing to the camera.
    h.page->changeQualityToFluencyWithTheDeviceItem(item);
    EXPECT_TRUE(h.log->take().empty()) << "the stored quality again does nothing";

    h.page->changeQualityToHighDefinitionWithTheDeviceItem(item);
    // Both flags change at once, before any reconnect.
    EXPECT_TRUE(a->isChangeQuality);
    EXPECT_TRUE(a->isHighDefinition);
    {
        // The stop is queued on the camera before the close.
        std::lock_guard<std::mutex> g(h.log->lock);
        const auto &calls = h.log->calls;
        const auto stop = std::find(calls.begin(), calls.end(), "stop " + A.toStdString());
        ASSERT_NE(stop, calls.end());
        EXPECT_NE(std::find(stop, calls.end(), "disconnect " + A.toStdString()), calls.end());
    }
    // The reconnect comes only after a wait, so none is logged yet; after 1000 ms of settling it
    // is.
    EXPECT_FALSE(h.log->has("reconnect " + A.toStdString()));
    h.settle(1000);
    EXPECT_TRUE(h.log->has("reconnect " + A.toStdString()));
    // Quality 0, the high-definition value, is stored in both tables.
    EXPECT_EQ(sql(h, "SELECT video_quality FROM tab_Devices; SELECT video_quality FROM tab_DevicesNeedConnect;"),
              "0\n0\n");
}

TEST(LiveQuality, ALoggedInCameraWithoutPicturesOnlyStoresTheSetting) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.enter();
    h.camera(A)->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    h.log->take();
    h.page->changeQualityToHighDefinitionWithTheDeviceItem(h.page->tree().deviceItemOfUid(A));
    // With no pictures showing, the camera is not disconnected; only the stored quality changes.
    EXPECT_FALSE(h.log->has("disconnect " + A.toStdString()));
    EXPECT_EQ(sql(h, "SELECT video_quality FROM tab_Devices;"), "0\n");
    // Fish-eye cameras stay in high definition.
    h.defaults().setBool(true, MyDefCamera::fishDeviceKey(A));
    // With the fish-eye flag set for A, a request for the fluent stream leaves the stored quality
    // at 0.
    h.page->changeQualityToFluencyWithTheDeviceItem(h.page->tree().deviceItemOfUid(A));
    EXPECT_EQ(sql(h, "SELECT video_quality FROM tab_Devices;"), "0\n");
}

TEST(LiveQuality, TheFitIsStoredAndMirroredOnTheCamera) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.enter();
    const auto item = h.page->tree().deviceItemOfUid(A);
    h.page->adjustsEquipmentScreenFullWithTheDeviceItem(item);
    h.settle();
    // Full-screen fit stores isAutoSize 0 in both tables and clears the camera's auto-size flag;
    // automatic fit sets both back to 1.
    EXPECT_FALSE(h.camera(A)->isAutoSizeModel);
    EXPECT_EQ(sql(h, "SELECT isAutoSize FROM tab_Devices; SELECT isAutoSize FROM tab_DevicesNeedConnect;"), "0\n0\n");
    h.page->adjustsEquipmentScreenAutomaticallyWithTheDeviceItem(item);
    EXPECT_TRUE(h.camera(A)->isAutoSizeModel);
    EXPECT_EQ(sql(h, "SELECT isAutoSize FROM tab_Devices;"), "1\n");
}

// ------------------------------------------------------------------ password change

TEST(LivePasswordChange, ARefusalReopensTheFormAndAnAnswerStoresTheNewPassword) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.enter();
    auto a = h.camera(A);
    a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    // The first answer's new password and its confirmation differ, and the second answer's match.
    std::vector<std::array<QString, 3>> answers{{QStringLiteral("s3cret"), QStringLiteral("Abcdefg1"), QStringLiteral("Abcdefg2")},
                                                {QStringLiteral("s3cret"), QStringLiteral("Abcdefg1"), QStringLiteral("Abcdefg1")}};
    int forms = 0;
    h.page->dialogs().setFormRunner([&](const LiveDialogs::PasswordForm &form) {
        EXPECT_EQ(form.uid, A);
        EXPECT_EQ(form.oldPassword, QStringLiteral("s3cret"));
        // at() throws if a third form appears, which fails the test.
        const auto &f = answers.at(size_t(forms++));
        form.onSure(f[0], f[1], f[2]);
    });
    h.page->creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(a);
    // The mismatched first answer sends nothing to the camera.
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(h.log->count("password "), 0);
    // The form comes back after a delay, so 1100 ms of settling is needed before the second
    // answer.
    h.settle(1100);
    ASSERT_EQ(forms, 2) << "the form did not come back";
    // The change is sent with the account name 'admin' and the new password, and the page keeps it
    // as pending until the camera answers.
    EXPECT_TRUE(h.log->has("password " + A.toStdString() + " admin Abcdefg1"));
    EXPECT_TRUE(h.page->dialogs().isPasswordChangePending(A));

    // Another camera's answer changes nothing; this one's, even while the
    // page is hidden, stores the password everywhere.
    h.page->viewWillDisappear();
    // The reply is four zero bytes for the set-user command, which the page takes as success.
    reply(a, WZ_P2P_SET_USER_PARAM, QByteArray(4, '\0'));
    h.settle();
    EXPECT_EQ(a->password(), QStringLiteral("Abcdefg1"));
    EXPECT_EQ(sql(h, "SELECT dev_pwd FROM tab_Devices; SELECT dev_pwd FROM tab_DevicesNeedConnect;"),
              "Abcdefg1\nAbcdefg1\n");
    // After the answer the pending mark is cleared, and both tables hold the new password.
    EXPECT_FALSE(h.page->dialogs().isPasswordChangePending(A));
}

TEST(LivePasswordChange, ARefusedChangeKeepsTheStoredPassword) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.enter();
    auto a = h.camera(A);
    a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    h.page->dialogs().setFormRunner([](const LiveDialogs::PasswordForm &form) {
        form.onSure(QStringLiteral("s3cret"), QStringLiteral("Abcdefg1"), QStringLiteral("Abcdefg1"));
    });
    h.page->creatAnWindowToChangePasswordForSettingTheSelectDeviceAndDelegate(a);
    // A result of -1000 refuses the change, so the camera and the table keep the old password.
    a->callbackIOCtrl(WZ_P2P_SET_USER_PARAM, nullptr, -1000, -1);
    h.settle();
    EXPECT_EQ(a->password(), QStringLiteral("s3cret"));
    EXPECT_EQ(sql(h, "SELECT dev_pwd FROM tab_Devices;"), "s3cret\n");
}

}  // namespace

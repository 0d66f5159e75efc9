// Camera states and replies on the live page, alarm marks, the device tree
// and the tree's double-click start, against cameras that never connect
// (their states, replies and play states are played to them), a temporary
// store and a clock the test moves.
#include "tests/WZP2PForMac/liveview/LivePageTestSupport.h"

#include "WZP2PForMac/liveview/LiveDeviceTreeModel.h"
#include "WZP2PForMac/shell/DeviceListOutlineView.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"

#include <gtest/gtest.h>

using namespace livetest;
using namespace std::chrono_literals;

namespace {

// Two device uids used throughout; each test builds its own PageHarness over a fresh temporary
// folder, so the same uid never meets rows another test stored.
const QString A = QStringLiteral("WZSIM-100001-AAAAA");
const QString B = QStringLiteral("WZSIM-100002-BBBBB");

// Turns a QString into std::string so uids can be joined into CallLog lines such as "start <uid>
// 1" and into SQL text.
std::string S(const QString &s) { return s.toStdString(); }

// The device item's devConctState as the tree shows it, or -100 when the tree holds no item for
// the uid.
int rowState(PageHarness &h, const QString &uid) {
    const auto item = h.page->tree().deviceItemOfUid(uid);
    return item ? item->devConctState : -100;
}

// ------------------------------------------------------------------ connect states

struct StateCase {
    const char *name;
    int state;
    // False: the page gets viewWillDisappear before the state arrives.
    bool shown;
    int rowWithAssignment;  // the tree row state afterwards (-100: not checked)
    // Whether the state alone makes the page call connect before the clock moves; every listed
    // case is false.
    bool connectsAtOnce;
};

// Each case gets a fresh harness with A assigned to window 7. Shown and hidden pages differ only
// in the row: "logged in, hidden" still expects 1, while the other hidden cases expect 0.
TEST(LiveSessionStates, TheStateTableWithThePageShownAndHidden) {
    const StateCase cases[] = {
        {"no server, shown", -8, true, 7, false},       {"no server, hidden", -8, false, 0, false},
        {"open failed, shown", -7, true, 6, false},     {"open failed, hidden", -7, false, 0, false},
        {"offline, shown", 0, true, 5, false},          {"offline, hidden", 0, false, 0, false},
        {"connecting, shown", 1, true, 4, false},       {"connecting, hidden", 1, false, 0, false},
        {"wrong password, shown", 3, true, 3, false},   {"wrong password, hidden", 3, false, 0, false},
        {"logged in, shown", 4, true, 1, false},        {"logged in, hidden", 4, false, 1, false},
        {"lost, shown", 5, true, 5, false},             {"lost, hidden", 5, false, 0, false},
        {"two, shown", 2, true, 0, false},              {"minus one, shown", -1, true, 0, false},
    };
    for (const StateCase &c : cases) {
        SCOPED_TRACE(c.name);
        PageHarness h;
        h.addDevice({A, QStringLiteral("a")});
        h.assign(A, 7);
        h.enter();
        if (!c.shown) h.page->viewWillDisappear();
        // Drops the calls made while entering, so the connect count below sees only the reaction
        // to the state.
        h.log->take();
        h.camera(A)->setConnectState(c.state);
        // settle() with 0 ms drains the main queue and runs only steps already due, so a retry
        // scheduled for later is not counted here.
        h.settle();
        EXPECT_EQ(rowState(h, A), c.rowWithAssignment);
        EXPECT_EQ(h.log->count("connect "), c.connectsAtOnce ? 1 : 0);
        // Only state 4 leaves isOnLine set, whether the page is shown or not.
        EXPECT_EQ(h.camera(A)->isOnLine.load(), c.state == 4);
    }
}

// With no h.assign there is no assignment row, and offline leaves both the device row and its
// state child at 0, where the table expects 5 with an assignment.
TEST(LiveSessionStates, OfflineWithoutAnAssignmentRowShowsNotConnected) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.enter();
    h.camera(A)->setConnectState(WZ_CONNECT_STATE_OFFLINE);
    h.settle();
    EXPECT_EQ(rowState(h, A), 0);
    // The first child of a device item is its connect-state row.
    EXPECT_EQ(h.page->tree().deviceItemOfUid(A)->getBelowSonArray().first()->devConctState, 0);
}

// The camera is marked as switching quality and put into the page's change-quality set while the
// page is hidden. Connecting sets isConnecting_ChangeQuality; offline then clears both flags and
// removes the camera from the set.
TEST(LiveSessionStates, QualitySwitchMarksFollowConnectingAndOfflineShownOrNot) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.enter();
    h.page->viewWillDisappear();
    auto a = h.camera(A);
    a->isChangeQuality = true;
    h.page->state().changeQuality_Arr_QmrSet.addObjectForItemArrayObject(a);
    a->setConnectState(WZ_CONNECT_STATE_CONNECTING);
    h.settle();
    EXPECT_TRUE(a->isConnecting_ChangeQuality);
    a->setConnectState(WZ_CONNECT_STATE_OFFLINE);
    h.settle();
    EXPECT_FALSE(a->isConnecting_ChangeQuality);
    EXPECT_FALSE(a->isChangeQuality);
    EXPECT_EQ(h.page->state().changeQuality_Arr_QmrSet.count(), 0);
}

TEST(LiveSessionStates, AWrongPasswordReconnectsAfterTheRetryIntervalNotAtOnce) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.assign(A, 0);
    h.enter();
    playInWindowZero(h, A);
    auto a = h.camera(A);
    // The camera already counts reconnect attempts; the checks below cover only the delay before
    // the connect.
    a->setReconnectTimes(10);
    // Talking, recording and talkingCam are set by hand, so the checks below show the refusal
    // clearing each of them.
    a->isTalking = true;
    a->isRecording = true;
    h.page->state().talkingCam = a;
    h.log->take();
    a->setConnectState(WZ_CONNECT_STATE_WRONG_PASSWORD);
    h.settle();
    // count() matches by prefix, so "connect " never matches a "reconnect ..." line.
    EXPECT_EQ(h.log->count("connect "), 0);
    EXPECT_FALSE(a->isTalking);
    EXPECT_FALSE(a->isRecording);
    EXPECT_FALSE(a->isNeedToKeepCameraToRecordVideo);
    EXPECT_FALSE(h.page->state().talkingCam);
    // The window still wants live show, so the camera can come back after a retry.
    EXPECT_TRUE(h.window(0)->isNeedLiveShow);
    EXPECT_EQ(h.window(0)->micPhoneImgV()->imageName(), QStringLiteral("talk_nor"));
    EXPECT_EQ(rowState(h, A), 3);
    // The retry lands after 9900 ms and by 10100 ms: none at 9900, one at 10100.
    h.settle(9900);
    EXPECT_EQ(h.log->count("connect "), 0);
    h.settle(200);
    EXPECT_EQ(h.log->count("connect " + S(A)), 1);
    // Refused again: again one interval later, never in a tight loop.
    a->setConnectState(WZ_CONNECT_STATE_WRONG_PASSWORD);
    // The second refusal arrives at 10100 ms; no connect by 15100, one more by 20200, again just
    // over an interval later.
    h.settle(5000);
    EXPECT_EQ(h.log->count("connect " + S(A)), 1);
    h.settle(5100);
    EXPECT_EQ(h.log->count("connect " + S(A)), 2);
}

// Unlike a refusal, a lost session stops the stream, turns decoding off and connects at once.
// Because the camera was recording, it is marked to be kept for recording, and the login then
// restarts it with flag 1 in window 0.
TEST(LiveSessionStates, ALostSessionWhilePlayingReconnectsAndRestartsInTheSameWindow) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.assign(A, 0);
    h.enter();
    playInWindowZero(h, A);
    auto a = h.camera(A);
    a->isRecording = true;
    h.log->take();
    a->setConnectState(WZ_CONNECT_STATE_SESSION_LOST);
    h.settle();
    EXPECT_TRUE(h.log->has("stop " + S(A)));
    EXPECT_TRUE(h.log->has("decode " + S(A) + " 0"));
    EXPECT_TRUE(h.log->has("connect " + S(A)));
    EXPECT_TRUE(a->isNeedToKeepCameraToRecordVideo);
    EXPECT_FALSE(a->isNowLiveShow);
    EXPECT_TRUE(h.window(0)->isNeedLiveShow);
    EXPECT_EQ(rowState(h, A), 5);
    h.log->take();
    a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    EXPECT_TRUE(h.log->has("start " + S(A) + " 1"));
    EXPECT_EQ(h.window(0)->camera(), a);
    // A lost session of a camera that was not playing sends no connect.
    PageHarness idle;
    idle.addDevice({B, QStringLiteral("b")});
    idle.enter();
    idle.log->take();
    idle.camera(B)->setConnectState(WZ_CONNECT_STATE_SESSION_LOST);
    idle.settle();
    EXPECT_EQ(idle.log->count("connect "), 0);
}

// With manualCloseLiveShow set, offline empties window 0 and shows its empty-window label. It also
// clears the flag, removes the camera from the store's live-show set and drops the window's need
// for live show.
TEST(LiveSessionStates, OfflineAfterACloseByHandEmptiesTheWindow) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.assign(A, 0);
    h.enter();
    playInWindowZero(h, A);
    auto a = h.camera(A);
    a->manualCloseLiveShow = true;
    a->setConnectState(WZ_CONNECT_STATE_OFFLINE);
    h.settle();
    EXPECT_FALSE(h.window(0)->camera());
    EXPECT_EQ(h.window(0)->devUIDLabel()->text(), QStringLiteral("无视频"));
    EXPECT_FALSE(a->isLiveShow);
    EXPECT_FALSE(a->manualCloseLiveShow);
    EXPECT_EQ(h.store().LiveShowCameras_QmrSet().count(), 0);
    EXPECT_FALSE(h.window(0)->isNeedLiveShow);
}

// Layout mode 1 gives four windows. The uids assigned below belong to no added device, so only
// their assignment rows hold windows 0, 1 and 3.
TEST(LiveSessionStates, OneKeyAddedCamerasTakeTheFirstFreeWindowOnLogin) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.addDevice({B, QStringLiteral("b")});
    h.defaults().setInteger(1, wz::keys::kSaved_Local_Picture_Number_Mode);  // 4 windows
    // arg(n) yields "WZSIM-90-X", "WZSIM-91-X" and "WZSIM-93-X".
    for (int n : {0, 1, 3}) h.assign(QStringLiteral("WZSIM-9%1-X").arg(n), n);
    h.enter();
    auto a = h.camera(A);
    a->isOneKeyAdded = true;
    a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    EXPECT_FALSE(a->isOneKeyAdded);
    // The sqlite3 tool ends each output row with a newline. Window 2 is the only free one of the
    // four, so A takes it; B then finds none and gets no row, though its one-key flag is still
    // cleared.
    EXPECT_EQ(sql(h, "SELECT num_inLiveShowV FROM tab_DevicesInLiveShowView WHERE dev_uid='" + S(A) + "'"), "2\n");
    auto b = h.camera(B);
    b->isOneKeyAdded = true;
    b->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    EXPECT_FALSE(b->isOneKeyAdded);
    EXPECT_EQ(sql(h, "SELECT count(*) FROM tab_DevicesInLiveShowView WHERE dev_uid='" + S(B) + "'"), "0\n");
}

// ------------------------------------------------------------------ replies

TEST(LiveReplies, TheStartReplyValidationTable) {
    // bytes: how much of startReply's 16 bytes is kept; good and h265: the parse result expected.
    struct Case {
        int bytes;
        uint32_t w, h;
        uint8_t codec;
        int status;
        bool good;
        bool h265;
    } cases[] = {
        {12, 640, 360, 4, 0, true, false},  {16, 4999, 1, 5, 0, true, true},  {12, 1, 4999, 6, 0, true, false},
        {12, 5000, 360, 4, 0, false, false}, {12, 0, 360, 4, 0, false, false}, {12, 640, 0, 4, 0, false, false},
        {12, 640, 5000, 4, 0, false, false}, {12, 640, 360, 4, -1, false, false},
    };
    // Twelve bytes already cover the codec at 0, width at 4 and height at 8. Widths and heights of
    // 1 and 4999 pass, 0 and 5000 fail, status -1 fails; among passing replies codec 5 gives h265
    // and codecs 4 and 6 do not.
    for (const auto &c : cases) {
        QByteArray p = startReply(c.w, c.h, c.codec).left(c.bytes);
        const auto r = LiveReplies::parseStartReply(p, int(p.size()), c.status);
        EXPECT_EQ(r.good, c.good) << c.w << "x" << c.h;
        if (r.good) {
            EXPECT_EQ(r.h265, c.h265);
        }
    }
    // Every length under 12 is rejected, even with valid values in the bytes that remain.
    for (int bytes = 0; bytes < 12; ++bytes) {
        const QByteArray p = startReply(640, 360).left(bytes);
        EXPECT_FALSE(LiveReplies::parseStartReply(p, bytes, 0).good) << bytes << " bytes";
    }
    // An empty buffer with a negative length and a failed status.
    EXPECT_FALSE(LiveReplies::parseStartReply(QByteArray(), -1000, -1).good);
}

// A is not assigned, so window 0 gets it through the tree double-click. Lengths 0, 8 and 11 are
// all too short: the stream stops, the window empties, douClickToLiveCam clears and the assignment
// row is deleted.
TEST(LiveReplies, AShortOrFailedStartReplyStopsTheStreamAndEmptiesATreeStartedWindow) {
    for (int bytes : {0, 8, 11}) {
        SCOPED_TRACE(bytes);
        PageHarness h;
        h.addDevice({A, QStringLiteral("a")});
        h.enter();
        auto a = h.camera(A);
        a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
        h.settle();
        h.page->tree().setNowHighLightItem(h.page->tree().deviceItemOfUid(A));
        h.page->doubleClickToStartPlayDeviceForLiveShow();
        // 300 ms lets the delayed start from the double-click run.
        h.settle(300);
        ASSERT_EQ(h.window(0)->camera(), a);
        ASSERT_EQ(sql(h, "SELECT count(*) FROM tab_DevicesInLiveShowView"), "1\n");
        h.log->take();
        reply(a, WZ_P2P_START_LIVE, startReply(640, 360).left(bytes));
        h.settle();
        EXPECT_TRUE(h.log->has("stop " + S(A)));
        EXPECT_FALSE(h.window(0)->camera());
        EXPECT_EQ(h.window(0)->devUIDLabel()->text(), QStringLiteral("无视频"));
        EXPECT_FALSE(h.page->state().douClickToLiveCam);
        EXPECT_EQ(sql(h, "SELECT count(*) FROM tab_DevicesInLiveShowView"), "0\n");
    }
}

// A 1280x720 reply with codec 5: the codec is stored as the text "5", and isNotRealPlaying holds
// until the PLAYING play state. Listening was asked for next time, so listen-on is sent and
// listeningCam is set; isAutoConnect is cleared.
TEST(LiveReplies, AGoodStartReplyStoresTheStreamAndTheWindowShowsTheDevice) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("门口")});
    h.assign(A, 0);
    h.enter();
    auto a = h.camera(A);
    a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    a->needForCameraNextTimeToListening = true;
    a->isAutoConnect = true;
    reply(a, WZ_P2P_START_LIVE, startReply(1280, 720, 5));
    h.settle();
    EXPECT_EQ(a->str_H264OrH265(), QStringLiteral("5"));
    EXPECT_EQ(a->u32VideoHeight.load(), 720u);
    EXPECT_TRUE(a->isNotRealPlaying);
    EXPECT_EQ(h.window(0)->devUIDLabel()->text(), QStringLiteral("门口"));
    EXPECT_TRUE(h.log->has("listen-on " + S(A)));
    EXPECT_EQ(h.page->state().listeningCam, a);
    EXPECT_EQ(h.window(0)->monitorImgV()->imageName(), QStringLiteral("voiceClose_sel"));
    EXPECT_FALSE(a->isAutoConnect);
    a->callbackPlayState(WZ_PLAY_STATE_PLAYING, 1280, 720);
    h.settle();
    EXPECT_FALSE(a->isNotRealPlaying);
    EXPECT_TRUE(a->isInOnlinePlay);
}

// A refused SET_VIDEO_PARAM_EXT, with no data and length -1000, empties the window but sends no
// stop.
TEST(LiveReplies, DecoderAndVideoParameterFailures) {
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.assign(A, 0);
    h.enter();
    auto a = h.camera(A);
    a->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    h.settle();
    // A refused video-parameter command before any picture empties the window.
    h.log->take();
    a->callbackIOCtrl(WZ_P2P_SET_VIDEO_PARAM_EXT, nullptr, -1000, -1);
    h.settle();
    EXPECT_FALSE(h.window(0)->camera());
    EXPECT_EQ(h.log->count("stop "), 0);
    // A decoder failure takes the camera out of its window, labels kept.
    PageHarness g;
    g.addDevice({A, QStringLiteral("a")});
    g.assign(A, 0);
    g.enter();
    playInWindowZero(g, A);
    g.camera(A)->callbackPlayState(WZ_PLAY_STATE_DECODER_ERROR, 0, 0);
    g.settle();
    EXPECT_FALSE(g.window(0)->camera());
    EXPECT_FALSE(g.camera(A)->isLiveShow);
    EXPECT_EQ(g.window(0)->devUIDLabel()->text(), QStringLiteral("a"));
}

// ------------------------------------------------------------------ alarms

TEST(LiveAlarms, TheMarkEndsTenSecondsAfterTheLastEvent) {
    // Events come at 0 and 5 ms. The mark holds at 10004 ms and is gone at 10006 ms, about 10 s
    // after the second event, so each event restarts the period.
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.addDevice({B, QStringLiteral("b")});
    h.assign(A, 0);
    h.enter();
    playInWindowZero(h, A);
    auto a = h.camera(A);
    reply(a, LiveReplies::kAlarmEvent, QByteArray(8, '\0'));
    h.settle(5);
    reply(a, LiveReplies::kAlarmEvent, QByteArray(8, '\0'));
    h.settle();
    EXPECT_TRUE(a->isDeviceAlarmMessageState);
    EXPECT_EQ(h.window(0)->alertImgV()->imageName(), QStringLiteral("alarm_isAlarm"));
    EXPECT_EQ(LiveDeviceTree::deviceIcon(*h.page->tree().deviceItemOfUid(A)), QStringLiteral("dev_stateAlert"));
    h.settle(9999);
    EXPECT_TRUE(a->isDeviceAlarmMessageState);
    h.settle(2);
    EXPECT_FALSE(a->isDeviceAlarmMessageState);
    EXPECT_EQ(h.window(0)->alertImgV()->imageName(), QStringLiteral("alarm_nor"));
    EXPECT_FALSE(h.page->alarms().periodRuns(A));

    // No assignment row, or the page not shown: nothing.
    auto b = h.camera(B);
    // B has no assignment row, and A's event after viewWillDisappear is ignored; neither starts an
    // alarm period.
    reply(b, LiveReplies::kAlarmEvent, QByteArray(8, '\0'));
    h.settle();
    EXPECT_FALSE(b->isDeviceAlarmMessageState);
    h.page->viewWillDisappear();
    reply(a, LiveReplies::kAlarmEvent, QByteArray(8, '\0'));
    h.settle();
    EXPECT_FALSE(a->isDeviceAlarmMessageState);
    EXPECT_FALSE(h.page->alarms().periodRuns(A));
}

// 36 rows; column 2 of row 0 and column 0 of row 35 both show text built from the row index, and
// no cell is editable.
TEST(LiveAlarms, TheEventTableHasThirtySixRows) {
    LiveEventTableModel m;
    EXPECT_EQ(m.rowCount(), 36);
    EXPECT_EQ(m.data(m.index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("第0行"));
    EXPECT_EQ(m.data(m.index(35, 0), Qt::DisplayRole).toString(), QStringLiteral("第35行"));
    EXPECT_FALSE(m.flags(m.index(3, 1)) & Qt::ItemIsEditable);
}

// ------------------------------------------------------------------ the tree

TEST(LiveDeviceTree, AnEmptyStoreGivesTheRootAlone) {
    // An empty store still yields one root item, named with the same region name Device uses by
    // default, and it starts expanded.
    PageHarness h;
    h.enter();
    ASSERT_EQ(h.page->tree().items().size(), 1);
    EXPECT_EQ(LiveDeviceTree::rowText(*h.page->tree().items().first()), QStringLiteral("区域"));
    EXPECT_EQ(h.page->tree().allDeviceListArr().size(), 1);
    EXPECT_TRUE(h.page->tree().outLineV()->isExpanded(h.page->tree().model()->index(0, 0)));
}

TEST(LiveDeviceTree, RegionsDevicesOrphansAndCollapse) {
    PageHarness h;
    // Region row "一楼" sits under the root region; the next region names a parent region that does
    // not exist.
    auto region = DevItem::initWithdev_uid(QString(), QString(), QString(), QString(), QString(), QString(), QString(), 1,
                                           QStringLiteral("一楼"), 1, QStringLiteral("区域"), 0);
    h.store().insertIntoDevicesListWithAnDevice(*region);
    auto lost = DevItem::initWithdev_uid(QString(), QString(), QString(), QString(), QString(), QString(), QString(), 1,
                                         QStringLiteral("孤岛"), 1, QStringLiteral("不存在"), 0);
    h.store().insertIntoDevicesListWithAnDevice(*lost);
    // A has an empty name, so its row text falls back to the uid.
    h.addDevice({A, QString()});                                                        // under the root, no name
    h.addDevice({B, QStringLiteral("b"), QStringLiteral("s3cret"), 1, true, QStringLiteral("一楼")});
    // C names a region that does not exist, and D sits under the region whose parent is missing;
    // neither reaches the tree.
    h.addDevice({QStringLiteral("WZSIM-100003-CCCCC"), QStringLiteral("c"), QStringLiteral("s3cret"), 1, false,
                 QStringLiteral("没有这个区域")});
    h.addDevice({QStringLiteral("WZSIM-100004-DDDDD"), QStringLiteral("d"), QStringLiteral("s3cret"), 1, false,
                 QStringLiteral("孤岛")});
    h.enter();
    LiveDeviceTree &t = h.page->tree();
    // Root, the region, its device, the device under the root.
    ASSERT_EQ(t.allDeviceListArr().size(), 4);
    EXPECT_EQ(LiveDeviceTree::rowText(*t.deviceItemOfUid(A)), A);
    EXPECT_EQ(t.deviceItemOfUid(B)->getBelowSonArrayNumbers(), 1);
    EXPECT_TRUE(t.deviceItemOfUid(B)->getBelowSonArray().first()->isDevConctStateItem);
    EXPECT_FALSE(t.deviceItemOfUid(QStringLiteral("WZSIM-100003-CCCCC")));
    // Hidden rows stay stored.
    EXPECT_EQ(sql(h, "SELECT count(*) FROM tab_Devices"), "6\n");

    // Collapse the region; it stays collapsed across a rebuild.
    const auto floor = t.allDeviceListArr()[1];
    // Item 1 is the region; collapsing it records it in collapse_Arr.
    ASSERT_TRUE(floor->isNodeAsRegion());
    t.outLineV()->collapse(t.model()->indexOf(floor.get()));
    EXPECT_EQ(t.collapse_Arr().size(), 1);
    // Hiding and showing the page rebuilds the tree with new item objects, yet the collapse is
    // restored from the stored marks while the root stays expanded; expanding the region empties
    // collapse_Arr again.
    h.page->viewWillDisappear();
    h.page->viewWillAppear();
    h.settle();
    const auto rebuilt = h.page->tree().allDeviceListArr()[1];
    EXPECT_NE(rebuilt, floor);
    EXPECT_TRUE(rebuilt->isNeedCollapse);
    EXPECT_FALSE(h.page->tree().outLineV()->isExpanded(h.page->tree().model()->indexOf(rebuilt.get())));
    EXPECT_TRUE(h.page->tree().outLineV()->isExpanded(h.page->tree().model()->index(0, 0)));
    h.page->tree().outLineV()->expand(h.page->tree().model()->indexOf(rebuilt.get()));
    EXPECT_TRUE(h.page->tree().collapse_Arr().isEmpty());
}

TEST(LiveDeviceTree, RowTextsIconsAndHighlight) {
    EXPECT_EQ(LiveDeviceTree::stateRowText(1), QStringLiteral("[ 在线 ]"));
    EXPECT_EQ(LiveDeviceTree::stateRowText(5), QStringLiteral("[ 离线 ]"));
    EXPECT_EQ(LiveDeviceTree::stateRowText(9), QStringLiteral("[ 离线 ]"));
    // Cases for rowStateForConnectState(connect state, has assignment row, has camera): for
    // example, 0 maps to 5 with a row and to 0 without one, and 1 without a camera or 2 gives -1.
    struct Map {
        int connect;
        bool row, camera;
        int shown;
    } maps[] = {{0, true, true, 5}, {0, false, true, 0}, {5, true, true, 5}, {1, false, true, 4},
                {1, false, false, -1}, {3, false, true, 3}, {4, false, true, 1}, {-7, false, true, 6},
                {-8, false, true, 7}, {2, false, true, -1}};
    for (const auto &m : maps)
        EXPECT_EQ(LiveDeviceTree::rowStateForConnectState(m.connect, m.row, m.camera), m.shown) << m.connect;
    // Icons: state 1 alone gives the normal icon; live, recording and alarm together give the
    // combined icon; state 12 gives no icon name.
    DevItem d;
    d.isTheRegion = QStringLiteral("0");
    d.devConctState = 1;
    EXPECT_EQ(LiveDeviceTree::deviceIcon(d), QStringLiteral("dev_stateNormal"));
    d.myDefCam = MyDefCamera::initWithUid(A, QStringLiteral("admin"), QStringLiteral("x"));
    d.myDefCam->isLiveShow = true;
    d.myDefCam->isRecording = true;
    d.myDefCam->isDeviceAlarmMessageState = true;
    EXPECT_EQ(LiveDeviceTree::deviceIcon(d), QStringLiteral("dev_stateRecordAndAlert"));
    d.devConctState = 12;
    EXPECT_TRUE(LiveDeviceTree::deviceIcon(d).isEmpty());

    // The device row can be selected and is highlighted with background (68, 107, 177); its state
    // row can be neither selected nor highlighted.
    PageHarness h;
    h.addDevice({A, QStringLiteral("a")});
    h.enter();
    LiveDeviceTree &t = h.page->tree();
    const auto item = t.deviceItemOfUid(A);
    EXPECT_TRUE(t.shouldSelectItem(item));
    EXPECT_TRUE(t.isHighlighted(*item));
    const auto stateRow = item->getBelowSonArray().first();
    EXPECT_FALSE(t.shouldSelectItem(stateRow));
    EXPECT_FALSE(t.isHighlighted(*stateRow));
    EXPECT_EQ(t.model()->data(t.model()->indexOf(item.get()), Qt::BackgroundRole).value<QBrush>().color(),
              QColor(68, 107, 177));
    EXPECT_FALSE(t.model()->flags(t.model()->indexOf(stateRow.get())) & Qt::ItemIsSelectable);
}

// ------------------------------------------------------------------ the double-click start

class DoubleClick : public ::testing::Test {
protected:
    // Both devices are added unassigned and logged in, and the log is cleared, so each test sees
    // only its own start.
    void SetUp() override {
        h.addDevice({A, QStringLiteral("a")});
        h.addDevice({B, QStringLiteral("b")});
        h.enter();
        for (const QString &u : {A, B}) h.camera(u)->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
        h.settle();
        h.log->take();
    }
    // Highlighting the row, then calling the page's start, is the path a tree double-click takes.
    void doubleClick(const QString &uid) {
        h.page->tree().setNowHighLightItem(h.page->tree().deviceItemOfUid(uid));
        h.page->doubleClickToStartPlayDeviceForLiveShow();
    }
    // The sqlite3 tool joins columns with "|", so a row reads "uid|4\n", ordered by window number.
    std::string rows() { return sql(h, "SELECT dev_uid, num_inLiveShowV FROM tab_DevicesInLiveShowView ORDER BY 2"); }
    PageHarness h;
};

// Three refusals in turn: no login opens one login window, no Metal support shows a notice, and a
// camera still connecting starts nothing within 1 s. No window or row is taken.
TEST_F(DoubleClick, RefusalsChangeNothing) {
    h.defaults().setBool(false, wz::keys::kUserHasLogined);
    doubleClick(A);
    EXPECT_EQ(h.loginWindows, 1);
    h.defaults().setBool(true, wz::keys::kUserHasLogined);
    h.page->state().isSupportMetal = false;
    doubleClick(A);
    ASSERT_EQ(h.notices.size(), 1u);
    EXPECT_EQ(h.notices[0], QStringLiteral("当前配置不支持，请联系技术人员"));
    h.page->state().isSupportMetal = true;
    h.camera(A)->setConnectState(WZ_CONNECT_STATE_CONNECTING);
    h.settle();
    doubleClick(A);
    h.settle(1000);
    EXPECT_EQ(h.log->count("start "), 0);
    EXPECT_FALSE(h.window(0)->camera());
    EXPECT_EQ(rows(), "");
}

TEST_F(DoubleClick, TheSelectedEmptyWindowTakesTheCameraAndTheStreamStartsAfterThreeTenths) {
    // These stale rows show what the start replaces: only A's row for window 4 remains afterwards.
    h.assign(A, 5);  // an old row of the camera
    h.assign(B, 4);  // and the selected window's number, held by another
    h.page->oneWindow().reloadAssignments();
    // In the 1200x800 page a click at (500, 400) falls in the middle column and middle row of the
    // 3 x 3 grid, which is window 4.
    h.grid()->mouseUp(QPointF(500, 400), 1);  // window 4, the middle of the 3 x 3 grid
    ASSERT_EQ(h.grid()->selectLiveShowV()->postionIndexNum(), 4);
    doubleClick(A);
    // At 299 ms the window already holds A but no start has gone out; the start comes at 300 ms,
    // with flag 1.
    h.settle(299);
    EXPECT_EQ(h.log->count("start "), 0);
    EXPECT_EQ(h.window(4)->camera(), h.camera(A));
    EXPECT_TRUE(h.camera(A)->isBeenToDouClickToLive);
    h.settle(1);
    EXPECT_TRUE(h.log->has("start " + S(A) + " 1"));
    EXPECT_EQ(rows(), S(A) + "|4\n");
    EXPECT_EQ(h.window(4)->devUIDLabel()->text(), QStringLiteral("a"));
    // While that start is under way a second double-click does nothing.
    h.log->take();
    // A second double-click while the first start is under way sends no start within 400 ms.
    doubleClick(A);
    h.settle(400);
    EXPECT_EQ(h.log->count("start "), 0);
}

TEST_F(DoubleClick, ABusySelectedWindowSendsTheCameraToTheFirstEmptyOne) {
    // The selected window 0 is made busy directly, so A must go to window 1, the first empty one;
    // its stored row 7 is left unchanged.
    h.window(0)->setCamera(h.camera(B));
    h.assign(A, 7);
    h.page->oneWindow().reloadAssignments();
    doubleClick(A);
    h.settle(300);
    EXPECT_EQ(h.window(1)->camera(), h.camera(A));
    EXPECT_EQ(h.window(0)->camera(), h.camera(B));
    EXPECT_EQ(rows(), S(A) + "|7\n");  // its row stays as it was
}

TEST_F(DoubleClick, EveryWindowBusyGoesToTheHiddenPlaceholder) {
    h.defaults().setInteger(7, wz::keys::kTotal_Picture_Number_Mode);
    // With all nine windows busy, A still starts; its row names 9 and its video view is parented
    // to the grid's hidden placeholder.
    for (int n = 0; n < 9; ++n) h.window(n)->setCamera(h.camera(B));
    doubleClick(A);
    h.settle(300);
    EXPECT_TRUE(h.log->has("start " + S(A) + " 1"));
    EXPECT_EQ(rows(), S(A) + "|9\n");
    EXPECT_EQ(h.camera(A)->mwzsubmtkview->parentWidget(), h.grid()->tempPlaceHolder_liveShowImgV());
}

TEST_F(DoubleClick, AFactoryPasswordCameraOnlyGetsTheWarning) {
    // Its own harness, because the stored password here differs from the default. The warning
    // comes only after 300 ms, and no start, window or assignment row follows.
    PageHarness f;
    f.addDevice({A, QStringLiteral("a"), QStringLiteral("mirel")});
    f.assign(A, 3);
    f.enter();
    f.camera(A)->setConnectState(WZ_CONNECT_STATE_LOGGED_IN);
    f.settle();
    f.log->take();
    f.page->tree().setNowHighLightItem(f.page->tree().deviceItemOfUid(A));
    f.page->doubleClickToStartPlayDeviceForLiveShow();
    EXPECT_TRUE(f.notices.empty());
    f.settle(300);
    ASSERT_EQ(f.notices.size(), 1u);
    EXPECT_EQ(f.notices[0], QStringLiteral("为了隐私安全，请修改摄像机密码"));
    EXPECT_EQ(f.log->count("start "), 0);
    EXPECT_FALSE(f.window(0)->camera());
    EXPECT_EQ(sql(f, "SELECT count(*) FROM tab_DevicesInLiveShowView"), "0\n");
}

TEST_F(DoubleClick, AStateRowOrARegionRowStartsNothing) {
    const auto item = h.page->tree().deviceItemOfUid(A);
    // With the state row current, the double-click clears the highlight.
    h.page->tree().outLineV()->setCurrentIndex(h.page->tree().model()->indexOf(item->getBelowSonArray().first().get()));
    h.page->outLineViewDoubleClick();
    EXPECT_FALSE(h.page->tree().nowHighLightItem());
    // With the root region row current, the highlight goes to the region, and no start follows
    // within 400 ms.
    h.page->tree().outLineV()->setCurrentIndex(h.page->tree().model()->index(0, 0));
    h.page->outLineViewDoubleClick();
    h.settle(400);
    EXPECT_TRUE(h.page->tree().nowHighLightItem()->isNodeAsRegion());
    EXPECT_EQ(h.log->count("start "), 0);
}

}  // namespace

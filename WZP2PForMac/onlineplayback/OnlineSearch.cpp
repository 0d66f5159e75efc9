/*
 * Drives a record search for the page's camera. clickToSearch checks the panel's inputs, picks the
 * camera and listens to it, takes other cameras' pictures out of the tile and sends the list
 * request through searchRemoteRecordingWithTime. Packets then arrive through onListPacket and
 * collect in gathered_ until the one marked last, when finishSearch filters them by length into
 * the page's table. searching_ gates both packet intake and the time-out; finishSearch and
 * abandonSearch are the two ways out, and each stops the timer, clears the camera's searching
 * flag, re-enables the search button and removes the wait notice.
 */
#include "WZP2PForMac/onlineplayback/OnlineSearch.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/onlineplayback/OnlinePageDelegate.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackViewController.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayback.h"
#include "WZP2PForMac/onlineplayback/OnlineSearchBottomView.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/CheckNetConnect.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/metalview/WzSubMTKView.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoopTimer.h"

#include <QDateTime>
#include <QPushButton>

using wz::shell::localizedString;

namespace {

std::chrono::milliseconds &searchTimeoutSetting()
{
    // One value is shared by every instance, and a change applies only to searches started after
    // it.
    static std::chrono::milliseconds t{15000};
    return t;
}

}  // namespace

OnlineSearch::OnlineSearch(OnlinePlayBackViewController &page) : page_(page) {}

OnlineSearch::~OnlineSearch() { stopTimer(); }

std::chrono::milliseconds OnlineSearch::searchTimeout() { return searchTimeoutSetting(); }
void OnlineSearch::setSearchTimeout(std::chrono::milliseconds timeout) { searchTimeoutSetting() = timeout; }

ListReq &OnlineSearch::listReq()
{
    // ListReq's constructor sets both times to now, so until a search parses its texts the request
    // spans zero seconds at the moment of first use.
    if (!listReq_)
        listReq_.emplace();
    return *listReq_;
}

uint32_t OnlineSearch::listCodeFor(const MyDefCamera &camera)
{
    // The order decides: a camera reporting several of these codes gets the first one, and a
    // camera reporting none gets the plain query code.
    for (uint32_t code : {WZ_P2P_PB_QUERY_START_NODST, WZ_P2P_PB_QUERY_START_NEW, WZ_P2P_PB_QUERY_START_EXT})
        if (camera.getCommandFunction(code))
            return code;
    return WZ_P2P_PB_QUERY_START;
}

void OnlineSearch::clickToSearch(const QString &day, const QString &start, const QString &end, int64_t typeIndex,
                                 int64_t deviceIndex, const QList<std::shared_ptr<DevItem>> &devItems)
{
    // This check returns before playback is touched, so an empty device list leaves the current
    // playback running.
    if (devItems.isEmpty()) {
        page_.showNoticeForWrongWithNoticeString(localizedString("当前无设备"));
        return;
    }
    // Playback stops and the list is cleared before any check below, so even a search refused
    // later ends playback.
    page_.playback().stopNowDeivcePlayBackAndIsNeedToCleanList(true, true);
    // The kind is kept even when a later check fails.
    typeIndex_ = typeIndex;
    // "HH:mm:ss" texts order as their times do.
    if (start > end) {
        page_.showNoticeForWrongWithNoticeString(localizedString("结束时间不能小于开始时间"));
        return;
    }
    if (!CheckNetConnect::isNetworkReachable()) {
        page_.showLongLongNoticeForWrongWithNoticeString(localizedString("电脑未检测到有网络，请检查网络连接"));
        return;
    }
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime from = QDateTime::fromString(day + QLatin1Char(' ') + start, format);
    const QDateTime to = QDateTime::fromString(day + QLatin1Char(' ') + end, format);
    // If either text fails to parse, the request keeps its previous times.
    if (from.isValid() && to.isValid()) {
        listReq().startTime = double(from.toSecsSinceEpoch());
        listReq().stopTime = double(to.toSecsSinceEpoch());
    }

    // The chosen device's camera becomes the page's and is listened to.
    if (page_.wzCamera())
        page_.stopListeningTo(page_.wzCamera());
    // The page's camera is cleared first, so an index outside devItems, or a uid that no stored
    // camera has, leaves the page with no camera; the connection check below then stops the
    // search.
    page_.setWzCamera(nullptr);
    if (deviceIndex >= 0 && deviceIndex < devItems.size()) {
        const QString uid = devItems[int(deviceIndex)]->dev_uid;
        for (const auto &camera : page_.storeCameras())
            if (camera->uid() == uid) {
                page_.setWzCamera(camera);
                break;
            }
    }
    const std::shared_ptr<MyDefCamera> camera = page_.wzCamera();
    if (camera)
        page_.listenTo(camera);

    // This returns with the camera already set and listened to, but before any live view is
    // stopped or any request is sent.
    if (camera && camera->getIfNowUserIsAdminNeedStateLogin(true)) {
        page_.showLongWarningForWrongWithNoticeString(localizedString("为了隐私安全，请修改摄像机密码"));
        return;
    }
    if (camera && camera->isLiveShow) {
        // Recording stops before the live show is stopped.
        if (camera->isRecording)
            page_.stopRecordingForTheCamera(camera);
        // The live view's next drawn frame lets the frame bridge go.
        camera->isCloseOnlinePlay = true;
        camera->stopLiveShow();
    }
    // Other cameras' pictures leave the tile.
    for (const auto &other : page_.storeCameras()) {
        // The chosen camera keeps its view, and cameras that never set one are skipped.
        if ((camera && other->uid() == camera->uid()) || !other->onlinePlayBackHasSetImgView)
            continue;
        other->SetDisable2CVPBR();
        page_.detachVideoView(other);
        other->onlinePlayBackHasSetImgView = false;
    }
    // This check also catches the case where no camera matched the uid.
    if (!camera || camera->getConnectState() != WZ_CONNECT_STATE_LOGGED_IN) {
        page_.showNoticeForWrongWithNoticeString(localizedString("设备未连接！"));
        return;
    }
    if (page_.store()) {
        bool inLiveView = false, searched = false;
        // A live-view camera not yet in searchedArr is appended; the uid scan keeps it from being
        // added twice.
        for (const auto &live : page_.store()->LiveShowCameras_QmrSet().snapshot())
            inLiveView |= live->uid() == camera->uid();
        for (const auto &s : page_.searchedArr())
            searched |= s->uid() == camera->uid();
        if (inLiveView && !searched)
            page_.searchedArr().append(camera);
    }
    searchRemoteRecordingWithTime(listReq());
    // The wait notice appears after the request goes out, and finishSearch or abandonSearch
    // removes it.
    AddProgressView::addProgressViewIsCanTouch(page_.pageView(), false, localizedString("搜索中……"));
}

void OnlineSearch::searchRemoteRecordingWithTime(const ListReq &request)
{
    const std::shared_ptr<MyDefCamera> camera = page_.wzCamera();
    // With no camera there is no request and no timer, and searching_ keeps its value.
    if (!camera)
        return;
    camera->isSerachingOnlinePlayBack = true;
    // The table and any packets gathered by an earlier search are emptied before the new request,
    // so leftover packets cannot mix into this search.
    page_.listModel().setItems({});
    gathered_.clear();
    const uint32_t code = listCodeFor(*camera);
    const std::vector<uint8_t> payload = request.model();
    camera->sendIOCtrl(int(code), payload.data(), int(payload.size()));
    if (OnlineSearchBottomView *panel = page_.bottomV())
        panel->search_Btn()->setEnabled(false);
    searching_ = true;
    // A camera that never sends its last packet must not hold the window.
    stopTimer();
    // The callback checks searching_ because finishSearch may already have ended the search.
    // stopTimer, run before each new search and in the destructor, invalidates the timer that
    // holds this pointer.
    timeout_ = wz::RunLoopTimer::scheduled(searchTimeout(), false, [this](wz::RunLoopTimer &) {
        if (searching_)
            abandonSearch();
    });
}

void OnlineSearch::onListPacket(const QString &uid, const ListResp &packet)
{
    const std::shared_ptr<MyDefCamera> camera = page_.wzCamera();
    // Packets arriving after the search has ended, or from another camera, are dropped.
    if (!searching_ || !camera || camera->uid() != uid)
        return;
    // A total of 0 empties the table and re-enables the button, but searching_ stays true until a
    // packet marked last arrives or the time-out fires.
    if (packet.total == 0) {
        gathered_.clear();
        page_.listModel().setItems({});
        if (OnlineSearchBottomView *panel = page_.bottomV())
            panel->search_Btn()->setEnabled(true);
    }
    // Kind 0 keeps every entry; any other kind keeps only alarm entries.
    for (auto &item : onlineVideoItemsOf(packet, typeIndex_ != 0))
        gathered_.push_back(std::move(item));
    if (packet.last)
        finishSearch();
}

void OnlineSearch::finishSearch()
{
    OnlineVideoItems kept;
    // The length filter runs once, after all packets are in, not on each packet.
    for (auto &item : gathered_)
        if (keepsOnlineVideoItem(*item))
            kept.push_back(std::move(item));
    gathered_.clear();
    // The emptiness is read before kept is moved into the model.
    const bool empty = kept.empty();
    page_.listModel().setItems(std::move(kept));
    searching_ = false;
    stopTimer();
    if (const auto camera = page_.wzCamera())
        camera->isSerachingOnlinePlayBack = false;
    if (OnlineSearchBottomView *panel = page_.bottomV())
        panel->search_Btn()->setEnabled(true);
    AddProgressView::deleteProgressViewIsCanTouch(page_.pageView(), false);
    if (empty)
        page_.showNoticeForWrongWithNoticeString(localizedString("SD卡录像文件不存在！"));
}

void OnlineSearch::onSessionLost(const QString &uid)
{
    const std::shared_ptr<MyDefCamera> camera = page_.wzCamera();
    // The search is abandoned when either the camera's flag or searching_ shows a search under
    // way; a session loss outside a search is ignored.
    if (!camera || camera->uid() != uid || !(camera->isSerachingOnlinePlayBack || searching_))
        return;
    abandonSearch();
}

void OnlineSearch::abandonSearch()
{
    searching_ = false;
    gathered_.clear();
    stopTimer();
    if (const auto camera = page_.wzCamera())
        camera->isSerachingOnlinePlayBack = false;
    // Resetting the model with a copy of its own rows reloads the table without changing its
    // contents, while the packets gathered so far are discarded.
    page_.listModel().setItems(page_.listModel().items());
    if (OnlineSearchBottomView *panel = page_.bottomV())
        panel->search_Btn()->setEnabled(true);
    AddProgressView::deleteProgressViewIsCanTouch(page_.pageView(), false);
    // A time-out shows the same notice as a lost session.
    page_.showNoticeForWrongWithNoticeString(localizedString("设备未连接！"));
}

void OnlineSearch::stopTimer()
{
    // The timer is invalidated so a pending firing does not run, then released.
    if (timeout_)
        timeout_->invalidate();
    timeout_.reset();
}

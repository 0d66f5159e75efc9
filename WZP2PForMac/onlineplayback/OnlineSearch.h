#pragma once
// The search road of the remote playback page: the checks from the search
// button to the record-list request, the request itself, the camera's paged
// answer and what ends the searching state (the last packet, a session
// loss, or the search's time-out). Main thread.
#include "WZP2PForMac/onlineplayback/OnlineRecordListModel.h"
#include "WZP2PForMac/onlineplayback/OnlineRecords.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class DevItem;
class MyDefCamera;
class OnlinePlayBackViewController;

namespace wz {
class RunLoopTimer;
}

class OnlineSearch {
public:
    explicit OnlineSearch(OnlinePlayBackViewController &page);
    ~OnlineSearch();

    // The request model, made on first use and kept.
    ListReq &listReq();
    int64_t serach_videoType_Idx() const { return typeIndex_; }
    bool isSearching() const { return searching_; }

    // The search button: day "yyyy-MM-dd", times "HH:mm:ss", kind 0 all or
    // 1 alarm, and the index into `devItems` (the panel's devices).
    void clickToSearch(const QString &day, const QString &start, const QString &end, int64_t typeIndex,
                       int64_t deviceIndex, const QList<std::shared_ptr<DevItem>> &devItems);
    // Sends the list request with the first list code the page's camera marks.
    void searchRemoteRecordingWithTime(const ListReq &request);
    // The list code for a camera: 0x4159, else 0x413D, else 0x412D, else 0x2001.
    static uint32_t listCodeFor(const MyDefCamera &camera);

    // One list packet of `uid`'s camera.
    void onListPacket(const QString &uid, const ListResp &packet);
    // `uid`'s camera lost its session (state 0 or 5).
    void onSessionLost(const QString &uid);

    // How long a search may wait for its last packet (15 s).
    static std::chrono::milliseconds searchTimeout();
    static void setSearchTimeout(std::chrono::milliseconds timeout);

private:
    void finishSearch();
    // Ends the searching state without a last packet: the table, the search
    // button and the wait notice come back and "设备未连接！" is shown.
    void abandonSearch();
    void stopTimer();

    OnlinePlayBackViewController &page_;
    std::optional<ListReq> listReq_;
    int64_t typeIndex_ = 0;
    bool searching_ = false;
    OnlineVideoItems gathered_;
    std::shared_ptr<wz::RunLoopTimer> timeout_;
};

#pragma once
// The live page's own state, as every part of the page reads it: where the
// page is in its life, what this machine supports, the shell's flags, and the
// cameras and window the page's single-window mode, talk and listen and the
// tree's double-click start keep. Main thread only; parts keep the state of
// their own concern themselves.
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

#include "WZP2PForMac/database/DataBase.h"

class LiveShowSingleView;
class MyDefCamera;

struct LivePageState {
    // Life of the page.
    bool isNotFirstTimeIntoVC = false;
    bool isInLiewShowVC = false;
    bool isSupportMetal = false;
    bool isSupportRetina = false;

    // Set by the shell.
    bool isOneKeyAdding = false;
    bool isShowingNoticeOfOnekeyAdd = false;
    bool isNeedToRefrenshViews = false;
    bool isNotInAppLaunchState = false;
    bool isFullScreenItemState = false;
    bool isDealingFullScreenBlock = false;
    bool isFullScreenFromItem = false;
    bool isShowControlV = false;

    // The layout chosen on the control bar (0-7) and the single-window mode.
    int32_t picturesMod = 0;
    int64_t singlOne_liveShowNum = 0;
    QPointer<LiveShowSingleView> douClickLiveShowSingleV;
    std::shared_ptr<MyDefCamera> singleLiveShowViewCam;

    std::shared_ptr<MyDefCamera> talkingCam;
    std::shared_ptr<MyDefCamera> listeningCam;
    std::shared_ptr<MyDefCamera> douClickToLiveCam;
    // UIDs whose start from the tree is under way: the camera clears its own
    // isBeenToDouClickToLive on its replies before the page hears of them.
    QSet<QString> startsFromTree;
    std::shared_ptr<MyDefCamera> myDealCamera;
    QString toPassword;

    // Cameras whose quality switch runs, and those whose disconnect the user
    // asked for and that have not reported it yet.
    CameraQmrSet changeQuality_Arr_QmrSet;
    CameraQmrSet needDisconnectDevices_Arr_QmrSet;

    // Held around the page's deletions from the assignment, need-connect and
    // device tables.
    std::mutex lock;
};

#pragma once
// The data store's camera objects as the shell's flows see them: the list
// shutdown walks, the cameras logout and quit finish, and the wait for
// recording threads before the process ends.
#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/shell/AppDelegate.h"
#include "WZP2PForMac/shell/LogoutQuit.h"

#include <chrono>
#include <memory>

namespace wz::shell {

// The need-connect cameras (cameras_QmrSet), copied under the set's lock
// at each walk.
std::shared_ptr<ShutdownCameraList> shutdownCamerasOf(CameraQmrSet &set);
QuitCameras quitCamerasOf(CameraQmrSet &set);

// Ends every camera's local recording and waits, at most `timeout` in all,
// for the recording threads to finish their files. True when all finished.
bool finishRecordingsOf(CameraQmrSet &set, std::chrono::milliseconds timeout);

}  // namespace wz::shell

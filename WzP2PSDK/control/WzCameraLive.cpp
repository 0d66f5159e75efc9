#include "WzP2PSDK/control/WzCamera.h"

// Live view: start and stop, the frame reader.

bool WzCamera::chechCommandLiveShow(int, const uint8_t *, int, int)
{
    return false;
}

void WzCamera::stopLive()
{
    threadReceiveFrame.stop();
    threadDecodeVideo.stop();
    threadDecodeAudio.stop();
}

void WzCamera::doReceiveFrame(WzThread &) {}

#include "WzP2PSDK/control/WzCamera.h"

// SD-card playback.

bool WzCamera::chechCommandPlackback(int, const uint8_t *, int, int)
{
    return false;
}

void WzCamera::stopPlayback()
{
    threadReceiveFrame.stop();
    threadDecodeVideo.stop();
}

#include "WzP2PSDK/control/WzCamera.h"

// Audio: listening, talk and recorded audio.

bool WzCamera::chechCommandTalk(int, const uint8_t *, int, int)
{
    return false;
}

void WzCamera::stopTalk()
{
    threadSendAudio.stop();
}

void WzCamera::doDecodeAudio(WzThread &) {}

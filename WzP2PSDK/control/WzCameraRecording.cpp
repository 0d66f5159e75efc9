#include "WzP2PSDK/control/WzCamera.h"

// Local recording of live video.

void WzCamera::stopRecording()
{
    threadRecording.stop();
}

#include "WzP2PSDK/control/WzCamera.h"

// Recording download.

bool WzCamera::chechCommandDownload(int, const uint8_t *, int, int)
{
    return false;
}

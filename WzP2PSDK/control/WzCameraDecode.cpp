#include "WzP2PSDK/control/WzCamera.h"

// Video decoding and snapshots.

void WzCamera::doDecodeVideo(WzThread &) {}

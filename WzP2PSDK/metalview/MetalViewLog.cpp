#include "WzP2PSDK/metalview/MetalViewLog.h"

// Errors and warnings show by default; the lifecycle lines only on request.
Q_LOGGING_CATEGORY(lcMetalView, "wz.metalview", QtInfoMsg)

#pragma once
// The frame geometry helpers are shared with Lanscout (uikit); the client's
// sources keep including them from here.
#include "uikit/Geometry.h"

#pragma once
// Log lines of the recording-file modules through the plain-module logger:
// errors at level 1, what a reader found at level 0 (information).
#include "WzP2PSDK/tools/Wz_Log.h"

#define WZ_REC_LOG(text) Wz_LogE(__FILE__, __func__, __LINE__, (text), 1, 1)
#define WZ_REC_LOG1(text, v) Wz_LogE1(__FILE__, __func__, __LINE__, (text), int(v), 0, 1, 1)
#define WZ_REC_LOG2(text, v, w) Wz_LogE2(__FILE__, __func__, __LINE__, (text), int(v), int(w), 0, 1, 1)
#define WZ_REC_INFO1(text, v) Wz_LogE1(__FILE__, __func__, __LINE__, (text), int(v), 0, 1, 0)
#define WZ_REC_INFO_STR(text, s) Wz_LogEstr(__FILE__, __func__, __LINE__, (text), (s), 1, 0)

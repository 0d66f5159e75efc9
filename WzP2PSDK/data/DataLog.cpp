#include "WzP2PSDK/data/DataLog.h"

// The SDK's plain-module logger prints nothing unless debugging is switched
// on; until it is linked here the lines are dropped.
void wzDataLog(const char *, const char *, int, const char *, int) {}
void wzDataLog1(const char *, const char *, int, const char *, int, int) {}

#include "WzP2PSDK/video/RecLog.h"

#include <cstdio>
#include <cstdlib>

namespace wzrec {

// Until the shared plain-module logger is linked in, lines go to standard
// error only when WZ_REC_DEBUG is set, so tests and the client stay quiet.
void logLine(const char *file, const char *func, int line, const char *text, int nvalues,
             long long v1, long long v2) {
    static const bool on = std::getenv("WZ_REC_DEBUG") != nullptr;
    if (!on) return;
    std::fprintf(stderr, "\n%s  %s   %d    %s      ", file, func, line, text);
    if (nvalues > 0) std::fprintf(stderr, " %lld", v1);
    if (nvalues > 1) std::fprintf(stderr, " %lld", v2);
    std::fprintf(stderr, "\n ");
}

}  // namespace wzrec

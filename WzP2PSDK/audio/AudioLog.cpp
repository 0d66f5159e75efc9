#include "WzP2PSDK/audio/AudioLog.h"

#include <cstdio>
#include <cstdlib>

namespace wzaudio {

// Until the shared plain-module logger is linked in, lines go to standard
// error only when WZ_AUDIO_DEBUG is set, so tests and the client stay quiet.
void logLine(const char *file, const char *func, int line, const char *text, int nvalues, int v1,
             int v2) {
    static const bool on = std::getenv("WZ_AUDIO_DEBUG") != nullptr;
    if (!on) return;
    std::fprintf(stderr, "\n%s  %s   %d    %s      ", file, func, line, text);
    if (nvalues > 0) std::fprintf(stderr, " %d", v1);
    if (nvalues > 1) std::fprintf(stderr, " %d", v2);
    std::fprintf(stderr, "\n ");
}

}  // namespace wzaudio

/*
 * On glibc, sets malloc's arena limit to kHeapArenas unless GLIBC_TUNABLES already mentions
 * arena_max. On other C libraries it does nothing.
 */
#include "platform/foundation/HeapArenas.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace wz {

void limitHeapArenas() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, "glibc.malloc.arena_max")) return;
    mallopt(M_ARENA_MAX, kHeapArenas);
#endif
}

}  // namespace wz

/*
 * Holds the running program's variant, which starts as the newer build's.
 */
#include "glviews/WzClientVariant.h"

namespace {
WzClientVariant g_variant = kNewerBuild;
}

const WzClientVariant &clientVariant() { return g_variant; }

void setClientVariant(const WzClientVariant &variant) { g_variant = variant; }

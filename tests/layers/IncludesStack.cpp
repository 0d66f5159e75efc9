// Planted by the layers test among the base library's files: the base does
// not link the P2P stack, so this include must be reported.
#include "p2pstack/Utils.h"

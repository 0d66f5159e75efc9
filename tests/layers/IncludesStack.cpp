// Includes a header of the P2P stack; compiles only where the stack is linked.
#include "p2pstack/Utils.h"

int wzLayerProbe() { return 0; }

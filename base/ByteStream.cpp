#include "base/ByteStream.h"
// The byte helpers are inline; this unit gives the library a body.

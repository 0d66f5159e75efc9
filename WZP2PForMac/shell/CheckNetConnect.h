#pragma once
// Whether the network can be reached at all: an interface that is up, not
// the loopback, has an IPv4 address and carries a route. Checked before a
// remote search or play.
#include "p2pstack/Utils.h"

#include <string_view>
#include <vector>

namespace CheckNetConnect {

bool isNetworkReachable();

// The decision over an interface list and the text of /proc/net/route.
bool isReachableWith(const std::vector<WZ_LanIf> &ifs, std::string_view procNetRoute);

}  // namespace CheckNetConnect

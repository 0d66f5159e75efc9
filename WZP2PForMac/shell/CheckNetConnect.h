#pragma once
// Whether the network can be reached at all: an interface that is up, not
// the loopback, has an IPv4 address and carries a route. Checked before a
// remote search or play.
#include <string>
#include <string_view>
#include <vector>

namespace CheckNetConnect {

// One IPv4 interface as the system lists it.
struct Interface {
    std::string name;
    bool up = false;
    bool loopback = false;
};

// The IPv4 interfaces of this host; false when the list cannot be read.
bool listInterfaces(std::vector<Interface> *out);

bool isNetworkReachable();

// The decision over an interface list and the text of /proc/net/route.
bool isReachableWith(const std::vector<Interface> &ifs, std::string_view procNetRoute);

}  // namespace CheckNetConnect

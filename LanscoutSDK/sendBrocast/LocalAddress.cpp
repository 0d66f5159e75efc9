// The computer's own address on the LAN: the interface of the default route,
// chosen by the routing table and the interface flags, never by its name.
#include "LanscoutSDK/sendBrocast/callbackSearch.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/route.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace lanscout {
namespace {

// The name of the interface of the lowest-metric default route, from the
// kernel's IPv4 routing table. false when there is none.
bool defaultRouteInterface(char name[IFNAMSIZ])
{
    FILE *f = std::fopen("/proc/net/route", "re");
    if (!f)
        return false;
    char line[256];
    unsigned long best = ULONG_MAX;
    bool found = false;
    if (std::fgets(line, sizeof line, f)) {  // the header
        while (std::fgets(line, sizeof line, f)) {
            char iface[IFNAMSIZ + 1] = {};
            unsigned long destination = 0, gateway = 0, flags = 0, refs = 0, use = 0, metric = 0, mask = 0;
            if (std::sscanf(line, "%16s %lx %lx %lx %lu %lu %lu %lx", iface, &destination, &gateway, &flags, &refs,
                            &use, &metric, &mask) != 8)
                continue;
            if (destination != 0 || mask != 0 || !(flags & RTF_UP) || metric >= best)
                continue;
            best = metric;
            std::snprintf(name, IFNAMSIZ, "%s", iface);
            found = true;
        }
    }
    std::fclose(f);
    return found;
}

bool usable(const ifaddrs *a)
{
    return a->ifa_addr && a->ifa_addr->sa_family == AF_INET && (a->ifa_flags & IFF_UP) &&
           !(a->ifa_flags & IFF_LOOPBACK);
}

}  // namespace

int LocalInterface_Default(LocalInterface *out)
{
    if (!out)
        return -1;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return -1;
    char routed[IFNAMSIZ] = {};
    const bool haveRoute = defaultRouteInterface(routed);
    const ifaddrs *chosen = nullptr;
    for (const ifaddrs *a = list; a && !chosen; a = a->ifa_next) {
        if (usable(a) && (!haveRoute || std::strcmp(a->ifa_name, routed) == 0))
            chosen = a;
    }
    // A default route over an interface without IPv4 (or none at all):
    // the first up, non-loopback IPv4 interface.
    for (const ifaddrs *a = list; a && !chosen; a = a->ifa_next) {
        if (usable(a))
            chosen = a;
    }
    if (!chosen) {
        freeifaddrs(list);
        return -1;
    }
    std::memset(out, 0, sizeof *out);
    std::snprintf(out->name, sizeof out->name, "%s", chosen->ifa_name);
    out->address = reinterpret_cast<const sockaddr_in *>(chosen->ifa_addr)->sin_addr;
    if (chosen->ifa_netmask)
        out->netmask = reinterpret_cast<const sockaddr_in *>(chosen->ifa_netmask)->sin_addr;
    // From the subnet, not the interface's configured broadcast address,
    // which an address added without one leaves as the address itself.
    out->broadcast = Wol_DirectedBroadcast(out->address, out->netmask);
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET && std::strcmp(a->ifa_name, out->name) == 0) {
            const auto *link = reinterpret_cast<const sockaddr_ll *>(a->ifa_addr);
            if (link->sll_halen == 6) {
                std::memcpy(out->mac, link->sll_addr, 6);
                out->hasMac = true;
            }
        }
    }
    freeifaddrs(list);
    return 0;
}

int GetLocalIP(sockaddr_in *address)
{
    if (!address)
        return -1;
    std::memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    LocalInterface local;
    if (LocalInterface_Default(&local) == 0) {
        address->sin_addr = local.address;
        return 0;
    }
    // No qualifying interface is no error; an unreadable list is.
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) {
        std::perror("ioctl error");
        return -1;
    }
    freeifaddrs(list);
    return 0;
}

in_addr Wol_DirectedBroadcast(in_addr address, in_addr netmask)
{
    in_addr b;
    b.s_addr = address.s_addr | ~netmask.s_addr;
    return b;
}

}  // namespace lanscout

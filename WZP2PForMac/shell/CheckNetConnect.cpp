/*
 * Decides whether the network can be reached by pairing the host's IPv4 interfaces with the kernel
 * route table text. Some route flagged up must run through a listed interface that is up and not
 * the loopback. isNetworkReachable gathers both inputs and hands them to isReachableWith, which
 * only parses text, so it can be given any table. Failing to list the interfaces or to open the
 * route file counts as unreachable.
 */
#include "WZP2PForMac/shell/CheckNetConnect.h"

#include <QFile>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <sstream>
#include <string>

namespace CheckNetConnect {
namespace {

constexpr unsigned kRouteUp = 0x1;  // RTF_UP

}  // namespace

bool isReachableWith(const std::vector<Interface> &ifs, std::string_view procNetRoute) {
    std::istringstream lines{std::string(procNetRoute)};
    std::string line;
    // The first line holds the column titles and is dropped unread.
    std::getline(lines, line);  // the column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flagsText;
        // A line with fewer than four fields is skipped.
        if (!(fields >> iface >> destination >> gateway >> flagsText)) continue;
        unsigned long flags = 0;
        try {
            // The flags column is hex. "0003" gives 3, whose up bit is set. Text that is not a
            // number makes stoul throw, and the line is skipped.
            flags = std::stoul(flagsText, nullptr, 16);
        } catch (...) {
            continue;
        }
        if (!(flags & kRouteUp)) continue;
        // Only interfaces from the IPv4 list count, so a route through an interface with no IPv4
        // address never makes the answer true.
        for (const Interface &lan : ifs)
            if (lan.name == iface && lan.up && !lan.loopback) return true;
    }
    return false;
}

bool listInterfaces(std::vector<Interface> *out) {
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    for (ifaddrs *a = list; a; a = a->ifa_next) {
        // An interface with several IPv4 addresses is listed once per address. The first match in
        // isReachableWith returns, so repeats change nothing.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name) continue;
        out->push_back({a->ifa_name, (a->ifa_flags & IFF_UP) != 0, (a->ifa_flags & IFF_LOOPBACK) != 0});
    }
    // The names were copied into std::string, so the system list can be freed here.
    freeifaddrs(list);
    return true;
}

bool isNetworkReachable() {
    std::vector<Interface> ifs;
    if (!listInterfaces(&ifs)) return false;
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = routes.readAll();
    return isReachableWith(ifs, std::string_view(text.constData(), size_t(text.size())));
}

}  // namespace CheckNetConnect

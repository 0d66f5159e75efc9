#include "WZP2PForMac/shell/CheckNetConnect.h"

#include <QFile>

#include <sstream>
#include <string>

namespace CheckNetConnect {
namespace {

constexpr unsigned kRouteUp = 0x1;  // RTF_UP

}  // namespace

bool isReachableWith(const std::vector<WZ_LanIf> &ifs, std::string_view procNetRoute) {
    std::istringstream lines{std::string(procNetRoute)};
    std::string line;
    std::getline(lines, line);  // the column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flagsText;
        if (!(fields >> iface >> destination >> gateway >> flagsText)) continue;
        unsigned long flags = 0;
        try {
            flags = std::stoul(flagsText, nullptr, 16);
        } catch (...) {
            continue;
        }
        if (!(flags & kRouteUp)) continue;
        for (const WZ_LanIf &lan : ifs)
            if (lan.name == iface && lan.up && !lan.loopback) return true;
    }
    return false;
}

bool isNetworkReachable() {
    std::vector<WZ_LanIf> ifs;
    if (WZ_ListInterfaces(&ifs) < 0) return false;
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = routes.readAll();
    return isReachableWith(ifs, std::string_view(text.constData(), size_t(text.size())));
}

}  // namespace CheckNetConnect

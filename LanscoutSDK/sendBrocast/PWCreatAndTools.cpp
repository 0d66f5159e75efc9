/*
 * Keeps the process's one LanscoutSDK and turns the address and link-layer address of the
 * default-route interface into text.
 */
#include "LanscoutSDK/sendBrocast/PWCreatAndTools.h"

#include "LanscoutSDK/sendBrocast/Diagnostics.h"
#include "LanscoutSDK/sendBrocast/callbackSearch.h"

#include <arpa/inet.h>

#include <cstdio>

namespace lanscout {

std::shared_ptr<LanscoutSDK> PWCreatAndTools::sharedSDK()
{
    // Lives for the process: its threads may still report while statics go.
    static std::shared_ptr<LanscoutSDK> *sdk = new std::shared_ptr<LanscoutSDK>(LanscoutSDK::init());
    return *sdk;
}

QString PWCreatAndTools::getDeviceIPAddress()
{
    LocalInterface local;
    QString address = QStringLiteral("an error occurred when obtaining ip address");
    // Any failure to find an interface leaves the error text in place.
    if (LocalInterface_Default(&local) == 0) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &local.address, text, sizeof text);
        address = QString::fromLatin1(text);
    }
    LS_LOG("手机的IP是：%s", qPrintable(address));
    return address;
}

QString PWCreatAndTools::getDeviceMacAddress()
{
    LocalInterface local;
    if (LocalInterface_Default(&local) != 0 || !local.hasMac)
        return {};
    char text[18];
    // Six bytes as two lower-case hex digits each, joined by colons: 17 characters plus the
    // terminator fill the 18-byte buffer.
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", local.mac[0], local.mac[1], local.mac[2],
                  local.mac[3], local.mac[4], local.mac[5]);
    return QString::fromLatin1(text);
}

}  // namespace lanscout

#pragma once
// Tools the tool's pages share: the process's one LanscoutSDK and the
// computer's own address on the LAN. (The label factory, which needs
// widgets, extends this class in the program.)
#include "LanscoutSDK/sendBrocast/LanscoutSDK.h"

#include <QString>

#include <memory>

namespace lanscout {

class PWCreatAndTools {
public:
    // Made by the first call, from any thread; every later call returns it.
    static std::shared_ptr<LanscoutSDK> sharedSDK();
    // The IPv4 address of the interface that carries the default route, as
    // dotted text; "an error occurred when obtaining ip address" when there
    // is none.
    static QString getDeviceIPAddress();
    // That interface's link-layer address as "%02x:%02x:…"; empty when it
    // has none.
    static QString getDeviceMacAddress();
};

}  // namespace lanscout

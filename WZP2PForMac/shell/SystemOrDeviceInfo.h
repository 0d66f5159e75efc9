#pragma once
// The running system's version and the machine's model name.
#include <QString>

namespace SystemOrDeviceInfo {

// The operating system's version ("12" on Debian 12); a null text when the
// system does not say.
QString getTheSystemVersion();
// The machine's product name from the firmware tables; "Unknown Mac" when
// it cannot be read, as the interface has always answered.
QString getTheDeviceType();

}  // namespace SystemOrDeviceInfo

#pragma once
// Deployment data of the tool, each value a setting with a built-in default
// that a deployment replaces in the tool's settings file
// (<config>/Lanscout/UserDefaults.ini):
//   "LanscoutRefusedUidPrefix"  UID prefix of the one device family the tool
//                               does not set up (default "WZNR")
//   "LanscoutFactoryAccount"    account the form starts with ("admin")
//   "LanscoutFactoryPassword"   the cameras' factory password, which the
//                               form starts with ("mirel")
#include <QString>

namespace lanscout::ui {

QString refusedUidPrefix();
// Whether the UID begins with the refused family's prefix.
bool isRefusedFamily(const QString &uid);
QString factoryAccount();
QString factoryPassword();

}  // namespace lanscout::ui

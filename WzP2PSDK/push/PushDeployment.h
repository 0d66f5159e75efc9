#pragma once
// Settings of the push service: the service login every request uses and the
// server port. The built-in values are the defaults; a deployment replaces
// them with PushService_Set or from user defaults (PushService_Load). The
// password is never logged.
#include <string>

namespace wz {
class UserDefaults;
}

struct PushServiceSettings {
    std::string user = "admin";
    std::string password = "pylon8846";
    std::string company = "vantrel";
    int port = 16888;
};

PushServiceSettings PushService_Get();
void PushService_Set(const PushServiceSettings &settings);
// Takes "PushServiceUser", "PushServicePassword", "PushServiceCompany" and
// "PushServicePort" from the defaults where they are set.
void PushService_Load(wz::UserDefaults &defaults);

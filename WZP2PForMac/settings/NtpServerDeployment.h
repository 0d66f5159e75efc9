#pragma once
// Deployment data of the system page: the four NTP servers its pop-up
// offers, in order; the first is the one a camera that names another server
// is shown with. The client never contacts them: it only sends the chosen
// name to the camera, which syncs its clock from it, so they are public NTP
// host names. A deployment may replace them with the user-defaults key
// "NTPServerHosts" (a list of four host names), read each time the page
// builds its pop-up.
#include <QStringList>

namespace wz {
class UserDefaults;
}

namespace wz::settings {

inline constexpr int kNtpServerCount = 4;

// The built-in hosts.
QStringList builtInNtpServers();
// The override when it holds four non-empty host names of at most 63
// bytes each (the camera's field), else the built-in hosts.
QStringList ntpServers(const wz::UserDefaults &defaults);

}  // namespace wz::settings

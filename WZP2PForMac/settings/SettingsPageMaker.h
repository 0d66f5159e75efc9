#pragma once
// The settings page as the main window's page maker makes it.
#include "WZP2PForMac/shell/ShellPageFactory.h"

#include <memory>

class RunLog;

// The settings page over the shared data store and the process's run log.
std::unique_ptr<SettingPage> makeSettingPage(const ShellPageContext &context);

// The process's run log: off at start, kept for the whole run.
RunLog &processRunLog();

/*
 * Makes the settings page for the main window, wiring it to the shared data store, the user
 * defaults and a single run log that lives for the whole process.
 */
#include "WZP2PForMac/settings/SettingsPageMaker.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/settings/SettingViewController.h"
#include "WZP2PForMac/shell/RunLog.h"
#include "platform/foundation/UserDefaults.h"

RunLog &processRunLog() {
    // Never destroyed: its timer must not outlive the application object.
    static RunLog *const log = new RunLog;
    return *log;
}

std::unique_ptr<SettingPage> makeSettingPage(const ShellPageContext &context) {
    // A context without its own defaults falls back to the standard user defaults.
    wz::UserDefaults &defaults = context.defaults ? *context.defaults : wz::UserDefaults::standardUserDefaults();
    return std::make_unique<SettingViewController>(DataBase::shareDataBase(), defaults, processRunLog(),
                                                   context.parent);
}

#pragma once
// How the main window gets its pages. The shell sits below the page
// libraries, so the program registers a maker for each page it links before
// the main window is built; a page without a maker is shown as a stand-in.
#include "WZP2PForMac/shell/PageNavigation.h"

#include <functional>
#include <memory>

class QWidget;
class ViewController;

namespace wz {
class UserDefaults;
}

// What a page maker is given. `vc` is still being built when the maker runs:
// keep the pointer, use it later (its message host, navigation and window
// state exist once the constructor has returned).
struct ShellPageContext {
    QWidget *parent = nullptr;
    wz::UserDefaults *defaults = nullptr;
    ViewController *vc = nullptr;
};

struct ShellPageFactory {
    std::function<std::unique_ptr<LiveShowPage>(const ShellPageContext &)> liveShow;
    std::function<std::unique_ptr<LocalPlayBackPage>(const ShellPageContext &)> localPlay;
    std::function<std::unique_ptr<OnlinePlayBackPage>(const ShellPageContext &)> onlinePlay;
    std::function<std::unique_ptr<SettingPage>(const ShellPageContext &)> setting;
    std::function<std::unique_ptr<ShellPage>(const ShellPageContext &)> devLogs;
};

// The process-wide makers; filled by the program before its main window.
ShellPageFactory &shellPageFactory();

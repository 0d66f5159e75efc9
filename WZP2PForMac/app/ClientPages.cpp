// The pages of the client. Each page library adds its maker here (one line
// each), so the shell stays below the pages.
#include "WZP2PForMac/app/ClientPages.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/localplayback/LocalPlayBackViewController.h"
#include "WZP2PForMac/onlineplayback/OnlinePlayBackViewController.h"
#include "WZP2PForMac/settings/SettingsPageMaker.h"
#include "WZP2PForMac/shell/ShellPageFactory.h"

#include "WZP2PForMac/liveview/LiveShowPageMaker.h"

void registerClientPages() {
    [[maybe_unused]] ShellPageFactory &makers = shellPageFactory();
    makers.liveShow = makeLiveShowPage;
    makers.localPlay = [](const ShellPageContext &c) {
        return std::make_unique<LocalPlayBackViewController>(c.parent, *c.defaults, DataBase::shareDataBase());
    };
    makers.onlinePlay = [](const ShellPageContext &c) {
        return std::make_unique<OnlinePlayBackViewController>(c.parent, *c.defaults, DataBase::shareDataBase());
    };
    makers.setting = makeSettingPage;
}

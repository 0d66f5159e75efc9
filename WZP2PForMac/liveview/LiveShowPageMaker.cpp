/*
 * Builds the live page from the shell's context. If the shared database is absent it returns a
 * placeholder page. Otherwise it fills a LiveShowServices bundle and hands it to a new
 * LiveShowViewController. The bundle's callbacks capture the shell's ViewController pointer and
 * forward login presentation and three kinds of notice to its message host, so that pointer must
 * stay valid for as long as the page can call them.
 */
#include "WZP2PForMac/liveview/LiveShowPageMaker.h"

#include "WZP2PForMac/database/DataBase.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/shell/MessageWindowHost.h"
#include "WZP2PForMac/shell/ViewController.h"
#include "WZP2PForMac/shell/ViewControllerPages.h"
#include "platform/foundation/UserDefaults.h"

std::unique_ptr<LiveShowPage> makeLiveShowPage(const ShellPageContext &context) {
    DataBase *store = DataBase::shareDataBase();
    // Without its database the client has no cameras to show.
    if (!store) return std::make_unique<PlaceholderLiveShowPage>(context.parent);
    LiveShowServices s;
    s.store = store;
    // When the context carries no user defaults, the standard user defaults are used.
    s.defaults = context.defaults ? context.defaults : &wz::UserDefaults::standardUserDefaults();
    ViewController *vc = context.vc;
    s.prensentToWindowForUserLogin = [vc] { vc->prensentToWindowForUserLogin(); };
    s.showNotice = [vc](const QString &text) { vc->messageHost().showNoticeForWrongWithNoticeString(text); };
    s.showLongNotice = [vc](const QString &text) { vc->messageHost().showLongLongNoticeForWrongWithNoticeString(text); };
    // The sure-callback is moved through to the message host, so the page's action runs only from
    // the warning's confirmation.
    s.showLongWarning = [vc](const QString &text, std::function<void()> onSure) {
        vc->messageHost().showLongWarningForWrongWithNoticeString(text, std::move(onSure));
    };
    return std::make_unique<LiveShowViewController>(std::move(s), context.parent);
}

/*
 * Builds the placeholder page views. Each gets an object name after its page and the shell's
 * window background. The logs page instead uses a DevLogsViewController as its view.
 */
#include "WZP2PForMac/shell/ViewControllerPages.h"

#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/SimplePages.h"

PlaceholderPageView::PlaceholderPageView(const QString &name, QWidget *parent) : QWidget(parent) {
    setObjectName(name);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, wz::shell::windowBackgroundColor());
    setPalette(p);
}

PlaceholderLiveShowPage::PlaceholderLiveShowPage(QWidget *parent)
    : view_(new PlaceholderPageView(QStringLiteral("LiveShowViewController"), parent)) {}

PlaceholderLocalPlayBackPage::PlaceholderLocalPlayBackPage(QWidget *parent)
    : view_(new PlaceholderPageView(QStringLiteral("LocalPlayBackViewController"), parent)) {}

PlaceholderOnlinePlayBackPage::PlaceholderOnlinePlayBackPage(QWidget *parent)
    : view_(new PlaceholderPageView(QStringLiteral("OnlinePlayBackViewController"), parent)) {}

PlaceholderSettingPage::PlaceholderSettingPage(QWidget *parent)
    : view_(new PlaceholderPageView(QStringLiteral("SettingViewController"), parent)) {}

// Only the object name is set on the logs view. Its background is left as DevLogsViewController
// makes it.
PlaceholderDevLogsPage::PlaceholderDevLogsPage(QWidget *parent) : view_(new DevLogsViewController(parent)) {
    view_.get()->setObjectName(QStringLiteral("DevLogsViewController"));
}

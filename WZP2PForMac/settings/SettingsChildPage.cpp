/*
 * Base pieces for the settings pages: the common page sets the shared background, can drop
 * keyboard focus held inside it, and reports whether the main window is miniaturised. The camera
 * page turns a client camera into a settings camera before storing it.
 */
#include "WZP2PForMac/settings/SettingsChildPage.h"

#include "WZP2PForMac/settings/SettingsCamera.h"
#include "WZP2PForMac/settings/SettingsWidgets.h"
#include "WZP2PForMac/shell/GeneralSetsSingleClass.h"

#include <QApplication>

SettingsChildPage::SettingsChildPage(QWidget *parent) : QWidget(parent) { wz::settings::setPageBackground(this); }

void SettingsChildPage::allTextFieldBecomeInValid() {
    // Focus is cleared only when it sits inside this page, so a field elsewhere in the window
    // keeps it.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
}

bool SettingsChildPage::isInMiniaturizeState() {
    return GeneralSetsSingleClass::shareGeneralSetsSingleClass().isInMiniaturizeState();
}

void CameraSettingsPage::setMyCamera(const std::shared_ptr<MyDefCamera> &camera) {
    // Handing in the camera already held does nothing, so the virtual setter does not run again
    // for the same camera.
    if (camera_ && camera && camera_->clientCamera() == camera) return;
    setMyCamera(settingsCameraOf(camera));
}

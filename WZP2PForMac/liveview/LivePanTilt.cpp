/*
 * Turns pad, lens and preset clicks into command calls on the camera of the grid's selected
 * window, and owns the floating control-panel window. Every command passes through target(), which
 * opens the login window when there is no login and, for the panel, refuses cameras that fail the
 * admin-login check. The window reaches back through blocks that capture this. Those blocks are
 * cleared before the window is deleted, so a late close cannot call into a destroyed object.
 */
#include "WZP2PForMac/liveview/LivePanTilt.h"

#include "WZP2PForMac/liveview/ControlPanelWindowController.h"
#include "WZP2PForMac/liveview/LiveShowSingleView.h"
#include "WZP2PForMac/liveview/LiveShowViewController.h"
#include "WZP2PForMac/liveview/LiveTotalView.h"
#include "WZP2PForMac/shell/AddProgressView.h"
#include "WZP2PForMac/shell/ShellStyle.h"
#include "WZP2PForMac/shell/UserDefaultsKeys.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "platform/foundation/UserDefaults.h"

#include <QAbstractButton>

#include <utility>
#include <vector>

namespace {

// Direction codes as sent to moveDirection; 20 recentres the camera.
enum Direction { kStop = 0, kLeft = 1, kRight = 2, kUp = 3, kDown = 4, kCentre = 20 };
enum PresetAction { kCall = 23, kSet = 24, kDelete = 25 };

// The moves of pad button n, horizontal first for a diagonal.
std::vector<int> movesOfPad(int n) {
    switch (n) {
    // Buttons 0-2 move down and 6-8 up, so the pad's bottom row is numbered first; 4, the centre,
    // and any unknown number give no moves.
    case 0: return {kLeft, kDown};
    case 1: return {kDown};
    case 2: return {kRight, kDown};
    case 3: return {kLeft};
    case 5: return {kRight};
    case 6: return {kLeft, kUp};
    case 7: return {kUp};
    case 8: return {kRight, kUp};
    default: return {};
    }
}

// As the control bar's results: touchable, 1.5 s.
constexpr double kPresetNoticeSeconds = 1.5;

// Lens buttons 0-5: focus near/far, zoom in/out, iris open/close.
constexpr int kLensCodes[6] = {11, 12, 9, 10, 13, 14};

}  // namespace

LivePanTilt::~LivePanTilt() {
    // The close block is cleared first, because deleting the window could otherwise fire
    // windowWillClose on this half-destroyed object.
    if (controlPanelWindowC_) {
        controlPanelWindowC_->windowWillCloseBlock = nullptr;
        delete controlPanelWindowC_.data();
    }
}

ControlPanelWindowController *LivePanTilt::controlPanelWindowC() const { return controlPanelWindowC_; }

std::shared_ptr<MyDefCamera> LivePanTilt::target(Source from) {
    if (!page_.defaults().boolForKey(wz::keys::kUserHasLogined)) {
        page_.prensentToWindowForUserLogin();
        return nullptr;
    }
    LiveTotalView *grid = page_.liveTotal_V();
    LiveShowSingleView *w = grid ? grid->selectLiveShowV() : nullptr;
    auto cam = w ? w->camera() : nullptr;
    // Only panel clicks are refused when the camera's admin-login check returns true.
    if (cam && from == Source::Panel && cam->getIfNowUserIsAdminNeedStateLogin(true)) return nullptr;
    return cam;
}

void LivePanTilt::directionNineButton(int n, QAbstractButton *sender, Source from) {
    if (auto cam = target(from)) {
        // The centre is sent as code 20 with argument 0. A diagonal sends two calls, horizontal
        // first; for example, button 8 sends right and then up, each with argument 1.
        if (n == 4) page_.calls().moveDirection(cam, kCentre, 0);
        for (int d : movesOfPad(n)) page_.calls().moveDirection(cam, d, 1);
    }
    // The button is unchecked even when target refuses the click.
    if (sender) sender->setChecked(false);
}

void LivePanTilt::functionButton(int n, Source from) {
    if (n < 0 || n > 5) return;
    auto cam = target(from);
    if (!cam) return;
    // The lens code starts a continuous move, which the stop code ends after 150 ms.
    page_.calls().moveDirection(cam, kLensCodes[n], 0);
    // The stop ends the move on the camera that started it, even when the
    // selection has moved on meanwhile.
    std::weak_ptr<MyDefCamera> weak = cam;
    page_.afterMain(std::chrono::milliseconds(kLensStopMs), [this, weak] {
        // If the camera has been released by then, no stop is sent.
        if (auto c = weak.lock()) page_.calls().moveDirection(c, kStop, 0);
    });
}

void LivePanTilt::callsOfPrePostion(int a, int selectRowNum, Source from) {
    static constexpr int kActions[3] = {kCall, kSet, kDelete};
    if (a < 0 || a > 2) return;
    auto cam = target(from);
    // No row chosen yet: there is no preset to name.
    if (!cam || selectRowNum < 1 || selectRowNum > wz::ptz::kPresetRows) return;
    // Rows are counted from 1 on screen and from 0 on the camera: row 7 sends preset 6, and the
    // notice ends in "007".
    page_.calls().presetWithNumber(cam, selectRowNum - 1, kActions[a]);
    // The camera does not answer a preset command: the user is told it went.
    static constexpr const char *kSent[3] = {"已调用预置点", "已设置预置点", "已删除预置点"};
    if (QWidget *root = page_.rootView())
        AddProgressView::addProgressViewWithTime(root, kPresetNoticeSeconds, true,
                                                 wz::shell::localizedString(kSent[a]) +
                                                     QStringLiteral("%1").arg(selectRowNum, 3, 10, QLatin1Char('0')));
}

void LivePanTilt::showControlPanelForLiveShowView() {
    // Only one window exists at a time; a second request is ignored while it is open.
    if (controlPanelWindowC_) return;
    QWidget *host = page_.rootView() ? page_.rootView()->window() : nullptr;
    auto *win = new ControlPanelWindowController(host);
    controlPanelWindowC_ = win;
    win->show();
    if (host) {
        const QRect h = host->frameGeometry();
        // Centring uses the window's size after show(), over the host's frame.
        win->move(h.x() + h.width() / 2 - win->width() / 2, h.y() + h.height() / 2 - win->height() / 2);
    }
    win->windowWillCloseBlock = [this] { windowWillClose(); };
    win->directionNineButtonBlock = [this](int n, QAbstractButton *sender) { directionNineButton(n, sender, Source::Window); };
    win->functionButtonBlock = [this](int n) { functionButton(n, Source::Window); };
    win->CallsOfPrePostionBlock = [this](int a, int row) { callsOfPrePostion(a, row, Source::Window); };
}

void LivePanTilt::windowWillClose() {
    ControlPanelWindowController *win = controlPanelWindowC_;
    // The pointer is cleared before anything else, so a re-entrant call finds it null and returns.
    controlPanelWindowC_ = nullptr;
    if (!win) return;
    win->setOffHeight(std::nullopt);
    win->windowWillCloseBlock = nullptr;
    // Deletion is deferred, since this can run from inside the window's own close handling.
    win->deleteLater();
}

void LivePanTilt::closeControlPanelWindow() {
    if (!controlPanelWindowC_) return;
    controlPanelWindowC_->setOffHeight(std::nullopt);
    controlPanelWindowC_->close();
    // If close() already fired the block, this call finds the pointer null and does nothing.
    windowWillClose();
}

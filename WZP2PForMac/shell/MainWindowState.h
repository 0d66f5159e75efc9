#pragma once
// The main window's sizes and its full-screen and miniaturise handshake with
// the pages. Qt reports window-state changes after the fact, so the window
// turns its state-change events into the "will enter / will exit / will
// miniaturise / did de-miniaturise" calls below; the flags and what each page
// is told live here, free of widgets.
#include "WZP2PForMac/shell/PageNavigation.h"

#include <QRectF>
#include <QSizeF>

#include <chrono>
#include <functional>

namespace wz::mainwindow {

// Frames in screen points, origin bottom-left, within the visible frame's own
// coordinates (its origin is not added, as the window is placed).
QSizeF workingSize(const QSizeF &visible);   // 0.95 of each side, in single precision
QRectF workingFrame(const QSizeF &visible);  // that size, centred
QSizeF minimumWorkingSize();                 // 1200 x 800
QSizeF maximumWorkingSize(const QSizeF &visible);  // visible + 100 each way
QSizeF splashSize(const QSizeF &visible);    // a third of the width, 0.6 of that high
QRectF splashFrame(const QSizeF &visible);

// The splash's two text lines, for a splash of width w (bottom-left in the splash).
QRectF detailsLabelFrame(double w);
QRectF versionLabelFrame(double w);

}  // namespace wz::mainwindow

class MainWindowState {
public:
    struct Hooks {
        std::function<void()> toggleFullScreen;
        std::function<void()> miniaturize;
        // The three title-bar buttons, the title bar and the top bar together.
        std::function<void(bool show)> showChrome;
        std::function<void(bool visible)> setTitleVisible;
        std::function<void()> clearKeyboardFocus;
        std::function<void(bool)> setIsInMiniaturizeState;
    };

    MainWindowState(const ShellPages &pages, std::function<ShellPage *()> currentPage, Hooks hooks);

    // The window's reports.
    void windowWillEnterFullScreen();
    void windowWillExitFullScreen();
    void windowWillMiniaturize();
    void windowDidDeminiaturize();

    // The title-bar buttons (close is the quit confirmation, elsewhere).
    void clickCustomZoomBtn();
    void clickCustomMiniaturizeBtn();

    // Escape: out of full screen through the page's own item when the page
    // asked for it, else by the window alone.
    void escapeFullScreen();

    // The pages' full-screen requests.
    void liveShowRequestedFullScreen();
    void localPlayRequestedFullScreen();

    // Shows or hides the chrome, on the live view and local playback only.
    void showOrHideLiveShowViewFullScreenIsShow(bool show);

    bool isFullScreen() const { return isFullScreen_; }
    bool isFullScreenFromButton() const { return isFullScreenFromButton_; }
    bool needBecomeFullScreenWhenLeaveMiniaturize() const { return needBecomeFullScreenWhenLeaveMiniaturize_; }

    // The wait between leaving full screen and miniaturising (1 s), and the
    // local page's request step (10 ms).
    static std::chrono::milliseconds miniaturizeDelay();
    static std::chrono::milliseconds localRequestDelay();

private:
    void call(const std::function<void()> &f) const {
        if (f) f();
    }

    ShellPages pages_;
    std::function<ShellPage *()> currentPage_;
    Hooks hooks_;
    bool isFullScreen_ = false;
    bool isFullScreenFromButton_ = false;
    bool needBecomeFullScreenWhenLeaveMiniaturize_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

#pragma once
// Full screen with the main window, and snapshots of the selected tile.
// The page asks the window through `clickTheItemFullScreen`; the window
// tells the page which layout to show (only the grid, or everything).
#include <QString>

#include <functional>

class LocalPlayBackViewController;

class LocalPlayFullScreenPart {
public:
    explicit LocalPlayFullScreenPart(LocalPlayBackViewController &page) : page_(page) {}

    bool isFullScreenItemState = false;
    bool isDealingFullScreenBlock = false;
    std::function<void()> clickTheItemFullScreen;

    void resToFullScreenIsBecomeToFullScreen(bool become);
    void showTheOrignalStateForListOutlineVAndCloseShowLeftVBtn();
    void clickFullScreenForLocalVideoPlay() { resToFullScreenIsBecomeToFullScreen(!isFullScreenItemState); }
    void showOrHideViewsOfLiveShowForFullScreenIsShow(bool show);

    void takePhoto();
    QString getTheTakePhotoSavePicturePath();

private:
    LocalPlayBackViewController &page_;
};

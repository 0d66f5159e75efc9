#pragma once
// A user's steps on the real client's remote playback page, by pointer and
// keys: the page through the login window, the card's day set in the search
// panel's date field, and a search until the camera lists its recordings.
// Screens are read by probes at points the layout gives.
#include "WZP2PForMac/onlineplayback/OnlinePlayBackViewController.h"
#include "WZP2PForMac/onlineplayback/OnlineSearchBottomView.h"
#include "tests/WZP2PForMac/app/XWindows.h"

#include <QDate>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace wztest {

// Lines of white text in the list column, top down: the header, then rows.
inline QList<int> recordListLines(const QImage &shot, const QRect &page)
{
    QList<int> centres;
    int first = -1, last = -1;
    const int bottom = page.bottom() - int(OnlinePlayBackViewController::kSearchPanelHeight) - 2;
    for (int y = page.y(); y < bottom; ++y) {
        bool text = false;
        for (int x = page.x() + 4; x < page.x() + 180 && !text; ++x)
            text = qGray(shot.pixel(x, y)) > 200;
        if (!text)
            continue;
        if (first >= 0 && y - last > 4) {
            centres << (first + last) / 2;
            first = -1;
        }
        if (first < 0)
            first = y;
        last = y;
    }
    if (first >= 0)
        centres << (first + last) / 2;
    return centres;
}

// Opens the remote playback page of the main window `win` through the login
// window; its rectangle once it shows.
inline QRect openRemotePlayback(const QRect &win, const QString &password)
{
    const QRect page = openPageThroughLogin(win, 3, password);
    EXPECT_TRUE(waitForPage(win, 3)) << "the remote playback page does not show";
    EXPECT_TRUE(waitUntil([&] { return nearColour(screenShot().pixel(page.x() + 3, page.bottom() - 60), 33, 50, 62); },
                          15000))
        << "no remote playback page";
    return page;
}

// Searches today, a day the camsim card holds and the date field shows at
// first, until the camera, perhaps still logging in at first, lists its
// recordings. The list's text lines (the header, then the rows); `shot` is
// called after each step. With `once` (a camera known to be logged in) the
// search button is pressed once.
inline QList<int> searchTheCardsDay(const QRect &page, const std::function<void(const char *)> &shot = {},
                                    bool once = false)
{
    const OnlineSearchBottomView::Layout l =
        OnlineSearchBottomView::layoutFor(QSizeF(OnlinePlayBackViewController::kLeftWidth,
                                                 OnlinePlayBackViewController::kSearchPanelHeight));
    QList<int> lines;
    if (once) {
        clickAt(QPointF(page.x() + 100, page.bottom() + 1 - l.searchBtn.y() - l.searchBtn.height() / 2).toPoint());
        waitUntil([&] { return (lines = recordListLines(screenShot(), page)).size() >= 4; }, 10000);
        if (shot)
            shot("3-searched");
        return lines;
    }
    waitUntil([&] {
        clickAt(QPointF(page.x() + 100, page.bottom() + 1 - l.searchBtn.y() - l.searchBtn.height() / 2).toPoint());
        // A logged-in camera lists its day within this time: the header and three rows.
        const bool listed =
            waitUntil([&] { return (lines = recordListLines(screenShot(), page)).size() >= 4; }, 2500);
        if (shot)
            shot("3-searched");
        if (!listed)
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});  // a notice, if the camera was not ready yet
        return listed;
    }, 60000);
    return lines;
}

}  // namespace wztest

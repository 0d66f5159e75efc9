#pragma once
// What sets the OpenGL build of the client apart from the newer build, as
// settings fixed at compile time. Both programs link the same libraries;
// each program picks its variant at start.
#include <array>
#include <string_view>

struct WzClientVariant {
    // Pictures reach the screen through image views rather than video views.
    bool imageViewDisplay;
    // The live page is its cameras' session delegate and follows connect
    // states, play states and start/stop replies with the older handlers.
    bool olderLiveHandlers;
    // The camera settings list, the same whether the camera is online or not.
    // The parameters page shows the first entry's page after every rebuild.
    std::array<std::string_view, 5> settingEntries;
    int settingEntryCount;
    // Local playback: players shown at once, and the wait between stopping
    // what a player plays and starting the file chosen next.
    int localPlayers;
    int localPlayStartDelayMs;
    // The live grid builds only square layouts (layouts 4 and 5 build none).
    bool squareLayoutsOnly;
    // The live page keeps its own foreground flag from the activity
    // notifications, starting NO.
    bool pageOwnForegroundFlag;
    // A display-sleep assertion is held while live video plays.
    bool displaySleepAssertion;
    // The run-log page, its switch and its hourly files exist.
    bool runLogPage;
    // Device pages lock a camera still on its factory password and lead to
    // the camera login page ("delayToLoginInfosVCForSetPwd").
    bool factoryPasswordLock;
    // The alarm page is the earlier one of three sections that only log.
    bool olderAlarmPage;
    // The SD-card page without plan recording and schedule.
    bool earlierSdCardPage;
    // The camera login page checks the new password's strength and warns
    // that the camera reconnects before it sends.
    bool loginPasswordRule;
    // The options page shows only four media paths: no options, no save
    // button, no folder menu.
    bool optionsPathsOnly;
};

inline constexpr WzClientVariant kNewerBuild{
    .imageViewDisplay = false,
    .olderLiveHandlers = false,
    .settingEntries = {"报警设置", "SD卡", "登录信息", "系统", "无线连接"},
    .settingEntryCount = 5,
    .localPlayers = 4,
    .localPlayStartDelayMs = 200,
    .squareLayoutsOnly = false,
    .pageOwnForegroundFlag = false,
    .displaySleepAssertion = true,
    .runLogPage = true,
    .factoryPasswordLock = true,
    .olderAlarmPage = false,
    .earlierSdCardPage = false,
    .loginPasswordRule = true,
    .optionsPathsOnly = false,
};

inline constexpr WzClientVariant kOpenGLBuild{
    .imageViewDisplay = true,
    .olderLiveHandlers = true,
    .settingEntries = {"SD卡", "登录信息", "系统", "无线连接", ""},
    .settingEntryCount = 4,
    .localPlayers = 1,
    .localPlayStartDelayMs = 500,
    .squareLayoutsOnly = true,
    .pageOwnForegroundFlag = true,
    .displaySleepAssertion = false,
    .runLogPage = false,
    .factoryPasswordLock = false,
    .olderAlarmPage = true,
    .earlierSdCardPage = true,
    .loginPasswordRule = false,
    .optionsPathsOnly = true,
};

// The variant of the running program: the newer build's until the program
// picks its own at start (before any page exists). Main thread.
const WzClientVariant &clientVariant();
void setClientVariant(const WzClientVariant &variant);

// Window position of a live window (row r, column c) in a grid of layout
// `pictureNumMod` of the OpenGL build: c + n x ((n - 1) - r) with n windows
// per row; 0 for the single window and for layouts without windows.
constexpr int olderGridPosition(int pictureNumMod, int r, int c)
{
    int n = 0;
    switch (pictureNumMod) {
    case 1: n = 2; break;
    case 2: n = 3; break;
    case 3: n = 4; break;
    case 6: n = 5; break;
    case 7: n = 6; break;
    default: return 0;
    }
    return c + n * ((n - 1) - r);
}

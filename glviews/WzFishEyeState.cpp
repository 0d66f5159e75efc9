/*
 * Turns the view's commands into changes of the dewarping state: a show mode with its per-screen
 * presets, drag gestures, double clicks on areas, zoom steps and cruise. setFishShowMode writes
 * _gFishMode and _gScreenNum, and every later gesture, double click and zoom branches on those
 * two. A setter that does not apply to the current mode and screen returns false without touching
 * anything. Distances and tilts that should glide are written as TargetLager or TargetAngleX and
 * announced through moveThePoint, so Motion eases toward them; other fields are written directly.
 */
#include "glviews/WzFishEyeState.h"

#include <cstddef>

namespace {

// Per-screen turns for the four split views, restored on entering the circle or new wall mode.
constexpr std::array<float, 4> kQuarterTurns{0, 90, 180, 270};

// Screens each requested mode accepts, by the caller's mode number (0 circle, 1 cylinder, 2 wall,
// 3 bowl, 4 new wall), not by _gFishMode.
bool screenAllowed(int mode, int s)
{
    switch (mode) {
    case 0: return s == 0 || s == 1 || s == 4;
    case 1: return s >= 0 && s <= 2;
    case 2:
    case 3: return s == 0 || s == 1;
    case 4: return true;
    default: return false;
    }
}

}  // namespace

bool WzFishEyeState::setFishShowMode(int m, int s)
{
    if (m < 0 || m > 4 || !screenAllowed(m, s))
        return false;
    _gViewType = 1;
    _gScreenNum = s;
    // Requested modes map to _gFishMode values 4, 1, 2, 3 and 5 in turn.
    switch (m) {
    case 0:  // circle
        _gFishMode = 4;
        type_newwall = 0;
        bZoomTheArea = 0;
        angleZ = 0;
        if (s == 0) {
            angleX = -55, angleY = 0, offsetY = 0.45f, lager = 1.0f;
        } else if (s == 1) {
            angleX = TargetAngleX = angleY = 0;
            lager = TargetLager = 1.0f;
            offsetY = 0;
        } else {
            angleY = 0, angleX = -36, lager = 3.15f;
        }
        angleZ_Four = kQuarterTurns;
        break;
    case 1:  // cylinder
        _gFishMode = 1;
        angleZ = 0;
        if (s == 0)
            angleX = -33.85f, offsetY = -0.25f, lager = 0.395f;
        else if (s == 1)
            lager = 0.3305f, offsetY = 0.96f, angleX = 0;
        else
            lager = -0.36f, offsetY = -0.18f;
        angleY_Four[0] = angleY_Four[1] = 90;
        break;
    case 2:  // wall
        _gFishMode = 2;
        angleX = angleY = 0;
        // The wall and bowl only set targets, so they must announce them here for the motion to
        // start.
        moveThePoint();
        if (s == 0) {
            TargetLager = (flens_type <= 1 && scale < 1.0f) ? 2.9f : 4.45f;
        } else {
            TargetLager = (splitWallLens() && scale < 1.0f) ? 1.0f : 1.26f;
            saveWall_double = 1;
        }
        break;
    case 3:  // bowl to cylinder
        _gFishMode = 3;
        moveThePoint();
        bZoomTheArea = 0;
        if (s == 1)
            TargetAngleX = type_newwall == 1 ? 65 : -115, TargetLager = 0.75f, offsetY = 0;
        else
            TargetAngleX = type_newwall == 1 ? 240 : 60, TargetLager = -1.0f, offsetY = 0.25f;
        break;
    default:  // new wall
        _gFishMode = 5;
        type_newwall = 1;
        bZoomTheArea = 0;
        angleZ = 180;
        if (s == 0) {
            angleX = -55, angleY = 0, offsetY = 0.45f, TargetLager = 1.0f;
        } else if (s == 1) {
            angleX = TargetAngleX = angleY = 0;
            TargetLager = 1.0f;
            offsetY = 0;
            moveThePoint();
        } else if (s == 4) {
            angleY = 0, angleX = -36, TargetLager = 3.15f;
        }
        angleZ_Four = kQuarterTurns;
        break;
    }
    return true;
}

bool WzFishEyeState::setFishGesture(int c, int s)
{
    const int M = mode(), S = _gScreenNum;
    // Up and down drags do nothing in the bowl mode, and no gesture is taken with a split wall
    // lens.
    if (s < 0 || s > 3 || ((c == 0 || c == 1) && M == 3) || splitWallLens())
        return false;
    // Mode-dependent turns scale with the cruise speed: at the default 3 each step is 0.6 degrees.
    const float v = 0.2f * float(cruise_speed);
    switch (c) {
    case 0:
    case 1: {
        const float sign = c == 0 ? 1.0f : -1.0f;
        if (M == 1) {
            if (S != 2)
                offsetY += sign * 0.01f;
        } else if (!(M == 4 && S == 4)) {
            angleX += sign * 0.3f;
        }
        break;
    }
    case 2:
    case 3: {
        // Code 3 turns the other way.
        const float sign = c == 2 ? 1.0f : -1.0f;
        bNeedRot = 0;
        // This else covers bowl, circle and none. The sign flips when bowl-on-screen-1 and
        // type_newwall 1 differ: circle with type_newwall 0 gets -sign.
        if (M == 1)
            angleY += sign * 1.0f;
        else if (M == 2)
            angleY += sign * 0.1f;
        else if (M == 5)
            angleY -= sign * v;
        else
            angleZ += (((M == 3 && S == 1) != (type_newwall == 1)) ? sign : -sign) * v;
        // The turned screen's own angles move as well, whatever the mode.
        angleZ_Four[std::size_t(s)] -= sign * v;
        angleY_Four[std::size_t(s)] -= sign * v;
        break;
    }
    case 4:
    case 5:
    case 6:
    case 7:
        // Diagonal nudges apply only to the circle on screen 1: codes 4 and 6 tilt up, codes 4 and
        // 5 turn by -0.1.
        if (M == 4 && S == 1) {
            angleX += (c == 4 || c == 6) ? 0.1f : -0.1f;
            angleZ += c <= 5 ? -0.1f : 0.1f;
        }
        break;
    default: break;
    }
    return true;
}

bool WzFishEyeState::setFishDoubleClicked(int flag, int a)
{
    // Only the low byte of the flag counts.
    const bool f = uint8_t(flag) != 0;
    const int M = mode(), S = _gScreenNum;
    if (_gFishMode == 5) {
        if (a < 0 || a > 8)
            return false;
        if (f) {
            static constexpr float kTilt[9] = {-48.5f, 0, 24.2f, 48.5f, 48.5f, 24.2f, -24.2f, -48.5f, 0};
            static constexpr float kTurn[9] = {-20, -40, -40, -20, 20, 40, 40, 20, 0};
            TargetLager = 8.3f;
            bZoomTheArea = 1;
            // Area 1 keeps its tilt and area 8 keeps both tilt and turn, so area 8 zooms straight
            // ahead.
            if (a != 1 && a != 8)
                TargetAngleX = kTilt[a];
            if (a != 8)
                angleY = kTurn[a];
        } else if (lager > 1.0f) {
            TargetLager = 1.0f;
            bZoomTheArea = 0;
            TargetAngleX = 0;
            angleY = 0;
        }
        moveThePoint();
        return true;
    }
    if (M == 2 && splitWallLens() && S == 1) {
        if (a < 1 || a > 15 || bNeedRot)
            return false;
        offsetY = 0;
        if (uint8_t(flag) == 1) {
            static constexpr float kColumnTurn[5] = {-45, -18, 0, 18, 45};
            // Areas 1 to 15 form three rows of five: area 7 is row 1, column 1, giving a -18 turn
            // and no tilt; area 1 is a top edge, tilting -19.
            const int row = (a - 1) / 5, column = (a - 1) % 5;
            const bool edge = column == 0 || column == 4;
            bZoomTheArea = 1;
            angleX = 0;
            TargetLager = 17.7f;
            saveWall_double = 1;
            ChangeangleY = kColumnTurn[column];
            ChangeangleX = row == 1 ? 0 : (row == 0 ? -1.0f : 1.0f) * (edge ? 19.0f : 23.9f);
        } else {
            bZoomTheArea = 0;
            angleX = 0;
            ChangeangleY = 0;
            TargetLager = 1.0f;
            saveWall_double = 2;
        }
        moveThePoint();
        return true;
    }
    if (M == 2) {
        _gScreenNum = S == 0 ? 1 : 0;
        angleX = angleY = 0;
        TargetLager = S == 0 ? 1.26f : ((flens_type <= 1 && scale < 1.0f) ? 2.9f : 4.45f);
        moveThePoint();
        return true;
    }
    if (M == 4) {
        if (a < 0 || a > 8)
            return false;
        // Area 3 turns by 157.5 degrees; zooming out turns back by the same amount.
        const float turn = 45.0f * float(a) + 22.5f;
        if (f) {
            bZoomTheArea = 1;
            TargetLager = 8.3f;
            if (a <= 7) {
                TargetAngleX = -48.5f;
                angleZ -= turn;
            }
        } else if (lager > 1.0f) {
            TargetLager = 1.0f;
            TargetAngleX = 0;
            if (a <= 7)
                angleZ += turn;
            bZoomTheArea = 0;
        }
        moveThePoint();
        return true;
    }
    return false;
}

// Bands of distance: 0.5 steps by 0.05, 10 by 2, and 5, lying between 4 and 6, by 1.
float WzFishEyeState::zoomStep(float L)
{
    if (L >= -1.0f && L <= 1.2f)
        return 0.01f;
    if (L > 1.2f && L < 4.0f)
        return 0.05f;
    if (L > 6.0f && L < 26.0f)
        return 2.0f;
    return 1.0f;
}

bool WzFishEyeState::zoomIgnored(bool zoomOut) const
{
    const int M = mode(), S = _gScreenNum;
    if ((_gFishMode == 0 && S == 4) || M == 3)
        return true;
    // On the wall's other screens only some lens types may zoom: out needs type 2 or 4, in needs 2
    // or 3.
    const bool lensAllows = zoomOut ? splitWallLens() : (flens_type == 2 || flens_type == 3);
    return M == 2 && S != 0 && !lensAllows;
}

bool WzFishEyeState::setFishZoomOut()
{
    // The limit is checked before the step, so 27.5 still steps to 28.5.
    if (zoomIgnored(true) || lager >= 28.0f)
        return false;
    lager += zoomStep(lager);
    saveWall_double = 1;
    return true;
}

bool WzFishEyeState::setFishZoomIn()
{
    if (zoomIgnored(false))
        return false;
    lager -= zoomStep(lager);
    saveWall_double = 1;
    return true;
}

void WzFishEyeState::setFishCruise(int flag, int speed)
{
    bNeedRot = uint8_t(flag) != 0 ? 1 : 0;
    // Only the last digit is used, with 0 meaning the fastest: 13 gives 3 and 20 gives 10.
    const int r = speed % 10;
    cruise_speed = r == 0 ? 10 : r;
}

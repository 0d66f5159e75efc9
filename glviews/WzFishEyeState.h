#pragma once
// The fish-eye view's dewarping state and the rules that change it: show
// modes with their presets, drag gestures, double clicks, zoom steps,
// cruise and lens settings. Plain data: the view reads it as it draws.
#include <array>
#include <cstdint>

struct WzFishEyeState {
    float angleX = 0, angleY = 0, angleZ = 0;
    float lager = 1.0f;  // zoom distance; zooming out makes it larger
    float offsetY = 0;
    float scale = 0;  // compared with 1.0 by the wall rules; nothing sets it
    std::array<float, 4> angleX_Four{-36, -36, -36, -36};
    std::array<float, 4> angleZ_Four{0, 90, 180, 270};
    std::array<float, 4> angleY_Four{0, 90, 0, 0};
    float TargetAngleX = 0, TargetLager = 0;
    float ChangeangleY = 0, ChangeangleX = 0;
    int saveWall_double = 0;
    float percent = 0;  // how far the wall and bowl modes have unfolded, 0 to 1; the view's drawing moves it
    float _gFishMode = 0;  // 0 none, 1 cylinder, 2 wall, 3 bowl to cylinder, 4 circle, 5 new wall
    int _gViewType = 0;    // 0 plain, 1 fish-eye
    int _gScreenNum = 0;
    int cruise_speed = 3;
    // bMoveThePoint: new targets were given; the rules set it, nothing clears
    // it. targetsGiven counts those times, so that the view's motion sees
    // each one.
    uint8_t bZoomTheArea = 0, bMoveThePoint = 0, bNeedRot = 0;
    unsigned targetsGiven = 0;
    int flens_type = 0;
    int type_newwall = 0;
    float cir_x = 0, cir_y = 0, cir_r = 0;

    // Each returns whether it changed the state (false: ignored).
    bool setFishShowMode(int mode, int screen);
    bool setFishGesture(int code, int screen);
    bool setFishDoubleClicked(int flag, int area);
    bool setFishZoomIn();
    bool setFishZoomOut();
    void setFishCruise(int flag, int speed);
    void SetCircle(float x, float y, float r)
    {
        cir_x = x;
        cir_y = y;
        cir_r = r;
    }
    void SetFlenType(int type) { flens_type = type; }
    float getFishLager() const { return lager; }

    // The zoom step at distance L.
    static float zoomStep(float L);

private:
    int mode() const { return int(_gFishMode); }
    bool splitWallLens() const { return flens_type == 2 || flens_type == 4; }
    bool zoomIgnored(bool zoomOut) const;
    void moveThePoint()
    {
        bMoveThePoint = 1;
        ++targetsGiven;
    }
};

// The fish-eye view's state rules: which screens each show mode accepts and
// the presets it sets, gestures, double clicks, zoom steps and cruise.
#include <gtest/gtest.h>

#include "glviews/WzFishEyeState.h"

// Each show mode accepts its own screens: 4 accepts any screen, including 7 and -3. Accepted modes
// map to fish modes 4, 1, 2, 3 and 5, and a rejected call leaves the fish mode, view type and
// screen at 0.
TEST(FishEyeState, ShowModesAcceptOnlyTheirScreens)
{
    struct Case {
        int mode, screen;
        bool accepted;
        float fishMode;
    } cases[] = {
        {0, 0, true, 4}, {0, 1, true, 4},  {0, 4, true, 4},  {0, 2, false, 0}, {0, 3, false, 0},
        {1, 0, true, 1}, {1, 2, true, 1},  {1, 3, false, 0}, {2, 0, true, 2},  {2, 1, true, 2},
        {2, 2, false, 0}, {3, 1, true, 3}, {3, 2, false, 0}, {4, 7, true, 5},  {4, -3, true, 5},
        {5, 0, false, 0}, {-1, 0, false, 0},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh state, so a rejected call is checked against defaults, not
        // against the previous case.
        WzFishEyeState s;
        EXPECT_EQ(s.setFishShowMode(c.mode, c.screen), c.accepted) << c.mode << "/" << c.screen;
        EXPECT_FLOAT_EQ(s._gFishMode, c.fishMode) << c.mode << "/" << c.screen;
        EXPECT_EQ(s._gViewType, c.accepted ? 1 : 0);
        EXPECT_EQ(s._gScreenNum, c.accepted ? c.screen : 0);
    }
}

TEST(FishEyeState, ShowModePresets)
{
    WzFishEyeState s;
    // Non-preset angles are set first, so the circle preset has to overwrite them with the quarter
    // turns.
    s.angleZ_Four = {1, 2, 3, 4};
    s.setFishShowMode(0, 0);
    EXPECT_FLOAT_EQ(s.angleX, -55);
    EXPECT_FLOAT_EQ(s.offsetY, 0.45f);
    EXPECT_FLOAT_EQ(s.lager, 1.0f);
    EXPECT_EQ(s.angleZ_Four, (std::array<float, 4>{0, 90, 180, 270}));
    // Cylinder screen 2 sets lager -0.36 and offsetY -0.18, which are the home values the
    // reference renderer uses for that screen.
    s.setFishShowMode(1, 2);
    EXPECT_FLOAT_EQ(s.lager, -0.36f);
    EXPECT_FLOAT_EQ(s.offsetY, -0.18f);
    EXPECT_FLOAT_EQ(s.angleY_Four[1], 90);
    // Wall: lens type 0 and the unset scale pick the nearer distance.
    s.setFishShowMode(2, 0);
    EXPECT_FLOAT_EQ(s.TargetLager, 2.9f);
    // Lens type 3 moves the wall farther (4.45); wall screen 1 uses 1.26 whatever the lens and
    // sets saveWall_double to 1.
    s.SetFlenType(3);
    s.setFishShowMode(2, 0);
    EXPECT_FLOAT_EQ(s.TargetLager, 4.45f);
    s.setFishShowMode(2, 1);
    EXPECT_FLOAT_EQ(s.TargetLager, 1.26f);
    EXPECT_EQ(s.saveWall_double, 1);
    // Show mode 4 on screen 4 targets lager 3.15, which the reference divides by for the split
    // panorama.
    s.setFishShowMode(4, 4);
    EXPECT_FLOAT_EQ(s.angleZ, 180);
    EXPECT_FLOAT_EQ(s.TargetLager, 3.15f);
    EXPECT_FLOAT_EQ(s.angleX, -36);
}

TEST(FishEyeState, BowlToCylinderAimsByWhetherTheNewWallCameLast)
{
    // The order matters: bowl to cylinder aims 65 or 240 after show mode 4, but -115 or 60 after a
    // circle, with target lagers 0.75 and -1.
    WzFishEyeState s;
    s.setFishShowMode(4, 0);
    s.setFishShowMode(3, 1);
    EXPECT_FLOAT_EQ(s.TargetAngleX, 65);
    s.setFishShowMode(3, 0);
    EXPECT_FLOAT_EQ(s.TargetAngleX, 240);
    s.setFishShowMode(0, 1);
    s.setFishShowMode(3, 1);
    EXPECT_FLOAT_EQ(s.TargetAngleX, -115);
    EXPECT_FLOAT_EQ(s.TargetLager, 0.75f);
    s.setFishShowMode(3, 0);
    EXPECT_FLOAT_EQ(s.TargetAngleX, 60);
    EXPECT_FLOAT_EQ(s.TargetLager, -1.0f);
}

TEST(FishEyeState, Gestures)
{
    WzFishEyeState s;
    s.setFishShowMode(1, 0);  // cylinder: up and down move the view
    ASSERT_TRUE(s.setFishGesture(0, 0));
    // The cylinder preset's offsetY is -0.25, and an up gesture adds 0.01.
    EXPECT_FLOAT_EQ(s.offsetY, -0.25f + 0.01f);
    // Turning on screen 1 moves angleY by 1, and that screen's angleZ_Four and angleY_Four entries
    // by 0.6 from their preset of 90.
    s.setFishGesture(2, 1);
    EXPECT_FLOAT_EQ(s.angleY, 1.0f);
    EXPECT_FLOAT_EQ(s.angleZ_Four[1], 90 - 0.6f);
    EXPECT_FLOAT_EQ(s.angleY_Four[1], 90 - 0.6f);

    s.setFishShowMode(0, 0);  // circle: turning moves angleZ by 0.2 x cruise speed
    // Cruise speed 5 makes each turn step 0.2 x 5 = 1. After the gesture bNeedRot is 0, although
    // setFishCruise(1, …) alone sets it to 1.
    s.setFishCruise(1, 5);
    s.setFishGesture(2, 0);
    EXPECT_FLOAT_EQ(s.angleZ, -1.0f);
    EXPECT_EQ(s.bNeedRot, 0);
    s.setFishGesture(3, 0);
    EXPECT_FLOAT_EQ(s.angleZ, 0.0f);
    // A tilt gesture moves angleX by 0.3 from the preset of -55.
    s.setFishGesture(1, 0);
    EXPECT_FLOAT_EQ(s.angleX, -55.3f);

    s.setFishShowMode(0, 1);  // circle, screen 1: the diagonal codes
    // Diagonal codes 6 and 5 move both angleX and angleZ by 0.1, in opposite directions.
    s.setFishGesture(6, 0);
    EXPECT_FLOAT_EQ(s.angleX, 0.1f);
    EXPECT_FLOAT_EQ(s.angleZ, 0.1f);
    s.setFishGesture(5, 0);
    EXPECT_FLOAT_EQ(s.angleX, 0.0f);
    EXPECT_FLOAT_EQ(s.angleZ, 0.0f);

    s.setFishShowMode(3, 1);  // bowl to cylinder, with the flipped turn
    // Bowl to cylinder turns the opposite way: +1 where the circle gave -1.
    s.setFishGesture(2, 0);
    EXPECT_FLOAT_EQ(s.angleZ, 1.0f);
}

TEST(FishEyeState, GesturesThatChangeNothing)
{
    struct Case {
        const char *what;
        int mode, screen, lens, code, gestureScreen;
    } cases[] = {
        {"screen 4", 0, 0, 0, 0, 4},        {"negative screen", 0, 0, 0, 2, -1},
        {"lens 2", 0, 0, 2, 0, 0},          {"lens 4", 1, 0, 4, 2, 0},
        {"tilt in bowl", 3, 0, 0, 0, 0},    {"down in bowl", 3, 1, 0, 1, 0},
    };
    for (const Case &c : cases) {
        WzFishEyeState s;
        s.setFishShowMode(c.mode, c.screen);
        s.SetFlenType(c.lens);
        // The copy taken before the gesture is what proves nothing changed.
        const WzFishEyeState before = s;
        EXPECT_FALSE(s.setFishGesture(c.code, c.gestureScreen)) << c.what;
        EXPECT_FLOAT_EQ(s.angleX, before.angleX) << c.what;
        EXPECT_FLOAT_EQ(s.angleZ, before.angleZ) << c.what;
        EXPECT_FLOAT_EQ(s.offsetY, before.offsetY) << c.what;
    }
    WzFishEyeState s;
    // These two are accepted calls whose return value is not checked; only the ignored axis is
    // checked.
    s.setFishShowMode(1, 2);  // cylinder screen 2 ignores up and down
    s.setFishGesture(0, 0);
    EXPECT_FLOAT_EQ(s.offsetY, -0.18f);
    s.setFishShowMode(0, 4);  // circle screen 4 ignores the tilt
    s.setFishGesture(0, 0);
    EXPECT_FLOAT_EQ(s.angleX, -36);
}

TEST(FishEyeState, DoubleClicks)
{
    WzFishEyeState s;
    s.setFishShowMode(4, 0);  // new wall
    // Area 2 in the new wall zooms in to 8.3, tilts to 24.2, turns to -40 and sets bZoomTheArea;
    // area 9 is rejected.
    ASSERT_TRUE(s.setFishDoubleClicked(1, 2));
    EXPECT_FLOAT_EQ(s.TargetLager, 8.3f);
    EXPECT_FLOAT_EQ(s.TargetAngleX, 24.2f);
    EXPECT_FLOAT_EQ(s.angleY, -40);
    EXPECT_EQ(s.bZoomTheArea, 1);
    EXPECT_FALSE(s.setFishDoubleClicked(1, 9));
    s.lager = 2.0f;
    s.setFishDoubleClicked(0x100, 2);  // only the low byte counts: a zoom out
    // From lager 2 the zoom-out target is 1, and the area zoom flag clears.
    EXPECT_FLOAT_EQ(s.TargetLager, 1.0f);
    EXPECT_EQ(s.bZoomTheArea, 0);

    WzFishEyeState c;
    c.setFishShowMode(0, 0);  // circle
    c.setFishDoubleClicked(1, 8);
    EXPECT_FLOAT_EQ(c.TargetLager, 8.3f);
    EXPECT_FLOAT_EQ(c.angleZ, 0);  // area 8 zooms in without turning
    EXPECT_FLOAT_EQ(c.TargetAngleX, 0);
    // Unlike area 8, area 2 turns the circle to -112.5 and aims the tilt at -48.5.
    c.setFishDoubleClicked(1, 2);
    EXPECT_FLOAT_EQ(c.angleZ, -112.5f);
    EXPECT_FLOAT_EQ(c.TargetAngleX, -48.5f);

    WzFishEyeState w;  // split wall: lens 4, screen 1
    w.SetFlenType(4);
    w.setFishShowMode(2, 1);
    // Area 11 stores its aim in ChangeangleX and ChangeangleY, the offsets that wall() adds to the
    // view angles; area 3 sets ChangeangleY to 0 and ChangeangleX to -23.9.
    ASSERT_TRUE(w.setFishDoubleClicked(1, 11));
    EXPECT_FLOAT_EQ(w.ChangeangleY, -45);
    EXPECT_FLOAT_EQ(w.ChangeangleX, 19);
    EXPECT_FLOAT_EQ(w.TargetLager, 17.7f);
    w.setFishDoubleClicked(1, 3);
    EXPECT_FLOAT_EQ(w.ChangeangleY, 0);
    EXPECT_FLOAT_EQ(w.ChangeangleX, -23.9f);
    EXPECT_FALSE(w.setFishDoubleClicked(1, 16));
    // A zoom-out double-click on the split wall sets saveWall_double to 2.
    w.setFishDoubleClicked(0, 3);
    EXPECT_EQ(w.saveWall_double, 2);
    w.setFishCruise(1, 3);
    EXPECT_FALSE(w.setFishDoubleClicked(1, 3));  // not while cruising

    WzFishEyeState t;  // plain wall: the screens toggle
    t.setFishShowMode(2, 0);
    // Each double-click swaps screens 0 and 1, switching the target between the two wall distances
    // seen in the presets.
    t.setFishDoubleClicked(1, 0);
    EXPECT_EQ(t._gScreenNum, 1);
    EXPECT_FLOAT_EQ(t.TargetLager, 1.26f);
    t.setFishDoubleClicked(1, 0);
    EXPECT_EQ(t._gScreenNum, 0);
    EXPECT_FLOAT_EQ(t.TargetLager, 2.9f);
}

TEST(FishEyeState, ZoomSteps)
{
    WzFishEyeState s;
    s.setFishShowMode(0, 0);
    s.lager = 27.5f;
    // Zooming out from 27.5 adds 1 and reaches 28.5; there a further zoom out is refused and lager
    // is unchanged.
    EXPECT_TRUE(s.setFishZoomOut());
    EXPECT_FLOAT_EQ(s.lager, 28.5f);
    EXPECT_FALSE(s.setFishZoomOut());
    EXPECT_FLOAT_EQ(s.lager, 28.5f);
    s.lager = 1.0f;
    s.setFishZoomIn();
    EXPECT_FLOAT_EQ(s.lager, 0.99f);
    // With a negative lager, zooming in moves away from zero: two calls take -1.5 to -3.5.
    s.lager = -1.5f;
    s.setFishZoomIn();
    s.setFishZoomIn();
    EXPECT_FLOAT_EQ(s.lager, -3.5f);
    EXPECT_EQ(s.saveWall_double, 1);
    struct Step {
        float L, step;
    } steps[] = {{-1, 0.01f}, {1.2f, 0.01f}, {1.3f, 0.05f}, {4, 1}, {6, 1}, {6.5f, 2}, {25.9f, 2}, {26, 1}};
    for (const Step &st : steps)
        EXPECT_FLOAT_EQ(WzFishEyeState::zoomStep(st.L), st.step) << st.L;

    WzFishEyeState bowl;
    // The bowl refuses zoom in, and wall screen 1 refuses zoom out; with lens type 3 it zooms in
    // but still refuses zoom out.
    bowl.setFishShowMode(3, 0);
    EXPECT_FALSE(bowl.setFishZoomIn());
    WzFishEyeState wall;
    wall.setFishShowMode(2, 1);
    EXPECT_FALSE(wall.setFishZoomOut());
    wall.SetFlenType(3);
    EXPECT_TRUE(wall.setFishZoomIn());
    EXPECT_FALSE(wall.setFishZoomOut());
}

TEST(FishEyeState, CruiseSpeeds)
{
    // Speeds 7, 13, 20, 0 and -13 are stored as 7, 3, 10, 10 and -3, and each starts cruising by
    // setting bNeedRot.
    for (const auto &[speed, want] : {std::pair{7, 7}, {13, 3}, {20, 10}, {0, 10}, {-13, -3}}) {
        WzFishEyeState s;
        s.setFishCruise(1, speed);
        EXPECT_EQ(s.cruise_speed, want) << speed;
        EXPECT_EQ(s.bNeedRot, 1);
    }
}

#pragma once
// Starting every saved window of a layout, switching decoding for all
// cameras, ending talk and listen when the page is left, and the fish-eye
// rule every stream start applies first. Main thread.
#include <memory>

class LiveShowSingleView;
class LiveShowViewController;
class MyDefCamera;

class LiveWindowsStarter {
public:
    explicit LiveWindowsStarter(LiveShowViewController &page) : page_(page) {}

    void startPlayWithLittleDelayZeroPointZeroFiveSecWithPictureNumStyle(int style);
    // The scan: each assignment row's camera into the window of its number.
    void startPlayLiveShowForAllDevicesWithPictureNumStyle(int style);
    void stopOrStartGetDataDecodeForCamerasIsDecode(bool decode, const std::shared_ptr<MyDefCamera> &except);
    void stopAllCamerasTalkListening();
    void makeFishDevToHighDefinitionByCheckingIfFishCamera(const std::shared_ptr<MyDefCamera> &camera);
    // The fish-eye rule, decoding on, and the camera's stream (0 high
    // definition, else 1).
    void startCameraStream(const std::shared_ptr<MyDefCamera> &camera);
    // The stream the camera's setting asks for, after the fish-eye rule.
    int streamAfterFishRule(const std::shared_ptr<MyDefCamera> &camera);

private:
    void startChosenWindow(LiveShowSingleView *window, const std::shared_ptr<MyDefCamera> &camera, int number,
                           int style);
    // The 0.3 s step of a one-window layout: `camera` into `window`.
    void startAloneLater(LiveShowSingleView *window, const std::shared_ptr<MyDefCamera> &camera);

    LiveShowViewController &page_;
};

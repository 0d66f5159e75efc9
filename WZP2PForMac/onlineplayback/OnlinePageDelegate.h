#pragma once
// The remote playback page as a camera delegate: each callback forwards its
// arguments unchanged to the page's block of that kind when one is set, and
// does nothing otherwise. The page sets the blocks on the main thread while
// cameras call on their own threads, so the set is swapped whole under a
// lock and each call runs the set it found.
#include "WzP2PSDK/control/CameraIOSessionProtocol.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class OnlinePageDelegate : public CameraIOSessionProtocol {
public:
    struct Blocks {
        std::function<void(WzCamera *, int code, const uint8_t *data, int size, int status)> recIOCtrlBlock;
        std::function<void(const std::shared_ptr<WzCamera> &, const CVPixelBufferRef &, int width, int height)>
            recCallBackVideoBlock;
        std::function<void(WzCamera *, int state, int width, int height)> recPlayStateBlock;
        std::function<void(WzCamera *, int time)> recPlayUTCBlock;
        std::function<void(WzCamera *, int state)> recSessionStateBlock;
        std::function<void(WzCamera *, int total, int curSize, int state, const std::string &path)>
            recDownloadStateBlock;
    };

    // Null drops every block.
    void setBlocks(std::shared_ptr<const Blocks> blocks);
    bool hasBlocks() const;

    void receiveIOCtrl(WzCamera *camera, int type, const uint8_t *data, int size, int status) override;
    void CallBackVideo(const std::shared_ptr<WzCamera> &camera, const CVPixelBufferRef &pixelBuffer, int width,
                       int height) override;
    void receivePlayState(WzCamera *camera, int state, int width, int height) override;
    void receivePlayUTC(WzCamera *camera, int time) override;
    void receiveSessionState(WzCamera *camera, int status) override;
    void receiveDownloadState(WzCamera *camera, int total, int curSize, int state, const std::string &path) override;

private:
    std::shared_ptr<const Blocks> blocks() const;

    mutable std::mutex lock_;
    std::shared_ptr<const Blocks> blocks_;
};

#pragma once
// The page's receiver of its four players: their state reports (on the
// players' threads) and their pictures (on the frame bridges' render
// threads) go to two blocks that the page sets while it is shown. A block
// is never called after it has been cleared, so the page can go away.
#include "WzP2PSDK/tools/player/WzPlayer.h"

#include <functional>
#include <mutex>

class LocalPlayerReceiver : public WzLocalPlayerDelegate {
public:
    using PlayStateBlock =
        std::function<void(WzPlayer *player, int width, int height, int total, uint64_t curMs, int audioType, int state)>;
    using FrameBlock = std::function<void(const std::shared_ptr<WzPlayer> &player, const CVPixelBufferRef &buffer,
                                          int width, int height)>;

    // Either may be empty; the calls of a block being replaced finish first.
    void setBlocks(PlayStateBlock state, FrameBlock frame);

    void CallBackPlayLocalVideo(WzPlayer *player, int width, int height, int total, uint64_t curMs, int audioType,
                                int state) override;
    void CallBackLocalVideo(const std::shared_ptr<WzPlayer> &player, const CVPixelBufferRef &pixelBuffer, int width,
                            int height) override;

private:
    std::mutex lock_;
    PlayStateBlock recCallBackPlayLocalVideoBlock_;
    FrameBlock recCallBackLocalVideoBlock_;
};

/*
 * Hands each player report and picture to whichever block setBlocks last installed, under one
 * mutex shared by all three methods.
 */
#include "WZP2PForMac/localplayback/LocalPlayerReceiver.h"

void LocalPlayerReceiver::setBlocks(PlayStateBlock state, FrameBlock frame) {
    // Callers hold the same lock for the whole call, so this waits until a running block returns.
    // A block must not call setBlocks itself, because std::mutex is not recursive.
    std::lock_guard<std::mutex> g(lock_);
    recCallBackPlayLocalVideoBlock_ = std::move(state);
    recCallBackLocalVideoBlock_ = std::move(frame);
}

void LocalPlayerReceiver::CallBackPlayLocalVideo(WzPlayer *player, int width, int height, int total, uint64_t curMs,
                                                 int audioType, int state) {
    // Held across the call: the page clears the blocks before it goes.
    std::lock_guard<std::mutex> g(lock_);
    if (recCallBackPlayLocalVideoBlock_)
        recCallBackPlayLocalVideoBlock_(player, width, height, total, curMs, audioType, state);
}

void LocalPlayerReceiver::CallBackLocalVideo(const std::shared_ptr<WzPlayer> &player,
                                             const CVPixelBufferRef &pixelBuffer, int width, int height) {
    std::lock_guard<std::mutex> g(lock_);
    if (recCallBackLocalVideoBlock_) recCallBackLocalVideoBlock_(player, pixelBuffer, width, height);
}

/*
 * Forwards each camera callback to the matching block of the page's current set. Every callback
 * first copies the set's shared pointer under the lock, releases the lock, and only then calls the
 * block. A block can therefore run for a long time, or even call setBlocks, without holding the
 * mutex.
 */
#include "WZP2PForMac/onlineplayback/OnlinePageDelegate.h"

void OnlinePageDelegate::setBlocks(std::shared_ptr<const Blocks> blocks)
{
    std::lock_guard<std::mutex> g(lock_);
    // After the swap, the old set lives on only while a callback already running still holds its
    // copy.
    blocks_ = std::move(blocks);
}

// Goes through blocks() so that the read is locked too.
bool OnlinePageDelegate::hasBlocks() const { return blocks() != nullptr; }

std::shared_ptr<const OnlinePageDelegate::Blocks> OnlinePageDelegate::blocks() const
{
    std::lock_guard<std::mutex> g(lock_);
    // The returned copy keeps the set alive after the guard releases the mutex.
    return blocks_;
}

void OnlinePageDelegate::receiveIOCtrl(WzCamera *camera, int type, const uint8_t *data, int size, int status)
{
    // With no set, or an empty function for this kind, the report is silently dropped.
    if (auto b = blocks(); b && b->recIOCtrlBlock)
        b->recIOCtrlBlock(camera, type, data, size, status);
}

void OnlinePageDelegate::CallBackVideo(const std::shared_ptr<WzCamera> &camera, const CVPixelBufferRef &pixelBuffer,
                                       int width, int height)
{
    if (auto b = blocks(); b && b->recCallBackVideoBlock)
        b->recCallBackVideoBlock(camera, pixelBuffer, width, height);
}

void OnlinePageDelegate::receivePlayState(WzCamera *camera, int state, int width, int height)
{
    if (auto b = blocks(); b && b->recPlayStateBlock)
        b->recPlayStateBlock(camera, state, width, height);
}

void OnlinePageDelegate::receivePlayUTC(WzCamera *camera, int time)
{
    if (auto b = blocks(); b && b->recPlayUTCBlock)
        b->recPlayUTCBlock(camera, time);
}

void OnlinePageDelegate::receiveSessionState(WzCamera *camera, int status)
{
    if (auto b = blocks(); b && b->recSessionStateBlock)
        b->recSessionStateBlock(camera, status);
}

void OnlinePageDelegate::receiveDownloadState(WzCamera *camera, int total, int curSize, int state,
                                              const std::string &path)
{
    if (auto b = blocks(); b && b->recDownloadStateBlock)
        b->recDownloadStateBlock(camera, total, curSize, state, path);
}

#pragma once
// The stream state a camera's parts share: the switches of live view,
// playback, talk, listening and recording, and the frame queues between the
// frame reader and the workers that take from them. The caller's thread, the
// command receive thread and the stream workers all touch it, so every field
// is atomic or behind its own lock. Any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "WzP2PSDK/control/WzFrameQueue.h"

// The stream's codecs and picture size, taken together: a live or playback
// start sets them as one, so a reader never pairs the width of one stream
// with the height or codec of another.
struct WzStreamFormat {
    int videoType = 4;  // 4 H.264, 5 H.265
    int audioType = 0;  // 0 G.711, 1 G.726, 2 AMR
    int width = 0, height = 0;
};

struct WzStreamState {
    std::atomic<bool> isStart{false};    // one stream (live, talk, playback, download) started
    std::atomic<int> receiveChannel{2};  // 2 live, 3 playback
    std::atomic<int> Playbackonline{0};  // 1: frames come with the 36-byte header
    std::atomic<bool> isOnLinePause{false};
    std::atomic<bool> isShowVideo{true};
    std::atomic<int> Decode_Ing{1};
    std::atomic<int> DecodeVideoType{0};
    std::atomic<int> SystemVersion{0};
    std::atomic<bool> isListening{false};
    std::atomic<bool> isPlayAudio{false};
    std::atomic<int> avStartPl{0};
    std::atomic<bool> isRecording{false};
    std::atomic<bool> s_bCallBackFlag{false};
    // What the frame reader counts for quality of service, and what that
    // worker did about it.
    std::atomic<bool> isQosSetVideo{false};
    std::atomic<int> QosFlg{0};
    std::atomic<int> qosRecvBitCount{0}, qosFrameCountInInterval{0};
    std::atomic<uint32_t> qosSaveFrameTime{0};
    // The video parameters last sent (28 bytes); empty before the first live
    // start. Quality of service rewrites them while live view runs.
    mutable std::mutex videoParamLock_;
    std::vector<uint8_t> video_param;

    // The stream format, read and changed in one step under its lock.
    WzStreamFormat streamFormat() const
    {
        std::lock_guard<std::mutex> lk(streamFormatLock_);
        return streamFormat_;
    }
    template <typename Change>
    void changeStreamFormat(Change &&change)
    {
        std::lock_guard<std::mutex> lk(streamFormatLock_);
        change(streamFormat_);
    }

    // The frame queues. They are swapped only under their lock; a worker
    // takes its own reference when it starts, so a stop that releases a queue
    // never frees it under the worker.
    std::shared_ptr<WzFrameQueue> videoQueue() const { return get(queueFrameVideo); }
    std::shared_ptr<WzFrameQueue> audioQueue() const { return get(queueFrameAudio); }
    std::shared_ptr<WzFrameQueue> recordQueue() const { return get(queueFrameRecord); }
    void setVideoQueue(std::shared_ptr<WzFrameQueue> q) { set(queueFrameVideo, std::move(q)); }
    void setAudioQueue(std::shared_ptr<WzFrameQueue> q) { set(queueFrameAudio, std::move(q)); }
    void setRecordQueue(std::shared_ptr<WzFrameQueue> q) { set(queueFrameRecord, std::move(q)); }

private:
    std::shared_ptr<WzFrameQueue> get(const std::shared_ptr<WzFrameQueue> &q) const
    {
        std::lock_guard<std::mutex> lk(queuesLock_);
        return q;
    }
    void set(std::shared_ptr<WzFrameQueue> &q, std::shared_ptr<WzFrameQueue> v)
    {
        std::lock_guard<std::mutex> lk(queuesLock_);
        q = std::move(v);
    }
    mutable std::mutex streamFormatLock_;
    WzStreamFormat streamFormat_;
    mutable std::mutex queuesLock_;
    std::shared_ptr<WzFrameQueue> queueFrameVideo, queueFrameAudio, queueFrameRecord;
};

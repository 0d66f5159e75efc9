#pragma once
// What a simulated camera heard on its talk channel (channel 1): talk frames
// with their decoded audio, and recorded-audio uploads chunk by chunk. Kept
// per camera across its sessions, so a test can ask after the client left.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace camsim {

class SimCamera;

class TalkLog {
public:
    // One talk frame as it arrived: the header's length word and the bytes
    // the frame took on the channel (header and payload).
    struct Frame {
        uint32_t declared = 0;
        size_t total = 0;
    };
    // One upload chunk: its frame header words, its upload header, its size.
    struct Chunk {
        uint32_t frameLen = 0, stamp = 0, mark = 0;
        uint32_t fileLength = 0, dataLength = 0, last = 0, reserved = 0;
        size_t total = 0;
    };

    int talkStarts() const;
    int talkStops() const;
    int uploadRequests() const;
    std::vector<Frame> frames() const;
    // The talk audio decoded (A-law), 8000 Hz mono.
    std::vector<int16_t> audio() const;
    // The talk audio's frequency by its rising zero crossings; 0 with less
    // than 0.1 s of audio.
    double toneHz() const;
    std::vector<Chunk> chunks() const;
    // The data bytes of the upload chunks, in order.
    std::vector<uint8_t> uploaded() const;
    // Frames out of step (unknown type, impossible length): reading stopped.
    int badFrames() const;
    void clear();

    // Filled by the camera's sessions.
    void countStart(uint32_t cmd);
    void addTalk(const uint8_t *payload, size_t size, uint32_t declared);
    void addChunk(const Chunk &c, const uint8_t *data);
    void addBad();

private:
    mutable std::mutex lock_;
    int talkStarts_ = 0, talkStops_ = 0, uploadRequests_ = 0, bad_ = 0;
    std::vector<Frame> frames_;
    std::vector<int16_t> audio_;
    std::vector<Chunk> chunks_;
    std::vector<uint8_t> uploaded_;
};

// The log of a camera, made on first use and kept until forgotten (a later
// camera at the same address would otherwise find it).
std::shared_ptr<TalkLog> TalkLogOf(const SimCamera &camera);
void ForgetTalkLog(const SimCamera &camera);

}  // namespace camsim

#pragma once
// The local player's AAC sound: the ADTS frames the MP4 reader hands out,
// decoded with FAAD2 into 16-bit mono (the left channel of what the decoder
// gives: our recordings are mono, and the reader labels them two-channel).
#include <cstddef>
#include <cstdint>

class PlayerAacDecoder {
public:
    static constexpr size_t kMaxSamples = 1024;  // mono samples of one AAC frame

    PlayerAacDecoder();
    ~PlayerAacDecoder();
    PlayerAacDecoder(const PlayerAacDecoder &) = delete;
    PlayerAacDecoder &operator=(const PlayerAacDecoder &) = delete;

    // Whether the decoder could be made.
    bool ok() const { return handle_ != nullptr; }
    // Decodes the first ADTS frame found in a record's payload into `mono`
    // (kMaxSamples). The samples put there; 0 when nothing was decoded; -1
    // when the decoder refuses the stream's first payload, which ends the
    // sound.
    int decode(const uint8_t *payload, size_t size, int16_t *mono);

private:
    void *handle_ = nullptr;  // NeAACDecHandle
    bool started_ = false;
};

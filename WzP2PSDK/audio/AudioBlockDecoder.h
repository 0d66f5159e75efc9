#pragma once
// The cameras' sound, one 20 ms block at a time: G.711 A-law (160 bytes) or
// 16 kbit/s G.726 (40 bytes) into 160 16-bit samples at 8000 Hz, as live
// view, playback and the local player play it. One decoder per stream: the
// G.726 state carries from block to block.
#include <cstdint>
#include <functional>

struct G726State;

class AudioBlockDecoder {
public:
    static constexpr int kG711 = 0, kG726 = 1;  // the audio types cameras announce
    static constexpr int kBlockSamples = 160;
    static constexpr int kPcmBytes = kBlockSamples * 2;
    static constexpr int kG711Block = kBlockSamples;
    static constexpr int kG726Block = 40;
    static constexpr int kPrefix = 4;  // the head some cameras put in front of a block

    AudioBlockDecoder() = default;
    ~AudioBlockDecoder();
    AudioBlockDecoder(const AudioBlockDecoder &) = delete;
    AudioBlockDecoder &operator=(const AudioBlockDecoder &) = delete;

    // The bytes of one block of the type.
    static int blockBytes(int type) { return type == kG726 ? kG726Block : kG711Block; }
    // Decodes one block into pcm(): bytes past one block are cut, a shorter
    // block is padded with silence. False, pcm() unchanged, for a type
    // without a decoder or when the G.726 state cannot be made.
    bool decode(int type, const uint8_t *data, int size);
    const uint8_t *pcm() const { return pcm_; }

    // Decodes a camera's audio frame of `length` bytes block by block,
    // handing each decoded block to `block` (numbered from 1 of `count`),
    // which answers whether to go on. The own stack carries five blocks a
    // frame (`fiveBlocks`); another frame is one block, or a longer one is
    // played block by block (at most `maxBytes` of it) rather than cut. A
    // frame one head longer than a block has that head skipped.
    using BlockSink = std::function<bool(const uint8_t *pcm, int number, int count)>;
    void decodeFrame(int type, const uint8_t *frame, int length, bool fiveBlocks, int maxBytes,
                     const BlockSink &block);

private:
    G726State *g726_ = nullptr;  // made by the first G.726 block
    uint8_t pcm_[kPcmBytes] = {};
};

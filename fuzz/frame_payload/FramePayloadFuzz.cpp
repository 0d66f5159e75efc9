// Media frames as the frame reader queues them, taken off the queue and
// carried on as the session's workers carry them: video payloads into a
// live recording (the MP4 writer reads their NAL units and parameter sets),
// audio payloads decoded block by block and the sound recorded with them;
// the recording is then ended and read back.
//
// Input: a byte of flags (the 36-byte header form, the own stack's
// five-block audio frames, the recorder's chip version), the payload buffer
// of the taking worker (a byte, times 512), the audio type, the picture
// size (two u16). Then each frame: a kind byte (video, audio, playback
// start, marker; key frame; a header length that lies), a u16 length, the
// lie (a u16) when there is one, and the payload.
#include <cstdint>
#include <string>
#include <vector>

#include "WzP2PSDK/audio/AudioBlockDecoder.h"
#include "WzP2PSDK/control/WzFrameQueue.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"
#include "base/ByteStream.h"
#include "fuzz/support/QuietFfmpeg.h"
#include "fuzz/support/ScratchFolder.h"

namespace {

const fuzzsupport::QuietFfmpeg quiet;

constexpr uint32_t kFlags[] = {WZ_P2P_VIDEO_FRAME_FLAG, WZ_P2P_AUDIO_FRAME_FLAG, WZ_P2P_DEV_PLAYBACK_START_FLAG,
                               WZ_P2P_DEV_PLAYBACK_END_FLAG};
constexpr int kLiveAudioBuffer = 1024;

struct Recording {
    MP4Writer *writer = nullptr;
    AudioBlockDecoder audio;
    int audioType = 0;
    bool fiveBlocks = false;

    // One frame as the recording and audio workers take it off a queue.
    void take(const uint8_t *header, int headerSize, const uint8_t *payload, int length)
    {
        FrameHeader h;
        FrameHeader_Read(&h, header, size_t(headerSize));
        if (h.u32FrameFlag == WZ_P2P_VIDEO_FRAME_FLAG) {
            MP4_WriteFrame(writer, payload, length, h.u32KeyFrame == 1 ? kMp4KeyVideo : kMp4Video, h.u32TimeStamp);
        } else if (h.u32FrameFlag == WZ_P2P_AUDIO_FRAME_FLAG) {
            audio.decodeFrame(audioType, payload, length, fiveBlocks, kLiveAudioBuffer,
                              [&](const uint8_t *pcm, int, int) {
                                  MP4_WriteFrame(writer, pcm, AudioBlockDecoder::kPcmBytes, kMp4Pcm, h.u32TimeStamp);
                                  return true;
                              });
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 7 || size > 100000)
        return 0;
    wz::ByteReader r(data, size);
    const uint8_t flags = r.u8();
    const bool newHeader = flags & 1;
    const int headerSize = newHeader ? P2P_FRAME_HEADER_NEW_SIZE : P2P_FRAME_HEADER_SIZE;
    std::vector<uint8_t> payload((size_t(r.u8()) + 1) * 512);
    Recording rec;
    rec.fiveBlocks = flags & 2;
    rec.audioType = r.u8() % 3;
    const uint32_t width = r.rl16(), height = r.rl16();

    const fuzzsupport::ScratchFolder folder;
    const std::string path = folder.path() + "live.mp4.part";
    if (!folder.ok() || MP4_CreateWriter(&rec.writer, path.c_str(), flags & 4 ? 0 : 1) != 0)
        return 0;
    MP4_SetAudioStreamParams(rec.writer, MP4AudioStreamParams{2, 8000, 0});
    MP4_SetVideoStreamParams(rec.writer, MP4VideoStreamParams{0, 25, width, height});
    if (MP4_BeginWriting(rec.writer) == 0) {
        WzFrameQueue queue(WzFrameQueue::kAudioSize);
        uint8_t header[P2P_FRAME_HEADER_NEW_SIZE];
        // As the workers take a frame: the length is set afresh each time,
        // since a frame without payload leaves it as it was.
        const auto drain = [&] {
            for (;;) {
                int length = 0;
                const int got = newHeader ? queue.getLast_New(header, payload.data(), int(payload.size()), &length)
                                          : queue.getLast(header, payload.data(), int(payload.size()), &length);
                if (got == -1)
                    break;
                if (got == 0)
                    rec.take(header, headerSize, payload.data(), length);
            }
        };
        std::vector<uint8_t> frame;
        uint32_t timestamp = 0;
        while (r.remaining() >= 3) {
            const uint8_t kind = r.u8();
            const size_t want = r.rl16();
            const uint32_t lie = kind & 8 ? r.rl16() : 0;
            const size_t n = std::min(want, r.remaining());
            const uint8_t *bytes = r.take(n);
            frame.assign(size_t(headerSize), 0);
            if (bytes)
                frame.insert(frame.end(), bytes, bytes + n);
            const uint32_t stated = kind & 8 ? lie : uint32_t(n);
            timestamp += 40;
            FrameHeaderNew h;
            h.base = {kFlags[kind & 3], stated, timestamp, uint32_t(kind >> 2 & 1)};
            if (newHeader)
                FrameHeaderNew_Write(h, frame.data(), frame.size());
            else
                FrameHeader_Write(h.base, frame.data(), frame.size());
            const int added = newHeader ? queue.addCtrl_New(frame.data(), int(frame.size()))
                                        : queue.addCtrl(frame.data(), int(frame.size()));
            if (added != 0 || kind & 0x80) {
                drain();
                if (added != 0)
                    newHeader ? queue.addCtrl_New(frame.data(), int(frame.size()))
                              : queue.addCtrl(frame.data(), int(frame.size()));
            }
        }
        drain();
        MP4_EndWriting(rec.writer);
    }
    MP4_DestroyWriter(rec.writer);

    MP4Reader *reader = nullptr;
    if (MP4_CreateReader(&reader, path.c_str(), 0) == 0) {
        RecFrameInfo f;
        for (int i = 0; i < 2000 && MP4_ReadFrame(reader, &f) == 0; ++i) {
        }
        MP4_DestroyReader(reader);
    }
    return 0;
}

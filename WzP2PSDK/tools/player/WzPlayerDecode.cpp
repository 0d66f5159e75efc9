// The video- and audio-decode threads of the local file player and the
// controls that act on them (pause, seek, speed, mute).
#include <neaacdec.h>

#include <algorithm>
#include <cstring>

#include "WzP2PSDK/audio/OpenALPlayer.h"
#include "WzP2PSDK/audio/codec_g726.h"
#include "WzP2PSDK/audio/g711.h"
#include "WzP2PSDK/data/DecodeSdk.h"
#include "WzP2PSDK/data/PlaneLayout.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "WzP2PSDK/tools/player/PlayerRecords.h"
#include "WzP2PSDK/tools/player/WzPlayer.h"

using wzplayer::PaceKind;
using namespace wzplayer::records;

namespace {

constexpr size_t kPcmBlock = 320;        // 160 samples, 20 ms at 8000 Hz
constexpr size_t kG711Block = 160;       // A-law bytes of one block
constexpr size_t kG726Block = 40;        // 16 kbit/s bytes of one block
constexpr size_t kAacSamples = 1024;     // mono samples of one AAC frame
constexpr int64_t kBlockPaceUs = 17000;  // a little under a block: the output never runs dry
constexpr int64_t kAacPaceUs = 128000;

// One ADTS frame inside `p`: its offset and length, or false.
bool findAdtsFrame(const uint8_t *p, size_t n, size_t *at, size_t *len)
{
    for (size_t i = 0; n - i >= 7 && i < n; ++i) {
        if (p[i] != 0xFF || p[i + 1] < 0xF0) continue;
        const size_t frame = size_t(p[i + 3] & 0x03) << 11 | size_t(p[i + 4]) << 3 | size_t(p[i + 5]) >> 5;
        if (frame < 7 || frame > n - i) return false;
        *at = i;
        *len = frame;
        return true;
    }
    return false;
}

}  // namespace

// ---- controls --------------------------------------------------------------

void WzPlayer::PlayLocal_pause() { isPlaying_ = false; }
void WzPlayer::PlayLocal_Resume() { isPlaying_ = true; }

int WzPlayer::PlayLocal_Seek(float seconds, bool seeking)
{
    {
        std::lock_guard<std::mutex> g(readerLock_);
        if (!h264Reader_ && !aviReader_ && !ump4Handle) return -1;
    }
    if (seeking != isSeek.load()) emptyQueues();
    isSeek = seeking;
    isSeekend = seeking;
    std::lock_guard<std::mutex> g(myseekLock);
    SaveisSeek = true;
    SaveSeekTime = int(seconds);
    return 0;
}

void WzPlayer::PlayLocal_Speed(int code, int interval)
{
    const int current = savespeed_.load();
    if ((code >= 3 && current < 3) || (code == 0 && current > 0)) {
        isSpeed = true;
        emptyQueues();
    }
    if (interval != 0) saveInterval_ = interval;
    savespeed_ = code;
}

void WzPlayer::PausePlayAudio()
{
    isPlayAudio_ = false;
    if (!is2MP4) destroyOutput();
}

void WzPlayer::ResumePlayAudio()
{
    isPlayAudio_ = true;
    if (!is2MP4) createOutput();
}

void WzPlayer::SetDecode_Ing(int decode) { Decode_Ing = decode; }

void WzPlayer::SetDecodeVidtoType(int systemVersion, int decodeType)
{
    SystemVersion = systemVersion;
    DecodeVideoType = decodeType;
}

void WzPlayer::SetDecodeVidtoType(int decodeType) { DecodeVideoType = decodeType; }

// ---- video -----------------------------------------------------------------

void WzPlayer::videoProc(Worker &w)
{
    if (videoType_ != 5) videoType_ = 4;
    // Pictures are decoded in software here: the hardware path has no
    // device to use, so the decode type only records the page's choice.
    if (DecodeVideoType != 1) DecodeVideoType = 0;
    const int W = int(width_.load()), H = int(height_.load());
    const int64_t picSize = wz::yuvFrameBufferSize(W, H);
    DecoderContext *decoder = nullptr;
    bool noDecoder = is2MP4 ? false : picSize <= 0 || W > kDecodeMaxSide || H > kDecodeMaxSide ||
                                          InitDecoder(&decoder, int(videoType_.load())) != 0;
    picture_.clear();
    if (noDecoder) {
        WZ_LOG(Wz_LogE2, "no video decoder for this picture size", W, H, 0, 1, 1);
        SetCallBack(kLocalPlayNoDecoder, 0);
        w.setIsRunning(false);
    }

    wzplayer::VideoPacer pacer;
    std::vector<uint8_t> rec;
    bool holding = false, paced = false, shownAny = false, wasPaused = false;
    uint32_t shownTs = 0, lastTs = 0;
    int64_t shownUs = 0;
    FrameHeaderFields hdr;
    while (w.isRunning()) {
        if (!isPlaying_) {
            wasPaused = true;
            w.sleep(0.2);
            continue;
        }
        if (wasPaused) {
            // Playing on after a pause starts a new schedule, not a catch-up.
            pacer.reset();
            wasPaused = false;
        }
        if (!holding) {
            if (!queueFrameVideo->getLast(rec)) {
                if (isPlayEnd || isReadBroken_) break;
                w.sleep(0.02);
                continue;
            }
            if (rec.size() < kFrameHeaderSize) continue;
            hdr = readFrameHeader(rec.data());
            hdr.length = uint32_t(std::min<size_t>(hdr.length, rec.size() - kFrameHeaderSize));
            if (hdr.type != kRecFrameVideo) continue;
            holding = true;
            paced = false;
            u32AVFramePTS1 = hdr.length ? hdr.timestamp : 0;
        }
        const uint8_t *payload = rec.data() + kFrameHeaderSize;
        if (is2MP4) {
            writeVideoRecord(payload, hdr.length, hdr.key, hdr.timestamp);
            holding = false;
            lastTs = hdr.timestamp;
            SetCallBack(kLocal2Mp4Frame, hdr.timestamp);
            continue;
        }
        if (shownAny && !paced) {
            paced = true;
            const int64_t wait = pacer.waitUs(savespeed_, saveInterval_, isSeek, shownTs, hdr.timestamp, shownUs,
                                              clock_->nowUs());
            if (wait > 0) {
                clock_->pace(w, wait, PaceKind::Video);
                continue;  // a stop or pause may have come meanwhile
            }
        }
        shownUs = clock_->nowUs();
        holding = false;
        // The file's size is a first guess: each picture is kept at its own.
        wz::YuvFramePlanes planes;
        bool resized = false;
        const wz::YuvFrameRef pic = DecodePicture(decoder, payload, int(hdr.length), &planes) == 0
                                        ? picture_.keep(planes.y, planes.u, planes.v, &resized)
                                        : nullptr;
        if (pic) {
            if (resized) {
                width_ = uint32_t(pic->width);
                height_ = uint32_t(pic->height);
                SetCallBack(kLocalPlayPictureSize, hdr.timestamp);
            }
            if (m_showImg) {
                showInImageView(w);
            } else if (Decode_Ing != 0 && w.isRunning()) {
                std::shared_ptr<WzPlayerFrameSink> sink;
                std::shared_ptr<WzPlayChange> bridge;
                {
                    std::lock_guard<std::mutex> g(delegateLock_);
                    sink = frameSink_;
                    bridge = mplaychange_;
                }
                if (sink)
                    sink->setYuvFrame(pic->data(), pic->width, pic->height);
                else if (bridge)
                    bridge->setYuvFrame(pic->data(), pic->width, pic->height);
            }
        }
        if (!isFristIFrame) {
            isFristIFrame = true;
            SetCallBack(kLocalPlayFirstFrame, 0);
        }
        SetCallBack(kLocalPlayFrame, hdr.timestamp);
        shownTs = lastTs = hdr.timestamp;
        shownAny = true;
    }

    int final;
    if (is2MP4) {
        closeMp4Writer();
        final = isPlayEnd ? kLocal2Mp4Ended : isPlayStop ? kLocal2Mp4Stopped : kLocal2Mp4Failed;
    } else {
        final = noDecoder ? kLocalPlayFailed : isPlayEnd ? kLocalPlayEnded : isPlayStop ? kLocalPlayStopped
                                                                                         : kLocalPlayFailed;
    }
    picture_.clear();
    UninitDecoder(decoder);
    {
        std::lock_guard<std::mutex> g(pathLock_);
        filePath.clear();
        outfilePath.clear();
    }
    // The read and audio threads would otherwise wait on queues nobody takes.
    {
        std::lock_guard<std::mutex> g(threadsLock_);
        if (threadReadFrame) threadReadFrame->stop();
        if (threadDecodeAudio) threadDecodeAudio->stop();
    }
    finishWorker(&WzPlayer::threadDecodeVideo, w);
    SetCallBack(final, lastTs);
}

// ---- audio -----------------------------------------------------------------

void WzPlayer::playPcm(const uint8_t *pcm, size_t length)
{
    std::lock_guard<std::mutex> g(mplayerLock);
    if (mplayer) mplayer->openAudioFromQueue(pcm, length);
}

void WzPlayer::audioProc(Worker &w)
{
    const bool mp4 = video_type_ == 0;
    const int codec = audioType_.load();
    G726State *g726 = nullptr;
    if (!mp4 && codec == 1) g726_state_create(G726_16, AUDIO_ENCODING_LINEAR, &g726);
    NeAACDecHandle aac = nullptr;
    bool ok = true;
    if (mp4) {
        aac = NeAACDecOpen();
        if (aac) {
            NeAACDecConfigurationPtr cfg = NeAACDecGetCurrentConfiguration(aac);
            cfg->dontUpSampleImplicitSBR = 1;
            NeAACDecSetConfiguration(aac, cfg);
        } else {
            ok = false;
        }
    }
    std::vector<uint8_t> rec;
    uint8_t pcm[kPcmBlock];
    int16_t mono[kAacSamples];
    bool aacReady = false;
    while (ok && w.isRunning()) {
        if (!isPlaying_) {
            w.sleep(0.2);
            continue;
        }
        if (!queueFrameAudio->getLast(rec)) {
            // Queued sound plays out before the thread ends at the end of the file.
            if (isPlayEnd || isReadBroken_) break;
            w.sleep(0.02);
            continue;
        }
        if (rec.size() < kFrameHeaderSize) continue;
        const FrameHeaderFields hdr = readFrameHeader(rec.data());
        if (hdr.type != kRecFrameAudio) continue;
        const uint8_t *in = rec.data() + kFrameHeaderSize;
        size_t n = std::min<size_t>(hdr.length, rec.size() - kFrameHeaderSize);
        if (!mp4) {
            // Longer payloads than one block are decoded block by block, so
            // the PCM buffer is never overrun and nothing is cut.
            const size_t block = codec == 1 ? kG726Block : kG711Block;
            if (n == block + kAudioPrefix) in += kAudioPrefix, n -= kAudioPrefix;
            for (size_t at = 0; at < n || (n == 0 && at == 0); at += block) {
                const size_t part = std::min(block, n - at);
                std::memset(pcm, 0, sizeof pcm);
                if (codec == 1 && g726) {
                    int outLen = 0;
                    g726_decode(g726, in + at, int(part), pcm, int(sizeof pcm), &outLen);
                } else if (codec == 0) {
                    int16_t samples[kG711Block];
                    G711ToPCM(samples, in + at, int(part), 0);
                    std::memcpy(pcm, samples, part * 2);
                }
                if (!w.isRunning()) break;
                if (is2MP4) {
                    writePcm(pcm, kPcmBlock, hdr.timestamp);
                    w.sleep(0.001);
                } else if (isPlayAudio_) {
                    playPcm(pcm, kPcmBlock);
                    clock_->pace(w, kBlockPaceUs, PaceKind::Audio);
                }
                if (n == 0) break;
            }
            continue;
        }
        if (!aacReady) {
            unsigned long rate = 0;
            unsigned char channels = 0;
            if (NeAACDecInit(aac, const_cast<uint8_t *>(in), static_cast<unsigned long>(n), &rate, &channels) < 0) {
                WZ_LOG(Wz_LogE, "AAC decoder refused the first frame", 1, 1);
                break;
            }
            aacReady = true;
        }
        size_t at = 0, frame = 0;
        if (!findAdtsFrame(in, n, &at, &frame)) continue;
        NeAACDecFrameInfo info{};
        auto *out = static_cast<const int16_t *>(
            NeAACDecDecode(aac, &info, const_cast<uint8_t *>(in + at), static_cast<unsigned long>(frame)));
        if (info.error != 0 || !out || info.samples == 0) continue;
        // Our recordings are mono; the reader labels them two-channel, so
        // the left channel is the sound.
        const size_t channels = info.channels > 0 ? info.channels : 1;
        const size_t count = std::min<size_t>(info.samples / channels, kAacSamples);
        for (size_t i = 0; i < count; ++i) mono[i] = out[i * channels];
        if (!w.isRunning() || is2MP4) continue;
        if (isPlayAudio_) {
            playPcm(reinterpret_cast<const uint8_t *>(mono), count * 2);
            clock_->pace(w, kAacPaceUs, PaceKind::Audio);
        }
    }
    if (aac) NeAACDecClose(aac);
    g726_state_destroy(&g726);
    audioTaking_ = false;
    if (!is2MP4) destroyOutput();
    finishWorker(&WzPlayer::threadDecodeAudio, w);
}

// The video- and audio-decode threads of the local file player and the
// controls that act on them (pause, seek, speed, mute).
#include <algorithm>
#include <cstring>

#include "WzP2PSDK/audio/AudioBlockDecoder.h"
#include "WzP2PSDK/audio/OpenALPlayer.h"
#include "WzP2PSDK/data/DecodeSdk.h"
#include "WzP2PSDK/data/PlaneLayout.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "WzP2PSDK/tools/player/PlayerAacDecoder.h"
#include "WzP2PSDK/tools/player/PlayerRecords.h"
#include "WzP2PSDK/tools/player/WzPlayer.h"

using wzplayer::PaceKind;
using namespace wzplayer::records;

namespace {

// Each G.711 or G.726 block decodes to this many PCM bytes, and every play or write call below
// passes exactly this count, whatever the size of the part it came from.
constexpr size_t kPcmBlock = 320;        // 160 samples, 20 ms at 8000 Hz
// Each block is paced 17 ms against 20 ms of sound, so the queued output gains about 3 ms per
// block.
constexpr int64_t kBlockPaceUs = 17000;  // a little under a block: the output never runs dry
// Slept after each decoded AAC frame is played, whatever sample count the frame gave.
constexpr int64_t kAacPaceUs = 128000;

}  // namespace

// ---- controls --------------------------------------------------------------

void WzPlayer::PlayLocal_pause() { isPlaying_ = false; }
void WzPlayer::PlayLocal_Resume() { isPlaying_ = true; }

// Only records the request: SaveisSeek and SaveSeekTime under myseekLock hold it for the reader to
// act on. Returns -1 when no reader of any kind is open, 0 otherwise.
int WzPlayer::PlayLocal_Seek(float seconds, bool seeking)
{
    {
        std::lock_guard<std::mutex> g(readerLock_);
        if (!h264Reader_ && !aviReader_ && !ump4Handle) return -1;
    }
    // The queues are emptied only when the seeking state flips, so records read before the jump
    // are not played after it; repeated calls with the same flag keep what is queued.
    if (seeking != isSeek.load()) emptyQueues();
    isSeek = seeking;
    isSeekend = seeking;
    std::lock_guard<std::mutex> g(myseekLock);
    SaveisSeek = true;
    // Truncates toward zero: 12.9 s asks for second 12.
    SaveSeekTime = int(seconds);
    return 0;
}

// Entering a code of 3 or more from one below 3, or returning to 0 from any higher one, sets
// isSpeed and drops what is queued: 1 to 3 empties the queues, 4 to 5 does not. An interval of 0
// keeps the previous one, which is 50 at start.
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

// In conversion the audio thread writes PCM instead of playing it, so the output is left alone
// there; the cleared flag alone stops playPcm calls.
void WzPlayer::PausePlayAudio()
{
    isPlayAudio_ = false;
    if (!is2MP4) destroyOutput();
}

// The output is created again only in playback; audioProc plays from its next block.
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
    // Any video type other than 5 becomes 4 before InitDecoder receives it.
    if (videoType_ != 5) videoType_ = 4;
    // Pictures are decoded in software here: the hardware path has no
    // device to use, so the decode type only records the page's choice.
    if (DecodeVideoType != 1) DecodeVideoType = 0;
    const int W = int(width_.load()), H = int(height_.load());
    const int64_t picSize = wz::yuvFrameBufferSize(W, H);
    DecoderContext *decoder = nullptr;
    // Conversion makes no decoder, since records are written as they come; in playback InitDecoder
    // is tried only after the size checks pass, through the short-circuit of ||.
    bool noDecoder = is2MP4 ? false : picSize <= 0 || W > kDecodeMaxSide || H > kDecodeMaxSide ||
                                          InitDecoder(&decoder, int(videoType_.load())) != 0;
    // Cleared at the start so a snapshot never returns the previous run's picture.
    picture_.clear();
    // With no decoder the worker is marked stopped, so the loop is skipped and the run ends as
    // kLocalPlayFailed right after the kLocalPlayNoDecoder report.
    if (noDecoder) {
        WZ_CLIENT_LOG("no video decoder for this picture size", {W, H}, 0, 1, 1);
        SetCallBack(kLocalPlayNoDecoder, 0);
        w.setIsRunning(false);
    }

    wzplayer::VideoPacer pacer;
    std::vector<uint8_t> rec;
    // holding keeps a taken record across passes while its pacing wait runs, and paced marks that
    // the wait was already spent, so the pass after the wait shows it at once instead of waiting
    // again.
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
            // An empty queue ends the thread only once the reader has finished or given up;
            // otherwise it polls every 20 ms.
            if (!queueFrameVideo->getLast(rec)) {
                if (isPlayEnd || isReadBroken_) break;
                w.sleep(0.02);
                continue;
            }
            if (rec.size() < kFrameHeaderSize) continue;
            hdr = readFrameHeader(rec.data());
            // The header's length counts only up to the bytes present: a header claiming 5000
            // bytes in a record holding 4000 after the header yields 4000.
            hdr.length = uint32_t(std::min<size_t>(hdr.length, rec.size() - kFrameHeaderSize));
            if (hdr.type != kRecFrameVideo) continue;
            holding = true;
            paced = false;
            // An empty payload sets the shown timestamp to 0.
            u32AVFramePTS1 = hdr.length ? hdr.timestamp : 0;
        }
        const uint8_t *payload = rec.data() + kFrameHeaderSize;
        // Conversion copies each record to the MP4 unchanged, with no decode or pacing, and still
        // reports it as a frame.
        if (is2MP4) {
            writeVideoRecord(payload, hdr.length, hdr.key, hdr.timestamp);
            holding = false;
            lastTs = hdr.timestamp;
            SetCallBack(kLocal2Mp4Frame, hdr.timestamp);
            continue;
        }
        // The first picture of a run is shown without waiting; each later one waits once, by what
        // the pacer works out from the speed, the interval, the seek state and the gap between its
        // stamp and the last shown one.
        if (shownAny && !paced) {
            paced = true;
            const int64_t wait = pacer.waitUs(savespeed_, saveInterval_, isSeek, shownTs, hdr.timestamp, shownUs,
                                              clock_->nowUs());
            if (wait > 0) {
                clock_->pace(w, wait, PaceKind::Video);
                continue;  // a stop or pause may have come meanwhile
            }
        }
        // Taken before the decode, so decoding time counts toward the gap to the next picture.
        shownUs = clock_->nowUs();
        holding = false;
        // The file's size is a first guess: each picture is kept at its own.
        wz::YuvFramePlanes planes;
        bool resized = false;
        // A failed decode leaves pic null: nothing is handed on, but the frame is still reported
        // and its stamp still becomes the last shown.
        const wz::YuvFrameRef pic = DecodePicture(decoder, payload, int(hdr.length), &planes) == 0
                                        ? picture_.keep(planes.y, planes.u, planes.v, &resized)
                                        : nullptr;
        if (pic) {
            // A changed size updates width and height before the picture-size report, so the
            // delegate reads the new values in it and in every frame report after.
            if (resized) {
                width_ = uint32_t(pic->width);
                height_ = uint32_t(pic->height);
                SetCallBack(kLocalPlayPictureSize, hdr.timestamp);
            }
            // The image-view path, when present, takes every picture; otherwise a frame sink wins
            // over the bridge, and a Decode_Ing of 0 hands nothing on.
            if (m_showImg) {
                showInImageView(w);
            } else if (Decode_Ing != 0 && w.isRunning()) {
                std::shared_ptr<WzPlayerFrameSink> sink;
                std::shared_ptr<WzPlayChange> bridge;
                {
                    // Both are copied under the lock and called outside it, so a receiver's work
                    // never runs while delegateLock_ is held.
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
        // Sent once, ahead of the first frame report.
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
        // Conversion ends as ended, stopped or failed, in that priority.
        final = isPlayEnd ? kLocal2Mp4Ended : isPlayStop ? kLocal2Mp4Stopped : kLocal2Mp4Failed;
    } else {
        // In playback a missing decoder outweighs the end and stop flags; a run that neither ended
        // nor was stopped, such as one whose reader broke, reports failure.
        final = noDecoder ? kLocalPlayFailed : isPlayEnd ? kLocalPlayEnded : isPlayStop ? kLocalPlayStopped
                                                                                         : kLocalPlayFailed;
    }
    picture_.clear();
    UninitDecoder(decoder);
    {
        // Cleared so currentPath gives empty strings once the video thread is gone.
        std::lock_guard<std::mutex> g(pathLock_);
        filePath.clear();
        outfilePath.clear();
    }
    // The read and audio threads would otherwise wait on queues nobody takes.
    {
        // Done under threadsLock_, which guards the worker fields.
        std::lock_guard<std::mutex> g(threadsLock_);
        if (threadReadFrame) threadReadFrame->stop();
        if (threadDecodeAudio) threadDecodeAudio->stop();
    }
    finishWorker(&WzPlayer::threadDecodeVideo, w);
    // The final report comes after finishWorker and carries the last frame's stamp, or 0 when no
    // frame was taken.
    SetCallBack(final, lastTs);
}

// ---- audio -----------------------------------------------------------------

void WzPlayer::playPcm(const uint8_t *pcm, size_t length)
{
    // Taken under mplayerLock because the controlling thread may create or destroy the output
    // meanwhile; with no output the PCM is dropped.
    std::lock_guard<std::mutex> g(mplayerLock);
    if (mplayer) mplayer->openAudioFromQueue(pcm, length);
}

void WzPlayer::audioProc(Worker &w)
{
    // A video_type_ of 0 selects the AAC decoder; any other value decodes blocks of the audioType_
    // codec.
    const bool mp4 = video_type_ == 0;
    const int codec = audioType_.load();
    AudioBlockDecoder blocks;
    PlayerAacDecoder aac;
    const uint8_t silence[AudioBlockDecoder::kPcmBytes] = {};
    std::vector<uint8_t> rec;
    int16_t mono[PlayerAacDecoder::kMaxSamples];
    // The AAC path runs only while the AAC decoder reports itself usable.
    while ((!mp4 || aac.ok()) && w.isRunning()) {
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
        // Clamped to the bytes present, as for video.
        size_t n = std::min<size_t>(hdr.length, rec.size() - kFrameHeaderSize);
        if (!mp4) {
            // Longer payloads than one block are decoded block by block, so
            // nothing is cut; a block without a decoder plays as silence.
            const size_t block = size_t(AudioBlockDecoder::blockBytes(codec));
            // The prefix is stripped only when the payload is exactly one block plus the prefix;
            // other lengths are decoded from their first byte.
            if (n == block + kAudioPrefix) in += kAudioPrefix, n -= kAudioPrefix;
            // A payload of two blocks and ten bytes gives three parts, the last of ten bytes; an
            // empty payload still makes one pass, so one block of PCM comes out for it.
            for (size_t at = 0; at < n || (n == 0 && at == 0); at += block) {
                const size_t part = std::min(block, n - at);
                const uint8_t *pcm = blocks.decode(codec, in + at, int(part)) ? blocks.pcm() : silence;
                if (!w.isRunning()) break;
                // Every block of one record is written with the record's stamp, and the 1 ms sleep
                // takes the place of real-time pacing.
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
        const int count = aac.decode(in, n, mono);
        // A negative count ends the thread; a count of 0 just moves to the next record.
        if (count < 0) {
            WZ_CLIENT_LOG("AAC decoder refused the first frame", {}, 0, 1, 1);
            break;
        }
        // In conversion AAC sound is decoded but neither played nor written.
        if (count == 0 || !w.isRunning() || is2MP4) continue;
        if (isPlayAudio_) {
            // count is in 16-bit mono samples, so the byte length is twice it.
            playPcm(reinterpret_cast<const uint8_t *>(mono), size_t(count) * 2);
            clock_->pace(w, kAacPaceUs, PaceKind::Audio);
        }
    }
    audioTaking_ = false;
    // The output is released here except in conversion, where none was used.
    if (!is2MP4) destroyOutput();
    finishWorker(&WzPlayer::threadDecodeAudio, w);
}

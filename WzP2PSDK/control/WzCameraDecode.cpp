// Video decoding and snapshots: the decode thread that turns queued frames
// into the session's current picture, and the snapshots that read it.
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "WzP2PSDK/control/WzCameraLive.h"

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraPlayback.h"
#include "WzP2PSDK/control/WzStreamState.h"
#include "WzP2PSDK/data/DecodeJPG.h"
#include "WzP2PSDK/data/DecodeSdk.h"
#include "WzP2PSDK/data/PlaneLayout.h"
#include "WzP2PSDK/data/Rgb565ToUIImage.h"
#include "WzP2PSDK/data/VTDecode.h"
#include "WzP2PSDK/imageview/WzImageViewPath.h"
#include "WzP2PSDK/metalview/WzPlayChange.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "base/ByteStream.h"
#include "platform/foundation/Dispatch.h"

namespace {

constexpr int kLogType = 1;
constexpr int kInfo = 0;
constexpr int kError = 1;
constexpr int kCatchUpRecords = 21;      // queued records that make the thread skip to a key frame
constexpr int kHevcBacklogRecords = 31;  // H.265: skip non-key frames at once
constexpr int kKeyFrameCipherBytes = 96;
constexpr double kIdleWaitSeconds = 0.5;  // longest wait for a frame before the state is looked at again
constexpr auto kFirstPictureDelay = std::chrono::milliseconds(20);

int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int64_t WzCameraLive::pictureBufferSize(int w, int h)
{
    if (w <= 0 || h <= 0 || w > kDecodeMaxSide || h > kDecodeMaxSide)
        return -1;
    return wz::yuvFrameBufferSize(w, h);
}

bool WzCameraLive::decodedPictureSize(uint32_t &width, uint32_t &height) const
{
    const wz::YuvFrameRef pic = picture_.current();
    if (!pic)
        return false;
    width = uint32_t(pic->width);
    height = uint32_t(pic->height);
    return true;
}

void WzCameraLive::doDecodeVideo(WzThread &t)
{
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("=============threadDecodeVideo start==================== "), kLogType,
                    kInfo);
    std::lock_guard<WzThread> hold(t);
    const bool newHeader = stream_.Playbackonline == 1;
    const int headerSize = newHeader ? P2P_FRAME_HEADER_NEW_SIZE : P2P_FRAME_HEADER_SIZE;
    // Time-stamp pacing is for SD-card playback, which arrives faster than
    // real time. Live frames are shown as they come: after a drop to the next
    // key frame, waiting out the time-stamp gap would keep the lag for good.
    const bool paced = stream_.receiveChannel != P2P_CHANNEL_LIVE;
    WzPlaybackSeek &seek = seek_;
    const auto queue = stream_.videoQueue();
    const WzStreamFormat format = stream_.streamFormat();
    // The announced size is a first guess: pictures are kept at the size
    // they decode to. An absurd one still marks a broken stream. The frame
    // buffer takes any frame the reader queued.
    int w = format.width, h = format.height;
    int codec = format.videoType;
    uint8_t header[P2P_FRAME_HEADER_NEW_SIZE] = {};
    FrameBuffer frame;
    DecoderContext *decoder = nullptr;
    std::shared_ptr<VTDecode> hardware;

    if (!queue || pictureBufferSize(w, h) <= 0 || !frame.allocate(size_t(Max_getbufsize(w)))) {
        WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("no buffers for a picture of"), w, h, 1, kLogType, kError);
        t.setIsRunning(false);
    } else {
        const VideoDecoderChoice choice = chooseVideoDecoder(codec, stream_.DecodeVideoType, stream_.SystemVersion);
        codec = choice.videoType;
        stream_.changeStreamFormat([&](WzStreamFormat &f) { f.videoType = codec; });
        stream_.DecodeVideoType = choice.decoderType;
        if (choice.kind == VideoDecoderKind::Hardware) {
            hardware = VTDecode::initWith();
        } else if (InitDecoder(&decoder, choice.videoType) != 0) {
            WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("decoder cannot be opened"), choice.videoType, 1, kLogType,
                            kError);
            camera_.callbackPlayState(choice.videoType == kVideoTypeH265 ? WZ_PLAY_STATE_DECODER_ERROR
                                                                         : WZ_PLAY_STATE_H264_DECODER_ERROR,
                                      w, h);
            t.setIsRunning(false);
        }
    }

    bool firstReported = false, dropMode = false, startFlag = false;
    int length = 0;  // of the frame being handled
    int shownShow = 1, shownDecode = 1;
    // A first picture is told only while its run is the current one: the
    // delayed report of a run stopped meanwhile would mark a stopped (or
    // since restarted) stream as playing.
    const uint64_t run = streamRun_.load();
    const auto reportFirstPicture = [this, &firstReported, run] {
        const WzStreamFormat now = stream_.streamFormat();
        const int fw = now.width, fh = now.height;
        wz::dispatchMainAfter(kFirstPictureDelay, [weak = camera_.weak_from_this(), fw, fh, run] {
            if (auto self = weak.lock(); self && self->streamRun() == run)
                self->callbackPlayState(WZ_PLAY_STATE_PLAYING, fw, fh);
        });
        firstReported = true;
    };
    // A software decode: the picture, kept as the current one, or null.
    const auto decodeSoftware = [&] {
        wz::YuvFramePlanes planes;
        return DecodePicture(decoder, frame.data(), length, &planes) == 0 ? keepPicture(planes.y, planes.u, planes.v)
                                                                          : nullptr;
    };

    while (t.isRunning()) {
        if (queue->isEmpty()) {
            if (!t.isRunning() || !stream_.isStart || camera_.sessionHandleValue() < 0)
                break;
            // Woken by the next frame or a stop; the time-out only looks at
            // the session again.
            queue->waitForRecord(t, kIdleWaitSeconds);
            continue;
        }
        if (stream_.isOnLinePause) {
            t.sleep(0.1);
            continue;
        }
        stream_.avStartPl = 1;
        length = 0;
        const int got = newHeader ? queue->getLast_New(header, frame.data(), int(frame.size()), &length)
                                  : queue->getLast(header, frame.data(), int(frame.size()), &length);
        if (got == -2) {
            // Larger than this run's frame buffer: taken off the queue unread.
            WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("frame larger than the buffer dropped"), length,
                            int(frame.size()), 1, kLogType, kError);
            continue;
        }
        if (got != 0)
            continue;
        FrameHeader fh;
        FrameHeader_Read(&fh, header, size_t(headerSize));
        const uint32_t type = fh.u32FrameFlag;
        const bool key = fh.u32KeyFrame == 1;
        const bool endMarker = type == WZ_P2P_DEV_PLAYBACK_END_FLAG || type == WZ_P2P_DEV_UPLOAD_END_FLAG2;
        const int waiting = queue->getNum();

        if ((dropMode || waiting >= kCatchUpRecords) && !key && !endMarker && type != WZ_P2P_DEV_PLAYBACK_START_FLAG) {
            dropMode = true;
            t.sleep(0.005);
            continue;
        }
        const int show = stream_.isShowVideo ? 1 : 0;
        const int decoding = stream_.Decode_Ing;
        if (show == 0 || decoding == 0) {
            dropMode = false;
            shownShow = show;
            shownDecode = decoding;
            t.sleep(0.05);
            continue;
        }
        dropMode = false;
        if (show != shownShow || decoding != shownDecode) {
            // Pictures come back at a key frame, never from a broken reference.
            if (!key) {
                t.sleep(0.05);
                continue;
            }
            shownShow = show;
            shownDecode = decoding;
        }
        if (newHeader && wz::rl32(header + 16) == 1)
            startFlag = true;
        if (codec == kVideoTypeH265 && waiting >= kHevcBacklogRecords && !key && !endMarker)
            continue;

        switch (type) {
        case WZ_P2P_DEV_PLAYBACK_END_FLAG:
            stream_.isPlayAudio = false;
            camera_.callbackPlayState(WZ_PLAY_STATE_PLAYBACK_END, w, h);
            continue;
        case WZ_P2P_DEV_UPLOAD_END_FLAG2:
            camera_.callbackPlayState(WZ_PLAY_STATE_MARKER_END, w, h);
            continue;
        case WZ_P2P_DEV_PLAYBACK_START_FLAG: {
            seek.forntframepts = 0;
            seek.forntframeplpts = 0;
            // The size is set before the reply that announces it is told, so
            // that a delegate reading it then sees the new one.
            wz::ByteReader r(frame.data(), size_t(std::max(length, 0)));
            const int nw = int(r.rl32()), nh = int(r.rl32());
            if (nw != w || nh != h) {
                if (pictureBufferSize(nw, nh) > 0) {
                    stream_.changeStreamFormat([&](WzStreamFormat &f) {
                        f.width = nw;
                        f.height = nh;
                    });
                    w = nw;
                    h = nh;
                } else {
                    WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("playback picture size refused"), nw, nh, 1, kLogType,
                                    kError);
                }
            }
            camera_.callbackIOCtrl(int(WZ_P2P_DEV_PLAYBACK_START_FLAG), frame.data(), length, 0);
            continue;
        }
        case WZ_P2P_VIDEO_FRAME_FLAG:
            if (newHeader && !startFlag)
                continue;
            break;
        default:
            continue;
        }

        // A key frame's first bytes travel enciphered under the encrypted login.
        if (camera_.loginKind() == 1 && key && length > 0)
            session_.decipherKeyFrame(frame.data(), std::min(length, kKeyFrameCipherBytes));
        // Pacing by the time stamps: frames that come faster than they were
        // taken (playback) wait for their time.
        const uint32_t prevPts = seek.forntframepts;
        const int64_t prevClock = seek.forntframeplpts;
        if (paced && prevPts != 0 && prevClock != 0) {
            const int64_t due = int64_t(fh.u32TimeStamp) - int64_t(prevPts);
            const int64_t passed = nowMs() - prevClock;
            if (passed < due) {
                const int64_t wait = due - passed;
                if (wait >= 1 && wait <= 999) {
                    t.sleep(double(wait) / 1000.0);
                    if (seek.blsetpos)
                        continue;
                } else if (wait >= 1001) {
                    t.sleep(0.05);
                }
            }
        }
        seek.forntframepts = fh.u32TimeStamp;
        seek.forntframeplpts = nowMs();
        if (seek.blsetpos)
            seek.blsetpos = false;
        if (seek.savesetpos != 0) {
            t.sleep(0.2);
            continue;
        }

        if (stream_.DecodeVideoType != 1) {
            const wz::YuvFrameRef pic = decodeSoftware();
            if (m_showImg) {
                // The image view shows nothing before the stream's first key
                // frame, which is reported at once, before its picture.
                if (!firstReported) {
                    if (!key)
                        continue;
                    camera_.callbackPlayState(WZ_PLAY_STATE_PLAYING, w, h);
                    firstReported = true;
                }
                if (pic) {
                    // Live reports a frame's time before its picture, playback after it.
                    const auto utc = [this, ts = int(fh.u32TimeStamp)] { camera_.callbackUTCTime(ts); };
                    showInImageView(t, newHeader ? std::function<void()>{} : utc,
                                    newHeader ? utc : std::function<void()>{});
                    if (stream_.s_bCallBackFlag)
                        camera_.callbackYUVData(pic->data(), pic->size());
                }
                continue;
            }
            const auto bridge = camera_.playChange();
            if (newHeader) {
                if (!firstReported && key)
                    reportFirstPicture();
                if (pic && firstReported) {
                    if (bridge && stream_.Decode_Ing && t.isRunning()) {
                        bridge->setYuvFrame(pic);
                        camera_.callbackUTCTime(int(fh.u32TimeStamp));
                    }
                    if (stream_.s_bCallBackFlag)
                        camera_.callbackYUVData(pic->data(), pic->size());
                }
            } else {
                if (pic) {
                    if (bridge && stream_.Decode_Ing && t.isRunning()) {
                        camera_.callbackUTCTime(int(fh.u32TimeStamp));
                        bridge->setYuvFrame(pic);
                    }
                    if (stream_.s_bCallBackFlag)
                        camera_.callbackYUVData(pic->data(), pic->size());
                }
                if (!firstReported && key)
                    reportFirstPicture();
            }
            continue;
        }

        const bool hardwareAllowed = chooseVideoDecoder(codec, stream_.DecodeVideoType, stream_.SystemVersion).kind ==
                                     VideoDecoderKind::Hardware;
        int r;
        if (!hardwareAllowed || !hardware) {
            const wz::YuvFrameRef pic = decodeSoftware();
            r = pic ? 0 : -1;
            if (pic) {
                const auto bridge = camera_.playChange();
                if (m_showImg)
                    showInImageView(t);
                else if (bridge && stream_.Decode_Ing && t.isRunning())
                    bridge->setYuvFrame(pic);
            }
        } else {
            r = doDecodeHEVC(*hardware, frame.data(), length, key ? 1 : 2, codec);
        }
        if (!firstReported && r == 0) {
            if (!key)
                continue;
            if (m_showImg) {
                // After the display step, straight from this thread.
                camera_.callbackPlayState(WZ_PLAY_STATE_PLAYING, w, h);
                firstReported = true;
            } else {
                reportFirstPicture();
            }
        }
        camera_.callbackUTCTime(int(fh.u32TimeStamp));
        if (stream_.s_bCallBackFlag)
            if (const wz::YuvFrameRef pic = picture_.current())
                camera_.callbackYUVData(pic->data(), pic->size());
    }

    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("=============threadDecodeVideo end====================  "), kLogType,
                    kInfo);
    UninitDecoder(decoder);
    if (hardware)
        hardware->clearVTDeocder();
    picture_.clear();
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("=============threadDecodeVideo end===================="), kLogType,
                    kInfo);
}

int WzCameraLive::doDecodeHEVC(VTDecode &decoder, uint8_t *data, int len, int key, int type)
{
    if (!data || len <= 0)
        return -1;
    VTPixelBufferRef picture;
    if (key != 1) {
        picture = decoder.decodeData(data, len, type);
    } else {
        // The parameter sets come first, each behind a 4-byte start code;
        // a search never reads past the frame. `end` stands for "none".
        const auto find = [data, len](int start, int end) {
            const int limit = std::min(end, len);
            const int i = start < limit ? VTDecode::FindHead(data, start, limit) : limit;
            return i >= limit ? end : i;
        };
        const int e = find(5, 64);
        if (e >= 64)
            return -1;
        decoder.decodeData(data, e - 3, type);
        const int f = find(e + 5, 128);
        if (f >= 128)
            return -1;
        decoder.decodeData(data + e - 3, f - e, type);
        int g = find(f + 5, 128);
        int lastAt;
        if (g >= 128) {
            lastAt = f - 3;  // three units, as H.264 sends them
        } else {
            decoder.decodeData(data + f - 3, g - f, type);
            int h = find(g + 5, 192);
            if (h < 192) {
                const int g2 = find(h + 5, 192);
                if (g2 >= 192) {
                    g = h;
                    h = g2;
                } else {
                    g = g2;
                    h = find(g2 + 5, 192);
                }
            }
            if (h != 192)
                return -1;
            lastAt = g - 3;  // units between the third and the last (such as SEI) are skipped
        }
        picture = decoder.decodeData(data + lastAt, len - lastAt, type);
    }
    if (!picture)
        return -1;
    const auto bridge = camera_.playChange();
    // The frame counts as not decoded when nothing can show it.
    if (m_showImg ? !m_showImg->hasImgview() : !bridge)
        return -1;
    if (!stream_.Decode_Ing)
        return -1;
    const auto plane = [&picture](int i) {
        return wz::PlaneView{picture->plane(i), picture->bytesPerRow(i), picture->planeWidth(i),
                             picture->planeHeight(i)};
    };
    const wz::YuvFrameRef pic = keepPicture(plane(0), plane(1), plane(2));
    if (!pic)
        return -1;
    if (m_showImg) {
        if (const auto t = threadDecodeVideo.thread())
            showInImageView(*t);
    } else if (stream_.Decode_Ing) {
        bridge->setYuvFrame(pic);
    }
    return 0;
}

wz::YuvFrameRef WzCameraLive::keepPicture(const wz::PlaneView &y, const wz::PlaneView &u, const wz::PlaneView &v)
{
    bool resized = false;
    wz::YuvFrameRef pic = picture_.keep(y, u, v, &resized);
    if (!pic) {
        WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("no frame for a picture of"), y.width, y.height, 1, kLogType,
                        kError);
        return nullptr;
    }
    if (resized) {
        WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("picture size"), pic->width, pic->height, 1, kLogType, kInfo);
        stream_.changeStreamFormat([&](WzStreamFormat &f) {
            f.width = pic->width;
            f.height = pic->height;
        });
        camera_.callbackPlayState(WZ_PLAY_STATE_PICTURE_SIZE, pic->width, pic->height);
    }
    return pic;
}

QImage WzCameraLive::getSnapshot_EXT(int mode, int ow, int oh)
{
    const RgbImage image = snapshotRgb(mode, ow, oh);
    if (image.isNull())
        return {};
    return QImage(image.rgb.data(), image.width, image.height, image.width * 3, QImage::Format_RGB888).copy();
}

RgbImage WzCameraLive::snapshotRgb(int mode, int ow, int oh, PictureFor use)
{
    // Held while it is read: the decode thread fills other frames meanwhile.
    const wz::YuvFrameRef pic = picture_.current();
    if (!pic)
        return {};
    const int w = pic->width, h = pic->height;
    int outW = w, outH = h;
    if (ow > 0 && oh > 0 && ((mode == 1 && (ow < w || oh < h)) || mode == 2)) {
        outW = ow;
        outH = oh;
        if (mode == 2 && use == PictureFor::snapshot)
            WZ_CLIENT_NSLOG(Wz_NSLogE5, QStringLiteral("snapshot scaled"), camera_.sessionHandleValue(), w, h, ow, oh,
                            0, kLogType, kInfo);
    }
    uint8_t *rgb = sws_scaleYUVToRGB24(pic->data(), w, h, outW, outH);
    if (!rgb)
        return {};
    RgbImage image = Rgb565ToUIImage::RGB24ToImage(rgb, outW, outH);
    std::free(rgb);
    return image;
}

int WzCameraLive::ShowPic(const QString &path)
{
    if (path.isEmpty())
        return -1;
    JPGDecoderContext *decoder = nullptr;
    if (InitJPGDecoder(&decoder) != 0)
        return -1;
    int w = 0, h = 0, size = 0;
    uint8_t *picture = JPGDecode(decoder, path.toLocal8Bit().constData(), &w, &h, &size);
    WZ_CLIENT_NSLOG(Wz_NSLogE3, QStringLiteral("picture decoded"), w, h, size, 1, kLogType, picture ? kInfo : kError);
    wz::dispatchMain([] {});
    UninitJPGDecoder(decoder);
    const bool decoded = picture != nullptr;
    std::free(picture);
    return decoded ? 1 : -1;
}

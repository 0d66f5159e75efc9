// The player's snapshot, its MP4 re-writing mode and two small helpers.
#include <cstdio>
#include <cstdlib>

#include "WzP2PSDK/data/DecodeJPG.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "WzP2PSDK/tools/player/WzPlayer.h"
#include "WzP2PSDK/video/wz_rec_mp4old.h"

// mode 1: the requested size when the picture is larger in either side;
// mode 2: the requested size; otherwise (or a size of 0) the picture's own.
RgbImage WzPlayer::getSnapshot_EXT(int mode, int ow, int oh)
{
    // Held while it is read: the video thread fills other frames meanwhile.
    const wz::YuvFrameRef pic = picture_.current();
    // Empty image until the video thread has kept a picture.
    if (!pic) return {};
    const int w = pic->width, h = pic->height;
    int outW = w, outH = h;
    // A 1280x720 picture asked for at 640x360 is scaled in modes 1 and 2; asked for at 1920x1080
    // it stays 1280x720 in mode 1 and is enlarged in mode 2; a requested side of 0 or less keeps
    // it as it is.
    if (ow > 0 && oh > 0) {
        if ((mode == 1 && (w > ow || h > oh)) || mode == 2) {
            outW = ow;
            outH = oh;
        }
    }
    uint8_t *rgb = sws_scaleYUVToRGB24(pic->data(), w, h, outW, outH);
    if (!rgb) return {};
    RgbImage image = Rgb565ToUIImage::RGB24ToImage(rgb, outW, outH);
    // The RGB buffer is released with std::free once RGB24ToImage has returned.
    std::free(rgb);
    return image;
}

void WzPlayer::start2MP4(const std::string &inPath, const std::string &outPath) { startRun(inPath, outPath, true); }

void WzPlayer::stop2MP4() { stopRun(); }

// Builds the writer for outfilePath from width and height as they stand at this call, with 8000 Hz
// audio and 25 frames a second; any failing step destroys the writer and returns -1, and only
// success stores it, under myWritemp4Lock, for writeVideoRecord and writePcm.
int WzPlayer::Open2mp4file()
{
    std::string out;
    {
        std::lock_guard<std::mutex> g(pathLock_);
        out = outfilePath;
    }
    std::lock_guard<std::mutex> g(myWritemp4Lock);
    MP4Writer *writer = nullptr;
    if (MP4_CreateWriter(&writer, out.c_str(), 0) != 0 || !writer) return -1;
    MP4AudioStreamParams audio;
    audio.audioType = 2;
    audio.sampleRate = 8000;
    MP4VideoStreamParams video;
    video.codec = 0;
    video.frameRate = 25;
    video.width = width_.load();
    video.height = height_.load();
    if (MP4_SetAudioStreamParams(writer, audio) != 0 || MP4_SetVideoStreamParams(writer, video) != 0 ||
        MP4_BeginWriting(writer) != 0) {
        MP4_DestroyWriter(writer);
        return -1;
    }
    mp4_handle = writer;
    return 0;
}

void WzPlayer::writeVideoRecord(const uint8_t *payload, size_t length, uint32_t key, uint32_t ts)
{
    std::lock_guard<std::mutex> g(myWritemp4Lock);
    // A key of 1 writes a key frame and any other value a plain video frame; with no writer the
    // record is dropped.
    if (mp4_handle) MP4_WriteFrame(mp4_handle, payload, int(length), key == 1 ? kMp4KeyVideo : kMp4Video, ts);
}

void WzPlayer::writePcm(const uint8_t *pcm, size_t length, uint32_t ts)
{
    std::lock_guard<std::mutex> g(myWritemp4Lock);
    if (mp4_handle) MP4_WriteFrame(mp4_handle, pcm, int(length), kMp4Pcm, ts);
}

void WzPlayer::closeMp4Writer()
{
    std::lock_guard<std::mutex> g(myWritemp4Lock);
    // A second call finds no writer and returns, so closing twice does nothing more.
    if (!mp4_handle) return;
    MP4_EndWriting(mp4_handle);
    MP4_DestroyWriter(mp4_handle);
    mp4_handle = nullptr;
}

// Decodes the JPEG only to log its size, then frees it; returns -1 for an empty path, the init
// code when it is negative, and 1 otherwise, even when the decode gave nothing.
int WzPlayer::ShowPic(const std::string &path)
{
    if (path.empty()) return -1;
    JPGDecoderContext *decoder = nullptr;
    const int rc = InitJPGDecoder(&decoder);
    if (rc < 0) return rc;
    int w = 0, h = 0, size = 0;
    uint8_t *picture = JPGDecode(decoder, path.c_str(), &w, &h, &size);
    WZ_CLIENT_LOG("picture", {w, h, size}, 0, 1, 0);
    UninitJPGDecoder(decoder);
    std::free(picture);
    return 1;
}

// Two upper-case digits per byte: {0x0A, 0xFF} gives "0AFF"; null bytes or a count of 0 or less
// give an empty string.
std::string WzPlayer::_getHexString(const uint8_t *bytes, int count)
{
    std::string s;
    if (!bytes || count <= 0) return s;
    s.reserve(size_t(count) * 2);
    // Two digits plus snprintf's terminating null.
    char two[3];
    for (int i = 0; i < count; ++i) {
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        s += two;
    }
    return s;
}

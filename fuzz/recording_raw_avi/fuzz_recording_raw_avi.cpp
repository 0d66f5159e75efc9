// Bytes as a camera recording: once as an AVI file, once as a raw-stream
// file. The raw file gets a key-frame index tail built from the input's
// first bytes, so that short inputs reach the frame and seek paths too.
#include <cstring>
#include <vector>

#include "WzP2PSDK/video/wz_rec_264.h"
#include "WzP2PSDK/video/wz_rec_avi.h"
#include "base/ByteStream.h"
#include "fuzz/support/InputFile.h"

namespace {

void readRaw(const char *path, int flag) {
    uint32_t w, h, d, a, c;
    H264_Get_Stream_Info(path, &w, &h, &d, nullptr, &a, &c);
    H264Reader *r = nullptr;
    if (H264_CreateReader(&r, path, flag) != 0) return;
    RecFrameInfo f;
    for (int i = 0; i < 500 && H264_ReadFrame(r, &f, flag) == 0; ++i) {}
    for (int s : {0, 1, 3, 1000}) {
        if (H264_SeekFrame(r, s) == 0) H264_ReadFrame(r, &f, flag);
    }
    H264_FindIFrame(r, 500);
    H264_DestroyReader(r, flag);
}

void readAvi(const char *path, int flag) {
    uint32_t w, h, d, fps, a, v;
    AVI_Get_Stream_Info(path, &w, &h, &d, &fps, &a, &v);
    AVIReader *r = nullptr;
    if (AVI_CreateReader_Ext(&r, path, flag) != 0) return;
    AviFrameInfo f;
    for (int i = 0; i < 500 && AVI_ReadFrame(r, &f, flag) == 0; ++i) {}
    for (int ms : {0, 500, 2000, 100000}) {
        if (AVI_SeekFrame(r, ms) == 0) AVI_ReadFrame(r, &f, flag);
    }
    AVI_SeekNextIFrame(r);
    if (AVI_ScanIndex(r) > 0) AVI_SeekFrame(r, 1000);
    AVI_DestroyReader(r, flag);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzzsupport::InputFile file;
    const int flag = size && (data[0] & 1);
    if (const char *path = file.set(data, size)) readAvi(path, flag);

    std::vector<uint8_t> raw(data, data + size);
    std::vector<uint8_t> tail(kRawTailBytes, 0);
    wz::wl32(&tail[0], kRawIndexMagic);
    wz::wl32(&tail[4], kRawIndexBytes);
    const size_t n = std::min<size_t>(size / 8, 64);
    for (size_t i = 0; i < n; ++i) {
        // offsets inside the records, times as the input says
        wz::wl32(&tail[16 + 8 * i], (wz::rl32(data + 8 * i) % (size + 1)) | 1);
        wz::wl32(&tail[20 + 8 * i], wz::rl32(data + 8 * i + 4) % 100000);
    }
    wz::wl32(&tail[8], n ? wz::rl32(&tail[16 + 8 * (n - 1) + 4]) : 0);
    raw.insert(raw.end(), tail.begin(), tail.end());
    if (const char *path = file.set(raw.data(), raw.size())) readRaw(path, flag);
    return 0;
}

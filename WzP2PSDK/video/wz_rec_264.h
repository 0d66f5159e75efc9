#pragma once
// The cameras' raw-stream recordings ("KQVS"): a 16-byte header, the media
// frames as they travel on the P2P media channels (16-byte frame header and
// payload), and a fixed 200016-byte key-frame index at the end. The reader
// serves the local player; the writer makes the same files.
#include <cstdint>

#include "WzP2PSDK/video/RecFrameInfo.h"

constexpr int kRawErrArg = int(0x80000001u);
constexpr int kRawErrNoMem = int(0x80000003u);
constexpr int kRawErrShort = int(0x80000008u);
constexpr int kRawErrOpen = int(0x80000012u);
constexpr int kRawErrWrite = int(0x80000016u);

constexpr uint32_t kRawMagicH264 = 0x5356514B;  // "KQVS"; any other value means H.265
constexpr uint32_t kRawIndexMagic = 0x4946514B; // "KQFI"
constexpr uint32_t kRawIndexBytes = 200000;
constexpr uint32_t kRawTailBytes = 16 + kRawIndexBytes;

struct H264FileHeader {
    uint32_t magic = 25;
    uint32_t width = 704;
    uint32_t height = 576;
    uint32_t audioType = 0;  // 0 G.711 A-law, 1 G.726
};

struct H264Reader;
struct H264Writer;

// Width, height, duration (s), the header's audio type and the codec (4
// H.264, 5 H.265) without opening a reader.
int H264_Get_Stream_Info(const char *path, uint32_t *width, uint32_t *height, uint32_t *duration,
                         void *unused, uint32_t *audioType, uint32_t *codec);
// flag 0 (the player's) leaves 16 bytes in front of each payload for a header.
int H264_CreateReader(H264Reader **handle, const char *path, int flag);
// 0, or -1 at the end, on a short read, for a record too large or a null handle.
int H264_ReadFrame(H264Reader *r, RecFrameInfo *info, int flag);
// 0; -1 for a null handle, no file or no key-frame index.
int H264_SeekFrame(H264Reader *r, int seconds);
// Positions at the first indexed key frame later than `ms`; -1 when none.
int H264_FindIFrame(H264Reader *r, uint32_t ms);
// Read position as a percentage of the file size.
int H264_GetReadPercent(H264Reader *r);
int H264_GetFileHeader(H264Reader *r, H264FileHeader *header);
int H264_DestroyReader(H264Reader *r, int flag);

int H264_CreateWriter(H264Writer **handle, const char *path, int unused);
// Replaces the file header; only while no file is open.
int H264_SetVAStreamParams(H264Writer *w, const H264FileHeader *header);
int H264_BeginWriting(H264Writer *w);
// `data` is a whole record: a 16-byte frame header and its payload.
int H264_WriteFrame(H264Writer *w, const uint8_t *data, int length, uint32_t timestamp, uint32_t type,
                    uint32_t key);
int H264_WriteIndexHead(H264Writer *w);
int H264_EndWriting(H264Writer *w);
uint32_t H264_GetWritePos(H264Writer *w);
int H264_DestroyWriter(H264Writer *w);

#pragma once
// The cameras' AVI recordings: H.264/H.265 video ("00dc") and G.726 or
// G.711 A-law audio ("01wb") in a RIFF file with an idx1 index, with the
// headers at fixed positions. The reader serves the local player; the
// writer lays the files out field by field.
#include <cstdint>

#include "WzP2PSDK/video/RecFrameInfo.h"

constexpr int kAviErrArg = int(0x80000001u);
constexpr int kAviErrHandle = int(0x80000002u);
constexpr int kAviErrNoMem = int(0x80000003u);
constexpr int kAviErrRange = int(0x8000000au);
constexpr int kAviErrOpen = int(0x80000012u);
constexpr int kAviErrRead = int(0x80000013u);
constexpr int kAviErrWrite = int(0x80000016u);
constexpr int kAviErrHeader = int(0x80000017u);

// Frame types of AVI_WriteFrame.
constexpr int kAviKeyVideo = 0;
constexpr int kAviVideo = 1;
constexpr int kAviAudio = 2;

struct AVIReader;
struct AVIWriter;

// Width, height, duration (s), frame rate, audio codec (1 G.726, 0 G.711)
// and video codec (0 H.264, 5 H.265); values read before a failure are stored.
int AVI_Get_Stream_Info(const char *path, uint32_t *width, uint32_t *height, uint32_t *duration,
                        uint32_t *frameRate, uint32_t *audioCodec, uint32_t *videoCodec);
int AVI_CreateReader_Ext(AVIReader **handle, const char *path, int flag);
// 0; kAviErrHandle; kAviErrRead at the end, for an unknown chunk or a short
// read; -1 for a chunk larger than the buffer may grow.
int AVI_ReadFrame(AVIReader *r, AviFrameInfo *info, int flag);
// target in ms. 0; kAviErrHandle; kAviErrRange beyond the duration; -1 without index entries.
int AVI_SeekFrame(AVIReader *r, int targetMs);
// To the next indexed key frame at or after the current video time.
int AVI_SeekNextIFrame(AVIReader *r);
// Rebuilds the key-frame index from the movi chunks (for a file whose idx1
// is missing): H.264 chunks that begin 00 00 00 01 67 are key frames.
// Returns the number of entries, or a negative code; the reader is back at
// the first chunk.
int AVI_ScanIndex(AVIReader *r);
int AVI_GetReadPercent(AVIReader *r);
// Duration (ms) as hours, minutes, seconds, with the frame rate and size.
int AVI_GetDuration(AVIReader *r, uint32_t *hours, uint32_t *minutes, uint32_t *seconds, uint32_t *frameRate,
                    uint32_t *width, uint32_t *height);
int AVI_DestroyReader(AVIReader *r, int flag);

int AVI_CreateWriter(AVIWriter **handle, const char *path);
int AVI_SetVideoStreamParams(AVIWriter *w, uint16_t codec, uint16_t frameRate, uint32_t width, uint32_t height);
int AVI_SetAudioStreamParams(AVIWriter *w, uint16_t codec, uint16_t channels, uint32_t samplesPerSec,
                             uint32_t bytesPerSec, uint16_t blockAlign, uint16_t bitsPerSample);
int AVI_BeginWriting(AVIWriter *w);
int AVI_WriteFrame(AVIWriter *w, const uint8_t *data, int length, int type, uint32_t timestamp);
int AVI_EndWriting(AVIWriter *w);
uint32_t AVI_GetWritePos(AVIWriter *w);
int AVI_DestroyWriter(AVIWriter *w);

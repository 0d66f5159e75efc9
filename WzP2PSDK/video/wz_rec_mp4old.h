#pragma once
// Our MP4 recordings: the writer takes Annex-B H.264/H.265 access units and
// 16-bit PCM (encoded to AAC) and writes ftyp, free, mdat and a trailing
// moov; the reader hands the samples back in file order as Annex-B video
// (parameter sets in front of key frames) and ADTS audio. Plain functions
// over handles returning integer codes; nothing throws.
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "WzP2PSDK/video/Mp4Layout.h"
#include "WzP2PSDK/video/RecFrameInfo.h"

constexpr int kMp4ErrArg = 0x90001;       // bad argument or no open file
constexpr int kMp4ErrNoReader = 0x90002;  // no reader
constexpr int kMp4ErrNoMem = 0x90003;     // out of memory
constexpr int kMp4ErrOpen = 0x90012;      // cannot open or create
constexpr int kMp4ErrIo = 0x90013;        // a seek, read or write failed, or a frame does not fit
constexpr int kMp4ErrEof = 0x90018;       // end of file

// Frame types of MP4_WriteFrame.
constexpr int kMp4KeyVideo = 0;
constexpr int kMp4Video = 1;
constexpr int kMp4Pcm = 2;

struct MP4AudioStreamParams {
    uint16_t audioType = 2;
    uint16_t sampleRate = 16000;
    uint16_t reserved = 0;
};

struct MP4VideoStreamParams {
    uint16_t codec = 0;
    uint16_t frameRate = 25;
    uint32_t width = 1280;
    uint32_t height = 720;
};

struct MP4Writer;

// 0; kMp4ErrArg for a null place or path or a path over 259 bytes;
// kMp4ErrNoMem when the writer or its AAC encoder cannot be made.
int MP4_CreateWriter(MP4Writer **handle, const char *path, int chipVersion);
int MP4_SetAudioStreamParams(MP4Writer *w, MP4AudioStreamParams params);
// A frame rate of 0 is refused with kMp4ErrArg (the old rate stays).
int MP4_SetVideoStreamParams(MP4Writer *w, MP4VideoStreamParams params);
// Creates the file. kMp4ErrArg also when a file is already open.
int MP4_BeginWriting(MP4Writer *w);
// 1 handled; 0 key frame or audio block refused; kMp4ErrArg; kMp4ErrNoMem;
// kMp4ErrIo when the sample could not be written (disk full, 4 GiB reached).
// The caller's bytes are not changed.
int MP4_WriteFrame(MP4Writer *w, const uint8_t *data, int length, int type, uint32_t timestamp);
int MP4_EndWriting(MP4Writer *w);
int MP4_DestroyWriter(MP4Writer *w);

// A recording whose path ends in ".part" keeps a sample journal beside it
// ("<path>.journal") while it is written; the end of writing removes it.
struct MP4RecoveryReport {
    uint32_t videoSamples = 0, audioSamples = 0;
    uint32_t durationMs = 0;      // of the longer track
    uint32_t samplesLeftOut = 0;  // named by the journal, not whole in the file
};
// Finishes a recording whose writer never ended it (a crash, a power loss)
// from its journal: the samples the journal names and the file holds whole
// are kept, anything after them is cut, the moov is written and the journal
// removed. 0; kMp4ErrOpen when the file or its journal cannot be read;
// kMp4ErrIo when no sample can be kept or the file cannot be written (the
// file and the journal are then left as they were).
int MP4_RecoverFile(const char *path, MP4RecoveryReport *report);

struct MP4Reader {
    std::mutex lock;
    FILE *file = nullptr;
    wzrec::FrameBuffer buffer;  // sized by width
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> vps, sps, pps, sei;
    std::vector<uint8_t> paramHeader;  // start codes and parameter sets put in front of key frames
    uint32_t videoCount = 0, audioCount = 0;
    uint32_t nextVideo = 0, nextAudio = 0;
    uint32_t videoTime = 0, audioTime = 0;  // ms
    uint32_t nextKey = 0;
    MP4SampleTables tables;
    uint8_t aacRateIndex = 0;
    uint8_t aacChannelConfig = 2;
    uint32_t duration = 0;  // ms
    uint32_t codec = 0;     // 4 H.264, 5 H.265
};

// 0 and the handle; kMp4ErrArg, kMp4ErrNoMem, kMp4ErrOpen, kMp4ErrIo, or -1
// when the boxes do not make a recording we can read. The handle is null on failure.
int MP4_CreateReader(MP4Reader **handle, const char *path, int unused);
// 0; kMp4ErrArg; kMp4ErrEof after the last sample; kMp4ErrIo.
int MP4_ReadFrame(MP4Reader *r, RecFrameInfo *info);
// Positions at the last key frame whose end reaches `seconds` (or the last
// key frame). 0; kMp4ErrArg; kMp4ErrIo when no key frame can be reached.
int MP4_SeekFrame(MP4Reader *r, int seconds);
int MP4_DestroyReader(MP4Reader *r);

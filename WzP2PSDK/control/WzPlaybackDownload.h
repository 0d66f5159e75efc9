#pragma once
// The local file of a recording download: takes the camera's download
// blocks (12-byte header and payload) in order and writes them unchanged
// (the camera's raw stream or AVI file) or converts the raw stream's frame
// records into an MP4 file. The download thread reads the blocks and
// reports what each one did.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct MP4Writer;
struct G726State;
struct RingBuffer;

// What one block did.
enum class WzDownloadStep {
    Skipped,      // nothing written (before the stream-information block)
    Progress,     // written; bytes so far updated
    Finished,     // the recording is complete
    FileError,    // the local file could not be made or written
    StreamError,  // the stream is broken (a bad frame record, an oversize frame)
};

class WzPlaybackDownload {
public:
    static constexpr int kBlockSize = 0x20000;
    static constexpr int kFrameBufferSize = 2073600;  // one frame, or one key frame being assembled
    static constexpr int kRingSize = 0x200000;
    static constexpr int kPcmSamples = 160;  // 20 ms at 8000 Hz
    // Picture sides a stream may announce.
    static constexpr uint32_t kMinSide = 16, kMaxSide = 5000;

    struct Options {
        int form = 0;       // 0 the camera's raw stream, 1 its AVI file, other: nothing written
        bool raw = false;   // form 0: keep the stream as it is, else convert to MP4
        bool h265 = false;
        int audioType = 0;  // 0 G.711, 1 G.726
        std::string dir;    // ends with its separator
        std::string file;   // name without extension
        int chipVersion = 1;
    };

    WzPlaybackDownload() = default;
    ~WzPlaybackDownload();
    WzPlaybackDownload(const WzPlaybackDownload &) = delete;
    WzPlaybackDownload &operator=(const WzPlaybackDownload &) = delete;

    // Prepares the output: 0; 1 when the file cannot be created (the path is
    // then known); -1 when working memory cannot be had.
    int open(const Options &options);
    const std::string &path() const { return path_; }
    // One block as read: its 12-byte header and payload.
    WzDownloadStep block(const uint8_t *data, int length);
    // Payload bytes written (or taken for conversion) so far.
    int64_t bytesSoFar() const { return bytes_; }
    // Ends the file (the MP4 trailer) and frees the working memory.
    void close();

private:
    WzDownloadStep writeBlock(const uint8_t *data, int length, int kind);
    WzDownloadStep convertBlock(const uint8_t *data, int length, int kind);
    WzDownloadStep beginMp4(const uint8_t *data, int length);
    // Converts the whole frame records the ring holds; Progress to go on.
    WzDownloadStep drain();
    WzDownloadStep frame();
    WzDownloadStep keyUnit();
    void audio();

    Options o_;
    std::string path_;
    FILE *file_ = nullptr;
    bool started_ = false;  // the stream-information block has come
    int64_t bytes_ = 0;

    // MP4 conversion
    MP4Writer *writer_ = nullptr;
    G726State *g726_ = nullptr;
    RingBuffer *ring_ = nullptr;
    std::vector<uint8_t> frame_, key_;
    std::vector<int16_t> pcm_;
    int keyLength_ = 0;
    int payloadOffset_ = 12;
    bool last_ = false;
    bool pending_ = false;  // a frame header is taken, its payload not yet whole
    uint32_t type_ = 0, length_ = 0, stamp_ = 0, keyFlag_ = 0;
    uint32_t got_ = 0;
};

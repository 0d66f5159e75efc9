#pragma once
// Captures the microphone as 8000 Hz mono 16-bit PCM and hands each filled
// block to a delegate on the capture thread. Two block buffers circulate
// between the capture thread and the delegate, as in a two-buffer queue.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AudioRecordDelegate {
public:
    virtual ~AudioRecordDelegate() = default;
    // Called on the capture thread with one block; the bytes are valid only
    // during the call.
    virtual void recvRecording(const uint8_t *data, int64_t length) = 0;
};

// The capture format (linear PCM, signed packed integers).
struct AudioCaptureFormat {
    double sampleRate = 8000.0;
    uint32_t formatID = 0x6C70636D;  // 'lpcm'
    uint32_t formatFlags = 12;       // signed integer, packed
    uint32_t bytesPerPacket = 2;
    uint32_t framesPerPacket = 1;
    uint32_t bytesPerFrame = 2;
    uint32_t channelsPerFrame = 1;
    uint32_t bitsPerChannel = 16;
    uint32_t reserved = 0;
};

// Where captured samples come from: the default microphone through OpenAL
// capture, or a test's own source.
class AudioCaptureSource {
public:
    virtual ~AudioCaptureSource() = default;
    // Opens and starts capture; blockBytes is the size of one delivered block.
    // Returns 0 or a negative status.
    virtual int start(const AudioCaptureFormat &format, int blockBytes) = 0;
    // Sample frames captured and not yet taken.
    virtual int available() = 0;
    // Takes exactly `frames` frames (no more than available()) into dst.
    virtual void take(uint8_t *dst, int frames) = 0;
    virtual void stop() = 0;
};

using AudioCaptureSourceFactory = std::function<std::unique_ptr<AudioCaptureSource>()>;

// OpenAL Soft capture on the default capture device.
std::unique_ptr<AudioCaptureSource> makeOpenALCaptureSource();

class AudioRecorder {
public:
    // Keeps the delegate (not owned: the owner stops the recorder before the
    // delegate goes) and fills the capture format.
    explicit AudioRecorder(AudioRecordDelegate *delegate,
                           AudioCaptureSourceFactory sourceFactory = makeOpenALCaptureSource);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder &) = delete;
    AudioRecorder &operator=(const AudioRecorder &) = delete;

    // Starts capture in blocks of `size` bytes (even, > 0); a running capture
    // is stopped first. Failures are logged and leave the recorder idle.
    void start(int size);
    // Stops capture at once; nothing is delivered after it returns (unless it
    // is called from the delegate itself). Harmless when idle.
    void stop();

    AudioRecordDelegate *delegate() const;
    void setDelegate(AudioRecordDelegate *delegate);
    // The running capture, or null when idle.
    const AudioCaptureSource *audioQueue() const { return source_.get(); }
    const AudioCaptureFormat &format() const { return format_; }

private:
    void run(int size);
    bool onCaptureThread() const;

    AudioCaptureFormat format_;
    AudioCaptureSourceFactory factory_;
    std::unique_ptr<AudioCaptureSource> source_;
    std::vector<uint8_t> audioQueueBuffer_[2];
    std::thread thread_;                 // touched only by the owner's threads
    std::thread::id captureThread_;      // under lock_: the running capture thread
    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool running_ = false;
    AudioRecordDelegate *delegate_;
};

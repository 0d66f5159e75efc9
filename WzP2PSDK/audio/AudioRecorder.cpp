/*
 * Captures microphone audio through an OpenAL capture device on a worker thread and hands
 * fixed-size blocks to a delegate. start checks the size, opens a source, sizes two buffers and
 * launches run. run polls the device and calls the delegate without the lock. stop ends the loop
 * and closes the source. lock_ guards the source, the running flag, the delegate and the capture
 * thread id, which lets stop and the destructor avoid joining from inside the delegate.
 */
#include "WzP2PSDK/audio/AudioRecorder.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>

#include "WzP2PSDK/tools/Wz_Log.h"

namespace {

class OpenALCaptureSource final : public AudioCaptureSource {
public:
    ~OpenALCaptureSource() override { stop(); }

    int start(const AudioCaptureFormat &format, int blockBytes) override {
        if (format.channelsPerFrame != 1 || format.bitsPerChannel != 16) return -1;
        // Room for a few blocks, so a late wake-up of the capture thread
        // does not lose samples.
        const int frames = blockBytes / int(format.bytesPerFrame) * 4;
        device_ = alcCaptureOpenDevice(nullptr, ALCuint(format.sampleRate), AL_FORMAT_MONO16, frames);
        if (!device_) return -1;
        alcCaptureStart(device_);
        return 0;
    }

    int available() override {
        ALCint n = 0;
        if (device_) alcGetIntegerv(device_, ALC_CAPTURE_SAMPLES, 1, &n);
        return n;
    }

    void take(uint8_t *dst, int frames) override {
        if (device_) alcCaptureSamples(device_, dst, frames);
    }

    void stop() override {
        if (!device_) return;
        alcCaptureStop(device_);
        alcCaptureCloseDevice(device_);
        device_ = nullptr;
    }

private:
    ALCdevice *device_ = nullptr;
};

}  // namespace

std::unique_ptr<AudioCaptureSource> makeOpenALCaptureSource() {
    return std::make_unique<OpenALCaptureSource>();
}

AudioRecorder::AudioRecorder(AudioRecordDelegate *delegate, AudioCaptureSourceFactory sourceFactory)
    : factory_(std::move(sourceFactory)), delegate_(delegate) {}

AudioRecorder::~AudioRecorder() {
    stop();
    if (!thread_.joinable()) return;
    if (onCaptureThread()) {
        thread_.detach();  // destroyed by its own delegate: the loop is already told to end
    } else {
        thread_.join();
    }
}

AudioRecordDelegate *AudioRecorder::delegate() const {
    std::lock_guard<std::mutex> g(lock_);
    return delegate_;
}

void AudioRecorder::setDelegate(AudioRecordDelegate *delegate) {
    std::lock_guard<std::mutex> g(lock_);
    delegate_ = delegate;
}

void AudioRecorder::start(int size) {
    if (size <= 0 || size % int(format_.bytesPerFrame) != 0) {
        WZ_LOG(Wz_LogE1, "AudioQueueAllocateBuffer", size, 0, 1, 1);
        return;
    }
    // Starting from the delegate would have to join the very thread it runs on.
    if (onCaptureThread()) {
        WZ_LOG(Wz_LogE, "start from the capture thread", 1, 1);
        return;
    }
    stop();
    // Assigning to a joinable std::thread terminates the program, so a thread left unjoined by a
    // stop from the delegate is joined here first.
    if (thread_.joinable()) thread_.join();  // a capture stopped from its own delegate
    std::unique_ptr<AudioCaptureSource> source = factory_ ? factory_() : nullptr;
    const int status = source ? source->start(format_, size) : -1;
    if (status < 0) {
        WZ_LOG(Wz_LogE1, "AudioQueueNewInput", status, 0, 1, 1);
        return;
    }
    for (auto &b : audioQueueBuffer_) b.assign(size_t(size), 0);
    {
        std::lock_guard<std::mutex> g(lock_);
        source_ = std::move(source);
        // running_ is set before the thread starts, so that run's loop does not exit at once.
        running_ = true;
    }
    thread_ = std::thread(&AudioRecorder::run, this, size);
    WZ_LOG(Wz_LogE1, "AudioQueueStart", 0, 0, 1, 0);
}

void AudioRecorder::stop() {
    std::unique_lock<std::mutex> l(lock_);
    if (!source_) return;
    running_ = false;
    wake_.notify_all();
    // From the delegate the loop is between blocks and ends on its own.
    const bool fromDelegate = captureThread_ == std::this_thread::get_id();
    // The lock is released for the join because run needs it to see running_ false and leave.
    l.unlock();
    if (!fromDelegate && thread_.joinable()) thread_.join();
    l.lock();
    // When called from the delegate, run rechecks running_ only after the delegate returns and
    // never reaches source_ again.
    source_->stop();
    source_.reset();
}

void AudioRecorder::run(int size) {
    const int frames = size / int(format_.bytesPerFrame);
    // Poll a few times per block: the capture device has no wake-up of its own.
    const auto poll = std::chrono::microseconds(
        std::max<int64_t>(2000, int64_t(frames * 1e6 / format_.sampleRate) / 4));
    int which = 0;
    std::unique_lock<std::mutex> l(lock_);
    captureThread_ = std::this_thread::get_id();
    while (running_) {
        if (source_->available() < frames) {
            wake_.wait_for(l, poll);
            continue;
        }
        std::vector<uint8_t> &buffer = audioQueueBuffer_[which];
        // Alternating between two buffers leaves the block just handed out untouched while the
        // next one is taken.
        which ^= 1;
        source_->take(buffer.data(), frames);
        AudioRecordDelegate *d = delegate_;
        // The delegate runs without the lock, so it may call stop, setDelegate or delegate without
        // blocking on the non-recursive mutex.
        l.unlock();
        if (d) d->recvRecording(buffer.data(), size);
        l.lock();
    }
    captureThread_ = {};
}

bool AudioRecorder::onCaptureThread() const {
    std::lock_guard<std::mutex> g(lock_);
    return captureThread_ == std::this_thread::get_id();
}

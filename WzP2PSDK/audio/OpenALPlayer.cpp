/*
 * Plays PCM blocks through one OpenAL source per player, while all players share one output device
 * and context. The first successful initOpenAL opens them, and releaseOutput closes them when the
 * user count drops to zero. initOpenAL must come before queueing. Each block gets its own buffer,
 * which is unqueued and deleted once played, either on a later queue call or at cleanup. The
 * static file helpers work apart from any player: they open a local file with libavformat, sum the
 * packet bytes of its best audio stream, and close it.
 */
#include "WzP2PSDK/audio/OpenALPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <mutex>

#include "WzP2PSDK/tools/Wz_Log.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// The one output device and context of the process, opened by the first
// player and closed by the last.
struct SharedOutput {
    // Guards every field below; users counts the players holding the context, and gain is kept
    // even while the device is closed.
    std::mutex lock;
    ALCdevice *device = nullptr;
    ALCcontext *context = nullptr;
    int users = 0;
    float gain = 1.0f;
};

// A function-local static is built on first use, and C++ makes that first initialisation
// thread-safe.
SharedOutput &sharedOutput() {
    static SharedOutput s;
    return s;
}

void logInfo(const char *func, int line, const char *text) { Wz_LogE(__FILE__, func, line, text, 1, 0); }

}  // namespace

// The stream index stays -1 until openAudioFile finds an audio stream; a handle is only returned
// with a valid index.
struct AudioFileHandle {
    AVFormatContext *format = nullptr;
    int stream = -1;
};

OpenALPlayer::~OpenALPlayer() {
    if (mContext_) cleanUpOpenAL();
}

void OpenALPlayer::initOpenAL(int format, int sampleRate) {
    // Re-initialising first gives back this player's share, so the users count stays balanced.
    if (mContext_) cleanUpOpenAL();
    audioFormat_ = format;
    sampleRate_ = sampleRate;
    SharedOutput &out = sharedOutput();
    {
        std::lock_guard<std::mutex> g(out.lock);
        // Only the first player opens the device; later players reuse it. If the device opens but
        // the context cannot be created, the device is closed again so a later call can retry.
        if (!out.context) {
            out.device = alcOpenDevice(nullptr);
            if (out.device) out.context = alcCreateContext(out.device, nullptr);
            if (out.context) {
                alcMakeContextCurrent(out.context);
                // A gain set through setOutputGain while no context existed takes effect here.
                alListenerf(AL_GAIN, out.gain);
                alSpeedOfSound(1.0f);
                alDopplerVelocity(1.0f);
                alDopplerFactor(1.0f);
            } else if (out.device) {
                alcCloseDevice(out.device);
                out.device = nullptr;
            }
        }
        if (!out.context) {
            // No output: the player stays silent, as when the device is missing.
            WZ_LOG(Wz_LogE, "alcOpenDevice", 1, 1);
            return;
        }
        // users is counted only once a context exists, so a silent player never decrements it:
        // cleanUpOpenAL returns early when mContext_ is null.
        ++out.users;
        mDevice_ = out.device;
        mContext_ = out.context;
    }
    alGenSources(1, &outSourceID_);
    alSourcef(outSourceID_, AL_PITCH, 1.0f);
    alSourcef(outSourceID_, AL_GAIN, 1.0f);
    alSourcei(outSourceID_, AL_LOOPING, AL_FALSE);
    // The source becomes a streaming one with its first queued buffer;
    // AL_SOURCE_TYPE itself is read-only.
}

void OpenALPlayer::openAudioFromQueue(const uint8_t *data, size_t length) {
    if (!mContext_ || !data) return;
    // Bytes per sample frame: MONO16 and STEREO8 use 2, STEREO16 uses 4, and anything else 1. For
    // example, 1001 bytes of STEREO16 are trimmed to 1000.
    const size_t frame = audioFormat_ == AL_FORMAT_MONO16 || audioFormat_ == AL_FORMAT_STEREO8 ? 2
                         : audioFormat_ == AL_FORMAT_STEREO16                                    ? 4
                                                                                                 : 1;
    length -= length % frame;  // OpenAL refuses partial sample frames
    if (length == 0) return;
    ALint state = 0;
    alGetSourcei(outSourceID_, AL_SOURCE_STATE, &state);
    // A source that ran dry would replay every block still queued before the
    // new one: drop those already heard.
    if (state == AL_STOPPED) unqueueProcessed();
    // buff_ only remembers the newest buffer; the source's queue holds the rest until
    // unqueueProcessed deletes them.
    alGenBuffers(1, &buff_);
    alBufferData(buff_, audioFormat_, data, ALsizei(length), sampleRate_);
    alSourceQueueBuffers(outSourceID_, 1, &buff_);
    // Frees blocks already heard, or restarts a stopped source. The state is read again
    // afterwards, so playSound is not repeated on a source that is already playing.
    updateQueueBuffer();
    alGetSourcei(outSourceID_, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING) playSound();
}

bool OpenALPlayer::updateQueueBuffer() {
    if (!mContext_) return true;
    ALint state = 0;
    alGetSourcei(outSourceID_, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) {
        playSound();
        return false;
    }
    unqueueProcessed();
    return true;
}

void OpenALPlayer::unqueueProcessed() {
    ALint processed = 0;
    alGetSourcei(outSourceID_, AL_BUFFERS_PROCESSED, &processed);
    // The processed count is read once, and that many buffers are unqueued, oldest first.
    while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(outSourceID_, 1, &b);
        alDeleteBuffers(1, &b);
    }
}

void OpenALPlayer::playSound() {
    if (mContext_) alSourcePlay(outSourceID_);
}

void OpenALPlayer::stopSound() {
    logInfo(__func__, __LINE__, "stopSound");
    if (mContext_) alSourceStop(outSourceID_);
}

void OpenALPlayer::cleanUpOpenAL() {
    logInfo(__func__, __LINE__, "cleanUpOpenAL");
    if (!mContext_) return;
    // The context outlives this player, so blocks still queued are freed
    // here: a stopped source counts all of them as processed.
    alSourceStop(outSourceID_);
    unqueueProcessed();
    logInfo(__func__, __LINE__, "buffers deleted");
    alDeleteSources(1, &outSourceID_);
    outSourceID_ = 0;
    logInfo(__func__, __LINE__, "source deleted");
    releaseOutput();
}

void OpenALPlayer::releaseOutput() {
    SharedOutput &out = sharedOutput();
    std::lock_guard<std::mutex> g(out.lock);
    mContext_ = nullptr;
    mDevice_ = nullptr;
    // Only the last user tears down. The context is made non-current before it is destroyed, and
    // then the device is closed.
    if (--out.users > 0) return;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(out.context);
    logInfo(__func__, __LINE__, "context destroyed");
    alcCloseDevice(out.device);
    logInfo(__func__, __LINE__, "device closed");
    out.context = nullptr;
    out.device = nullptr;
}

void OpenALPlayer::playSound(const std::string &key) {
    auto it = soundDictionary_.find(key);
    if (mContext_ && it != soundDictionary_.end()) alSourcePlay(it->second);
}

void OpenALPlayer::stopSound(const std::string &key) {
    auto it = soundDictionary_.find(key);
    if (mContext_ && it != soundDictionary_.end()) alSourceStop(it->second);
}

void OpenALPlayer::cleanUpOpenAL(void *) {
    if (mContext_) {
        // Named sources and stored buffers are deleted only while a context exists, but both
        // containers are emptied either way.
        for (auto &[key, source] : soundDictionary_) alDeleteSources(1, &source);
        for (ALuint b : bufferStorageArray_) alDeleteBuffers(1, &b);
    }
    soundDictionary_.clear();
    bufferStorageArray_.clear();
    cleanUpOpenAL();
}

void OpenALPlayer::setOutputGain(float gain) {
    SharedOutput &out = sharedOutput();
    std::lock_guard<std::mutex> g(out.lock);
    // Out-of-range values are clamped: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    out.gain = std::clamp(gain, 0.0f, 1.0f);
    if (out.context) alListenerf(AL_GAIN, out.gain);
}

float OpenALPlayer::outputGain() {
    SharedOutput &out = sharedOutput();
    std::lock_guard<std::mutex> g(out.lock);
    return out.gain;
}

AudioFileHandle *OpenALPlayer::openAudioFile(const std::string &path) {
    AVFormatContext *fmt = nullptr;
    AVDictionary *opts = nullptr;
    // Local files only: a path must never turn into a network request.
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    const int r = avformat_open_input(&fmt, path.c_str(), nullptr, &opts);
    // Frees any options the demuxer did not consume, whether or not the open succeeded.
    av_dict_free(&opts);
    if (r < 0) {
        WZ_LOG(Wz_LogEstr, "openAudioFile", path.c_str(), 1, 1);
        return nullptr;
    }
    int stream = -1;
    // If stream info cannot be read, the stream stays -1 and the file is reported as having no
    // audio.
    if (avformat_find_stream_info(fmt, nullptr) >= 0)
        stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0) {
        WZ_LOG(Wz_LogEstr, "openAudioFile: no audio", path.c_str(), 1, 1);
        avformat_close_input(&fmt);
        return nullptr;
    }
    return new AudioFileHandle{fmt, stream};
}

int64_t OpenALPlayer::audioFileSize(AudioFileHandle *file) {
    if (!file || !file->format) {
        WZ_LOG(Wz_LogE, "audioFileSize", 1, 1);
        return -1;
    }
    // Rewinds to timestamp 0 before counting, since reading packets consumes the file position.
    if (avformat_seek_file(file->format, file->stream, INT64_MIN, 0, INT64_MAX, 0) < 0) {
        WZ_LOG(Wz_LogE, "audioFileSize: seek", 1, 1);
        return -1;
    }
    AVPacket *pkt = av_packet_alloc();
    if (!pkt) return -1;
    int64_t bytes = 0;
    while (av_read_frame(file->format, pkt) >= 0) {
        // Adds the packet sizes of the chosen stream only; for compressed formats these are coded
        // bytes, not PCM bytes.
        if (pkt->stream_index == file->stream) bytes += pkt->size;
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    // Rewinds again so the caller can read from the start; a failure of this seek is ignored.
    avformat_seek_file(file->format, file->stream, INT64_MIN, 0, INT64_MAX, 0);
    return bytes;
}

void OpenALPlayer::closeAudioFile(AudioFileHandle *file) {
    if (!file) return;
    // Closes the demuxer before the handle itself is deleted.
    avformat_close_input(&file->format);
    delete file;
}

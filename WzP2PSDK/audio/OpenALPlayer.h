#pragma once
// Plays a stream of 16-bit PCM blocks through OpenAL Soft: one streaming
// source per player, one OpenAL buffer per block, deleted once played.
//
// All players of the process share one output device and one context, made
// current once when the first player opens it, so players on different
// threads never switch the process-wide current context under each other.
// The listener gain of that context is the application's own output volume.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <AL/alc.h>

struct AudioFileHandle;

class OpenALPlayer {
public:
    OpenALPlayer() = default;
    ~OpenALPlayer();  // cleans up a player that is still open
    OpenALPlayer(const OpenALPlayer &) = delete;
    OpenALPlayer &operator=(const OpenALPlayer &) = delete;

    // Opens the shared output (when no other player has), creates the source.
    // format: an OpenAL buffer format (AL_FORMAT_MONO16 = 0x1101).
    void initOpenAL(int format, int sampleRate);
    // Queues one block and keeps the source playing.
    void openAudioFromQueue(const uint8_t *data, size_t length);
    // Restarts a stopped source (returns false), else removes the blocks
    // already played (returns true).
    bool updateQueueBuffer();
    void playSound();
    void stopSound();
    // Frees the source and every block still queued; the last player to
    // clean up closes the shared device.
    void cleanUpOpenAL();

    // Named sounds kept in the sound dictionary; nothing in the client adds any.
    void playSound(const std::string &key);
    void stopSound(const std::string &key);
    // Deletes every named source and stored buffer, then releases the output
    // like cleanUpOpenAL(). The sender is not used.
    void cleanUpOpenAL(void *sender);

    // An audio file opened for reading (libavformat), or null (logged).
    static AudioFileHandle *openAudioFile(const std::string &path);
    // Bytes of audio data in the file's first audio stream; -1 on failure.
    static int64_t audioFileSize(AudioFileHandle *file);
    static void closeAudioFile(AudioFileHandle *file);

    // The application's output volume, 0.0 to 1.0 (clamped): the listener
    // gain of the shared context, kept while no player is open.
    static void setOutputGain(float gain);
    static float outputGain();

    ALCdevice *mDevice() const { return mDevice_; }
    ALCcontext *mContext() const { return mContext_; }
    unsigned outSourceID() const { return outSourceID_; }
    int audioFormat() const { return audioFormat_; }
    int sampleRate() const { return sampleRate_; }

private:
    void unqueueProcessed();
    void releaseOutput();

    ALCdevice *mDevice_ = nullptr;
    ALCcontext *mContext_ = nullptr;
    unsigned outSourceID_ = 0;
    unsigned buff_ = 0;
    int audioFormat_ = 0;
    int sampleRate_ = 0;
    std::map<std::string, unsigned> soundDictionary_;
    std::vector<unsigned> bufferStorageArray_;
};

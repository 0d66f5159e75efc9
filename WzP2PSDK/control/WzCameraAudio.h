#pragma once
// The audio of one camera session: listening (the audio decode thread turns
// queued G.711 / G.726 frames into 20 ms PCM blocks for the player and a
// running recording), talk (microphone blocks become G.711 frames on channel
// 1), and the recorded audio file (captured from the microphone, played here
// or uploaded to the camera). It owns the talk buffer, the recorder, the
// recorded file and its three workers; it reaches the session only through
// the camera's public operations and the shared stream state.
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "WzP2PSDK/audio/AudioRecorder.h"
#include "WzP2PSDK/control/WzThread.h"

class WzCamera;
struct WzStreamState;

class WzCameraAudio {
public:
    WzCameraAudio(WzCamera &camera, WzStreamState &stream);
    ~WzCameraAudio();
    WzCameraAudio(const WzCameraAudio &) = delete;
    WzCameraAudio &operator=(const WzCameraAudio &) = delete;

    // The operations of WzCamera's audio block; any thread.
    void startListening();
    void stopListening();
    void startTalk();
    void stopTalk();
    void startSendAudioThread();
    void stopSendAudioThread();
    int startRecordingAudio(const QString &path);
    int stopRecordingAudio();
    void startPlayRecordAudio(const QString &path);
    void stopPlayRecordAudio();
    void startSendRecordAudio(const QString &path);
    void stopSendRecordAudio();
    void startPlayrecAudioThread();
    void stopPlayrecAudioThread();
    void setAudioCaptureSource(AudioCaptureSourceFactory factory);
    // Capture thread: one captured block.
    void recvRecording(const uint8_t *data, int64_t length);
    // Receive thread: the talk and upload replies; true consumes the reply.
    bool chechCommandTalk(int type, int result);

    // The audio decode thread, which live view and playback also start and stop.
    void startDecodeThread();
    WzWorkerSlot &decodeThread() { return threadDecodeAudio; }
    WzWorkerSlot &sendThread() { return threadSendAudio; }
    WzWorkerSlot &playRecThread() { return threadPlayRecAudio; }

private:
    // The recorder hands its blocks here.
    struct Delegate : AudioRecordDelegate {
        WzCameraAudio *audio = nullptr;
        void recvRecording(const uint8_t *data, int64_t length) override { audio->recvRecording(data, length); }
    };

    void doDecodeAudio(WzThread &t);
    void doSendAudio(WzThread &t);
    void doPlay_SendRecordAudio(WzThread &t);
    void startRecorder();
    void stopRecorder();
    void keepPath(const QString &path);
    QString keptPath();
    void releasePath();

    WzCamera &camera_;
    WzStreamState &stream_;

    // Talk: the gathering buffer lives while the talk send thread runs; the
    // capture thread gathers and writes only under the lock.
    std::mutex talkLock;
    std::vector<uint8_t> audioSendBuffer;  // empty: no talk send thread
    int sendAudioPos = 0;
    std::atomic<int> talkAudioType{0};

    // Never taken on the capture thread: stopping joins it.
    std::mutex recorderLock;
    std::unique_ptr<AudioRecorder> recorder;
    AudioCaptureSourceFactory captureFactory;
    Delegate delegate;

    std::mutex fileLock;
    FILE *fp = nullptr;
    std::atomic<int> RecordAudio{0};

    std::mutex pathLock;
    QString recordAudioPath;
    std::atomic<int> play_sendAudio{0};

    // Last: they stop first, while the state above is whole.
    WzWorkerSlot threadDecodeAudio, threadSendAudio, threadPlayRecAudio;
};

#pragma once
// Local recording of live video for one camera session: the frame reader
// copies live frames (and the audio decoder PCM blocks) into the recording
// queue; this part's thread writes them into an MP4 file from the first key
// frame on and finishes the file whenever it ends. It owns the thread and
// the path of the file being written; it reaches the session only through
// the camera's public operations, the shared stream state and the key-frame
// decipher it is given.
#include <QString>

#include <functional>
#include <mutex>
#include <string>

#include "WzP2PSDK/control/WzThread.h"

class WzCamera;
struct WzStreamState;

class WzCameraRecording {
public:
    // Deciphers the first bytes of a key frame in place, as the login asks.
    using KeyFrameDecipher = std::function<void(uint8_t *data, int length)>;
    WzCameraRecording(WzCamera &camera, WzStreamState &stream, KeyFrameDecipher decipher);
    ~WzCameraRecording();
    WzCameraRecording(const WzCameraRecording &) = delete;
    WzCameraRecording &operator=(const WzCameraRecording &) = delete;

    // The operations of WzCamera's recording block; any thread.
    void startRecording(const QString &path);
    void stopRecording();
    bool isRecordingThreadRunning() const { return threadRecording.isRunning(); }
    std::string recordingPath() const;
    void startRecordingThread(std::string path);
    void stopRecordingThread();

    WzWorkerSlot &thread() { return threadRecording; }

private:
    void doRecording(WzThread &t, const std::string &path);
    void setRecordingPath(std::string path);

    WzCamera &camera_;
    WzStreamState &stream_;
    const KeyFrameDecipher decipher_;

    mutable std::mutex recordingPathLock_;
    std::string recordingPath_;

    // Last: it stops first, while the state above is whole.
    WzWorkerSlot threadRecording;
};

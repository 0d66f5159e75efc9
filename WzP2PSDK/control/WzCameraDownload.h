#pragma once
// The recording download of one camera session: the request on channel 0,
// the reply that starts the download thread, and the thread that reads the
// blocks of channel 5 into the local file and reports progress and the
// outcome. It owns the download's folder, name, form and the camera's reply
// under one lock, and its worker; it reaches the session only through the
// camera's public operations and the shared stream state.
#include <QString>

#include <mutex>
#include <optional>
#include <string>

#include "WzP2PSDK/control/RecordsTime.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"
#include "WzP2PSDK/control/WzThread.h"

class WzCamera;
struct WzStreamState;

class WzCameraDownload {
public:
    WzCameraDownload(WzCamera &camera, WzStreamState &stream);
    ~WzCameraDownload();
    WzCameraDownload(const WzCameraDownload &) = delete;
    WzCameraDownload &operator=(const WzCameraDownload &) = delete;

    // The operations of WzCamera's download block; any thread.
    void startDownloadRecording3(TimeDay t, const QString &dir, const QString &file, int localType);
    void startDownloadRecording2(TimeDay t, const QString &dir, const QString &file);
    void startDownloadRecording(const TimeDay *t, const QString &dir, const QString &file);
    void stopDownloadRecording();
    void startDownloadThread();
    void stopDownloadThread();
    // Receive thread: the reply that starts the thread; true consumes it.
    bool chechCommandDownload(int type, const uint8_t *data, int size);

    WzWorkerSlot &thread() { return threadDownload; }

private:
    void doDownloadRecording(WzThread &t);

    WzCamera &camera_;
    WzStreamState &stream_;

    // Written by the caller, read by the receive thread and the download thread.
    std::mutex lock;
    std::string download_path;  // folder, ending with its separator
    std::string download_file;  // name without extension
    bool isdownH264file = false;  // keep the raw stream
    std::optional<DownloadInfoRecord> download_resp;

    // Last: it stops first, while the state above is whole.
    WzWorkerSlot threadDownload;
};

// The recording download of a camera session (see WzCameraDownload.h).
#include <QFile>

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

#include "WzP2PSDK/control/WzPlaybackDownload.h"
#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraDownload.h"
#include "WzP2PSDK/control/WzStreamState.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/tools/WzNSLog.h"

namespace {

// Tags every log line this file writes, passed as the next-to-last argument of each
// WZ_CLIENT_NSLOG call.
constexpr int kLogType = 1;
// Passed as the last log argument for ordinary events; kError marks failures.
constexpr int kInfo = 0;
constexpr int kError = 1;
// Passed as the last argument of WZ_P2P_StartChannel when the download channel is opened.
constexpr int kDownloadDrainReads = 10;
constexpr int kReadTimeoutMs = 100;
// The stop request carries this many zero bytes.
constexpr int kStopRequestSize = 8;
// 2^20, the factor that turns the reply's size in MiB into the byte total reported to the
// delegates.
constexpr int64_t kMiB = 1048576;
// A camera that sends nothing for this long has broken the stream off.
constexpr auto kStall = std::chrono::seconds(15);

// Keeps byte counts in the int range that the download callbacks take: a 3000 MiB reply gives
// 3145728000 bytes, above INT_MAX, so 2147483647 is reported.
int clampToInt(int64_t v) { return int(std::min<int64_t>(v, INT_MAX)); }

}  // namespace

WzCameraDownload::WzCameraDownload(WzCamera &camera, WzStreamState &stream) : camera_(camera), stream_(stream) {}

WzCameraDownload::~WzCameraDownload()
{
    // Joins the worker here in the body, before any member is destroyed, because the worker reads
    // camera_, stream_, lock and the strings until it returns.
    threadDownload.stopAndJoin();
}

void WzCameraDownload::startDownloadRecording3(TimeDay t, const QString &dir, const QString &file, int localType)
{
    {
        std::lock_guard<std::mutex> g(lock);
        // Only localType 2 keeps the raw stream; any other value behaves like
        // startDownloadRecording2.
        isdownH264file = localType == 2;
    }
    // Passing the address of the local copy is sound because startDownloadRecording uses it only
    // before it returns.
    startDownloadRecording(&t, dir, file);
}

void WzCameraDownload::startDownloadRecording2(TimeDay t, const QString &dir, const QString &file)
{
    {
        std::lock_guard<std::mutex> g(lock);
        isdownH264file = false;
    }
    startDownloadRecording(&t, dir, file);
}

void WzCameraDownload::startDownloadRecording(const TimeDay *t, const QString &dir, const QString &file)
{
    // A null time returns before any state is changed or anything is sent.
    if (!t)
        return;
    // Set before the request goes out, so that chechCommandDownload, on seeing the camera's reply,
    // starts the worker.
    stream_.isStart = true;
    WZ_CLIENT_NSLOG(Wz_NSLogEstr2, QStringLiteral("startDownloadRecording"), dir, file, kLogType, kInfo);
    {
        std::lock_guard<std::mutex> g(lock);
        // Stored in the local 8-bit file-name encoding, as the worker's options take std::string.
        download_path = QFile::encodeName(dir).toStdString();
        download_file = QFile::encodeName(file).toStdString();
    }
    // The download channel is opened before the request is sent.
    WZ_P2P_StartChannel(camera_.p2pSDKVersionValue(), camera_.sessionHandleValue(), P2P_CHANNEL_DOWNLOAD, kDownloadDrainReads);
    DownloadRequestRecord req;
    req.start = *t;
    // The request is serialized and sent on the command channel.
    const std::vector<uint8_t> bytes = req.model();
    camera_.sendIOCtrl(WZ_P2P_PB_DOWNLOAD_START, bytes.data(), int(bytes.size()));
}

void WzCameraDownload::stopDownloadRecording()
{
    // Cleared first, so a download reply that arrives during the stop finds no download requested
    // and starts no worker.
    stream_.isStart = false;
    {
        std::lock_guard<std::mutex> g(lock);
        download_path.clear();
        download_file.clear();
    }
    const uint8_t zeros[kStopRequestSize] = {};
    camera_.sendIOCtrl(WZ_P2P_PB_DOWNLOAD_STOP, zeros, kStopRequestSize);
    // The worker is joined before the session's reads are stopped.
    stopDownloadThread();
    WZ_P2P_StopRead(camera_.p2pSDKVersionValue(), camera_.sessionHandleValue());
}

bool WzCameraDownload::chechCommandDownload(int type, const uint8_t *data, int size)
{
    // Only a download-start reply of exactly DownloadInfoRecord::kSize bytes with data is taken;
    // every other message returns false untouched.
    if (uint32_t(type) != WZ_P2P_PB_DOWNLOAD_START || size != int(DownloadInfoRecord::kSize) || !data)
        return false;
    DownloadInfoRecord info;
    info.read(data, size_t(size));
    {
        std::lock_guard<std::mutex> g(lock);
        // Kept under the lock; the worker copies it when it begins.
        download_resp = info;
    }
    WZ_CLIENT_NSLOG(Wz_NSLogE6, QStringLiteral("download reply"), int(info.sizeMiB), info.value4, info.value6,
                    info.audioType, info.form, info.codec, 0, kLogType, kInfo);
    // A reply that arrives with no download requested is stored but starts nothing.
    if (stream_.isStart)
        startDownloadThread();
    return false;  // the delegates see the reply too
}

void WzCameraDownload::startDownloadThread()
{
    threadDownload.start([this](WzThread &t) { doDownloadRecording(t); });
}

void WzCameraDownload::stopDownloadThread()
{
    // The stop is requested before the read is interrupted, so the worker, once its read returns,
    // finds itself asked to stop.
    threadDownload.stop();
    // The read in progress returns at once; the worker is waited for (never
    // by itself), so nothing of this download is reported after the stop.
    WZ_P2P_StopRead(camera_.p2pSDKVersionValue(), camera_.sessionHandleValue());
    threadDownload.stopAndJoin();
}

void WzCameraDownload::doDownloadRecording(WzThread &t)
{
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("=============threadDownload start====================\n"), kLogType,
                    kInfo);
    // The worker keeps its own copies: a stop and a new start may replace
    // the session's while it runs.
    WzPlaybackDownload::Options o;
    DownloadInfoRecord info;
    {
        std::lock_guard<std::mutex> g(lock);
        // With no reply stored, the default-constructed record is used.
        if (download_resp)
            info = *download_resp;
        o.dir = download_path;
        o.file = download_file;
        o.raw = isdownH264file;
    }
    // At least one MiB: a size of 0 gives 1048576, a size of 5 gives 5242880.
    const int64_t total64 = int64_t(std::max<uint32_t>(info.sizeMiB, 1)) * kMiB;
    const int total = clampToInt(total64);
    o.form = info.form;
    o.audioType = info.audioType;
    // Only codec value 5 selects H.265.
    o.h265 = info.codec == 5;
    const int chip = camera_.getChipVersion();
    // A chip version of zero or below becomes 1.
    o.chipVersion = chip > 0 ? chip : 1;
    WZ_CLIENT_NSLOG(Wz_NSLogE4, QStringLiteral("download form"), o.form, o.audioType, o.h265 ? 5 : 4, o.raw ? 1 : 0, 0,
                    kLogType, kInfo);

    std::vector<uint8_t> block;
    WzPlaybackDownload out;
    // Stays -1 when a std::bad_alloc is thrown by either step below.
    int opened = -1;
    try {
        block.assign(WzPlaybackDownload::kBlockSize, 0);
        opened = out.open(o);
    } catch (const std::bad_alloc &) {
    }
    // Taken even when opening failed, as every report carries it.
    const std::string path = out.path();
    // A failed allocation is only logged; the delegates get no report.
    if (opened < 0) {
        WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("download buffers"), kLogType, kError);
        return;
    }
    // An open result of 1 means the file could not be created; this is reported with 0 bytes.
    if (opened == 1) {
        WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("download file cannot be created"), QString::fromStdString(path),
                        kLogType, kError);
        camera_.callbackDownloadState(total, 0, WZ_DOWNLOAD_STATE_FILE_ERROR, path);
        return;
    }
    camera_.callbackDownloadState(total, 0, WZ_DOWNLOAD_STATE_STARTED, path);

    bool finished = false;
    // The stall clock starts now, so a camera that never sends anything is given up after 15
    // seconds.
    auto lastBlock = std::chrono::steady_clock::now();
    while (t.isRunning()) {
        // Read again on every pass because the session may close while the worker runs.
        const int handle = camera_.sessionHandleValue();
        if (handle < 0) {
            // The session is gone: the stream has broken off.
            t.sleep(1.0);
            if (t.isRunning())
                camera_.callbackDownloadState(total, clampToInt(out.bytesSoFar()), WZ_DOWNLOAD_STATE_STREAM_ERROR, path);
            break;
        }
        // Reads at most one block, waiting up to 100 ms.
        const int r = WZ_P2P_ReadDownLoad(camera_.p2pSDKVersionValue(), handle, P2P_CHANNEL_DOWNLOAD, block.data(),
                                          int(block.size()), kReadTimeoutMs);
        // After a stop, the loop test ends the worker without any further report.
        if (!t.isRunning())
            continue;
        // A result shorter than the header carries no block: it is either an error code or nothing
        // to read yet.
        if (r < P2P_DOWNLOAD_HEADER_SIZE) {
            if (r == P2P_ERR_BAD_FRAME) {
                WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("download block broken"), r, 0, kLogType, kError);
                camera_.callbackDownloadState(total, clampToInt(out.bytesSoFar()), WZ_DOWNLOAD_STATE_STREAM_ERROR, path);
                break;
            }
            if (std::chrono::steady_clock::now() - lastBlock > kStall) {
                WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("download stalled"), r, 0, kLogType, kError);
                camera_.callbackDownloadState(total, clampToInt(out.bytesSoFar()), WZ_DOWNLOAD_STATE_STREAM_ERROR, path);
                break;
            }
            t.sleep(0.01);  // nothing readable yet
            continue;
        }
        // Only a block of at least header size resets the stall clock.
        lastBlock = std::chrono::steady_clock::now();
        const WzDownloadStep step = out.block(block.data(), r);
        const int so = clampToInt(out.bytesSoFar());
        // Any step not named here keeps reading without a report.
        if (step == WzDownloadStep::Progress) {
            camera_.callbackDownloadState(total, so, WZ_DOWNLOAD_STATE_PROGRESS, path);
        } else if (step == WzDownloadStep::Finished) {
            finished = true;
            break;
        } else if (step == WzDownloadStep::FileError) {
            WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("download file write failed"), so, 0, kLogType, kError);
            camera_.callbackDownloadState(total, so, WZ_DOWNLOAD_STATE_FILE_ERROR, path);
            break;
        } else if (step == WzDownloadStep::StreamError) {
            WZ_CLIENT_NSLOG(Wz_NSLogE1, QStringLiteral("download stream broken"), so, 0, kLogType, kError);
            camera_.callbackDownloadState(total, so, WZ_DOWNLOAD_STATE_STREAM_ERROR, path);
            break;
        }
    }
    // Closed before the finished report, so the file is complete when the delegates hear of it;
    // errors were already reported in the loop, and a stop gets no final report.
    out.close();
    if (finished)
        camera_.callbackDownloadState(total, clampToInt(out.bytesSoFar()), WZ_DOWNLOAD_STATE_FINISHED, path);
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("=============threadDownload end==================== "), kLogType, kInfo);
}

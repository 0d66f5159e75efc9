// The command channel of a camera session (see WzCameraCommand.h).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraCommand.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "base/ByteStream.h"

namespace {

constexpr int kLogType = 1;
constexpr int kInfo = 0;
constexpr int kError = 1;
constexpr int kReadTimeoutMs = 200;
constexpr double kPollSeconds = 0.1;  // the look for replies where the transport cannot tell of them
constexpr double kIdleSeconds = 1.0;  // longest sleep of an idle worker before it looks at its state again

bool isLoginCode(uint32_t type)
{
    return type == WZ_P2P_LOGIN || type == WZ_P2P_LOGIN_EXT;
}

// Payloads that carry a password or key in either direction: their bytes
// never reach the debug log.
bool bearsCredentials(uint32_t type)
{
    switch (type) {
    case WZ_P2P_LOGIN:
    case WZ_P2P_LOGIN_EXT:
    case WZ_P2P_SET_USER_PARAM:
    case WZ_P2P_SET_USER_PARAM_EXT:
    case WZ_P2P_GET_WIFI_PARAM:
    case WZ_P2P_SET_WIFI_PARAM:
    case WZ_P2P_SET_WIFI_CHECK:
    case WZ_P2P_GET_WIFI_PARAM_EXT:
    case WZ_P2P_SET_WIFI_PARAM_EXT:
    case WZ_P2P_GET_UUID_CRCKEY:
        return true;
    default:
        return false;
    }
}

// The SDK's debug line only: the OpenGL build, which has no debug flag,
// dumps no payload.
void logPayload(const char *what, uint32_t type, const uint8_t *data, int size, int result)
{
    if (!WzNSLog::prints(kLogType, kInfo))
        return;
    const QString bytes = bearsCredentials(type) ? QStringLiteral("(withheld)")
                                                 : QString::fromStdString(WzHexString(data, size));
    WZ_NSLOG(Wz_NSLogE3, QLatin1String(what) + QLatin1Char(' ') + bytes, int(type), size, result, 1, kLogType, kInfo);
}

}  // namespace

WzCameraCommand::WzCameraCommand(WzCamera &camera, std::shared_ptr<WzCommandQueue> queue, Session session)
    : camera_(camera), session_(std::move(session)), queueSendIOCtrl(std::move(queue))
{
}

WzCameraCommand::~WzCameraCommand()
{
    threadSendIOCtrl.stopAndJoin();
    threadReceiveIOCtrl.stopAndJoin();
}

void WzCameraCommand::clearThreadStates()
{
    bReadIOThreadState = false;
    bSendIOThreadState = false;
}

void WzCameraCommand::sendIOCtrl(int type, const uint8_t *data, int size)
{
    WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("sendIOCtrl"), type, size, 1, kLogType, kInfo);
    if (size < 0 || size > WzCamera::kMaxCommandPayload || (size > 0 && !data)) {
        WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("command payload refused"), type, size, 1, kLogType, kError);
        return;
    }
    if (uint32_t(type) == WZ_P2P_GET_ALARM_LOG)
        isGetAlarmLog = true;
    static const uint8_t kEmpty = 0;
    auto queue = queueSendIOCtrl;
    if (queue->addCtrl(type, size > 0 ? data : &kEmpty, size) != 0)
        WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("command queue full"), type, size, 1, kLogType, kError);
    if (auto t = threadSendIOCtrl.thread())
        t->weakup();
}

void WzCameraCommand::startIOThread()
{
    queueSendIOCtrl->Enpty();
    threadSendIOCtrl.start([this](WzThread &t) { doSendIOCtrl(t); });
    // A receive thread still running from the last session looks at the new
    // one at once rather than at the end of its idle wait.
    if (!threadReceiveIOCtrl.start([this](WzThread &t) { doReceiveIOCtrl(t); }))
        if (auto t = threadReceiveIOCtrl.thread())
            t->weakup();
}

void WzCameraCommand::stopIOThread()
{
    threadSendIOCtrl.stop();
    threadReceiveIOCtrl.stop();
    bReadIOThreadState = false;
    bSendIOThreadState = false;
}

bool WzCameraCommand::getCommandFunction(uint32_t code) const
{
    auto f = commandFunction();
    return f && f->getCmdFunction(code);
}

int WzCameraCommand::getChipVersion() const
{
    auto info = deviceInfo();
    return info ? info->getChipVersion() : 0;
}

std::shared_ptr<const WzDeviceInfo> WzCameraCommand::deviceInfo() const
{
    std::lock_guard<std::mutex> lk(recordsLock_);
    return deviceInfo_;
}

std::shared_ptr<const WzCommandFunction> WzCameraCommand::commandFunction() const
{
    std::lock_guard<std::mutex> lk(recordsLock_);
    return commandFunction_;
}

void WzCameraCommand::setCommandFunction(std::shared_ptr<const WzCommandFunction> function)
{
    std::lock_guard<std::mutex> lk(recordsLock_);
    commandFunction_ = std::move(function);
}

void WzCameraCommand::setDeviceInfo(std::shared_ptr<const WzDeviceInfo> info)
{
    std::lock_guard<std::mutex> lk(recordsLock_);
    deviceInfo_ = std::move(info);
}

// ---------------------------------------------------------------- send

void WzCameraCommand::doSendIOCtrl(WzThread &t)
{
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("send thread start"), camera_.uid(), kLogType, kInfo);
    const auto queue = queueSendIOCtrl;
    std::vector<uint8_t> buffer(WzCamera::kMaxCommandPayload);
    bool served = false;
    while (t.isRunning()) {
        const int handle = session_.handle([&](int h) {
            if (h < 0) {
                bReadIOThreadState = false;
                queue->Enpty();  // commands queued without a session are dropped
            }
        });
        if (handle < 0) {
            if (served)
                WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("send thread: no session"), camera_.uid(), kLogType,
                                kInfo);
            served = false;
            t.sleep(0.1);
            continue;
        }
        if (queue->isEmpty()) {
            // sendIOCtrl wakes it for the next command.
            t.waitUntil(kIdleSeconds, [&queue] { return !queue->isEmpty(); });
            continue;
        }
        std::lock_guard<std::mutex> step(commandSendStep_);
        if (sendNextCommand(handle, buffer)) {
            served = true;
            bReadIOThreadState = true;
        }
    }
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("send thread end"), camera_.uid(), kLogType, kInfo);
}

bool WzCameraCommand::sendNextCommand(int handle, std::vector<uint8_t> &buffer)
{
    int type = 0, size = 0;
    if (queueSendIOCtrl->getLast(&type, buffer.data(), WzCamera::kMaxCommandPayload, &size) != 0)
        return false;
    logPayload("send", uint32_t(type), buffer.data(), size, camera_.loginKind());

    const bool loginCode = isLoginCode(uint32_t(type));
    uint32_t crc = 0;
    uint32_t keyStamp = 0;
    session_.encipher(uint32_t(type), buffer.data(), size, crc, keyStamp);
    const int version = camera_.p2pSDKVersionValue();
    const int r = loginCode ? WZ_P2P_Cmd_RequestNewExt(version, handle, P2P_CHANNEL_COMMAND, uint32_t(type),
                                                       buffer.data(), size, crc, keyStamp)
                            : WZ_P2P_Cmd_Request(version, handle, P2P_CHANNEL_COMMAND, uint32_t(type), buffer.data(),
                                                 size);
    if (r < 0)
        WZ_CLIENT_NSLOG(Wz_NSLogE3, QStringLiteral("command write failed"), type, size, r, 1, kLogType, kError);
    return true;
}

void WzCameraCommand::flushCommands(int handle)
{
    const auto sender = threadSendIOCtrl.thread();
    if (handle < 0 || (sender && sender->isWorkerThread()))
        return;
    // The commands still queued are written here, on the closing thread,
    // after the one the send thread may be writing: a busy machine may not
    // run the send thread before the close. The stack then delivers what
    // was written before it sends its Close.
    std::lock_guard<std::mutex> step(commandSendStep_);
    std::vector<uint8_t> buffer(WzCamera::kMaxCommandPayload);
    while (!queueSendIOCtrl->isEmpty() && sendNextCommand(handle, buffer)) {
    }
}

// ---------------------------------------------------------------- receive

void WzCameraCommand::doReceiveIOCtrl(WzThread &t)
{
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("receive thread start"), camera_.uid(), kLogType, kInfo);
    std::vector<uint8_t> buffer(WzCamera::kReplyBuffer);
    bool served = false;
    // Replies are rare: where the transport tells of data on the reply
    // channels, the thread sleeps until some comes instead of looking.
    const auto arrived = std::make_shared<std::atomic<bool>>(true);
    while (t.isRunning()) {
        const int handle = session_.handle([&](int h) {
            if (h < 0)
                bSendIOThreadState = false;
        });
        if (handle < 0) {
            if (served)
                WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("receive thread: no session"), camera_.uid(), kLogType,
                                kInfo);
            served = false;
            t.sleep(kPollSeconds);
            continue;
        }
        served = true;
        bSendIOThreadState = true;
        const int version = camera_.p2pSDKVersionValue();
        // Set on every pass: the handle may name a new session since the last.
        const auto backend = WZ_P2P_GetBackend(version);
        const uint32_t channels = 1u << P2P_CHANNEL_COMMAND | 1u << P2P_CHANNEL_TALK | 1u << P2P_CHANNEL_RESPONSE2;
        const bool notified =
            backend && backend->setReadNotify(handle, channels, [arrived, worker = t.weak_from_this()] {
                arrived->store(true);
                if (const auto w = worker.lock())
                    w->notify();
            });
        // Cleared before the reads: data that comes during them wakes the
        // wait below at once.
        arrived->store(false);

        // Channel 0: replies to our commands.
        std::memset(buffer.data(), 0, buffer.size());
        uint32_t type = 0;
        int ext = 0;
        uint16_t crc = 0;
        int r = WZ_P2P_Cmd_ReadResponse(version, handle, P2P_CHANNEL_COMMAND, &type, buffer.data(), &ext, &crc,
                                        WzCamera::kReplyBuffer, kReadTimeoutMs);
        if (!t.isRunning())
            break;
        // A read takes one reply: where one came, more may wait behind it,
        // already told of, so the next pass comes at once.
        bool readSome = type != 0;
        if (type != 0) {
            if (!session_.readReply(type, ext, buffer.data(), r, crc))
                continue;
            logPayload("reply", type, buffer.data(), r, r);
        }
        if (r != P2P_ERR_NOTHING_TO_READ) {
            if (r < 0 && r != P2P_ERR_BAD_RESPONSE && r != P2P_ERR_REFUSED) {
                session_.breakSession(handle, r, P2P_CHANNEL_COMMAND);
                continue;
            }
            if (type != 0)
                dispatchReply(type, buffer.data(), r);
        }

        // Channel 4: replies the camera sends on its own; only a logged-in
        // session hands them on.
        if (t.isRunning()) {
            std::memset(buffer.data(), 0, buffer.size());
            type = 0;
            r = WZ_P2P_Cmd_ReadResponse(version, handle, P2P_CHANNEL_RESPONSE2, &type, buffer.data(), &ext, &crc,
                                        WzCamera::kReplyBuffer, kReadTimeoutMs);
            readSome = readSome || type != 0;
            if (t.isRunning() && camera_.getConnectState() == WZ_CONNECT_STATE_LOGGED_IN) {
                if (r > 0) {
                    session_.decipher(type, buffer.data(), r, crc);
                    camera_.callbackIOCtrl(int(type), buffer.data(), r, 0);
                } else if (r < 0 && r != P2P_ERR_NOTHING_TO_READ) {
                    session_.breakSession(handle, r, P2P_CHANNEL_RESPONSE2);
                    continue;
                }
            }
        }

        // Channel 1: the alarm log, while one is awaited.
        if (isGetAlarmLog) {
            std::vector<uint8_t> log(WzCamera::kAlarmLogBuffer);
            if (t.isRunning()) {
                type = 0;
                r = WZ_P2P_Cmd_ReadResponse(version, handle, P2P_CHANNEL_TALK, &type, log.data(), &ext, &crc,
                                            WzCamera::kAlarmLogBuffer, kReadTimeoutMs);
                if (t.isRunning() && type == WZ_P2P_GET_ALARM_LOG) {
                    if (r >= 0) {
                        session_.decipher(type, log.data(), r, crc);
                        camera_.callbackIOCtrl(WZ_P2P_GET_ALARM_LOG, log.data(), r, 0);
                        isGetAlarmLog = false;
                    } else if (r != P2P_ERR_NOTHING_TO_READ) {
                        session_.breakSession(handle, r, P2P_CHANNEL_TALK);
                        continue;
                    }
                }
            }
        }
        if (readSome)
            continue;
        if (notified && !isGetAlarmLog)
            t.waitUntil(kIdleSeconds, [&arrived] { return arrived->load(); });
        else
            t.sleep(kPollSeconds);
    }
    WZ_CLIENT_NSLOG(Wz_NSLogEstr, QStringLiteral("receive thread end"), camera_.uid(), kLogType, kInfo);
}

// The handler chain, then the delegates with what no handler consumed.
void WzCameraCommand::dispatchReply(uint32_t type, uint8_t *buffer, int result)
{
    const int code = int(type);
    if (session_.handlers(code, buffer, result))
        return;
    if (chechTransparent(code, buffer, result)) {
        const int length = transparent_.length();
        transparent_.reset();
        camera_.callbackIOCtrl(code, transparent_.data(), length, 0);
        return;
    }
    if (result == P2P_ERR_BAD_RESPONSE)
        camera_.callbackIOCtrl(code, buffer, P2P_ERR_BAD_RESPONSE, WZ_REPLY_STATUS_REFUSED);
    else if (result >= 0 && type != WZ_P2P_TRANSPARENT)
        camera_.callbackIOCtrl(code, buffer, result, 0);
}

bool WzCameraCommand::chechTransparent(int type, const uint8_t *data, int size)
{
    if (uint32_t(type) != WZ_P2P_TRANSPARENT)
        return false;
    WzTransparentData::Fragment f;
    const int r = transparent_.add(data, size, &f);
    WZ_CLIENT_NSLOG(Wz_NSLogE4, QStringLiteral("transparent fragment"), transparent_.length(), int(f.kind), f.length,
                    f.field, 0, kLogType, kInfo);
    if (f.taken < f.length)
        WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("transparent fragment cut"), f.length, f.taken, 0, kLogType, kError);
    return r == 1;
}

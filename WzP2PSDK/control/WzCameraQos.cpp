// Quality of service and the P2P alarm reader (see WzCameraQos.h).
#include <sys/utsname.h>

#include <cstring>
#include <string>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraQos.h"
#include "WzP2PSDK/control/WzStreamState.h"
#include "WzP2PSDK/control/WzQosParam.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/tools/WzNSLog.h"

namespace {

constexpr int kLogType = 1;
constexpr int kInfo = 0;
constexpr double kQosInterval = 2.0;
constexpr int kOldSystemVersion = 1012;
constexpr int kAlarmBuffer = 1024;
constexpr int kAlarmReadMs = 100;

// "iPhone9,1" -> 9 when the text starts with the name; -1 otherwise.
int modelNumber(const std::string &machine, const std::string &name)
{
    // compare from position 0 with the name's length just compares what text there is, so a
    // shorter machine string fails instead of throwing.
    if (machine.compare(0, name.size(), name) != 0)
        return -1;
    // The comma is searched after the name: with "iPad13,4" and "iPad" it is at 6, giving the
    // digits "13" and so 13; no comma, or one right after the name, gives -1.
    const size_t comma = machine.find(',', name.size());
    if (comma == std::string::npos || comma == name.size())
        return -1;
    // stoi throws on text without leading digits, and that also yields -1.
    try {
        return std::stoi(machine.substr(name.size(), comma - name.size()));
    } catch (...) {
        return -1;
    }
}

}  // namespace

bool WzCamera::getDeviceName()
{
    utsname u{};
    // When uname fails the host counts as newer.
    if (uname(&u) != 0)
        return true;
    const std::string machine = u.machine;
    const int phone = modelNumber(machine, "iPhone");
    const int pad = modelNumber(machine, "iPad");
    // False only for iPhone numbers below 7 or iPad numbers below 6; any other host, including one
    // where both lookups give -1, returns true.
    return !((phone >= 0 && phone < 7) || (pad >= 0 && pad < 6));
}

WzCameraQos::WzCameraQos(WzCamera &camera, WzStreamState &stream) : camera_(camera), stream_(stream) {}

WzCameraQos::~WzCameraQos()
{
    // Joining both threads here keeps either loop from touching camera_ or stream_ after this
    // object is gone.
    threadQos.stopAndJoin();
    threadP2PAlarm.stopAndJoin();
}

void WzCameraQos::startQosThread()
{
    threadQos.start([this](WzThread &t) { doQos(t); });
}

void WzCameraQos::stopQosThread()
{
    // Only asks the thread to end; the join happens in the destructor.
    threadQos.stop();
}

void WzCameraQos::doQos(WzThread &t)
{
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("=============threadQos start===================="), kLogType, kInfo);
    // Both counters are cleared at the start, so the first interval measures only this run.
    stream_.qosFrameCountInInterval = 0;
    stream_.qosRecvBitCount = 0;
    // The controller starts from the session's video parameters when a whole record is there,
    // otherwise from a zeroed record.
    uint8_t start[WzQosParam::kRecordSize] = {};
    {
        std::lock_guard<std::mutex> lk(stream_.videoParamLock_);
        if (stream_.video_param.size() >= sizeof start)
            std::memcpy(start, stream_.video_param.data(), sizeof start);
    }
    WzQosController qos(start);
    WzQosController::Inputs in;
    in.qosType = camera_.getCommandFunction(WZ_P2P_FUNC_QOS_EXT) ? 1 : 0;
    in.qosExt2 = camera_.getCommandFunction(WZ_P2P_FUNC_QOS_EXT2) ? 1 : 0;

    while (t.isRunning()) {
        // A wait set in qosWait_ replaces the plain sleep.
        if (qosWait_)
            qosWait_(t, kQosInterval);
        else
            t.sleep(kQosInterval);
        if (!t.isRunning())
            break;
        // Without a session the counters are not read, so their counts carry over to the first
        // interval with one.
        if (camera_.sessionHandleValue() < 0)
            continue;
        // Taken and cleared at once, so a frame counted meanwhile goes into
        // the next interval instead of being lost.
        const int frames = stream_.qosFrameCountInInterval.exchange(0);
        const int bytes = stream_.qosRecvBitCount.exchange(0);
        const uint32_t readerTime = stream_.qosSaveFrameTime.load();
        WZ_CLIENT_NSLOG(Wz_NSLogE2, QStringLiteral("qos interval: frames, bytes"), frames, bytes, 0, kLogType, kInfo);
        camera_.CallVideoInfo(frames, bytes);

        in.connectMode = camera_.connectModeValue();
        const WzCamera::StreamFormat format = camera_.streamFormat();
        in.height = format.height;
        in.width = format.width;
        in.chipType = camera_.getChipVersion();
        const auto info = camera_.deviceInfo();
        in.limitMaxBitRate = info && info->isLimitMaxBitRate();
        const auto outcome = qos.interval(frames, bytes, readerTime, in);
        if (outcome == WzQosController::Outcome::Skipped) {
            // Nothing measured: this interval's counts stay for the next.
            stream_.qosFrameCountInInterval += frames;
            stream_.qosRecvBitCount += bytes;
            WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("qos: no frame rate in force"), kLogType, kInfo);
            continue;
        }
        // An unchanged outcome writes and sends nothing.
        if (outcome != WzQosController::Outcome::Changed)
            continue;

        uint8_t *cur = qos.current();
        stream_.isQosSetVideo = true;
        const bool fish = camera_.getmold() == 1;
        // When getmold() returns 1 the level field is forced to 1 before any other change.
        if (fish)
            WzQosParam::setField(cur, WzQosParam::kOffLevel, 1);
        uint32_t sessionLevel = 0;
        {
            std::lock_guard<std::mutex> lk(stream_.videoParamLock_);
            if (stream_.video_param.size() >= size_t(WzQosParam::kRecordSize))
                sessionLevel = WzQosParam::field(stream_.video_param.data(), WzQosParam::kOffLevel);
        }
        const uint32_t fps = WzQosParam::field(cur, WzQosParam::kOffFrameRate);
        // Division comes before the multiplication: a fourth field of 600 at 20 frames/s becomes
        // 600/20*10 = 300, and 610 gives 300 as well.
        if (stream_.SystemVersion <= kOldSystemVersion && format.videoType == 5 && sessionLevel == 1 && !WzCamera::getDeviceName() &&
            fps > 0) {
            // Old hosts decode H.265 only at 10 frames/s.
            WzQosParam::setField(cur, WzQosParam::kOffFourth, WzQosParam::field(cur, WzQosParam::kOffFourth) / fps * 10);
            WzQosParam::setField(cur, WzQosParam::kOffFrameRate, 10);
        }
        {
            std::lock_guard<std::mutex> lk(stream_.videoParamLock_);
            // The adjusted record becomes the session's video parameters even when the test below
            // keeps it from being sent.
            stream_.video_param.assign(cur, cur + WzQosParam::kRecordSize);
        }
        const uint32_t stream = WzQosParam::field(cur, WzQosParam::kOffStream);
        const uint32_t sentFps = WzQosParam::field(cur, WzQosParam::kOffFrameRate);
        WZ_CLIENT_NSLOG(Wz_NSLogE3, QStringLiteral("qos: new frame rate, bit rate, level"), int(sentFps),
                        int(WzQosParam::field(cur, WzQosParam::kOffBitRate)),
                        int(WzQosParam::field(cur, WzQosParam::kOffLevel)), 0, kLogType, kInfo);
        // Sent only for stream 0 or 1, never when getmold() is 1 with more than 15 frames/s, and
        // only if no stop came during the computation.
        if (t.isRunning() && stream <= 1 && !(fish && sentFps > 15))
            camera_.sendIOCtrl(camera_.getCmdSetVideoParam(), cur, WzQosParam::kRecordSize);
    }
    WZ_CLIENT_NSLOG(Wz_NSLogE, QStringLiteral("=============threadQos end===================="), kLogType, kInfo);
}

// ---------------------------------------------------------------- P2P alarm

void WzCameraQos::setP2PAlarm(bool on)
{
    // Turning it off stops the reader; turning it on does not start one, startP2PAlarmThread must
    // follow.
    isP2PAlarm = on;
    if (!on)
        stopP2PAlarmThread();
}

void WzCameraQos::startP2PAlarmThread()
{
    // Does nothing unless the flag is set.
    if (isP2PAlarm)
        threadP2PAlarm.start([this](WzThread &t) { doP2PAlarm(t); });
}

void WzCameraQos::stopP2PAlarmThread()
{
    threadP2PAlarm.stop();
}

void WzCameraQos::doP2PAlarm(WzThread &t)
{
    std::vector<uint8_t> buffer(kAlarmBuffer);
    while (t.isRunning()) {
        const int handle = camera_.sessionHandleValue();
        if (handle < 0) {
            t.sleep(0.1);
            continue;
        }
        uint32_t code = 0;
        int ext = 0;
        uint16_t crc = 0;
        // Reads from the second response channel for at most 100 ms; a positive result is the byte
        // count handed on as the reply's size.
        const int r = WZ_P2P_Cmd_ReadResponse(camera_.p2pSDKVersionValue(), handle, P2P_CHANNEL_RESPONSE2, &code,
                                              buffer.data(), &ext, &crc, kAlarmBuffer, kAlarmReadMs);
        // A read of 0 or below, or a stop meanwhile, hands nothing on and waits before the next
        // read.
        if (r > 0 && t.isRunning())
            camera_.callbackIOCtrl(int(code), buffer.data(), r, 0);
        else
            t.sleep(1.0);
        t.sleep(1.0);
    }
}

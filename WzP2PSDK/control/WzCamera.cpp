// The camera session object: creation, the calls its parts are given, the
// stop of every worker, and the connect and live-view operations their parts
// own.
#include "WzP2PSDK/control/WzCamera.h"

#include <QImage>

#include "WzP2PSDK/control/WzCameraAudio.h"
#include "WzP2PSDK/control/WzCameraCommand.h"
#include "WzP2PSDK/control/WzCameraConnect.h"
#include "WzP2PSDK/control/WzCameraDownload.h"
#include "WzP2PSDK/control/WzCameraLive.h"
#include "WzP2PSDK/control/WzCameraLogin.h"
#include "WzP2PSDK/control/WzCameraPlayback.h"
#include "WzP2PSDK/control/WzCameraQos.h"
#include "WzP2PSDK/control/WzCameraRecording.h"
#include "WzP2PSDK/data/VTDecode.h"
#include "WzP2PSDK/metalview/WzPlayChange.h"
#include "WzP2PSDK/push/WzPush.h"
#include "platform/foundation/Dispatch.h"

// The constructor is protected, so std::make_shared cannot reach it; the object is built with new
// and handed straight to a shared_ptr, which enable_shared_from_this needs before shared_from_this
// can be used.
std::shared_ptr<WzCamera> WzCamera::initWithUid(const QString &uid, const QString &username,
                                                const QString &password)
{
    return std::shared_ptr<WzCamera>(new WzCamera(uid, username, password));
}

// Members are built in declaration order: the WzStreamState base, queueSendIOCtrl, uid_, the
// delegate state, then the parts from connect_ to qos_. The session lambdas only capture this and
// look the parts up when called, so connect_ may be given calls into login_ and command_ before
// those exist, as long as none is called during construction. live_ reads playback_->seek() here,
// so playback_ must stay declared before live_.
WzCamera::WzCamera(const QString &uid, const QString &username, const QString &password)
    : queueSendIOCtrl(std::make_shared<WzCommandQueue>()),
      uid_(uid),
      connect_(std::make_unique<WzCameraConnect>(*this, connectSession())),
      login_(std::make_unique<WzCameraLogin>(*this, username, password, loginSession())),
      command_(std::make_unique<WzCameraCommand>(*this, queueSendIOCtrl, commandSession())),
      audio_(std::make_unique<WzCameraAudio>(*this, static_cast<WzStreamState &>(*this))),
      download_(std::make_unique<WzCameraDownload>(*this, static_cast<WzStreamState &>(*this))),
      playback_(std::make_unique<WzCameraPlayback>(
          *this, static_cast<WzStreamState &>(*this),
          WzCameraPlayback::FrameWorkers{[this] { live_->startFrameWorkers(true); },
                                         [this] { live_->stopFrameWorkers(); }})),
      live_(std::make_unique<WzCameraLive>(*this, static_cast<WzStreamState &>(*this), playback_->seek(),
                                           liveSession())),
      recording_(std::make_unique<WzCameraRecording>(
          *this, static_cast<WzStreamState &>(*this),
          [this](uint8_t *data, int length) { login_->decipherReply(0, data, length, 0, false); })),
      qos_(std::make_unique<WzCameraQos>(*this, static_cast<WzStreamState &>(*this)))
{
    // Every part exists by now, so the state goes through connect_ like any later change.
    setConnectState(WZ_CONNECT_STATE_OFFLINE);
}

// Each call forwards to connect_ or login_ at the moment it runs, not when the session is built.
WzCameraCommand::Session WzCamera::commandSession()
{
    WzCameraCommand::Session s;
    s.handle = [this](const std::function<void(int)> &underLock) { return connect_->handleUnderLock(underLock); };
    s.encipher = [this](uint32_t type, uint8_t *data, int size, uint32_t &crc, uint32_t &keyStamp) {
        login_->encipherCommand(type, data, size, crc, keyStamp);
    };
    s.readReply = [this](uint32_t type, int ext, uint8_t *data, int result, uint16_t crc) {
        return login_->readCommandReply(type, ext, data, result, crc);
    };
    s.decipher = [this](uint32_t type, uint8_t *data, int result, uint16_t crc) {
        // Only login kind 1 deciphers replies; with any other kind the bytes reach the handlers as
        // received.
        if (login_->loginEXT == 1)
            login_->decipherReply(type, data, result, crc, false);
    };
    // The login's handler first, then each stream area's.
    s.handlers = [this](int code, uint8_t *buffer, int result) {
        // The || chain stops at the first handler that returns true, so a reply the login consumes
        // never reaches the stream handlers. The byte count is passed as both size and result.
        return login_->chechCommandLogin(code, buffer, result, result) || chechCommandLiveShow(code, buffer, result, result) ||
               chechCommandTalk(code, buffer, result, result) || chechCommandPlackback(code, buffer, result, result) ||
               chechCommandDownload(code, buffer, result, result);
    };
    s.breakSession = [this](int handle, int result, int channel) { connect_->breakSession(handle, result, channel); };
    return s;
}

// The login part reaches the connect side only through these calls; the capability record is
// stored on the camera, the device info on the command channel.
WzCameraLogin::Session WzCamera::loginSession()
{
    WzCameraLogin::Session s;
    s.connectRunning = [this] { return connect_->hasConnectThread(); };
    s.closeSession = [this] { return connect_->closeSession(); };
    s.loggedInBefore = [this] { return connect_->loggedInBefore(); };
    s.setLoggedIn = [this] { connect_->setLoggedIn(); };
    s.stopForWrongPassword = [this] { connect_->Pwd_Error(); };
    s.askedUid = [this] { return connect_->askedUid(); };
    s.setCommandFunction = [this](std::shared_ptr<const WzCommandFunction> f) { setCommandFunction(std::move(f)); };
    s.setDeviceInfo = [this](std::shared_ptr<const WzDeviceInfo> info) { command_->setDeviceInfo(std::move(info)); };
    return s;
}

// Key frames are deciphered as type 0 with a zero checksum, the same call the recording part is
// given in the constructor.
WzCameraLive::Session WzCamera::liveSession()
{
    WzCameraLive::Session s;
    s.decipherKeyFrame = [this](uint8_t *data, int length) { login_->decipherReply(0, data, length, 0, false); };
    s.takeSessionHandle = [this](int handle) { return connect_->takeSessionHandle(handle); };
    s.startQos = [this] { qos_->startQosThread(); };
    s.stopQos = [this] { qos_->stopQosThread(); };
    s.startAudioDecode = [this] { audio_->startDecodeThread(); };
    // A reference to the audio part's own slot, so live view can manage the audio decode worker
    // without owning it.
    s.audioDecodeThread = [this]() -> WzWorkerSlot & { return audio_->decodeThread(); };
    return s;
}

// The first two write the login part's fields directly; the stop calls run the camera's own stream
// endings.
WzCameraConnect::Session WzCamera::connectSession()
{
    WzCameraConnect::Session s;
    s.setLoginKind = [this](int kind) { login_->loginEXT = kind; };
    s.setLoginForm = [this](int form) { login_->login_flag = form; };
    s.flushCommands = [this](int handle) { command_->flushCommands(handle); };
    s.clearCommandStates = [this] { command_->clearThreadStates(); };
    s.stopLive = [this] { stopLive(); };
    s.stopQos = [this] { stopQos(); };
    s.stopRecordingThread = [this] { stopRecordingThread(); };
    return s;
}

// Workers are stopped and joined before the session is closed, so none of them is still using it
// when it goes. The parts themselves are destroyed after this body, in reverse declaration order.
WzCamera::~WzCamera()
{
    stopWorkersAndJoin();
    connect_->closeSession();
    if (mplaychange)
        mplaychange->clearFrame();
}

// Only signals: the connect is stopped first, then each of the twelve slots is told to stop, and
// nothing is waited for.
void WzCamera::stopAllWorkers()
{
    connect_->stopConnect();
    for (WzWorkerSlot *slot : workerSlots())
        slot->stop();
}

// Waits in order: for an open in progress to end, then, after the image view is released, for each
// slot to finish; the gate is left only once every worker has been joined.
void WzCamera::stopWorkersAndJoin()
{
    stopAllWorkers();
    connect_->waitForOpenEnd();
    live_->releaseImageView();
    for (WzWorkerSlot *slot : workerSlots())
        slot->stopAndJoin();
    connect_->leaveGate();
}

// Calling off every connect before any camera stops keeps a camera that is still waiting from
// starting up while others are already stopping. The joins run on up to threads workers, each
// taking one camera index.
void WzCamera::stopTogether(const std::vector<std::shared_ptr<WzCamera>> &cameras, std::size_t threads)
{
    for (const auto &c : cameras)
        c->connect_->callOff();
    for (const auto &c : cameras)
        c->stopAllWorkers();
    wz::applyConcurrently(cameras.size(), threads, [&cameras](std::size_t i) { cameras[i]->stopWorkersAndJoin(); });
}

// The twelve slots stop and join in this order: the connect thread first, then the command, live,
// audio, quality-of-service, alarm, recording and download workers.
std::array<WzWorkerSlot *, 12> WzCamera::workerSlots()
{
    return {&connect_->thread(),   &command_->sendThread(), &command_->receiveThread(), &live_->readerThread(),
            &live_->decodeThread(), &audio_->decodeThread(),  &audio_->sendThread(),       &qos_->qosThread(),
            &qos_->alarmThread(),   &recording_->thread(),    &download_->thread(),        &audio_->playRecThread()};
}

// ---------------------------------------------------------------- connect

bool WzCamera::getThreadState() const
{
    // Busy while the command threads report work or the connect side is still connecting.
    return command_->threadsBusy() || connect_->connecting();
}

std::optional<std::string> WzCamera::getRedirectUrl(const std::string &host, int port, const std::string &path)
{
    // A direct pass-through to the push client's query; the C strings are valid only for the
    // length of the call.
    return WZUPGrade_GetRedirctUrl(host.c_str(), port, path.c_str());
}

std::optional<std::string> WzCamera::getRedirectUrl_EXT(const std::string &host, int port, const std::string &path,
                                                        int seconds)
{
    return WZUPGrade_GetRedirctUrl_EXT(host.c_str(), port, path.c_str(), seconds);
}

// The connect and state operations below only forward to the connect part, which holds their state
// and locking.
void WzCamera::connect()
{
    connect_->connect();
}

void WzCamera::disconnect()
{
    connect_->disconnect();
}

void WzCamera::disconnect_session()
{
    connect_->disconnect_session();
}

void WzCamera::disconnect_inner(int report)
{
    connect_->disconnect_inner(report);
}

void WzCamera::delete_camera()
{
    connect_->delete_camera();
}

void WzCamera::setConnectState(int state)
{
    connect_->setConnectState(state);
}

int WzCamera::getConnectState() const
{
    return connect_->getConnectState();
}

void WzCamera::setReconnectTimes(int seconds)
{
    connect_->setReconnectTimes(seconds);
}

int WzCamera::reconnectInterval() const
{
    return connect_->reconnectInterval();
}

void WzCamera::setLoginTimeout(int milliseconds)
{
    connect_->setLoginTimeout(milliseconds);
}

void WzCamera::setConnectWait(ConnectWait wait)
{
    connect_->setConnectWait(std::move(wait));
}

void WzCamera::setConnectEnding(std::function<void()> hook)
{
    connect_->setConnectEnding(std::move(hook));
}

bool WzCamera::hasConnectThread() const
{
    return connect_->hasConnectThread();
}

std::string WzCamera::FindP2PSer(const QString &prefix)
{
    return connect_->FindP2PSer(prefix);
}

int WzCamera::GetList4Ser2UserDef(const QString &uid)
{
    return connect_->GetList4Ser2UserDef(uid);
}

// Static, so it needs no camera: the prefix rule lives on WzCameraConnect.
QString WzCamera::uidPrefix(const QString &uid)
{
    return WzCameraConnect::uidPrefix(uid);
}

int WzCamera::sessionHandleValue() const
{
    return connect_->sessionHandleValue();
}

int WzCamera::connectModeValue() const
{
    return connect_->connectModeValue();
}

int WzCamera::p2pSDKVersionValue() const
{
    return connect_->p2pSDKVersionValue();
}

void WzCamera::getDevLogin_flag()
{
    connect_->getDevLogin_flag();
}

void WzCamera::doConnect(WzThread &t)
{
    connect_->doConnect(t);
}

void WzCamera::startOlderConnect()
{
    connect_->startOlderConnect();
}

// Static on WzCameraConnect, so the servers set here apply to every camera's older connect loop.
void WzCamera::setOlderConnectServers(std::string first, std::string second)
{
    WzCameraConnect::setOlderConnectServers(std::move(first), std::move(second));
}

// ---------------------------------------------------------------- live view and decoding

void WzCamera::startLiveShow(int quality)
{
    // The live-view operations below forward to the live part; the ones that are static call
    // WzCameraLive or VTDecode without an instance.
    live_->startLiveShow(quality);
}

void WzCamera::stopLiveShow()
{
    live_->stopLiveShow();
}

void WzCamera::stopLive()
{
    // The ending the session's close paths use (through connectSession), as distinct from the
    // public stopLiveShow.
    live_->stopLiveShowThread();
}

bool WzCamera::chechCommandLiveShow(int type, const uint8_t *data, int size, int result)
{
    return live_->chechCommandLiveShow(type, data, size, result);
}

void WzCamera::SetEnable2CVPBR()
{
    live_->SetEnable2CVPBR();
}

void WzCamera::SetDisable2CVPBR()
{
    live_->SetDisable2CVPBR();
}

void WzCamera::SetDecodeVidtoType(int systemVersion, int decodeType)
{
    live_->SetDecodeVidtoType(systemVersion, decodeType);
}

void WzCamera::SetDecode_Ing(int flag)
{
    live_->SetDecode_Ing(flag);
}

QString WzCamera::audioTypeString() const
{
    return live_->audioTypeString();
}

bool WzCamera::decodedPictureSize(uint32_t &width, uint32_t &height) const
{
    return live_->decodedPictureSize(width, height);
}

uint64_t WzCamera::streamRun() const
{
    return live_->streamRun();
}

QImage WzCamera::getSnapshot()
{
    // Mode 0 with zero sizes gives the picture at its own size.
    return live_->getSnapshot_EXT(0, 0, 0);
}

QImage WzCamera::getSnapshot_EXT(int mode, int ow, int oh)
{
    return live_->getSnapshot_EXT(mode, ow, oh);
}

int WzCamera::ShowPic(const QString &path)
{
    return WzCameraLive::ShowPic(path);
}

int WzCamera::FindHead(const uint8_t *data, int start, int end)
{
    return VTDecode::FindHead(data, start, end);
}

void WzCamera::SetImgview(QWidget *parent)
{
    live_->SetImgview(parent);
}

void WzCamera::SetImgviewFrame(const QRectF &frame)
{
    live_->SetImgviewFrame(frame);
}

void WzCamera::RemImgview()
{
    live_->RemImgview();
}

const std::shared_ptr<WzImageViewPath> &WzCamera::imageViewPath() const
{
    return live_->imageViewPath();
}

QObject *WzCamera::monitor() const
{
    return live_->monitor();
}

void WzCamera::setMonitor(QObject *view)
{
    live_->setMonitor(view);
}

void WzCamera::setMonitor(QObject *view, int unused)
{
    live_->setMonitor(view, unused);
}

// The layout arguments are accepted and dropped; only the view and the unused value go on to the
// live part.
void WzCamera::setMonitor(QObject *view, int unused, int, int, float, float, float, float, float, float)
{
    live_->setMonitor(view, unused);
}

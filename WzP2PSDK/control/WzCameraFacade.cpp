// The camera's operations that belong to one of its parts: each forwards to
// the part that owns the concern's state and workers.
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraAudio.h"
#include "WzP2PSDK/control/WzCameraCommand.h"
#include "WzP2PSDK/control/WzCameraDownload.h"
#include "WzP2PSDK/control/WzCameraLogin.h"
#include "WzP2PSDK/control/WzCameraPlayback.h"
#include "WzP2PSDK/control/WzCameraQos.h"
#include "WzP2PSDK/control/WzCameraRecording.h"

// ---------------------------------------------------------------- login

void WzCamera::login()
{
    login_->login();
}

// The variant is passed to the login part unchanged.
void WzCamera::login_EXT(int variant)
{
    login_->login_EXT(variant);
}

void WzCamera::login_NewEXT(int variant)
{
    login_->login_NewEXT(variant);
}

QString WzCamera::username() const
{
    return login_->username();
}

void WzCamera::setUsername(const QString &username)
{
    login_->setUsername(username);
}

QString WzCamera::password() const
{
    return login_->password();
}

void WzCamera::setPassword(const QString &password)
{
    login_->setPassword(password);
}

int WzCamera::getEncryptionFlag() const
{
    // These getters read the login part's atomics with load(), so they take no lock and may return
    // a value that the login code changes right after.
    return login_->mpwdflag.load();
}

int WzCamera::getmold() const
{
    return login_->fishmode.load();
}

int WzCamera::getDevtype35m() const
{
    return login_->Devtype3_5m.load();
}

int WzCamera::getCmdSetVideoParam() const
{
    return login_->CMD_SET_VIDEO_PARAM.load();
}

bool WzCamera::getIsQos() const
{
    return login_->isQos.load();
}

int WzCamera::loginKind() const
{
    // Reads loginEXT, while loginFlagValue below reads login_flag.
    return login_->loginEXT.load();
}

int WzCamera::loginFlagValue() const
{
    return login_->login_flag.load();
}

// ---------------------------------------------------------------- command channel

void WzCamera::sendIOCtrl(int type, const uint8_t *data, int size)
{
    // All command sends go through here, including the download part's requests.
    command_->sendIOCtrl(type, data, size);
}

void WzCamera::startIOThread()
{
    command_->startIOThread();
}

void WzCamera::stopIOThread()
{
    command_->stopIOThread();
}

bool WzCamera::getCommandFunction(uint32_t code) const
{
    return command_->getCommandFunction(code);
}

int WzCamera::getChipVersion() const
{
    // The download worker reads this value and treats zero or below as 1.
    return command_->getChipVersion();
}

std::shared_ptr<const WzDeviceInfo> WzCamera::deviceInfo() const
{
    return command_->deviceInfo();
}

std::shared_ptr<const WzCommandFunction> WzCamera::commandFunction() const
{
    return command_->commandFunction();
}

void WzCamera::setCommandFunction(std::shared_ptr<const WzCommandFunction> function)
{
    // The pointer is moved into the command part, not copied.
    command_->setCommandFunction(std::move(function));
}

void WzCamera::dispatchReply(uint32_t type, uint8_t *buffer, int result)
{
    command_->dispatchReply(type, buffer, result);
}

// ---------------------------------------------------------------- audio

void WzCamera::startListening()
{
    audio_->startListening();
}

void WzCamera::stopListening()
{
    audio_->stopListening();
}

void WzCamera::PausePlayAudio()
{
    // Pausing and resuming audio only toggle isPlayAudio on the camera itself; the audio part is
    // not called.
    isPlayAudio = false;
}

void WzCamera::ResumePlayAudio()
{
    isPlayAudio = true;
}

void WzCamera::startTalk()
{
    audio_->startTalk();
}

void WzCamera::stopTalk()
{
    audio_->stopTalk();
}

void WzCamera::startSendAudioThread()
{
    audio_->startSendAudioThread();
}

void WzCamera::stopSendAudioThread()
{
    audio_->stopSendAudioThread();
}

void WzCamera::recvRecording(const uint8_t *data, int64_t length)
{
    audio_->recvRecording(data, length);
}

int WzCamera::startRecordingAudio(const QString &path)
{
    return audio_->startRecordingAudio(path);
}

int WzCamera::stopRecordingAudio()
{
    return audio_->stopRecordingAudio();
}

void WzCamera::startPlayRecordAudio(const QString &path)
{
    audio_->startPlayRecordAudio(path);
}

void WzCamera::stopPlayRecordAudio()
{
    audio_->stopPlayRecordAudio();
}

void WzCamera::startSendRecordAudio(const QString &path)
{
    audio_->startSendRecordAudio(path);
}

void WzCamera::stopSendRecordAudio()
{
    audio_->stopSendRecordAudio();
}

void WzCamera::startPlayrecAudioThread()
{
    audio_->startPlayrecAudioThread();
}

void WzCamera::stopPlayrecAudioThread()
{
    audio_->stopPlayrecAudioThread();
}

void WzCamera::setAudioCaptureSource(AudioCaptureFactory factory)
{
    audio_->setAudioCaptureSource(std::move(factory));
}

bool WzCamera::chechCommandTalk(int type, const uint8_t *, int, int result)
{
    // Only the type and result reach the audio part; the data and size are dropped.
    return audio_->chechCommandTalk(type, result);
}

// ---------------------------------------------------------------- download

void WzCamera::startDownloadRecording3(TimeDay t, const QString &dir, const QString &file, int localType)
{
    // Only localType 2 makes the download keep the raw stream.
    download_->startDownloadRecording3(t, dir, file, localType);
}

void WzCamera::startDownloadRecording2(TimeDay t, const QString &dir, const QString &file)
{
    download_->startDownloadRecording2(t, dir, file);
}

void WzCamera::startDownloadRecording(const TimeDay *t, const QString &dir, const QString &file)
{
    // A null time is ignored by the download part.
    download_->startDownloadRecording(t, dir, file);
}

void WzCamera::stopDownloadRecording()
{
    download_->stopDownloadRecording();
}

void WzCamera::startDownloadThread()
{
    download_->startDownloadThread();
}

void WzCamera::stopDownloadThread()
{
    download_->stopDownloadThread();
}

bool WzCamera::chechCommandDownload(int type, const uint8_t *data, int size, int)
{
    // The result is dropped; the download part always returns false, so the reply also reaches the
    // delegates.
    return download_->chechCommandDownload(type, data, size);
}

// ---------------------------------------------------------------- local recording

void WzCamera::startRecording(const QString &path)
{
    recording_->startRecording(path);
}

void WzCamera::stopRecording()
{
    recording_->stopRecording();
}

bool WzCamera::isRecordingThreadRunning() const
{
    return recording_->isRecordingThreadRunning();
}

bool WzCamera::waitRecordingThreadEnd(std::chrono::steady_clock::time_point deadline) const
{
    return recording_->waitRecordingThreadEnd(deadline);
}

std::string WzCamera::recordingPath() const
{
    return recording_->recordingPath();
}

void WzCamera::startRecordingThread(std::string path)
{
    recording_->startRecordingThread(std::move(path));
}

void WzCamera::stopRecordingThread()
{
    recording_->stopRecordingThread();
}

// ---------------------------------------------------------------- quality of service

void WzCamera::startQosThread()
{
    qos_->startQosThread();
}

void WzCamera::stopQosThread()
{
    qos_->stopQosThread();
}

void WzCamera::stopQos()
{
    // Does the same as stopQosThread.
    qos_->stopQosThread();
}

void WzCamera::setQosWait(QosWait wait)
{
    qos_->setQosWait(std::move(wait));
}

bool WzCamera::getP2PAlarm() const
{
    return qos_->getP2PAlarm();
}

void WzCamera::setP2PAlarm(bool on)
{
    qos_->setP2PAlarm(on);
}

void WzCamera::startP2PAlarmThread()
{
    qos_->startP2PAlarmThread();
}

void WzCamera::stopP2PAlarmThread()
{
    qos_->stopP2PAlarmThread();
}

const WzWorkerSlot &WzCamera::p2pAlarmThread() const
{
    // Returns a reference into the QoS part, valid only as long as that part exists.
    return qos_->alarmThread();
}

// ---------------------------------------------------------------- SD-card playback

void WzCamera::startPlayback2(TimeDay t)
{
    playback_->startPlayback2(t);
}

void WzCamera::startPlayback(const TimeDay *t)
{
    playback_->startPlayback(t);
}

// The QObject is ignored; this behaves like the one-argument overload.
void WzCamera::startPlayback2(TimeDay t, QObject *)
{
    playback_->startPlayback2(t);
}

// The QObject is ignored here too.
void WzCamera::startPlayback(const TimeDay *t, QObject *)
{
    playback_->startPlayback(t);
}

void WzCamera::stopPlayback()
{
    playback_->stopPlayback();
}

void WzCamera::startPlaybackNew(TimeDay start, TimeDay end, int moveTime, int number, int position, int devition)
{
    playback_->startPlaybackNew(start, end, moveTime, number, position, devition);
}

void WzCamera::stopPlaybackNew()
{
    playback_->stopPlaybackNew();
}

void WzCamera::startPlaybackThread()
{
    playback_->startPlaybackThread();
}

void WzCamera::stopPlaybackThread()
{
    playback_->stopPlaybackThread();
}

bool WzCamera::chechCommandPlackback(int type, const uint8_t *data, int size, int)
{
    // The result argument is dropped; the playback part gets only the type, data and size.
    return playback_->chechCommandPlackback(type, data, size);
}

TimeDay WzCamera::getTimeDay(int64_t seconds)
{
    // Reads the seconds as local wall time in the system time zone, for example 3600 in a UTC+2
    // zone gives 03:00 on 1970-01-01, and formats it with the system locale.
    return TimeDay::at(QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::systemTimeZone()), QLocale::system());
}

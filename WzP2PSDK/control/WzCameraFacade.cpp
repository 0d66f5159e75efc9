// The camera's operations that belong to one of its parts: each forwards to
// the part that owns the concern's state and workers.
#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraAudio.h"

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
    return audio_->chechCommandTalk(type, result);
}

void WzCamera::startAudioDecodeThread()
{
    audio_->startDecodeThread();
}

WzWorkerSlot &WzCamera::audioDecodeThread()
{
    return audio_->decodeThread();
}

// Camera reply bytes into the session's own reply handling: the handler
// chain of the receive thread (login, live view, talk, playback, download,
// transparent fragments) and then the delegates, as the receive thread hands
// each reply on; and the playback records read by themselves.
//
// The first byte sets the session's state: whether a playback is under way,
// whether live view has sent its video parameters (the next 28 bytes) and
// whether a quality-of-service change is waiting. Then each reply is a code
// index, a sign byte (a refused or bad reply comes as a negative result) and
// a u16 length with that many bytes, in a buffer of exactly that size.
// Nothing is started: no stream is, so no handler starts a worker; a talk
// reply is offered refused only (an accepted one opens the microphone and
// reads no bytes).
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"
#include "WzP2PSDK/control/WzCameraPlayback.h"
#include "WzP2PSDK/p2p/P2PFraming.h"
#include "base/ByteStream.h"

namespace {

constexpr uint32_t kCodes[] = {
    WZ_P2P_LOGIN,           WZ_P2P_GET_DEVICE_FISH_PARAM, WZ_P2P_GET_DEVICE_MOLD_PARAM, WZ_P2P_GET_FUNCTION,
    WZ_P2P_GET_DEVICE_INFO_EXT, WZ_P2P_GET_VIDEO_PARAM_EXT, WZ_P2P_GET_UUID_CRCKEY,  WZ_P2P_SET_VIDEO_PARAM,
    WZ_P2P_SET_VIDEO_PARAM_EXT, WZ_P2P_START_LISTEN,     WZ_P2P_STOP_LISTEN,          WZ_P2P_START_LIVE,
    WZ_P2P_START_TALK,      WZ_P2P_START_SEND_RECORD_AUDIO, WZ_P2P_GET_TIME_ZONE,    WZ_P2P_PB_PLAY_CONTROL,
    WZ_P2P_PB_PLAY_CONTROL_EXT, WZ_P2P_PB_PLAY_CONTROL_ONLINE, WZ_P2P_PB_DOWNLOAD_START, WZ_P2P_TRANSPARENT,
};
constexpr size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];
constexpr int kVideoParamSize = 28;
// A UID check reply this long names a device; one naming another than the
// session's starts the session over on the connect thread, which a harness
// without a network cannot follow.
constexpr size_t kUidCheckKept = 10;

class FuzzCamera : public WzCamera {
public:
    static std::shared_ptr<FuzzCamera> make()
    {
        return std::shared_ptr<FuzzCamera>(new FuzzCamera("FUZZ-000001-ABCDE", "admin", "pw"));
    }
    void setUp(uint8_t flags, const uint8_t *videoParam)
    {
        if (flags & 1)
            playbackPart().setPlaybackStartTime(TimeDay{});
        if (flags & 2) {
            std::lock_guard<std::mutex> lk(videoParamLock_);
            video_param.assign(videoParam, videoParam + kVideoParamSize);
        }
        isQosSetVideo = flags & 4;
    }
    void reply(uint32_t type, std::vector<uint8_t> &bytes, int result)
    {
        dispatchReply(type, bytes.empty() ? nullptr : bytes.data(), result);
    }

private:
    using WzCamera::WzCamera;
};

template <class Record>
void readAndBuild(const uint8_t *data, size_t size)
{
    Record r;
    if (r.read(data, size) > 0)
        (void)r.model();
}

void readPlaybackRecords(const uint8_t *data, size_t size)
{
    readAndBuild<PlaybackControlRecord>(data, size);
    readAndBuild<PlaybackControlNewRecord>(data, size);
    readAndBuild<PlaybackPosRecord>(data, size);
    readAndBuild<PlaybackControlReply>(data, size);
    readAndBuild<DownloadRequestRecord>(data, size);
    readAndBuild<DownloadInfoRecord>(data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t inputSize)
{
    if (inputSize < 1 + kVideoParamSize || inputSize > 40000)
        return 0;
    {
        const std::vector<uint8_t> whole(input, input + inputSize);
        readPlaybackRecords(whole.data(), whole.size());
    }
    const auto cam = FuzzCamera::make();
    cam->setUp(input[0], input + 1);
    size_t at = 1 + kVideoParamSize;
    while (at + 4 <= inputSize) {
        const uint32_t code = kCodes[input[at] % kCodeCount];
        const uint8_t sign = input[at + 1];
        size_t n = std::min<size_t>(wz::rl16(input + at + 2), inputSize - at - 4);
        std::vector<uint8_t> reply(input + at + 4, input + at + 4 + n);
        at += 4 + n;
        if (code == WZ_P2P_GET_UUID_CRCKEY && reply.size() > kUidCheckKept)
            reply.resize(kUidCheckKept);
        int result = int(reply.size());
        const bool talk = code == WZ_P2P_START_TALK || code == WZ_P2P_START_SEND_RECORD_AUDIO;
        if (talk || sign & 0x80) {
            result = sign & 1 ? P2P_ERR_REFUSED : P2P_ERR_BAD_RESPONSE;
            std::fill(reply.begin(), reply.end(), 0);  // as the receive thread leaves its buffer
        }
        cam->reply(code, reply, result);
    }
    return 0;
}

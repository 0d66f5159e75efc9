// Camera reply bytes into the client camera's reply handler: the input is
// cut into replies (a code index, a status sign and a length from its first
// bytes, then that many payload bytes, each reply in a buffer of exactly its
// size), so a read past a reply or a record field is caught.
#include <cstdint>
#include <memory>
#include <vector>

#include "WzP2PSDK/control/MyDefCamera.h"
#include "fuzz/support/PrivateHome.h"

namespace {

// The fish-eye reply stores the camera's kind in the settings at once.
const fuzzsupport::PrivateHome privateHome;

constexpr uint32_t kCodes[] = {WZ_P2P_START_LIVE,          WZ_P2P_STOP_LIVE,           WZ_P2P_SET_VIDEO_PARAM_EXT,
                               WZ_P2P_GET_FUNCTION,        WZ_P2P_GET_RESOLUTION,      WZ_P2P_GET_ALARM_SOUND,
                               WZ_P2P_GET_HUMAN_RECOGNITION, WZ_P2P_GET_CAR_HUMAN_SWITCH, WZ_P2P_GET_CAR_HUMAN_PARAM,
                               WZ_P2P_GET_CAR_HUMAN_LINK,  WZ_P2P_GET_MD_PARAM,        WZ_P2P_GET_EXTERNAL_ALARM,
                               WZ_P2P_GET_AUDIO_ALARM,     WZ_P2P_GET_ALARM_LINKAGE,   WZ_P2P_GET_NTP_INFO,
                               WZ_P2P_GET_DEVICE_FISH_PARAM};

MyDefCamera &camera()
{
    static const std::shared_ptr<MyDefCamera> cam = [] {
        auto c = MyDefCamera::initWithUid("FUZZ-000001-ABCDE", "admin", "pw");
        c->setStreamActions({});  // no stream to stop here
        return c;
    }();
    return *cam;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t inputSize)
{
    if (inputSize > 20000)
        return 0;
    MyDefCamera &cam = camera();
    size_t at = 0;
    while (at + 3 <= inputSize) {
        const uint32_t code = kCodes[input[at] % (sizeof kCodes / sizeof kCodes[0])];
        const uint8_t flags = input[at + 1];
        const int status = (flags & 0x80) ? -1 : 0;
        const size_t n = std::min<size_t>(input[at + 2] % 128, inputSize - at - 3);
        std::vector<uint8_t> reply(input + at + 3, input + at + 3 + n);
        at += 3 + n;
        // A refused command arrives with a negative size and no bytes.
        if (flags & 0x40)
            cam.receiveIOCtrl(&cam, int(code), nullptr, -1000, status);
        else
            cam.receiveIOCtrl(&cam, int(code), reply.empty() ? nullptr : reply.data(), int(reply.size()), status);
    }
    return 0;
}

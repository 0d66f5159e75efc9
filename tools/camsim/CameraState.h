#pragma once
// What one simulated camera knows and can be asked for: its identity, login,
// media and capabilities (fixed at start), and the settings that the command
// protocol reads and changes (guarded, since every served session of the
// camera shares them). The settings use the client's own payload records, so
// a set of a record followed by a get answers the same bytes.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "WzP2PSDK/control/RecordsAlarm.h"
#include "WzP2PSDK/control/RecordsDevice.h"
#include "WzP2PSDK/control/RecordsStorage.h"
#include "WzP2PSDK/control/RecordsTime.h"
#include "WzP2PSDK/control/RecordsWifi.h"
#include "tools/camsim/PanTilt.h"

namespace camsim {

struct CameraConfig {
    std::string uid;
    std::string user = "admin";
    std::string password;
    std::string serverString;  // the P2P servers the camera logs in to
    bool lanOnly = false;      // reachable on the LAN only (no server login)
    // The one local IPv4 address the camera's device binds (its sessions and
    // its search port); empty: every address, which LAN searches need.
    std::string bindHost;

    // Live media: an Annex-B file split into access units, sent in a loop.
    int videoType = 4;  // 4 H.264, 5 H.265
    std::string videoFile;
    // The picture size and rate the camera announces (start reply, SD-card
    // recordings) and streams at; 0: those of the video file's first SPS
    // (320 x 240 at 10 fps when it gives none, or without a file).
    int width = 0;
    int height = 0;
    int fps = 0;
    // Bytes of G.711 A-law per audio frame: 800 (five 20 ms blocks) on our
    // own stack, 160 on the PPCS kit's.
    int audioFrameBytes = 800;
    // Prints "sent UID N MICROSECONDS" for every video frame sent: the
    // frame's number since the live start and the monotonic clock at the
    // send (for latency measures).
    bool printSends = false;

    // Login and first queries.
    bool newerLogin = true;     // knows the newer encrypted login
    std::string answeredUid;    // answered to the UID check; empty: its own UID
    bool refusesUidCheck = false;  // answers the UID check with a failure, as cameras that do not know it
    uint32_t fishMode = 0;      // first word of the fish-eye record (1: a fish-eye camera)
    bool videoParamExt = true;  // answers the extended video-parameter query
    // Codes whose capability bit is set; empty: DefaultCapabilities().
    // The newer motion-area set and the alarm sound are served only when
    // their bit is set.
    std::vector<uint32_t> capabilities;
    uint32_t resolutionLevel = 13;  // main stream 1920 x 1080
};

// The commands a plain camera of ours supports.
std::vector<uint32_t> DefaultCapabilities();

// Human recognition: the older command set (one record, 0x419B/0x419C) or
// the newer one (switch, parameters and link, 0x41BB to 0x41C0). A camera
// answers the set whose codes its capabilities hold.
std::vector<uint32_t> OlderRecognitionCapabilities();
std::vector<uint32_t> NewerRecognitionCapabilities();

// The 256-byte capability bitmap for these codes (positions of the client's
// command table, which extends the session's; codes it does not hold are
// skipped).
std::vector<uint8_t> CapabilityBitmap(const std::vector<uint32_t> &codes);

// A reply to one command: its result (0 accepted, negative refused), payload
// and whether the camera drops the session after sending it.
struct CommandReply {
    int32_t result = 0;
    std::vector<uint8_t> payload;
    bool dropSession = false;
    bool noReply = false;  // the camera keeps silent
};

class CameraState {
public:
    explicit CameraState(CameraConfig config);

    const CameraConfig &config() const { return config_; }
    // The login currently in force (a password change replaces it).
    std::string user() const;
    std::string password() const;

    // Answers a settings or query command; false for a code this camera does
    // not serve from its state (the caller answers those).
    bool handle(uint32_t cmd, const uint8_t *payload, size_t size, CommandReply *reply);

    // The pan-tilt head as it is now, with every command it took.
    PanTilt panTilt() const;

    // Reboots and factory resets the camera took (each ends its session).
    int reboots() const;
    int resets() const;
    // Commands the camera takes but never answers (tests of waits).
    void setUnanswered(std::vector<uint32_t> codes);
    // Commands that the camera takes and then drops its session on without
    // an answer (a camera that joins a new network at once).
    void setDroppedUnanswered(std::vector<uint32_t> codes);
    bool hasCapability(uint32_t cmd) const;

    // The SD card and plan recording as the camera keeps them now.
    int formats() const;
    RecAutoParam recAuto() const;
    std::vector<uint8_t> schedule() const;  // the 347 bytes of the schedule reply

private:
    bool handleCommand(uint32_t cmd, const uint8_t *payload, size_t size, CommandReply *reply);
    bool changeLogin(uint32_t cmd, const uint8_t *payload, size_t size, CommandReply *reply);
    bool handleAlarm(uint32_t cmd, const uint8_t *payload, size_t size, CommandReply *reply);
    bool handleRecognition(uint32_t cmd, const uint8_t *payload, size_t size, CommandReply *reply);
    bool handleSystem(uint32_t cmd, CommandReply *reply);
    void setUpStorage();
    bool handleStorage(uint32_t cmd, const uint8_t *payload, size_t size, CommandReply *reply);

    const CameraConfig config_;
    mutable std::mutex lock_;
    std::string user_;
    std::string password_;
    DeviceInfoRecord deviceInfo_;
    NetParam net_;
    WifiParam wifi_;
    WifiList scan_;
    TimeParam time_;
    TimeNTPInfo ntp_;
    TimeZone zone_;
    newTimeZone newZone_;
    PanTilt panTilt_;
    MdParam areas_[4];
    AudioAlarmParam audioAlarm_;
    ExternalAlarmParam externalAlarm_;
    AlarmLinkageParam linkage_;
    alarmSoundModel alarmSound_;
    humanRecognitionParam human_;
    CarAndHumanRecParam carHuman_;
    SDCard card_;
    RecAutoParam recAuto_;
    std::vector<uint8_t> schedule_;
    int formats_ = 0;
    int reboots_ = 0;
    int resets_ = 0;
    std::vector<uint32_t> unanswered_;
    std::vector<uint32_t> droppedUnanswered_;
};

}  // namespace camsim

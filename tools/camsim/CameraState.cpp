/*
 * Turns each command code and payload sent to the simulated camera into a CommandReply, reading
 * and changing the settings records that CameraState holds. handleCommand holds the lock for the
 * whole dispatch and tries, in order, the silent-code list, the system commands, storage, the main
 * switch, then alarms and recognition; the first that claims a code answers it. A set command
 * takes a payload only when its size and parse match its record exactly: otherwise it answers
 * kFailed and leaves the state as it was, and a login that does not match answers kRefused. The
 * capability lists decide which optional codes are served, and CapabilityBitmap packs them into
 * bit positions of the command table.
 */
#include "tools/camsim/CameraState.h"

#include <algorithm>
#include <cstring>

#include "WzP2PSDK/AES_Code/Base64.h"
#include "WzP2PSDK/control/RecordsCommon.h"
#include "WzP2PSDK/control/WzCommandTable.h"
#include "base/ByteStream.h"

namespace camsim {

namespace {

constexpr int32_t kRefused = -2;  // a command the camera turns down
constexpr int32_t kFailed = -1;   // a request it cannot read

// A zero-terminated Base64 field of a login-change payload, decoded.
std::string base64Field(const uint8_t *field, size_t width)
{
    // The field need not hold a terminator: strnlen stops at width, so a full 64-byte field yields
    // 64 characters.
    const size_t n = strnlen(reinterpret_cast<const char *>(field), width);
    const std::string text(reinterpret_cast<const char *>(field), n);
    // Every 4 Base64 characters decode to at most 3 bytes; for example n = 8 gives 3 * 2 + 1 = 7
    // bytes, and the rounding up covers a length that is not a multiple of 4.
    std::vector<uint8_t> out(3 * ((n + 3) / 4) + 1, 0);
    const int len = Base64DecodeBytes(text.c_str(), out.data());
    // A negative length from the decoder gives an empty string, so a field that does not decode
    // never matches a stored login.
    return std::string(reinterpret_cast<const char *>(out.data()), size_t(len > 0 ? len : 0));
}

// A set request must parse as its record: anything else is refused and
// changes nothing.
template <typename Record>
void setRecord(Record &field, const uint8_t *payload, size_t size, CommandReply *reply)
{
    // The parser is called only when the size equals the record's fixed kSize, so a short payload
    // is never read past its end.
    auto rec = size == Record::kSize ? Record::initWithData(payload, int(size)) : nullptr;
    if (rec)
        field = *rec;
    else
        reply->result = kFailed;
}

}  // namespace

std::vector<uint32_t> DefaultCapabilities()
{
    // These codes are also what hasCapability uses when the config lists none.
    return {WZ_P2P_START_LIVE,         WZ_P2P_STOP_LIVE,          WZ_P2P_GET_VIDEO_PARAM_EXT,
            WZ_P2P_SET_VIDEO_PARAM_EXT, WZ_P2P_SET_VIDEO_PARAM,   WZ_P2P_START_LISTEN,
            WZ_P2P_STOP_LISTEN,        WZ_P2P_LOGIN,              WZ_P2P_GET_FUNCTION,
            WZ_P2P_GET_DEVICE_INFO_EXT, WZ_P2P_GET_NET_PARAM,     WZ_P2P_GET_WIFI_PARAM,
            WZ_P2P_SET_WIFI_PARAM,     WZ_P2P_GET_WIFI_LIST,      WZ_P2P_SET_WIFI_CHECK,
            WZ_P2P_GET_TIME_PARAM,     WZ_P2P_SET_TIME_PARAM,     WZ_P2P_GET_NTP_INFO,
            WZ_P2P_SET_NTP_INFO,       WZ_P2P_GET_TIME_ZONE,      WZ_P2P_SET_TIME_ZONE,
            WZ_P2P_GET_TIME_ZONE_EXT,  WZ_P2P_SET_TIME_ZONE_EXT,  WZ_P2P_SET_USER_PARAM};
}

std::vector<uint32_t> OlderRecognitionCapabilities()
{
    return {WZ_P2P_GET_HUMAN_RECOGNITION, WZ_P2P_SET_HUMAN_RECOGNITION};
}

std::vector<uint32_t> NewerRecognitionCapabilities()
{
    return {WZ_P2P_GET_CAR_HUMAN_SWITCH, WZ_P2P_SET_CAR_HUMAN_SWITCH, WZ_P2P_GET_CAR_HUMAN_PARAM,
            WZ_P2P_SET_CAR_HUMAN_PARAM,  WZ_P2P_GET_CAR_HUMAN_LINK,   WZ_P2P_SET_CAR_HUMAN_LINK};
}

// Bit k of the result is bit k % 8 of byte k / 8; for example table position 10 sets 0x04 in byte
// 1.
std::vector<uint8_t> CapabilityBitmap(const std::vector<uint32_t> &codes)
{
    std::vector<uint8_t> bitmap(WzCommandFunction::kSize, 0);
    for (uint32_t code : codes) {
        // The session reads the bitmap through its own table and the client
        // camera through its longer one; the two agree where both hold a code.
        const int k = WzCommandTablePosition(CommandTable(), code);
        // A negative position means the table does not hold the code, and that code is skipped
        // rather than setting a bit.
        if (k >= 0)
            bitmap[size_t(k / 8)] |= uint8_t(1u << (k % 8));
    }
    return bitmap;
}

CameraState::CameraState(CameraConfig config)
    : config_(std::move(config)), user_(config_.user), password_(config_.password)
{
    // The constructor fills every record with fixed defaults so that each query has an answer
    // before any set arrives.
    deviceInfo_.strCableMAC = "02:00:00:00:00:01";
    deviceInfo_.aszSystemSoftVersion = "V1.0.0-20240101";
    deviceInfo_.strHardVer = "SIM-1";
    deviceInfo_.aszSystemName = config_.uid;
    // Only videoType 5 picks the H.265 model name; any other value gets the H.264 one.
    deviceInfo_.aszSystemModel = config_.videoType == 5 ? "SIM265" : "SIM264";
    deviceInfo_.aszStartDate = "2024-01-01 00:00:00";
    deviceInfo_.sUserNum = 1;
    deviceInfo_.aszWebVersion = "1.0";

    net_.strIPAddr = "127.0.0.1";
    net_.strNetMask = "255.0.0.0";
    net_.strGateWay = "127.0.0.1";
    net_.strFDNSIP = "127.0.0.1";
    net_.strSDNSIP = "127.0.0.1";
    net_.u32Port = 80;
    net_.u32DhcpFlag = 1;

    wifi_.u32Enable = 1;
    wifi_.Mode = 0;
    wifi_.EncType = 4;
    wifi_.strSSID = "camsim";
    for (const char *ssid : {"camsim", "camsim-2g", "camsim-guest"}) {
        auto ap = std::make_shared<WifiAp>();
        ap->strSSID = ssid;
        ap->EncType = 4;
        ap->Signal = 80;
        scan_.wifis.push_back(ap);
    }
    // The count is kept equal to the list, here 3, because the list reply carries both.
    scan_.u32Num = uint32_t(scan_.wifis.size());

    time_.u32Year = 2024;
    time_.u32Month = 1;
    time_.u32Day = 1;
    ntp_.u32Enable = 1;
    ntp_.u32Interval = 24;
    ntp_.strSvr = "pool.ntp.org";
    newZone_.timeName = "UTC";

    // Areas are numbered 1 to 4 and stored at index 0 to 3; only area 1 starts enabled.
    for (uint32_t n = 0; n < 4; ++n) {
        areas_[n].u32Area = n + 1;
        areas_[n].u32Enable = n == 0 ? 1 : 0;
        areas_[n].u32Width = 100;
        areas_[n].u32Height = 100;
        areas_[n].u32Sensi = 50;
    }
    audioAlarm_.u32Sensi = 50;
    externalAlarm_.u32Mode = 1;
    linkage_.u32SDRec = 1;
    alarmSound_.SoundType = 1;
    alarmSound_.TimeLast = 10;
    carHuman_.Sensitivity = 50;
    carHuman_.SensitivityDefault = 50;
    carHuman_.IntelligentClassification = 2;
    // The storage defaults are set up last, in the storage source file.
    setUpStorage();
}

PanTilt CameraState::panTilt() const
{
    std::lock_guard<std::mutex> g(lock_);
    return panTilt_;
}

bool CameraState::hasCapability(uint32_t cmd) const
{
    // With no configured list, the defaults decide. This method takes no lock, so the handlers
    // call it while the lock is already held.
    const auto &codes = config_.capabilities.empty() ? DefaultCapabilities() : config_.capabilities;
    return std::find(codes.begin(), codes.end(), cmd) != codes.end();
}

std::string CameraState::user() const
{
    std::lock_guard<std::mutex> g(lock_);
    return user_;
}

std::string CameraState::password() const
{
    std::lock_guard<std::mutex> g(lock_);
    return password_;
}

bool CameraState::handle(uint32_t cmd, const uint8_t *payload, size_t size, CommandReply *reply)
{
    // handleCommand takes and releases the lock itself, so the lock is taken again here for the
    // dropped-unanswered list.
    const bool handled = handleCommand(cmd, payload, size, reply);
    std::lock_guard<std::mutex> g(lock_);
    // Silence is added only to a served command that already drops the session; for example a
    // reboot code in this list ends the session with no reply.
    if (handled && reply->dropSession &&
        std::find(droppedUnanswered_.begin(), droppedUnanswered_.end(), cmd) != droppedUnanswered_.end())
        reply->noReply = true;
    return handled;
}

void CameraState::setDroppedUnanswered(std::vector<uint32_t> codes)
{
    std::lock_guard<std::mutex> g(lock_);
    droppedUnanswered_ = std::move(codes);
}

bool CameraState::handleCommand(uint32_t cmd, const uint8_t *payload, size_t size, CommandReply *reply)
{
    *reply = {};
    // Both the reply reset and the silent-code test come before any handler, so a code in
    // unanswered_ is claimed even if no handler serves it.
    std::lock_guard<std::mutex> g(lock_);
    if (std::find(unanswered_.begin(), unanswered_.end(), cmd) != unanswered_.end()) {
        reply->noReply = true;
        return true;
    }
    // A system or storage code never reaches the switch below.
    if (handleSystem(cmd, reply) || handleStorage(cmd, payload, size, reply))
        return true;
    switch (cmd) {
    case WZ_P2P_GET_DEVICE_INFO_EXT:
    case WZ_P2P_GET_DEVICE_INFO:
        reply->payload = deviceInfo_.model();
        return true;
    case WZ_P2P_GET_NET_PARAM:
        reply->payload = net_.model();
        return true;
    case WZ_P2P_GET_WIFI_PARAM:
        reply->payload = wifi_.model();
        return true;
    case WZ_P2P_GET_WIFI_PARAM_EXT:
        reply->payload = wifi_.modelLong();
        return true;
    case WZ_P2P_GET_WIFI_LIST:
        reply->payload = scan_.model();
        return true;
    // The extended list is sent as a single packet that holds every scanned network and is marked
    // as the last.
    case WZ_P2P_GET_WIFI_LIST_EXT: {
        WifiScanPacket p;
        p.wifis = scan_.wifis;
        p.count = uint32_t(p.wifis.size());
        p.lastPacket = 1;
        reply->payload = p.model();
        return true;
    }
    case WZ_P2P_SET_WIFI_CHECK:
        // A test of a setting: the camera answers, keeps its network.
        reply->result = size == WifiParam::kShortCheckSize ? 0 : kFailed;
        return true;
    case WZ_P2P_SET_WIFI_PARAM:
    case WZ_P2P_SET_WIFI_PARAM_EXT: {
        const bool longForm = cmd == WZ_P2P_SET_WIFI_PARAM_EXT;
        // The long form's payload is the record body followed by a 32-bit word; the short form has
        // no such word, so both sizes are kShortSize.
        const size_t want = longForm ? WifiParam::kLongCheckSize : WifiParam::kShortSize;
        const size_t body = longForm ? WifiParam::kLongSize : WifiParam::kShortSize;
        auto rec = size == want ? WifiParam::initWithData(payload, int(body), longForm) : nullptr;
        if (!rec) {
            reply->result = kFailed;
            return true;
        }
        // A word of 1 after the body marks a test: it answers 0, stores nothing and keeps the
        // session.
        if (longForm && wz::rl32(payload + body) == 1)
            return true;  // a test only
        wifi_ = *rec;
        // The camera joins the new network: the session it came on ends.
        reply->dropSession = true;
        return true;
    }
    case WZ_P2P_GET_TIME_PARAM:
        reply->payload = time_.model();
        return true;
    case WZ_P2P_SET_TIME_PARAM:
        setRecord(time_, payload, size, reply);
        return true;
    case WZ_P2P_GET_NTP_INFO:
        reply->payload = ntp_.model();
        return true;
    case WZ_P2P_SET_NTP_INFO:
        setRecord(ntp_, payload, size, reply);
        return true;
    case WZ_P2P_GET_TIME_ZONE:
        reply->payload = zone_.model();
        return true;
    case WZ_P2P_SET_TIME_ZONE:
        setRecord(zone_, payload, size, reply);
        return true;
    case WZ_P2P_GET_TIME_ZONE_EXT:
        reply->payload = newZone_.model();
        return true;
    case WZ_P2P_SET_TIME_ZONE_EXT:
        setRecord(newZone_, payload, size, reply);
        return true;
    case WZ_P2P_SET_USER_PARAM:
    case WZ_P2P_SET_USER_PARAM_EXT:
        return changeLogin(cmd, payload, size, reply);
    case WZ_P2P_SET_PTZ_CTRL:
        // Any nonzero status from the pan-tilt head becomes kFailed.
        reply->result = panTilt_.move(payload, size) == 0 ? 0 : kFailed;
        return true;
    case WZ_P2P_SET_PTZ_PRESET:
        reply->result = panTilt_.preset(payload, size) == 0 ? 0 : kFailed;
        return true;
    case WZ_P2P_GET_RESOLUTION:
        reply->payload = wz::records::wordsModel(20, 0u, 1u, config_.resolutionLevel);
        return true;
    default:
        return handleAlarm(cmd, payload, size, reply);
    }
}

int CameraState::reboots() const
{
    std::lock_guard<std::mutex> g(lock_);
    return reboots_;
}

int CameraState::resets() const
{
    std::lock_guard<std::mutex> g(lock_);
    return resets_;
}

void CameraState::setUnanswered(std::vector<uint32_t> codes)
{
    std::lock_guard<std::mutex> g(lock_);
    unanswered_ = std::move(codes);
}

// Called with the lock held: reboot and factory reset (answered, then the
// camera restarts and its session ends) and the older network query.
bool CameraState::handleSystem(uint32_t cmd, CommandReply *reply)
{
    // Each of reboot and reset counts itself and ends the session after the reply, which tests
    // read through reboots() and resets().
    switch (cmd) {
    case WZ_P2P_SET_REBOOT:
        ++reboots_;
        reply->dropSession = true;
        return true;
    case WZ_P2P_SET_RESET:
        ++resets_;
        reply->dropSession = true;
        return true;
    case WZ_P2P_GET_NET_INFO:
        // The network query is claimed with result 0 and an empty payload.
        return true;
    default:
        return false;
    }
}

// Called with the lock held: motion areas, audio and external alarms,
// linkage, alarm sound, human and car recognition.
bool CameraState::handleAlarm(uint32_t cmd, const uint8_t *payload, size_t size, CommandReply *reply)
{
    switch (cmd) {
    case WZ_P2P_GET_MD_PARAM: {
        // The query names its area at offset 4.
        const uint32_t area = size == MdParam::kSize ? wz::rl32(payload + 4) : 0;
        if (area < 1 || area > 4)
            reply->result = kFailed;
        else
            reply->payload = areas_[area - 1].model();
        return true;
    }
    case WZ_P2P_SET_MD_PARAM_NEW:
        // Without its capability bit the newer set is not claimed, and handle returns false; with
        // it, the newer set takes the same path as the older one.
        if (!hasCapability(cmd))
            return false;
        [[fallthrough]];
    case WZ_P2P_SET_MD_PARAM: {
        auto rec = size == MdParam::kSize ? MdParam::initWithData(payload, int(size)) : nullptr;
        // The area inside the record picks the slot, so a set changes only that one of the four
        // areas.
        if (!rec || rec->u32Area < 1 || rec->u32Area > 4)
            reply->result = kFailed;
        else
            areas_[rec->u32Area - 1] = *rec;
        return true;
    }
    case WZ_P2P_GET_AUDIO_ALARM:
        reply->payload = audioAlarm_.model();
        return true;
    case WZ_P2P_SET_AUDIO_ALARM:
        setRecord(audioAlarm_, payload, size, reply);
        return true;
    case WZ_P2P_GET_EXTERNAL_ALARM:
        reply->payload = externalAlarm_.model();
        return true;
    case WZ_P2P_SET_EXTERNAL_ALARM:
        setRecord(externalAlarm_, payload, size, reply);
        return true;
    case WZ_P2P_GET_ALARM_LINKAGE:
        reply->payload = linkage_.model();
        return true;
    case WZ_P2P_SET_ALARM_LINKAGE:
        setRecord(linkage_, payload, size, reply);
        return true;
    case WZ_P2P_GET_ALARM_SOUND:
    case WZ_P2P_SET_ALARM_SOUND:
        // Both the query and the set depend on the query code's bit.
        if (!hasCapability(WZ_P2P_GET_ALARM_SOUND))
            return false;
        if (cmd == WZ_P2P_GET_ALARM_SOUND)
            reply->payload = alarmSound_.model();
        else
            setRecord(alarmSound_, payload, size, reply);
        return true;
    default:
        return handleRecognition(cmd, payload, size, reply);
    }
}

// Called with the lock held: the recognition set the camera's capabilities
// name; the other set's codes are not served.
bool CameraState::handleRecognition(uint32_t cmd, const uint8_t *payload, size_t size, CommandReply *reply)
{
    // Each code has to appear in the capability list itself, so a camera with the older set
    // refuses every code of the newer one, and the reverse.
    if (!hasCapability(cmd))
        return false;
    switch (cmd) {
    case WZ_P2P_GET_HUMAN_RECOGNITION:
        reply->payload = human_.getModel();
        return true;
    case WZ_P2P_SET_HUMAN_RECOGNITION:
        setRecord(human_, payload, size, reply);
        return true;
    case WZ_P2P_GET_CAR_HUMAN_SWITCH:
        reply->payload = carHuman_.getSwitchModel();
        return true;
    case WZ_P2P_GET_CAR_HUMAN_PARAM:
        reply->payload = carHuman_.getParametersModel();
        return true;
    case WZ_P2P_GET_CAR_HUMAN_LINK:
        reply->payload = carHuman_.getAlarmLinkModel();
        return true;
    case WZ_P2P_SET_CAR_HUMAN_SWITCH:
    case WZ_P2P_SET_CAR_HUMAN_LINK: {
        // The set forms are the reply forms of the matching query.
        const int query = cmd == WZ_P2P_SET_CAR_HUMAN_SWITCH ? CarAndHumanRecParam::kCmdSwitch
                                                               : CarAndHumanRecParam::kCmdAlarmLink;
        // The change is made on a copy so that a payload that fails to parse leaves carHuman_ as
        // it was.
        CarAndHumanRecParam next = carHuman_;
        // Both set forms are checked against the switch size.
        if (size == CarAndHumanRecParam::kSwitchSize && next.setInfosWithData(payload, int(size), query))
            carHuman_ = next;
        else
            reply->result = kFailed;
        return true;
    }
    case WZ_P2P_SET_CAR_HUMAN_PARAM: {
        // Frame drawing, sensitivity, recognition type, reserved.
        if (size != 16) {
            reply->result = kFailed;
            return true;
        }
        // The four fields are read in order, each as a signed 32-bit word. The switch and link
        // settings and the other fields stay as they were.
        wz::ByteReader r(payload, size);
        carHuman_.DrawRect = r.sl32();
        carHuman_.Sensitivity = r.sl32();
        carHuman_.IntelligentClassificationType = r.sl32();
        carHuman_.res2 = r.sl32();
        return true;
    }
    default:
        return false;
    }
}

// Called with the lock held. The short form names the old login, which must
// match; the long form comes on an authenticated session and names only the
// user. Either way the user must stay the same: only the password changes.
bool CameraState::changeLogin(uint32_t cmd, const uint8_t *payload, size_t size, CommandReply *reply)
{
    std::string user, password;
    if (cmd == WZ_P2P_SET_USER_PARAM) {
        // The short form holds the new user at 0, the new password at 64, the old user at 132 and
        // the old password at 196, each a 64-byte Base64 field.
        if (size != 264) {
            reply->result = kFailed;
            return true;
        }
        user = base64Field(payload, 64);
        password = base64Field(payload + 64, 64);
        // A wrong old login is refused, not failed, and nothing changes.
        if (base64Field(payload + 132, 64) != user_ || base64Field(payload + 196, 64) != password_) {
            reply->result = kRefused;
            return true;
        }
    } else {
        if (size != 688) {
            reply->result = kFailed;
            return true;
        }
        // The long form is a 342-byte user field followed by a 346-byte password field, 688 bytes
        // in all.
        user = base64Field(payload, 342);
        password = base64Field(payload + 342, 346);
    }
    // A user name that differs, or a decoded password longer than 255 bytes, is refused. Every
    // path returns true, because the code is always claimed.
    if (user != user_ || password.size() > 255) {
        reply->result = kRefused;
        return true;
    }
    password_ = password;
    return true;
}

}  // namespace camsim

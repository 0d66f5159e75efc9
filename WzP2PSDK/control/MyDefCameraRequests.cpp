// The client camera's requests: one method per camera setting, choosing the
// newer or older command by the camera's capability bitmap.
#include "WzP2PSDK/control/MyDefCamera.h"

#include "WzP2PSDK/control/RecordsCommon.h"
#include "WzP2PSDK/control/RecordsUser.h"
#include "base/ByteStream.h"
#include "platform/foundation/UserDefaults.h"

#include <algorithm>

using wz::records::wordsModel;

namespace {

// The pan-tilt payload is 16 bytes: three 32-bit words (a zero, the direction, the run mode) plus
// two 16-bit speeds, 12 + 4 = 16.
constexpr size_t kPtzMoveSize = 16;
constexpr size_t kPtzPresetSize = 12;
constexpr size_t kResolutionQuerySize = 20;
constexpr size_t kCarHumanParamSize = 16;
// Speed written into both speed fields of a pan-tilt move when the camera's isGoke flag is set;
// kSpeed is used otherwise.
constexpr uint16_t kGokeSpeed = 25;
constexpr uint16_t kSpeed = 50;
// A sensitivity argument that keeps the stored one.
constexpr int kKeepSensitivity = 101;

struct MainStreamSize {
    int level, width, height;
};
// Maps the ResolutionLV level to the main stream's pixel size. Levels 5 and 9 to 12 have no row,
// so such a level leaves mainSteamWidth and mainSteamHeight as they were.
constexpr MainStreamSize kMainStreamSizes[] = {
    {0, 640, 480},    {1, 320, 240},    {2, 160, 112},    {3, 704, 576},    {4, 352, 288},    {6, 1280, 720},
    {7, 640, 352},    {8, 320, 176},    {13, 1920, 1080}, {14, 1280, 960},  {15, 1536, 1536}, {16, 2560, 1440},
    {17, 800, 448},   {18, 800, 600},   {19, 2304, 1296}, {20, 2560, 1920}, {21, 640, 360},   {22, 3840, 2160},
};

}  // namespace

// An empty payload sends nothing. This turns a request that could not be built, such as a password
// text that does not fit, into a silent no-op.
void MyDefCamera::send(uint32_t code, const std::vector<uint8_t> &payload)
{
    if (!payload.empty())
        sendIOCtrl(int(code), payload.data(), int(payload.size()));
}

// Queries that carry no body go out with a null pointer and zero length.
void MyDefCamera::sendBare(uint32_t code) { sendIOCtrl(int(code), nullptr, 0); }

// The information argument is not used: the bytes go to the session unchanged.
void MyDefCamera::requestWithCommand(int code, const uint8_t *data, int size, const QVariant &information)
{
    (void)information;
    sendIOCtrl(code, data, size);
}

// The long form needs both capability bits, the extended user-parameter command and the EXT256
// function. The current login name and password are passed so the older form can name the current
// login.
std::pair<uint32_t, std::vector<uint8_t>> MyDefCamera::changePasswordRequest(const QString &userName,
                                                                          const QString &newPassword) const
{
    const bool longForm = getCommandFunction(WZ_P2P_SET_USER_PARAM_EXT) && getCommandFunction(WZ_P2P_FUNC_EXT256);
    PasswordChangeRequest r = passwordChangeRequest(longForm, userName, newPassword, username(), password());
    return {r.code, std::move(r.payload)};
}

// Builds the real request only to test it, then zeroes the payload so the password bytes do not
// stay in this copy. A zero code or an empty payload means the texts overrun a field.
bool MyDefCamera::changePasswordFits(const QString &userName, const QString &newPassword) const
{
    auto [code, payload] = changePasswordRequest(userName, newPassword);
    std::fill(payload.begin(), payload.end(), 0);
    return code != 0 && !payload.empty();
}

// Nothing is sent and 0 is returned when the payload is empty. Otherwise the payload is zeroed
// after sending, and the code tells the caller which reply to wait for.
uint32_t MyDefCamera::requestChangePassword(const QString &userName, const QString &newPassword)
{
    auto [code, payload] = changePasswordRequest(userName, newPassword);
    if (payload.empty())
        return 0;
    send(code, payload);
    std::fill(payload.begin(), payload.end(), 0);
    return code;
}

// ------------------------------------------------------------ pan-tilt, clock, Wi-Fi, resolution

void MyDefCamera::moveDirection(int direction, int runMode)
{
    // A negative direction or run mode sends nothing, per the header's request rule.
    if (direction < 0 || runMode < 0)
        return;
    const uint16_t speed = isGoke ? kGokeSpeed : kSpeed;
    std::vector<uint8_t> p(kPtzMoveSize, 0);
    wz::ByteWriter w(p.data(), p.size());
    w.wl32(0);
    w.wl32(uint32_t(direction));
    w.wl32(uint32_t(runMode));
    w.wl16(speed);
    w.wl16(speed);
    send(WZ_P2P_SET_PTZ_CTRL, p);
}

void MyDefCamera::presetWithNumber(int number, int action)
{
    // Preset payload: 12 bytes holding three words in the order zero, action, number.
    send(WZ_P2P_SET_PTZ_PRESET, wordsModel(kPtzPresetSize, 0u, uint32_t(action), uint32_t(number)));
}

// The synced time record is stored before sending, so timeParam holds the value the camera was
// told.
void MyDefCamera::syncWithPhoneTime()
{
    auto t = std::make_shared<TimeParam>();
    t->syncCurrentTime();
    timeParam.set(t);
    send(WZ_P2P_SET_TIME_PARAM, t->model());
}

void MyDefCamera::requestCurrentWifiParam()
{
    // Clears the stored record first, so it reads null until something sets it again.
    cur_Wifi_param.set(nullptr);
    const bool longForm = getCommandFunction(WZ_P2P_GET_WIFI_PARAM_EXT) && getCommandFunction(WZ_P2P_FUNC_EXT256);
    sendBare(longForm ? WZ_P2P_GET_WIFI_PARAM_EXT : WZ_P2P_GET_WIFI_PARAM);
}

void MyDefCamera::requestWifiList()
{
    // The EXT256 list form needs both capability bits. It drops the old list and starts an empty
    // access-point vector, while the older form leaves both untouched.
    if (getCommandFunction(WZ_P2P_GET_WIFI_LIST_EXT) && getCommandFunction(WZ_P2P_FUNC_EXT256)) {
        myWifi_list.set(nullptr);
        wifiArr_For_EXT256.set(std::make_shared<std::vector<std::shared_ptr<WifiAp>>>());
        sendBare(WZ_P2P_GET_WIFI_LIST_EXT);
    } else {
        sendBare(WZ_P2P_GET_WIFI_LIST);
    }
}

void MyDefCamera::requestDeviceResolution()
{
    send(WZ_P2P_GET_RESOLUTION, wordsModel(kResolutionQuerySize, 0u, 1u));
}

void MyDefCamera::getWidthAndHeight()
{
    // ResolutionLV is read once. Level 13, for example, sets 1920×1080, and the loop stops at the
    // first match.
    const int level = ResolutionLV;
    for (const MainStreamSize &s : kMainStreamSizes) {
        if (s.level == level) {
            mainSteamWidth = s.width;
            mainSteamHeight = s.height;
            return;
        }
    }
}

// ------------------------------------------------------------ motion detection

uint32_t MyDefCamera::mdParamSetCommand() const
{
    // A fish-eye camera takes only the older form.
    if (wz::UserDefaults::standardUserDefaults().integerForKey(fishDeviceKey(uid())) == 1)
        return WZ_P2P_SET_MD_PARAM;
    // The newer motion-area command is used only when the capability bitmap marks it.
    return getCommandFunction(WZ_P2P_SET_MD_PARAM_NEW) ? WZ_P2P_SET_MD_PARAM_NEW : WZ_P2P_SET_MD_PARAM;
}

void MyDefCamera::sendMdArea(const std::shared_ptr<MdParam> &area)
{
    // An area not yet received sends nothing.
    if (area)
        send(mdParamSetCommand(), area->model());
}

void MyDefCamera::requestMdParamAreas()
{
    // Empties all four area slots before asking for areas 1 to 4, one query each.
    for (int n = 1; n <= 4; ++n)
        mdParamArea(n)->set(nullptr);
    for (uint32_t n = 1; n <= 4; ++n)
        send(WZ_P2P_GET_MD_PARAM, MdParam::requestModelWithArea(n));
}

void MyDefCamera::setMdParamAreasWithNum(int number)
{
    // A number with no slot sends nothing.
    if (auto slot = mdParamArea(number))
        sendMdArea((*slot)());
}

void MyDefCamera::switchOffAreas2To4()
{
    for (int n = 2; n <= 4; ++n) {
        // Only areas already received are switched off. The stored record is changed in place
        // before it is sent.
        if (auto area = (*mdParamArea(n))()) {
            area->u32Enable = 0;
            sendMdArea(area);
        }
    }
}

void MyDefCamera::turnOnMotionDetection(int sensitivity)
{
    // Without area 1, no area is changed or sent.
    auto area = gmMdParamArea1();
    if (!area)
        return;
    area->u32Enable = 1;
    // 101 keeps the stored sensitivity. For example, turnOnMotionDetection(101) sends area 1
    // enabled with its old sensitivity.
    if (sensitivity != kKeepSensitivity)
        area->u32Sensi = uint32_t(sensitivity);
    sendMdArea(area);
}

void MyDefCamera::turnOffMotionDetection(int sensitivity)
{
    // Areas 2 to 4 are switched off even when area 1 has not been received.
    if (auto area = gmMdParamArea1()) {
        area->u32Enable = 0;
        if (sensitivity != kKeepSensitivity)
            area->u32Sensi = uint32_t(sensitivity);
        sendMdArea(area);
    }
    switchOffAreas2To4();
}

void MyDefCamera::setupMotionSensi(int sensitivity, bool switchOn)
{
    // The enable flag of area 1 is left as stored. Areas 2 to 4 are switched off only for
    // setupMotionSensi(101, false).
    if (auto area = gmMdParamArea1()) {
        if (sensitivity != kKeepSensitivity)
            area->u32Sensi = uint32_t(sensitivity);
        sendMdArea(area);
    }
    if (sensitivity == kKeepSensitivity && !switchOn)
        switchOffAreas2To4();
}

// ------------------------------------------------------------ human and car recognition

namespace {

// A page counts the replies of one set of three recognition commands.
void resetReplyCounters(CarAndHumanRecParam &p)
{
    p.successNum = 0;
    p.nowNum = 0;
}

}  // namespace

void MyDefCamera::requestHumanRecongnition() { sendBare(WZ_P2P_GET_HUMAN_RECOGNITION); }

void MyDefCamera::setHumanRecongnition()
{
    if (auto p = HRParam())
        send(WZ_P2P_SET_HUMAN_RECOGNITION, p->getModel());
}

void MyDefCamera::requestHumanRecongnitionIsCanCarNew()
{
    // The reply counters are reset under the record's lock before the three queries go out, so
    // their replies count from zero.
    changeNewCHRParam(resetReplyCounters);
    for (uint32_t code : {WZ_P2P_GET_CAR_HUMAN_SWITCH, WZ_P2P_GET_CAR_HUMAN_PARAM, WZ_P2P_GET_CAR_HUMAN_LINK})
        sendBare(code);
}

// NewCHRParam creates the record on first use, so these setters always send a payload.
void MyDefCamera::setCarHumanRecong_TotalSwitch() { send(WZ_P2P_SET_CAR_HUMAN_SWITCH, NewCHRParam()->getSwitchModel()); }

void MyDefCamera::setCarHumanRecong_DrawFrame_Sensitivity_RecogType()
{
    auto p = NewCHRParam();
    // 16 bytes: four words in the order draw-rect, sensitivity, classification type, res2.
    send(WZ_P2P_SET_CAR_HUMAN_PARAM,
         wordsModel(kCarHumanParamSize, p->DrawRect, p->Sensitivity, p->IntelligentClassificationType, p->res2));
}

void MyDefCamera::setCarHumanRecong_Link() { send(WZ_P2P_SET_CAR_HUMAN_LINK, NewCHRParam()->getAlarmLinkModel()); }

void MyDefCamera::setAllCarHumanInfos()
{
    // Resets the counters, then sends the three sets in a fixed order: switch, parameters,
    // linkage.
    changeNewCHRParam(resetReplyCounters);
    setCarHumanRecong_TotalSwitch();
    setCarHumanRecong_DrawFrame_Sensitivity_RecogType();
    setCarHumanRecong_Link();
}

// ------------------------------------------------------------ alarms

void MyDefCamera::requestAudibleAlarm() { send(WZ_P2P_GET_AUDIO_ALARM, AudioAlarmParam().model()); }

void MyDefCamera::setupAudoAlarmWithSensi(int sensitivity, bool switchOn)
{
    // Without a received record nothing is sent. Unlike the motion methods, 101 is not treated as
    // "keep" here.
    auto p = audioAla_Param();
    if (!p)
        return;
    p->u32Sensi = uint32_t(sensitivity);
    p->u32Enable = switchOn ? 1 : 0;
    send(WZ_P2P_SET_AUDIO_ALARM, p->model());
}

void MyDefCamera::requestExternalAlarmParam() { send(WZ_P2P_GET_EXTERNAL_ALARM, ExternalAlarmParam().model()); }

void MyDefCamera::setupExternalAlarmParamWithSwitchOn(bool switchOn, bool isAlwaysOpen)
{
    auto p = ext_Ala_Param();
    if (!p)
        return;
    p->u32Enable = switchOn ? 1 : 0;
    p->u32Mode = isAlwaysOpen ? 1 : 0;
    send(WZ_P2P_SET_EXTERNAL_ALARM, p->model());
}

void MyDefCamera::requestAlarmLinkageInfos() { send(WZ_P2P_GET_ALARM_LINKAGE, AlarmLinkageParam().model()); }

void MyDefCamera::requestAlarmSoundInfos()
{
    // The flag is rewritten from the capability bitmap on every call, so a camera without the
    // command clears it.
    supportAlarmSound = getCommandFunction(WZ_P2P_GET_ALARM_SOUND);
    if (supportAlarmSound)
        sendBare(WZ_P2P_GET_ALARM_SOUND);
}

void MyDefCamera::requestAllInfosOfAlarmLinkage()
{
    // Linkage query first, then the sound query, which goes out only if the camera supports it.
    requestAlarmLinkageInfos();
    requestAlarmSoundInfos();
}

void MyDefCamera::setUpAllInfosOfAlarmLinkageWithSelfAlarmLinkParam(const std::shared_ptr<AlarmLinkageParam> &param)
{
    // A null record sends nothing.
    if (param)
        send(WZ_P2P_SET_ALARM_LINKAGE, param->model());
}

void MyDefCamera::setUpAllInfosOfAlarmLinkageWithSelfAlarmSoundMdoel(const std::shared_ptr<alarmSoundModel> &model)
{
    // A null model sends nothing.
    if (model)
        send(WZ_P2P_SET_ALARM_SOUND, model->model());
}

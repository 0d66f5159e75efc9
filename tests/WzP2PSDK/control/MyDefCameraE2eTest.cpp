// The client camera against the simulated camera over real sockets: what a
// login leaves behind, set-then-get round trips of every alarm, detection
// and recognition setting, the clock, and pan-tilt moves and presets that
// the camera obeys.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "tools/camsim/SimCamera.h"
// clang-format off
#include "tools/camsim/P2PServer.h"
#include "WzP2PSDK/control/MyDefCamera.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "WzP2PSDK/tools/WzNSLog.h"
#include "WzP2PSDK/tools/Wz_Log.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tests/WzP2PSDK/control/SimServerSetup.h"
// clang-format on

using namespace camsim;

namespace {

constexpr const char *kUid = "WZSIM-100300-ABCDE";

// The replies one page sees as a delegate of the camera, after the camera
// has parsed them into its records: code → statuses and the last payload.
class Replies {
public:
    void note(int code, const uint8_t *data, int size, int status)
    {
        std::lock_guard<std::mutex> g(lock_);
        statuses_[code].push_back(status);
        last_[code] = size > 0 ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
    }
    size_t count(int code)
    {
        std::lock_guard<std::mutex> g(lock_);
        return statuses_[code].size();
    }
    std::vector<int> statuses(int code)
    {
        std::lock_guard<std::mutex> g(lock_);
        return statuses_[code];
    }
    std::vector<uint8_t> last(int code)
    {
        std::lock_guard<std::mutex> g(lock_);
        return last_[code];
    }

private:
    std::mutex lock_;
    std::map<int, std::vector<int>> statuses_;
    std::map<int, std::vector<uint8_t>> last_;
};

class ClientCameraE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(server.start(), 0);
        server.forceRoad(P2PRoad::Lan);
        ASSERT_NO_FATAL_FAILURE(useSimServer(server, P2P_BACKEND_OWN, 1));

        CameraConfig cfg;
        cfg.uid = kUid;
        cfg.password = "s3cret";
        cfg.serverString = server.serverString();
        cfg.resolutionLevel = 16;
        cfg.capabilities = DefaultCapabilities();
        for (uint32_t code : {WZ_P2P_SET_MD_PARAM_NEW, WZ_P2P_GET_ALARM_SOUND, WZ_P2P_GET_WIFI_PARAM_EXT,
                              WZ_P2P_FUNC_EXT256, WZ_P2P_SET_PTZ_CTRL, WZ_P2P_SET_PTZ_PRESET})
            cfg.capabilities.push_back(code);
        // Both recognition sets, so that each round trip below is served.
        for (const auto &set : {OlderRecognitionCapabilities(), NewerRecognitionCapabilities()})
            cfg.capabilities.insert(cfg.capabilities.end(), set.begin(), set.end());
        sim = std::make_unique<SimCamera>(cfg);
        ASSERT_EQ(sim->start(), 0);
        ASSERT_TRUE(server.waitDeviceLogin(cfg.uid, 5000));

        cam = MyDefCamera::initWithUid(kUid, "admin", "s3cret");
        cam->setReconnectTimes(1);
        cam->observeReplies([this](int code, const uint8_t *data, int size, int status) {
            replies.note(code, data, size, status);
        });
        // Told after the camera's own handling of the state.
        cam->observeSessionState([this](int state) {
            if (state == WZ_CONNECT_STATE_LOGGED_IN)
                ++loginsHandled;
        });
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return cam->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN; }));
    }
    void TearDown() override
    {
        if (cam)
            cam->disconnect();
        cam.reset();
        if (sim)
            sim->stop();
        WZ_P2P_DeInit(P2P_BACKEND_OWN);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
    }

    // Sends and waits for the reply of `code`; its status.
    int exchange(int code, const std::function<void()> &send)
    {
        const size_t before = replies.count(code);
        send();
        if (!waitFor([&] { return replies.count(code) > before; }))
            return -999;
        return replies.statuses(code).back();
    }

    P2PServer server;
    std::unique_ptr<SimCamera> sim;
    std::shared_ptr<MyDefCamera> cam;
    Replies replies;
    std::atomic<int> loginsHandled{0};
};

// The client camera of either build (the OpenGL build's when the parameter is
// true: its own handling and its log form), standard error captured from
// before the connect.
class ClientCameraOfBuild : public ClientCameraE2e, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        MyDefCamera::setOlderOwnHandling(GetParam());
        Wz_SetLoggersAbsent(GetParam());
        ::testing::internal::CaptureStderr();
        capturing = true;
        ClientCameraE2e::SetUp();
    }
    void TearDown() override
    {
        ClientCameraE2e::TearDown();
        capturedStderr();
        WzSetDebugFlagLAndCAndLevel(0, 0, 1);
        Wz_SetLoggersAbsent(false);
        MyDefCamera::setOlderOwnHandling(false);
    }
    // What reached standard error so far; capturing ends.
    std::string capturedStderr()
    {
        if (capturing)
            err = ::testing::internal::GetCapturedStderr();
        capturing = false;
        return err;
    }
    size_t sent(uint32_t code)
    {
        const std::vector<uint32_t> log = sim->commandLog().commands();
        return size_t(std::count(log.begin(), log.end(), code));
    }

    bool capturing = false;
    std::string err;
};

// Whether line `number` of a source file, or one of the two before it (a call
// that spans lines), holds `text`.
bool sourceLineHolds(const char *path, int number, const std::string &text)
{
    std::ifstream in(std::string(WZ_SOURCE_DIR) + "/" + path);
    std::string line;
    for (int i = 1; i <= number && std::getline(in, line); ++i)
        if (i >= number - 2 && line.find(text) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST_F(ClientCameraE2e, LoginFetchesTheNtpSettingAndTheResolution)
{
    // A camera with the newer motion-area command is asked for its resolution.
    ASSERT_TRUE(waitFor([&] { return cam->timeInfo() && replies.count(WZ_P2P_GET_RESOLUTION) == 1; }));
    EXPECT_EQ(cam->timeInfo()->strSvr, "pool.ntp.org");
    EXPECT_EQ(cam->ResolutionLV.load(), 16);
    cam->getWidthAndHeight();
    EXPECT_EQ(cam->mainSteamWidth.load(), 2560);
    EXPECT_EQ(cam->mainSteamHeight.load(), 1440);
}

TEST_P(ClientCameraOfBuild, LoginAsksForTheResolutionAndTimeServerOnlyInTheNewerBuild)
{
    // The OpenGL build's camera keeps no reply of either, so it asks for none.
    const size_t asked = GetParam() ? 0 : 1;
    ASSERT_TRUE(waitFor([&] { return loginsHandled.load() == 1; }));
    // A command sent once the login is handled is answered after whatever
    // that handling sent.
    EXPECT_EQ(exchange(WZ_P2P_GET_TIME_PARAM,
                       [&] { cam->requestWithCommand(WZ_P2P_GET_TIME_PARAM, nullptr, 0, {}); }),
              0);
    waitFor([&] { return sent(WZ_P2P_GET_RESOLUTION) >= asked && sent(WZ_P2P_GET_NTP_INFO) >= asked; });
    EXPECT_EQ(sent(WZ_P2P_GET_RESOLUTION), asked);
    EXPECT_EQ(sent(WZ_P2P_GET_NTP_INFO), asked);
}

TEST_P(ClientCameraOfBuild, SessionLinesArePlainStandardErrorLinesOnlyInTheOpenGLBuild)
{
    ASSERT_TRUE(waitFor([&] { return loginsHandled.load() == 1; }));
    const std::string out = capturedStderr();
    EXPECT_EQ(out.find("s3cret"), std::string::npos);
    const std::regex opened(R"((^|\n)\[函数名:openSessionOnce\]\[行号:(\d+)\]session open \d+ )");
    const std::regex connected(R"((^|\n)\[函数名:doConnect_EXT\]\[行号:(\d+)\]camera connected )" +
                               std::string(kUid) + "\n");
    std::smatch m;
    if (!GetParam()) {
        // The newer build's object logger, its debug flag off: nothing.
        EXPECT_EQ(out.find("session open"), std::string::npos) << out;
        EXPECT_EQ(out.find("camera connected"), std::string::npos) << out;
        return;
    }
    ASSERT_TRUE(std::regex_search(out, m, opened)) << out;
    EXPECT_TRUE(sourceLineHolds("WzP2PSDK/control/WzCameraConnect.cpp", std::stoi(m[2]), "\"session open\""))
        << m[2];
    ASSERT_TRUE(std::regex_search(out, m, connected)) << out;
    EXPECT_TRUE(sourceLineHolds("WzP2PSDK/control/WzCameraConnect.cpp", std::stoi(m[2]), "\"camera connected\""))
        << m[2];
}

TEST_P(ClientCameraOfBuild, PayloadsAreDumpedOnlyWhileTheNewerBuildsDebugFlagIsSetAndNeverAWifiKey)
{
    // The flag off: no dump.
    ASSERT_TRUE(waitFor([&] { return loginsHandled.load() == 1; }));
    EXPECT_EQ(exchange(WZ_P2P_GET_TIME_PARAM,
                       [&] { cam->requestWithCommand(WZ_P2P_GET_TIME_PARAM, nullptr, 0, {}); }),
              0);
    // The flag on; the OpenGL build has no such flag, and the call sets nothing there.
    WzSetDebugFlagLAndCAndLevel(1, 1, 0);
    EXPECT_EQ(exchange(WZ_P2P_GET_EXTERNAL_ALARM, [&] { cam->requestExternalAlarmParam(); }), 0);
    WifiParam wifi;
    wifi.u32Enable = wifi.u32Check = 1;
    wifi.strSSID = QStringLiteral("HomeNet");
    wifi.strKey = QStringLiteral("Wifi-Key-42");
    const std::vector<uint8_t> check = wifi.modelCheck();
    EXPECT_GE(exchange(WZ_P2P_SET_WIFI_CHECK,
                       [&] { cam->requestWithCommand(WZ_P2P_SET_WIFI_CHECK, check.data(), int(check.size()), {}); }),
              0);
    const std::string out = capturedStderr();
    // The key's first bytes as the payload log writes bytes.
    EXPECT_EQ(out.find("57 69 66 69 2D 4B"), std::string::npos) << out;
    if (GetParam()) {
        EXPECT_EQ(out.find("logPayload"), std::string::npos) << out;
        return;
    }
    const auto holds = [&out](const char *pattern) { return std::regex_search(out, std::regex(pattern)); };
    EXPECT_FALSE(holds(R"(logPayload[^\n]* 7107 )")) << out;
    EXPECT_TRUE(holds(R"(logPayload +\d+ +reply ([0-9A-F]{2} )+ +5103 )")) << out;
    EXPECT_TRUE(holds(R"(logPayload +\d+ +send \(withheld\) +410c +70 )")) << out;
    EXPECT_TRUE(holds(R"(logPayload +\d+ +reply \(withheld\) +410c )")) << out;
}

INSTANTIATE_TEST_SUITE_P(Builds, ClientCameraOfBuild, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "OpenGL" : "Newer");
                         });

TEST_F(ClientCameraE2e, SettingsReadBackAsTheyWereSet)
{
    // Motion detection: four areas, area 1 switched on at 77 through the
    // newer command this camera has.
    cam->requestMdParamAreas();
    ASSERT_TRUE(waitFor([&] { return replies.count(WZ_P2P_GET_MD_PARAM) == 4; }));
    ASSERT_TRUE(cam->gmMdParamArea1() && cam->gmMdParamArea4());
    EXPECT_EQ(exchange(WZ_P2P_SET_MD_PARAM_NEW, [&] { cam->turnOnMotionDetection(77); }), 0);
    EXPECT_EQ(exchange(WZ_P2P_SET_MD_PARAM_NEW, [&] { cam->turnOffMotionDetection(101); }), 0);
    // Area 1, then 2 to 4 switched off.
    ASSERT_TRUE(waitFor([&] { return replies.count(WZ_P2P_SET_MD_PARAM_NEW) == 5; }));
    EXPECT_EQ(replies.statuses(WZ_P2P_SET_MD_PARAM_NEW), std::vector<int>(5, 0));
    cam->requestMdParamAreas();
    ASSERT_TRUE(waitFor([&] { return replies.count(WZ_P2P_GET_MD_PARAM) == 8 && cam->gmMdParamArea4(); }));
    EXPECT_EQ(cam->gmMdParamArea1()->u32Sensi, 77u);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ((*cam->mdParamArea(n))()->u32Enable, 0u) << n;

    // Each record: read it, change it through the request method, forget it,
    // read it again.
    struct RoundTrip {
        const char *name;
        int get, set;
        std::function<void()> request, change;
        std::function<bool()> present;
        std::function<void()> forget;
        std::function<bool()> changed;
    } trips[] = {
        {"audio alarm", WZ_P2P_GET_AUDIO_ALARM, WZ_P2P_SET_AUDIO_ALARM, [&] { cam->requestAudibleAlarm(); },
         [&] { cam->setupAudoAlarmWithSensi(33, true); }, [&] { return bool(cam->audioAla_Param()); },
         [&] { cam->audioAla_Param.set(nullptr); },
         [&] { return cam->audioAla_Param()->u32Sensi == 33 && cam->audioAla_Param()->u32Enable == 1; }},
        {"external alarm", WZ_P2P_GET_EXTERNAL_ALARM, WZ_P2P_SET_EXTERNAL_ALARM,
         [&] { cam->requestExternalAlarmParam(); }, [&] { cam->setupExternalAlarmParamWithSwitchOn(true, false); },
         [&] { return bool(cam->ext_Ala_Param()); }, [&] { cam->ext_Ala_Param.set(nullptr); },
         [&] { return cam->ext_Ala_Param()->u32Enable == 1 && cam->ext_Ala_Param()->u32Mode == 0; }},
        {"alarm linkage", WZ_P2P_GET_ALARM_LINKAGE, WZ_P2P_SET_ALARM_LINKAGE, [&] { cam->requestAlarmLinkageInfos(); },
         [&] {
             auto p = std::make_shared<AlarmLinkageParam>(*cam->alarmLink_Param());
             p->u32Relay = 1;
             p->u32RelayTime = 9;
             cam->setUpAllInfosOfAlarmLinkageWithSelfAlarmLinkParam(p);
         },
         [&] { return bool(cam->alarmLink_Param()); }, [&] { cam->alarmLink_Param.set(nullptr); },
         [&] { return cam->alarmLink_Param()->u32RelayTime == 9 && cam->alarmLink_Param()->u32SDRec == 1; }},
        {"alarm sound", WZ_P2P_GET_ALARM_SOUND, WZ_P2P_SET_ALARM_SOUND, [&] { cam->requestAlarmSoundInfos(); },
         [&] {
             auto m = std::make_shared<alarmSoundModel>(*cam->ala_SoundModel());
             m->enable = true;
             m->SoundType = 3;
             cam->setUpAllInfosOfAlarmLinkageWithSelfAlarmSoundMdoel(m);
         },
         [&] { return bool(cam->ala_SoundModel()); }, [&] { cam->ala_SoundModel.set(nullptr); },
         [&] { return cam->ala_SoundModel()->enable && cam->ala_SoundModel()->SoundType == 3; }},
        {"human recognition", WZ_P2P_GET_HUMAN_RECOGNITION, WZ_P2P_SET_HUMAN_RECOGNITION,
         [&] { cam->requestHumanRecongnition(); },
         [&] {
             cam->HRParam()->HSRenable = 1;
             cam->HRParam()->Link = 1;
             cam->setHumanRecongnition();
         },
         [&] { return bool(cam->HRParam()); }, [&] { cam->HRParam.set(nullptr); },
         [&] { return cam->HRParam()->HSRenable == 1 && cam->HRParam()->Link == 1; }},
    };
    for (const RoundTrip &t : trips) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(exchange(t.get, t.request), 0);
        ASSERT_TRUE(t.present());
        EXPECT_FALSE(t.changed());
        EXPECT_EQ(exchange(t.set, t.change), 0);
        t.forget();
        EXPECT_EQ(exchange(t.get, t.request), 0);
        ASSERT_TRUE(t.present());
        EXPECT_TRUE(t.changed());
    }

    // Car and human recognition: three queries, three sets, three queries.
    cam->requestHumanRecongnitionIsCanCarNew();
    ASSERT_TRUE(waitFor([&] { return replies.count(WZ_P2P_GET_CAR_HUMAN_LINK) == 1; }));
    auto chr = cam->NewCHRParam();
    EXPECT_EQ(chr->IntelligentClassification, 2);
    chr->HSRenable = 1;
    chr->Sensitivity = 61;
    chr->IntelligentClassificationType = 2;
    chr->Link = 1;
    cam->setAllCarHumanInfos();
    ASSERT_TRUE(waitFor([&] { return replies.count(WZ_P2P_SET_CAR_HUMAN_LINK) == 1; }));
    EXPECT_EQ(replies.statuses(WZ_P2P_SET_CAR_HUMAN_PARAM), std::vector<int>{0});
    cam->setNewCHRParam(nullptr);
    cam->requestHumanRecongnitionIsCanCarNew();
    ASSERT_TRUE(waitFor([&] { return replies.count(WZ_P2P_GET_CAR_HUMAN_LINK) == 2; }));
    chr = cam->NewCHRParam();
    EXPECT_EQ(chr->HSRenable, 1);
    EXPECT_EQ(chr->Sensitivity, 61);
    EXPECT_EQ(chr->SensitivityDefault, 50);  // not part of the set, kept by the camera
    EXPECT_EQ(chr->IntelligentClassificationType, 2);
    EXPECT_EQ(chr->Link, 1);

    // The clock: what the camera answers is what was sent.
    EXPECT_EQ(exchange(WZ_P2P_SET_TIME_PARAM, [&] { cam->syncWithPhoneTime(); }), 0);
    EXPECT_EQ(exchange(WZ_P2P_GET_TIME_PARAM, [&] { cam->requestWithCommand(WZ_P2P_GET_TIME_PARAM, nullptr, 0, {}); }),
              0);
    EXPECT_EQ(replies.last(WZ_P2P_GET_TIME_PARAM), cam->timeParam()->model());

    // The long Wi-Fi form, which this camera has.
    EXPECT_EQ(exchange(WZ_P2P_GET_WIFI_PARAM_EXT, [&] { cam->requestCurrentWifiParam(); }), 0);
}

TEST_F(ClientCameraE2e, CameraObeysPanTiltMovesAndPresets)
{
    // Left twice, stop, keep the place as preset 5, right, back to preset 5.
    EXPECT_EQ(exchange(WZ_P2P_SET_PTZ_CTRL, [&] { cam->moveDirection(1, 1); }), 0);
    EXPECT_EQ(exchange(WZ_P2P_SET_PTZ_CTRL, [&] { cam->moveDirection(1, 1); }), 0);
    EXPECT_EQ(exchange(WZ_P2P_SET_PTZ_CTRL, [&] { cam->moveDirection(0, 0); }), 0);
    EXPECT_EQ(exchange(WZ_P2P_SET_PTZ_PRESET, [&] { cam->presetWithNumber(5, 24); }), 0);
    EXPECT_EQ(exchange(WZ_P2P_SET_PTZ_CTRL, [&] { cam->moveDirection(2, 1); }), 0);
    EXPECT_EQ(sim->state().panTilt().position(), (PtzPosition{-50, 0}));
    EXPECT_EQ(exchange(WZ_P2P_SET_PTZ_PRESET, [&] { cam->presetWithNumber(5, 23); }), 0);
    // A preset never set, and a number past the camera's presets, are refused.
    EXPECT_LT(exchange(WZ_P2P_SET_PTZ_PRESET, [&] { cam->presetWithNumber(6, 23); }), 0);
    EXPECT_LT(exchange(WZ_P2P_SET_PTZ_PRESET, [&] { cam->presetWithNumber(-1, 24); }), 0);

    const PanTilt head = sim->state().panTilt();
    EXPECT_EQ(head.position(), (PtzPosition{-100, 0}));
    EXPECT_EQ(head.moves(), (std::vector<PtzMove>{{1, 1, 50, 50}, {1, 1, 50, 50}, {0, 0, 50, 50}, {2, 1, 50, 50}}));
    EXPECT_EQ(head.presets(), (std::vector<PtzPreset>{{24, 5}, {23, 5}}));
}

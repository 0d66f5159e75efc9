#pragma once
// Simulated cameras for the live page's end-to-end tests and benchmark: the
// simulated P2P server and cameras run in this process on loopback, each
// streaming the 640x360 fixture; the P2P API and the UID directory's "WZSIM"
// prefix point at that server.
#include <QCoreApplication>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "platform/foundation/DispatchProbe.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/TestSupport.h"
#include "tools/camsim/P2PServer.h"
#include "tools/camsim/SimCamera.h"

namespace livetest {

inline QString simUid(int i) { return QString::asprintf("WZSIM-%06d-ABCDE", 300100 + i); }

class SimCameras {
public:
    // One camera's media: its file and what it announces (0: the file's own).
    struct Media {
        std::string videoFile;
        int width = 0, height = 0;
        int fps = 0;
    };

    // 0 when the server and every camera run.
    int start(int count, const std::string &videoFile, int fps, const std::string &password = "s3cret",
              const std::string &user = "admin") {
        return start(std::vector<Media>(size_t(count), Media{videoFile, 640, 360, fps}), password, user);
    }
    // Camera i streams media[i].
    int start(const std::vector<Media> &media, const std::string &password = "s3cret",
              const std::string &user = "admin") {
        if (server_.start() != 0) return -1;
        server_.forceRoad(camsim::P2PRoad::Lan);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, std::make_shared<WzRdP2P>());
        if (WZ_P2P_Init(P2P_BACKEND_OWN, server_.serverString().c_str()) != 0) return -2;
        QVariantMap dic;
        WzGetUid::doWrite2Def("WZSIM", QString::fromStdString(server_.serverString()), "127.0.0.1", P2P_BACKEND_OWN,
                              "127.0.0.1", 0, dic);
        wz::UserDefaults::standardUserDefaults().setObject(dic, WzGetUid::kUserKey);
        for (size_t i = 0; i < media.size(); ++i) {
            camsim::CameraConfig cfg;
            cfg.uid = simUid(int(i)).toStdString();
            cfg.user = user;
            cfg.password = password;
            cfg.serverString = server_.serverString();
            cfg.videoType = 4;
            cfg.videoFile = media[i].videoFile;
            cfg.width = media[i].width;
            cfg.height = media[i].height;
            cfg.fps = media[i].fps;
            cameras_.push_back(std::make_unique<camsim::SimCamera>(cfg));
            if (cameras_.back()->start() != 0 || !server_.waitDeviceLogin(cfg.uid, 10000)) return -3;
        }
        return 0;
    }
    ~SimCameras() {
        // Hand-offs the test left queued to the main thread can still hold
        // its cameras: they run now, while the stack is up, so those cameras
        // go and close their sessions here. A camera that outlived the stack
        // would keep a session handle that names the next test's session.
        if (QCoreApplication::instance())
            wztest::waitUntil([] {
                QCoreApplication::sendPostedEvents();
                return wz::mainTasksWaiting() == 0;
            });
        for (auto &c : cameras_) c->stop();
        cameras_.clear();
        server_.stop();
        WZ_P2P_DeInit(P2P_BACKEND_OWN);
        WZ_P2P_SetBackend(P2P_BACKEND_OWN, nullptr);
    }
    camsim::SimCamera &camera(int i) { return *cameras_.at(size_t(i)); }
    size_t size() const { return cameras_.size(); }

private:
    camsim::P2PServer server_;
    std::vector<std::unique_ptr<camsim::SimCamera>> cameras_;
};

// The device rows of `count` simulated cameras and their windows 0, 1, ...,
// written with the sqlite3 tool into a store file whose tables exist.
inline std::string sqlForDevices(int count, int quality = 1, const std::string &password = "s3cret",
                                 const std::string &user = "admin") {
    std::string sql = "BEGIN;";
    for (int i = 0; i < count; ++i) {
        const std::string uid = simUid(i).toStdString();
        const std::string values = "('" + uid + "','cam" + std::to_string(i) + "','cam" + std::to_string(i) + "','" +
                                   password + "','" + user + "','','1'," + std::to_string(quality) +
                                   ",'区域',0,'区域',1)";
        const std::string cols =
            "(dev_uid,dev_nickname,dev_name,dev_pwd,view_acc,view_pwd,channel,video_quality,regionName,isTheRegion,"
            "fatherRegion,isAutoSize)";
        sql += "INSERT INTO tab_Devices " + cols + " VALUES " + values + ";";
        sql += "INSERT INTO tab_DevicesNeedConnect " + cols + " VALUES " + values + ";";
        sql += "INSERT INTO tab_DevicesInLiveShowView (dev_uid,num_inLiveShowV) VALUES ('" + uid + "'," +
               std::to_string(i) + ");";
    }
    return sql + "COMMIT;";
}

}  // namespace livetest

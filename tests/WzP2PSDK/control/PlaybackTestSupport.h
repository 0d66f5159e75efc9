#pragma once
// What the SD-card tests share: a camera session that shows its playback
// state, a delegate that keeps download states, replies and play states,
// and the simulated camera with a session logged in to it over our own
// stack on the namespace's loopback.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "WzP2PSDK/control/RecordsTime.h"
#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzCameraLive.h"
#include "WzP2PSDK/control/WzPlaybackRecords.h"
#include "base/ByteStream.h"
#include "tools/camsim/SdCardStore.h"
#include "tools/camsim/SimCamera.h"
// clang-format off
#include "tools/camsim/P2PServer.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "WzP2PSDK/p2p/WzRdP2P.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tests/WzP2PSDK/control/SimServerSetup.h"
#include "tests/support/TestSupport.h"
// clang-format on

class SdCamera : public WzCamera {
public:
    static std::shared_ptr<SdCamera> make(const QString &uid, const QString &user, const QString &password)
    {
        return std::shared_ptr<SdCamera>(new SdCamera(uid, user, password));
    }
    std::shared_ptr<WzFrameQueue> video() const { return videoQueue(); }
    std::shared_ptr<WzFrameQueue> audio() const { return audioQueue(); }
    int headerForm() const { return Playbackonline; }
    int codec() const { return streamFormat().videoType; }
    int width() const { return streamFormat().width; }
    int height() const { return streamFormat().height; }
    int audioType() const { return streamFormat().audioType; }
    int channel() const { return receiveChannel; }
    bool started() const { return isStart; }
    bool readerRunning() const { return livePart().readerThread().isRunning(); }
    // Offers a reply to the playback handler as the receive thread does.
    bool offer(uint32_t type, const std::vector<uint8_t> &bytes)
    {
        return chechCommandPlackback(int(type), bytes.data(), int(bytes.size()), int(bytes.size()));
    }

private:
    using WzCamera::WzCamera;
};

class SdRecorder : public CameraIOSessionProtocol {
public:
    struct Download {
        int total, cur, state;
        std::string path;
    };
    struct Reply {
        int type, size;
        std::vector<uint8_t> data;
    };

    void receiveSessionState(WzCamera *, int status) override
    {
        std::lock_guard<std::mutex> lk(lock_);
        states_.push_back(status);
    }
    void receiveIOCtrl(WzCamera *, int type, const uint8_t *data, int size, int) override
    {
        std::lock_guard<std::mutex> lk(lock_);
        replies_.push_back({type, size, size > 0 ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>()});
    }
    void receivePlayState(WzCamera *, int state, int, int) override
    {
        std::lock_guard<std::mutex> lk(lock_);
        plays_.push_back(state);
    }
    void receivePlayUTC(WzCamera *, int time) override
    {
        std::lock_guard<std::mutex> lk(lock_);
        times_.push_back(time);
    }
    void receiveDownloadState(WzCamera *camera, int total, int cur, int state, const std::string &path) override
    {
        std::function<void(WzCamera *, int)> hook;
        {
            std::lock_guard<std::mutex> lk(lock_);
            downloads_.push_back({total, cur, state, path});
            hook = onDownload_;
        }
        if (hook)
            hook(camera, state);
    }
    // Called after each download state, on the download thread. The test's
    // thread may set or clear it while a download runs.
    void setOnDownload(std::function<void(WzCamera *, int state)> hook)
    {
        std::lock_guard<std::mutex> lk(lock_);
        onDownload_ = std::move(hook);
    }

    std::vector<int> states() { return copy(states_); }
    std::vector<Reply> replies() { return copy(replies_); }
    std::vector<int> plays() { return copy(plays_); }
    std::vector<int> times() { return copy(times_); }
    std::vector<Download> downloads() { return copy(downloads_); }
    void clear()
    {
        std::lock_guard<std::mutex> lk(lock_);
        replies_.clear();
        plays_.clear();
        times_.clear();
        downloads_.clear();
    }
    // Waits for a download state that ends a download (2, 3 or 4); a
    // download of megabytes takes its time under a sanitizer.
    bool waitDownloadEnd()
    {
        return waitFor(
            [&] {
                for (const Download &d : downloads())
                    if (d.state >= WZ_DOWNLOAD_STATE_FINISHED)
                        return true;
                return false;
            },
            90);
    }
    // The download states so far, for a failure message.
    std::string describeDownloads()
    {
        std::string out;
        for (const Download &d : downloads())
            out += std::to_string(d.state) + ":" + std::to_string(d.cur) + " ";
        return out.empty() ? "no download state" : out;
    }
    std::vector<Reply> repliesOf(int type)
    {
        std::vector<Reply> out;
        for (const Reply &r : replies())
            if (r.type == type)
                out.push_back(r);
        return out;
    }

private:
    template <typename T>
    std::vector<T> copy(const std::vector<T> &v)
    {
        std::lock_guard<std::mutex> lk(lock_);
        return v;
    }
    std::function<void(WzCamera *, int)> onDownload_;
    std::mutex lock_;
    std::vector<int> states_, plays_, times_;
    std::vector<Reply> replies_;
    std::vector<Download> downloads_;
};

class SdCardE2e : public ::testing::Test {
protected:
    static constexpr const char *kUid = "WZSIM-100300-SDCRD";

    static void SetUpTestSuite() { SimServerForSuite::start(); }
    static void TearDownTestSuite() { SimServerForSuite::stop(); }

    // Starts the camera (with these codes' capability bits besides the
    // usual ones, streaming H.264 or H.265) and logs a session in to it.
    void connect(const std::vector<uint32_t> &extraCodes = {}, int videoType = 4)
    {
        camsim::CameraConfig cfg = recordingCamera(kUid, "s3cret", videoType);
        cfg.capabilities = camsim::DefaultCapabilities();
        cfg.capabilities.insert(cfg.capabilities.end(), extraCodes.begin(), extraCodes.end());
        sim_ = std::make_unique<camsim::SimCamera>(cfg);
        ASSERT_EQ(sim_->start(), 0);
        ASSERT_TRUE(SimServerForSuite::server().waitDeviceLogin(cfg.uid, 5000));
        card_ = camsim::SdCardStore::forCamera(*sim_);
        cam_ = SdCamera::make(kUid, "admin", "s3cret");
        cam_->setReconnectTimes(1);
        rec_ = std::make_shared<SdRecorder>();
        cam_->registerIOSessionDelegate(rec_);
        cam_->connect();
        ASSERT_TRUE(waitFor([&] { return cam_->getConnectState() == WZ_CONNECT_STATE_LOGGED_IN; }));
    }

    void TearDown() override
    {
        if (cam_) {
            cam_->disconnect();
            cam_->SetDisable2CVPBR();  // the bridge holds the camera
        }
        cam_.reset();
        if (sim_)
            sim_->stop();
        camsim::SdCardStore::install(kUid, nullptr);
    }

    std::unique_ptr<camsim::SimCamera> sim_;
    std::shared_ptr<const camsim::SdCardStore> card_;
    std::shared_ptr<SdCamera> cam_;
    std::shared_ptr<SdRecorder> rec_;
};

// The quality-of-service worker of a logged-in session, against the fake
// camera: the test's clock hands it one interval at a time, with the counts
// the frame reader would have made, and looks at what the camera was sent.
#include <gtest/gtest.h>

#include <QVariantMap>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <deque>
#include <mutex>
#include <optional>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/control/WzQosParam.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/p2p/WzP2PApi.h"
#include "base/ByteStream.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/WzP2PSDK/control/CameraWait.h"
#include "tests/WzP2PSDK/control/FakeCameraBackend.h"

namespace {

using Rec = std::array<uint8_t, WzQosParam::kRecordSize>;
// A record as its seven words, which print readably.
using Words = std::array<uint32_t, 7>;

// Reads word i from byte offset 4·i, so the seven words cover offsets 0 through 24 of the record.
Words words(const Rec &r)
{
    Words w;
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = WzQosParam::field(r.data(), int(4 * i));
    return w;
}

// Starts from an all-zero record and fills only the last four words, so record(15, 400, 1, 15)
// reads back as {0, 0, 0, 15, 400, 1, 15}.
Rec record(uint32_t frameRate, uint32_t bitRate, uint32_t level, uint32_t fourth)
{
    Rec r{};
    WzQosParam::setField(r.data(), 12, frameRate);
    WzQosParam::setField(r.data(), 16, bitRate);
    WzQosParam::setField(r.data(), 20, level);
    WzQosParam::setField(r.data(), 24, fourth);
    return r;
}

// The fake camera; channel 4 may answer only the alarm reader, since the
// command receive thread reads that channel too.
class QosFakeCamera : public FakeCameraBackend {
public:
    // Set before connecting: channel 4 then answers only `channel4Reader`.
    bool filterChannel4 = false;
    // Holds readerLock_ because hidesChannel4 reads this pointer from the backend's own threads
    // while the test sets it.
    void setChannel4Reader(std::shared_ptr<WzThread> t)
    {
        std::lock_guard<std::mutex> lk(readerLock_);
        channel4Reader_ = std::move(t);
    }

    int read(int handle, int channel, uint8_t *buffer, int *count, int timeoutMs) override
    {
        // Sleeps up to 20 ms, or less if the caller's timeout is shorter, so that a thread polling
        // the hidden channel does not spin before it is told nothing came.
        if (hidesChannel4(channel)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 20)));
            *count = 0;
            return -3;  // nothing came in time
        }
        return FakeCameraBackend::read(handle, channel, buffer, count, timeoutMs);
    }
    // Other threads see nothing waiting there either: one that saw bytes
    // would start a read that never ends.
    int checkBuffer(int handle, int channel, uint32_t *waiting, uint32_t *readable) override
    {
        const int r = FakeCameraBackend::checkBuffer(handle, channel, waiting, readable);
        // Only a successful check with a non-null `readable` is changed; a failing result passes
        // through untouched.
        if (r >= 0 && readable && hidesChannel4(channel))
            *readable = 0;
        return r;
    }
    void answerFunctions(const std::vector<uint32_t> &codes)
    {
        // Each code sets bit k % 8 of byte k / 8, where k is the code's position in the command
        // table: position 13, for example, sets bit 5 of byte 1.
        std::vector<uint8_t> bitmap(WzCommandFunction::kSize, 0);
        for (uint32_t code : codes) {
            const int k = WzCommandTablePosition(WzCommandTable(), code);
            bitmap[size_t(k / 8)] |= uint8_t(1 << (k % 8));
        }
        replies[WZ_P2P_GET_FUNCTION] = bitmap;
    }
    void answerFishMount(uint32_t mount)
    {
        // An 8-byte reply whose first four bytes carry the mount as written by wz::wl32; the rest
        // stay zero.
        std::vector<uint8_t> word(8, 0);
        wz::wl32(word.data(), mount);
        replies[WZ_P2P_GET_DEVICE_FISH_PARAM] = word;
    }

private:
    bool hidesChannel4(int channel)
    {
        // Only the response-2 channel is ever hidden, and only with the filter on. Until a reader
        // is registered, every thread is refused; afterwards, every thread except that reader's
        // worker thread is refused.
        if (channel != P2P_CHANNEL_RESPONSE2 || !filterChannel4)
            return false;
        std::lock_guard<std::mutex> lk(readerLock_);
        return !channel4Reader_ || !channel4Reader_->isWorkerThread();
    }
    std::mutex readerLock_;
    std::shared_ptr<WzThread> channel4Reader_;
};

class VideoInfo : public CameraIOSessionProtocol {
public:
    // Latches: once the logged-in state has been seen, later states never clear it.
    void receiveSessionState(WzCamera *, int s) override { loggedIn = loggedIn || s == WZ_CONNECT_STATE_LOGGED_IN; }
    void receiveIOCtrl(WzCamera *, int type, const uint8_t *data, int size, int status) override
    {
        std::lock_guard<std::mutex> lk(lock);
        // Only the alarm code is kept, and a negative size copies no bytes, so the data is empty.
        if (type == kAlarmCode)
            alarms.push_back({size, status, std::vector<uint8_t>(data, data + std::max(size, 0))});
    }
    // Appends one entry per callback; the tests expect one entry per interval the worker measures.
    void CallBackVideoInfo(WzCamera *, int frames, int) override
    {
        std::lock_guard<std::mutex> lk(lock);
        frameCounts.push_back(frames);
    }
    static constexpr int kAlarmCode = 0x5A5A;
    struct Alarm {
        int size, status;
        std::vector<uint8_t> data;
    };
    std::atomic<bool> loggedIn{false};
    std::mutex lock;
    std::vector<int> frameCounts;
    std::vector<Alarm> alarms;
};

struct Interval {
    int frames;
    uint32_t ts;
};

// A session whose live view the test sets up by hand and whose worker runs
// on the test's clock.
class QosCamera : public WzCamera {
public:
    QosCamera() : WzCamera("TSTP-000123-ABCDE", "admin", "pw")
    {
        // Replaces the worker's real wait with `wait` below, so each pause becomes one scripted
        // interval.
        setQosWait([this](WzThread &t, double seconds) { wait(t, seconds); });
    }
    // Stops the worker threads before lock_ and left_ are destroyed, because the worker is still
    // inside `wait`, which uses them.
    ~QosCamera() override { stopWorkersAndJoin(); }

    void goLive(int width, int height, const std::optional<Rec> &params)
    {
        changeStreamFormat([&](StreamFormat &f) {
            f.width = width;
            f.height = height;
        });
        std::lock_guard<std::mutex> lk(videoParamLock_);
        // An empty optional clears the parameters, so the worker finds none to adjust.
        if (params)
            video_param.assign(params->begin(), params->end());
        else
            video_param.clear();
    }
    void run(std::vector<Interval> intervals)
    {
        {
            std::lock_guard<std::mutex> lk(lock_);
            // Loaded before the thread starts, so the worker's first wait already finds its
            // interval.
            left_.assign(intervals.begin(), intervals.end());
            total_ = int(intervals.size());
        }
        startQosThread();
    }
    // Every interval handed out and the worker back at its wait.
    bool allTaken()
    {
        std::lock_guard<std::mutex> lk(lock_);
        // Each interval is consumed by one wait; the worker parks on the next one. With 3
        // intervals this turns true on the fourth wait.
        return waits_ > total_;
    }
    bool qosSetVideo() const { return isQosSetVideo; }
    Rec sessionParams()
    {
        Rec r{};
        std::lock_guard<std::mutex> lk(videoParamLock_);
        // Copies at most one record. A shorter or empty parameter buffer leaves the rest zero.
        std::copy_n(video_param.begin(), std::min(video_param.size(), r.size()), r.begin());
        return r;
    }
    std::shared_ptr<WzThread> alarmReader() const { return p2pAlarmThread().thread(); }
    bool alarmReaderRunning() const { return p2pAlarmThread().isRunning(); }
    std::vector<double> waitedFor()
    {
        std::lock_guard<std::mutex> lk(lock_);
        return seconds_;
    }

private:
    void wait(WzThread &t, double seconds)
    {
        Interval iv{};
        bool have = false;
        {
            std::lock_guard<std::mutex> lk(lock_);
            // Every call is counted and its requested length kept, whether or not an interval is
            // left to hand out.
            ++waits_;
            seconds_.push_back(seconds);
            if (!left_.empty()) {
                iv = left_.front();
                left_.pop_front();
                have = true;
            }
        }
        if (have) {
            // What the frame reader counts during the interval.
            qosFrameCountInInterval += iv.frames;
            // Counts 1000 bits per frame, so an interval of 30 frames adds 30000.
            qosRecvBitCount += iv.frames * 1000;
            qosSaveFrameTime = iv.ts;
            return;
        }
        // With the script used up, the worker is parked here until its thread is stopped, so it
        // measures no more intervals.
        while (t.isRunning())
            t.sleep(60);
    }

    std::mutex lock_;
    std::deque<Interval> left_;
    std::vector<double> seconds_;
    int waits_ = 0, total_ = 0;
};

class QosWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        listPlainLoginPrefix();
        fake = std::make_shared<QosFakeCamera>();
        // Every session created after this point talks to this fake instead of a real backend.
        useFakeBackend(fake);
    }
    void TearDown() override
    {
        // Drops the camera before removing the fake, so the session's teardown still reaches the
        // fake backend.
        cam.reset();
        useFakeBackend(nullptr);
    }

    void connect()
    {
        cam = std::make_shared<QosCamera>();
        info = std::make_shared<VideoInfo>();
        cam->registerIOSessionDelegate(info);
        cam->connect();
        ASSERT_TRUE(waitFor([&] { return info->loggedIn.load(); }));
    }

    // The parameter records the camera was sent, once everything queued
    // before a marker command has gone out.
    std::vector<Words> sentParams()
    {
        // A command with no payload, sent after anything the worker queued.
        cam->sendIOCtrl(0x7777, nullptr, 0);
        EXPECT_TRUE(waitFor([&] {
            auto c = fake->codes();
            return std::find(c.begin(), c.end(), 0x7777u) != c.end();
        }));
        std::vector<Words> out;
        for (const auto &r : fake->received())
            if (r.code == uint32_t(cam->getCmdSetVideoParam()) && r.payload.size() == WzQosParam::kRecordSize) {
                Rec rec;
                std::copy(r.payload.begin(), r.payload.end(), rec.begin());
                out.push_back(words(rec));
            }
        return out;
    }

    std::shared_ptr<QosFakeCamera> fake;
    std::shared_ptr<QosCamera> cam;
    std::shared_ptr<VideoInfo> info;
};

}  // namespace

TEST_F(QosWorker, StepsAreSentFromTheSecondIntervalOn)
{
    connect();
    cam->goLive(640, 480, record(15, 400, 1, 15));
    // Three 2-second intervals of 30, 30 and 10 frames, with frame times at 2000, 4000 and 6000.
    cam->run({{30, 2000}, {30, 4000}, {10, 6000}});
    ASSERT_TRUE(waitFor([&] { return cam->allTaken(); }));

    // The first interval's step up is only sent in the second; the third
    // interval's few frames step down.
    EXPECT_EQ(sentParams(), (std::vector<Words>{words(record(15, 432, 1, 30)), words(record(15, 416, 1, 30))}));
    EXPECT_TRUE(cam->qosSetVideo());
    EXPECT_EQ(words(cam->sessionParams()), words(record(15, 416, 1, 30)));
    {
        std::lock_guard<std::mutex> lk(info->lock);
        // One callback per interval, each with that interval's own frame count.
        EXPECT_EQ(info->frameCounts, (std::vector<int>{30, 30, 10}));
    }
    for (double s : cam->waitedFor())
        EXPECT_EQ(s, 2.0);
}

TEST_F(QosWorker, WhatTheCameraIsDecidesTheStepAndWhetherItIsSent)
{
    struct Case {
        const char *what;
        int mode;
        uint32_t fish;
        std::vector<uint32_t> functions;
        int width, height;
        std::optional<Rec> start;
        std::vector<Interval> intervals;
        std::vector<Words> sent;
        // Whether the session ends up marked as having set the video parameters.
        bool qosSet;
        // The frame counts reported per interval. In the no-parameters case these are 5 and then
        // 12, which is 5 + 7, because nothing resets the count between the two intervals.
        std::vector<int> frameCounts;
    } cases[] = {
        {"fish-eye mount: level 1, sent once",
         2, 1, {}, 640, 480, record(10, 128, 3, 10),
         {{20, 2000}, {20, 4000}, {19, 6100}, {19, 8200}},
         {words(record(10, 160, 1, 10))}, true, {20, 20, 19, 19}},
        {"fish-eye mount above 15 frames/s: not sent",
         2, 1, {}, 640, 480, record(20, 500, 1, 40),
         {{40, 2000}, {40, 4000}},
         {}, true, {40, 40}},
        {"QoS extension: the QoS-type table",
         2, 0, {WZ_P2P_FUNC_QOS_EXT}, 1280, 720, record(6, 128, 2, 12),
         {{2, 2000}, {2, 4000}},
         {words(record(4, 96, 2, 16))}, true, {2, 2}},
        {"relay: a 720p stream stays at 256",
         1, 0, {}, 1280, 720, record(10, 256, 1, 20),
         {{20, 2000}, {20, 4000}, {20, 6000}},
         {}, false, {20, 20, 20}},
        {"no parameters yet: nothing measured, counts carried over",
         2, 0, {}, 640, 480, std::nullopt,
         {{5, 2000}, {7, 4000}},
         {}, false, {5, 12}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh fake and a fresh session.
        TearDown();
        SetUp();
        // The fake's mode and replies are set before connect(), so they are already in place when
        // the session asks for them during login.
        fake->mode = c.mode;
        if (c.fish)
            fake->answerFishMount(c.fish);
        if (!c.functions.empty())
            fake->answerFunctions(c.functions);
        connect();
        cam->goLive(c.width, c.height, c.start);
        cam->run(c.intervals);
        ASSERT_TRUE(waitFor([&] { return cam->allTaken(); }));
        EXPECT_EQ(sentParams(), c.sent);
        EXPECT_EQ(cam->qosSetVideo(), c.qosSet);
        std::lock_guard<std::mutex> lk(info->lock);
        EXPECT_EQ(info->frameCounts, c.frameCounts);
    }
}

// Nothing in the client starts it, but when started it hands what the camera
// sends on channel 4 to the delegates, and switching it off stops it.
TEST_F(QosWorker, TheAlarmReaderPassesChannelFourOnUntilSwitchedOff)
{
    fake->filterChannel4 = true;
    connect();
    // The alarm reader is started only if the session reports that P2P alarms are on.
    ASSERT_TRUE(cam->getP2PAlarm());
    cam->startP2PAlarmThread();
    ASSERT_TRUE(cam->alarmReaderRunning());
    // Registered only after the reader starts. Until then channel 4 is hidden from every thread,
    // including the command receive thread.
    fake->setChannel4Reader(cam->alarmReader());
    const std::vector<uint8_t> alarm = {1, 2, 3, 4, 5, 6, 7};
    fake->push(fake->lastHandle(), P2P_CHANNEL_RESPONSE2, VideoInfo::kAlarmCode, alarm);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lk(info->lock);
        return !info->alarms.empty();
    }));
    {
        std::lock_guard<std::mutex> lk(info->lock);
        EXPECT_EQ(info->alarms[0].size, 7);
        // The delegate sees the pushed payload unchanged, with status 0.
        EXPECT_EQ(info->alarms[0].status, 0);
        EXPECT_EQ(info->alarms[0].data, alarm);
    }
    cam->setP2PAlarm(false);
    // Switching alarms off stops the running reader.
    EXPECT_FALSE(cam->alarmReaderRunning());
    cam->startP2PAlarmThread();
    // With alarms off, a fresh start request leaves the reader stopped.
    EXPECT_FALSE(cam->alarmReaderRunning());
}

#pragma once
// Quality of service of one camera session: the worker that measures how
// live frames arrive and asks the camera for a lower or higher bit rate,
// and the P2P alarm reader. It owns both workers, the alarm switch and the
// wait between measures; the frame reader's counts and the video parameters
// it rewrites are the shared stream state.
#include <atomic>
#include <functional>

#include "WzP2PSDK/control/WzThread.h"

class WzCamera;
struct WzStreamState;

class WzCameraQos {
public:
    using QosWait = std::function<void(WzThread &t, double seconds)>;

    WzCameraQos(WzCamera &camera, WzStreamState &stream);
    ~WzCameraQos();
    WzCameraQos(const WzCameraQos &) = delete;
    WzCameraQos &operator=(const WzCameraQos &) = delete;

    // Any thread.
    void startQosThread();
    void stopQosThread();
    bool getP2PAlarm() const { return isP2PAlarm.load(); }
    void setP2PAlarm(bool on);
    void startP2PAlarmThread();
    void stopP2PAlarmThread();
    // Before live view starts.
    void setQosWait(QosWait wait) { qosWait_ = std::move(wait); }

    WzWorkerSlot &qosThread() { return threadQos; }
    WzWorkerSlot &alarmThread() { return threadP2PAlarm; }
    const WzWorkerSlot &alarmThread() const { return threadP2PAlarm; }

private:
    void doQos(WzThread &t);
    void doP2PAlarm(WzThread &t);

    WzCamera &camera_;
    WzStreamState &stream_;
    std::atomic<bool> isP2PAlarm{true};
    QosWait qosWait_;

    // Last: they stop first, while the state above is whole.
    WzWorkerSlot threadQos, threadP2PAlarm;
};

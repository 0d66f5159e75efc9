// The camera's delegate list and observers, and the reports that go to them.
#include <algorithm>

#include "WzP2PSDK/control/WzCamera.h"
#include "WzP2PSDK/metalview/WzPlayChange.h"

// A function-backed delegate that a token stands for.
class WzCamera::ObserverDelegate : public CameraIOSessionProtocol {
public:
    SessionStateObserver state;
    ReplyObserver reply;
    PlayStateObserver play;

    void receiveIOCtrl(WzCamera *, int type, const uint8_t *data, int size, int status) override
    {
        if (reply)
            reply(type, data, size, status);
    }
    void receiveSessionState(WzCamera *, int status) override
    {
        if (state)
            state(status);
    }
    void receivePlayState(WzCamera *, int s, int width, int height) override
    {
        if (play)
            play(s, width, height);
    }
};

void WzCamera::registerIOSessionDelegate(const std::shared_ptr<CameraIOSessionProtocol> &delegate)
{
    if (!delegate)
        return;
    std::shared_ptr<WzPlayChange> bridge;
    std::vector<std::weak_ptr<WzPlayChangeReceiver>> receivers;
    {
        std::lock_guard<std::mutex> lk(delegatesLock_);
        const bool listed = std::any_of(cameraIOSessionProtocolArray.begin(), cameraIOSessionProtocolArray.end(),
                                        [&](const DelegateEntry &e) { return e.key == delegate.get(); });
        if (!listed) {
            auto *self = dynamic_cast<CameraIOSessionProtocol *>(this);
            cameraIOSessionProtocolArray.push_back({delegate, delegate.get(), self == delegate.get() ? self : nullptr});
        }
        // Also for a delegate listed already: a bridge made since its first
        // registration learns of it only here.
        bridge = mplaychange;
        if (bridge)
            for (const DelegateEntry &e : cameraIOSessionProtocolArray)
                receivers.emplace_back(e.delegate);
    }
    if (bridge)
        bridge->setAddDelegate(receivers);
}

void WzCamera::unregisterIOSessionDelegate(const CameraIOSessionProtocol *delegate)
{
    std::shared_ptr<WzPlayChange> bridge;
    {
        std::lock_guard<std::mutex> lk(delegatesLock_);
        std::erase_if(cameraIOSessionProtocolArray, [&](const DelegateEntry &e) { return e.key == delegate; });
        bridge = mplaychange;
    }
    if (bridge)
        bridge->setRemDelegate(delegate);
}

size_t WzCamera::delegateCount() const
{
    std::lock_guard<std::mutex> lk(delegatesLock_);
    return cameraIOSessionProtocolArray.size();
}

int WzCamera::newObserverToken()
{
    std::lock_guard<std::mutex> lk(delegatesLock_);
    return nextToken_++;
}

int WzCamera::addObserver(std::shared_ptr<ObserverDelegate> d)
{
    int token;
    {
        std::lock_guard<std::mutex> lk(delegatesLock_);
        token = nextToken_++;
        observers_[token] = d;
    }
    registerIOSessionDelegate(d);
    return token;
}

int WzCamera::observeSessionState(SessionStateObserver fn)
{
    auto d = std::make_shared<ObserverDelegate>();
    d->state = std::move(fn);
    return addObserver(std::move(d));
}

int WzCamera::observeReplies(ReplyObserver fn)
{
    auto d = std::make_shared<ObserverDelegate>();
    d->reply = std::move(fn);
    return addObserver(std::move(d));
}

int WzCamera::observePlayState(PlayStateObserver fn)
{
    auto d = std::make_shared<ObserverDelegate>();
    d->play = std::move(fn);
    return addObserver(std::move(d));
}

void WzCamera::removeObserver(int token)
{
    std::shared_ptr<ObserverDelegate> d;
    {
        std::lock_guard<std::mutex> lk(delegatesLock_);
        auto it = observers_.find(token);
        if (it == observers_.end())
            return;
        d = it->second;
        observers_.erase(it);
    }
    unregisterIOSessionDelegate(d.get());
}

void WzCamera::setPlayChange(std::shared_ptr<WzPlayChange> bridge)
{
    // A new bridge serves the delegates registered before it was made.
    std::vector<std::weak_ptr<WzPlayChangeReceiver>> receivers;
    {
        std::lock_guard<std::mutex> lk(delegatesLock_);
        mplaychange = bridge;
        for (const DelegateEntry &e : cameraIOSessionProtocolArray)
            receivers.emplace_back(e.delegate);
    }
    if (bridge)
        bridge->setAddDelegate(receivers);
}

std::shared_ptr<WzPlayChange> WzCamera::playChange() const
{
    std::lock_guard<std::mutex> lk(delegatesLock_);
    return mplaychange;
}

std::vector<WzCamera::DelegateEntry> WzCamera::delegateSnapshot() const
{
    std::lock_guard<std::mutex> lk(delegatesLock_);
    return cameraIOSessionProtocolArray;
}

// Walks the list as it was when the report began; a delegate that has gone
// away is skipped, one that unregisters during the walk disturbs nothing.
// The camera's own entry is called without a reference: a worker holding one
// could be left with the last when the owner lets go, and would then run the
// destructor itself, which cannot join it, and go on in a freed camera. The
// destructor joins every worker first, so the camera stays whole meanwhile.
template <typename F>
void WzCamera::fanOut(F &&call)
{
    for (const DelegateEntry &e : delegateSnapshot()) {
        if (e.self) {
            if (!weak_from_this().expired())  // not while the camera is going away
                call(*e.self);
        } else if (auto d = e.delegate.lock()) {
            call(*d);
        }
    }
}

void WzCamera::callbackIOCtrl(int type, const uint8_t *data, int size, int status)
{
    fanOut([&](CameraIOSessionProtocol &d) { d.receiveIOCtrl(this, type, data, size, status); });
}

void WzCamera::callbackSessionState(int state)
{
    fanOut([&](CameraIOSessionProtocol &d) { d.receiveSessionState(this, state); });
}

void WzCamera::callbackPlayState(int state, int width, int height)
{
    fanOut([&](CameraIOSessionProtocol &d) { d.receivePlayState(this, state, width, height); });
}

void WzCamera::callbackUTCTime(int time)
{
    fanOut([&](CameraIOSessionProtocol &d) { d.receivePlayUTC(this, time); });
}

void WzCamera::callbackDownloadState(int total, int curSize, int state, const std::string &path)
{
    fanOut([&](CameraIOSessionProtocol &d) { d.receiveDownloadState(this, total, curSize, state, path); });
}

void WzCamera::CallVideoInfo(int frames, int bytes)
{
    fanOut([&](CameraIOSessionProtocol &d) { d.CallBackVideoInfo(this, frames, bytes); });
}

void WzCamera::callbackYUVData(const uint8_t *data, int length)
{
    fanOut([&](CameraIOSessionProtocol &d) { d.GetYUVData(this, data, length); });
}

void WzCamera::callbackAudioSendState(int total, int curSize, int state, const std::string &path)
{
    fanOut([&](CameraIOSessionProtocol &d) { d.CallBackAudioSendState(this, total, curSize, state, path); });
}

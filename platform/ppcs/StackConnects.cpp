/*
 * Tracks connects in progress by normalised UID: run registers a per-call cancel control for the
 * connect's whole duration, and breakUid or breakAll cancel the registered controls under the same
 * mutex.
 */
#include "platform/ppcs/StackConnects.h"

#include "p2pstack/Utils.h"

std::string StackConnects::key(const char *uid)
{
    if (!uid)
        return {};
    // "abcd-123456-xyz" and "ABCD123456XYZ" name the same camera
    std::string norm = WZ_UidNormalize(uid);
    return norm.empty() ? std::string(uid) : norm;
}

int StackConnects::run(const char *uid, const std::function<int(P2PConnectControl *)> &connect)
{
    P2PConnectControl ctl;
    std::multimap<std::string, P2PConnectControl *>::iterator it;
    {
        std::lock_guard<std::mutex> g(mutex_);
        it = live_.emplace(key(uid), &ctl);
    }
    // The lock is released while connecting so a break can reach this control; erasing it under
    // the lock before ctl leaves scope keeps breaks off a dead control.
    int r = connect(&ctl);
    std::lock_guard<std::mutex> g(mutex_);
    live_.erase(it);
    return r;
}

int StackConnects::breakUid(const char *uid)
{
    std::lock_guard<std::mutex> g(mutex_);
    int n = 0;
    auto range = live_.equal_range(key(uid));
    for (auto it = range.first; it != range.second; ++it, ++n)
        P2P_ConnectCancel(it->second);
    return n;
}

int StackConnects::breakAll()
{
    std::lock_guard<std::mutex> g(mutex_);
    for (auto &entry : live_)
        P2P_ConnectCancel(entry.second);
    return int(live_.size());
}

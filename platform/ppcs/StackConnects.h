#pragma once
// The connects in progress on one stack, each with its own cancel control, so
// that one camera's connect can be broken by its UID while other cameras'
// connects go on. Plain C++.
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "p2pstack/P2PApi.h"

class StackConnects {
public:
    // Runs connect with a control registered under uid for its whole run and
    // returns its result.
    int run(const char *uid, const std::function<int(P2PConnectControl *)> &connect);
    // Makes every connect to uid in progress give up; how many were asked.
    int breakUid(const char *uid);
    // Makes every connect in progress give up; how many were asked.
    int breakAll();

private:
    static std::string key(const char *uid);
    std::mutex mutex_;
    std::multimap<std::string, P2PConnectControl *> live_;
};

/*
 * Tests NotificationCenter on a local center per test: observers register for a name and
 * optionally one sender, and post calls every matching observer synchronously on the posting
 * thread in registration order. Observers may add or remove observers during a post.
 */
#include "platform/foundation/NotificationCenter.h"

#include <QObject>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(NotificationCenter, DeliversByNameAndSenderInOrder) {
    wz::NotificationCenter c;
    QObject field, other;
    std::vector<std::string> calls;
    // No sender given, so this observer gets posts of the name from any object.
    c.addObserver("input120", [&](const wz::Notification &n) {
        calls.push_back("any:" + n.name.toStdString());
        EXPECT_EQ(n.object, &field);
        EXPECT_EQ(n.userInfo.value("k").toInt(), 5);
    });
    c.addObserver("input120", [&](const wz::Notification &) { calls.push_back("field"); }, &field);
    c.addObserver("input120", [&](const wz::Notification &) { calls.push_back("other"); }, &other);
    c.addObserver("input135", [&](const wz::Notification &) { calls.push_back("wrong name"); });
    c.post("input120", &field, {{"k", 5}});
    // The observer bound to other and the one for another name are skipped.
    EXPECT_EQ(calls, (std::vector<std::string>{"any:input120", "field"}));
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesAndOthersDuringFanOut) {
    wz::NotificationCenter c;
    std::vector<std::string> calls;
    wz::NotificationCenter::Token self = 0, later = 0;
    // The lambda captures self and later by reference, so it reads the tokens assigned after each
    // addObserver returns.
    self = c.addObserver("Notifiy", [&](const wz::Notification &) {
        calls.push_back("self");
        c.removeObserver(self);
        c.removeObserver(later);
    });
    c.addObserver("Notifiy", [&](const wz::Notification &) {
        calls.push_back("middle");
        c.addObserver("Notifiy", [&](const wz::Notification &) { calls.push_back("added"); });
    });
    later = c.addObserver("Notifiy", [&](const wz::Notification &) { calls.push_back("later"); });
    c.post("Notifiy");
    // later, removed before its turn, is skipped, and the observer added during this post is not
    // called in it.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "middle"}));
    calls.clear();
    c.post("Notifiy");
    EXPECT_EQ(calls, (std::vector<std::string>{"middle", "added"}));
}

TEST(NotificationCenter, PostsOnTheCallingThread) {
    wz::NotificationCenter c;
    std::thread::id seen;
    c.addObserver("GotoSend", [&](const wz::Notification &) { seen = std::this_thread::get_id(); });
    std::thread::id poster;
    std::thread t([&] {
        poster = std::this_thread::get_id();
        c.post("GotoSend");
    });
    t.join();
    EXPECT_EQ(seen, poster);
    EXPECT_EQ(&wz::NotificationCenter::defaultCenter(), &wz::NotificationCenter::defaultCenter());
}

}  // namespace

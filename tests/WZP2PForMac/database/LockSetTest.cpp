#include "WZP2PForMac/database/QMRLockItemMutableSet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Cam {
    int id;
};
using CamSet = QMRLockItemMutableSet<std::shared_ptr<Cam>>;

TEST(LockItemSet, MembersAreObjectsInOrderWithoutDuplicates) {
    CamSet set;
    auto a = std::make_shared<Cam>(Cam{1});
    auto b = std::make_shared<Cam>(Cam{1});  // equal fields, another object
    set.addObjectForItemArrayObject(a);
    set.addObjectForItemArrayObject(b);
    set.addObjectForItemArrayObject(a);
    EXPECT_EQ(set.snapshot(), (QList<std::shared_ptr<Cam>>{a, b}));
    set.removeObjectForItemArrayObject(std::make_shared<Cam>(Cam{1}));
    EXPECT_EQ(set.count(), 2);
    set.removeObjectForItemArrayObject(a);
    EXPECT_EQ(set.snapshot(), (QList<std::shared_ptr<Cam>>{b}));

    // A compound change made directly on the array under the set's lock.
    set.letOperationLock();
    set.itemArray().replace(0, a);
    set.itemArray().append(b);
    set.letOperationUnlock();
    EXPECT_EQ(set.snapshot(), (QList<std::shared_ptr<Cam>>{a, b}));
    set.setItemArray({});
    EXPECT_EQ(set.count(), 0);
}

// Writers add and remove while readers walk snapshots and a compound
// change empties the set; ThreadSanitizer builds report any unguarded access.
TEST(LockItemSet, ConcurrentAddRemoveAndSnapshotsStayConsistent) {
    CamSet set;
    constexpr int kWriters = 3, kRounds = 400;
    std::atomic<bool> stop{false};
    std::atomic<int> badSnapshots{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&set, w] {
            for (int i = 0; i < kRounds; ++i) {
                auto cam = std::make_shared<Cam>(Cam{w * kRounds + i});
                set.addObjectForItemArrayObject(cam);
                set.addObjectForItemArrayObject(cam);
                if (i % 2) set.removeObjectForItemArrayObject(cam);
            }
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            while (!stop.load()) {
                const auto members = set.snapshot();
                // A snapshot never shows an object twice nor a half-written member.
                for (qsizetype i = 0; i < members.size(); ++i) {
                    if (!members[i] || members.indexOf(members[i]) != i) ++badSnapshots;
                    else (void)members[i]->id;
                }
                (void)set.count();
            }
        });
    }
    threads.emplace_back([&] {
        while (!stop.load()) {
            set.letOperationLock();
            if (set.itemArray().size() > 100) set.itemArray().clear();
            set.letOperationUnlock();
        }
    });
    for (int w = 0; w < kWriters; ++w) threads[w].join();
    stop = true;
    for (size_t t = kWriters; t < threads.size(); ++t) threads[t].join();
    EXPECT_EQ(badSnapshots.load(), 0);
    // Odd rounds removed their camera again, so only even ones can remain.
    set.letOperationLock();
    for (const auto &cam : set.itemArray()) EXPECT_EQ(cam->id % kRounds % 2, 0);
    set.letOperationUnlock();
}

}  // namespace

#pragma once
// An ordered list without duplicates, guarded by one non-recursive lock.
// Camera threads and the main thread share these sets: add, remove, count
// and snapshot take the lock; a caller that changes the array directly
// (emptying it, replacing a member) holds it through letOperationLock.
#include <QList>

#include <mutex>

template <typename T>
class QMRLockItemMutableSet {
public:
    // Appends the object unless an equal one is already a member.
    void addObjectForItemArrayObject(const T &object) {
        std::lock_guard<std::mutex> lock(itemLock_);
        if (!itemArray_.contains(object)) itemArray_.append(object);
    }

    // Removes every member equal to the object; nothing when absent.
    void removeObjectForItemArrayObject(const T &object) {
        std::lock_guard<std::mutex> lock(itemLock_);
        itemArray_.removeAll(object);
    }

    // A copy of the members taken under the lock: what readers walk.
    QList<T> snapshot() const {
        std::lock_guard<std::mutex> lock(itemLock_);
        return itemArray_;
    }

    qsizetype count() const {
        std::lock_guard<std::mutex> lock(itemLock_);
        return itemArray_.size();
    }

    // Replaces the members under the lock. Not to be called while the
    // caller holds the lock through letOperationLock.
    void setItemArray(QList<T> items) {
        std::lock_guard<std::mutex> lock(itemLock_);
        itemArray_ = std::move(items);
    }

    // A compound change: letOperationLock, then work on itemArray() directly
    // (never add or remove of the same set: the lock is not recursive), then
    // letOperationUnlock.
    void letOperationLock() { itemLock_.lock(); }
    void letOperationUnlock() { itemLock_.unlock(); }
    // The live member array; only while the lock is held.
    QList<T> &itemArray() { return itemArray_; }

    std::mutex &itemLock() { return itemLock_; }

private:
    mutable std::mutex itemLock_;
    QList<T> itemArray_;
};

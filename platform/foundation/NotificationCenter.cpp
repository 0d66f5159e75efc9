/*
 * Observers live as shared entries in one list under one mutex: addObserver appends with a rising
 * token, removeObserver flags and erases by token, and post copies the matching entries under the
 * lock, then calls each one outside it after checking, under the lock again, that it was not
 * removed in the meantime.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace wz {

NotificationCenter &NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString &name, Observer observer, QObject *sender) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Tokens start at 1 and only rise, so removing one and adding another never gives back the old
    // token.
    const Token token = next_++;
    entries_.push_back(std::make_shared<Entry>(Entry{token, name, sender, std::move(observer)}));
    return token;
}

void NotificationCenter::removeObserver(Token token) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [token](const auto &e) { return e->token == token; });
    if (it == entries_.end()) return;
    (*it)->removed = true;
    entries_.erase(it);
}

void NotificationCenter::post(const QString &name, QObject *object, const QVariantMap &userInfo) {
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto &e : entries_) {
            if (e->name == name && (!e->sender || e->sender == object)) snapshot.push_back(e);
        }
    }
    const Notification note{name, object, userInfo};
    for (const auto &e : snapshot) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (e->removed) continue;
        }
        if (e->observer) e->observer(note);
    }
}

}  // namespace wz

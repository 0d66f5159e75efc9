#pragma once
// A small notification centre keyed by names. Posting calls the observers on
// the posting thread, in the order they were added. Fan-out walks a snapshot,
// so an observer may add or remove observers (itself included) in its
// callback; an observer removed before its turn in a fan-out is not called.
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace wz {

struct Notification {
    QString name;
    QObject *object = nullptr;  // the sender, if any
    QVariantMap userInfo;
};

class NotificationCenter {
public:
    using Observer = std::function<void(const Notification &)>;
    using Token = std::uint64_t;

    static NotificationCenter &defaultCenter();

    // `sender` null: notifications of that name from any sender.
    Token addObserver(const QString &name, Observer observer, QObject *sender = nullptr);
    void removeObserver(Token token);

    void post(const QString &name, QObject *object = nullptr, const QVariantMap &userInfo = {});

private:
    struct Entry {
        Token token;
        QString name;
        QObject *sender;
        Observer observer;
        bool removed = false;  // guarded by mutex_
    };

    std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    Token next_ = 1;
};

}  // namespace wz

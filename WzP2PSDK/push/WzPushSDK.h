#pragma once
// Facade of the push client: holds one token, UID, company word and name,
// runs each request on a background queue and reports the outcome to its
// delegate on the main queue. Create it with one of the init functions; a
// request in flight keeps the facade alive.
#include <QString>

#include <memory>
#include <mutex>

namespace wz {
class UserDefaults;
}

class PushBindDelegate {
public:
    virtual ~PushBindDelegate() = default;
    // type 0 bind, 1 unbind; result 0 success, -1 failure, -2 no usable token.
    virtual void pushBindResult(int subscriptionId, int type, int result) = 0;
};

class WzPushSDK : public std::enable_shared_from_this<WzPushSDK> {
public:
    static std::shared_ptr<WzPushSDK> initWithPushToken(const QString &token, const QString &uid,
                                                        const QString &company, const QString &name,
                                                        std::weak_ptr<PushBindDelegate> delegate);
    static std::shared_ptr<WzPushSDK> initWithXGToken(const QString &token, const QString &uid,
                                                      const QString &company,
                                                      std::weak_ptr<PushBindDelegate> delegate);

    QString pushname() const;
    QString uid() const;
    QString company() const;
    QString token() const;

    // The directory is read from these defaults instead of the application's.
    void setUserDefaults(wz::UserDefaults *defaults);

    void setAlarmPushServerIPAddress(const QString &address);
    void setAlarmPushServerIPAddress_EXT(const QString &address, int force);
    void setAlarmPushServerIPAddress_EXT(const QString &address, int force, int ipnum);
    QString Find4UserDef(const QString &prefix) const;
    QString Find4UserDef(const QString &prefix, int ipnum) const;
    QString getPushServer() const;

    void bind();
    void unbind();
    void unbindWithSubID(int subscriptionId);

    // The subscription text of this facade for the given language number.
    QString subscriptionText(int language) const;
    static int JudgeSelfLanguage();
    static int languageNumber(const QString &language);
    // A dashless UID of a listed prefix written with its dashes.
    static QString normalisedUid(const QString &uid);

    void callbackPushBindResult(int subscriptionId, int type, int result);

private:
    WzPushSDK() = default;
    struct Request {
        std::string uid, text, server;
    };
    Request snapshot() const;
    QString locked(const QString WzPushSDK::*member) const;
    bool uidLengthUsable() const;

    mutable std::mutex mutex_;
    QString pushname_, uid_, company_, token_, push_server_;
    std::weak_ptr<PushBindDelegate> delegate_;
    wz::UserDefaults *defaults_ = nullptr;
};

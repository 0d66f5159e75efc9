/*
 * Keeps one device's push subscription: uid, token, company, optional push name and push server,
 * all guarded by `mutex_`. `bind`, `unbind` and `unbindWithSubID` copy what they need into a
 * `Request` on the caller's thread, then run the blocking push client on the global dispatch
 * queue. The result is posted to the weak delegate on the main queue through
 * `callbackPushBindResult`. Because these calls use `shared_from_this`, instances must come from
 * the `init` factories, which return a `shared_ptr`. The server starts as the directory default
 * and may be replaced by `setAlarmPushServerIPAddress`.
 */
#include "WzP2PSDK/push/WzPushSDK.h"

#include "WzP2PSDK/p2p/DirectoryDeployment.h"
#include "WzP2PSDK/p2p/WzGetUid.h"
#include "WzP2PSDK/push/PushDeployment.h"
#include "WzP2PSDK/push/WzPush.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"

#include <QLocale>
#include <QStringList>

namespace {

bool isListed(const std::vector<std::string> &prefixes, const QString &p)
{
    for (const std::string &s : prefixes)
        if (QString::fromStdString(s) == p)
            return true;
    return false;
}

// Prefixes whose push server the caller may choose: every built-in one but
// the further group's.
bool callerChoosesServer(const QString &prefix)
{
    // Prefixes in either the first table or the startup list count; a prefix in neither has its
    // server looked up from user defaults instead.
    const DirectoryDeployment d = DirectoryDeployment_Get();
    for (const DirectoryGroup &g : d.firstTable)
        if (isListed(g.prefixes, prefix))
            return true;
    for (const DirectoryGroup &g : d.startupList)
        if (isListed(g.prefixes, prefix))
            return true;
    return false;
}

}  // namespace

// The uid is stored in dashed form when `normalisedUid` recognises its prefix, so the later 17 to
// 19 character check in `uidLengthUsable` can pass.
std::shared_ptr<WzPushSDK> WzPushSDK::initWithPushToken(const QString &token, const QString &uid,
                                                        const QString &company, const QString &name,
                                                        std::weak_ptr<PushBindDelegate> delegate)
{
    std::shared_ptr<WzPushSDK> p(new WzPushSDK);
    p->pushname_ = name;  // an empty name counts as none
    p->token_ = token;
    p->company_ = company;
    p->delegate_ = std::move(delegate);
    p->push_server_ = QString::fromStdString(Directory_DefaultPushServer());
    p->uid_ = normalisedUid(uid);
    return p;
}

std::shared_ptr<WzPushSDK> WzPushSDK::initWithXGToken(const QString &token, const QString &uid,
                                                      const QString &company,
                                                      std::weak_ptr<PushBindDelegate> delegate)
{
    return initWithPushToken(token, uid, company, QString(), std::move(delegate));
}

// Only the first five first-table groups are searched for 4-character prefixes, and only group 6
// for 5-character ones. For example, "ABCD123456EFGHI" becomes "ABCD-123456-EFGHI" (17
// characters), and "ABCDE123456FGHIJ" becomes "ABCDE-123456-FGHIJ" (18). Any other uid is returned
// unchanged.
QString WzPushSDK::normalisedUid(const QString &uid)
{
    const DirectoryDeployment d = DirectoryDeployment_Get();
    if (uid.size() == 15) {
        for (size_t g = 0; g < 5 && g < d.firstTable.size(); ++g)
            for (const std::string &p : d.firstTable[g].prefixes)
                if (p.size() == 4 && uid.startsWith(QString::fromStdString(p)))
                    return uid.left(4) + '-' + uid.mid(4, 6) + '-' + uid.mid(10);
    }
    if (uid.size() == 16 && d.firstTable.size() > 6) {
        for (const std::string &p : d.firstTable[6].prefixes)
            if (p.size() == 5 && uid.startsWith(QString::fromStdString(p)))
                return uid.left(5) + '-' + uid.mid(5, 6) + '-' + uid.mid(11);
    }
    return uid;
}

// Takes a pointer to member, so each accessor copies its field under the lock without repeating
// the locking code.
QString WzPushSDK::locked(const QString WzPushSDK::*member) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return this->*member;
}

QString WzPushSDK::pushname() const { return locked(&WzPushSDK::pushname_); }
QString WzPushSDK::uid() const { return locked(&WzPushSDK::uid_); }
QString WzPushSDK::company() const { return locked(&WzPushSDK::company_); }
QString WzPushSDK::token() const { return locked(&WzPushSDK::token_); }
QString WzPushSDK::getPushServer() const { return locked(&WzPushSDK::push_server_); }

void WzPushSDK::setUserDefaults(wz::UserDefaults *defaults)
{
    std::lock_guard<std::mutex> lock(mutex_);
    defaults_ = defaults;
}

QString WzPushSDK::Find4UserDef(const QString &prefix) const { return Find4UserDef(prefix, 1); }

QString WzPushSDK::Find4UserDef(const QString &prefix, int ipnum) const
{
    // The defaults pointer is copied under the lock, and the directory lookup then runs without
    // holding `mutex_`.
    wz::UserDefaults *defaults;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        defaults = defaults_;
    }
    WzGetUid directory = defaults ? WzGetUid(*defaults) : WzGetUid();
    std::optional<UserDefEntry> e = directory.Find4UserDef(prefix);
    if (!e)
        return QString();
    // `ipnum` 2 picks the second push address; any other value picks the first.
    return ipnum == 2 ? e->push2 : e->push;
}

void WzPushSDK::setAlarmPushServerIPAddress(const QString &address)
{
    setAlarmPushServerIPAddress_EXT(address, 0, 1);
}

void WzPushSDK::setAlarmPushServerIPAddress_EXT(const QString &address, int force)
{
    setAlarmPushServerIPAddress_EXT(address, force, 1);
}

void WzPushSDK::setAlarmPushServerIPAddress_EXT(const QString &address, int force, int ipnum)
{
    const QString id = uid();
    if (address.isEmpty() || id.isEmpty())
        return;
    QString chosen;
    // The prefix is the uid text before its first '-'; an undashed uid yields the whole uid.
    const QString prefix = id.section('-', 0, 0);
    // `force` 1 or a caller-chosen prefix takes the given address. Otherwise the address is
    // ignored in favour of the user-defaults entry, and an empty result leaves the current server
    // unchanged.
    if (force == 1 || callerChoosesServer(prefix))
        chosen = address;
    else
        chosen = Find4UserDef(prefix, ipnum);
    if (chosen.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    push_server_ = chosen;
}

int WzPushSDK::languageNumber(const QString &language)
{
    if (language == QLatin1String("en"))
        return 0;
    static const struct {
        const char *code;
        int number;
    } codes[] = {{"zh-Hans", 1}, {"zh-Hant", 2}, {"fr", 3}, {"de", 4}, {"es", 5}, {"pt", 6},
                 {"ko", 7},      {"ja", 8},      {"it", 9}, {"tr", 10}, {"th", 11}};
    // "en" must match exactly, and the rest match by substring in table order. For example,
    // "zh-Hant-TW" gives 2 and "fr-CA" gives 3; anything unmatched gives 0.
    for (const auto &c : codes)
        if (language.contains(QLatin1String(c.code)))
            return c.number;
    return 0;
}

// An empty language list yields an empty string from `value(0)`, which maps to 0.
int WzPushSDK::JudgeSelfLanguage() { return languageNumber(QLocale::system().uiLanguages().value(0)); }

QString WzPushSDK::subscriptionText(int language) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // For example, with no push name, company "C", token "T" and language 1, the text is
    // "xinge:C:ios:T&language=1".
    QString text = pushname_.isEmpty()
                       ? QStringLiteral("xinge:%1:ios:%2&language=%3").arg(company_, token_).arg(language)
                       : QStringLiteral("%1:%2:ios:%3&language=%4").arg(pushname_, company_, token_).arg(language);
    return text;
}

WzPushSDK::Request WzPushSDK::snapshot() const
{
    Request r;
    // `subscriptionText` takes `mutex_` itself. It is called before this lock is taken because
    // locking the non-recursive `std::mutex` twice on one thread would deadlock.
    r.text = subscriptionText(JudgeSelfLanguage()).toStdString();
    std::lock_guard<std::mutex> lock(mutex_);
    r.uid = uid_.toStdString();
    r.server = push_server_.toStdString();
    return r;
}

// Accepts exactly the lengths of dashed uids; a rejected uid makes `bind` and `unbind` return
// without any delegate callback.
bool WzPushSDK::uidLengthUsable() const
{
    const qsizetype n = uid().size();
    return n == 17 || n == 18 || n == 19;
}

void WzPushSDK::bind()
{
    // A token shorter than two characters is reported at once as result -2, type 0, without
    // contacting the server.
    if (token().size() < 2) {
        callbackPushBindResult(0, 0, -2);
        return;
    }
    if (!uidLengthUsable())
        return;
    // Capturing `self` keeps the object alive until the queued request finishes and reports back.
    auto self = shared_from_this();
    Request r = snapshot();
    wz::dispatchGlobal(wz::QueuePriority::Default, [self, r] {
        const PushServiceSettings s = PushService_Get();
        int id = 0;
        int rc = WZPUSH_BindExt(s.user.c_str(), s.password.c_str(), s.company.c_str(), r.uid.c_str(), r.text.c_str(),
                                &id, r.server.c_str());
        // Success needs both a 0 return and a positive id; otherwise the delegate gets -1 together
        // with whatever id was read.
        self->callbackPushBindResult(id, 0, rc == 0 && id > 0 ? 0 : -1);
    });
}

void WzPushSDK::unbind()
{
    if (!uidLengthUsable())
        return;
    auto self = shared_from_this();
    Request r = snapshot();
    wz::dispatchGlobal(wz::QueuePriority::Default, [self, r] {
        const PushServiceSettings s = PushService_Get();
        int id = 0;
        // The register exchange is reused to learn the subscription id, and its return code is not
        // checked. A missing or non-positive id is reported as failure before any unbind is sent.
        WZPUSH_Regist(s.user.c_str(), s.password.c_str(), s.company.c_str(), r.uid.c_str(), r.text.c_str(), &id,
                      r.server.c_str());
        if (id <= 0) {
            self->callbackPushBindResult(id, 1, -1);
            return;
        }
        int rc = WZPUSH_unBind(id, s.user.c_str(), s.password.c_str(), s.company.c_str(), r.text.c_str(),
                               r.server.c_str());
        self->callbackPushBindResult(id, 1, rc == 0 ? 0 : -1);
    });
}

void WzPushSDK::unbindWithSubID(int subscriptionId)
{
    // An id of 1 or less is treated as unknown and falls back to the register-then-unbind path.
    if (subscriptionId <= 1) {
        unbind();
        return;
    }
    auto self = shared_from_this();
    Request r = snapshot();
    wz::dispatchGlobal(wz::QueuePriority::Default, [self, r, subscriptionId] {
        const PushServiceSettings s = PushService_Get();
        int rc = WZPUSH_unBindExt(s.user.c_str(), s.password.c_str(), s.company.c_str(), r.text.c_str(),
                                  subscriptionId, r.server.c_str());
        self->callbackPushBindResult(subscriptionId, 1, rc == 0 ? 0 : -1);
    });
}

// `type` is 0 for bind and 1 for unbind. The delegate is copied under the lock and locked again on
// the main queue, so a delegate released in the meantime simply gets no call.
void WzPushSDK::callbackPushBindResult(int subscriptionId, int type, int result)
{
    std::weak_ptr<PushBindDelegate> delegate;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        delegate = delegate_;
    }
    wz::dispatchMain([delegate, subscriptionId, type, result] {
        if (auto d = delegate.lock())
            d->pushBindResult(subscriptionId, type, result);
    });
}

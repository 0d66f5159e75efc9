/*
 * Builds shared WzSearchResult records either from a search reply's C strings or from text already
 * decoded. The 21-value initWithUid takes raw reply text and passes every text field through
 * transCharToNSStr. That decoder gives an empty string for null or empty input and a null string
 * when the bytes are not valid UTF-8. The five-value form leaves every other field at its default,
 * and the six-value form builds on it and adds only the MAC.
 */
#include "LanscoutSDK/sendBrocast/WzSearchResult.h"

#include <QStringDecoder>

namespace lanscout {

QString WzSearchResult::transCharToNSStr(const char *text)
{
    // Null and empty input give the same result, so a caller cannot tell them apart afterwards.
    if (!text || !*text)
        return QStringLiteral("");
    // Stateless, so nothing carries over between calls and an incomplete sequence at the end
    // counts as an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(QByteArrayView(text));
    return utf8.hasError() ? QString() : s;
}

std::shared_ptr<WzSearchResult> WzSearchResult::initWithUid(
    const char *uid, const char *mac, const char *ip, int port, const char *name, const char *version,
    const char *mask, const char *gateway, int dhcp, int ddns, const char *fnds, const char *sdns,
    const char *dectype, const char *cpname, const char *cvtype, const char *ddnsenble, const char *dduser,
    const char *ddpwd, const char *ddhost, int ddport, const char *devid)
{
    auto r = std::make_shared<WzSearchResult>();
    r->uid = transCharToNSStr(uid);
    r->mac = transCharToNSStr(mac);
    r->ip = transCharToNSStr(ip);
    // port, dhcp, ddns and ddport are stored as given, without any check.
    r->port = port;
    r->name = transCharToNSStr(name);
    r->version = transCharToNSStr(version);
    r->mask = transCharToNSStr(mask);
    r->gateway = transCharToNSStr(gateway);
    r->dhcp = dhcp;
    r->ddns = ddns;
    r->fnds = transCharToNSStr(fnds);
    r->sdns = transCharToNSStr(sdns);
    r->dectype = transCharToNSStr(dectype);
    r->cpname = transCharToNSStr(cpname);
    r->cvtype = transCharToNSStr(cvtype);
    r->ddnsenble = transCharToNSStr(ddnsenble);
    r->dduser = transCharToNSStr(dduser);
    r->ddpwd = transCharToNSStr(ddpwd);
    r->ddhost = transCharToNSStr(ddhost);
    r->ddport = ddport;
    // The devid argument fills decID.
    r->decID = transCharToNSStr(devid);
    return r;
}

std::shared_ptr<WzSearchResult> WzSearchResult::initWithUid(const QString &uid, const QString &ip, qint64 port,
                                                            const QString &name, const QString &version)
{
    auto r = std::make_shared<WzSearchResult>();
    r->uid = uid;
    r->ip = ip;
    r->port = port;
    r->name = name;
    r->version = version;
    return r;
}

std::shared_ptr<WzSearchResult> WzSearchResult::initWithUid(const QString &uid, const QString &mac,
                                                            const QString &ip, qint64 port, const QString &name,
                                                            const QString &version)
{
    auto r = initWithUid(uid, ip, port, name, version);
    r->mac = mac;
    return r;
}

}  // namespace lanscout

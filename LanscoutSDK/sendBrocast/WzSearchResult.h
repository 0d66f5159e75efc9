#pragma once
// One camera's reply to the LAN search, as the tool's pages read it.
#include <QString>

#include <memory>

namespace lanscout {

class WzSearchResult {
public:
    QString uid;
    QString mac;
    QString ip;
    qint64 port = 0;  // HTTP port of the camera's web page
    QString name;
    QString version;
    QString mask;
    QString gateway;
    int dhcp = 0;  // 1: on
    int ddns = 0;
    QString fnds;  // first DNS server
    QString sdns;  // second DNS server
    QString dectype;  // platform type, as text
    QString cpname;   // product
    QString cvtype;   // vendor
    QString ddnsenble;
    QString dduser;
    QString ddpwd;
    QString ddhost;
    int ddport = 0;
    QString decID;  // device ID, sent back in the set-up commands

    // The 21 values of one reply, in the order the search delivers them.
    static std::shared_ptr<WzSearchResult> initWithUid(const char *uid, const char *mac, const char *ip, int port,
                                                       const char *name, const char *version, const char *mask,
                                                       const char *gateway, int dhcp, int ddns, const char *fnds,
                                                       const char *sdns, const char *dectype, const char *cpname,
                                                       const char *cvtype, const char *ddnsenble, const char *dduser,
                                                       const char *ddpwd, const char *ddhost, int ddport,
                                                       const char *devid);
    static std::shared_ptr<WzSearchResult> initWithUid(const QString &uid, const QString &ip, qint64 port,
                                                       const QString &name, const QString &version);
    static std::shared_ptr<WzSearchResult> initWithUid(const QString &uid, const QString &mac, const QString &ip,
                                                       qint64 port, const QString &name, const QString &version);

    // Empty text gives the empty string; text that is not valid UTF-8 gives
    // a null string (the property stays unset).
    static QString transCharToNSStr(const char *text);

    // A new record with copies of all 21 fields.
    std::shared_ptr<WzSearchResult> copy() const { return std::make_shared<WzSearchResult>(*this); }
};

using WzSearchResultPtr = std::shared_ptr<WzSearchResult>;

}  // namespace lanscout

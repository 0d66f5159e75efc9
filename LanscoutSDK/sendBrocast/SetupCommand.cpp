/*
 * Builds and reads the text of the set-up commands sent to a device. checkSetCommand runs the
 * record's values through layered filters, each built on the one before: safeHeaderValue, then
 * safeBodyValue, which adds the option-start rule, then safeDnsValue, which adds the one-word
 * rule. It also runs checkAddress on the three network addresses. buildSetRequest calls
 * checkSetCommand first, then setCommandBody, wraps the body in the header lines and copies the
 * result into the caller's datagram. canonicalIPv4 serves both as the address check and as the
 * writer of the addresses in the NETINFO body, while parseSetAnswer stands apart and reads a
 * device's reply.
 */
#include "LanscoutSDK/sendBrocast/SetupCommand.h"

#include <QStringDecoder>
#include <QStringList>

#include <cstring>
#include <string_view>

namespace lanscout {
namespace {

// Codes below 0x20 and 0x7F cover the ASCII controls, CR and LF among them; the category test adds
// the other Unicode control characters such as U+0080 to U+009F.
bool isControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control; }

// A header value: no line break or other control character, no quote, and
// for the account no ":" (it ends the account in "Authorization:Basic
// user:password"), for the device ID no blank.
bool safeHeaderValue(const QString &v, bool noColon, bool noBlank)
{
    for (QChar c : v) {
        // One bad character ends the scan; an empty string passes because the loop finds nothing
        // to reject.
        if (isControl(c) || c == QLatin1Char('"') || (noColon && c == QLatin1Char(':')) ||
            (noBlank && c.isSpace()))
            return false;
    }
    return true;
}

// A value inside the body: a header value that cannot start another option
// ("-word" after a blank, or at its start).
bool safeBodyValue(const QString &v)
{
    if (!safeHeaderValue(v, false, false) || v.startsWith(QLatin1Char('-')))
        return false;
    // Starts at 1 because index 0 was already tested by startsWith; e.g. "cam -x" is refused at i
    // = 4 ('-' after the blank at 3), while "cam-x" passes.
    for (qsizetype i = 1; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('-') && v[i - 1].isSpace())
            return false;
    }
    return true;
}

// A DNS server as the search reply gave it: empty (the camera has none) or
// one word that cannot start another option.
bool safeDnsValue(const QString &v)
{
    if (!safeBodyValue(v))
        return false;
    // Any blank is refused here, not only one before '-', so the value stays a single word in the
    // blank-separated body.
    for (QChar c : v) {
        if (c.isSpace())
            return false;
    }
    return true;
}

SetCheck refuse(SetRefusal why, const char *field) { return SetCheck{why, QString::fromLatin1(field)}; }

SetCheck checkAddress(const QString &value, const char *field)
{
    // Empty is reported apart from malformed; e.g. "192.168.1" has three parts, canonicalIPv4
    // returns empty, and the refusal is InvalidValue.
    if (value.isEmpty())
        return refuse(SetRefusal::EmptyValue, field);
    if (canonicalIPv4(value).isEmpty())
        return refuse(SetRefusal::InvalidValue, field);
    return {};
}

}  // namespace

// Doubles as the test for a known type: checkSetCommand refuses every type this maps to null.
const char *setCommandName(int type)
{
    switch (type) {
    case SET_NETINFO:
        return "NETINFO";
    case SET_NAME:
        return "NAME";
    case SET_PORT:
        return "PORT";
    case SET_RESETUSER:
        return "RESETUSER";
    default:
        return nullptr;
    }
}

QString canonicalIPv4(const QString &text)
{
    // Split keeps empty parts, so "1..2.3" or a trailing dot gives an empty part and is refused.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return {};
    QStringList plain;
    for (const QString &p : parts) {
        // At most 8 digits keeps v within an int (99999999 at most) before the > 255 test.
        if (p.isEmpty() || p.size() > 8)
            return {};
        int v = 0;
        for (QChar c : p) {
            // Only ASCII digits pass; a sign, a blank or a non-ASCII digit is refused.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return {};
            v = v * 10 + (c.unicode() - '0');
        }
        if (v > 255)
            return {};
        plain.append(QString::number(v));
    }
    return plain.join(QLatin1Char('.'));
}

SetCheck checkSetCommand(int type, const WzSearchResult &r)
{
    // The checks run in a fixed order and the first failure is returned, so the SetCheck names one
    // field even when several are bad.
    if (!setCommandName(type))
        return refuse(SetRefusal::InvalidValue, "type");
    // An empty account, password, name or DNS server travels as it is (the
    // form gives "0" for an emptied field); only what would change the
    // command's text is refused.
    if (!safeHeaderValue(r.dduser, true, false))
        return refuse(SetRefusal::UnsafeValue, "dduser");
    if (!safeHeaderValue(r.ddpwd, false, false))
        return refuse(SetRefusal::UnsafeValue, "ddpwd");
    // Without a device ID a command would name no device in particular.
    if (r.decID.isEmpty())
        return refuse(SetRefusal::EmptyValue, "decID");
    // The device ID is the only header value in which a blank is refused.
    if (!safeHeaderValue(r.decID, false, true))
        return refuse(SetRefusal::UnsafeValue, "decID");
    switch (type) {
    case SET_NETINFO: {
        // The table lets one loop report the first bad address under its own field name, in the
        // order ip, mask, gateway.
        const std::pair<const QString *, const char *> addresses[] = {
            {&r.ip, "ip"}, {&r.mask, "mask"}, {&r.gateway, "gateway"}};
        for (const auto &[value, field] : addresses) {
            const SetCheck c = checkAddress(*value, field);
            if (!c.ok())
                return c;
        }
        if (!safeDnsValue(r.fnds))
            return refuse(SetRefusal::UnsafeValue, "fnds");
        if (!safeDnsValue(r.sdns))
            return refuse(SetRefusal::UnsafeValue, "sdns");
        break;
    }
    case SET_NAME:
        // The name only needs the body rules: it may hold blanks as long as none is followed by
        // '-'.
        if (!safeBodyValue(r.name))
            return refuse(SetRefusal::UnsafeValue, "name");
        break;
    // PORT and RESETUSER put no record text in their body (the port is formatted as an integer),
    // so nothing more is checked.
    default:
        break;
    }
    return {};
}

QByteArray setCommandBody(int type, const WzSearchResult &r)
{
    switch (type) {
    case SET_NETINFO:
        // The addresses go out rewritten by canonicalIPv4 and the DNS servers unchanged; dhcp 1
        // gives "on" and any other value "off". Every body ends with a full stop.
        return QStringLiteral("netconf set -ipaddr %1 -netmask %2 -gateway %3 -dhcp %4 -fdnsip %5 -sdnsip %6 "
                              "-dnsstat %7.")
            .arg(canonicalIPv4(r.ip), canonicalIPv4(r.mask), canonicalIPv4(r.gateway),
                 r.dhcp == 1 ? QStringLiteral("on") : QStringLiteral("off"), r.fnds, r.sdns,
                 QString::number(r.ddns))
            .toUtf8();
    case SET_NAME:
        return QStringLiteral("devidset set -devid %1.").arg(r.name).toUtf8();
    case SET_PORT:
        // The 64-bit port is narrowed to 32 bits before it is formatted.
        return QStringLiteral("httpport set -httpport %1.").arg(int32_t(r.port)).toUtf8();
    case SET_RESETUSER:
        return QByteArrayLiteral("usrpwd set -resetpwd on.");
    default:
        return {};
    }
}

SetCheck buildSetRequest(char out[VNS_DATAGRAM], int type, const WzSearchResult &r, int cseq, const char *clientId)
{
    // The checks come before any text is built, so a refused record leaves out untouched.
    SetCheck check = checkSetCommand(type, r);
    if (!check.ok())
        return check;
    const QByteArray body = setCommandBody(type, r);
    // Header lines end in CRLF, a blank line comes before the body, and Content-Length counts only
    // the body's UTF-8 bytes, not the final CRLF. A null clientId sends an empty Client-ID.
    const QByteArray text = QByteArrayLiteral("CMD * VNS/1.0\r\nCSeq:") + QByteArray::number(cseq) +
                            QByteArrayLiteral("\r\nClient-ID:") + QByteArray(clientId ? clientId : "") +
                            QByteArrayLiteral("\r\nAccept-Type:text/VNP\r\nAuthorization:Basic ") +
                            r.dduser.toUtf8() + ':' + r.ddpwd.toUtf8() + QByteArrayLiteral("\r\nDevice-ID:") +
                            r.decID.toUtf8() + QByteArrayLiteral("\r\nContent-Length:") +
                            QByteArray::number(body.size()) + QByteArrayLiteral("\r\n\r\n") + body +
                            QByteArrayLiteral("\r\n");
    if (text.size() > VNS_DATAGRAM - 1)
        return refuse(SetRefusal::TooLong, "request");
    // Zeroing the whole buffer first leaves the text zero-terminated and the rest of the datagram
    // zero.
    std::memset(out, 0, VNS_DATAGRAM);
    std::memcpy(out, text.constData(), size_t(text.size()));
    return {};
}

int parseSetAnswer(const char *text, size_t length, std::string *clientId, bool *success)
{
    // With a null pointer nothing is written and the result is -1.
    if (!text || !clientId || !success)
        return -1;
    // The view ends at the first zero byte and never reads past length or VNS_RECV_BUFFER,
    // whichever is smaller.
    const std::string_view t(text, strnlen(text, length < size_t(VNS_RECV_BUFFER) ? length : VNS_RECV_BUFFER));
    // Text that starts as buildSetRequest's requests do is not taken as an answer.
    if (t.find("Client-ID:") == std::string_view::npos || t.substr(0, 9) == "CMD * VNS")
        return -1;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoded text only serves to prove the bytes are valid UTF-8; the fields below are read
    // from the raw bytes.
    const QString decoded = utf8(QByteArrayView(t.data(), qsizetype(t.size())));
    if (utf8.hasError())
        return -1;
    // clientId and success are only touched once the text qualifies, so a rejected answer leaves
    // both as they were.
    clientId->clear();
    for (size_t at = 0; at < t.size();) {
        size_t end = t.find("\r\n", at);
        if (end == std::string_view::npos)
            end = t.size();
        const std::string_view line = t.substr(at, end - at);
        if (line.substr(0, 9) == "Client-ID") {
            // Offset 10 skips "Client-ID" and the one character after it, normally ':'; a line of
            // exactly 10 characters leaves clientId empty.
            if (line.size() > 10)
                *clientId = std::string(line.substr(10));
            break;
        }
        // The + 2 steps over the CRLF; after the last line at passes t.size() and the loop ends.
        at = end + 2;
    }
    *success = t.find("Success") != std::string_view::npos;
    return 0;
}

}  // namespace lanscout

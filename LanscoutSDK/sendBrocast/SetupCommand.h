#pragma once
// The set-up commands ("CMD * VNS/1.0"): checking a record's values, the
// request text, and reading a device's answer. Pure functions; the threads
// that send and receive them are LanscoutSDK's.
#include "LanscoutSDK/sendBrocast/WzSearchResult.h"
#include "WzP2PSDK/lansearch/VnsWire.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>

namespace lanscout {

// Command types; the result codes are 2 × type − 2 (answer on the broadcast
// port) and 2 × type − 1 (on the multicast port).
enum SetCommandType {
    SET_NETINFO = 1,
    SET_NAME = 2,
    SET_PORT = 3,
    SET_RESETUSER = 4,
};
// The command type a result code answers.
inline int setCommandTypeOf(unsigned long code) { return int(code / 2 + 1); }
const char *setCommandName(int type);  // "NETINFO", "NAME", "PORT", "RESETUSER"; null otherwise

// Why a command was not sent.
enum class SetRefusal {
    None,
    EmptyValue,    // no device ID
    UnsafeValue,   // a line break, quote or separator that would change the command
    InvalidValue,  // not an IPv4 address, or an unknown command
    TooLong,       // the request would not fit its datagram
    NoRecord,
};

struct SetCheck {
    SetRefusal refusal = SetRefusal::None;
    QString field;  // the record field at fault ("ip", "name", "dduser" ...)
    bool ok() const { return refusal == SetRefusal::None; }
};

// Whether the record's values can travel in a command of `type` without
// changing its text: the account, password and (non-empty) device ID of
// every command, the addresses of the network settings (dotted IPv4), its
// DNS servers (empty, or one word) and the name. Empty values and any port
// travel as they are.
SetCheck checkSetCommand(int type, const WzSearchResult &record);

// The command's body ("netconf set ... .", "devidset set -devid NAME." ...),
// the form's addresses written in their plain dotted form, the DNS servers
// as the search found them. Empty for an unknown type.
QByteArray setCommandBody(int type, const WzSearchResult &record);

// Writes the request at the start of a zeroed VNS_DATAGRAM-byte buffer. The
// refusal when the values do not pass checkSetCommand or the text would not
// leave room for its terminating zero; nothing is written then.
SetCheck buildSetRequest(char out[VNS_DATAGRAM], int type, const WzSearchResult &record, int cseq,
                         const char *clientId);

// Reads an answer to a command: the text (at most VNS_RECV_BUFFER bytes,
// ending at its first zero byte) must hold "Client-ID:", must not begin with
// "CMD * VNS" and must be valid UTF-8; the Client-ID is what follows
// "Client-ID:" on the first line that begins with "Client-ID"; success is
// whether "Success" appears anywhere. 0 when the text qualifies, -1 when it
// does not.
int parseSetAnswer(const char *text, size_t length, std::string *clientId, bool *success);

// A dotted IPv4 address (four decimal parts of 0 to 255) in its plain form
// ("192.168.001.5" → "192.168.1.5"); empty when the text is none.
QString canonicalIPv4(const QString &text);

}  // namespace lanscout

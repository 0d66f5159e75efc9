/*
 * Converts the Wi-Fi setting, access-point entries and scan lists between bytes and fields. Two
 * width forms drive both the setting builder and the entry reader and writer: short (32-byte SSID,
 * 64-byte key) and long (64, 256). Each entry is its SSID width plus 4 signed bytes: mode,
 * encryption, signal and status. The check variants build the same record in a larger buffer and
 * place u32Check right after the plain record's size. The list readers take no more entries than
 * the declared count, any cap and the reply length all allow.
 */
#include "WzP2PSDK/control/RecordsWifi.h"

#include "WzP2PSDK/control/RecordsCommon.h"

#include <algorithm>

using namespace wz;
using namespace wz::records;

namespace {

// Field widths of the two Wi-Fi setting forms.
struct WifiForm {
    size_t ssidWidth;
    size_t keyWidth;
};
constexpr WifiForm kShortForm{32, 64};
constexpr WifiForm kLongForm{64, 256};

// Channel, enable, mode, encryption, SSID and key, each text cut so its
// field keeps a NUL, then 2 zero bytes; `size` leaves room for a check word.
std::vector<uint8_t> buildWifi(const WifiParam &p, const WifiForm &form, size_t size) {
    std::vector<uint8_t> out(size, 0);
    ByteWriter w(out.data(), out.size());
    w.wl32(p.u32Channel);
    w.wl32(p.u32Enable);
    w.u8(uint8_t(p.Mode));
    w.u8(uint8_t(p.EncType));
    writeText(w, p.strSSID, form.ssidWidth - 1, form.ssidWidth);
    writeText(w, p.strKey, form.keyWidth - 1, form.keyWidth);
    w.zeros(2);
    return out;
}

// The vector is taken by value and returned, so the buffer buildWifi sized for the check form gets
// its word at `at`, the plain form's size.
std::vector<uint8_t> withCheck(std::vector<uint8_t> out, size_t at, uint32_t check) {
    wl32(out.data() + at, check);
    return out;
}

// An SSID that is missing or not valid UTF-8 is shown as the empty text.
QString ssidText(ByteReader &r, size_t width) {
    QString s = readText(r, width);
    return s.isNull() ? QStringLiteral("") : s;
}

std::shared_ptr<WifiAp> readAp(const uint8_t *entry, size_t ssidWidth) {
    auto ap = std::make_shared<WifiAp>();
    ByteReader r(entry, ssidWidth + 4);
    ap->strSSID = ssidText(r, ssidWidth);
    ap->Mode = r.s8();
    ap->EncType = r.s8();
    ap->Signal = r.s8();
    ap->Status = r.s8();
    return ap;
}

void writeAp(const WifiAp &ap, uint8_t *entry, size_t ssidWidth) {
    ByteWriter w(entry, ssidWidth + 4);
    writeText(w, ap.strSSID, ssidWidth - 1, ssidWidth);
    for (int8_t v : {ap.Mode, ap.EncType, ap.Signal, ap.Status})
        w.u8(uint8_t(v));
}

}  // namespace

std::shared_ptr<WifiParam> WifiParam::initWithData(const uint8_t *data, int size, bool type) {
    const WifiForm &form = type ? kLongForm : kShortForm;
    // The size must match exactly, not just meet a minimum. A reply of the other form's length, or
    // a padded one, gives null rather than being read with the wrong widths.
    if (!data || size != int(type ? kLongSize : kShortSize))
        return nullptr;
    auto rec = std::make_shared<WifiParam>();
    ByteReader r(data, size_t(size));
    rec->u32Channel = r.rl32();
    rec->u32Enable = r.rl32();
    rec->Mode = r.s8();
    rec->EncType = r.s8();
    rec->strSSID = readText(r, form.ssidWidth);
    rec->strKey = readText(r, form.keyWidth);
    return rec;
}

std::vector<uint8_t> WifiParam::model() const { return buildWifi(*this, kShortForm, kShortSize); }

std::vector<uint8_t> WifiParam::modelCheck() const {
    return withCheck(buildWifi(*this, kShortForm, kShortCheckSize), kShortSize, u32Check);
}

std::vector<uint8_t> WifiParam::modelTrans() const {
    return withCheck(buildWifi(*this, kLongForm, kLongCheckSize), kLongSize, u32Check);
}

std::vector<uint8_t> WifiParam::modelLong() const { return buildWifi(*this, kLongForm, kLongSize); }

std::shared_ptr<WifiAp> WifiAp::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kShortSize))
        return nullptr;
    // kShortSize - 4 is the SSID width, since the last 4 bytes of each entry hold the four
    // signed-byte fields.
    return readAp(data, kShortSize - 4);
}

std::shared_ptr<WifiAp> WifiAp::initWithSWifiAp(const SWifiAp &entry) { return readAp(entry.data(), kShortSize - 4); }

std::shared_ptr<WifiAp> WifiAp::initWithSWifiApNew(const SWifiApNew &entry) {
    return readAp(entry.data(), kLongSize - 4);
}

WifiAp::SWifiAp WifiAp::sWifiAp() const {
    SWifiAp e{};
    writeAp(*this, e.data(), kShortSize - 4);
    return e;
}

WifiAp::SWifiApNew WifiAp::sWifiApNew() const {
    SWifiApNew e{};
    writeAp(*this, e.data(), kLongSize - 4);
    return e;
}

QString WifiAp::strEncType() const {
    switch (EncType) {
    case 0: return QStringLiteral("INVALID");
    case 2: return QStringLiteral("WEP");
    case 3: return QStringLiteral("WPA_TKIP");
    case 4: return QStringLiteral("WPA_AES");
    case 5: return QStringLiteral("WPA2_TKIP");
    case 6: return QStringLiteral("WPA2_AES");
    // Encryption 1 and any value not listed map to the empty text.
    default: return QStringLiteral("");
    }
}

QString WifiAp::description() const {
    return QStringLiteral("Mode:%1, Status:%2, EncType:%3, Signal:%4, strSSID:%5")
        .arg(int(Mode))
        .arg(int(Status))
        .arg(int(EncType))
        .arg(int(Signal))
        .arg(strSSID);
}

std::shared_ptr<WifiList> WifiList::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, 4))
        return nullptr;
    auto rec = std::make_shared<WifiList>();
    rec->u32Num = rl32(data);
    // The number read is the smallest of the declared count, kMaxEntries and the whole entries
    // after the count word. For example, u32Num 10 with only 3 full entries reads 3, and a
    // trailing partial entry is ignored. u32Num keeps the declared value.
    const size_t whole = (size_t(size) - 4) / WifiAp::kShortSize;
    const size_t n = std::min({size_t(rec->u32Num), kMaxEntries, whole});
    for (size_t i = 0; i < n; ++i)
        rec->wifis.push_back(readAp(data + 4 + i * WifiAp::kShortSize, WifiAp::kShortSize - 4));
    return rec;
}

std::vector<uint8_t> WifiList::model() const {
    // The count word is written from the entries actually packed, not from u32Num, so it always
    // matches what follows.
    const size_t n = std::min(wifis.size(), kMaxEntries);
    std::vector<uint8_t> out(4 + n * WifiAp::kShortSize, 0);
    wl32(out.data(), uint32_t(n));
    for (size_t i = 0; i < n; ++i)
        writeAp(*wifis[i], out.data() + 4 + i * WifiAp::kShortSize, WifiAp::kShortSize - 4);
    return out;
}

std::shared_ptr<WifiScanPacket> WifiScanPacket::initWithData(const uint8_t *data, int size) {
    if (!replyHolds(data, size, 8))
        return nullptr;
    auto rec = std::make_shared<WifiScanPacket>();
    rec->count = rl32(data);
    rec->lastPacket = rl32(data + 4);
    const size_t whole = (size_t(size) - 8) / WifiAp::kLongSize;
    // Only the reply length caps this list. lastPacket is kept exactly as read.
    const size_t n = std::min(size_t(rec->count), whole);
    for (size_t i = 0; i < n; ++i)
        rec->wifis.push_back(readAp(data + 8 + i * WifiAp::kLongSize, WifiAp::kLongSize - 4));
    return rec;
}

std::vector<uint8_t> WifiScanPacket::model() const {
    // The count word comes from wifis.size(); the count field is not used when packing.
    std::vector<uint8_t> out(8 + wifis.size() * WifiAp::kLongSize, 0);
    wl32(out.data(), uint32_t(wifis.size()));
    wl32(out.data() + 4, lastPacket);
    for (size_t i = 0; i < wifis.size(); ++i)
        writeAp(*wifis[i], out.data() + 8 + i * WifiAp::kLongSize, WifiAp::kLongSize - 4);
    return out;
}

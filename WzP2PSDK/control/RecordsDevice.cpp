/*
 * Reads and writes the device-information and network-setting payloads. DeviceInfoRecord keeps the
 * 376-byte reply as raw byte strings and round-trips it through read and model. DeviceInfo and
 * NetParam decode their texts into QString for display. On a refused command (negative size) they
 * return a bare record, and on a short reply they return nullptr, so callers can tell the two
 * apart by null.
 */
#include "WzP2PSDK/control/RecordsDevice.h"

#include "WzP2PSDK/control/RecordsCommon.h"

#include <QCoreApplication>

using namespace wz;
using namespace wz::records;

namespace {

// The end of the last field DeviceInfo::initWithNewData reads (web version).
constexpr size_t kNewLayoutRead = 368;
// The end of the older layout's last field (user count).
constexpr size_t kOldLayoutRead = 168;

}  // namespace

// The full 376 bytes must be present before any read. The r.ok() check at the end also turns a
// reader that ran past its end into -1.
int DeviceInfoRecord::read(const uint8_t *data, int size) {
    if (!replyHolds(data, size, kSize))
        return -1;
    ByteReader r(data, size_t(size));
    u32Channel = r.rl32();
    strCableMAC = r.text(32);
    strWifiMAC = r.text(32);
    u32NetType = r.rl32();
    aszSystemSoftVersion = r.text(64);
    strHardVer = r.text(32);
    aszSystemName = r.text(40);
    sUserNum = r.sl32();
    aszSystemModel = r.text(40);
    aszStartDate = r.text(40);
    s32SDStatus = r.sl32();
    s32SDFreeSpace = r.sl32();
    s32SDTotalSpace = r.sl32();
    aszWebVersion = r.text(64);
    // The eight reserved bytes at offset 368 are kept so that model() writes them back unchanged.
    r.read(sReserved, sizeof sReserved);
    return r.ok() ? int(kSize) : -1;
}

std::vector<uint8_t> DeviceInfoRecord::model() const {
    std::vector<uint8_t> out(kSize, 0);
    ByteWriter w(out.data(), out.size());
    w.wl32(u32Channel);
    w.text(strCableMAC, 32);
    w.text(strWifiMAC, 32);
    w.wl32(u32NetType);
    w.text(aszSystemSoftVersion, 64);
    w.text(strHardVer, 32);
    w.text(aszSystemName, 40);
    w.wl32(uint32_t(sUserNum));
    w.text(aszSystemModel, 40);
    w.text(aszStartDate, 40);
    w.wl32(uint32_t(s32SDStatus));
    w.wl32(uint32_t(s32SDFreeSpace));
    w.wl32(uint32_t(s32SDTotalSpace));
    w.text(aszWebVersion, 64);
    w.write(sReserved, sizeof sReserved);
    return out;
}

// The negative size is tested before replyHolds, which would also reject it but return nullptr
// instead of the bare record.
std::shared_ptr<DeviceInfo> DeviceInfo::initWithNewData(const uint8_t *data, int size) {
    auto rec = std::make_shared<DeviceInfo>();
    if (size < 0)
        return rec;
    // 368 bytes is the end of aszWebVersion; the reserved bytes are not read, so a 368-byte reply
    // is enough.
    if (!replyHolds(data, size, kNewLayoutRead))
        return nullptr;
    ByteReader r(data, size_t(size));
    // Skips the channel word so that the MAC texts start at offset 4, as in DeviceInfoRecord.
    r.seek(4);
    rec->strCableMAC = readText(r, 32);
    rec->strWifiMAC = readText(r, 32);
    rec->u32NetType = r.rl32();
    // The 64-byte field at offset 72 goes into strSoftVer; the aszSystem... QString members stay
    // empty in this parser.
    rec->strSoftVer = readText(r, 64);
    rec->strHardVer = readText(r, 32);
    rec->strDeviceName = readText(r, 40);
    rec->sUserNum = r.rl32();
    rec->strDeviceType = readText(r, 40);
    rec->aszStartDate = readText(r, 40);
    rec->s32SDStatus = r.sl32();
    rec->s32SDFreeSpace = r.sl32();
    rec->s32SDTotalSpace = r.sl32();
    rec->aszWebVersion = readText(r, 64);
    return rec;
}

std::shared_ptr<DeviceInfo> DeviceInfo::initWithData(const uint8_t *data, int size) {
    auto rec = std::make_shared<DeviceInfo>();
    if (size < 0)
        return rec;
    if (!replyHolds(data, size, kOldLayoutRead))
        return nullptr;
    ByteReader r(data, size_t(size));
    // The older layout has no channel word, and its software, hardware and name fields are 32
    // bytes each: 32+32+4+32+32+32+4 gives 168.
    rec->strCableMAC = readText(r, 32);
    rec->strWifiMAC = readText(r, 32);
    rec->u32NetType = r.rl32();
    rec->strSoftVer = readText(r, 32);
    rec->strHardVer = readText(r, 32);
    rec->strDeviceName = readText(r, 32);
    rec->sUserNum = r.rl32();
    return rec;
}

QString DeviceInfo::netType() const {
    // Any value other than 1, including 0, reads as LAN.
    return QCoreApplication::translate("Localizable", u32NetType == 1 ? "WLAN" : "LAN");
}

std::shared_ptr<NetParam> NetParam::initWithData(const uint8_t *data, int size) {
    auto rec = std::make_shared<NetParam>();
    if (size < 0)
        return rec;
    if (!replyHolds(data, size, kSize))
        return nullptr;
    ByteReader r(data, size_t(size));
    rec->u32Channel = r.rl32();
    // Five 64-byte address texts between the channel word and three trailing words give 4 + 320 +
    // 12 = 336, the whole record.
    rec->strIPAddr = readText(r, kTextWidth);
    rec->strNetMask = readText(r, kTextWidth);
    rec->strGateWay = readText(r, kTextWidth);
    rec->strFDNSIP = readText(r, kTextWidth);
    rec->strSDNSIP = readText(r, kTextWidth);
    rec->u32Port = r.rl32();
    rec->u32DhcpFlag = r.rl32();
    rec->u32DnsDynFlag = r.rl32();
    return rec;
}

std::vector<uint8_t> NetParam::model() const {
    std::vector<uint8_t> out(kSize, 0);
    ByteWriter w(out.data(), out.size());
    w.wl32(u32Channel);
    for (const QString *t : {&strIPAddr, &strNetMask, &strGateWay, &strFDNSIP, &strSDNSIP})
        writeText(w, *t, kTextWidth - 1, kTextWidth);
    w.wl32(u32Port);
    w.wl32(u32DhcpFlag);
    w.wl32(u32DnsDynFlag);
    return out;
}

// Arbitrary reply bytes into every payload record parser, at the size given
// and as a refused command, then back through the builders of what parsed.
// The buffer is exactly the reply's size, so a read past it is caught.
#include <cstdint>
#include <cstring>
#include <vector>

#include "WzP2PSDK/control/RecordsAlarm.h"
#include "WzP2PSDK/control/RecordsDevice.h"
#include "WzP2PSDK/control/RecordsStorage.h"
#include "WzP2PSDK/control/RecordsTime.h"
#include "WzP2PSDK/control/RecordsWifi.h"

namespace {

// Each record type is parsed twice, at the real size and at -1000 as a refused command passes it,
// and each object that parses builds its model back.
template <class R>
void parseAndBuild(const uint8_t *data, int size) {
    for (int n : {size, -1000})
        if (auto r = R::initWithData(data, n))
            (void)r->model();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t inputSize)
{
    // Inputs above 4096 bytes are skipped.
    if (inputSize > 4096)
        return 0;
    std::vector<uint8_t> reply(input, input + inputSize);
    // An empty input goes in as a null pointer with size 0.
    const uint8_t *data = reply.empty() ? nullptr : reply.data();
    const int size = int(reply.size());

    parseAndBuild<newTimeZone>(data, size);
    parseAndBuild<TimeZone>(data, size);
    parseAndBuild<TimeParam>(data, size);
    parseAndBuild<TimeNTPInfo>(data, size);
    parseAndBuild<NetParam>(data, size);
    parseAndBuild<WifiList>(data, size);
    parseAndBuild<WifiScanPacket>(data, size);
    parseAndBuild<MdParam>(data, size);
    parseAndBuild<AudioAlarmParam>(data, size);
    parseAndBuild<ExternalAlarmParam>(data, size);
    parseAndBuild<AlarmLinkageParam>(data, size);
    parseAndBuild<alarmSoundModel>(data, size);
    parseAndBuild<FishDevInfo>(data, size);
    parseAndBuild<SDCard>(data, size);
    parseAndBuild<QuantumTime>(data, size);

    // WifiParam is parsed in its short and long forms, and each one that parses builds all three
    // of its models.
    for (bool longForm : {false, true})
        if (auto w = WifiParam::initWithData(data, size, longForm)) {
            (void)w->model();
            (void)w->modelCheck();
            (void)w->modelTrans();
        }
    if (auto ap = WifiAp::initWithData(data, size))
        (void)ap->description();
    // DeviceInfo has two parsers; the result of initWithData is only made and dropped.
    if (auto d = DeviceInfo::initWithNewData(data, size))
        (void)d->netType();
    (void)DeviceInfo::initWithData(data, size);
    // DeviceInfoRecord reads in place, and its model is built only when read returns a positive
    // count.
    DeviceInfoRecord raw;
    if (raw.read(data, size) > 0)
        (void)raw.model();
    if (auto h = humanRecognitionParam::initWithData(data, size))
        (void)h->getModel();
    if (auto s = SDCard::initWithStateCheckData(data, size))
        (void)s->stateModel();
    if (auto r = RecAutoParam::initWihtData(data, size))
        (void)r->model();
    (void)QuantumTime::initWithMode(data, reply.size());
    // One object takes all three command codes in turn with the same bytes, so each call starts
    // from the state the one before it left.
    CarAndHumanRecParam c;
    for (int cmd : {0x41BB, 0x41BD, 0x41BF})
        c.setInfosWithData(data, size, cmd);
    TimeDay t;
    t.read(data, reply.size());
    return 0;
}

// The simulated camera's SD card and plan recording: the card's sizes and
// format, the recording parameters and the weekly schedule, set and read
// back in the client's own record layouts.
#include "tools/camsim/CameraState.h"

#include "WzP2PSDK/control/WzCommandTable.h"

namespace camsim {

namespace {

constexpr int32_t kFailed = -1;
constexpr uint32_t kCardKB = 8u * 1024 * 1024;  // an 8 GB card

// Every half hour of the week records.
std::vector<uint8_t> allDaySchedule()
{
    std::vector<uint8_t> s(QuantumTime::kReplySize, 0);
    for (size_t d = 0; d < size_t(QuantumTime::kDays); ++d)
        for (size_t i = 0; i < size_t(QuantumTime::kCells); ++i)
            s[4 + d * QuantumTime::kDayStride + i] = 'P';
    return s;
}

}  // namespace

// A half-full card; plan recording on the main stream all week.
void CameraState::setUpStorage()
{
    card_.u32Space = kCardKB;
    card_.u32LeftSpace = kCardKB / 2;
    recAuto_.u32Enable = 1;
    recAuto_.u32FileLen = 300;
    recAuto_.u32Stream = 1;
    schedule_ = allDaySchedule();
}

// Called with the lock held.
bool CameraState::handleStorage(uint32_t cmd, const uint8_t *payload, size_t size, CommandReply *reply)
{
    switch (cmd) {
    case WZ_P2P_GET_SD_INFO:
        reply->payload = card_.model();
        return true;
    case WZ_P2P_GET_SD_INFO_EXT:
        reply->payload = card_.stateModel();
        return true;
    case WZ_P2P_SET_FORMAT_SD:
        ++formats_;
        card_.u32LeftSpace = card_.u32Space;
        card_.s32format = 0;
        return true;
    case WZ_P2P_GET_REC_AUTO_PARAM:
        reply->payload = recAuto_.model();
        return true;
    case WZ_P2P_SET_REC_AUTO_PARAM: {
        auto rec = size == RecAutoParam::kSize ? RecAutoParam::initWihtData(payload, int(size)) : nullptr;
        if (rec)
            recAuto_ = *rec;
        else
            reply->result = kFailed;
        return true;
    }
    case WZ_P2P_GET_QUANTUM_TIME:
        reply->payload = schedule_;
        return true;
    case WZ_P2P_SET_QUANTUM_TIME:
        if (size == QuantumTime::kModelSize && QuantumTime::initWithData(payload, int(size)))
            schedule_.assign(payload, payload + QuantumTime::kReplySize);
        else
            reply->result = kFailed;
        return true;
    default:
        return false;
    }
}

int CameraState::formats() const
{
    std::lock_guard<std::mutex> g(lock_);
    return formats_;
}

RecAutoParam CameraState::recAuto() const
{
    std::lock_guard<std::mutex> g(lock_);
    return recAuto_;
}

std::vector<uint8_t> CameraState::schedule() const
{
    std::lock_guard<std::mutex> g(lock_);
    return schedule_;
}

}  // namespace camsim

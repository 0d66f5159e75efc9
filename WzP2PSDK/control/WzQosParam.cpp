/*
 * Builds and steps the 28-byte live-view video record. Starting values come from constant tables
 * indexed by quality and connect mode, with qosTyp choosing between paired values. reduce and
 * improve pick an entry from a deployment bit-rate table chosen by tableIndex, searching downward
 * from a start index. Once per interval, WzQosController compares measured frames and timing with
 * the frame rate in force and calls improve or reduce into a candidate record. It adopts that
 * candidate as current when it differs from both the current record and the last one adopted.
 */
#include "WzP2PSDK/control/WzQosParam.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "WzP2PSDK/control/QosDeployment.h"
#include "base/ByteStream.h"

namespace {

// One starting cell; a pair holds the QoS type 0 and the QoS type 1 value.
struct StartCell {
    uint32_t stream;
    uint32_t frameRate[2];
    uint32_t bitRate;
    uint32_t level[2];
    uint32_t fourth[2];
};

// [quality][connect mode: P2P, relay, LAN]
constexpr StartCell kStart[3][3] = {
    {{1, {5, 5}, 256, {2, 2}, {10, 20}}, {1, {4, 4}, 128, {2, 2}, {8, 16}}, {1, {12, 12}, 1024, {1, 1}, {24, 48}}},
    {{0, {12, 12}, 256, {2, 2}, {24, 48}}, {0, {6, 6}, 128, {2, 2}, {12, 24}}, {0, {15, 15}, 400, {1, 1}, {15, 30}}},
    {{0, {10, 10}, 128, {3, 3}, {10, 20}}, {0, {6, 6}, 128, {3, 3}, {6, 12}}, {0, {10, 10}, 256, {1, 1}, {10, 20}}},
};

// Device classes 3 and 5: quality 0 differs by class, 1 and 2 are shared.
constexpr StartCell kStart35Best[2][3] = {
    {{1, {6, 6}, 896, {1, 1}, {12, 24}}, {1, {4, 4}, 256, {4, 4}, {8, 16}}, {1, {12, 12}, 1792, {1, 1}, {24, 48}}},
    {{1, {5, 6}, 640, {3, 2}, {10, 24}}, {1, {4, 4}, 384, {4, 2}, {8, 16}}, {1, {10, 11}, 1536, {1, 1}, {20, 44}}},
};
constexpr StartCell kStart35Lower[2][3] = {
    {{0, {12, 12}, 256, {2, 2}, {24, 48}}, {0, {6, 6}, 128, {2, 2}, {12, 24}}, {0, {15, 15}, 400, {1, 1}, {15, 60}}},
    {{0, {10, 10}, 128, {3, 3}, {10, 40}}, {0, {6, 6}, 128, {3, 3}, {6, 24}}, {0, {10, 10}, 256, {1, 1}, {10, 40}}},
};

// qosTyp 1 takes the second value of each pair and any other value takes the first; bytes 0 to 11
// (channel, stream slot's neighbours) stay as the caller left them apart from the stream word.
void writeCell(uint8_t *rec, const StartCell &c, int qosTyp)
{
    const int v = qosTyp == 1 ? 1 : 0;
    WzQosParam::setField(rec, WzQosParam::kOffStream, c.stream);
    WzQosParam::setField(rec, WzQosParam::kOffFrameRate, c.frameRate[v]);
    WzQosParam::setField(rec, WzQosParam::kOffBitRate, c.bitRate);
    WzQosParam::setField(rec, WzQosParam::kOffLevel, c.level[v]);
    WzQosParam::setField(rec, WzQosParam::kOffFourth, c.fourth[v]);
}

// Valid indices of the three-by-three starting tables.
bool inRange(int v) { return v >= 0 && v <= 2; }

enum SizeClass { kA, kB, kC, kD, kE, kF, kG, kH };

// The tests run in order and the first match wins, with height tested before width. For example,
// 720x1280 gives kC, 1296x2304 gives kF, 1440x2560 gives kH and 2160x3840 gives kE.
SizeClass sizeClass(int h, int w)
{
    if (h <= 480 && w <= 640)
        return kA;
    if (h <= 600 && w <= 800)
        return kB;
    if (h <= 960 && w <= 1280)
        return kC;
    if (h <= 1080 && w <= 1920)
        return kD;
    if (h > 1920 || w > 2560)
        return kE;
    if (h == 1296 && w == 2304)
        return kF;
    if (h == 1536 && w == 1536)
        return kG;
    return kH;
}

// The result's channel, stream and third word come from the current record.
void copyHead(uint8_t *out, const uint8_t *current)
{
    // The 12 bytes are offsets 0 to 11. The copy is skipped when both pointers are the same
    // buffer, because memcpy needs non-overlapping ranges, so in-place stepping works.
    if (out != current)
        std::memcpy(out, current, 12);
}

}  // namespace

uint32_t WzQosParam::field(const uint8_t *record, int offset) { return wz::rl32(record + offset); }

void WzQosParam::setField(uint8_t *record, int offset, uint32_t value) { wz::wl32(record + offset, value); }

int WzQosParam::getParamWithQuality(int quality, int connectType, uint8_t *outparm, int qosTyp)
{
    if (!outparm)
        return -1;
    // An index outside 0 to 2 leaves outparm untouched but still returns 1.
    if (inRange(quality) && inRange(connectType))
        writeCell(outparm, kStart[quality][connectType], qosTyp);
    return 1;
}

int WzQosParam::getParamWithQuality3_5M(int quality, int connectType, int videoType, uint8_t *outparm, int qosTyp)
{
    if (!outparm)
        return -1;
    if (!inRange(quality) || !inRange(connectType))
        return 1;
    // Quality 0 takes the class row of kStart35Best; qualities 1 and 2 take row quality-1 of
    // kStart35Lower, shared by both classes.
    const int cls = videoType == 5 ? 1 : 0;
    writeCell(outparm, quality == 0 ? kStart35Best[cls][connectType] : kStart35Lower[quality - 1][connectType],
              qosTyp);
    return 1;
}

int WzQosParam::tableIndex(int height, int width, int chipType, int qosTyp, int *startIndex)
{
    const bool chip1 = chipType == 1;
    const bool qos1 = qosTyp == 1;
    // column: chip 1 / QoS 0, chip 1 / QoS 1, other chip / QoS 0, other chip / QoS 1
    const int col = (chip1 ? 0 : 2) + (qos1 ? 1 : 0);
    // The entries are 1-based table numbers, so the result subtracts 1. For example, 1080x1920
    // with chip 1 and QoS 0 is class kD, column 0, table 4, index 3 and start 15.
    static constexpr int kTables[8][4] = {
        {1, 7, 12, 15},   // A
        {2, 2, 2, 2},     // B
        {3, 8, 13, 16},   // C
        {4, 9, 14, 17},   // D
        {6, 11, 6, 11},   // E
        {5, 10, 5, 10},   // F
        {4, 9, 14, 17},   // G
        {6, 11, 6, 11},   // H
    };
    // The start index limits how many leading table entries the steps search; the search begins at
    // min(start, size) - 1.
    static constexpr int kStartIndex[8] = {18, 17, 17, 15, 13, 14, 15, 13};
    const SizeClass c = sizeClass(height, width);
    int s = kStartIndex[c];
    // The one exception: class C with another chip and QoS 1 searches 15 entries instead of 17.
    if (c == kC && !chip1 && qos1)
        s = 15;
    if (startIndex)
        *startIndex = s;
    return kTables[c][col] - 1;
}

int WzQosParam::reduce(const uint8_t *current, int, int, int height, int width, int chipType, uint8_t *outparm,
                       int qosTyp, bool *wrote)
{
    if (wrote)
        *wrote = false;
    if (!current || !outparm)
        return -1;
    int s = 0;
    const QosTable &table = WZ_QosDeployment().tables[size_t(tableIndex(height, width, chipType, qosTyp, &s))];
    const uint32_t bitRate = field(current, kOffBitRate);
    // Going down from the start, the first entry with a bit rate strictly below the current one is
    // written whole. When none is lower, outparm is untouched, wrote stays false and 1 is still
    // returned.
    for (int i = std::min(s, int(table.entries.size())) - 1; i >= 0; --i) {
        const QosEntry &e = table.entries[size_t(i)];
        if (e.bitRate < bitRate) {
            copyHead(outparm, current);
            setField(outparm, kOffFrameRate, e.frameRate);
            setField(outparm, kOffBitRate, e.bitRate);
            setField(outparm, kOffLevel, e.level);
            setField(outparm, kOffFourth, e.fourth);
            if (wrote)
                *wrote = true;
            break;
        }
    }
    return 1;
}

int WzQosParam::improve(const uint8_t *current, int connecttype, int height, int width, int chipType, bool maxBit,
                        uint8_t *outparm, int qosTyp, int, int isLite, bool *wrote)
{
    if (wrote)
        *wrote = false;
    if (!current || !outparm)
        return -1;
    const uint32_t bitRate = field(current, kOffBitRate);
    // The step grows with the rate: 500 becomes 532, 600 becomes 664 and 1500 becomes 1628. 2000
    // would become 2128, which passes kMaxBitRate, so -1 is returned. The 64-bit sum cannot wrap.
    const uint32_t step = bitRate <= 512 ? 32 : bitRate <= 1024 ? 64 : 128;
    const uint64_t raised = uint64_t(bitRate) + step;
    if (raised > kMaxBitRate)
        return -1;
    const uint32_t n = uint32_t(raised);
    int s = 0;
    const QosTable &table = WZ_QosDeployment().tables[size_t(tableIndex(height, width, chipType, qosTyp, &s))];
    const QosEntry *entry = nullptr;
    // The entry found supplies the level and possibly the frame rate. The bit rate written is n
    // itself, not the entry's rate.
    for (int i = std::min(s, int(table.entries.size())) - 1; i >= 0 && !entry; --i)
        if (table.entries[size_t(i)].bitRate <= n)
            entry = &table.entries[size_t(i)];
    if (!entry)
        return 1;

    // Caps by connect mode: a relay carries less, older firmware takes less.
    uint32_t cap = 0;  // 0: none
    // Mode 0 is capped at 256 only with maxBit. Mode 1 is capped at 256, or at 384 when it is lite
    // or the picture is at least 1080 high or 1920 wide and maxBit is off. Other modes have no
    // cap. For example, in relay at 480x640 and not lite, 224 may rise to 256, but 256 to 288
    // returns 1 with nothing written.
    if (connecttype == 0) {
        cap = maxBit ? 256 : 0;
    } else if (connecttype == 1) {
        if (isLite == 1 || height >= 1080 || width >= 1920)
            cap = maxBit ? 256 : 384;
        else
            cap = 256;
    }
    if (cap != 0 && n > cap)
        return 1;

    copyHead(outparm, current);
    const uint32_t frameRate = field(current, kOffFrameRate);
    const uint32_t fourth = field(current, kOffFourth);
    setField(outparm, kOffBitRate, n);
    setField(outparm, kOffLevel, entry->level);
    // improve never lowers the frame rate. The fourth value travels with whichever frame rate is
    // kept.
    if (entry->frameRate < frameRate) {
        setField(outparm, kOffFrameRate, frameRate);
        setField(outparm, kOffFourth, fourth);
    } else {
        setField(outparm, kOffFrameRate, entry->frameRate);
        setField(outparm, kOffFourth, entry->fourth);
    }
    if (wrote)
        *wrote = true;
    return 1;
}

// ---------------------------------------------------------------- the worker's measure

WzQosController::WzQosController(const uint8_t *start)
{
    // With a null start, current_ stays zero, so every interval() returns Skipped.
    if (start)
        std::memcpy(current_, start, sizeof current_);
}

WzQosController::Outcome WzQosController::interval(int frames, int bytes, uint32_t readerTimestamp, const Inputs &in)
{
    // Read as signed so that a huge stored value counts as negative. Keeping f in 1 to 2000 also
    // keeps kIntervalMs / f nonzero below.
    const int64_t f = int32_t(WzQosParam::field(current_, WzQosParam::kOffFrameRate));
    if (f <= 0 || f > kIntervalMs)
        return Outcome::Skipped;

    // On the first call lastTimestamp_ is 0, so T is the raw timestamp. The adoption test further
    // down refuses to adopt while lastTimestamp_ is 0.
    const int64_t T = int64_t(readerTimestamp) - int64_t(lastTimestamp_);
    const int64_t e = std::llabs(kIntervalMs - T);
    // a compares the whole frame periods in T with f, and c compares the counted frames with f.
    // Both near f means the reader counted half of the 2f an interval should hold.
    const int64_t a = std::llabs(T / (kIntervalMs / f) - f);
    int64_t k = frames;
    const int64_t c = std::llabs(k - f);
    int64_t low, high;
    // For example, f = 5 gives low 200 ms and high 250 ms; any f above 7 uses 50 and 150 ms.
    if (f > 7) {
        low = 50;
        high = 150;
    } else {
        low = 1000 / f;
        high = int64_t(double(low) * 1.25);
    }
    // For example, f = 10, T = 2000 and frames = 10 give a = 0 and c = 0. That becomes k = 20, low
    // 100 and high 75, so the next test calls improve.
    if (a <= 1 && c <= 1) {
        k *= 2;
        low *= 2;
        high /= 2;
    }

    bool wrote = false;
    // Raise when the interval timing is within low and the frames reach 2f. Lower when the timing
    // is off by at least high, or when frames fall more than two short of 2f; with f = 10, 17
    // frames reduce.
    if (e <= low && k >= 2 * f) {
        WzQosParam::improve(current_, in.connectMode, in.height, in.width, in.chipType, in.limitMaxBitRate,
                            candidate_, in.qosType, in.qosExt2, 0, &wrote);
    } else if (e >= high || k < 2 * f - 2) {
        WzQosParam::reduce(current_, bytes / 2, int(k / 2), in.height, in.width, in.chipType, candidate_,
                           in.qosType, &wrote);
    }
    // Once set, haveCandidate_ stays true, and candidate_ keeps the last record written even when
    // later steps write nothing.
    haveCandidate_ = haveCandidate_ || wrote;

    Outcome out = Outcome::Measured;
    const auto differs = [](const uint8_t *x, const uint8_t *y) {
        // The 16 bytes from offset 12 are frame rate, bit rate, level and fourth value; channel
        // and stream are not compared.
        return std::memcmp(x + WzQosParam::kOffFrameRate, y + WzQosParam::kOffFrameRate, 16) != 0;
    };
    // A candidate already adopted is not adopted again: the worker may have
    // adjusted what it sent (fish-eye level), and resending the same request
    // every interval would only make the camera restart its encoder.
    if (haveCandidate_ && lastTimestamp_ != 0 && differs(candidate_, current_) &&
        !(haveAdopted_ && !differs(candidate_, adopted_))) {
        // adopted_ keeps this record so that the same candidate is refused later, even after the
        // worker edits current_.
        std::memcpy(current_, candidate_, sizeof current_);
        std::memcpy(adopted_, candidate_, sizeof adopted_);
        haveAdopted_ = true;
        out = Outcome::Changed;
    }
    // Skipped returns before this point, so a skipped interval leaves the timestamp for the next
    // measurement.
    lastTimestamp_ = readerTimestamp;
    return out;
}

#pragma once
// The video parameters of live view: the starting record by quality and
// connect mode, and the lower and higher steps that quality of service takes
// through the bit-rate tables (QosDeployment.h). Records are the 28-byte
// set-video payload (seven little-endian u32): channel, stream, 0, frame
// rate, bit rate (kbit/s), level, fourth value. Every method returns -1 when
// a record is missing (improve also when the raised bit rate would pass
// 2048) and 1 otherwise, also when it changed nothing.
#include <cstdint>

class WzQosParam {
public:
    static constexpr int kRecordSize = 28;
    static constexpr int kOffStream = 4;
    static constexpr int kOffFrameRate = 12;
    static constexpr int kOffBitRate = 16;
    static constexpr int kOffLevel = 20;
    static constexpr int kOffFourth = 24;
    static constexpr int kMaxBitRate = 2048;

    // Writes stream, frame rate, bit rate, level and fourth value from the
    // starting table; a quality or connect mode outside 0 to 2 writes nothing.
    static int getParamWithQuality(int quality, int connectType, uint8_t *outparm, int qosTyp);
    // The same for cameras of device class 3 or 5 (videoType 5: class 5,
    // anything else class 3).
    static int getParamWithQuality3_5M(int quality, int connectType, int videoType, uint8_t *outparm, int qosTyp);

    // One step down. bitRate and freamcount are passed but not used. `wrote`,
    // when given, tells whether outparm was written.
    static int reduce(const uint8_t *current, int bitRate, int freamcount, int height, int width, int chipType,
                      uint8_t *outparm, int qosTyp, bool *wrote = nullptr);
    // One step up; maxBit is the bit-rate limit of older firmware, isLite the
    // relay flag, U4Gtype is not used.
    static int improve(const uint8_t *current, int connecttype, int height, int width, int chipType, bool maxBit,
                       uint8_t *outparm, int qosTyp, int U4Gtype, int isLite, bool *wrote = nullptr);

    // The table (0 for T1 ... 16 for T17) and start index the steps use.
    static int tableIndex(int height, int width, int chipType, int qosTyp, int *startIndex);

    static uint32_t field(const uint8_t *record, int offset);
    static void setField(uint8_t *record, int offset, uint32_t value);
};

// The measuring part of the quality-of-service worker: fed one interval at a
// time (the frames and bytes the reader counted and its last time stamp), it
// keeps the parameters in force and decides when they change.
class WzQosController {
public:
    struct Inputs {
        int connectMode = 0;
        int height = 0, width = 0;
        int chipType = 0;
        bool limitMaxBitRate = false;
        int qosType = 0;
        int qosExt2 = 0;
    };
    enum class Outcome {
        Skipped,    // no usable frame rate: nothing measured, counters stay
        Measured,   // measured; the parameters in force stay
        Changed,    // measured; new parameters are in force (current())
    };
    static constexpr int kIntervalMs = 2000;

    explicit WzQosController(const uint8_t *start);

    Outcome interval(int frames, int bytes, uint32_t readerTimestamp, const Inputs &in);

    // The parameters in force; the worker may adjust them before sending.
    uint8_t *current() { return current_; }
    uint32_t lastTimestamp() const { return lastTimestamp_; }

private:
    uint8_t current_[WzQosParam::kRecordSize] = {};
    uint8_t candidate_[WzQosParam::kRecordSize] = {};
    uint8_t adopted_[WzQosParam::kRecordSize] = {};
    bool haveCandidate_ = false;
    bool haveAdopted_ = false;
    uint32_t lastTimestamp_ = 0;
};

#pragma once
// Walking Annex-B elementary streams (start-code delimited NAL units), as
// cameras send them and as the test and demo media are stored.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wz {

// One unit inside a stream: `offset`/`size` cover the start code too.
struct NalUnit {
    size_t offset = 0;
    size_t size = 0;
    int startCodeSize = 0; // 3 or 4
    int type = -1;         // -1 when the unit has no header byte(s)
};

// Units of an Annex-B stream, for H.264 (video type 4) or H.265 (any other).
// Bytes before the first start code are skipped.
std::vector<NalUnit> splitNalUnits(const uint8_t *data, size_t size, int videoType);

// A byte range of the stream.
struct ByteRange {
    size_t offset = 0;
    size_t size = 0;
};

// Access units (one picture each, with the parameter sets and SEI that
// precede it), the unit a camera sends as one video frame.
std::vector<ByteRange> splitAccessUnits(const uint8_t *data, size_t size, int videoType);

}  // namespace wz

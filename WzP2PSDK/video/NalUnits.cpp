/*
 * Reads picture size and frame rate, plus the H.265 fields an hvcC record needs, from sequence
 * parameter sets inside Annex-B access units. findSpsPicture splits the unit with splitAnnexB,
 * picks the first SPS and hands it to a codec parser; each parser strips emulation-prevention
 * bytes with nalToRbsp and walks the syntax with a BitReader. Errors in BitReader are sticky, so
 * parsers read through a run of fields and check ok() once at a bound. Both H.265 entry points
 * share readH265Sps, which fills the hvcC part first and the picture part only after that
 * succeeds.
 */
#include "WzP2PSDK/video/NalUnits.h"

#include <algorithm>

namespace wzrec {

namespace {

// First 00 00 01 at or after p, or end. Steps over three bytes whenever the
// third cannot belong to a start code.
const uint8_t *findStartCode(const uint8_t *p, const uint8_t *end) {
    // If p[2] > 1, no start code can begin at p, p+1 or p+2, so three bytes are skipped; a 1 there
    // matches only when p[0] and p[1] are zero, and a 0 may start a code, so only one byte is
    // skipped.
    while (end - p >= 3) {
        if (p[2] > 1) p += 3;
        else if (p[2] == 0) ++p;
        else if (p[0] == 0 && p[1] == 0) return p;
        else p += 3;
    }
    // Fewer than three bytes left cannot hold a start code.
    return end;
}

}  // namespace

bool splitAnnexB(const uint8_t *data, size_t size, std::vector<NalUnit> &out) {
    out.clear();
    if (!data) return false;
    const uint8_t *end = data + size;
    const uint8_t *sc;
    // For a 4-byte code sc points one byte in, so in both cases sc + 3 is the NAL header.
    if (size >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1) sc = data;
    else if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1) sc = data + 1;
    else return false;
    // sc always points at a 00 00 01; when no further code exists next is end and the loop stops.
    while (sc < end) {
        const uint8_t *nal = sc + 3;
        const uint8_t *next = findStartCode(nal, end);
        const uint8_t *last = next;
        while (last > nal && last[-1] == 0) --last;  // zero byte of a 4-byte code, trailing zeros
        if (last > nal) out.push_back({size_t(nal - data), size_t(last - nal)});
        sc = next;
    }
    return true;
}

// zeros counts consecutive zero bytes kept; a 03 after two or more zeros is dropped and resets the
// count, so 00 00 03 01 becomes 00 00 01.
std::vector<uint8_t> nalToRbsp(const uint8_t *nal, size_t size) {
    std::vector<uint8_t> rbsp;
    rbsp.reserve(size);
    int zeros = 0;
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = nal[i];
        if (zeros >= 2 && b == 3) {
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        rbsp.push_back(b);
    }
    return rbsp;
}

// Reads n bits MSB first into v, so n must stay at most 32; bits past the end count as 0, pos_
// still advances and ok_ is cleared.
uint32_t BitReader::u(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t bit = 0;
        // Byte pos_/8, bit 7 - pos_%8 counted from the most significant.
        if (pos_ < bits_) bit = (p_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1;
        else ok_ = false;
        ++pos_;
        v = v << 1 | bit;
    }
    return v;
}

// Exp-Golomb: counts zero bits before the first 1, then adds that many bits: 00111 gives leading
// 2, suffix 3, value 2^2 - 1 + 3 = 6. Past the end u(1) returns 0 forever, so the ok_ test ends
// the loop; the 31 cap keeps the shift in range.
uint32_t BitReader::ue() {
    int leading = 0;
    while (u(1) == 0) {
        if (!ok_ || ++leading > 31) {
            ok_ = false;
            return 0;
        }
    }
    if (leading == 0) return 0;
    return (uint32_t(1) << leading) - 1 + u(leading);
}

// Moves without reading; overshooting the end only clears ok_.
void BitReader::skip(size_t n) {
    pos_ += n;
    if (pos_ > bits_) ok_ = false;
}

// Maps k = 0, 1, 2, 3, 4 to 0, 1, -1, 2, -2.
int32_t BitReader::se() {
    const uint32_t k = ue();
    return (k & 1) ? int32_t((k + 1) / 2) : -int32_t(k / 2);
}

namespace {

// Largest accepted picture width or height in luma samples; also bounds the loops and products
// below.
constexpr uint32_t kMaxPictureSide = 16384;

// Frame rate from VUI timing: ticks of `unitsInTick` at `timeScale` Hz per
// `ticksPerFrame` (H.264 counts fields, two ticks a frame).
double rateOf(uint32_t unitsInTick, uint32_t timeScale, double ticksPerFrame) {
    // Example: H.264 timeScale 50, unitsInTick 1, two ticks a frame gives 25 fps; either value 0
    // gives 0.
    return unitsInTick && timeScale ? double(timeScale) / (double(unitsInTick) * ticksPerFrame) : 0;
}

// The VUI fields both codecs share up to the chroma location.
void skipVuiStart(BitReader &br) {
    // Short-circuit: aspect_ratio_idc is read only when its flag is set; 255 is followed by two
    // 16-bit SAR values.
    if (br.u(1) && br.u(8) == 255) br.skip(32);  // aspect ratio, extended SAR
    if (br.u(1)) br.skip(1);                     // overscan
    if (br.u(1)) {                               // video signal type
        br.skip(4);
        if (br.u(1)) br.skip(24);  // colour description
    }
    if (br.u(1)) br.ue(), br.ue();  // chroma location
}

// Once next becomes 0 no more deltas are read; the rest of the list repeats last.
void skipH264ScalingList(BitReader &br, int entries) {
    int last = 8, next = 8;
    for (int j = 0; j < entries && br.ok(); ++j) {
        if (next != 0) next = (last + br.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

void skipH265ScalingListData(BitReader &br) {
    for (int sizeId = 0; sizeId < 4; ++sizeId) {
        // For sizeId 3 only matrixIds 0 and 3 are present, hence the step of 3.
        for (int matrixId = 0; matrixId < 6 && br.ok(); matrixId += sizeId == 3 ? 3 : 1) {
            if (!br.u(1)) {  // scaling_list_pred_mode_flag
                br.ue();     // pred_matrix_id_delta
                continue;
            }
            // 16 coefficients for sizeId 0, 64 for the others.
            const int coefficients = std::min(64, 1 << (4 + (sizeId << 1)));
            if (sizeId > 1) br.se();  // dc coefficient
            for (int i = 0; i < coefficients && br.ok(); ++i) br.se();
        }
    }
}

// st_ref_pic_set(idx) of an SPS; `deltaPocs` holds NumDeltaPocs of the sets before.
bool skipShortTermRefPicSet(BitReader &br, uint32_t idx, std::vector<uint32_t> &deltaPocs) {
    // count becomes this set's NumDeltaPocs and is appended, so deltaPocs has idx entries on entry
    // because the caller reads sets in order and stops at the first failure.
    uint32_t count = 0;
    if (idx != 0 && br.u(1)) {  // inter_ref_pic_set_prediction_flag: predicted from the set before
        br.skip(1);             // delta_rps_sign
        br.ue();                // abs_delta_rps_minus1
        for (uint32_t j = 0; j <= deltaPocs[idx - 1] && br.ok(); ++j) {
            const bool used = br.u(1);
            // use_delta_flag is read only when used_by_curr_pic_flag is 0.
            if (used || br.u(1)) ++count;  // use_delta_flag
        }
    } else {
        const uint32_t negative = br.ue(), positive = br.ue();
        // Bounds the loop on corrupt data.
        if (negative > 16 || positive > 16) return false;
        for (uint32_t j = 0; j < negative + positive && br.ok(); ++j) br.ue(), br.skip(1);
        count = negative + positive;
    }
    deltaPocs.push_back(count);
    return br.ok();
}

// Both results of one pass: hvccOk covers the header fields, pictureOk the size; a failure later
// leaves the earlier parts valid.
struct H265Sps {
    H265SpsInfo hvcc;
    bool hvccOk = false;  // read as far as the hvcC record needs
    SpsPictureInfo picture;
    bool pictureOk = false;
};

H265Sps readH265Sps(const uint8_t *nal, size_t size) {
    H265Sps out;
    H265SpsInfo &info = out.hvcc;
    std::vector<uint8_t> rbsp = nalToRbsp(nal, size);
    BitReader br(rbsp.data(), rbsp.size());
    br.skip(16);  // NAL header
    br.skip(4);   // sps_video_parameter_set_id
    info.maxSubLayersMinus1 = br.u(3);
    info.temporalIdNesting = br.u(1);
    br.skip(96);  // general profile, tier and level
    const uint32_t sub = info.maxSubLayersMinus1;
    bool profilePresent[8] = {}, levelPresent[8] = {};
    if (sub > 0) {
        // With sub-layers, eight flag pairs are always present; only the first sub are kept, the
        // rest are padding.
        for (uint32_t i = 0; i < 8; ++i) {
            uint32_t p = br.u(1), l = br.u(1);
            if (i < sub) profilePresent[i] = p, levelPresent[i] = l;
        }
        for (uint32_t i = 0; i < sub; ++i) {
            // 88 bits of sub-layer profile, 8 of level.
            if (profilePresent[i]) br.skip(88);
            if (levelPresent[i]) br.skip(8);
        }
    }
    br.ue();  // sps_seq_parameter_set_id
    info.chromaFormatIdc = br.ue();
    if (info.chromaFormatIdc == 3) br.skip(1);  // separate_colour_plane_flag
    const uint32_t width = br.ue(), height = br.ue();
    uint32_t crop[4] = {};
    if (br.u(1)) {  // conformance_window_flag: left, right, top, bottom
        for (uint32_t &c : crop) c = br.ue();
    }
    info.bitDepthLumaMinus8 = br.ue();
    info.bitDepthChromaMinus8 = br.ue();
    out.hvccOk = br.ok() && info.chromaFormatIdc <= 3 && info.bitDepthLumaMinus8 <= 8 &&
                 info.bitDepthChromaMinus8 <= 8;
    if (!out.hvccOk) return out;

    // The window counts chroma samples: two luma ones across for 4:2:0 and
    // 4:2:2, two down for 4:2:0.
    const uint32_t unitX = info.chromaFormatIdc == 1 || info.chromaFormatIdc == 2 ? 2 : 1;
    // Example: 1920x1088 coded as 4:2:0 with bottom offset 4 gives cropY 8 and height 1080.
    const uint32_t unitY = info.chromaFormatIdc == 1 ? 2 : 1;
    const uint64_t cropX = uint64_t(unitX) * (uint64_t(crop[0]) + crop[1]);
    const uint64_t cropY = uint64_t(unitY) * (uint64_t(crop[2]) + crop[3]);
    // The window must leave at least one sample each way.
    if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide || cropX >= width ||
        cropY >= height)
        return out;
    out.picture.width = int(width - cropX);
    out.picture.height = int(height - cropY);
    out.pictureOk = true;

    // On to the VUI's timing, for the frame rate.
    const uint32_t log2MaxPocLsb = br.ue() + 4;
    const bool orderingForAll = br.u(1);
    // One triple per sub-layer when the flag is set, else only the one for the highest.
    for (uint32_t i = orderingForAll ? 0 : sub; i <= sub; ++i) br.ue(), br.ue(), br.ue();
    for (int i = 0; i < 6; ++i) br.ue();  // coding and transform block sizes and depths
    // Short-circuit: data follow only when both scaling-list flags are 1.
    if (br.u(1) && br.u(1)) skipH265ScalingListData(br);
    br.skip(2);     // amp, sample adaptive offset
    if (br.u(1)) {  // pcm
        br.skip(8);
        br.ue(), br.ue();
        br.skip(1);
    }
    const uint32_t sets = br.ue();
    // Bounds the ref-pic-set vector and the long-term skip width on corrupt data.
    if (sets > 64 || log2MaxPocLsb > 16) return out;
    std::vector<uint32_t> deltaPocs;
    for (uint32_t i = 0; i < sets; ++i)
        if (!skipShortTermRefPicSet(br, i, deltaPocs)) return out;
    if (br.u(1)) {  // long-term reference pictures
        const uint32_t n = br.ue();
        if (n > 32) return out;
        // lt_ref_pic_poc_lsb_sps plus its used flag.
        for (uint32_t i = 0; i < n && br.ok(); ++i) br.skip(log2MaxPocLsb + 1);
    }
    br.skip(2);         // temporal MVP, strong intra smoothing
    // The size is already set; frameRate stays 0.
    if (!br.u(1)) return out;  // no VUI
    skipVuiStart(br);
    br.skip(3);  // neutral chroma, field sequence, frame field info
    if (br.u(1)) br.ue(), br.ue(), br.ue(), br.ue();  // default display window
    if (br.u(1)) {                                    // timing
        const uint32_t unitsInTick = br.u(32), timeScale = br.u(32);
        if (br.ok()) out.picture.frameRate = rateOf(unitsInTick, timeScale, 1);
    }
    return out;
}

// Profiles whose SPS carries chroma format, bit depths and scaling matrices; others are 4:2:0.
bool highH264Profile(uint32_t p) {
    switch (p) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135:
        return true;
    default:
        return false;
    }
}

}  // namespace

// info is overwritten even when false is returned.
bool parseH265Sps(const uint8_t *nal, size_t size, H265SpsInfo &info) {
    const H265Sps sps = readH265Sps(nal, size);
    info = sps.hvcc;
    return sps.hvccOk;
}

// info is left unchanged on failure.
bool parseH265SpsPicture(const uint8_t *nal, size_t size, SpsPictureInfo &info) {
    const H265Sps sps = readH265Sps(nal, size);
    if (sps.pictureOk) info = sps.picture;
    return sps.pictureOk;
}

bool parseH264SpsPicture(const uint8_t *nal, size_t size, SpsPictureInfo &info) {
    std::vector<uint8_t> rbsp = nalToRbsp(nal, size);
    BitReader br(rbsp.data(), rbsp.size());
    br.skip(8);  // NAL header
    const uint32_t profile = br.u(8);
    br.skip(16);  // constraint flags, level
    br.ue();      // seq_parameter_set_id
    uint32_t chroma = 1;
    if (highH264Profile(profile)) {
        chroma = br.ue();
        if (chroma > 3) return false;
        if (chroma == 3) br.skip(1);  // separate_colour_plane_flag
        br.ue(), br.ue();             // bit depths
        br.skip(1);                   // qpprime_y_zero_transform_bypass_flag
        if (br.u(1)) {                // seq_scaling_matrix_present_flag
            // Six 4x4 lists of 16 entries, then 8x8 lists of 64: two for 4:2:0 and 4:2:2, six for
            // 4:4:4.
            for (int i = 0; i < (chroma != 3 ? 8 : 12) && br.ok(); ++i)
                if (br.u(1)) skipH264ScalingList(br, i < 6 ? 16 : 64);
        }
    }
    br.ue();  // log2_max_frame_num_minus4
    const uint32_t pocType = br.ue();
    if (pocType == 0) {
        br.ue();
    } else if (pocType == 1) {
        br.skip(1);
        br.se(), br.se();
        const uint32_t cycle = br.ue();
        if (cycle > 255) return false;
        for (uint32_t i = 0; i < cycle && br.ok(); ++i) br.se();
    } else if (pocType != 2) {
        return false;
    }
    br.ue();      // max_num_ref_frames
    br.skip(1);   // gaps_in_frame_num_value_allowed_flag
    const uint32_t widthMbs = br.ue() + 1, heightUnits = br.ue() + 1;
    const uint32_t frameMbsOnly = br.u(1);
    if (!frameMbsOnly) br.skip(1);  // mb_adaptive_frame_field_flag
    br.skip(1);                     // direct_8x8_inference_flag
    uint32_t crop[4] = {};
    if (br.u(1)) {  // frame_cropping_flag: left, right, top, bottom
        for (uint32_t &c : crop) c = br.ue();
    }
    // Checked before the products below.
    if (!br.ok() || widthMbs > kMaxPictureSide / 16 || heightUnits > kMaxPictureSide / 16) return false;
    // Field coding doubles map units: 120 MBs and 34 units with frameMbsOnly 0 give 1920x1088.
    const uint64_t width = uint64_t(widthMbs) * 16, height = uint64_t(2 - frameMbsOnly) * heightUnits * 16;
    const uint64_t unitX = chroma == 1 || chroma == 2 ? 2 : 1;
    const uint64_t unitY = (chroma == 1 ? 2 : 1) * (2 - frameMbsOnly);
    const uint64_t cropX = unitX * (uint64_t(crop[0]) + crop[1]), cropY = unitY * (uint64_t(crop[2]) + crop[3]);
    // Height is checked again since field doubling can exceed the bound after the earlier check.
    if (cropX >= width || cropY >= height || height > kMaxPictureSide) return false;
    // Cleared so frameRate stays 0 without timing information.
    info = {};
    info.width = int(width - cropX);
    info.height = int(height - cropY);
    if (br.u(1)) {  // vui_parameters_present_flag
        skipVuiStart(br);
        if (br.u(1)) {  // timing_info_present_flag
            const uint32_t unitsInTick = br.u(32), timeScale = br.u(32);
            if (br.ok()) info.frameRate = rateOf(unitsInTick, timeScale, 2);
        }
    }
    return true;
}

// Only the first SPS is parsed; if it fails, later ones are not tried.
bool findSpsPicture(const uint8_t *data, size_t size, int videoType, SpsPictureInfo &info) {
    std::vector<NalUnit> units;
    if (!splitAnnexB(data, size, units)) return false;
    const bool hevc = videoType == 5;
    for (const NalUnit &u : units) {
        const uint8_t *nal = data + u.offset;
        // nal[0] exists since splitAnnexB leaves out empty units.
        if (hevc ? h265NalType(nal[0]) == kH265Sps : h264NalType(nal[0]) == kH264Sps)
            return hevc ? parseH265SpsPicture(nal, u.size, info) : parseH264SpsPicture(nal, u.size, info);
    }
    return false;
}

}  // namespace wzrec

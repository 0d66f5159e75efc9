#include "WzP2PSDK/video/NalUnits.h"

namespace wzrec {

namespace {

// First 00 00 01 at or after p, or end. Steps over three bytes whenever the
// third cannot belong to a start code.
const uint8_t *findStartCode(const uint8_t *p, const uint8_t *end) {
    while (end - p >= 3) {
        if (p[2] > 1) p += 3;
        else if (p[2] == 0) ++p;
        else if (p[0] == 0 && p[1] == 0) return p;
        else p += 3;
    }
    return end;
}

}  // namespace

bool splitAnnexB(const uint8_t *data, size_t size, std::vector<NalUnit> &out) {
    out.clear();
    if (!data) return false;
    const uint8_t *end = data + size;
    const uint8_t *sc;
    if (size >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1) sc = data;
    else if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1) sc = data + 1;
    else return false;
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

uint32_t BitReader::u(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t bit = 0;
        if (pos_ < bits_) bit = (p_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1;
        else ok_ = false;
        ++pos_;
        v = v << 1 | bit;
    }
    return v;
}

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

void BitReader::skip(size_t n) {
    pos_ += n;
    if (pos_ > bits_) ok_ = false;
}

bool parseH265Sps(const uint8_t *nal, size_t size, H265SpsInfo &info) {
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
        for (uint32_t i = 0; i < 8; ++i) {
            uint32_t p = br.u(1), l = br.u(1);
            if (i < sub) profilePresent[i] = p, levelPresent[i] = l;
        }
        for (uint32_t i = 0; i < sub; ++i) {
            if (profilePresent[i]) br.skip(88);
            if (levelPresent[i]) br.skip(8);
        }
    }
    br.ue();  // sps_seq_parameter_set_id
    info.chromaFormatIdc = br.ue();
    if (info.chromaFormatIdc == 3) br.skip(1);  // separate_colour_plane_flag
    br.ue();                                     // pic_width_in_luma_samples
    br.ue();                                     // pic_height_in_luma_samples
    if (br.u(1)) {                               // conformance_window_flag
        for (int i = 0; i < 4; ++i) br.ue();
    }
    info.bitDepthLumaMinus8 = br.ue();
    info.bitDepthChromaMinus8 = br.ue();
    return br.ok() && info.chromaFormatIdc <= 3 && info.bitDepthLumaMinus8 <= 8 &&
           info.bitDepthChromaMinus8 <= 8;
}

}  // namespace wzrec
